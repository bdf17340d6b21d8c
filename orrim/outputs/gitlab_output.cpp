#include "gitlab_output.h"

#include "finding_message.h"
#include "json_report.h"
#include "surface_key.h"
#include "untrusted_text.h"

#include <nlohmann/json.hpp>

#include <cstdio>

namespace stand_in {

namespace {

using Json = nlohmann::ordered_json;

std::string hex(std::uint64_t value, int digits)
{
    char text[24];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

class GitlabOutput : public RunOutput {
public:
    GitlabOutput(OutputFile& file, const RunContext& context) : file_(file), paths_(*context.paths)
    {
        file_.write("[");
    }

    void add(const SceneReport& report) override
    {
        const std::string path =
            report.scene_file.empty() ? "(the built-in scene)" : path_text(paths_.from_working_folder(report.scene_file));
        // The scene's part of each fingerprint; the key and its occurrence
        // tell the findings of one scene apart.
        const std::string scene = hex(fnv1a(path), 16);
        if (report.error_counts()) {
            write_issue(printable(report.error), unreadable_rule, scene, "blocker", path, 1);
            return;
        }
        const std::vector<int> occurrences = key_occurrences(report);
        for (std::size_t i = 0; i < report.found.size(); ++i) {
            const FoundSurface& surface = report.found[i];
            if (report.counts(i))
                write_issue(finding_message(surface), non_planar_rule,
                            scene + key_text(surface.key) + hex(occurrences[i], 8), "major", path,
                            surface.line > 0 ? surface.line : 1);
        }
    }

    Ending finish() override
    {
        file_.write(first_ ? "]\n" : "\n]\n");
        return {};
    }

private:
    void write_issue(const std::string& description, const char* check, const std::string& fingerprint,
                     const char* severity, const std::string& path, int line)
    {
        const Json issue = {{"description", description},
                            {"check_name", check},
                            {"fingerprint", fingerprint},
                            {"severity", severity},
                            {"location", Json{{"path", path}, {"lines", Json{{"begin", line}}}}}};
        file_.write(first_ ? "\n" : ",\n");
        file_.write(json_text(issue));
        first_ = false;
    }

    OutputFile& file_;
    ScenePaths& paths_;
    bool first_ = true;
};

}  // namespace

std::unique_ptr<RunOutput> make_gitlab_output(OutputFile& file, const RunContext& context)
{
    return std::make_unique<GitlabOutput>(file, context);
}

}  // namespace stand_in
