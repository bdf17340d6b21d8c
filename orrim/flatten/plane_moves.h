// The least moves of a group of points that put the corners of each target
// face on one plane, while each other face keeps its corners where they are
// across its plane (it may move and turn, not bend).
//
// Each face has a plane, fitted by least squares to its corners. What is
// asked of the moves d (3 for each free point) and of each plane's turn
// (a, b: its normal n leaning by a t1 + b t2, t1 and t2 across it), taken
// to first order, is linear: for each corner i of a face f,
//     n . (d_i - mean_f d) + a_f t1 . (x_i - mean_f x) + b_f t2 . (x_i - mean_f x) = k_fi
// where k_fi is minus the corner's distance from the plane for a target (a
// bent face made flat) and zero for another face (its bend kept, though it
// may move and turn). The moves that meet it best, and of those the
// smallest, are one sparse linear least-squares solve:
//     minimize  sum over rows of w_f^2 (row - k_fi)^2  +  lambda (|d|^2 + |a, b|^2)
// a few proximal steps (the same solve, lambda pulling towards the last
// result instead of none) taking lambda's bias away, plus a lasting cost
// of each point's move across the mean normal of the targets it is a
// corner of (a slide along their planes flattens nothing and would
// otherwise come almost free). The planes are then
// fitted again to the moved corners and the moves solved again, until the
// targets lie on their planes: planes and points in turn, as form-finding
// does.
#pragma once

#include <Eigen/Core>

#include <vector>

namespace stand_in {

struct MoveFace {
    std::vector<int> corners;  // points, in the face's order; a point may come twice
    bool target = false;       // to be made flat; otherwise to keep its bend
};

struct MoveProblem {
    // The points: those below free_count may move, the others stay.
    std::vector<Eigen::Vector3d> points;
    int free_count = 0;
    std::vector<MoveFace> faces;
};

struct MoveSolution {
    std::vector<Eigen::Vector3d> moves;  // one for each free point
    // For each face, how far its corners are, after the moves, from lying on
    // one plane (a target) or from the bend it had (another face): the
    // largest difference along its plane's normal.
    std::vector<double> misfit;
    // For each face, whether it has a plane at all (its corners do not lie
    // on one line); a face without one asks nothing of the moves.
    std::vector<bool> has_plane;
};

MoveSolution solve_moves(const MoveProblem& problem);

// The face's least-squares plane through the given corners: its unit normal,
// or zero where they lie on one line (or on one point).
Eigen::Vector3d fitted_normal(const std::vector<Eigen::Vector3d>& corners);

}  // namespace stand_in
