#include "plane_moves.h"

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>
#include <Eigen/SparseCholesky>

#include <algorithm>
#include <cmath>

namespace stand_in {

namespace {

using Eigen::Matrix3d;
using Eigen::Vector3d;

// A target's rows weigh less than those of the faces around it, which must
// stay as they are: where the two cannot both be met, the target gives way,
// and is found still bent.
constexpr double target_weight = 1.0;
constexpr double kept_weight = 2.0;
// The pull towards the last result: small against the rows (whose weights
// are about 1), large enough that the solve stays well conditioned where a
// point may slide along every plane it is on.
constexpr double pull = 1e-8;
// A move along the bent faces' planes at a point flattens nothing there (to
// first order) and slides the point where it need not go: it weighs as
// much as a row, and is not taken back by the proximal steps.
constexpr double sideways_weight = 1.0;
constexpr int proximal_steps = 3;
// Planes fitted again at most this often, while a target's corners still lie
// farther than this from one plane.
constexpr int most_plane_fits = 4;
constexpr double flat_enough = 1e-10;
// Up to this many unknowns a dense solve; above it, a sparse one.
constexpr int largest_dense = 100;

// A plane is taken only from corners that span one: the second spread at
// least this share of the first (in squared lengths).
constexpr double least_spread = 1e-12;

// A face's plane where its corners are now: its normal, two directions
// across it, and each corner's place across it from the corners' mean.
struct FacePlane {
    bool exists = false;
    Vector3d normal = Vector3d::Zero();
    Vector3d across[2];
    std::vector<Eigen::Vector2d> spread;
};

Vector3d mean_of(const std::vector<Vector3d>& corners)
{
    Vector3d sum = Vector3d::Zero();
    for (const Vector3d& corner : corners)
        sum += corner;
    return sum / double(corners.size());
}

std::vector<Vector3d> corner_positions(const MoveFace& face, const std::vector<Vector3d>& points,
                                       const std::vector<Vector3d>& moves)
{
    std::vector<Vector3d> corners;
    corners.reserve(face.corners.size());
    for (int point : face.corners)
        corners.push_back(points[size_t(point)] +
                          (size_t(point) < moves.size() ? moves[size_t(point)] : Vector3d::Zero()));
    return corners;
}

FacePlane fit_plane(const std::vector<Vector3d>& corners)
{
    FacePlane plane;
    plane.normal = fitted_normal(corners);
    plane.exists = plane.normal.squaredNorm() > 0;
    if (!plane.exists)
        return plane;
    plane.across[0] = plane.normal.unitOrthogonal();
    plane.across[1] = plane.normal.cross(plane.across[0]);
    const Vector3d mean = mean_of(corners);
    for (const Vector3d& corner : corners)
        plane.spread.emplace_back(plane.across[0].dot(corner - mean), plane.across[1].dot(corner - mean));
    return plane;
}

// What the rows of a face ask of each corner, along its normal: for a target,
// its distance from the plane, made up; for another face, nothing.
std::vector<double> wanted_offsets(const MoveFace& face, const Vector3d& normal, const std::vector<Vector3d>& points)
{
    std::vector<double> wanted(face.corners.size(), 0.0);
    if (!face.target)
        return wanted;
    std::vector<Vector3d> corners;
    for (int point : face.corners)
        corners.push_back(points[size_t(point)]);
    const Vector3d mean = mean_of(corners);
    for (size_t i = 0; i < corners.size(); ++i)
        wanted[i] = -normal.dot(corners[i] - mean);
    return wanted;
}

// The normal equations, A^T A and A^T b, of all faces' rows: the unknowns
// are the free points' moves (3 each), then each face's turn (2 each). Added
// block by block into whatever holds them.
template <typename Add>
void add_rows(const MoveProblem& problem, const std::vector<FacePlane>& planes, Eigen::VectorXd& right, Add add)
{
    const int turns = 3 * problem.free_count;
    right.setZero(turns + 2 * int(problem.faces.size()));
    for (size_t f = 0; f < problem.faces.size(); ++f) {
        const FacePlane& plane = planes[f];
        if (!plane.exists)
            continue;
        const MoveFace& face = problem.faces[f];
        const double weight = face.target ? target_weight : kept_weight;
        const double squared = weight * weight;
        const Vector3d& n = plane.normal;
        const Matrix3d outer = n * n.transpose();
        const double share = 1.0 / double(face.corners.size());
        const std::vector<double> wanted = wanted_offsets(face, n, problem.points);
        const int turn = turns + 2 * int(f);
        Eigen::Matrix2d spread = Eigen::Matrix2d::Zero();
        for (size_t j = 0; j < face.corners.size(); ++j) {
            spread += plane.spread[j] * plane.spread[j].transpose();
            right.segment<2>(turn) += squared * wanted[j] * plane.spread[j];
            const int a = face.corners[j];
            if (a >= problem.free_count)
                continue;
            right.segment<3>(3 * a) += squared * wanted[j] * n;
            // The mean of the spread is nothing: a move couples to the turn
            // through its own corner's place alone.
            const Eigen::Matrix<double, 3, 2> coupling = squared * n * plane.spread[j].transpose();
            add(3 * a, turn, coupling);
            add(turn, 3 * a, Eigen::Matrix<double, 2, 3>(coupling.transpose()));
            for (size_t k = 0; k < face.corners.size(); ++k) {
                const int b = face.corners[k];
                if (b < problem.free_count)
                    add(3 * a, 3 * b, Matrix3d(squared * ((j == k ? 1.0 : 0.0) - share) * outer));
            }
        }
        add(turn, turn, Eigen::Matrix2d(squared * spread));
    }
}

// Solves (A^T A + pull I) u = A^T b + pull u_last a few times over, each
// from the last: towards the smallest moves that meet the rows best.
template <typename Solver>
Eigen::VectorXd proximal_solve(const Solver& solver, const Eigen::VectorXd& right)
{
    Eigen::VectorXd unknowns = Eigen::VectorXd::Zero(right.size());
    for (int step = 0; step < proximal_steps; ++step)
        unknowns = solver.solve(right + pull * unknowns);
    return unknowns;
}

// Each free point's direction of move: the mean of the normals of the
// targets it is a corner of, each turned to the first one's side; zero
// where the point is on no target.
std::vector<Vector3d> move_directions(const MoveProblem& problem, const std::vector<FacePlane>& planes)
{
    std::vector<Vector3d> directions(size_t(problem.free_count), Vector3d::Zero());
    for (size_t f = 0; f < problem.faces.size(); ++f) {
        if (!problem.faces[f].target || !planes[f].exists)
            continue;
        for (int point : problem.faces[f].corners) {
            if (point >= problem.free_count)
                continue;
            Vector3d& direction = directions[size_t(point)];
            direction += direction.dot(planes[f].normal) < 0 ? Vector3d(-planes[f].normal) : planes[f].normal;
        }
    }
    for (Vector3d& direction : directions)
        if (direction.squaredNorm() > 0)
            direction.normalize();
    return directions;
}

// The lasting cost of each free point's move across its direction.
template <typename Add>
void add_sideways(const MoveProblem& problem, const std::vector<FacePlane>& planes, Add add)
{
    const std::vector<Vector3d> directions = move_directions(problem, planes);
    for (int p = 0; p < problem.free_count; ++p) {
        const Vector3d& m = directions[size_t(p)];
        if (m.squaredNorm() > 0)
            add(3 * p, 3 * p, Matrix3d(sideways_weight * (Matrix3d::Identity() - m * m.transpose())));
    }
}

using SparseSolver = Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>;

// The sparse normal matrix of one group's solves, and its factorisation.
// The planes change from one fit to the next, the faces and points do not,
// so the entries come in the same order at the same places: the matrix is
// made from them once, and later fits add each entry straight into its
// place, in the same order (so the sums are the same to the last bit), and
// factorise anew without ordering and analysing the pattern again (the
// larger part of a factorisation's time). Entries that do not come as they
// did (one that came to exactly zero) make the matrix anew.
class SparseNormal {
public:
    // Before each fit's entries: into their places when the matrix was made
    // before, else as triplets.
    void start(int size)
    {
        size_ = size;
        next_ = 0;
        in_place_ = !places_.empty() && !differs_;
        differs_ = false;
        entries_.clear();
        if (in_place_)
            std::fill(matrix_.valuePtr(), matrix_.valuePtr() + matrix_.nonZeros(), 0.0);
    }

    void add(int row, int column, double value)
    {
        if (!in_place_) {
            entries_.emplace_back(row, column, value);
        } else if (!differs_ && next_ < places_.size() && rows_[next_] == row && columns_[next_] == column) {
            matrix_.valuePtr()[places_[next_++]] += value;
        } else {
            differs_ = true;
        }
    }

    // False when the entries did not come as before: start again, and add
    // them again.
    bool took_all() const { return !in_place_ || (!differs_ && next_ == places_.size()); }

    const SparseSolver& factorize()
    {
        if (in_place_) {
            solver_.factorize(matrix_);
            return solver_;
        }
        matrix_.resize(size_, size_);
        matrix_.setFromTriplets(entries_.begin(), entries_.end());
        rows_.clear();
        columns_.clear();
        places_.clear();
        for (const Eigen::Triplet<double>& entry : entries_) {
            rows_.push_back(entry.row());
            columns_.push_back(entry.col());
            const int* inner = matrix_.innerIndexPtr();
            const int* first = inner + matrix_.outerIndexPtr()[entry.col()];
            const int* last = inner + matrix_.outerIndexPtr()[entry.col() + 1];
            places_.push_back(std::size_t(std::lower_bound(first, last, entry.row()) - inner));
        }
        solver_.compute(matrix_);
        return solver_;
    }

private:
    int size_ = 0;
    Eigen::SparseMatrix<double> matrix_;
    std::vector<Eigen::Triplet<double>> entries_;
    std::vector<int> rows_, columns_;
    std::vector<std::size_t> places_;
    std::size_t next_ = 0;
    bool in_place_ = false, differs_ = false;
    SparseSolver solver_;
};

// Adds the rows of all faces, the sideways cost and the pull, entry by
// entry, leaving out entries of exactly zero.
void add_entries(const MoveProblem& problem, const std::vector<FacePlane>& planes, Eigen::VectorXd& right,
                 int size, SparseNormal& normal)
{
    add_rows(problem, planes, right, [&normal](int row, int column, const auto& block) {
        for (int r = 0; r < block.rows(); ++r)
            for (int c = 0; c < block.cols(); ++c)
                if (block(r, c) != 0)
                    normal.add(row + r, column + c, block(r, c));
    });
    add_sideways(problem, planes, [&normal](int row, int column, const Matrix3d& block) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                if (block(r, c) != 0)
                    normal.add(row + r, column + c, block(r, c));
    });
    for (int i = 0; i < size; ++i)
        normal.add(i, i, pull);
}

Eigen::VectorXd solve_once(const MoveProblem& problem, const std::vector<FacePlane>& planes, SparseNormal& normal)
{
    const int size = 3 * problem.free_count + 2 * int(problem.faces.size());
    Eigen::VectorXd right;
    if (size <= largest_dense) {
        Eigen::MatrixXd dense = Eigen::MatrixXd::Zero(size, size);
        add_rows(problem, planes, right, [&dense](int row, int column, const auto& block) {
            dense.block(row, column, block.rows(), block.cols()) += block;
        });
        add_sideways(problem, planes, [&dense](int row, int column, const Matrix3d& block) {
            dense.block<3, 3>(row, column) += block;
        });
        dense.diagonal().array() += pull;
        return proximal_solve(Eigen::LDLT<Eigen::MatrixXd>(dense), right);
    }
    normal.start(size);
    add_entries(problem, planes, right, size, normal);
    if (!normal.took_all()) {
        normal.start(size);
        add_entries(problem, planes, right, size, normal);
    }
    return proximal_solve(normal.factorize(), right);
}

std::vector<FacePlane> fit_planes(const MoveProblem& problem, const std::vector<Vector3d>& moves)
{
    std::vector<FacePlane> planes;
    planes.reserve(problem.faces.size());
    for (const MoveFace& face : problem.faces)
        planes.push_back(fit_plane(corner_positions(face, problem.points, moves)));
    return planes;
}

// Each corner's distance from the face's plane, with its normal turned to
// the given side.
std::vector<double> offsets(const std::vector<Vector3d>& corners, const FacePlane& plane, const Vector3d& side)
{
    const Vector3d normal = plane.normal.dot(side) < 0 ? Vector3d(-plane.normal) : plane.normal;
    const Vector3d mean = mean_of(corners);
    std::vector<double> distances;
    for (const Vector3d& corner : corners)
        distances.push_back(normal.dot(corner - mean));
    return distances;
}

// How far a target's moved corners lie from one plane, or how far another
// face's moved corners lie from where they were across its plane: the
// largest difference.
double misfit(const MoveFace& face, const std::vector<Vector3d>& points, const std::vector<Vector3d>& moves,
              const FacePlane& now)
{
    const std::vector<Vector3d> moved = corner_positions(face, points, moves);
    if (!now.exists)
        return face.target ? HUGE_VAL : 0;
    const std::vector<double> distances = offsets(moved, now, now.normal);
    std::vector<double> before(distances.size(), 0.0);
    if (!face.target) {
        const std::vector<Vector3d> original = corner_positions(face, points, {});
        const FacePlane then = fit_plane(original);
        if (!then.exists)
            return 0;
        before = offsets(original, then, now.normal);
    }
    double largest = 0;
    for (size_t i = 0; i < distances.size(); ++i)
        largest = std::max(largest, std::fabs(distances[i] - before[i]));
    return largest;
}

}  // namespace

Vector3d fitted_normal(const std::vector<Vector3d>& corners)
{
    const Vector3d mean = mean_of(corners);
    Matrix3d spread = Matrix3d::Zero();
    for (const Vector3d& corner : corners)
        spread += (corner - mean) * (corner - mean).transpose();
    const Eigen::SelfAdjointEigenSolver<Matrix3d> eigen(spread);
    const Vector3d values = eigen.eigenvalues();  // increasing
    if (!(values(2) > 0) || !(values(1) > least_spread * values(2)))
        return Vector3d::Zero();
    return eigen.eigenvectors().col(0).normalized();
}

MoveSolution solve_moves(const MoveProblem& problem)
{
    MoveSolution solution;
    solution.moves.assign(size_t(problem.free_count), Vector3d::Zero());
    std::vector<FacePlane> planes = fit_planes(problem, solution.moves);
    SparseNormal normal;
    for (int fit = 0;; ++fit) {
        const Eigen::VectorXd unknowns = solve_once(problem, planes, normal);
        for (int p = 0; p < problem.free_count; ++p)
            solution.moves[size_t(p)] = unknowns.segment<3>(3 * p);
        planes = fit_planes(problem, solution.moves);
        double worst = 0;
        for (size_t f = 0; f < problem.faces.size(); ++f)
            if (problem.faces[f].target && planes[f].exists)
                worst = std::max(worst, misfit(problem.faces[f], problem.points, solution.moves, planes[f]));
        if (worst <= flat_enough || fit + 1 == most_plane_fits)
            break;
    }
    for (size_t f = 0; f < problem.faces.size(); ++f) {
        solution.has_plane.push_back(planes[f].exists);
        solution.misfit.push_back(misfit(problem.faces[f], problem.points, solution.moves, planes[f]));
    }
    return solution;
}

}  // namespace stand_in
