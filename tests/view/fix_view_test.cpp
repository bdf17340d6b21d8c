// The page of a fixed model: the faces the fix wrote in each found face's
// place, found in the fixed scene, and what the page is told of them.
#include "fix_view.h"
#include "host.h"
#include "obj_reader.h"
#include "scene_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using stand_in::SurfaceFix;

void read(const std::string& text, stand_in::Scene& scene)
{
    std::string error, warning;
    ASSERT_TRUE(stand_in::read_obj_text(text, "test.obj", scene, error, warning)) << error;
}

SurfaceFix fix_of(SurfaceFix::Done done, int pieces, const std::string& reason)
{
    SurfaceFix fix;
    fix.done = done;
    fix.pieces = pieces;
    fix.reason = reason;
    return fix;
}

// A scene of a plain triangle, a bent quad and a pentagon whose corners 1 to
// 3 lie on one line, the last two found, and what the fix did to them.
struct FixedScene {
    stand_in::Scene scene, fixed;
    stand_in::SceneReport report;

    FixedScene(const std::string& fixed_text, std::vector<SurfaceFix> fixes)
    {
        // Seven vertices shared by both scenes, so a face's vertex numbers mean the same corners
        // in the original and the fixed one; vertex 3 is lifted to bend the quad, and vertices 2,
        // 5 and 6 lie on the x axis.
        const std::string vertices = "v 0 0 0\nv 1 0 0\nv 1 1 0.25\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 3 1 0\n";
        read(vertices + "f 1 2 4\nf 1 2 3 4\nf 2 5 6 7 3\n", scene);
        read(vertices + fixed_text, fixed);
        const std::vector<Surface*> surfaces = scene.surfaces();
        // Only the quad and the pentagon are reported found; the plain triangle at surfaces[0] is
        // not, so the fix must leave it as it was.
        report.found = {{surfaces[1], "", 2, 9, 0.25, 3, 0, {}}, {surfaces[2], "", 3, 10, {}, {}, 0, {}}};
        stand_in::FixSummary summary;
        summary.surfaces = std::move(fixes);
        report.fix = summary;
    }
};

TEST(FixView, FindsTheFacesWrittenInEachFoundFacesPlace)
{
    // The plain triangle stays first, the quad becomes two triangles, and the pentagon is written
    // starting at its second corner.
    FixedScene split_and_turned("f 1 2 4\nf 1 2 4\nf 2 3 4\nf 5 6 7 3 2\n",
                                {fix_of(SurfaceFix::Done::split, 2, ""), fix_of(SurfaceFix::Done::turned, 1, "")});
    std::vector<std::vector<std::uint32_t>> faces;
    std::string error;
    ASSERT_TRUE(stand_in::faces_in_fixed_scene(split_and_turned.scene.surfaces(), split_and_turned.report,
                                               split_and_turned.fixed.surfaces(), faces, error))
        << error;
    // Indices into the fixed scene's surfaces, counted from zero: index 0 is the untouched
    // triangle, so the quad's pieces are 1 and 2 and the turned pentagon is 3.
    EXPECT_EQ(faces, (std::vector<std::vector<std::uint32_t>>{{1, 2}, {3}}));

    const std::vector<Surface*> fixed = split_and_turned.fixed.surfaces();
    const auto& report = split_and_turned.report;
    const nlohmann::ordered_json quad = stand_in::fixed_face_json(report.found[0].surface, report.fix->surfaces[0],
                                                                  faces[0], fixed);
    // Pieces are given by the vertex numbers as the OBJ text writes them.
    EXPECT_EQ(quad.dump(), R"({"pieces":[[1,2,4],[2,3,4]]})");
    const nlohmann::ordered_json pentagon = stand_in::fixed_face_json(report.found[1].surface,
                                                                      report.fix->surfaces[1], faces[1], fixed);
    // The turned pentagon 5 6 7 3 2 begins at the original's second corner, vertex 5, as "start" 2
    // reports.
    EXPECT_EQ(pentagon.dump(), R"({"start":2})");
}

TEST(FixView, SaysSoWhenTheFixedSceneDoesNotLineUp)
{
    // The pentagon is marked not fixed, so its face must come back unchanged.
    const std::vector<SurfaceFix> fixes = {fix_of(SurfaceFix::Done::split, 2, ""),
                                           fix_of(SurfaceFix::Done::not_fixed, 1, "x")};
    const struct Case {
        const char* name;
        const char* fixed_text;
    } cases[] = {
        {"a piece fewer", "f 1 2 4\nf 1 2 4\nf 2 5 6 7 3\n"},
        {"a face more", "f 1 2 4\nf 1 2 4\nf 2 3 4\nf 2 5 6 7 3\nf 1 2 3\n"},
        {"a plain face changed", "f 1 2 4 3\nf 1 2 4\nf 2 3 4\nf 2 5 6 7 3\n"},
        {"a face left with a corner fewer", "f 1 2 4\nf 1 2 4\nf 2 3 4\nf 2 5 6 7\n"},
    };
    for (const Case& c : cases) {
        // Each case reads both scenes afresh, so no case sees another's faces.
        FixedScene scene(c.fixed_text, fixes);
        std::vector<std::vector<std::uint32_t>> faces;
        std::string error;
        EXPECT_FALSE(stand_in::faces_in_fixed_scene(scene.scene.surfaces(), scene.report, scene.fixed.surfaces(),
                                                    faces, error))
            << c.name;
        // A refusal must always say why.
        EXPECT_NE(error, "") << c.name;
    }
}

}  // namespace
