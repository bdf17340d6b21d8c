/*
 * Writes orrim's plain-text output: each scene's report of what was selected and found, the --fix
 * report, one summary line per scene and the run's closing totals. Scene text goes through
 * TextSink, which writes to a FILE or appends to a string, so print_scene_report and
 * scene_report_text share one path through print_selection and print_surface_lines. Every name
 * taken from a file passes through printable before it is written. RunTotals gathers counts scene
 * by scene through add, and print_run_summary turns them into the run's last line.
 */
#include "text_report.h"

#include "host.h"
#include "scene_report.h"
#include "untrusted_text.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <functional>
#include <string_view>

namespace stand_in {

namespace {

// "1 surface", "3 surfaces".
std::string counted(std::size_t count, const char* thing)
{
    // Only a count of exactly one stays singular: 0 gives "0 surfaces".
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// "  new" for a surface a baseline does not hold.
const char* new_mark(const FoundSurface& surface)
{
    // An unset is_new, as when no baseline is given, shows no mark, the same as false.
    return surface.is_new.value_or(false) ? "  new" : "";
}

void append_number(std::string& line, int number)
{
    char digits[16];
    // Sixteen characters hold any int with its sign, so to_chars cannot run out. Only the digits
    // up to the returned end are appended, and no terminator is written.
    line.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Appends "  line 12  deviation 0.25", or "  no plane" where the first three
// vertices give none; the deviation to 8 significant digits, as "%.8g"
// writes it.
void append_where_and_how_far(std::string& line, const FoundSurface& surface)
{
    // A line of zero or less is taken as unknown and left out of the text.
    if (surface.line > 0) {
        line.append("  line ");
        append_number(line, surface.line);
    }
    if (surface.deviation) {
        // With general format and precision 8: 0.25 gives "0.25" and 1234567891 gives
        // "1.2345679e+09". Forty characters are enough for any double written this way.
        char digits[40];
        line.append("  deviation ")
            .append(digits, std::to_chars(digits, digits + sizeof digits, *surface.deviation,
                                          std::chars_format::general, 8)
                                .ptr);
    } else {
        line.append("  no plane");
    }
    line.append(new_mark(surface));
}

// Where the scene's text goes: written to a stream line by line, or kept.
class TextSink {
public:
    explicit TextSink(std::FILE* out) : out_(out) {}
    // Keeps a pointer to the string, which must outlive the sink. When kept_ is set, it takes
    // every write.
    explicit TextSink(std::string& kept) : kept_(&kept) {}

    void write(std::string_view text)
    {
        if (kept_ != nullptr)
            kept_->append(text);
        else
            std::fwrite(text.data(), 1, text.size(), out_);
    }

private:
    std::FILE* out_ = nullptr;
    std::string* kept_ = nullptr;
};

// A line for each surface, "  object:face", and where it was found: what
// the report holds of it. Surfaces come object by object: each object's
// name is made printable once. Each line is put together and written whole.
void print_surface_lines(TextSink& out, const std::vector<const Surface*>& surfaces, const SceneReport& report)
{
    // Each surface's finding by its record (the first, should one be found twice).
    std::vector<std::pair<const Surface*, const FoundSurface*>> found;
    found.reserve(report.found.size());
    for (const FoundSurface& surface : report.found)
        found.emplace_back(surface.surface, &surface);
    // Sorting by pointer lets each listed surface find its record by binary search. std::less
    // gives pointers a total order. The stable sort keeps report order among equal pointers, so
    // lower_bound reaches the first record.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return std::less<const Surface*>()(a.first, b.first); });
    const Object* object = nullptr;
    std::string object_text, line;
    for (const Surface* surface : surfaces) {
        const HostSurface* full = host_surface(surface);
        // The name is made printable again only when the owner changes. Surfaces that arrive
        // grouped by object therefore pay for it once per object.
        if (object == nullptr || full->owner != object) {
            object = full->owner;
            object_text = printable(object->name);
        }
        line.assign("  ").append(object_text).append(":");
        append_number(line, full->face_number);
        const auto entry =
            std::lower_bound(found.begin(), found.end(), surface, [](const auto& pair, const Surface* key) {
                return std::less<const Surface*>()(pair.first, key);
            });
        // lower_bound may stop at another surface or at the end, so the pointer is compared. A
        // surface with no finding gets only "  object:face".
        if (entry != found.end() && entry->first == surface)
            append_where_and_how_far(line, *entry->second);
        line.append("\n");
        out.write(line);
    }
}

void print_selection(TextSink& out, const Host& host, const char* heading, const SceneReport* report)
{
    const Selection& selection = host.selection;
    const bool objects = host.select_mode == SelectMode::object;
    // One count covers selected surfaces and selected objects together, labelled "object" in
    // object mode and "surface" otherwise.
    out.write(std::string(heading) + " (" + select_mode_name(host.select_mode) + " mode): " +
              counted(selection.surfaces.size() + selection.objects.size(), objects ? "object" : "surface") + "\n");
    // An empty report stands in when none is given, so the selected surfaces print with no
    // findings.
    const SceneReport nothing_found;
    print_surface_lines(out, {selection.surfaces.begin(), selection.surfaces.end()},
                        report != nullptr ? *report : nothing_found);
    // Selected objects follow the surfaces, each by its printable name alone.
    for (const Object* object : selection.objects)
        out.write("  " + printable(object->name) + "\n");
}

void print_scene_report(TextSink& out, const Host& host, const SceneReport& report)
{
    out.write("Scene: " + printable(scene_name(report)) + "\n");
    for (const std::string& message : host.messages)
        out.write("Message: " + printable(message) + "\n");
    print_selection(out, host, "Selection", &report);
    // In object mode, the surfaces found inside the selected objects are listed again in report
    // order. Each one is matched to its own record by print_surface_lines.
    if (host.select_mode == SelectMode::object && !report.found.empty()) {
        out.write("Found in them: " + counted(report.found.size(), "surface") + "\n");
        std::vector<const Surface*> found;
        for (const FoundSurface& surface : report.found)
            found.push_back(surface.surface);
        print_surface_lines(out, found, report);
    }
}

}  // namespace

void print_selection(std::FILE* out, const Host& host, const char* heading)
{
    TextSink sink(out);
    print_selection(sink, host, heading, nullptr);
}

void print_scene_report(std::FILE* out, const Host& host, const SceneReport& report)
{
    TextSink sink(out);
    print_scene_report(sink, host, report);
}

// Builds the same text as print_scene_report into a string, to be printed once the scene is freed.
std::string scene_report_text(const Host& host, const SceneReport& report)
{
    std::string text;
    TextSink sink(text);
    print_scene_report(sink, host, report);
    return text;
}

namespace {

// A move to three significant digits: 0.000123.
std::string move_figure(double move)
{
    char text[32];
    // Three significant digits: 0.000123456 gives "0.000123" and 1234 gives "1.23e+03".
    std::snprintf(text, sizeof text, "%.3g", move);
    return text;
}

// With --max-move: why a face that was turned, split or left was not
// flattened, and how far its corners moved for the faces beside it.
std::string flattening_note(const SurfaceFix& fix)
{
    std::string note;
    if (!fix.not_flattened.empty())
        note = "not flattened: " + fix.not_flattened;
    if (!fix.moved.empty())
        note += (note.empty() ? "" : "; ") + std::string("corners moved by up to ") + move_figure(fix.largest_move);
    // The parts are joined by "; " and wrapped in " (...)". For example: " (not flattened: too
    // far; corners moved by up to 0.5)". With neither part the note is empty.
    return note.empty() ? note : " (" + note + ")";
}

std::string what_was_done(const SurfaceFix& fix)
{
    switch (fix.done) {
    case SurfaceFix::Done::flattened:
        return "flattened, corners moved by up to " + move_figure(fix.largest_move);
    case SurfaceFix::Done::turned:
        return "turned" + flattening_note(fix);
    case SurfaceFix::Done::split:
        return "split into " + std::to_string(fix.pieces) + " pieces" + flattening_note(fix);
    case SurfaceFix::Done::kept:
        return "kept by the policy";
    case SurfaceFix::Done::not_fixed:
        // Only not_fixed falls through to the text below the switch.
        break;
    }
    // --keep-faces: left as it was because no move flattened it.
    if (!fix.not_flattened.empty() && fix.reason == fix.not_flattened) {
        SurfaceFix moved_only = fix;
        moved_only.not_flattened.clear();
        return "not flattened: " + fix.reason + flattening_note(moved_only);
    }
    return "not fixed: " + fix.reason + flattening_note(fix);
}

}  // namespace

namespace {

// "2 turned, 3 split into 6 pieces, 1 not fixed", naming only what happened.
std::string fix_totals(const FixSummary& fix)
{
    size_t pieces = 0;
    for (const SurfaceFix& surface : fix.surfaces)
        pieces += surface.done == SurfaceFix::Done::split ? size_t(surface.pieces) : 0;
    const size_t turned = fix.count(SurfaceFix::Done::turned), split = fix.count(SurfaceFix::Done::split),
                 not_fixed = fix.count(SurfaceFix::Done::not_fixed), kept = fix.count(SurfaceFix::Done::kept);
    std::string text;
    const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    const size_t flattened = fix.count(SurfaceFix::Done::flattened);
    // The flattened part also shows when no face was flattened but vertices moved, such as corners
    // moved for faces beside a turned or split one.
    if (flattened > 0 || fix.vertices_moved > 0)
        add(std::to_string(flattened) + " flattened (" + std::to_string(fix.vertices_moved) +
            (fix.vertices_moved == 1 ? " vertex" : " vertices") + " moved by up to " + move_figure(fix.largest_move) +
            ", median " + move_figure(fix.median_move) + ")");
    if (turned > 0)
        add(std::to_string(turned) + " turned");
    if (split > 0)
        add(std::to_string(split) + " split into " + std::to_string(pieces) + " pieces");
    if (not_fixed > 0)
        add(std::to_string(not_fixed) + " not fixed");
    if (kept > 0)
        add(std::to_string(kept) + " kept by the policy");
    // When nothing was counted under any heading, the fixed copy changed nothing.
    return text.empty() ? "nothing to mend" : text;
}

}  // namespace

void print_fix_report(std::FILE* out, const SceneReport& report, bool each_surface)
{
    if (!report.fix)
        return;
    const FixSummary& fix = *report.fix;
    std::fprintf(out, "Fix: %s%s\n", printable(fix.fixed_file).c_str(), fix.written ? "" : " (not written)");
    // Before anything was mended, only the "Fix:" line is written.
    if (fix.surfaces.empty() && !fix.written)
        return;  // refused before anything was mended
    // Found faces come object by object: each object's name is made printable
    // once. Each line is put together here and written whole.
    const std::string* object = nullptr;
    std::string object_text, line;
    // Fix records and found surfaces are paired by index, up to the shorter of the two lists. With
    // each_surface false the loop never runs, but the totals still print.
    for (size_t i = 0; each_surface && i < fix.surfaces.size() && i < report.found.size(); ++i) {
        const FoundSurface& found = report.found[i];
        // Names are compared as strings. The pointer points into report.found, which stays in
        // place for the whole loop.
        if (object == nullptr || *object != found.object) {
            object = &found.object;
            object_text = printable(found.object);
        }
        line.assign("  ").append(object_text).append(":");
        append_number(line, found.face);
        line.append("  line ");
        append_number(line, found.line);
        line.append("  ").append(what_was_done(fix.surfaces[i])).append("\n");
        std::fwrite(line.data(), 1, line.size(), out);
    }
    // The heading tells whether the mended copy was written.
    std::fprintf(out, "%s: %s\n", fix.written ? "Fixed" : "Mended in the copy not written", fix_totals(fix).c_str());
}

void print_summary_line(std::FILE* out, const SceneReport& report)
{
    // An error comes before any message. With neither, "(no message)" is shown. The outcome is
    // made printable as well, since the error may quote the file.
    const std::string outcome = !report.error.empty() ? "error: " + report.error
                                : report.message    ? *report.message
                                                    : "(no message)";
    std::fprintf(out, "Summary: %s: %s\n", printable(scene_name(report)).c_str(), printable(outcome).c_str());
}

}  // namespace stand_in

namespace stand_in {

void RunTotals::add(const SceneReport& report, std::size_t counted_surfaces)
{
    // Every scene counts toward the total. An unreadable scene returns early, so none of its
    // findings are added.
    ++scenes;
    if (!report.error.empty()) {
        ++not_read;
        not_read_as_before += report.unreadable_before ? 1 : 0;
        return;
    }
    if (!report.found.empty())
        ++with_findings;
    surfaces += report.found.size();
    counted += counted_surfaces;
    for (const FoundSurface& surface : report.found)
        new_surfaces += surface.is_new.value_or(false) ? 1 : 0;
}

void print_run_summary(std::FILE* out, const RunTotals& totals, const SummaryShows& shows)
{
    // The bracket after the surfaces holds "N new", then "N counted", joined by ", ". It is
    // written only when either is shown.
    std::string found_how = shows.baseline ? std::to_string(totals.new_surfaces) + " new" : "";
    if (shows.counted)
        found_how += (found_how.empty() ? "" : ", ") + std::to_string(totals.counted) + " counted";
    // With scenes 3, with_findings 1, surfaces 1 and not_read 1: "Checked 3 scenes: 1 with
    // non-planar surfaces, 1 surface found, 1 could not be read".
    std::string text = "Checked " + counted(totals.scenes, "scene") + ": " + std::to_string(totals.with_findings) +
                       " with non-planar surfaces, " + counted(totals.surfaces, "surface") + " found" +
                       (found_how.empty() ? "" : " (" + found_how + ")") + ", " + std::to_string(totals.not_read) +
                       " could not be read";
    if (totals.not_read_as_before > 0)
        text += " (" + std::to_string(totals.not_read_as_before) + " as in the baseline)";
    std::string more;
    // Only non-zero counts are added. The first one opens with "; " and the rest follow ", ". For
    // example: "; 2 given again and checked once, 1 surface of the baseline no longer found".
    const auto add = [&more](std::size_t count, const std::string& what) {
        if (count > 0)
            more += (more.empty() ? "; " : ", ") + std::to_string(count) + " " + what;
    };
    add(totals.given_again, "given again and checked once");
    add(totals.excluded, "excluded");
    add(totals.baseline_gone, std::string(totals.baseline_gone == 1 ? "surface" : "surfaces") +
                                  " of the baseline no longer found");
    std::fprintf(out, "%s%s\n", text.c_str(), more.c_str());
}

}  // namespace stand_in
