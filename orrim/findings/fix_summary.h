// What --fix did to each surface the command found, and to the file.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

// A corner of a found face whose vertex --max-move moved: where it was and
// where it is, as single-precision coordinates written to the file.
struct MovedCorner {
    int corner = 0;     // its place in the face, from 1
    long vertex = 0;    // its vertex's number in the file, from 1
    int line = 0;       // the line of the vertex's v statement
    std::array<float, 3> from{};
    std::array<float, 3> to{};
    double move = 0;    // the distance between them
};

// A vertex (v statement) --max-move moved, for the 3D page: every one, also
// those at the same place as a found face's corner that no found face uses.
struct MovedVertex {
    long vertex = 0;  // its number in the file, from 1
    int line = 0;     // the line of its v statement
    std::array<float, 3> from{};
    std::array<float, 3> to{};
    double move = 0;
};

struct SurfaceFix {
    // kept: the check's policy (a baseline, a threshold) does not count it, so it is not mended.
    // flattened: its vertices moved (--max-move) until the plug-in passes it, every corner kept.
    enum class Done { turned, split, not_fixed, kept, flattened };
    Done done = Done::not_fixed;
    int pieces = 1;      // the faces written in its place
    std::string reason;  // why it was left as it was
    // With --max-move: its corners whose vertices moved (a face that was
    // not flattened may have corners moved for the faces beside it), the
    // largest of their moves, and why it was not flattened, when it was not.
    std::vector<MovedCorner> moved;
    double largest_move = 0;
    std::string not_flattened;
};

struct FixSummary {
    std::string fixed_file;  // as given: untrusted
    bool written = false;
    std::string error;  // why it was not written
    std::vector<SurfaceFix> surfaces;  // one for each found surface, in the same order
    // With --max-move: the largest move allowed, and what was moved: how many
    // vertices (v statements), the largest and the median of their moves.
    std::optional<double> max_move;
    std::size_t vertices_moved = 0;
    std::vector<MovedVertex> moved_vertices;  // in the order of the file
    double largest_move = 0;
    double median_move = 0;

    std::size_t count(SurfaceFix::Done done) const
    {
        std::size_t total = 0;
        for (const SurfaceFix& surface : surfaces)
            total += surface.done == done ? 1 : 0;
        return total;
    }
};

}  // namespace stand_in
