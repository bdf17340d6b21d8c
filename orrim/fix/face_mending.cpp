#include "face_mending.h"

#include "unmended_reasons.h"

#include <algorithm>
#include <memory>

namespace stand_in {

namespace {

// Faces searched at once: their questions of a round fill scenes of the
// judge's size many times over, while what the searches hold stays small.
// A face of n corners weighs about n^3 (its turns), so that a batch of large
// faces holds fewer of them.
constexpr size_t faces_per_batch = 1 << 15;
constexpr size_t weight_per_batch = size_t(1) << 22;

size_t weight(const std::vector<Vertex>& face)
{
    const size_t n = std::min<size_t>(face.size(), 64);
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
                open = true;
                searches[s]->ask(candidates);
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

}  // namespace

bool mend_faces(PluginJudge& judge, std::vector<std::vector<Vertex>> faces, std::vector<MendedFace>& mended,
                std::string& error)
{
    mended.clear();
    mended.reserve(faces.size());
    for (size_t begin = 0, end = 0; begin < faces.size(); begin = end) {
        size_t held = 0;
        for (end = begin; end < faces.size() && end - begin < faces_per_batch; ++end) {
            // Weighed before it is moved into its search.
            held += weight(faces[end]);
            if (held > weight_per_batch && end > begin)
                break;
        }
        std::vector<std::unique_ptr<PolygonSearch>> searches;
        searches.reserve(end - begin);
        for (size_t f = begin; f < end; ++f)
            searches.push_back(make_polygon_search(std::move(faces[f]), true));
        if (!search_batch(judge, searches, error))
            return false;
        for (std::unique_ptr<PolygonSearch>& search : searches)
            mended.push_back(outcome(*search));
    }
    return true;
}

}  // namespace stand_in
