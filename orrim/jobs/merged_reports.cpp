#include "merged_reports.h"

#include "untrusted_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include <nlohmann/json.hpp>

namespace stand_in {

struct MergedReports::Part {
    std::string path;
    std::ifstream in;
    long line_number = 0;
    bool has_line = false;
    nlohmann::json line;  // the next line, not yet taken
    // The scene the next line is of: path_text() of its file, or a lone
    // "\0" for the built-in scene, which has no path.
    std::string scene;
};

namespace {

const std::string builtin_scene_text(1, '\0');

std::string scene_text(const std::string& scene_file)
{
    return scene_file.empty() ? builtin_scene_text : path_text(scene_file);
}

std::string string_or_empty(const nlohmann::json& value)
{
    return value.is_string() ? value.get<std::string>() : std::string();
}

FoundSurface surface_from_json(const nlohmann::json& json)
{
    FoundSurface surface{};
    surface.surface = nullptr;
    surface.object = json.at("object").get<std::string>();
    surface.face = json.at("face").get<int>();
    surface.line = json.at("line").is_null() ? 0 : json.at("line").get<int>();
    if (!json.at("deviation").is_null())
        surface.deviation = json.at("deviation").get<double>();
    surface.key = json.at("key").get<std::string>();
    return surface;
}

// A report line as the scene's report; throws on a line that is not one.
void report_from_json(const nlohmann::json& json, SceneReport& report)
{
    if (json.contains("error")) {
        report.error = json.at("error").get<std::string>();
        return;
    }
    if (!json.at("message").is_null())
        report.message = json.at("message").get<std::string>();
    if (!parse_select_mode(json.at("select_mode").get<std::string>(), report.mode))
        throw std::runtime_error("an unknown select mode");
    for (const nlohmann::json& surface : json.at("surfaces"))
        report.found.push_back(surface_from_json(surface));
}

}  // namespace

MergedReports::MergedReports() = default;
MergedReports::~MergedReports() = default;

bool MergedReports::open(const std::vector<std::string>& paths, const std::vector<std::string>& scene_files,
                         std::string& error)
{
    std::unordered_set<std::string> listed;
    for (const std::string& scene_file : scene_files)
        listed.insert(scene_text(scene_file));
    for (const std::string& path : paths) {
        // Known before any scene is merged, where a copy of a part is found
        // only at the scene it repeats.
        for (const std::unique_ptr<Part>& earlier : parts_) {
            std::error_code unknown;
            if (std::filesystem::equivalent(earlier->path, path, unknown)) {
                error = "the report " + path + " is given to --merge twice";
                return false;
            }
        }
        std::error_code status;
        if (std::filesystem::is_directory(path, status)) {
            error = "the report " + path + " given to --merge is a folder, not a report";
            return false;
        }
        auto part = std::make_unique<Part>();
        part->path = path;
        errno = 0;
        part->in.open(path, std::ios::binary);
        if (!part->in) {
            error = "cannot read the report " + path + " given to --merge: " + std::strerror(errno != 0 ? errno : EIO);
            return false;
        }
        if (!read_next(*part, error))
            return false;
        if (part->has_line && listed.count(part->scene) == 0) {
            error = path + ":" + std::to_string(part->line_number) +
                    ": a scene the list does not hold (a report of another list)";
            return false;
        }
        parts_.push_back(std::move(part));
    }
    return true;
}

bool MergedReports::read_next(Part& part, std::string& error)
{
    std::string text;
    part.has_line = false;
    while (std::getline(part.in, text)) {
        ++part.line_number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            continue;
        part.line = nlohmann::json::parse(text, nullptr, false);
        const bool is_scene = part.line.is_object() && part.line.contains("scene") &&
                              (part.line["scene"].is_string() || part.line["scene"].is_null());
        if (!is_scene) {
            error = part.path + ":" + std::to_string(part.line_number) + ": not a line of an orrim report";
            return false;
        }
        part.scene = part.line["scene"].is_null() ? builtin_scene_text : string_or_empty(part.line["scene"]);
        part.has_line = true;
        return true;
    }
    if (part.in.bad()) {
        error = "cannot read the report " + part.path + " given to --merge: " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool MergedReports::take(const std::string& scene_file, SceneReport& report, std::string& error)
{
    const std::string scene = scene_text(scene_file);
    for (const std::unique_ptr<Part>& part : parts_) {
        if (!part->has_line || part->scene != scene)
            continue;
        report = SceneReport{};
        report.scene_file = scene_file;
        try {
            report_from_json(part->line, report);
        } catch (const std::exception&) {
            error = part->path + ":" + std::to_string(part->line_number) + ": not a line of an orrim report";
            return false;
        }
        return read_next(*part, error);
    }
    error = "no report given to --merge holds " + (scene_file.empty() ? "the built-in scene" : scene_file) +
            " where the list has it: a part is missing, or a report is of another list";
    return false;
}

bool MergedReports::finish(std::string& error)
{
    for (const std::unique_ptr<Part>& part : parts_) {
        if (part->has_line) {
            error = part->path + ":" + std::to_string(part->line_number) +
                    ": a scene the list does not hold, or holds before (a report given twice, or of another list)";
            return false;
        }
    }
    return true;
}

}  // namespace stand_in
