#include "partition_search.h"

#include "piece_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_map>

namespace stand_in {

namespace {

enum class Criterion { angle, distance, tilt, cuts };

// What a part of a partition comes to under one criterion: how many pieces,
// and its figure (the smallest angle, the largest distance or tilt, or the
// length of its cuts); for the cuts, how many pieces are not read from their
// first corner. Kept small: the walks keep many of them.
struct Value {
    float figure = 0;
    std::uint8_t count = 0;
    std::uint8_t penalty = 0;
};

constexpr std::uint8_t no_partition = std::numeric_limits<std::uint8_t>::max();

struct Bounds {
    double least_angle = -1;
    double most_distance = std::numeric_limits<double>::infinity();
    double most_tilt = std::numeric_limits<double>::infinity();
};

// A walk's memo entry: its value and the step chosen (a node, or -1 for the
// face's side to the next corner); -2 until worked out. In 8 bytes: the
// walks keep a great many.
struct Step {
    float figure = 0;
    std::uint8_t count = 0;
    std::uint8_t penalty = 0;
    std::int8_t choice = -2;

    Value value() const { return {figure, count, penalty}; }
    void keep(const Value& value)
    {
        figure = value.figure;
        count = value.count;
        penalty = value.penalty;
    }
};
static_assert(sizeof(Step) == 8, "a memo entry is small");

// Records taken one after another from large blocks, each made as T{}, and
// freed all together with the arena: the walks' memos are many small
// tables, opened as they are first needed and kept until the search ends.
template <typename T>
class Arena {
public:
    T* take(size_t count)
    {
        if (count > left_) {
            // Small first, as most faces are: each block twice the last, up to a limit.
            const size_t size =
                std::max(count, blocks_.empty() ? first_block_records : std::min(2 * blocks_.back().size, most_block_records));
            blocks_.push_back({std::make_unique<T[]>(size), size});
            next_ = blocks_.back().records.get();
            left_ = size;
        }
        T* const taken = next_;
        next_ += count;
        left_ -= count;
        return taken;
    }

    // Makes every record T{} again.
    void reset()
    {
        for (Block& block : blocks_)
            std::fill(block.records.get(), block.records.get() + block.size, T{});
    }

private:
    static constexpr size_t first_block_records = 64;
    static constexpr size_t most_block_records = size_t(1) << 13;
    struct Block {
        std::unique_ptr<T[]> records;
        size_t size;
    };
    std::vector<Block> blocks_;
    T* next_ = nullptr;
    size_t left_ = 0;
};

// A memo table of a walk, from an arena; empty until first needed.
template <typename T>
struct Table {
    T* entries = nullptr;
    bool empty() const { return entries == nullptr; }
    T& operator[](size_t k) const { return entries[k]; }
};

// The memos of the walks through a turn's plane set.
struct WalkMemos {
    Table<Step> onward_by_side;           // by left position (or left.size() for a): reached along a side
    Table<Table<Step>> onward_by_cut;     // by left position p, then position q - first_cut_to(p)
    Table<Step> back_by_side;             // by right position
    Table<Table<Step>> back_by_cut;       // by right position q, then position p
};

// A turn's corners on one side of its walk, kept in the search's pool.
struct Corners {
    const int* first = nullptr;
    int count = 0;
    size_t size() const { return size_t(count); }
    const int* begin() const { return first; }
    const int* end() const { return first + count; }
    int operator[](size_t k) const { return first[k]; }
};

// Lists of turns, one for each sub-polygon (i, j), in one block: list k
// from turns[first[k]] to turns[first[k + 1]].
struct TurnLists {
    std::vector<std::size_t> first;
    std::vector<int> turns;
    const int* begin(size_t k) const { return turns.data() + first[k]; }
    const int* end(size_t k) const { return turns.data() + first[k + 1]; }
};

// A turn as the search uses it. A piece read from it walks through the
// turn's plane set: from its first corner i through `left` to a, then b,
// then from c through `right` to its last corner j.
struct SearchTurn {
    int index;  // among the verdicts' turns
    std::uint8_t a, b, c;  // a face of at most 64 corners
    bool triangle_passes;  // the plug-in has passed the triangle a b c (else it has no verdict yet)
    // Every piece read from the turn weighs these: its plane set's tilt, and
    // the largest distance of a, b and c from that set's plane.
    float tilt;
    float turn_distance;
    CornerBits plane;
    // The shape of a plane set of more than its three corners, shared with
    // other turns; none for a set of three, whose walks pass through a and c
    // alone (see distance_term).
    const PlaneSetShape* shape;
    Corners left;   // the corners before a it may hold (a follows them)
    Corners right;  // c, then the corners after it may hold
    WalkMemos* walks;  // opened when first needed
};

class Search {
public:
    Search(const FaceOutline& outline, const PlaneVerdicts& verdicts);

    // The best value of the whole face under the criterion and bounds.
    Value run(Criterion criterion, const Bounds& bounds);
    Partition partition() const;

private:
    size_t at(int i, int j) const { return size_t(i) * size_t(n_) + size_t(j); }

    Value identity() const { return {criterion_ == Criterion::angle ? std::numeric_limits<float>::infinity() : 0.f, 0, 0}; }
    static Value invalid() { return {0.f, no_partition, 0}; }
    static bool valid(const Value& v) { return v.count != no_partition; }
    Value combine(const Value& x, const Value& y) const;
    bool better(const Value& x, const Value& y) const;

    Value angle_term(int u, int v, int w);
    Value distance_term(const SearchTurn& turn, int v) const;
    // The largest distance of a, b and c, which every piece of the turn holds.
    Value turn_distance_term(const SearchTurn& turn) const;
    Value tilt_term(const SearchTurn& turn) const;
    Value cut_term(int i, int j) const;
    Value gap(int u, int x) const;

    // Walking left to a: from left position q (or a), reached from corner u.
    int left_node(const SearchTurn& turn, int q) const { return q == int(turn.left.size()) ? turn.a : turn.left[size_t(q)]; }
    int first_cut_to(const SearchTurn& turn, int p) const;
    Value onward(SearchTurn& turn, int q, int u, Step& memo);
    Value onward_by_side(SearchTurn& turn, int q);
    Value onward_by_cut(SearchTurn& turn, int p, int q);
    Value best_onward(SearchTurn& turn, int q, int u, std::int8_t& choice);
    // Walking right from c: to right position q, the last step from p.
    int last_cut_from(const SearchTurn& turn, int q) const;
    Value back(SearchTurn& turn, int p, int q);
    Value back_by_side(SearchTurn& turn, int q);
    Value back_by_cut(SearchTurn& turn, int p, int q);
    Value best_back(SearchTurn& turn, int q, int w, std::int8_t& choice);

    Value left_part(SearchTurn& turn, int i, int j, std::int8_t& choice);
    Value right_part(SearchTurn& turn, int i, int j, std::int8_t& choice);
    void try_turn(int t, int i, int j);
    void solve_sub_polygon(int i, int j);

    void walk_onward(const SearchTurn& turn, int q, std::int8_t choice, std::vector<int>& path) const;
    void walk_back(const SearchTurn& turn, int q, std::int8_t choice, std::vector<int>& path) const;
    void add_pieces(int i, int j, Partition& partition) const;

    WalkMemos& open_walks(SearchTurn& turn)
    {
        if (turn.walks == nullptr)
            turn.walks = walk_memos_.take(1);
        return *turn.walks;
    }
    template <typename T, typename Arena>
    static void open(Table<T>& table, size_t size, Arena& arena)
    {
        if (table.empty())
            table.entries = arena.take(size);
    }

    void add_turn(const Turn& turn, int index, int t);
    template <typename Visit>
    void for_each_sub_polygon(int t, Visit visit);
    void list_turns(const std::vector<bool>& weighed, const std::vector<int>& places);

    const FaceOutline& outline_;
    int n_;
    std::vector<SearchTurn> turns_;
    // Every turn's left and right corners, one after the other.
    std::vector<int> corners_pool_;
    std::unordered_map<CornerBits, PlaneSetShape> shapes_;  // of the plane sets of more than three corners, which turns share
    // The walks' memos: the memo tables, the tables of them, and each
    // turn's set of tables.
    Arena<Step> steps_;
    Arena<Table<Step>> step_tables_;
    Arena<WalkMemos> walk_memos_;
    // The turns that may read a sub-polygon's piece, by (i, j), in the
    // verdicts' order: those of a < b < c with i in their plane set up to a
    // and j in it from c on; those that read over its closing side j-i.
    TurnLists turns_from_;
    TurnLists turns_over_;
    std::vector<float> angles_;  // by (u * n + v) * n + w; NaN until worked out

    Criterion criterion_ = Criterion::angle;
    Bounds bounds_;
    struct Chosen {
        int turn = -1;
        std::int8_t left = -2, right = -2;
    };
    std::vector<Value> best_;  // by sub-polygon
    std::vector<Chosen> chosen_;
};

// A turn whose plane set is its three corners reads nothing but their
// triangle, in the sub-polygon from the least of them to the greatest. Read
// from its least corner, the same triangle is weighed there first, with the
// same figures (the same plane set, the same angles) and no penalty for its
// first corner: when that turn takes part and reads nothing more either,
// this one can never be chosen over it, and is left out.
bool reads_a_triangle_weighed_before(const PlaneVerdicts& verdicts, const Turn& turn)
{
    if (turn.on != 0 || (turn.a < turn.b && turn.b < turn.c))
        return false;
    const int least = std::min({turn.a, turn.b, turn.c}), greatest = std::max({turn.a, turn.b, turn.c});
    const int middle = turn.a + turn.b + turn.c - least - greatest;
    const int first = verdicts.turn_index(least, middle, greatest);
    if (first < 0)
        return false;
    const Turn& weighed = verdicts.turns()[size_t(first)];
    return weighed.triangle != Turn::Triangle::fails && weighed.on == 0;
}

// The corners of the set from `from` up to before `to`, appended in order.
void append_corners(CornerBits set, int from, int to, std::vector<int>& corners)
{
    const auto below = [](int count) { return count >= 64 ? ~CornerBits(0) : bit(count) - 1; };
    const CornerBits below_to = below(to), below_from = below(from);
    for (CornerBits rest = set & below_to & ~below_from; rest != 0; rest &= rest - 1)
        corners.push_back(__builtin_ctzll(rest));
}

// The place of each turn the search weighs, among them, by the sub-polygon
// (i, j) that first reads a piece from it, shorter first, and in the
// verdicts' order within each (which decides ties): most turns are weighed
// in that one sub-polygon alone, so that the walk over them runs through
// memory. -1 for a turn that is not weighed. A counting sort.
std::vector<int> places_in_visiting_order(const PlaneVerdicts& verdicts, const std::vector<bool>& weighed, int n)
{
    const auto first_read = [n](const Turn& turn) {
        const int i = turn.a < turn.b ? std::min(turn.a, turn.c) : turn.b;
        const int j = turn.a < turn.b ? std::max(turn.b, turn.c) : turn.a;
        return size_t(j - i) * size_t(n) + size_t(i);
    };
    std::vector<int> next(size_t(n) * size_t(n) + 1, 0);
    for (size_t t = 0; t < weighed.size(); ++t)
        if (weighed[t])
            ++next[first_read(verdicts.turns()[t]) + 1];
    for (size_t k = 1; k < next.size(); ++k)
        next[k] += next[k - 1];
    std::vector<int> places(weighed.size(), -1);
    for (size_t t = 0; t < weighed.size(); ++t)
        if (weighed[t])
            places[t] = next[first_read(verdicts.turns()[t])]++;
    return places;
}

Search::Search(const FaceOutline& outline, const PlaneVerdicts& verdicts) : outline_(outline), n_(outline.size())
{
    const std::vector<Turn>& turns = verdicts.turns();
    std::vector<bool> weighed(turns.size());
    size_t count = 0, pooled = 0;
    for (size_t t = 0; t < turns.size(); ++t) {
        weighed[t] = turns[t].triangle != Turn::Triangle::fails && !reads_a_triangle_weighed_before(verdicts, turns[t]);
        count += weighed[t] ? 1 : 0;
        // Its left and right corners: corners of its arc on the plane, and c and a.
        pooled += weighed[t] ? size_t(__builtin_popcountll(turns[t].on)) + 2 : 0;
    }
    const std::vector<int> places = places_in_visiting_order(verdicts, weighed, n_);
    turns_.resize(count);
    // Room for every turn's corners at once: the pool never moves, and the
    // turns point into it as they are added.
    corners_pool_.reserve(pooled);
    angles_.assign(size_t(n_) * size_t(n_) * size_t(n_), std::numeric_limits<float>::quiet_NaN());
    for (size_t t = 0; t < turns.size(); ++t)
        if (weighed[t])
            add_turn(turns[t], int(t), places[t]);
    list_turns(weighed, places);
}

// The sub-polygons a turn reads a piece of: visit(lists, (i, j)).
template <typename Visit>
void Search::for_each_sub_polygon(int t, Visit visit)
{
    const SearchTurn& turn = turns_[size_t(t)];
    if (turn.a < turn.b && turn.b < turn.c) {
        // Every sub-polygon from a corner of its plane set up to a, to c
        // or a corner of it after c.
        for (const int j : turn.right) {
            for (const int i : turn.left)
                visit(turns_from_, at(i, j));
            visit(turns_from_, at(turn.a, j));
        }
    } else if (turn.a < turn.b) {
        visit(turns_over_, at(turn.c, turn.b));  // c < a < b: it closes b-c
    } else {
        visit(turns_over_, at(turn.b, turn.a));  // b < c < a: it closes a-b
    }
}

// The lists of turns by sub-polygon, counted and then filled, the turns in
// the verdicts' order.
void Search::list_turns(const std::vector<bool>& weighed, const std::vector<int>& places)
{
    const size_t sub_polygons = size_t(n_) * size_t(n_);
    for (TurnLists* lists : {&turns_from_, &turns_over_})
        lists->first.assign(sub_polygons + 1, 0);
    for (size_t k = 0; k < weighed.size(); ++k)
        if (weighed[k])
            for_each_sub_polygon(places[k], [](TurnLists& lists, size_t at) { ++lists.first[at + 1]; });
    std::vector<size_t> next_from, next_over;
    for (auto [lists, next] : {std::pair{&turns_from_, &next_from}, std::pair{&turns_over_, &next_over}}) {
        for (size_t at = 0; at < sub_polygons; ++at)
            lists->first[at + 1] += lists->first[at];
        lists->turns.resize(lists->first.back());
        next->assign(lists->first.begin(), lists->first.end() - 1);
    }
    for (size_t k = 0; k < weighed.size(); ++k)
        if (weighed[k]) {
            const int t = places[k];
            for_each_sub_polygon(t, [&](TurnLists& lists, size_t at) {
                std::vector<size_t>& next = &lists == &turns_from_ ? next_from : next_over;
                lists.turns[next[at]++] = t;
            });
        }
}

// Writes the verdicts' turn `index` as turn t.
void Search::add_turn(const Turn& turn, int index, int t)
{
    const int a = turn.a, b = turn.b, c = turn.c;
    SearchTurn& searched = turns_[size_t(t)];
    searched.index = index;
    searched.a = std::uint8_t(a);
    searched.b = std::uint8_t(b);
    searched.c = std::uint8_t(c);
    searched.triangle_passes = turn.triangle == Turn::Triangle::passes;
    searched.plane = turn.on | bit(a) | bit(b) | bit(c);
    PlaneSetShape own_shape;
    const PlaneSetShape* shape = &own_shape;
    if (turn.on == 0) {
        own_shape = plane_set_shape(outline_, searched.plane);
        searched.shape = nullptr;
    } else {
        auto shared = shapes_.find(searched.plane);
        if (shared == shapes_.end())
            shared = shapes_.emplace(searched.plane, plane_set_shape(outline_, searched.plane)).first;
        shape = searched.shape = &shared->second;
    }
    searched.tilt = float(shape->tilt);
    searched.turn_distance = 0;
    for (const int corner : {a, b, c})
        searched.turn_distance = std::max(searched.turn_distance, float(shape->distance(outline_, corner)));
    const size_t start = corners_pool_.size();
    if (a < b && b < c) {
        append_corners(turn.on, 0, a, corners_pool_);
        searched.left.count = int(corners_pool_.size() - start);
        corners_pool_.push_back(c);
        append_corners(turn.on, c + 1, n_, corners_pool_);
    } else if (a < b) {
        // c < a < b: from c through the left to a, then b; it closes b-c.
        corners_pool_.push_back(c);
        append_corners(turn.on, c + 1, a, corners_pool_);
        searched.left.count = int(corners_pool_.size() - start);
    } else {
        // b < c < a: from b to c, through the right to a; it closes a-b.
        searched.left.count = 0;
        corners_pool_.push_back(c);
        append_corners(turn.on, c + 1, a, corners_pool_);
        corners_pool_.push_back(a);
    }
    searched.right.count = int(corners_pool_.size() - start) - searched.left.count;
    searched.left.first = corners_pool_.data() + start;
    searched.right.first = searched.left.first + searched.left.count;
}

Value Search::combine(const Value& x, const Value& y) const
{
    if (!valid(x) || !valid(y))
        return invalid();
    Value sum{0.f, std::uint8_t(x.count + y.count), std::uint8_t(x.penalty + y.penalty)};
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
    if (!valid(x))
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

Value Search::angle_term(int u, int v, int w)
{
    float& angle = angles_[(size_t(u) * size_t(n_) + size_t(v)) * size_t(n_) + size_t(w)];
    if (std::isnan(angle))
        angle = float(outline_.angle(u, v, w));
    if (angle < bounds_.least_angle)
        return invalid();
    return criterion_ == Criterion::angle ? Value{angle, 0, 0} : identity();
}

Value Search::distance_term(const SearchTurn& turn, int v) const
{
    // A turn whose plane set is its three corners walks through a and c
    // alone: each of their distances is within the largest of the three,
    // which every piece read from the turn has already weighed (try_turn).
    if (turn.shape == nullptr)
        return turn_distance_term(turn);
    const float distance = float(turn.shape->distance(outline_, v));
    if (distance > bounds_.most_distance)
        return invalid();
    return criterion_ == Criterion::distance ? Value{distance, 0, 0} : identity();
}

Value Search::turn_distance_term(const SearchTurn& turn) const
{
    if (turn.turn_distance > bounds_.most_distance)
        return invalid();
    return criterion_ == Criterion::distance ? Value{turn.turn_distance, 0, 0} : identity();
}

Value Search::tilt_term(const SearchTurn& turn) const
{
    const float tilt = turn.tilt;
    if (tilt > bounds_.most_tilt)
        return invalid();
    return criterion_ == Criterion::tilt ? Value{tilt, 0, 0} : identity();
}

Value Search::cut_term(int i, int j) const
{
    if (criterion_ != Criterion::cuts || (i == 0 && j == n_ - 1))
        return identity();  // the face's own side is no cut
    return {float(outline_.length(i, j)), 0, 0};
}

Value Search::gap(int u, int x) const
{
    return x == u + 1 ? identity() : best_[at(u, x)];
}

// A piece read from a turn steps between corners of the turn's plane set:
// along the face's side, or by a cut that leaves out corners of which one at
// least is off the turn's plane, as a piece that leaves out only corners on
// it has one that keeps them and is made of fewer pieces (the corners it
// takes in pass with the same turn, and no angle gets smaller).

// The first left position a cut from left position p may reach: past the
// first corner after it that is off the turn's plane.
int Search::first_cut_to(const SearchTurn& turn, int p) const
{
    const int x = left_node(turn, p);
    int off = x + 1;
    while (off < turn.a && (turn.plane & bit(off)) != 0)
        ++off;
    if (off >= turn.a)
        return int(turn.left.size()) + 1;  // nothing off it before a: no cut
    return int(std::upper_bound(turn.left.begin(), turn.left.end(), off) - turn.left.begin());
}

// From left position q, reached from corner u: the best way on to a (the
// angle at q's corner included, its distance not).
Value Search::best_onward(SearchTurn& turn, int q, int u, std::int8_t& choice)
{
    const int y = left_node(turn, q), last = int(turn.left.size());
    choice = -3;
    if (q == last)
        return angle_term(u, turn.a, turn.b);
    Value best = invalid();
    if (left_node(turn, q + 1) == y + 1) {
        const Value along = combine(combine(angle_term(u, y, y + 1), distance_term(turn, y + 1)), onward_by_side(turn, q + 1));
        if (better(along, best)) {
            best = along;
            choice = -1;
        }
    }
    for (int r = first_cut_to(turn, q); r <= last; ++r) {
        const int z = left_node(turn, r);
        if ((outline_.usable_from(y) & bit(z)) == 0)
            continue;
        const Value cut = combine(combine(angle_term(u, y, z), distance_term(turn, z)),
                                  combine(gap(y, z), onward_by_cut(turn, q, r)));
        if (better(cut, best)) {
            best = cut;
            choice = std::int8_t(r);
        }
    }
    return best;
}

Value Search::onward_by_side(SearchTurn& turn, int q)
{
    WalkMemos& walks = open_walks(turn);
    open(walks.onward_by_side, turn.left.size() + 1, steps_);
    Step& memo = walks.onward_by_side[size_t(q)];
    if (memo.choice == -2)
        memo.keep(best_onward(turn, q, left_node(turn, q) - 1, memo.choice));
    return memo.value();
}

Value Search::onward_by_cut(SearchTurn& turn, int p, int q)
{
    WalkMemos& walks = open_walks(turn);
    open(walks.onward_by_cut, turn.left.size() + 1, step_tables_);
    Table<Step>& row = walks.onward_by_cut[size_t(p)];
    const int first = first_cut_to(turn, p);
    open(row, size_t(int(turn.left.size()) + 1 - first + 1), steps_);
    Step& memo = row[size_t(q - first)];
    if (memo.choice == -2)
        memo.keep(best_onward(turn, q, left_node(turn, p), memo.choice));
    return memo.value();
}

// The last right position a cut into right position q may come from:
// before the last corner ahead of it that is off the turn's plane; -1 when
// none may.
int Search::last_cut_from(const SearchTurn& turn, int q) const
{
    const int x = turn.right[size_t(q)];
    int off = x - 1;
    while (off > turn.c && (turn.plane & bit(off)) != 0)
        --off;
    if (off <= turn.c)
        return -1;
    return int(std::lower_bound(turn.right.begin(), turn.right.end(), off) - turn.right.begin()) - 1;
}

// Reaching right position q with the last step from corner w: the best way
// there from c (the angle at w included; the angle at q's corner not, nor
// the step's gap and q's distance).
Value Search::best_back(SearchTurn& turn, int p, int x, std::int8_t& choice)
{
    const int w = turn.right[size_t(p)];
    choice = -3;
    if (p == 0)
        return angle_term(turn.b, turn.c, x);
    Value best = invalid();
    if (turn.right[size_t(p - 1)] == w - 1) {
        const Value along = combine(back_by_side(turn, p), angle_term(w - 1, w, x));
        if (better(along, best)) {
            best = along;
            choice = -1;
        }
    }
    for (int o = 0; o <= last_cut_from(turn, p); ++o) {
        const int v = turn.right[size_t(o)];
        if ((outline_.usable_from(v) & bit(w)) == 0)
            continue;
        const Value cut = combine(back_by_cut(turn, o, p), angle_term(v, w, x));
        if (better(cut, best)) {
            best = cut;
            choice = std::int8_t(o);
        }
    }
    return best;
}

// To right position q along the side from the corner before it: the walk
// from c, its gap (none) and q's distance included.
Value Search::back_by_side(SearchTurn& turn, int q)
{
    WalkMemos& walks = open_walks(turn);
    open(walks.back_by_side, turn.right.size(), steps_);
    Step& memo = walks.back_by_side[size_t(q)];
    if (memo.choice == -2)
        memo.keep(combine(distance_term(turn, turn.right[size_t(q)]),
                          best_back(turn, q - 1, turn.right[size_t(q)], memo.choice)));
    return memo.value();
}

// To right position q by a cut from right position p.
Value Search::back_by_cut(SearchTurn& turn, int p, int q)
{
    WalkMemos& walks = open_walks(turn);
    open(walks.back_by_cut, turn.right.size(), step_tables_);
    Table<Step>& column = walks.back_by_cut[size_t(q)];
    open(column, size_t(last_cut_from(turn, q) + 1), steps_);
    Step& memo = column[size_t(p)];
    if (memo.choice == -2) {
        const int w = turn.right[size_t(p)], x = turn.right[size_t(q)];
        memo.keep(combine(combine(gap(w, x), distance_term(turn, x)), best_back(turn, p, x, memo.choice)));
    }
    return memo.value();
}

// The piece's corners from i up to a, with the angle at i, whose side
// before it is the closing j-i, and i's distance; choice: its first step.
Value Search::left_part(SearchTurn& turn, int i, int j, std::int8_t& choice)
{
    choice = -3;
    if (i == turn.a)
        return combine(angle_term(j, turn.a, turn.b), distance_term(turn, turn.a));
    const int p = int(std::lower_bound(turn.left.begin(), turn.left.end(), i) - turn.left.begin());
    const int last = int(turn.left.size());
    Value best = invalid();
    if (left_node(turn, p + 1) == i + 1) {
        const Value along =
            combine(combine(angle_term(j, i, i + 1), distance_term(turn, i + 1)), onward_by_side(turn, p + 1));
        if (better(along, best)) {
            best = along;
            choice = -1;
        }
    }
    for (int r = first_cut_to(turn, p); r <= last; ++r) {
        const int z = left_node(turn, r);
        if ((outline_.usable_from(i) & bit(z)) == 0)
            continue;
        const Value cut =
            combine(combine(angle_term(j, i, z), distance_term(turn, z)), combine(gap(i, z), onward_by_cut(turn, p, r)));
        if (better(cut, best)) {
            best = cut;
            choice = std::int8_t(r);
        }
    }
    return combine(best, distance_term(turn, i));
}

// The piece's corners from c up to j, with the angle at j, whose side after
// it is the closing j-i; choice: where its last step comes from.
Value Search::right_part(SearchTurn& turn, int i, int j, std::int8_t& choice)
{
    choice = -3;
    if (j == turn.c)
        return combine(angle_term(turn.b, turn.c, i), distance_term(turn, turn.c));
    const int q = int(std::lower_bound(turn.right.begin(), turn.right.end(), j) - turn.right.begin());
    Value best = invalid();
    if (turn.right[size_t(q - 1)] == j - 1) {
        const Value along = combine(back_by_side(turn, q), angle_term(j - 1, j, i));
        if (better(along, best)) {
            best = along;
            choice = -1;
        }
    }
    for (int o = 0; o <= last_cut_from(turn, q); ++o) {
        const int w = turn.right[size_t(o)];
        if ((outline_.usable_from(w) & bit(j)) == 0)
            continue;
        const Value cut = combine(back_by_cut(turn, o, q), angle_term(w, j, i));
        if (better(cut, best)) {
            best = cut;
            choice = std::int8_t(o);
        }
    }
    return best;
}

void Search::try_turn(int t, int i, int j)
{
    SearchTurn& turn = turns_[size_t(t)];
    const int a = turn.a, b = turn.b, c = turn.c;
    Value piece = identity();
    piece.count = 1;
    piece = combine(piece, combine(tilt_term(turn), cut_term(i, j)));
    piece = combine(piece, angle_term(a, b, c));
    piece = combine(piece, turn_distance_term(turn));
    if (criterion_ == Criterion::cuts && a != i)
        piece.penalty = 1;
    Chosen made{t, -3, -3};
    if (a < b && b < c) {
        piece = combine(piece, combine(gap(a, b), gap(b, c)));
        if (valid(piece))
            piece = combine(piece, left_part(turn, i, j, made.left));
        if (valid(piece))
            piece = combine(piece, right_part(turn, i, j, made.right));
    } else if (a < b) {
        piece = combine(piece, gap(a, b));
        if (valid(piece))
            piece = combine(piece, left_part(turn, i, j, made.left));
    } else {
        piece = combine(piece, gap(b, c));
        if (valid(piece))
            piece = combine(piece, right_part(turn, i, j, made.right));
    }
    if (better(piece, best_[at(i, j)])) {
        best_[at(i, j)] = piece;
        chosen_[at(i, j)] = made;
    }
}

void Search::solve_sub_polygon(int i, int j)
{
    for (const TurnLists* lists : {&turns_from_, &turns_over_})
        for (const int* t = lists->begin(at(i, j)); t != lists->end(at(i, j)); ++t)
            try_turn(*t, i, j);
}

Value Search::run(Criterion criterion, const Bounds& bounds)
{
    criterion_ = criterion;
    bounds_ = bounds;
    best_.assign(size_t(n_) * size_t(n_), invalid());
    chosen_.assign(size_t(n_) * size_t(n_), Chosen{});
    // The memos keep their sizes, which depend on the turn alone, from one
    // criterion to the next: only their entries are worked out again.
    steps_.reset();
    for (int length = 2; length < n_; ++length)
        for (int i = 0; i + length < n_; ++i) {
            const int j = i + length;
            if (length == n_ - 1 || (outline_.usable_from(i) & bit(j)) != 0)
                solve_sub_polygon(i, j);
        }
    return best_[at(0, n_ - 1)];
}

// The corners a walk to a takes after left position q, by the choices kept.
void Search::walk_onward(const SearchTurn& turn, int q, std::int8_t choice, std::vector<int>& path) const
{
    const int last = int(turn.left.size());
    while (choice != -3) {
        const int next = choice == -1 ? q + 1 : choice;
        path.push_back(left_node(turn, next));
        const int first = first_cut_to(turn, q);
        const Step& memo = choice == -1 ? turn.walks->onward_by_side[size_t(next)]
                                        : turn.walks->onward_by_cut[size_t(q)][size_t(next - first)];
        q = next;
        choice = next == last ? std::int8_t(-3) : memo.choice;
    }
}

// The corners a walk from c takes before right position q, by the choices kept, nearest first.
void Search::walk_back(const SearchTurn& turn, int q, std::int8_t choice, std::vector<int>& path) const
{
    while (choice != -3) {
        const int before = choice == -1 ? q - 1 : choice;
        path.push_back(turn.right[size_t(before)]);
        if (before == 0)
            return;
        // How `before` was reached is kept where the step into q was weighed.
        const Step& memo =
            choice == -1 ? turn.walks->back_by_side[size_t(q)] : turn.walks->back_by_cut[size_t(q)][size_t(before)];
        choice = memo.choice;
        q = before;
    }
}

void Search::add_pieces(int i, int j, Partition& partition) const
{
    const Chosen& chosen = chosen_[at(i, j)];
    const SearchTurn& turn = turns_[size_t(chosen.turn)];
    Piece path;
    if (turn.a < turn.b && turn.b < turn.c) {
        path.push_back(i);
        if (i != turn.a) {
            const int p = int(std::lower_bound(turn.left.begin(), turn.left.end(), i) - turn.left.begin());
            walk_onward(turn, p, chosen.left, path);
        }
        path.push_back(turn.b);
        std::vector<int> back;
        if (j != turn.c) {
            back.push_back(j);
            const int q = int(std::lower_bound(turn.right.begin(), turn.right.end(), j) - turn.right.begin());
            walk_back(turn, q, chosen.right, back);
        } else {
            back.push_back(turn.c);
        }
        path.insert(path.end(), back.rbegin(), back.rend());
    } else if (turn.a < turn.b) {
        path.push_back(turn.c);
        walk_onward(turn, 0, chosen.left, path);
        path.push_back(turn.b);
    } else {
        path.push_back(turn.b);
        std::vector<int> back{turn.a};
        walk_back(turn, int(turn.right.size()) - 1, chosen.right, back);
        path.insert(path.end(), back.rbegin(), back.rend());
    }
    for (size_t k = 0; k + 1 < path.size(); ++k)
        if (path[k + 1] != path[k] + 1)
            add_pieces(path[k], path[k + 1], partition);
    // Read from the turn: a, b, c first.
    Piece piece(path);
    std::rotate(piece.begin(), std::find(piece.begin(), piece.end(), turn.a), piece.end());
    if (piece.size() == 3 && !turn.triangle_passes)
        partition.unjudged_turns.push_back(turn.index);
    partition.pieces.push_back(std::move(piece));
}

Partition Search::partition() const
{
    Partition partition;
    if (valid(best_[at(0, n_ - 1)]))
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
