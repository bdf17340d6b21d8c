// Faces of three and four corners, which are most of what a model's found
// faces are: a triangle can only be turned; a quad is turned, or cut along
// one of its two diagonals into two triangles. The quad's three partitions
// are weighed one by one by the same criteria, in the same order and with
// the same figures, as the dynamic programme weighs a larger face's
// (partition_search.h), without building its tables.
#include "certain_failures.h"
#include "face_outline.h"
#include "piece_shapes.h"
#include "polygon_search.h"

#include <algorithm>
#include <limits>

namespace stand_in {

namespace {

enum class Verdict : std::uint8_t { unknown, passes, fails };

// A round's questions of a triangle or a quad, in the order asked: at most
// its four turns and two triangles. Kept in place: a model's found faces are
// hundreds of thousands of these searches.
class AskedQuestions {
public:
    void clear() { count_ = 0; }
    void push_back(int question) { questions_[count_++] = question; }
    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    int operator[](size_t q) const { return questions_[q]; }

private:
    int questions_[6] = {};
    size_t count_ = 0;
};

class TriangleSearch : public PolygonSearch {
public:
    TriangleSearch(std::vector<Vertex> corners, bool failed_as_is) : PolygonSearch(std::move(corners))
    {
        turns_[0] = failed_as_is ? Verdict::fails : Verdict::unknown;
    }

    void ask(Candidates& candidates) override
    {
        asked_.clear();
        for (int k = 0; k < 3; ++k)
            if (turns_[k] == Verdict::unknown) {
                candidates.add_turn(corners_, size_t(k));
                asked_.push_back(k);
            }
    }

    void take(const std::vector<bool>& passes, size_t first) override
    {
        for (size_t q = 0; q < asked_.size(); ++q)
            turns_[asked_[q]] = passes[first + q] ? Verdict::passes : Verdict::fails;
        for (int k = 0; k < 3; ++k)
            if (turns_[k] == Verdict::passes) {
                settle({{k, (k + 1) % 3, (k + 2) % 3}});
                return;
            }
        Unmended why;
        why.cause = FaceOutline(corners_).on_one_line() ? Unmended::Cause::on_one_line : Unmended::Cause::pieces_fail;
        why.failing_triangles.push_back({0, 1, 2});
        leave(why);
    }

private:
    Verdict turns_[3] = {};
    AskedQuestions asked_;
};

// The triangle of a quad that leaves out corner k: its other corners in
// order, and read from the r-th of them.
std::array<int, 3> triangle_leaving_out(int k, int r)
{
    std::array<int, 3> corners{};
    for (int v = 0, at = 0; v < 4; ++v)
        if (v != k)
            corners[size_t(at++)] = v;
    std::rotate(corners.begin(), corners.begin() + r, corners.end());
    return corners;
}

// A diagonal's two triangles, by the corner each leaves out, and their
// figures. The smallest angle decides most choices: the distance and tilt are
// worked out only where the two splits' angles leave the choice open.
struct Split {
    int from, to;
    int left_out[2];
    float smallest_angle, cut;
    bool is_piece[2];  // by triangle: its sides run inside the quad
    float largest_distance, largest_tilt;
};

// Whether neither split's smallest angle falls short of the other's by more
// than the margin: then the angles do not choose between them.
bool angles_alike(const Split& x, const Split& y)
{
    const float best_angle = std::max(x.smallest_angle, y.smallest_angle);
    return !(x.smallest_angle < least_angle_allowed(best_angle)) && !(y.smallest_angle < least_angle_allowed(best_angle));
}

class QuadSearch : public PolygonSearch {
public:
    QuadSearch(std::vector<Vertex> corners, bool failed_as_is) : PolygonSearch(std::move(corners))
    {
        turns_[0] = failed_as_is ? Verdict::fails : Verdict::unknown;
        for (int k = 0; k < 4; ++k)
            if (turn_certainly_fails(corners_, size_t(k)))
                turns_[k] = Verdict::fails;
        const FaceOutline outline(corners_);
        on_one_line_ = outline.on_one_line();
        crosses_itself_ = outline.crosses_itself();
        // In the order the dynamic programme meets them, so that exact ties go the same way.
        for (const auto& [from, to] : {std::pair{1, 3}, std::pair{0, 2}})
            if (outline.usable(from, to))
                splits_[split_count_++] = split(outline, from, to);
        // best_split weighs the distances and tilts only of two splits
        // whose smallest angles are as good as each other.
        if (split_count_ == 2 && angles_alike(splits_[0], splits_[1]))
            for (Split& s : splits_)
                shape(outline, s);
    }

    void ask(Candidates& candidates) override;
    void take(const std::vector<bool>& passes, size_t first) override;

private:
    static Split split(const FaceOutline& outline, int from, int to);
    // Its distance and tilt worked out.
    static void shape(const FaceOutline& outline, Split& s);
    // The rotation a triangle would be read from: the first not known to fail; -1 when all fail.
    int rotation(int left_out) const;
    // The best split, taking triangles without a verdict as passing; none when no split can pass.
    const Split* best_split() const;
    void decide();

    bool on_one_line_ = false, crosses_itself_ = false;
    Verdict turns_[4] = {};
    Verdict triangles_[4][3] = {};  // by the corner left out, then the rotation
    Split splits_[2];
    int split_count_ = 0;
    // This round's questions: a turn (0 to 3), or 4 + 3 * left out + rotation.
    AskedQuestions asked_;
};

Split QuadSearch::split(const FaceOutline& outline, int from, int to)
{
    // Along 0-2 the triangles leave out 3 and 1; along 1-3, 0 and 2.
    Split s{from, to, {from == 0 ? 3 : 0, from == 0 ? 1 : 2}, std::numeric_limits<float>::infinity(), 0, {}, 0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::array<int, 3> t = triangle_leaving_out(s.left_out[k], 0);
        const float angle = triangle_smallest_angle(outline, t[0], t[1], t[2]);
        s.smallest_angle = std::min(s.smallest_angle, angle);
        s.is_piece[k] = angle >= 0;
    }
    s.cut = float(outline.length(from, to));
    return s;
}

void QuadSearch::shape(const FaceOutline& outline, Split& s)
{
    for (int k = 0; k < 2; ++k) {
        PieceFigures figures{0, 0, 0};
        if (s.is_piece[k]) {
            const std::array<int, 3> t = triangle_leaving_out(s.left_out[k], 0);
            add_triangle_plane_figures(outline, t[0], t[1], t[2], figures);
        }
        s.largest_distance = std::max(s.largest_distance, figures.largest_distance);
        s.largest_tilt = std::max(s.largest_tilt, figures.tilt);
    }
}

int QuadSearch::rotation(int left_out) const
{
    for (int r = 0; r < 3; ++r)
        if (triangles_[left_out][r] != Verdict::fails)
            return r;
    return -1;
}

const Split* QuadSearch::best_split() const
{
    const Split* open[2];
    int count = 0;
    for (int k = 0; k < split_count_; ++k)
        if (rotation(splits_[k].left_out[0]) >= 0 && rotation(splits_[k].left_out[1]) >= 0)
            open[count++] = &splits_[k];
    if (count == 0)
        return nullptr;
    if (count == 1)
        return open[0];
    // Each criterion keeps those within its bound of the best, as the dynamic programme does.
    const Split& x = *open[0];
    const Split& y = *open[1];
    const float best_angle = std::max(x.smallest_angle, y.smallest_angle);
    if (x.smallest_angle < least_angle_allowed(best_angle))
        return &y;
    if (y.smallest_angle < least_angle_allowed(best_angle))
        return &x;
    const float best_distance = std::min(x.largest_distance, y.largest_distance);
    if (x.largest_distance > most_distance_allowed(best_distance))
        return &y;
    if (y.largest_distance > most_distance_allowed(best_distance))
        return &x;
    const float best_tilt = std::min(x.largest_tilt, y.largest_tilt);
    if (x.largest_tilt > most_tilt_allowed(best_tilt))
        return &y;
    if (y.largest_tilt > most_tilt_allowed(best_tilt))
        return &x;
    const auto penalty = [this](const Split& s) { return (rotation(s.left_out[0]) > 0) + (rotation(s.left_out[1]) > 0); };
    if (x.cut != y.cut)
        return x.cut < y.cut ? &x : &y;
    return penalty(y) < penalty(x) ? &y : &x;
}

void QuadSearch::ask(Candidates& candidates)
{
    asked_.clear();
    for (int k = 0; k < 4; ++k)
        if (turns_[k] == Verdict::unknown) {
            candidates.add_turn(corners_, size_t(k));
            asked_.push_back(k);
        }
    // The triangles of the best split as well, in case no turn passes: most
    // found quads are bent, and none of their turns does.
    if (const Split* s = best_split())
        for (const int left_out : s->left_out) {
            const int r = rotation(left_out);
            if (triangles_[left_out][r] == Verdict::unknown) {
                const std::array<int, 3> t = triangle_leaving_out(left_out, r);
                candidates.add(corners_, t.data(), 3);
                asked_.push_back(4 + 3 * left_out + r);
            }
        }
    // Every turn certainly fails and no split is left to try.
    if (asked_.empty())
        decide();
}

void QuadSearch::take(const std::vector<bool>& passes, size_t first)
{
    for (size_t q = 0; q < asked_.size(); ++q) {
        const Verdict verdict = passes[first + q] ? Verdict::passes : Verdict::fails;
        if (asked_[q] < 4)
            turns_[asked_[q]] = verdict;
        else
            triangles_[(asked_[q] - 4) / 3][(asked_[q] - 4) % 3] = verdict;
    }
    decide();
}

void QuadSearch::decide()
{
    for (int k = 0; k < 4; ++k) {
        if (turns_[k] == Verdict::unknown)
            return;
        if (turns_[k] == Verdict::passes) {
            settle({{k, (k + 1) % 4, (k + 2) % 4, (k + 3) % 4}});
            return;
        }
    }
    if (const Split* s = best_split()) {
        const int r0 = rotation(s->left_out[0]), r1 = rotation(s->left_out[1]);
        if (triangles_[s->left_out[0]][r0] != Verdict::passes || triangles_[s->left_out[1]][r1] != Verdict::passes)
            return;
        // With two splits only, the best one that passes is the best: the
        // other, whether it passes or not, cannot widen what counts as best.
        std::vector<Piece> pieces;
        for (const auto& [left_out, r] : {std::pair{s->left_out[0], r0}, std::pair{s->left_out[1], r1}}) {
            const std::array<int, 3> t = triangle_leaving_out(left_out, r);
            pieces.push_back({t[0], t[1], t[2]});
        }
        std::sort(pieces.begin(), pieces.end());
        settle(std::move(pieces));
        return;
    }
    Unmended why;
    why.cause = on_one_line_      ? Unmended::Cause::on_one_line
                : crosses_itself_ ? Unmended::Cause::crosses_itself
                                  : Unmended::Cause::pieces_fail;
    for (int k = 0; k < split_count_; ++k)
        for (const int left_out : splits_[k].left_out)
            if (rotation(left_out) < 0)
                why.failing_triangles.push_back(triangle_leaving_out(left_out, 0));
    leave(why);
}

}  // namespace

std::unique_ptr<PolygonSearch> make_triangle_search(std::vector<Vertex> corners, bool failed_as_is)
{
    return std::make_unique<TriangleSearch>(std::move(corners), failed_as_is);
}

std::unique_ptr<PolygonSearch> make_quad_search(std::vector<Vertex> corners, bool failed_as_is)
{
    return std::make_unique<QuadSearch>(std::move(corners), failed_as_is);
}

}  // namespace stand_in
