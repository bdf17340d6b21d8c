#include "gitlab_output.h"

#include "finding_message.h"
#include "json_writing.h"
#include "surface_key.h"
#include "untrusted_text.h"

#include <cstdio>

namespace stand_in {

namespace {

constexpr std::size_t written_at = 1 << 20;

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
        // The same in every issue of the scene: its JSON made once.
        std::string path_json;
        append_json_string(path_json, path, InScript::no);
        std::string issues;
        if (report.error_counts()) {
            append_issue(issues, printable(report.error), unreadable_rule, scene, "blocker", path_json, 1);
        } else {
            const std::vector<int> occurrences = key_occurrences(report);
            for (std::size_t i = 0; i < report.found.size(); ++i) {
                const FoundSurface& surface = report.found[i];
                if (report.counts(i))
                    append_issue(issues, finding_message(surface), non_planar_rule,
                                 scene + key_text(surface.key) + hex(occurrences[i], 8), "major", path_json,
                                 surface.line > 0 ? surface.line : 1);
                // A scene's issues go out a part at a time: a million of them
                // would hold hundreds of megabytes.
                if (issues.size() >= written_at) {
                    file_.write(issues);
                    issues.clear();
                }
            }
        }
        file_.write(issues);
    }

    Ending finish() override
    {
        file_.write(first_ ? "]\n" : "\n]\n");
        return {};
    }

private:
    // An issue, as the JSON library would write
    // {"description", "check_name", "fingerprint", "severity", "location": {"path", "lines": {"begin"}}};
    // the path given as its JSON.
    void append_issue(std::string& out, const std::string& description, const char* check,
                      const std::string& fingerprint, const char* severity, const std::string& path_json, int line)
    {
        out += first_ ? "\n" : ",\n";
        first_ = false;
        out += "{\"description\":";
        append_json_string(out, description, InScript::no);
        out += ",\"check_name\":";
        append_json_string(out, check, InScript::no);
        out += ",\"fingerprint\":";
        append_json_string(out, fingerprint, InScript::no);
        out += ",\"severity\":";
        append_json_string(out, severity, InScript::no);
        out += ",\"location\":{\"path\":";
        out += path_json;
        out += ",\"lines\":{\"begin\":";
        append_json_integer(out, line);
        out += "}}}";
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
