#include "json_report.h"

#include "untrusted_text.h"

#include <charconv>
#include <cmath>

namespace stand_in {

namespace {

// "key", and with a baseline "new": whether the baseline lacks the surface.
void add_key_and_newness(nlohmann::ordered_json& json, const FoundSurface& surface)
{
    json["key"] = surface.key;
    if (surface.is_new)
        json["new"] = *surface.is_new;
}

nlohmann::ordered_json surface_json(const FoundSurface& surface)
{
    nlohmann::ordered_json json;
    json["object"] = surface.object;
    json["face"] = surface.face;
    json["line"] = surface.line > 0 ? nlohmann::ordered_json(surface.line) : nlohmann::ordered_json(nullptr);
    // JSON has no infinity and no NaN.
    const bool finite = surface.deviation && std::isfinite(*surface.deviation);
    json["deviation"] = finite ? nlohmann::ordered_json(*surface.deviation) : nlohmann::ordered_json(nullptr);
    add_key_and_newness(json, surface);
    return json;
}

const char* done_name(SurfaceFix::Done done)
{
    switch (done) {
    case SurfaceFix::Done::flattened:
        return "flattened";
    case SurfaceFix::Done::turned:
        return "turned";
    case SurfaceFix::Done::split:
        return "split";
    case SurfaceFix::Done::kept:
        return "kept";
    case SurfaceFix::Done::not_fixed:
        break;
    }
    return "not_fixed";
}

// A single-precision coordinate as the shortest decimal that reads back to
// it, which is how the fixed file writes it: 0.1, not 0.10000000149011612.
nlohmann::ordered_json coordinate_json(float value)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    double shortest = 0;
    std::from_chars(text, written.ptr, shortest);
    return shortest;
}

nlohmann::ordered_json place_json(const std::array<float, 3>& place)
{
    return {coordinate_json(place[0]), coordinate_json(place[1]), coordinate_json(place[2])};
}

// With --max-move: each corner whose vertex moved, where it was and is.
nlohmann::ordered_json moved_json(const std::vector<MovedCorner>& moved)
{
    nlohmann::ordered_json corners = nlohmann::ordered_json::array();
    for (const MovedCorner& corner : moved) {
        nlohmann::ordered_json json;
        json["corner"] = corner.corner;
        json["vertex"] = corner.vertex;
        json["line"] = corner.line;
        json["from"] = place_json(corner.from);
        json["to"] = place_json(corner.to);
        json["move"] = corner.move;
        corners.push_back(json);
    }
    return corners;
}

nlohmann::ordered_json surface_fix_json(const SurfaceFix& fix)
{
    nlohmann::ordered_json json;
    json["done"] = done_name(fix.done);
    json["pieces"] = fix.pieces;
    if (fix.done == SurfaceFix::Done::not_fixed)
        json["reason"] = fix.reason;
    if (!fix.not_flattened.empty())
        json["not_flattened"] = fix.not_flattened;
    if (!fix.moved.empty()) {
        json["largest_move"] = fix.largest_move;
        json["moved"] = moved_json(fix.moved);
    }
    return json;
}

// With --fix: "fix" in each found surface, and the file and totals beside them.
void add_fix_json(nlohmann::ordered_json& json, const FixSummary& fix)
{
    for (size_t i = 0; i < fix.surfaces.size() && i < json["surfaces"].size(); ++i)
        json["surfaces"][i]["fix"] = surface_fix_json(fix.surfaces[i]);
    nlohmann::ordered_json summary;
    summary["file"] = fix.fixed_file;
    summary["written"] = fix.written;
    if (!fix.error.empty())
        summary["error"] = fix.error;
    summary["turned"] = fix.count(SurfaceFix::Done::turned);
    summary["split"] = fix.count(SurfaceFix::Done::split);
    summary["not_fixed"] = fix.count(SurfaceFix::Done::not_fixed);
    summary["kept"] = fix.count(SurfaceFix::Done::kept);
    if (fix.max_move) {
        summary["flattened"] = fix.count(SurfaceFix::Done::flattened);
        summary["max_move"] = *fix.max_move;
        summary["vertices_moved"] = fix.vertices_moved;
        summary["largest_move"] = fix.largest_move;
        summary["median_move"] = fix.median_move;
    }
    json["fix"] = summary;
}

}  // namespace

std::string json_line(const SceneReport& report)
{
    nlohmann::ordered_json json;
    json["scene"] =
        report.scene_file.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(path_text(report.scene_file));
    if (!report.error.empty()) {
        json["error"] = report.error;
        if (report.unreadable_before)
            json["new"] = false;
    } else {
        json["message"] = report.message ? nlohmann::ordered_json(*report.message) : nlohmann::ordered_json(nullptr);
        json["select_mode"] = select_mode_name(report.mode);
        json["found"] = report.found.size();
        json["surfaces"] = nlohmann::ordered_json::array();
        for (const FoundSurface& surface : report.found)
            json["surfaces"].push_back(surface_json(surface));
        if (report.fix)
            add_fix_json(json, *report.fix);
    }
    return script_safe_json(json);
}

std::string script_safe_json(const nlohmann::ordered_json& json)
{
    const std::string text = json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    // "<" stands only inside strings, where \u003c means the same.
    std::string safe;
    safe.reserve(text.size());
    for (const char c : text) {
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

namespace {

// The report: a line for each scene, written as the scene is done.
class JsonReport : public RunOutput {
public:
    explicit JsonReport(OutputFile& file) : file_(file) {}

    void add(const SceneReport& report) override { file_.write(json_line(report) + "\n"); }
    Ending finish() override { return {}; }

private:
    OutputFile& file_;
};

}  // namespace

std::unique_ptr<RunOutput> make_json_report(OutputFile& file, const RunContext&)
{
    return std::make_unique<JsonReport>(file);
}

}  // namespace stand_in
