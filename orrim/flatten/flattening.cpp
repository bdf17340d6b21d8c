#include "flattening.h"

#include "obj_mesh.h"
#include "parallel_tasks.h"
#include "plane_moves.h"
#include "progress_line.h"
#include "untrusted_text.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace stand_in {

namespace {

using Eigen::Vector3d;

// The plug-in's tolerance.
constexpr double tolerance = 0.00001;
// A target whose corners the solve leaves farther than this from one plane
// (the faces around it hold them) is bent still: it is not flattened. A
// fifth of the tolerance: a quad's corners off their least-squares plane by
// r, alternating, put its fourth corner about 4r off the plane of the first
// three, which the plug-in measures; whether it passes is the plug-in's.
constexpr double most_misfit = 2e-6;
// A target whose corners the solve put this close to one plane, and that the
// plug-in still finds, is found for the rounding of single precision.
// A first triangle this many times narrower than the face (its smallest
// height against the farthest corner from its first) is said to make that
// rounding tilt the plug-in's plane.
constexpr double narrowness_reported = 10;
constexpr double on_one_plane = 1e-7;
// A moved coordinate this close to zero is written as 0, not as 1e-20.
constexpr double nearly_zero = 1e-9;
// A coordinate's share of a move this small (a hundredth of the tolerance)
// is left out: the plane a face is fitted to may lean, and a corner moved
// along its normal would otherwise change in every coordinate, 0 becoming
// 2e-08.
constexpr double negligible_move = 1e-7;
// Attempts at solving a group that drop only the targets bent most.
constexpr int most_gentle_attempts = 5;
// Rounds of solving and judging before what still fails is given up.
constexpr int most_rounds = 40;

Vector3d vec(const Vertex& v)
{
    return {double(v.x), double(v.y), double(v.z)};
}

bool same_place(const Vertex& a, const Vertex& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

double distance(const Vertex& a, const Vertex& b)
{
    return (vec(a) - vec(b)).norm();
}

// The step between single-precision numbers at x.
double single_step(double x)
{
    const float f = float(std::fabs(x));
    return double(std::nextafter(f, HUGE_VALF)) - double(f);
}

// The most the distance between the two places can be as their texts say:
// a coordinate's text and the single-precision number it reads as differ by
// half a step at most, on either side of each coordinate that changed.
double written_distance_bound(const Vertex& to, const Vertex& from)
{
    const float new_xyz[3] = {to.x, to.y, to.z}, old_xyz[3] = {from.x, from.y, from.z};
    Vector3d bound = Vector3d::Zero();
    for (int k = 0; k < 3; ++k)
        if (new_xyz[k] != old_xyz[k])
            bound[k] = std::fabs(double(new_xyz[k]) - double(old_xyz[k])) +
                       (single_step(new_xyz[k]) + single_step(old_xyz[k])) / 2;
    return bound.norm();
}

// A figure to two significant digits, in decimals while it is short: 0.0031,
// 0.000015, 2.5e-07, 4.5, 1200.
std::string figure(double value)
{
    char text[48];
    if (value >= 10)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (value >= 1e-6 && value < 1)
        std::snprintf(text, sizeof text, "%.*f", 1 - int(std::floor(std::log10(value))), value);
    else
        std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

// A move a face needs, to two significant digits rounded up: a need just
// above --max-move 0.001 reads 0.0011, never 0.0010 as if it were equal.
std::string figure_rounded_up(double value)
{
    if (!(value > 0) || !std::isfinite(value))
        return figure(value);
    const double second_digit = std::pow(10.0, std::floor(std::log10(value)) - 1);
    return figure(std::ceil(value / second_digit) * second_digit);
}

// --max-move as the person gave it: the shortest text that reads back to
// it (0.001, 1e-05), not rounded to two digits as a measured figure is.
std::string given_figure(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Vertices at the same coordinates are one point: -0 and 0 are the same.
struct PlaceKey {
    std::uint32_t bits[3];

    explicit PlaceKey(const Vertex& v)
    {
        const float xyz[3] = {v.x + 0.0f, v.y + 0.0f, v.z + 0.0f};
        std::memcpy(bits, xyz, sizeof bits);
    }
    bool operator==(const PlaceKey& other) const { return std::memcmp(bits, other.bits, sizeof bits) == 0; }
};

struct PlaceHash {
    std::size_t operator()(const PlaceKey& key) const
    {
        std::uint64_t h = key.bits[0];
        h = h * 0x9e3779b97f4a7c15ULL ^ key.bits[1];
        h = h * 0x9e3779b97f4a7c15ULL ^ key.bits[2];
        return std::size_t(h ^ (h >> 29));
    }
};

// Points joined by the faces that ask something of them.
class Groups {
public:
    explicit Groups(std::size_t count) : parent_(count)
    {
        std::iota(parent_.begin(), parent_.end(), 0);
    }
    std::int32_t root(std::int32_t p)
    {
        while (parent_[size_t(p)] != p) {
            parent_[size_t(p)] = parent_[size_t(parent_[size_t(p)])];
            p = parent_[size_t(p)];
        }
        return p;
    }
    void join(std::int32_t a, std::int32_t b) { parent_[size_t(root(a))] = root(b); }

private:
    std::vector<std::int32_t> parent_;
};

// A face that has a corner at a point that may move.
struct InvolvedFace {
    std::size_t mesh_face;
    long found;           // in the report, or -1 for a face that passed
    bool target = false;  // still to be flattened
    bool passes = false;  // the plug-in's last verdict on it, where its corners are now
    double misfit = 0;    // a target's, from its last solve
};

class Flattener {
public:
    Flattener(PluginJudge& judge, std::string_view text, const ObjMesh& mesh, const SceneReport& report,
              const std::vector<bool>& to_mend, double max_move, std::vector<FaceFlattening>& faces)
        : judge_(judge), text_(text), mesh_(mesh), report_(report), to_mend_(to_mend), max_move_(max_move),
          out_(faces), progress_(report.scene_file.empty() ? "flattening" : "flattening " + printable(report.scene_file))
    {
    }

    bool run(std::string& error)
    {
        if (!find_found_faces(error))
            return false;
        choose_targets();
        make_points();
        gather_faces();
        return settle(error);
    }

    void write(Flattening& flattening) const;

private:
    bool mends(std::size_t found) const { return found >= to_mend_.size() || to_mend_[found]; }

    std::vector<Vertex> mesh_corners(std::size_t face) const
    {
        std::vector<Vertex> corners;
        for (std::size_t k = 0; k < mesh_.corner_count(face); ++k)
            corners.push_back(mesh_.positions[size_t(mesh_.face_corners(face)[k])]);
        return corners;
    }

    // Each found face's statement in the text, holding the corners the
    // scene has.
    bool find_found_faces(std::string& error)
    {
        out_.assign(report_.found.size(), FaceFlattening{});
        for (const FoundSurface& found : report_.found) {
            const long face = mesh_.face_at_line(found.line);
            bool same = face >= 0 && mesh_.corner_count(size_t(face)) == found.surface->vertex_count;
            const List* node = found.surface->vertices;
            for (std::size_t k = 0; same && node != nullptr; ++k, node = node->next)
                same = same_place(*static_cast<const SurfaceVertex*>(node->data)->vertex,
                                  mesh_.positions[size_t(mesh_.face_corners(size_t(face))[k])]);
            if (!same) {
                error = report_.scene_file + ":" + std::to_string(found.line) +
                        ": no longer holds the face that was found there: the file changed while orrim read it";
                return false;
            }
            mesh_face_of_found_.push_back(size_t(face));
        }
        return true;
    }

    // The found faces to flatten: those to mend with four corners or more and
    // a plane, whose bend the moves allowed may make up.
    void choose_targets()
    {
        target_of_found_.assign(report_.found.size(), false);
        need_of_found_.assign(report_.found.size(), 0);
        for (std::size_t i = 0; i < report_.found.size(); ++i) {
            if (!mends(i))
                continue;
            const std::vector<Vertex> corners = mesh_corners(mesh_face_of_found_[i]);
            if (corners.size() < 4) {
                out_[i].why_not = "it is a triangle, which no move makes flatter than it is";
                continue;
            }
            std::vector<Vector3d> points;
            for (const Vertex& corner : corners)
                points.push_back(vec(corner));
            const Vector3d normal = fitted_normal(points);
            if (normal.squaredNorm() == 0) {
                out_[i].why_not = "its corners lie on one line: there is no plane to move them onto";
                continue;
            }
            double low = HUGE_VAL, high = -HUGE_VAL;
            for (const Vector3d& point : points) {
                low = std::min(low, normal.dot(point));
                high = std::max(high, normal.dot(point));
            }
            need_of_found_[i] = (high - low) / 2;
            // Its corners lie as far as this on either side of its plane: a
            // move of about as much makes it flat, if no other plane does
            // much better. Twice the allowed move, and the tolerance, leaves
            // the solve to decide for any that might.
            if (need_of_found_[i] > 2 * max_move_ + tolerance) {
                out_[i].why_not = needs_more(need_of_found_[i]);
                continue;
            }
            target_of_found_[i] = true;
        }
    }

    std::string needs_more(double move) const
    {
        return "it needs a corner moved by " + figure_rounded_up(move) + ", more than --max-move " +
               given_figure(max_move_);
    }

    // A point for each place where a corner of a target is, and every vertex
    // at that place belongs to it.
    void make_points()
    {
        std::unordered_map<PlaceKey, std::int32_t, PlaceHash> places;
        for (std::size_t i = 0; i < report_.found.size(); ++i) {
            if (!target_of_found_[i])
                continue;
            const std::size_t face = mesh_face_of_found_[i];
            for (std::size_t k = 0; k < mesh_.corner_count(face); ++k) {
                const Vertex& place = mesh_.positions[size_t(mesh_.face_corners(face)[k])];
                if (places.emplace(PlaceKey(place), std::int32_t(from_.size())).second)
                    from_.push_back(place);
            }
        }
        point_of_vertex_.assign(mesh_.positions.size(), -1);
        std::vector<std::size_t> vertex_count(from_.size() + 1, 0);
        if (!places.empty())
            for (std::size_t v = 0; v < mesh_.positions.size(); ++v) {
                const auto found = places.find(PlaceKey(mesh_.positions[v]));
                if (found != places.end()) {
                    point_of_vertex_[v] = found->second;
                    ++vertex_count[size_t(found->second) + 1];
                }
            }
        // The vertices of each point, one after another.
        std::partial_sum(vertex_count.begin(), vertex_count.end(), vertex_count.begin());
        vertices_first_ = vertex_count;
        vertices_.resize(vertices_first_.back());
        for (std::size_t v = 0; v < point_of_vertex_.size(); ++v)
            if (point_of_vertex_[v] >= 0)
                vertices_[vertex_count[size_t(point_of_vertex_[v])]++] = std::int32_t(v);
        now_ = from_;
        moves_.assign(from_.size(), Vector3d::Zero());
        pinned_.assign(from_.size(), false);
        group_of_point_.assign(from_.size(), -1);
        // The corners of faces kept by the policy stay where they are.
        for (std::size_t i = 0; i < report_.found.size(); ++i)
            if (!mends(i))
                for (std::int32_t point : points_of(mesh_face_of_found_[i]))
                    if (point >= 0)
                        pinned_[size_t(point)] = true;
    }

    std::vector<std::int32_t> points_of(std::size_t mesh_face) const
    {
        std::vector<std::int32_t> points;
        for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k)
            points.push_back(point_of_vertex_[size_t(mesh_.face_corners(mesh_face)[k])]);
        return points;
    }

    // Every face with a corner at a point, and the faces of each point.
    void gather_faces()
    {
        std::unordered_map<std::size_t, long> found_of_face;
        for (std::size_t i = 0; i < mesh_face_of_found_.size(); ++i)
            found_of_face.emplace(mesh_face_of_found_[i], long(i));
        involved_of_found_.assign(report_.found.size(), -1);
        std::vector<std::size_t> face_count(from_.size() + 1, 0);
        for (std::size_t f = 0; f < mesh_.face_count() && !from_.empty(); ++f) {
            // A face of fewer than three corners is not measured.
            if (mesh_.corner_count(f) < 3)
                continue;
            const std::int32_t* corners = mesh_.face_corners(f);
            bool involved = false;
            for (std::size_t k = 0; k < mesh_.corner_count(f); ++k)
                if (point_of_vertex_[size_t(corners[k])] >= 0) {
                    involved = true;
                    ++face_count[size_t(point_of_vertex_[size_t(corners[k])]) + 1];
                }
            if (!involved)
                continue;
            const auto found = found_of_face.find(f);
            InvolvedFace face{f, found != found_of_face.end() ? found->second : -1};
            face.target = face.found >= 0 && target_of_found_[size_t(face.found)];
            face.passes = face.found < 0;
            if (face.found >= 0)
                involved_of_found_[size_t(face.found)] = long(faces_.size());
            faces_.push_back(face);
        }
        std::partial_sum(face_count.begin(), face_count.end(), face_count.begin());
        faces_first_ = face_count;
        faces_of_point_.resize(faces_first_.back());
        targets_at_.assign(from_.size(), 0);
        for (std::size_t f = 0; f < faces_.size(); ++f)
            for (std::int32_t point : points_of(faces_[f].mesh_face))
                if (point >= 0) {
                    faces_of_point_[face_count[size_t(point)]++] = std::int32_t(f);
                    targets_at_[size_t(point)] += faces_[f].target ? 1 : 0;
                }
    }

    bool is_free(std::int32_t point) const { return !pinned_[size_t(point)] && targets_at_[size_t(point)] > 0; }

    // Groups are solved on several threads; a target's corners that may not
    // move (held by the policy) can be shared with another group's target.
    void drop_target(std::size_t face, const std::string& why)
    {
        const std::lock_guard<std::mutex> lock(drop_mutex_);
        InvolvedFace& dropped = faces_[face];
        if (!dropped.target)
            return;
        dropped.target = false;
        out_[size_t(dropped.found)].why_not = why;
        for (std::int32_t point : points_of(dropped.mesh_face))
            if (point >= 0)
                --targets_at_[size_t(point)];
    }

    // Rounds: the groups whose faces changed are solved, the faces whose
    // corners moved are judged, what fails is dropped or held, until
    // nothing fails.
    bool settle(std::string& error)
    {
        std::vector<bool> dirty_group;  // of the last round's groups
        for (int round = 0;; ++round) {
            drop_held_in_place();
            std::vector<std::vector<std::int32_t>> groups = current_groups();
            std::vector<std::int32_t> old_group = group_of_point_;
            std::vector<std::int32_t> changed;
            std::vector<bool> solved(from_.size(), false);
            std::vector<std::size_t> to_solve;
            for (std::size_t g = 0; g < groups.size(); ++g) {
                bool dirty = round == 0;
                for (std::int32_t point : groups[g])
                    dirty = dirty || (old_group[size_t(point)] >= 0 && dirty_group[size_t(old_group[size_t(point)])]);
                for (std::int32_t point : groups[g])
                    group_of_point_[size_t(point)] = std::int32_t(g);
                if (!dirty)
                    continue;
                to_solve.push_back(g);
                for (std::int32_t point : groups[g])
                    solved[size_t(point)] = true;
            }
            solve_groups(groups, to_solve, round);
            // A solved point goes where its move takes it, one no longer free
            // back to where it was; the others stay.
            for (std::size_t p = 0; p < from_.size(); ++p) {
                Vertex place = from_[p];
                if (solved[p]) {
                    place = rounded_place(from_[p], moves_[p]);
                } else if (is_free(std::int32_t(p))) {
                    continue;
                } else {
                    moves_[p].setZero();
                    group_of_point_[p] = -1;
                }
                if (!same_place(place, now_[p]))
                    changed.push_back(std::int32_t(p));
                now_[p] = place;
            }
            if (!judge_changed(changed, error))
                return false;
            dirty_group.assign(groups.size(), false);
            if (!give_up_what_fails(round >= most_rounds, dirty_group))
                return true;
        }
    }

    // The groups are apart: each is solved on its own, on the cores there
    // are, the largest first so that no core waits long for the last. Each
    // group's solve reads and writes only its own points and faces, so the
    // result does not depend on the order.
    void solve_groups(const std::vector<std::vector<std::int32_t>>& groups, std::vector<std::size_t> to_solve,
                      int round)
    {
        std::stable_sort(to_solve.begin(), to_solve.end(),
                         [&groups](std::size_t a, std::size_t b) { return groups[a].size() > groups[b].size(); });
        std::size_t points = 0, done = 0;
        for (std::size_t g : to_solve)
            points += groups[g].size();
        std::mutex progress_mutex;
        run_tasks(to_solve.size(), usable_cores(), [&](std::size_t task) {
            const std::vector<std::int32_t>& group = groups[to_solve[task]];
            solve_group(group);
            const std::lock_guard<std::mutex> lock(progress_mutex);
            done += group.size();
            // The first round is nearly all the work; each later one solves
            // again only the groups where something failed, and takes a
            // smaller share of what is left of the line.
            const double first = round == 0 ? 0 : 1 - 0.1 / round, last = 1 - 0.1 / (round + 1);
            progress_.update(first + (last - first) * double(done) / double(points));
        });
    }

    // A target none of whose corners may move: the faces kept by the policy,
    // or faces that passed and failed when they moved, hold them all.
    void drop_held_in_place()
    {
        for (std::size_t f = 0; f < faces_.size(); ++f) {
            if (!faces_[f].target)
                continue;
            const std::vector<std::int32_t> points = points_of(faces_[f].mesh_face);
            if (std::none_of(points.begin(), points.end(), [this](std::int32_t p) { return p >= 0 && !pinned_[size_t(p)]; }))
                drop_target(f, "its corners are all shared with faces that must stay as they are (kept by the policy, "
                               "or passing faces that the moves would bend)");
        }
    }

    // The free points, grouped by the faces that ask something of them: the
    // targets, and the faces that passed with a corner at a free point.
    std::vector<std::vector<std::int32_t>> current_groups()
    {
        Groups joined(from_.size());
        for (const InvolvedFace& face : faces_) {
            if (!face.target && face.found >= 0)
                continue;
            std::int32_t first = -1;
            for (std::int32_t point : points_of(face.mesh_face)) {
                if (point < 0 || !is_free(point))
                    continue;
                if (first < 0)
                    first = point;
                else
                    joined.join(first, point);
            }
        }
        std::unordered_map<std::int32_t, std::size_t> group_of_root;
        std::vector<std::vector<std::int32_t>> groups;
        for (std::size_t p = 0; p < from_.size(); ++p) {
            if (!is_free(std::int32_t(p)))
                continue;
            const auto found = group_of_root.emplace(joined.root(std::int32_t(p)), groups.size());
            if (found.second)
                groups.emplace_back();
            groups[found.first->second].push_back(std::int32_t(p));
        }
        return groups;
    }

    // The faces that ask something of a group's points: its targets, and the
    // faces that passed with a corner among them.
    std::vector<std::size_t> faces_of_group(const std::vector<std::int32_t>& points) const
    {
        std::vector<std::size_t> faces;
        for (std::int32_t point : points)
            for (std::size_t k = faces_first_[size_t(point)]; k < faces_first_[size_t(point) + 1]; ++k) {
                const InvolvedFace& face = faces_[size_t(faces_of_point_[k])];
                if (face.target || face.found < 0)
                    faces.push_back(size_t(faces_of_point_[k]));
            }
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        return faces;
    }

    // The points joined by the faces that ask something of them, in parts
    // that share no such face.
    std::vector<std::vector<std::int32_t>> parts_of(const std::vector<std::int32_t>& points) const
    {
        std::unordered_map<std::int32_t, std::int32_t> local;
        for (std::int32_t point : points)
            local.emplace(point, std::int32_t(local.size()));
        Groups joined(points.size());
        for (std::size_t f : faces_of_group(points)) {
            std::int32_t first = -1;
            for (std::int32_t point : points_of(faces_[f].mesh_face)) {
                const auto known = local.find(point);
                if (point < 0 || known == local.end())
                    continue;
                if (first < 0)
                    first = known->second;
                else
                    joined.join(first, known->second);
            }
        }
        std::unordered_map<std::int32_t, std::size_t> part_of_root;
        std::vector<std::vector<std::int32_t>> parts;
        for (std::size_t p = 0; p < points.size(); ++p) {
            const auto found = part_of_root.emplace(joined.root(std::int32_t(p)), parts.size());
            if (found.second)
                parts.emplace_back();
            parts[found.first->second].push_back(points[p]);
        }
        return parts;
    }

    // Solves a group, dropping the targets that the faces around them hold
    // bent, or that need a move beyond the allowed one, until the rest can
    // all be flat: their points' moves.
    void solve_group(const std::vector<std::int32_t>& group, int first_attempt = 0)
    {
        for (std::int32_t point : group)
            moves_[size_t(point)].setZero();
        for (int attempt = first_attempt;; ++attempt) {
            std::vector<std::int32_t> free_points;
            for (std::int32_t point : group)
                if (is_free(point))
                    free_points.push_back(point);
            if (free_points.empty())
                return;
            // Targets dropped may have cut the group apart: its parts are
            // solved apart, each dropping only what its own solve leaves
            // bent, and a part whose targets are all flat is not solved
            // again for the sake of another.
            if (attempt > first_attempt) {
                const std::vector<std::vector<std::int32_t>> parts = parts_of(free_points);
                if (parts.size() > 1) {
                    for (const std::vector<std::int32_t>& part : parts)
                        solve_group(part, attempt);
                    return;
                }
            }
            std::vector<std::size_t> faces = faces_of_group(free_points);
            std::unordered_map<std::int32_t, int> local;
            MoveProblem problem;
            for (std::int32_t point : free_points) {
                local.emplace(point, int(problem.points.size()));
                problem.points.push_back(vec(from_[size_t(point)]));
            }
            problem.free_count = int(problem.points.size());
            for (std::size_t f : faces) {
                MoveFace face;
                face.target = faces_[f].target;
                const std::size_t mesh_face = faces_[f].mesh_face;
                for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k) {
                    const std::int32_t vertex = mesh_.face_corners(mesh_face)[k];
                    const std::int32_t point = point_of_vertex_[size_t(vertex)];
                    const auto known = local.find(point);
                    if (point >= 0 && known != local.end()) {
                        face.corners.push_back(known->second);
                        continue;
                    }
                    // A corner that stays: at its point's original place.
                    face.corners.push_back(int(problem.points.size()));
                    problem.points.push_back(vec(point >= 0 ? from_[size_t(point)] : mesh_.positions[size_t(vertex)]));
                }
                problem.faces.push_back(std::move(face));
            }
            const MoveSolution solution = solve_moves(problem);
            if (drop_held_targets(faces, solution, attempt) ||
                !within_max_move(free_points, faces, problem, solution))
                continue;
            for (std::size_t k = 0; k < faces.size(); ++k)
                if (faces_[faces[k]].target)
                    faces_[faces[k]].misfit = solution.misfit[k];
            return;
        }
    }

    // Drops the targets the solve left bent: the worst, and those near it,
    // more of them at each attempt (the others may be bent only by the
    // worst), so that a group of thousands is solved a few times, not once
    // for each: from the sixth attempt, all of them.
    bool drop_held_targets(const std::vector<std::size_t>& faces, const MoveSolution& solution, int attempt)
    {
        double worst = 0;
        for (std::size_t k = 0; k < faces.size(); ++k)
            if (faces_[faces[k]].target)
                worst = std::max(worst, solution.misfit[k]);
        if (worst <= most_misfit)
            return false;
        const double near_worst = attempt < most_gentle_attempts ? worst / double(2 << attempt) : 0;
        for (std::size_t k = 0; k < faces.size(); ++k)
            if (faces_[faces[k]].target && solution.misfit[k] > most_misfit && solution.misfit[k] >= near_worst)
                drop_target(faces[k], "the faces that share its corners, which must stay as they are, hold it bent: "
                                      "no moves within --max-move " + given_figure(max_move_) + " make it flat with them");
        return true;
    }

    // Takes the moves when none is beyond the allowed one, or when they all
    // can be shortened to it, leaving the targets' corners within a hair of
    // their planes; otherwise drops, at each point moved too far, its most
    // bent target, and returns false.
    bool within_max_move(const std::vector<std::int32_t>& free_points, const std::vector<std::size_t>& faces,
                         const MoveProblem& problem, const MoveSolution& solution)
    {
        double largest = 0;
        for (const Vector3d& move : solution.moves)
            largest = std::max(largest, move.norm());
        double scale = 1;
        if (largest > max_move_) {
            scale = max_move_ / largest * (1 - 1e-9);
            for (std::size_t k = 0; k < faces.size(); ++k)
                if (faces_[faces[k]].target &&
                    solution.misfit[k] + (1 - scale) * need_of_found_[size_t(faces_[faces[k]].found)] > most_misfit)
                    scale = 0;
        }
        if (scale > 0) {
            for (std::size_t p = 0; p < free_points.size(); ++p)
                moves_[size_t(free_points[p])] = scale * solution.moves[p];
            return true;
        }
        for (std::size_t p = 0; p < free_points.size(); ++p) {
            const double move = solution.moves[p].norm();
            if (move <= max_move_)
                continue;
            long worst = -1;
            for (std::size_t k = 0; k < faces.size(); ++k) {
                const InvolvedFace& face = faces_[faces[k]];
                const std::vector<int>& corners = problem.faces[k].corners;
                if (face.target && std::find(corners.begin(), corners.end(), int(p)) != corners.end() &&
                    (worst < 0 || need_of_found_[size_t(face.found)] >
                                      need_of_found_[size_t(faces_[size_t(worst)].found)]))
                    worst = long(faces[k]);
            }
            if (worst >= 0)
                drop_target(size_t(worst), needs_more(move) + " (with the faces that share its corners)");
        }
        return false;
    }

    // The point's new place in single precision: the nearest to the solved
    // one, never farther from the old along any axis than the solved move,
    // and within the allowed move as measured on what is written.
    Vertex rounded_place(const Vertex& from, const Vector3d& move) const
    {
        const Vector3d to = vec(from) + (move.array().abs() > negligible_move).select(move, 0.0);
        float xyz[3];
        const float old[3] = {from.x, from.y, from.z};
        for (int k = 0; k < 3; ++k) {
            float value = float(to[k]);
            if (std::fabs(double(value) - double(old[k])) > std::fabs(to[k] - double(old[k])))
                value = std::nextafter(value, old[k]);
            if (std::fabs(to[k]) <= nearly_zero && std::fabs(move[k]) > nearly_zero)
                value = 0.0f;
            xyz[k] = value;
        }
        Vertex place{xyz[0], xyz[1], xyz[2]};
        while (written_distance_bound(place, from) > max_move_) {
            float* coordinates[3] = {&place.x, &place.y, &place.z};
            int farthest = 0;
            for (int k = 1; k < 3; ++k)
                if (std::fabs(*coordinates[k] - old[k]) > std::fabs(*coordinates[farthest] - old[farthest]))
                    farthest = k;
            *coordinates[farthest] = std::nextafter(*coordinates[farthest], old[farthest]);
        }
        return place;
    }

    Vertex place_of(std::int32_t vertex) const
    {
        const std::int32_t point = point_of_vertex_[size_t(vertex)];
        return point >= 0 ? now_[size_t(point)] : mesh_.positions[size_t(vertex)];
    }

    // The plug-in's verdict on every face with a corner at a point that moved.
    bool judge_changed(const std::vector<std::int32_t>& changed, std::string& error)
    {
        std::vector<std::size_t> faces;
        for (std::int32_t point : changed)
            for (std::size_t k = faces_first_[size_t(point)]; k < faces_first_[size_t(point) + 1]; ++k)
                faces.push_back(size_t(faces_of_point_[k]));
        std::sort(faces.begin(), faces.end());
        faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
        Candidates candidates;
        for (std::size_t f : faces) {
            const std::size_t mesh_face = faces_[f].mesh_face;
            for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k)
                candidates.corners.push_back(place_of(mesh_.face_corners(mesh_face)[k]));
            candidates.ends.push_back(std::uint32_t(candidates.corners.size()));
        }
        std::vector<bool> passes;
        if (!candidates.size())
            return true;
        if (!judge_.judge(candidates, passes, error))
            return false;
        for (std::size_t k = 0; k < faces.size(); ++k)
            faces_[faces[k]].passes = passes[k];
        return true;
    }

    // A target the plug-in finds is dropped; a face that passed and fails
    // holds its moved corners where they were. Marks the groups to solve
    // again; false when nothing failed. Past the last round, every target of
    // a group where something failed is dropped, which puts its points back.
    bool give_up_what_fails(bool last_round, std::vector<bool>& dirty_group)
    {
        bool failed = false;
        for (std::size_t f = 0; f < faces_.size(); ++f) {
            InvolvedFace& face = faces_[f];
            if (face.passes || (!face.target && face.found >= 0))
                continue;
            failed = true;
            for (std::int32_t point : points_of(face.mesh_face)) {
                if (point < 0)
                    continue;
                if (group_of_point_[size_t(point)] >= 0)
                    dirty_group[size_t(group_of_point_[size_t(point)])] = true;
                if (!face.target && !same_place(now_[size_t(point)], from_[size_t(point)]))
                    pinned_[size_t(point)] = true;
            }
            if (face.target)
                drop_target(f, still_found(face));
        }
        if (failed && last_round)
            for (std::size_t f = 0; f < faces_.size(); ++f)
                for (std::int32_t point : points_of(faces_[f].mesh_face))
                    if (faces_[f].target && point >= 0 && group_of_point_[size_t(point)] >= 0 &&
                        dirty_group[size_t(group_of_point_[size_t(point)])])
                        drop_target(f, "no moves within --max-move " + given_figure(max_move_) +
                                           " were found that the plug-in passes with the faces around it");
        return failed;
    }

    // The plug-in measures a face against the plane through its first three
    // corners, where they are now: none when they lie on one line, and one
    // that the rounding of single precision tilts far when they lie nearly
    // on one line, against the face's size. Empty otherwise.
    std::string narrow_first_triangle(std::size_t mesh_face) const
    {
        std::vector<Vector3d> corners;
        for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k)
            corners.push_back(vec(place_of(mesh_.face_corners(mesh_face)[k])));
        const Vector3d &first = corners[0], &second = corners[1], &third = corners[2];
        const double area = (second - first).cross(third - first).norm();
        const double longest = std::max({(second - first).norm(), (third - first).norm(), (third - second).norm()});
        if (area == 0 || longest == 0)
            return "its first three corners lie on one line, so the plug-in has no plane to measure it against: moving "
                   "its corners onto one plane does not make one";
        double extent = 0;
        for (const Vector3d& corner : corners)
            extent = std::max(extent, (corner - first).norm());
        const double height = area / longest;  // the first triangle's smallest height
        if (extent < narrowness_reported * height)
            return "";
        return "moved onto one plane, the plug-in still finds it: its first three corners lie nearly on one line "
               "(the triangle they make is " + figure(extent / height) + " times narrower than the face), and the "
               "plane through them, which the plug-in measures against, tilts off the face's plane with the rounding "
               "of single precision";
    }

    std::string still_found(const InvolvedFace& face) const
    {
        if (face.misfit > on_one_plane)
            return "the faces that share its corners, which must stay as they are, hold it bent: no moves within "
                   "--max-move " + given_figure(max_move_) + " make it flat with them";
        if (const std::string narrow = narrow_first_triangle(face.mesh_face); !narrow.empty())
            return narrow;
        double farthest = 0;
        for (const Vertex& corner : mesh_corners(face.mesh_face))
            farthest = std::max(farthest, vec(corner).cwiseAbs().maxCoeff());
        std::string why = "moved onto one plane, its corners round to single precision where the plug-in still "
                          "finds it";
        if (single_step(farthest) >= tolerance / 10)
            why += ": they lie up to " + figure(farthest) + " units from the origin, where single precision steps by " +
                   figure(single_step(farthest)) + ", against a tolerance of 0.00001";
        return why;
    }

    PluginJudge& judge_;
    const std::string_view text_;
    const ObjMesh& mesh_;
    const SceneReport& report_;
    const std::vector<bool>& to_mend_;
    const double max_move_;
    std::vector<FaceFlattening>& out_;

    std::vector<std::size_t> mesh_face_of_found_;
    std::vector<bool> target_of_found_;
    std::vector<double> need_of_found_;  // half the spread of its corners across its plane
    // The points: where each was and is, its move, whether it is held where
    // it was, its group in the last round, its vertices.
    std::vector<Vertex> from_, now_;
    std::vector<Vector3d> moves_;
    std::vector<bool> pinned_;
    std::vector<std::int32_t> group_of_point_;
    std::vector<std::int32_t> point_of_vertex_;
    std::vector<std::size_t> vertices_first_;
    std::vector<std::int32_t> vertices_;
    // The faces with a corner at a point, and each point's faces and targets.
    std::vector<InvolvedFace> faces_;
    std::vector<long> involved_of_found_;
    std::vector<std::size_t> faces_first_;
    std::vector<std::int32_t> faces_of_point_;
    std::vector<int> targets_at_;
    std::mutex drop_mutex_;
    ProgressLine progress_;
};

void Flattener::write(Flattening& flattening) const
{
    std::vector<double> moves;
    for (std::size_t p = 0; p < from_.size(); ++p) {
        if (same_place(now_[p], from_[p]))
            continue;
        const float old[3] = {from_[p].x, from_[p].y, from_[p].z};
        const float now[3] = {now_[p].x, now_[p].y, now_[p].z};
        for (std::size_t k = vertices_first_[p]; k < vertices_first_[p + 1]; ++k) {
            const std::size_t vertex = size_t(vertices_[k]);
            const auto words = coordinate_words(text_, mesh_.vertex_begin[vertex]);
            for (int c = 0; c < 3; ++c)
                if (now[c] != old[c])
                    flattening.coordinates.push_back({words[size_t(c)].first, words[size_t(c)].second, now[c]});
            moves.push_back(distance(now_[p], from_[p]));
            flattening.moved_vertices.push_back({long(vertex) + 1, mesh_.vertex_line[vertex], {old[0], old[1], old[2]},
                                                 {now[0], now[1], now[2]}, moves.back()});
        }
    }
    std::sort(flattening.moved_vertices.begin(), flattening.moved_vertices.end(),
              [](const MovedVertex& a, const MovedVertex& b) { return a.vertex < b.vertex; });
    flattening.vertices_moved = moves.size();
    if (!moves.empty()) {
        std::sort(moves.begin(), moves.end());
        flattening.largest_move = moves.back();
        const std::size_t half = moves.size() / 2;
        flattening.median_move = moves.size() % 2 == 1 ? moves[half] : (moves[half - 1] + moves[half]) / 2;
    }
    flattening.faces = out_;
    for (std::size_t i = 0; i < report_.found.size(); ++i) {
        FaceFlattening& face = flattening.faces[i];
        const std::size_t mesh_face = mesh_face_of_found_[i];
        for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k) {
            const std::int32_t vertex = mesh_.face_corners(mesh_face)[k];
            const std::int32_t point = point_of_vertex_[size_t(vertex)];
            if (point < 0 || same_place(now_[size_t(point)], from_[size_t(point)]))
                continue;
            const Vertex& old = from_[size_t(point)];
            const Vertex& now = now_[size_t(point)];
            face.moved.push_back({int(k + 1), long(vertex) + 1, mesh_.vertex_line[size_t(vertex)],
                                  {old.x, old.y, old.z}, {now.x, now.y, now.z}, distance(now, old)});
            face.largest_move = std::max(face.largest_move, face.moved.back().move);
        }
        if (!face.moved.empty())
            for (std::size_t k = 0; k < mesh_.corner_count(mesh_face); ++k)
                face.corners.push_back(place_of(mesh_.face_corners(mesh_face)[k]));
        const long involved = involved_of_found_[i];
        face.flattened = mends(i) && involved >= 0 && !face.moved.empty() && faces_[size_t(involved)].passes;
        if (face.flattened)
            face.why_not.clear();
        else if (face.why_not.empty())
            face.why_not = "no moves within --max-move " + given_figure(max_move_) + " make it flat";
    }
}

}  // namespace

bool flatten_found_faces(PluginJudge& judge, std::string_view text, const SceneReport& report,
                         const std::vector<bool>& to_mend, double max_move, Flattening& flattening,
                         std::string& error)
{
    flattening = Flattening{};
    ObjMesh mesh;
    if (!read_obj_mesh(text, mesh, error)) {
        error = report.scene_file + ": " + error + ": the file changed while orrim read it";
        return false;
    }
    std::vector<FaceFlattening> faces;
    Flattener flattener(judge, text, mesh, report, to_mend, max_move, faces);
    if (!flattener.run(error))
        return false;
    flattener.write(flattening);
    return true;
}

}  // namespace stand_in
