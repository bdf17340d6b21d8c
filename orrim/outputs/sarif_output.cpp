/*
 * Builds one SARIF 2.1.0 log from every scene of a run. add turns each counted surface into a
 * Finding and keeps at most sarif_result_limit of them in a heap whose front is the weakest one
 * kept. Unreadable scenes become tool execution notifications instead. finish sorts the kept
 * findings, reads again each scene file that has a kept result to find where continued faces end,
 * then writes the log in pieces with one result at a time. The object holds references to the
 * OutputFile and to the context's ScenePaths, so both must outlive it and context.paths must not
 * be null.
 */
#include "sarif_output.h"

#include "finding_message.h"
#include "json_report.h"
#include "statement_lines.h"
#include "surface_key.h"
#include "untrusted_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>

namespace stand_in {

using Json = nlohmann::ordered_json;

namespace {

constexpr const char* schema_uri =
    "https://docs.oasis-open.org/sarif/sarif/v2.1.0/errata01/os/schemas/sarif-schema-2.1.0.json";
// Used in invocation when some findings were dropped; it is declared among the driver's
// notification descriptors so that the notification's id refers to one.
constexpr const char* left_out_notification = "results-left-out";

// These are the unreserved characters of RFC 3986, which are never percent-encoded.
bool is_unreserved(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Every byte outside the unreserved set and also_kept becomes %XY in uppercase hex, byte by byte,
// so a multi-byte UTF-8 character gives one triple per byte. For example "a b" becomes "a%20b".
std::string percent_encoded(const std::string& text, const char* also_kept)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (is_unreserved(byte) || std::strchr(also_kept, c) != nullptr) {
            out += c;
        } else {
            out += '%';
            // First the high four bits, then the low four: byte 0xE9 gives "E" then "9".
            out += digits[byte >> 4];
            out += digits[byte & 0xf];
        }
    }
    return out;
}

bool is_absolute(const std::string& path)
{
    // A leading '/' counts as absolute, and so does a colon in second place, as after a drive
    // letter in "C:...".
    return (!path.empty() && path[0] == '/') || (path.size() >= 2 && path[1] == ':');
}

Json text_message(const std::string& text)
{
    return Json{{"text", text}};
}

Json rule()
{
    // The same text is given as both plain text and markdown.
    const std::string help =
        "A face whose corners do not all lie in one plane: the Select non-planar surfaces plug-in found that a "
        "corner lies more than 0.00001 model units from the plane through its first three corners. Programs that "
        "draw, export or 3D-print the model each split such a face as they choose, so it looks different in each. "
        "Make it flat: move its corners into one plane, or split it into flat pieces (orrim --fix FIXED.obj writes "
        "a copy with each found face turned or split flat; orrim --view PAGE.html shows each face and its farthest "
        "corner). The deviation in the message is how far the farthest corner lies from the plane of corners 1 to "
        "3, for information: the verdict is the plug-in's.";
    return Json{{"id", non_planar_rule},
                {"name", "NonPlanarSurface"},
                {"shortDescription", text_message("A face that is not flat")},
                {"fullDescription",
                 text_message("A face whose corners do not all lie in one plane, as the Select non-planar surfaces "
                              "plug-in judges it.")},
                {"help", Json{{"text", help}, {"markdown", help}}},
                {"defaultConfiguration", Json{{"level", "error"}}},
                {"properties", Json{{"tags", Json::array({"geometry"})}}}};
}

Json notification_descriptors()
{
    return Json::array(
        {Json{{"id", unreadable_rule}, {"shortDescription", text_message("A scene file that could not be read")}},
         Json{{"id", left_out_notification},
              {"shortDescription", text_message("Results left out beyond the most a run holds")}}});
}

// A surface that counts, as much of it as the result needs: its texts are
// made only for the findings kept, when the log is written.
struct Finding {
    // An infinite rank puts a finding with no plane or a non-finite deviation ahead of every
    // finite deviation.
    double rank;         // its deviation; infinite where there is no plane or no finite one
    std::size_t order;   // in the run
    std::size_t scene;   // in scenes_
    int line;
    int face;
    std::string object;  // as the file gave it
    std::optional<double> deviation;
    std::optional<bool> is_new;
    std::uint64_t key;
    int occurrence;
};

// Whether a finding comes before another: the larger deviation first, then
// the run's order.
bool ranks_before(double rank, std::size_t order, const Finding& other)
{
    // Equal ranks, two infinities included, fall back to the run's order, so the order is total
    // and the same on every run.
    return rank != other.rank ? rank > other.rank : order < other.order;
}

bool comes_before(const Finding& a, const Finding& b)
{
    return ranks_before(a.rank, a.order, b);
}

class SarifOutput : public RunOutput {
public:
    SarifOutput(OutputFile& file, const RunContext& context) : file_(file), paths_(*context.paths) {}

    void add(const SceneReport& report) override
    {
        if (!report.error.empty()) {
            add_unreadable(report);
            return;
        }
        // Indexed like report.found; each entry becomes the fingerprint's occurrence.
        const std::vector<int> occurrences = key_occurrences(report);
        // The scene is added only when its first finding is kept, so a scene whose findings are
        // all dropped is never listed or read again.
        long scene = -1;
        for (std::size_t i = 0; i < report.found.size(); ++i) {
            if (!report.counts(i))
                continue;
            const FoundSurface& surface = report.found[i];
            const double rank = surface.deviation && std::isfinite(*surface.deviation)
                                    ? *surface.deviation
                                    : std::numeric_limits<double>::infinity();
            // The order counts every counted surface, dropped or kept, so found_ ends as the total
            // number found.
            const std::size_t order = found_++;
            // Once the heap is full, a finding that does not rank before the weakest kept one is
            // dropped at once. If the front ranks 0.5, a finding of 0.3 is dropped, while one of
            // 0.7 is kept and keep removes the 0.5.
            if (kept_.size() == sarif_result_limit && !ranks_before(rank, order, kept_.front()))
                continue;
            if (scene < 0)
                scene = add_scene(report.scene_file);
            keep({rank, order, std::size_t(scene), surface.line, surface.face, surface.object, surface.deviation,
                  surface.is_new, surface.key, occurrences[i]});
        }
    }

    Ending finish() override
    {
        // The heap becomes a plain list here, ordered from the largest deviation down.
        std::sort(kept_.begin(), kept_.end(), comes_before);
        // Must run before any result is made, because result reads each scene's last_lines.
        find_last_lines();
        // The log is written a result at a time, each made in turn, rather
        // than as one document holding them all: the same text, in a small
        // part of the memory.
        file_.write("{\"$schema\":" + json_text(schema_uri) + ",\"version\":\"2.1.0\",\"runs\":[{\"tool\":" +
                    json_text(Json{{"driver", driver()}}) + ",\"invocations\":" + json_text(Json::array({invocation()})) +
                    ",\"originalUriBaseIds\":" + json_text(Json{{"SRCROOT", Json{{"uri", working_folder_uri()}}}}) +
                    ",\"results\":[");
        // Every result after the first gets a leading comma, so the array stays valid JSON.
        for (size_t k = 0; k < kept_.size(); ++k)
            file_.write((k > 0 ? "," : "") + json_text(result(kept_[k])));
        // kept_ never holds more than found_, so resultsLeftOut cannot wrap below zero.
        file_.write("],\"properties\":" +
                    json_text(Json{{"resultsFound", found_}, {"resultsLeftOut", found_ - kept_.size()}}) + "}]}\n");
        return {};
    }

private:
    struct Scene {
        std::string file;  // as given, to read it again
        std::string uri;   // from the working folder; empty for the built-in scene
        std::map<int, int> last_lines;
    };

    std::size_t add_scene(const std::string& scene_file)
    {
        const std::string path = paths_.from_working_folder(scene_file);
        // The built-in scene has an empty file name and so an empty uri, and its results get no
        // location.
        scenes_.push_back({scene_file, scene_file.empty() ? std::string() : uri_of_path(path), {}});
        return scenes_.size() - 1;
    }

    // Kept among the first sarif_result_limit, the last of them at the front
    // of the heap.
    void keep(Finding finding)
    {
        kept_.push_back(std::move(finding));
        // With comes_before as the ordering, the heap's front is the finding that ranks last.
        // pop_heap then moves it to the back, where pop_back drops it.
        std::push_heap(kept_.begin(), kept_.end(), comes_before);
        if (kept_.size() > sarif_result_limit) {
            std::pop_heap(kept_.begin(), kept_.end(), comes_before);
            kept_.pop_back();
        }
    }

    void add_unreadable(const SceneReport& report)
    {
        // The level is error only when the report says the error counts. A scene that was
        // unreadable in the baseline too is marked so in the message.
        Json notification = {{"descriptor", Json{{"id", unreadable_rule}}},
                             {"level", report.error_counts() ? "error" : "warning"},
                             {"message", text_message(printable(report.error) +
                                                      (report.unreadable_before ? " (as in the baseline)" : ""))}};
        if (!report.scene_file.empty())
            notification["locations"] = Json::array({location(uri_of_path(paths_.from_working_folder(report.scene_file)))});
        notifications_.push_back(std::move(notification));
        // Once any counted unreadable scene is seen, executionSuccessful stays false for the run.
        unreadable_counts_ = unreadable_counts_ || report.error_counts();
    }

    // The lines of a face continued over several, from its file read again:
    // only for the files of the results given.
    void find_last_lines()
    {
        // Grouping lines by scene means each file is read at most once, whatever number of its
        // results are kept.
        std::map<std::size_t, std::vector<int>> lines;
        for (const Finding& finding : kept_)
            lines[finding.scene].push_back(finding.line);
        for (auto& [scene, first_lines] : lines) {
            // The built-in scene has no file to read.
            if (scenes_[scene].file.empty())
                continue;
            for (const auto& [first, last] : last_lines_in_file(scenes_[scene].file, first_lines))
                scenes_[scene].last_lines[first] = last;
        }
    }

    Json location(const std::string& uri) const
    {
        Json artifact = {{"uri", uri}};
        // uri_of_path makes absolute paths into file: URIs, so only relative ones are resolved
        // against SRCROOT.
        if (!is_absolute(uri) && uri.rfind("file:", 0) != 0)
            artifact["uriBaseId"] = "SRCROOT";
        return Json{{"physicalLocation", Json{{"artifactLocation", std::move(artifact)}}}};
    }

    Json result(const Finding& finding) const
    {
        const Scene& scene = scenes_[finding.scene];
        // Only object, face and deviation are filled in, as much as finding_message needs; the
        // other fields are value-initialised.
        FoundSurface surface{};
        surface.object = finding.object;
        surface.face = finding.face;
        surface.deviation = finding.deviation;
        Json result = {{"ruleId", non_planar_rule}, {"ruleIndex", 0}, {"level", "error"},
                       {"message", text_message(finding_message(surface))}};
        if (!scene.uri.empty()) {
            Json where = location(scene.uri);
            // A region is given only for a known line, and endLine only where the face was found
            // to go on past its first line.
            if (finding.line > 0) {
                Json region = {{"startLine", finding.line}};
                const auto last = scene.last_lines.find(finding.line);
                if (last != scene.last_lines.end())
                    region["endLine"] = last->second;
                where["physicalLocation"]["region"] = std::move(region);
            }
            result["locations"] = Json::array({std::move(where)});
        }
        // The surface key together with its occurrence tells apart surfaces that share a key in
        // one scene.
        result["partialFingerprints"] =
            Json{{"orrimSurfaceKey/v1", key_text(finding.key) + ":" + std::to_string(finding.occurrence)}};
        // baselineState is set only when a baseline marked the surface, that is when is_new has a
        // value.
        if (finding.is_new)
            result["baselineState"] = *finding.is_new ? "new" : "unchanged";
        Json properties = {{"object", printable(finding.object)}, {"face", finding.face}};
        // A missing or infinite deviation is left out of the properties rather than written as a
        // number.
        if (finding.deviation && std::isfinite(*finding.deviation))
            properties["deviation"] = *finding.deviation;
        result["properties"] = std::move(properties);
        return result;
    }

    Json driver() const
    {
        return Json{{"name", "orrim"},
                    {"version", orrim_version()},
                    {"semanticVersion", orrim_version()},
                    {"rules", Json::array({rule()})},
                    {"notifications", notification_descriptors()}};
    }

    Json invocation() const
    {
        // A copy, so the left-out notice can be added without changing the stored notifications.
        Json notifications = notifications_;
        if (found_ > kept_.size()) {
            const std::string limit = std::to_string(sarif_result_limit);
            notifications.push_back(Json{
                {"descriptor", Json{{"id", left_out_notification}}},
                {"level", "warning"},
                {"message", text_message(std::to_string(found_ - kept_.size()) + " of " + std::to_string(found_) +
                                         " results were left out: a run holds at most " + limit +
                                         " where GitHub code scanning reads it, and these are the " + limit +
                                         " of the largest deviation (no plane or no finite deviation first)")}});
        }
        return Json{{"executionSuccessful", !unreadable_counts_}, {"toolExecutionNotifications", std::move(notifications)}};
    }

    std::string working_folder_uri() const
    {
        const std::string& folder = paths_.working_folder();
        return "file://" + std::string(folder.rfind('/', 0) == 0 ? "" : "/") + percent_encoded(folder, "/:") +
               (folder.empty() || folder.back() != '/' ? "/" : "");
    }

    OutputFile& file_;
    ScenePaths& paths_;
    std::vector<Scene> scenes_;
    std::vector<Finding> kept_;  // a heap until finish()
    std::size_t found_ = 0;      // results, kept or not
    Json notifications_ = Json::array();
    bool unreadable_counts_ = false;
};

}  // namespace

std::string uri_of_path(const std::string& path)
{
    if (is_absolute(path))
        return "file://" + std::string(path[0] == '/' ? "" : "/") + percent_encoded(path, "/:");
    return percent_encoded(path, "/");
}

// The output keeps references to file and to *context.paths, not copies of them.
std::unique_ptr<RunOutput> make_sarif_output(OutputFile& file, const RunContext& context)
{
    return std::make_unique<SarifOutput>(file, context);
}

}  // namespace stand_in
