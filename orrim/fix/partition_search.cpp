#include "partition_search.h"

#include "piece_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace stand_in {

namespace {

enum class Criterion { angle, distance, tilt, cuts };

// A piece a sub-polygon may hold: its corners, the turn it is read from,
// and its figures, which do not depend on the criterion and are worked out
// only for a piece that is among the fewest for its sub-polygon.
struct PieceOption {
    CornerBits corners;
    int turn;  // among the verdicts' turns
    float cut;
    bool from_first_corner;
    bool figured = false;
    PieceFigures figures{};
};

// What a part of a partition comes to under one criterion: how many pieces,
// and its figure (the smallest angle, the largest distance or tilt, or the
// length of its cuts); for the cuts, how many pieces are not read from
// their first corner.
struct Value {
    float figure = 0;
    int count = 0;
    int penalty = 0;
};

constexpr int no_partition = std::numeric_limits<int>::max();

struct Bounds {
    double least_angle = -1;
    double most_distance = std::numeric_limits<double>::infinity();
    double most_tilt = std::numeric_limits<double>::infinity();
};

CornerBits corners_between(int i, int j)
{
    const CornerBits up_to_j = j == 63 ? ~CornerBits(0) : (bit(j + 1) - 1);
    return up_to_j & ~(bit(i) - 1);
}

std::vector<int> corners_of(CornerBits bits)
{
    std::vector<int> corners;
    for (int v = 0; bits != 0; ++v, bits >>= 1)
        if ((bits & 1) != 0)
            corners.push_back(v);
    return corners;
}

class Search {
public:
    Search(const FaceOutline& outline, const PlaneVerdicts& verdicts);

    // The best value of the whole face under the criterion and bounds.
    Value run(Criterion criterion, const Bounds& bounds);
    Partition partition() const;

private:
    size_t at(int i, int j) const { return size_t(i) * size_t(n_) + size_t(j); }
    // Every piece the sub-polygon (i, j) may hold, one for each set of corners.
    void gather_options(int i, int j);
    PieceOption option(CornerBits corners, int turn, int i, int j) const;

    Value combine(const Value& x, const Value& y) const;
    bool better(const Value& x, const Value& y) const;
    // How many pieces the option comes to with the sub-polygons it leaves out.
    int count_of(const PieceOption& option, int i) const;
    const PieceFigures& figures_of(PieceOption& option);
    // The option's value with the sub-polygons it leaves out; none when a bound excludes it.
    Value value_of(PieceOption& option, int i);
    void solve_sub_polygon(int i, int j);
    void add_pieces(int i, int j, Partition& partition) const;

    const FaceOutline& outline_;
    const PlaneVerdicts& verdicts_;
    int n_;
    // The turns that may read a piece of a sub-polygon: by its first corner
    // i those of a < b < c with i in their plane set up to a, by (i, j) those
    // that read over the closing side j-i.
    std::vector<std::vector<int>> turns_from_;
    std::vector<std::vector<int>> turns_over_;
    std::vector<std::vector<PieceOption>> options_;  // by sub-polygon
    std::vector<float> angles_;                      // by (u * n + v) * n + w; NaN until worked out
    std::vector<int> counts_;                        // of the options of the sub-polygon being solved

    Criterion criterion_ = Criterion::angle;
    Bounds bounds_;
    std::vector<Value> best_;    // by sub-polygon
    std::vector<int> chosen_;    // by sub-polygon: the option taken
};

Search::Search(const FaceOutline& outline, const PlaneVerdicts& verdicts)
    : outline_(outline), verdicts_(verdicts), n_(outline.size())
{
    turns_from_.resize(size_t(n_));
    turns_over_.resize(size_t(n_) * size_t(n_));
    const std::vector<Turn>& turns = verdicts.turns();
    for (int t = 0; t < int(turns.size()); ++t) {
        const Turn& turn = turns[size_t(t)];
        if (turn.triangle == Turn::Triangle::fails)
            continue;
        const int a = turn.a, b = turn.b, c = turn.c;
        if (a < b && b < c) {
            for (int i = 0; i <= a; ++i)
                if (((turn.on | bit(a)) & bit(i)) != 0)
                    turns_from_[size_t(i)].push_back(t);
        } else {
            // c < a < b reads over b-c, b < c < a over a-b.
            turns_over_[a < b ? at(c, b) : at(b, a)].push_back(t);
        }
    }
    options_.resize(size_t(n_) * size_t(n_));
    angles_.assign(size_t(n_) * size_t(n_) * size_t(n_), std::numeric_limits<float>::quiet_NaN());
    for (int length = 2; length < n_; ++length)
        for (int i = 0; i + length < n_; ++i) {
            const int j = i + length;
            if (length == n_ - 1 || (outline_.usable_from(i) & bit(j)) != 0)
                gather_options(i, j);
        }
}

// A piece read from a turn holds every corner of the turn's plane set that
// lies within its sub-polygon: leaving one out would leave it to a smaller
// sub-polygon of at least one more piece, while the piece that keeps it
// passes as well, has no angle smaller (the sides at the corners around it
// open wider) and keeps the others' angles. So the piece of sub-polygon
// (i, j) read from a turn is the turn's plane set from i to j, and turns
// with the same set there give the same piece: it is weighed once, read
// from its first corner where a turn allows, else from the first turn that does.
void Search::gather_options(int i, int j)
{
    const CornerBits within = corners_between(i, j), ends = bit(i) | bit(j);
    std::unordered_map<CornerBits, int> turn_of;  // by corners
    std::vector<CornerBits> order;
    const std::vector<Turn>& turns = verdicts_.turns();
    const auto consider = [&](int t) {
        const Turn& turn = turns[size_t(t)];
        const CornerBits plane_set = turn.on | bit(turn.a) | bit(turn.b) | bit(turn.c);
        if ((plane_set & ends) != ends)
            return;
        const CornerBits corners = plane_set & within;
        const auto [known, added] = turn_of.emplace(corners, t);
        if (added)
            order.push_back(corners);
        else if (turn.a == i && turns[size_t(known->second)].a != i)
            known->second = t;
    };
    // The turn must be three corners in a row of the piece, its closing side j-i included.
    for (const int t : turns_from_[size_t(i)])
        if (turns[size_t(t)].c <= j)
            consider(t);
    for (const int t : turns_over_[at(i, j)])
        consider(t);
    std::vector<PieceOption>& options = options_[at(i, j)];
    for (const CornerBits corners : order) {
        // Every side that skips corners must run inside the face.
        bool inside = true;
        for (CornerBits rest = corners; rest != 0 && inside; rest &= rest - 1) {
            const int v = __builtin_ctzll(rest);
            const CornerBits after = (rest & (rest - 1));
            const int next = after == 0 ? -1 : __builtin_ctzll(after);
            inside = next < 0 || next == v + 1 || (outline_.usable_from(v) & bit(next)) != 0;
        }
        if (inside)
            options.push_back(option(corners, turn_of[corners], i, j));
    }
}

PieceOption Search::option(CornerBits corners, int turn, int i, int j) const
{
    return {corners, turn, i == 0 && j == n_ - 1 ? 0.f : float(outline_.length(i, j)),
            verdicts_.turns()[size_t(turn)].a == i};
}

// piece_figures, with the angles kept: sub-polygons share most of them.
const PieceFigures& Search::figures_of(PieceOption& option)
{
    if (option.figured)
        return option.figures;
    const std::vector<int> piece = corners_of(option.corners);
    const size_t m = piece.size();
    option.figures = PieceFigures{std::numeric_limits<float>::infinity(), 0, 0};
    for (size_t k = 0; k < m; ++k) {
        const int u = piece[(k + m - 1) % m], v = piece[k], w = piece[(k + 1) % m];
        float& angle = angles_[(size_t(u) * size_t(n_) + size_t(v)) * size_t(n_) + size_t(w)];
        if (std::isnan(angle))
            angle = float(outline_.angle(u, v, w));
        option.figures.smallest_angle = std::min(option.figures.smallest_angle, angle);
    }
    const FaceOutline::Plane plane = outline_.fitted_plane(piece);
    for (const int v : piece)
        option.figures.largest_distance =
            std::max(option.figures.largest_distance, float(plane.distance(outline_.corner(v))));
    option.figures.tilt = float(outline_.tilt(plane));
    option.figured = true;
    return option.figures;
}

Value Search::combine(const Value& x, const Value& y) const
{
    if (x.count == no_partition || y.count == no_partition)
        return {0, no_partition, 0};
    Value sum{0, x.count + y.count, x.penalty + y.penalty};
    switch (criterion_) {
    case Criterion::angle:
        sum.figure = std::min(x.figure, y.figure);
        break;
    case Criterion::distance:
    case Criterion::tilt:
        sum.figure = std::max(x.figure, y.figure);
        break;
    case Criterion::cuts:
        sum.figure = x.figure + y.figure;
        break;
    }
    return sum;
}

bool Search::better(const Value& x, const Value& y) const
{
    if (x.count != y.count)
        return x.count < y.count;
    if (x.count == no_partition)
        return false;
    switch (criterion_) {
    case Criterion::angle:
        return x.figure > y.figure;
    case Criterion::distance:
    case Criterion::tilt:
        return x.figure < y.figure;
    case Criterion::cuts:
        break;
    }
    if (x.figure != y.figure)
        return x.figure < y.figure;
    return x.penalty < y.penalty;
}

int Search::count_of(const PieceOption& option, int i) const
{
    int count = 1;
    int last = i;
    for (CornerBits rest = option.corners & ~bit(i); rest != 0; rest &= rest - 1) {
        const int next = __builtin_ctzll(rest);
        if (next != last + 1) {
            const int gap = best_[at(last, next)].count;
            if (gap == no_partition)
                return no_partition;
            count += gap;
        }
        last = next;
    }
    return count;
}

Value Search::value_of(PieceOption& option, int i)
{
    const PieceFigures& figures = figures_of(option);
    if (figures.smallest_angle < bounds_.least_angle || figures.largest_distance > bounds_.most_distance ||
        figures.tilt > bounds_.most_tilt)
        return {0, no_partition, 0};
    Value value{0, 1, 0};
    switch (criterion_) {
    case Criterion::angle:
        value.figure = figures.smallest_angle;
        break;
    case Criterion::distance:
        value.figure = figures.largest_distance;
        break;
    case Criterion::tilt:
        value.figure = figures.tilt;
        break;
    case Criterion::cuts:
        value.figure = option.cut;
        value.penalty = option.from_first_corner ? 0 : 1;
        break;
    }
    // The sub-polygons it leaves out, between corners that are not neighbours.
    int last = i;
    for (CornerBits rest = option.corners & ~bit(i); rest != 0 && value.count != no_partition; rest &= rest - 1) {
        const int next = __builtin_ctzll(rest);
        if (next != last + 1)
            value = combine(value, best_[at(last, next)]);
        last = next;
    }
    return value;
}

// The options are weighed from the fewest pieces up: those of a larger
// count are weighed only when no option of a smaller one stays within the bounds.
void Search::solve_sub_polygon(int i, int j)
{
    std::vector<PieceOption>& options = options_[at(i, j)];
    counts_.resize(options.size());
    for (size_t o = 0; o < options.size(); ++o)
        counts_[o] = count_of(options[o], i);
    Value& best = best_[at(i, j)];
    for (int level = 0; best.count == no_partition;) {
        int next = no_partition;
        for (const int count : counts_)
            if (count > level)
                next = std::min(next, count);
        if (next == no_partition)
            return;
        level = next;
        for (size_t o = 0; o < options.size(); ++o) {
            if (counts_[o] != level)
                continue;
            const Value value = value_of(options[o], i);
            if (better(value, best)) {
                best = value;
                chosen_[at(i, j)] = int(o);
            }
        }
    }
}

Value Search::run(Criterion criterion, const Bounds& bounds)
{
    criterion_ = criterion;
    bounds_ = bounds;
    best_.assign(size_t(n_) * size_t(n_), Value{0, no_partition, 0});
    chosen_.assign(size_t(n_) * size_t(n_), -1);
    for (int length = 2; length < n_; ++length)
        for (int i = 0; i + length < n_; ++i)
            solve_sub_polygon(i, i + length);
    return best_[at(0, n_ - 1)];
}

void Search::add_pieces(int i, int j, Partition& partition) const
{
    const PieceOption& option = options_[at(i, j)][size_t(chosen_[at(i, j)])];
    const Turn& turn = verdicts_.turns()[size_t(option.turn)];
    Piece piece = corners_of(option.corners);
    for (size_t k = 0; k + 1 < piece.size(); ++k)
        if (piece[k + 1] != piece[k] + 1)
            add_pieces(piece[k], piece[k + 1], partition);
    // Read from the turn: a, b, c first.
    std::rotate(piece.begin(), std::find(piece.begin(), piece.end(), int(turn.a)), piece.end());
    if (piece.size() == 3 && turn.triangle != Turn::Triangle::passes)
        partition.unjudged_turns.push_back(option.turn);
    partition.pieces.push_back(std::move(piece));
}

Partition Search::partition() const
{
    Partition partition;
    if (best_[at(0, n_ - 1)].count != no_partition)
        add_pieces(0, n_ - 1, partition);
    return partition;
}

}  // namespace

PartitionSearch search_partitions(const FaceOutline& outline, const PlaneVerdicts& verdicts)
{
    PartitionSearch found;
    Search search(outline, verdicts);
    const Value by_angle = search.run(Criterion::angle, Bounds{});
    if (by_angle.count == no_partition)
        return found;
    found.best_angle = search.partition();
    Bounds bounds;
    bounds.least_angle = least_angle_allowed(by_angle.figure);
    bounds.most_distance = most_distance_allowed(search.run(Criterion::distance, bounds).figure);
    bounds.most_tilt = most_tilt_allowed(search.run(Criterion::tilt, bounds).figure);
    search.run(Criterion::cuts, bounds);
    found.best = search.partition();
    return found;
}

}  // namespace stand_in
