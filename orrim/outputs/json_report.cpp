#include "json_report.h"

#include "json_writing.h"
#include "untrusted_text.h"

#include <charconv>

namespace stand_in {

namespace {

// A found surface's members, written into the line as the JSON library
// would write them.
void append_surface(std::string& line, const FoundSurface& surface)
{
    line += "{\"object\":";
    append_json_string(line, surface.object, InScript::yes);
    line += ",\"face\":";
    append_json_integer(line, surface.face);
    line += ",\"line\":";
    if (surface.line > 0)
        append_json_integer(line, surface.line);
    else
        line += "null";
    // JSON has no infinity and no NaN: null for those, as for no plane.
    line += ",\"deviation\":";
    if (surface.deviation)
        append_json_number(line, *surface.deviation);
    else
        line += "null";
    line += ",\"key\":";
    append_json_key(line, surface.key);
    if (surface.is_new)
        line += *surface.is_new ? ",\"new\":true" : ",\"new\":false";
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

// With --fix: the fixed file and the totals, beside the found surfaces.
nlohmann::ordered_json fix_summary_json(const FixSummary& fix)
{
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
    return summary;
}

// Appends JSON text with each "<" written as \u003c: it stands only inside
// strings, where the two mean the same, and a page holds the line in a
// script.
void append_script_safe(std::string& line, const std::string& text)
{
    for (const char c : text) {
        if (c == '<')
            line += "\\u003c";
        else
            line += c;
    }
}

}  // namespace

// The line is put together one found surface at a time, each written in
// turn, so that a scene of a million found surfaces takes about the line's
// size in memory, not that of a document holding them all.
std::string json_line(const SceneReport& report)
{
    nlohmann::ordered_json json;
    json["scene"] =
        report.scene_file.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(path_text(report.scene_file));
    if (!report.error.empty()) {
        json["error"] = report.error;
        if (report.unreadable_before)
            json["new"] = false;
        return script_safe_json(json);
    }
    json["message"] = report.message ? nlohmann::ordered_json(*report.message) : nlohmann::ordered_json(nullptr);
    json["select_mode"] = select_mode_name(report.mode);
    json["found"] = report.found.size();
    std::string line;
    line.reserve(128 * report.found.size() + 256);
    append_script_safe(line, json_text(json));
    line.pop_back();  // the object's "}": its surfaces and fix follow
    line += ",\"surfaces\":[";
    const std::vector<SurfaceFix>* fixes = report.fix ? &report.fix->surfaces : nullptr;
    for (size_t i = 0; i < report.found.size(); ++i) {
        if (i > 0)
            line += ',';
        append_surface(line, report.found[i]);
        if (fixes != nullptr && i < fixes->size()) {
            line += ",\"fix\":";
            append_script_safe(line, json_text(surface_fix_json((*fixes)[i])));
        }
        line += '}';
    }
    line += ']';
    if (report.fix) {
        line += ",\"fix\":";
        append_script_safe(line, json_text(fix_summary_json(*report.fix)));
    }
    line += '}';
    return line;
}

std::string json_text(const nlohmann::ordered_json& json)
{
    return json_text_safe(json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}

std::string script_safe_json(const nlohmann::ordered_json& json)
{
    std::string safe;
    append_script_safe(safe, json_text(json));
    return safe;
}

namespace {

// The report: a line for each scene, written as the scene is done.
class JsonReport : public RunOutput {
public:
    explicit JsonReport(OutputFile& file) : file_(file) {}

    void add(const SceneReport& report) override
    {
        file_.write(json_line(report));
        file_.write("\n");
    }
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
