#include "face_mending.h"

#include <algorithm>
#include <optional>

namespace stand_in {

namespace {

const char* const on_one_line = "its corners lie on one line: there is no plane in any order";
const char* const triangle_fails =
    "a triangle that the plug-in fails from every corner: the plane it rounds to single precision misses a "
    "corner, as happens far from the origin";
const char* const no_diagonal_inside =
    "no turn passes, and no diagonal runs inside it: its outline crosses itself";
const char* const piece_fails =
    "no turn passes, and a triangle cut from it fails from every corner, as happens far from the origin";

// The turns tried of a piece: all of a small one; of a large one those from
// its first corners, so that the candidates of a face of thousands of
// corners do not grow with the square of their number.
constexpr size_t most_turns = 64;

struct PieceState {
    Piece corners;
    bool done = false;
    bool failed_as_is = false;  // the plug-in has failed it in its own order
    // This round's candidates: its turns from first_turn to last_turn, then
    // the two parts of its cut, if it has one.
    size_t first_candidate = 0;
    size_t first_turn = 0;
    size_t last_turn = 0;
    std::optional<Cut> cut;
};

struct FaceState {
    std::vector<PieceState> pieces;
    const char* failure = nullptr;

    bool open() const
    {
        if (failure != nullptr)
            return false;
        for (const PieceState& piece : pieces)
            if (!piece.done)
                return true;
        return false;
    }
};

Piece turned(const Piece& piece, size_t first)
{
    Piece result;
    result.reserve(piece.size());
    result.insert(result.end(), piece.begin() + long(first), piece.end());
    result.insert(result.end(), piece.begin(), piece.begin() + long(first));
    return result;
}

// The outline is made again for each piece that is weighed, rather than
// kept for every face between rounds: most faces need it once.
void add_candidates(const std::vector<Vertex>& corners, PieceState& piece, Candidates& candidates)
{
    piece.first_candidate = candidates.size();
    piece.first_turn = piece.failed_as_is ? 1 : 0;
    piece.last_turn = std::min(piece.corners.size(), piece.first_turn + most_turns);
    for (size_t first = piece.first_turn; first < piece.last_turn; ++first)
        candidates.add(corners, piece.corners, first);
    piece.cut = piece.corners.size() > 3 ? best_cut(outline_of(corners), piece.corners) : std::nullopt;
    if (piece.cut) {
        const auto [a, b] = cut_piece(piece.corners, *piece.cut);
        candidates.add(corners, a);
        candidates.add(corners, b);
    }
}

const char* why_it_fails(const std::vector<Vertex>& corners, const PieceState& piece)
{
    if (outline_of(corners).on_one_line)
        return on_one_line;
    if (corners.size() == 3)
        return triangle_fails;
    return piece.corners.size() == 3 ? piece_fails : no_diagonal_inside;
}

// Takes the plug-in's verdicts on the piece's candidates: a turn that
// passes, else the parts of its cut, else the face fails.
void take_verdicts(const std::vector<Vertex>& corners, FaceState& face, PieceState& piece,
                   const std::vector<bool>& passes, std::vector<PieceState>& next)
{
    const size_t turns = piece.last_turn - piece.first_turn;
    for (size_t t = 0; t < turns; ++t) {
        if (passes[piece.first_candidate + t]) {
            PieceState passed;
            passed.corners = turned(piece.corners, piece.first_turn + t);
            passed.done = true;
            next.push_back(std::move(passed));
            return;
        }
    }
    if (!piece.cut) {
        face.failure = why_it_fails(corners, piece);
        return;
    }
    const auto [a, b] = cut_piece(piece.corners, *piece.cut);
    const size_t parts = piece.first_candidate + turns;
    for (const auto& [part, passed] : {std::pair{a, passes[parts]}, std::pair{b, passes[parts + 1]}}) {
        PieceState state;
        state.corners = part;
        state.done = passed;
        state.failed_as_is = !passed;
        next.push_back(std::move(state));
    }
}

// Room for the round's candidates at most, so that they are never copied as they grow.
void reserve_room(const std::vector<FaceState>& states, const std::vector<size_t>& open, Candidates& candidates)
{
    size_t corners = 0, count = 0;
    for (size_t f : open)
        for (const PieceState& piece : states[f].pieces)
            if (!piece.done) {
                const size_t turns = std::min(piece.corners.size(), most_turns);
                corners += (turns + 1) * piece.corners.size() + 2;
                count += turns + 2;
            }
    candidates.corners.reserve(corners);
    candidates.ends.reserve(count);
}

MendedFace outcome(const FaceState& face)
{
    MendedFace mended;
    if (face.failure != nullptr) {
        mended.reason = face.failure;
        return mended;
    }
    for (const PieceState& piece : face.pieces)
        mended.pieces.push_back(piece.corners);
    mended.done = mended.pieces.size() == 1 ? SurfaceFix::Done::turned : SurfaceFix::Done::split;
    return mended;
}

// Each face as one piece, in its own order, which the command has failed.
std::vector<FaceState> found_faces(const std::vector<std::vector<Vertex>>& faces)
{
    std::vector<FaceState> states(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        PieceState whole;
        whole.corners.resize(faces[f].size());
        for (size_t i = 0; i < faces[f].size(); ++i)
            whole.corners[i] = int(i);
        whole.failed_as_is = true;
        states[f].pieces.push_back(std::move(whole));
    }
    return states;
}

// One round: the candidates of every open piece of the open faces, judged
// in one run; the faces still open after it replace open.
bool judge_round(PluginJudge& judge, const std::vector<std::vector<Vertex>>& faces, std::vector<FaceState>& states,
                 std::vector<size_t>& open, std::string& error)
{
    Candidates candidates;
    reserve_room(states, open, candidates);
    for (size_t f : open)
        for (PieceState& piece : states[f].pieces)
            if (!piece.done)
                add_candidates(faces[f], piece, candidates);
    std::vector<bool> passes;
    if (!judge.judge(candidates, passes, error))
        return false;
    std::vector<size_t> still_open;
    for (size_t f : open) {
        FaceState& face = states[f];
        std::vector<PieceState> next;
        for (PieceState& piece : face.pieces) {
            if (piece.done)
                next.push_back(std::move(piece));
            else if (face.failure == nullptr)
                take_verdicts(faces[f], face, piece, passes, next);
        }
        face.pieces = std::move(next);
        if (face.open())
            still_open.push_back(f);
    }
    open = std::move(still_open);
    return true;
}

}  // namespace

bool mend_faces(PluginJudge& judge, const std::vector<std::vector<Vertex>>& faces, std::vector<MendedFace>& mended,
                std::string& error)
{
    std::vector<FaceState> states = found_faces(faces);
    std::vector<size_t> open(faces.size());
    for (size_t f = 0; f < faces.size(); ++f)
        open[f] = f;
    while (!open.empty())
        if (!judge_round(judge, faces, states, open, error))
            return false;
    mended.clear();
    mended.reserve(states.size());
    for (const FaceState& face : states)
        mended.push_back(outcome(face));
    return true;
}

}  // namespace stand_in
