#include "face_mending.h"

#include "phase_clock.h"
#include "unmended_reasons.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>

namespace stand_in {

namespace {

// Faces searched at once: their questions of a round fill a scene of the
// judge's size several times over, while what the searches hold stays
// small, and there are batches enough to share between two workers.
// A face of n corners weighs about n^3 (its turns), so that a batch of large
// faces holds fewer of them.
constexpr size_t faces_per_batch = 1 << 13;
constexpr size_t weight_per_batch = size_t(1) << 17;

size_t weight(size_t corner_count)
{
    const size_t n = std::min<size_t>(corner_count, 64);
    return n * n * n;
}

MendedFace outcome(PolygonSearch& search)
{
    MendedFace mended;
    if (search.pieces().empty()) {
        mended.reason = unmended_reason(search.unmended(), search.corners());
        return mended;
    }
    mended.pieces = search.take_pieces();
    std::sort(mended.pieces.begin(), mended.pieces.end());
    mended.done = mended.pieces.size() == 1 ? SurfaceFix::Done::turned : SurfaceFix::Done::split;
    return mended;
}

// Rounds until every search of the batch is settled.
bool search_batch(PluginJudge& judge, std::vector<std::unique_ptr<PolygonSearch>>& searches, std::string& error)
{
    Candidates candidates;
    std::vector<size_t> first(searches.size());
    std::vector<bool> passes;
    for (;;) {
        candidates.clear();
        bool open = false;
        for (size_t s = 0; s < searches.size(); ++s) {
            first[s] = candidates.size();
            if (!searches[s]->settled()) {
                searches[s]->ask(candidates);
                // A search may settle on what it knows without asking.
                open = open || !searches[s]->settled();
            }
        }
        if (!open)
            return true;
        if (candidates.size() == 0) {
            error = "the search for the faces' pieces stopped with nothing to ask";
            return false;
        }
        if (!judge.judge(candidates, passes, error))
            return false;
        for (size_t s = 0; s < searches.size(); ++s)
            if (!searches[s]->settled())
                searches[s]->take(passes, first[s]);
    }
}

// The faces from begin on that go into one batch: its end.
size_t batch_end(const FacesToMend& faces, size_t begin)
{
    size_t held = 0, end = begin;
    for (; end < faces.size() && end - begin < faces_per_batch; ++end) {
        held += weight(faces.corner_count(end));
        if (held > weight_per_batch && end > begin)
            break;
    }
    return end;
}

// Searches the batches it takes in turn from those left, with a judge of its
// own; its verdicts are the same whichever batches it gets.
class BatchWorker {
public:
    BatchWorker(const PluginJudge& judge, FacesToMend& faces,
                const std::vector<std::pair<size_t, size_t>>& batches, std::atomic<size_t>& next,
                std::vector<MendedFace>& mended)
        : judge_(judge), faces_(faces), batches_(batches), next_(next), mended_(mended)
    {
    }

    bool run()
    {
        try {
            for (size_t b = next_++; b < batches_.size(); b = next_++)
                if (!search(batches_[b].first, batches_[b].second))
                    return false;
            return true;
        } catch (const std::bad_alloc&) {
            error = "not enough memory to search for the found faces' pieces";
            return false;
        }
    }

    std::string error;
    const PluginJudge& judge() const { return judge_; }

private:
    bool search(size_t begin, size_t end)
    {
        std::vector<std::unique_ptr<PolygonSearch>> searches;
        searches.reserve(end - begin);
        for (size_t f = begin; f < end; ++f)
            searches.push_back(make_polygon_search(faces_.take_corners(f), true));
        if (!search_batch(judge_, searches, error))
            return false;
        for (size_t f = begin; f < end; ++f)
            mended_[f] = outcome(*searches[f - begin]);
        return true;
    }

    PluginJudge judge_;
    FacesToMend& faces_;
    const std::vector<std::pair<size_t, size_t>>& batches_;
    std::atomic<size_t>& next_;
    std::vector<MendedFace>& mended_;
};

// Faces given as their corners.
class GivenFaces : public FacesToMend {
public:
    explicit GivenFaces(std::vector<std::vector<Vertex>> faces) : faces_(std::move(faces)) {}
    size_t size() const override { return faces_.size(); }
    size_t corner_count(size_t face) const override { return faces_[face].size(); }
    std::vector<Vertex> take_corners(size_t face) override { return std::move(faces_[face]); }

private:
    std::vector<std::vector<Vertex>> faces_;
};

}  // namespace

bool mend_faces(PluginJudge& judge, std::vector<std::vector<Vertex>> faces, std::vector<MendedFace>& mended,
                std::string& error)
{
    GivenFaces given(std::move(faces));
    return mend_faces(judge, given, mended, error);
}

bool mend_faces(PluginJudge& judge, FacesToMend& faces, std::vector<MendedFace>& mended, std::string& error)
{
    std::vector<std::pair<size_t, size_t>> batches;
    for (size_t begin = 0; begin < faces.size(); begin = batches.back().second)
        batches.push_back({begin, batch_end(faces, begin)});
    mended.assign(faces.size(), MendedFace{});
    // Two workers: the plug-in runs one scene at a time, but the searches
    // and the building of the scenes go on beside it.
    std::atomic<size_t> next{0};
    BatchWorker here(judge, faces, batches, next, mended), beside(judge, faces, batches, next, mended);
    bool beside_done = false;
    std::thread other([&beside, &beside_done] { beside_done = beside.run(); });
    const bool here_done = here.run();
    other.join();
    const std::string asked = "mending: " + std::to_string(here.judge().judged() + beside.judge().judged()) +
                              " candidates in " + std::to_string(here.judge().runs() + beside.judge().runs()) + " scenes";
    phase(asked.c_str());
    if (!here_done || !beside_done) {
        error = !here_done ? here.error : beside.error;
        return false;
    }
    return true;
}

}  // namespace stand_in
