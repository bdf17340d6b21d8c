// A polygon of up to 64 corners, searched whole: first its turns; when none
// passes, what the plug-in says of each corner against each turn's plane
// (plane_verdicts.h), then the dynamic programme over every partition
// (partition_search.h), whose triangles without a verdict are asked until
// the best partition and the one that sets its bounds have every piece passed.
#include "certain_failures.h"
#include "face_outline.h"
#include "partition_search.h"
#include "plane_verdicts.h"
#include "polygon_search.h"

#include <algorithm>
#include <set>

namespace stand_in {

namespace {

// Questions about the planes asked in one round at most: a face of 64
// corners has a few million, whose candidates a round would hold at once.
constexpr size_t most_questions = 1 << 14;

class GeneralSearch : public PolygonSearch {
public:
    GeneralSearch(std::vector<Vertex> corners, bool failed_as_is)
        : PolygonSearch(std::move(corners)), outline_(corners_), verdicts_(outline_), turn_failed_(corners_.size(), false)
    {
        turn_failed_[0] = failed_as_is;
        for (size_t k = 0; k < corners_.size(); ++k)
            turn_failed_[k] = turn_failed_[k] || turn_certainly_fails(corners_, k);
    }

    void ask(Candidates& candidates) override;
    void take(const std::vector<bool>& passes, size_t first) override;

private:
    enum class Phase { turns, planes, triangles };

    void decide_turns(const std::vector<bool>& passes, size_t first);
    void search();
    Unmended why_not() const;

    FaceOutline outline_;
    PlaneVerdicts verdicts_;
    std::vector<bool> turn_failed_;
    Phase phase_ = Phase::turns;
    std::vector<int> asked_turns_;
    std::vector<PlaneQuery> asked_;
    std::vector<PlaneQuery> triangles_to_ask_;
    std::vector<Piece> best_so_far_;  // the best partition, once its triangles are all that is asked
};

void GeneralSearch::ask(Candidates& candidates)
{
    asked_turns_.clear();
    asked_.clear();
    if (phase_ == Phase::turns) {
        for (int k = 0; k < outline_.size(); ++k)
            if (!turn_failed_[size_t(k)]) {
                candidates.add_turn(corners_, size_t(k));
                asked_turns_.push_back(k);
            }
        if (!asked_turns_.empty())
            return;
        // Every turn certainly fails: on to the planes at once.
        decide_turns({}, 0);
        if (settled())
            return;
    }
    std::vector<PlaneQuery> questions = phase_ == Phase::planes ? verdicts_.questions(most_questions) : triangles_to_ask_;
    std::vector<int> order;
    for (const PlaneQuery& query : questions) {
        const Turn& turn = verdicts_.turns()[size_t(query.turn)];
        order.assign({turn.a, turn.b, turn.c});
        for (int v = (turn.c + 1) % outline_.size(); v != turn.a; v = (v + 1) % outline_.size())
            if ((query.corners & bit(v)) != 0)
                order.push_back(v);
        candidates.add(corners_, order);
    }
    asked_ = std::move(questions);
}

void GeneralSearch::take(const std::vector<bool>& passes, size_t first)
{
    if (phase_ == Phase::turns) {
        decide_turns(passes, first);
        return;
    }
    bool all_passed = true;
    for (size_t q = 0; q < asked_.size(); ++q) {
        verdicts_.take(asked_[q], passes[first + q]);
        all_passed = all_passed && passes[first + q];
    }
    // The search took the triangles it asked about as passing: when they all
    // do, what it found stands.
    if (phase_ == Phase::triangles && all_passed) {
        settle(best_so_far_);
        return;
    }
    if (phase_ == Phase::planes && verdicts_.complete())
        phase_ = Phase::triangles;
    if (phase_ == Phase::triangles)
        search();
}

void GeneralSearch::decide_turns(const std::vector<bool>& passes, size_t first)
{
    const int n = outline_.size();
    for (size_t q = 0; q < asked_turns_.size(); ++q) {
        const int k = asked_turns_[q];
        if (passes[first + q]) {
            Piece whole;
            for (int i = 0; i < n; ++i)
                whole.push_back((k + i) % n);
            settle({whole});
            return;
        }
        turn_failed_[size_t(k)] = true;
    }
    if (outline_.on_one_line()) {
        leave(why_not());
        return;
    }
    // The failed turns say only that some corner is off each plane: every
    // corner is asked again, grouped, with the other turns.
    phase_ = Phase::planes;
    if (verdicts_.complete()) {
        phase_ = Phase::triangles;
        search();
    }
}

// Settles once the best partition, and the one that sets its bounds, have
// a verdict on every piece; else what to ask is left for the next round.
void GeneralSearch::search()
{
    const PartitionSearch found = search_partitions(outline_, verdicts_);
    if (found.best.pieces.empty()) {
        leave(why_not());
        return;
    }
    std::set<int> unjudged(found.best.unjudged_turns.begin(), found.best.unjudged_turns.end());
    unjudged.insert(found.best_angle.unjudged_turns.begin(), found.best_angle.unjudged_turns.end());
    if (unjudged.empty()) {
        settle(found.best.pieces);
        return;
    }
    triangles_to_ask_.clear();
    for (int t : unjudged)
        triangles_to_ask_.push_back({t, 0});
    best_so_far_ = found.best.pieces;
}

Unmended GeneralSearch::why_not() const
{
    Unmended why;
    why.cause = outline_.on_one_line()      ? Unmended::Cause::on_one_line
                : outline_.crosses_itself() ? Unmended::Cause::crosses_itself
                                            : Unmended::Cause::pieces_fail;
    // The triangles whose every turn fails.
    for (const Turn& turn : verdicts_.turns()) {
        if (turn.triangle != Turn::Triangle::fails || !(turn.a < turn.b && turn.b < turn.c))
            continue;
        bool every_turn_fails = true;
        for (const std::array<int, 3>& rotation : {std::array<int, 3>{turn.b, turn.c, turn.a}, {turn.c, turn.a, turn.b}}) {
            const int t = verdicts_.turn_index(rotation[0], rotation[1], rotation[2]);
            every_turn_fails = every_turn_fails && (t < 0 || verdicts_.turns()[size_t(t)].triangle == Turn::Triangle::fails);
        }
        if (every_turn_fails)
            why.failing_triangles.push_back({turn.a, turn.b, turn.c});
    }
    return why;
}

}  // namespace

std::unique_ptr<PolygonSearch> make_general_search(std::vector<Vertex> corners, bool failed_as_is)
{
    return std::make_unique<GeneralSearch>(std::move(corners), failed_as_is);
}

}  // namespace stand_in
