#include "fix_scene.h"

#include "block_cache.h"

#include "face_mending.h"
#include "face_statements.h"
#include "fixed_text.h"
#include "flattening.h"
#include "obj_reader.h"
#include "output_file.h"
#include "plugin_judge.h"
#include "phase_clock.h"

#include <algorithm>
#include <cstdio>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <new>
#include <thread>

namespace stand_in {

bool can_fix(const std::string& path, const std::string& fixed_file, std::string& error)
{
    std::error_code status;
    if (!std::filesystem::exists(path, status))
        return true;  // the read says what is missing
    if (!std::filesystem::is_regular_file(path, status)) {
        error = "--fix needs a scene that is a regular file, read once more for its bytes: " + path + " is not";
        return false;
    }
    if (fixed_file == path || std::filesystem::equivalent(path, fixed_file, status)) {
        error = "--fix " + fixed_file + " would write over the scene file " + path;
        return false;
    }
    return true;
}

namespace {

// Freed memory goes back to the system, so that the next large allocation
// takes those pages rather than new ones: the heap's, and the blocks the job
// keeps for its next scene, which the read-back scene, of other sizes, would
// seldom reuse.
void give_back_free_memory()
{
    if (BlockCache* cache = current_block_cache())
        cache->release();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::vector<Vertex> corners_of(const Surface* surface)
{
    std::vector<Vertex> corners;
    corners.reserve(surface->vertex_count);
    for (const List* node = surface->vertices; node != nullptr; node = node->next)
        corners.push_back(*static_cast<const SurfaceVertex*>(node->data)->vertex);
    return corners;
}

// Each found face's statement; an error when a line no longer holds it (the
// file changed since it was read).
bool find_found_statements(const std::string& text, const SceneReport& report,
                           std::unordered_map<int, StatementPlace>& statements, std::string& error)
{
    std::vector<int> lines;
    for (const FoundSurface& found : report.found)
        lines.push_back(found.line);
    statements = find_statements(text, lines);
    for (const FoundSurface& found : report.found) {
        const auto statement = statements.find(found.line);
        const bool holds_it = statement != statements.end() &&
                              statement->second.corner_count == found.surface->vertex_count &&
                              statement->second.face_keyword;
        if (!holds_it) {
            error = report.scene_file + ":" + std::to_string(found.line) +
                    ": no longer holds the face that was found there: the file changed while orrim read it";
            return false;
        }
    }
    return true;
}

// Reads the fixed text back and runs the command on it.
bool check_fixed_text(PluginJudge& judge, size_t scene_objects, const std::string& text,
                      std::vector<int> unfixed_lines, const std::string& fixed_file, std::string& error)
{
    std::vector<int> found_lines;
    size_t objects = 0;
    if (!judge.judge_text(text, fixed_file, found_lines, objects, error)) {
        error = "the fixed model does not read back: " + error + "; " + fixed_file + " not written";
        return false;
    }
    std::sort(found_lines.begin(), found_lines.end());
    std::sort(unfixed_lines.begin(), unfixed_lines.end());
    if (found_lines != unfixed_lines) {
        error = "the fixed model, read back, has " + std::to_string(found_lines.size()) +
                " non-planar surfaces where " + std::to_string(unfixed_lines.size()) + " were left as they were; " +
                fixed_file + " not written";
        return false;
    }
    if (objects != scene_objects) {
        error = "the fixed model, read back, has " + std::to_string(objects - 1) + " objects instead of " +
                std::to_string(scene_objects - 1) + "; " + fixed_file + " not written";
        return false;
    }
    return true;
}

// Writes the fixed text once it has read back clean. Into a file that takes
// the target's name only at the end, it is written while it is read back,
// and taken back if it does not read back clean; a pipe or a device is
// given nothing until it has.
bool check_and_write(PluginJudge& judge, size_t scene_objects, const std::string& fixed,
                     const std::vector<int>& unfixed_lines, const std::string& fixed_file, std::string& error)
{
    OutputFile output;
    if (!output.open(fixed_file, error))
        return false;
    if (!output.replaces_whole()) {
        if (!check_fixed_text(judge, scene_objects, fixed, unfixed_lines, fixed_file, error))
            return false;
        output.write(fixed);
        return output.commit(error);
    }
    std::thread writer([&output, &fixed] { output.write(fixed); });
    const bool clean = check_fixed_text(judge, scene_objects, fixed, unfixed_lines, fixed_file, error);
    writer.join();
    return clean && output.commit(error);
}

std::vector<SurfaceFix> surface_fixes(const std::vector<MendedFace>& mended, const Flattening& flattening)
{
    std::vector<SurfaceFix> fixes(mended.size());
    for (size_t i = 0; i < mended.size(); ++i) {
        const MendedFace& face = mended[i];
        SurfaceFix& fix = fixes[i];
        fix.done = face.done;
        fix.pieces = face.done == SurfaceFix::Done::split ? int(face.pieces.size()) : 1;
        fix.reason = face.reason;
        if (i < flattening.faces.size()) {
            const FaceFlattening& flat = flattening.faces[i];
            fix.moved = flat.moved;
            fix.largest_move = flat.largest_move;
            if (face.done != SurfaceFix::Done::kept)
                fix.not_flattened = flat.why_not;
        }
    }
    return fixes;
}

// The scene file's bytes and the statements of its found faces, read and
// found on a second thread while the plug-in judges: neither needs the other.
class SceneScan {
public:
    explicit SceneScan(const SceneReport& report)
        : thread_([this, &report] {
              try {
                  scanned_ = read_scene_text(report.scene_file, text, error_) &&
                             find_found_statements(text, report, statements, error_);
              } catch (const std::bad_alloc&) {
                  error_ = "not enough memory to read the scene file " + report.scene_file + " again";
              }
          })
    {
    }
    ~SceneScan()
    {
        if (thread_.joinable())
            thread_.join();
    }
    SceneScan(const SceneScan&) = delete;
    SceneScan& operator=(const SceneScan&) = delete;

    bool finish(std::string& error)
    {
        if (thread_.joinable())
            thread_.join();
        if (!scanned_)
            error = error_;
        return scanned_;
    }

    void release()
    {
        std::string().swap(text);
        std::unordered_map<int, StatementPlace>().swap(statements);
    }

    std::string text;
    std::unordered_map<int, StatementPlace> statements;

private:
    bool scanned_ = false;
    std::string error_;
    std::thread thread_;
};

// Found faces to mend: their corners where flattening moved them, else as
// the scene holds them, read from the scene by the worker that mends them.
class FoundFaces : public FacesToMend {
public:
    void add(const Surface* surface, const std::vector<Vertex>* moved)
    {
        faces_.push_back({surface, moved});
    }
    size_t size() const override { return faces_.size(); }
    size_t corner_count(size_t face) const override
    {
        return faces_[face].moved != nullptr ? faces_[face].moved->size() : faces_[face].surface->vertex_count;
    }
    std::vector<Vertex> take_corners(size_t face) override
    {
        return faces_[face].moved != nullptr ? *faces_[face].moved : corners_of(faces_[face].surface);
    }

private:
    struct Face {
        const Surface* surface;
        const std::vector<Vertex>* moved;
    };
    std::vector<Face> faces_;
};

// Mends the found faces the policy counts and flattening left bent, from
// where their corners are now; the others are kept as they are. With
// keep_faces, what flattening left bent is left as it was.
bool mend_found_faces(PluginJudge& judge, const SceneReport& report, const std::vector<bool>& to_mend,
                      const Flattening& flattening, bool keep_faces, std::vector<MendedFace>& mended,
                      std::string& error)
{
    mended.assign(report.found.size(), MendedFace{SurfaceFix::Done::kept, {}, {}});
    FoundFaces faces;
    std::vector<size_t> which;
    for (size_t i = 0; i < report.found.size(); ++i) {
        if (i < to_mend.size() && !to_mend[i])
            continue;
        const FaceFlattening* flat = i < flattening.faces.size() ? &flattening.faces[i] : nullptr;
        if (flat != nullptr && flat->flattened)
            mended[i] = MendedFace{SurfaceFix::Done::flattened, {}, {}};
        else if (flat != nullptr && keep_faces)
            mended[i] = MendedFace{SurfaceFix::Done::not_fixed, {}, flat->why_not};
        else {
            faces.add(report.found[i].surface, flat != nullptr && !flat->corners.empty() ? &flat->corners : nullptr);
            which.push_back(i);
        }
    }
    std::vector<MendedFace> searched;
    if (!mend_faces(judge, faces, searched, error))
        return false;
    for (size_t k = 0; k < which.size(); ++k)
        mended[which[k]] = std::move(searched[k]);
    return true;
}

// Flattening first, when asked for: it needs the scene file's text, and the
// mending what it moved.
bool flatten_first(PluginJudge& judge, SceneScan& scan, const SceneReport& report, const std::vector<bool>& to_mend,
                   const FixSettings& settings, Flattening& flattening, std::string& error)
{
    if (!settings.max_move)
        return true;
    return scan.finish(error) &&
           flatten_found_faces(judge, scan.text, report, to_mend, *settings.max_move, flattening, error);
}

void add_flattening(const Flattening& flattening, const FixSettings& settings, FixSummary& summary)
{
    summary.max_move = settings.max_move;
    summary.vertices_moved = flattening.vertices_moved;
    summary.moved_vertices = flattening.moved_vertices;
    summary.largest_move = flattening.largest_move;
    summary.median_move = flattening.median_move;
}

bool fix_and_write(const Host& host, const SceneReport& report, const std::vector<bool>& to_mend,
                   const FixSettings& settings, FixSummary& summary, std::string& error)
{
    const std::string& fixed_file = settings.fixed_file;
    if (!can_fix(report.scene_file, fixed_file, error))
        return false;
    phase("fix start");
    SceneScan scan(report);
    PluginJudge judge(host);
    Flattening flattening;
    std::vector<MendedFace> mended;
    const bool judged = flatten_first(judge, scan, report, to_mend, settings, flattening, error) &&
                        mend_found_faces(judge, report, to_mend, flattening, settings.keep_faces, mended, error);
    std::string scan_error;
    phase("mended");
    const bool scanned = scan.finish(scan_error);
    phase("scan joined");
    if (!judged)
        return false;
    if (!scanned) {
        error = scan_error;
        return false;
    }
    summary.surfaces = surface_fixes(mended, flattening);
    if (settings.max_move)
        add_flattening(flattening, settings, summary);

    std::vector<FaceToWrite> to_write;
    to_write.reserve(report.found.size());
    for (size_t i = 0; i < report.found.size(); ++i)
        to_write.push_back({report.found[i].line, &scan.statements.at(report.found[i].line), &mended[i]});
    std::vector<int> unfixed_lines;
    const std::string fixed =
        fixed_text(scan.text, std::move(to_write), unfixed_lines, std::move(flattening.coordinates));
    phase("fixed text");
    // The read-back holds a second scene while the first is alive: what is no
    // longer needed goes first, so that the fix needs little more than twice
    // what the check does.
    scan.release();
    std::vector<MendedFace>().swap(mended);
    flattening = Flattening{};
    const size_t scene_objects = host.scene.object_count();
    if (settings.scene_done) {
        // The scene is freed: the read-back takes its memory, huge pages and all.
        settings.scene_done();
        judge.use_huge_pages();
    } else {
        give_back_free_memory();
    }
    phase("released");
    const bool written = check_and_write(judge, scene_objects, fixed, unfixed_lines, fixed_file, error);
    give_back_free_memory();  // the read-back scene's: the report still to come needs none of it
    if (!written)
        return false;
    summary.written = true;
    phase("read back, written");
    return true;
}

}  // namespace

bool fix_scene_file(const Host& host, const SceneReport& report, const std::vector<bool>& to_mend,
                    const std::string& fixed_file, FixSummary& summary, std::string& error)
{
    return fix_scene_file(host, report, to_mend, FixSettings{fixed_file, {}, false, {}}, summary, error);
}

bool fix_scene_file(const Host& host, const SceneReport& report, const std::vector<bool>& to_mend,
                    const FixSettings& settings, FixSummary& summary, std::string& error)
{
    summary = FixSummary{};
    summary.fixed_file = settings.fixed_file;
    if (fix_and_write(host, report, to_mend, settings, summary, error))
        return true;
    summary.error = error;
    return false;
}

}  // namespace stand_in
