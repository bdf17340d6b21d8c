/*
 * Gathers each scene's findings as reports arrive through add, and writes them as a baseline when
 * finish is called. Only scenes that could not be read or that have surfaces are kept, each with
 * its surface keys counted. finish either refuses and writes nothing, returning the problem as the
 * first string of its Ending, or sorts the scenes by path, writes them and returns a summary note
 * as the second string.
 */
#include "baseline_output.h"

#include "baseline.h"
#include "untrusted_text.h"

#include <algorithm>
#include <cstdint>

namespace stand_in {

namespace {

std::string counted(std::size_t count, const char* thing, const char* things)
{
    // For example, 1 gives "1 surface" and 2 gives "2 surfaces".
    return std::to_string(count) + " " + (count == 1 ? thing : things);
}

class BaselineOutput : public RunOutput {
public:
    BaselineOutput(OutputFile& file, const RunContext& context)
        : file_(file), context_(context), folder_(context.paths->folder_of(context.path))
    {
    }

    void add(const SceneReport& report) override
    {
        Scene scene;
        scene.unreadable = !report.error.empty();
        if (scene.unreadable) {
            // An unreadable scene keeps no keys, and counts as new only when its error counts.
            new_unreadable_ += report.error_counts() ? 1 : 0;
        } else {
            std::vector<std::uint64_t> keys;
            for (const FoundSurface& surface : report.found) {
                keys.push_back(surface.key);
                // A surface whose is_new is unset counts as not new.
                new_surfaces_ += surface.is_new.value_or(false) ? 1 : 0;
            }
            // Sorting groups equal keys for the run count below; keys {7, 3, 7} become (3, 1) and
            // (7, 2).
            std::sort(keys.begin(), keys.end());
            for (const std::uint64_t key : keys) {
                if (!scene.keys.empty() && scene.keys.back().first == key)
                    ++scene.keys.back().second;
                else
                    scene.keys.emplace_back(key, 1);
            }
            surfaces_ += keys.size();
            // A readable scene with no surfaces is left out of the baseline altogether.
            if (keys.empty())
                return;
        }
        scene.path = report.scene_file.empty()
                         ? std::string()
                         : path_text(ScenePaths::relative(context_.paths->identity(report.scene_file), folder_));
        scenes_.push_back(std::move(scene));
    }

    Ending finish() override
    {
        const std::size_t accepted = new_surfaces_ + new_unreadable_;
        // The refusal comes before any write, so the file receives nothing.
        if (context_.with_baseline && accepted > 0 && !context_.accept_new)
            return {"--write-baseline " + printable(context_.path) + " is not written: " + what_is_new() +
                        " new to --baseline; --accept-new writes them into it",
                    ""};
        // Sorting by path makes the file the same whatever order the scenes were added in.
        std::sort(scenes_.begin(), scenes_.end(), [](const Scene& a, const Scene& b) { return a.path < b.path; });
        file_.write(std::string(baseline_first_line) + "\n" +
                    "# The non-planar surfaces orrim found, for orrim --baseline: for each scene its path\n"
                    "# from this file's folder, then the key of each surface found in it and, where more\n"
                    "# than one surface has the key, how many. Written by orrim --write-baseline.\n");
        std::size_t unreadable = 0;
        for (const Scene& scene : scenes_) {
            write_scene(scene);
            unreadable += scene.unreadable ? 1 : 0;
        }
        std::string note = "Wrote the baseline " + printable(context_.path) + ": " +
                           counted(surfaces_, "surface", "surfaces") + " in " +
                           counted(scenes_.size() - unreadable, "scene", "scenes");
        if (unreadable > 0)
            note += ", " + counted(unreadable, "scene", "scenes") + " that could not be read";
        if (context_.with_baseline && accepted > 0)
            note += "; accepted " + what_is_new() + " new to --baseline";
        return {"", note};
    }

private:
    struct Scene {
        std::string path;  // from the baseline's folder, as path_text() writes it
        std::vector<std::pair<std::uint64_t, std::uint32_t>> keys;
        bool unreadable = false;
    };

    void write_scene(const Scene& scene)
    {
        static const char digits[] = "0123456789abcdef";
        std::string text = scene.path.empty() ? "scene\n" : "scene " + scene.path + "\n";
        if (scene.unreadable)
            text += "unreadable\n";
        for (const auto& [key, count] : scene.keys) {
            char line[17];
            // Each key is written as 16 lowercase hex digits, most significant first, into a
            // buffer with room for the terminator.
            for (int i = 0; i < 16; ++i)
                line[i] = digits[(key >> (60 - 4 * i)) & 0xf];
            line[16] = '\0';
            text += line;
            // The count is written only when it is above 1, so key 0x1f found twice gives
            // "000000000000001f 2".
            text += count > 1 ? " " + std::to_string(count) + "\n" : "\n";
        }
        file_.write(text);
    }

    std::string what_is_new() const
    {
        std::string text;
        if (new_surfaces_ > 0)
            text = counted(new_surfaces_, "surface", "surfaces");
        if (new_unreadable_ > 0)
            text += (text.empty() ? "" : " and ") + counted(new_unreadable_, "scene", "scenes") + " that could not be read";
        return text;
    }

    OutputFile& file_;
    RunContext context_;
    std::string folder_;
    std::vector<Scene> scenes_;
    std::size_t surfaces_ = 0;
    std::size_t new_surfaces_ = 0;
    std::size_t new_unreadable_ = 0;
};

}  // namespace

std::unique_ptr<RunOutput> make_baseline_output(OutputFile& file, const RunContext& context)
{
    return std::make_unique<BaselineOutput>(file, context);
}

}  // namespace stand_in
