/*
 * Writes a JUnit XML report with one test case per scene. Each add() call builds a scene's test
 * case, updates the counters and hands the text to held_. The totals must stand in the opening
 * elements, which exist only once every scene is in, so test cases are held until finish().
 * finish() is called once, after the last add(); it writes the header with the counts, copies the
 * held test cases behind it, and closes the elements.
 */
#include "junit_output.h"

#include "finding_message.h"
#include "untrusted_text.h"

#include <cstdio>

namespace stand_in {

namespace {

// XML's five entities alone, for text that is already printable.
std::string entities(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// Appends "door:3  line 12  deviation 0.25  new", as the text output lists
// it, given the object's name escaped.
void append_surface_line(std::string& out, const std::string& object, const FoundSurface& surface)
{
    out += object;
    out += ':';
    out += std::to_string(surface.face);
    if (surface.line > 0)
        out.append("  line ").append(std::to_string(surface.line));
    if (surface.deviation)
        out.append("  deviation ").append(deviation_text(*surface.deviation));
    else
        out.append("  no plane");
    // An empty is_new is treated as not new, so "new" appears only when is_new holds true.
    if (surface.is_new.value_or(false))
        out.append("  new");
    out += '\n';
}

// The test cases until the end: a temporary file, or memory.
class Held {
public:
    // When std::tmpfile() returns null, file_ stays null and every write goes to text_ in memory
    // instead.
    Held() : file_(std::tmpfile()) {}
    ~Held()
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    void write(const std::string& text)
    {
        if (file_ != nullptr && std::fwrite(text.data(), 1, text.size(), file_) == text.size())
            return;
        // A short write sets failed_, and copy_to() then refuses to copy rather than emit an
        // incomplete list; text is kept in memory only when there was never a file.
        if (file_ != nullptr)
            failed_ = true;
        else
            text_ += text;
    }

    // Everything held, in order, to the output; false when the temporary
    // file failed.
    bool copy_to(OutputFile& out)
    {
        if (file_ == nullptr) {
            out.write(text_);
            return true;
        }
        // The flush pushes buffered writes to the file before the rewind, so the reads that follow
        // see all of it.
        if (failed_ || std::fflush(file_) != 0 || std::fseek(file_, 0, SEEK_SET) != 0)
            return false;
        char buffer[1 << 16];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;)
            out.write(std::string_view(buffer, got));
        return !std::ferror(file_);
    }

private:
    std::FILE* file_;
    std::string text_;
    bool failed_ = false;
};

class JunitOutput : public RunOutput {
public:
    JunitOutput(OutputFile& file, const RunContext& context)
        : file_(file), paths_(*context.paths), context_path_(context.path)
    {
    }

    void add(const SceneReport& report) override
    {
        ++tests_;
        const std::string path =
            report.scene_file.empty() ? "(the built-in scene)" : path_text(paths_.from_working_folder(report.scene_file));
        // The built-in scene has no file on disk, so it gets only a name and no file attribute.
        std::string test = "<testcase classname=\"orrim\" name=\"" + entities(path) + "\"" +
                           (report.scene_file.empty() ? "" : " file=\"" + entities(path) + "\"");
        if (!report.error.empty()) {
            // error_counts() false means the scene was unreadable in the baseline too: it is
            // counted as skipped, not as an error.
            const bool counts = report.error_counts();
            (counts ? errors_ : skipped_) += 1;
            test += counts ? "><error type=\"" + std::string(unreadable_rule) + "\" message=\"" + xml_escaped(report.error) + "\"/>"
                           : "><skipped message=\"could not be read, as in the baseline: " + xml_escaped(report.error) + "\"/>";
            held_.write(test + "</testcase>\n");
            return;
        }
        std::string listed;
        std::size_t counted = 0;
        // Found surfaces come object by object: each name is escaped once.
        const std::string* object = nullptr;
        std::string escaped_object;
        for (std::size_t i = 0; i < report.found.size(); ++i) {
            if (!report.counts(i))
                continue;
            const FoundSurface& surface = report.found[i];
            // Counted surfaces of one object come one after another, so the name is escaped again
            // only when it changes.
            if (object == nullptr || *object != surface.object) {
                object = &surface.object;
                escaped_object = xml_escaped(surface.object);
            }
            append_surface_line(listed, escaped_object, surface);
            ++counted;
        }
        // A scene with no counting surface gets a self-closed, passing test case.
        if (counted == 0) {
            held_.write(test + "/>\n");
            return;
        }
        ++failures_;
        // One surface gives "1 non-planar surface counts"; three give "3 non-planar surfaces
        // count".
        held_.write(test + "><failure type=\"" + non_planar_rule + "\" message=\"" + std::to_string(counted) +
                    (counted == 1 ? " non-planar surface counts" : " non-planar surfaces count") + "\">" + listed +
                    "</failure></testcase>\n");
    }

    Ending finish() override
    {
        const std::string counts = " tests=\"" + std::to_string(tests_) + "\" failures=\"" + std::to_string(failures_) +
                                   "\" errors=\"" + std::to_string(errors_) + "\" skipped=\"" + std::to_string(skipped_) + "\"";
        file_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"orrim\"" + counts +
                    ">\n<testsuite name=\"orrim: non-planar surfaces\"" + counts + ">\n");
        // The header has already gone out at this point, so on failure the closing tags are not
        // written and the returned Ending carries the message.
        if (!held_.copy_to(file_))
            return {"cannot write " + context_path_ + ": its test cases could not be held in a temporary file", ""};
        file_.write("</testsuite>\n</testsuites>\n");
        return {};
    }

private:
    OutputFile& file_;
    ScenePaths& paths_;
    std::string context_path_;
    Held held_;
    std::size_t tests_ = 0, failures_ = 0, errors_ = 0, skipped_ = 0;
};

}  // namespace

std::unique_ptr<RunOutput> make_junit_output(OutputFile& file, const RunContext& context)
{
    return std::make_unique<JunitOutput>(file, context);
}

}  // namespace stand_in
