/*
 * Builds every turn of a face and runs the exchange of questions and verdicts with the plug-in.
 * The constructor lists the turns, with a dense n^3 table from (a, b, c) to a turn's place, and
 * marks the arc corners the geometry alone shows failing. questions() batches the corners still
 * open, take() files each answer in a turn's on or off set or keeps a failing group to be halved,
 * and complete() says when nothing is left to ask.
 */
#include "plane_verdicts.h"

#include "certain_failures.h"

#include <Eigen/Geometry>

#include <algorithm>
#include <cmath>

namespace stand_in {

namespace {

// The plug-in's tolerance, for grouping questions only.
constexpr double tolerance = 0.00001;

int popcount(CornerBits bits)
{
    return __builtin_popcountll(bits);
}

// The corners below `count`.
CornerBits below(int count)
{
    // A count of 64 or more is handled on its own, since shifting a 64-bit one by 64 is undefined;
    // below(3) is corners 0, 1 and 2.
    return count >= 64 ? ~CornerBits(0) : bit(count) - 1;
}

// The corners strictly after c and before a, going round.
CornerBits arc_of(int a, int c, int n)
{
    const CornerBits after_c = below(n) & ~below(c + 1);
    // With n = 6, a = 4 and c = 1 the arc is corners 2 and 3; with a = 1 and c = 4 it wraps round
    // to corners 5 and 0.
    return c < a ? after_c & below(a) : after_c | below(a);
}

// The lower half of a set's corners, by number.
CornerBits lower_half(CornerBits bits)
{
    CornerBits half = 0;
    for (int taken = 0, wanted = popcount(bits) / 2; taken < wanted; ++taken) {
        // bits & (~bits + 1) isolates the lowest set corner; for corners {1, 3, 4, 6} two are
        // wanted and 1 and 3 are taken, and an odd count of 3 yields 1.
        const CornerBits lowest = bits & (~bits + 1);
        half |= lowest;
        bits ^= lowest;
    }
    return half;
}

// The arc corners the plug-in certainly fails with a b c: never asked.
// corner_norms: each corner's length.
CornerBits certainly_off(const FaceOutline& outline, const std::vector<double>& corner_norms, const Turn& turn,
                         CornerBits arc)
{
    const CertainPlane plane(outline.corner(turn.a), outline.corner(turn.b), outline.corner(turn.c));
    CornerBits off = 0;
    // rest &= rest - 1 drops the lowest corner, and the count of trailing zeros gives its number.
    for (CornerBits rest = arc; rest != 0; rest &= rest - 1) {
        const int v = __builtin_ctzll(rest);
        if (plane.certainly_off(outline.corner(v), corner_norms[size_t(v)]))
            off |= bit(v);
    }
    return off;
}

}  // namespace

PlaneVerdicts::PlaneVerdicts(const FaceOutline& outline) : outline_(outline)
{
    const int n = outline.size();
    index_.assign(size_t(n) * size_t(n) * size_t(n), -1);
    // At most n (n - 1) (n - 2) / 2: every a, with b and c after it in turn.
    turns_.reserve(size_t(n) * size_t(std::max(n - 1, 0)) * size_t(std::max(n - 2, 0)) / 2);
    std::vector<double> corner_norms(static_cast<size_t>(n));
    for (int v = 0; v < n; ++v)
        corner_norms[size_t(v)] = outline.corner(v).norm();
    // b and c are taken in steps after a with c_step < n, so a, b and c keep the cyclic order
    // starting at a, and each side must be usable from its start corner.
    for (int a = 0; a < n; ++a)
        for (int b_step = 1; b_step < n - 1; ++b_step) {
            const int b = (a + b_step) % n;
            if ((outline.usable_from(a) & bit(b)) == 0)
                continue;
            for (int c_step = b_step + 1; c_step < n; ++c_step) {
                const int c = (a + c_step) % n;
                if ((outline.usable_from(b) & bit(c)) == 0)
                    continue;
                // The index is stored before the push, so it is the turn's place in turns_.
                index_[(size_t(a) * size_t(n) + size_t(b)) * size_t(n) + size_t(c)] = int(turns_.size());
                Turn turn{std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)};
                // off starts out holding the certain failures, so those corners are never asked.
                turn.off = certainly_off(outline, corner_norms, turn, arc_of(a, c, n));
                turns_.push_back(turn);
            }
        }
}

int PlaneVerdicts::turn_index(int a, int b, int c) const
{
    const size_t n = size_t(outline_.size());
    return index_[(size_t(a) * n + size_t(b)) * n + size_t(c)];
}

CornerBits PlaneVerdicts::arc(const Turn& turn) const
{
    return arc_of(turn.a, turn.c, outline_.size());
}

bool PlaneVerdicts::complete() const
{
    // A turn whose triangle fails needs no arc verdicts; any other needs on and off to cover its
    // whole arc, and a pending failed group also leaves the verdicts incomplete.
    for (const Turn& turn : turns_)
        if (turn.triangle != Turn::Triangle::fails && (turn.on | turn.off) != arc(turn))
            return false;
    return failed_groups_.empty();
}

std::vector<PlaneQuery> PlaneVerdicts::questions(size_t most) const
{
    std::vector<PlaneQuery> asked;
    for (const PlaneQuery& group : failed_groups_) {
        // Both halves of a group go into one round or neither does, and returning here skips the
        // open corners as well.
        if (asked.size() + 2 > most)
            return asked;
        const CornerBits half = lower_half(group.corners);
        asked.push_back({group.turn, half});
        asked.push_back({group.turn, group.corners & ~half});
    }
    for (size_t t = 0; t < turns_.size() && asked.size() < most; ++t) {
        const Turn& turn = turns_[t];
        // Corners in a pending failed group are left out, because its halves already ask about
        // them.
        CornerBits open = arc(turn) & ~(turn.on | turn.off);
        for (const PlaneQuery& group : failed_groups_)
            if (group.turn == int(t))
                open &= ~group.corners;
        if (turn.triangle == Turn::Triangle::fails || open == 0)
            continue;
        CornerBits near = 0;
        const Eigen::Vector3d& origin = outline_.corner(turn.a);
        const Eigen::Vector3d normal = (outline_.corner(turn.b) - origin).cross(outline_.corner(turn.c) - origin);
        const double length = normal.norm();
        for (CornerBits rest = open; rest != 0 && length > 0; rest &= rest - 1) {
            const int v = __builtin_ctzll(rest);
            // The normal is not normalised, so comparing against half the tolerance times its
            // length tests the distance without dividing; a zero normal sends every open corner to
            // be asked one by one.
            if (std::fabs(normal.dot(outline_.corner(v) - origin)) <= tolerance / 2 * length)
                near |= bit(v);
        }
        if (near != 0)
            asked.push_back({int(t), near});
        for (CornerBits rest = open & ~near; rest != 0; rest &= rest - 1)
            asked.push_back({int(t), bit(__builtin_ctzll(rest))});
    }
    return asked;
}

void PlaneVerdicts::take(const PlaneQuery& query, bool passes)
{
    Turn& turn = turns_[size_t(query.turn)];
    // A query inside a pending group of the same turn is one of its halves: the first answer
    // removes the group, and the second half then finds no group and is simply recorded.
    for (size_t g = 0; g < failed_groups_.size(); ++g)
        if (failed_groups_[g].turn == query.turn && (failed_groups_[g].corners & query.corners) == query.corners &&
            query.corners != 0) {
            // One half of a group that failed: the group is settled by its halves.
            failed_groups_.erase(failed_groups_.begin() + long(g));
            break;
        }
    // A pass also settles the triangle as passing, since a candidate passes only when its triangle
    // does.
    if (passes) {
        turn.on |= query.corners;
        turn.triangle = Turn::Triangle::passes;
        return;
    }
    if (query.corners == 0) {
        turn.triangle = Turn::Triangle::fails;
        return;
    }
    // A single failing corner is known to be off; a failing group cannot say which corner failed,
    // so it is kept to be halved.
    if (popcount(query.corners) == 1)
        turn.off |= query.corners;
    else
        failed_groups_.push_back(query);
}

}  // namespace stand_in
