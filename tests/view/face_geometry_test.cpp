// What the page shows of a found face beyond its deviation: each corner's
// signed distance from the plane of the first three, and the plane that
// fits its corners best, along whose normal the page looks at it.
#include "findings.h"
#include "host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

Surface* add_face(stand_in::Scene& scene, const std::vector<Vertex>& corners)
{
    return scene.add_surface(scene.world(), 0, corners);
}

TEST(CornerDistances, AreSignedByTheSideOfThePlaneOfTheFirstThree)
{
    struct Case {
        const char* name;
        std::vector<Vertex> corners;
        std::vector<double> distances;  // empty: no plane
    } cases[] = {
        {"lifted", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.25f}}, {0, 0, 0, 0.25}},
        {"lowered", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, -0.25f}}, {0, 0, 0, -0.25}},
        // Wound the other way round, the plane's normal turns and so do the signs.
        {"wound_back", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0.5f}}, {0, 0, 0, -0.5}},
        {"both_sides", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, -0.5f}, {0, 1, 0.125f}}, {0, 0, 0, -0.5, 0.125}},
        {"tilted", {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}}, {0, 0, 0, std::sqrt(0.5)}},
        {"collinear_first_three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {}},
        {"two_corners", {{0, 0, 0}, {1, 0, 0}}, {}},
    };
    for (const Case& c : cases) {
        stand_in::Scene scene;
        const std::vector<double> got = stand_in::corner_distances(add_face(scene, c.corners));
        ASSERT_EQ(got.size(), c.distances.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], c.distances[i], 1e-15) << c.name << " corner " << i + 1;
    }
}

TEST(CornerDistances, OfACornerThatIsNotANumberIsNotANumber)
{
    stand_in::Scene scene;
    const std::vector<double> got =
        stand_in::corner_distances(add_face(scene, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, nan, 3}}));
    ASSERT_EQ(got.size(), 4u);
    EXPECT_TRUE(std::isnan(got[3]));
    EXPECT_EQ(got[2], 0);
}

TEST(BestFittingPlane, IsFaceOnAndOnTheSideTheFaceFaces)
{
    struct Case {
        const char* name;
        std::vector<Vertex> corners;
        Eigen::Vector3d normal;  // expected, of length 1
    } cases[] = {
        {"flat_square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 0, 1}},
        {"flat_square_wound_back", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {0, 0, -1}},
        // Corners 1 to 3 nearly on a line across the face: their plane stands on
        // edge to it, the fitted one lies along it.
        {"first_three_across", {{10, 0, 0}, {10.5f, 0, 0.05f}, {11, 0, 0}, {11, 1, 0}, {10, 1, 0}}, {0, 0, 1}},
        // A crown of six corners up and down: the plane through their middle.
        {"crown",
         {{1, 0, 0.2f}, {0.5f, 0.866f, -0.2f}, {-0.5f, 0.866f, 0.2f}, {-1, 0, -0.2f}, {-0.5f, -0.866f, 0.2f},
          {0.5f, -0.866f, -0.2f}},
         {0, 0, 1}},
    };
    for (const Case& c : cases) {
        stand_in::Scene scene;
        const std::optional<stand_in::FittedPlane> got = stand_in::best_fitting_plane(add_face(scene, c.corners));
        ASSERT_TRUE(got) << c.name;
        EXPECT_NEAR(got->normal.dot(c.normal), 1, 1e-3) << c.name << ": " << got->normal.transpose();
        EXPECT_NEAR(got->normal.norm(), 1, 1e-12) << c.name;
    }
}

TEST(BestFittingPlane, OfAFoldedFaceHasTheLeastSumOfSquaredDistances)
{
    // A square folded along its diagonal: no plane through the corners' mean
    // (directions spread evenly over a sphere) fits them better, and it faces
    // the side the square's winding says.
    stand_in::Scene scene;
    const std::vector<Vertex> corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    const std::optional<stand_in::FittedPlane> got = stand_in::best_fitting_plane(add_face(scene, corners));
    ASSERT_TRUE(got);
    const auto squared_distances = [&](const Eigen::Vector3d& normal) {
        double sum = 0;
        for (const Vertex& v : corners)
            sum += std::pow((Eigen::Vector3d(v.x, v.y, v.z) - got->centre).dot(normal), 2);
        return sum;
    };
    const double fitted = squared_distances(got->normal);
    const int directions = 2000;
    for (int i = 0; i < directions; ++i) {
        const double z = 1 - 2 * (i + 0.5) / directions, r = std::sqrt(1 - z * z), turn = i * 2.399963229728653;
        EXPECT_LE(fitted, squared_distances(Eigen::Vector3d(r * std::cos(turn), r * std::sin(turn), z)) + 1e-12);
    }
    EXPECT_GT(got->normal.z(), 0);
}

TEST(BestFittingPlane, OfABowTieFacesTheSideOfItsFirstThreeCorners)
{
    // Its halves wind opposite ways, so the order of its corners says nothing of a side.
    stand_in::Scene scene;
    const std::optional<stand_in::FittedPlane> got =
        stand_in::best_fitting_plane(add_face(scene, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}));
    ASSERT_TRUE(got);
    EXPECT_NEAR(got->normal.z(), 1, 1e-12);
    EXPECT_TRUE(got->centre.isApprox(Eigen::Vector3d(0.5, 0.5, 0)));
}

TEST(BestFittingPlane, NoneForTooFewCornersOrOneThatIsNotFinite)
{
    stand_in::Scene scene;
    EXPECT_FALSE(stand_in::best_fitting_plane(add_face(scene, {{0, 0, 0}, {1, 0, 0}})));
    EXPECT_FALSE(stand_in::best_fitting_plane(add_face(scene, {{0, 0, 0}, {1, 0, 0}, {1, nan, 0}, {0, 1, 0}})));
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(stand_in::best_fitting_plane(add_face(scene, {{0, 0, 0}, {1, 0, 0}, {infinity, 1, 0}})));
}

}  // namespace
