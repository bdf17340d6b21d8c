// What decides whether found surfaces fail --check, and where outputs may
// go: surface keys that survive edits elsewhere in a file, the baseline, the
// threshold, and the outputs refused before a scene is read.
#include "baseline.h"
#include "check_policy.h"
#include "host.h"
#include "obj_reader.h"
#include "output_paths.h"
#include "scene_report.h"
#include "surface_key.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

using stand_in::Host;

namespace {

// The keys of every surface of an OBJ text, in file order.
std::vector<std::string> keys_of(const std::string& text)
{
    Host host;
    std::string error, warning;
    EXPECT_TRUE(stand_in::read_obj_text(text, "k.obj", host.scene, error, warning)) << error;
    std::vector<std::string> keys;
    for (const Surface* surface : host.scene.surfaces())
        keys.push_back(stand_in::surface_key(stand_in::host_surface(surface)->owner->name, surface));
    return keys;
}

const std::string quads = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.5\no a\nf 1 2 3 4\nf 4 3 2 1\no b\nf 1 2 3 4\n";

TEST(SurfaceKey, StaysWhenLinesAndFacesAreAddedAbove)
{
    const std::vector<std::string> before = keys_of(quads);
    // Comments, a vertex and a face above; the faces' lines and numbers change.
    const size_t faces = quads.find("o a");
    const std::vector<std::string> after =
        keys_of("# new\n# lines\n" + quads.substr(0, faces) + "v 5 5 5\no a\nf 1 2 5\n" + quads.substr(faces));
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end()), before);
}

// Another object, another corner order or a corner moved by one bit make
// another key.
TEST(SurfaceKey, DiffersForAnotherObjectOrderOrCoordinate)
{
    const std::vector<std::string> keys = keys_of(quads);
    EXPECT_NE(keys[0], keys[1]);  // the same corners in reverse order
    EXPECT_NE(keys[0], keys[2]);  // the same corners in object b
    const std::string nudged = keys_of("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.50000006\no a\nf 1 2 3 4\n")[0];
    EXPECT_NE(keys[0], nudged);
    EXPECT_EQ(keys[0].size(), 16u);
}

class BaselineFile : public testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path); }

    bool load(const std::string& text)
    {
        std::ofstream(path) << text;
        return baseline.load(path.string(), error);
    }

    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("orrim_baseline_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json");
    stand_in::Baseline baseline;
    std::string error;
};

TEST_F(BaselineFile, HoldsEachSceneAndKeyOfAnEarlierReport)
{
    ASSERT_TRUE(load(R"({"scene":"a.obj","message":"m","select_mode":"surface","found":2,"surfaces":[{"key":"k1"},{"key":"k2"}]}
{"scene":"gone.obj","error":"cannot read"}

{"scene":null,"message":null,"select_mode":"surface","found":1,"surfaces":[{"key":"k3"}]}
)")) << error;
    EXPECT_TRUE(baseline.holds("a.obj", "k1"));
    EXPECT_TRUE(baseline.holds("a.obj", "k2"));
    EXPECT_TRUE(baseline.holds("", "k3"));  // the built-in scene
    EXPECT_FALSE(baseline.holds("b.obj", "k1"));
    EXPECT_FALSE(baseline.holds("a.obj", "k3"));
    // The same scene, spelled another way.
    EXPECT_TRUE(baseline.holds("./a.obj", "k1"));
    EXPECT_TRUE(baseline.holds("sub/../a.obj", "k2"));
    EXPECT_FALSE(baseline.holds("sub/a.obj", "k1"));
}

TEST_F(BaselineFile, RefusesWhatIsNoReportWithKeys)
{
    const char* const not_reports[] = {
        "not json\n",
        "[1, 2]\n",
        R"({"scene":"a.obj","surfaces":[{"object":"a","face":1}]})" "\n",  // a report from before keys
    };
    for (const char* text : not_reports) {
        stand_in::Baseline fresh;
        std::ofstream(path) << "{\"scene\":\"ok.obj\",\"surfaces\":[]}\n" << text;
        EXPECT_FALSE(fresh.load(path.string(), error)) << text;
        EXPECT_NE(error.find(":2 is not a line of an orrim report"), std::string::npos) << error;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(baseline.load(path.string(), error));
    EXPECT_NE(error.find("cannot read the baseline"), std::string::npos) << error;
}

// A scene with four found surfaces: which count for --check under each policy.
TEST(CheckPolicy, CountsNewSurfacesAboveTheThreshold)
{
    stand_in::SceneReport report;
    report.scene_file = "s.obj";
    const double nan = std::numeric_limits<double>::quiet_NaN();
    report.found = {{nullptr, "a", 1, 1, 0.5, 0, "old", {}},
                    {nullptr, "a", 2, 2, 0.001, 0, "small", {}},
                    {nullptr, "a", 3, 3, std::nullopt, std::nullopt, "no_plane", {}},
                    {nullptr, "a", 4, 4, nan, std::nullopt, "nan", {}}};
    const std::string baseline_file = (std::filesystem::temp_directory_path() / "orrim_policy_baseline.json").string();
    std::ofstream(baseline_file) << R"({"scene":"s.obj","surfaces":[{"key":"old"}]})" "\n";
    stand_in::Baseline baseline;
    std::string error;
    ASSERT_TRUE(baseline.load(baseline_file, error)) << error;
    std::filesystem::remove(baseline_file);

    struct Case {
        const char* name;
        stand_in::CheckPolicy policy;
        std::size_t counted;
    };
    const Case cases[] = {
        {"every surface", {}, 4},
        {"new ones", {&baseline, std::nullopt}, 3},
        {"above 0.01: no plane and nan count too", {nullptr, 0.01}, 3},
        {"above 0.001 is strictly above", {nullptr, 0.001}, 3},
        {"above 0.0001", {nullptr, 0.0001}, 4},
        {"new and above 0.01", {&baseline, 0.01}, 2},
        {"above 1", {nullptr, 1.0}, 2},
    };
    for (const Case& c : cases) {
        stand_in::SceneReport copy = report;
        EXPECT_EQ(stand_in::apply_check_policy(c.policy, copy), c.counted) << c.name;
        EXPECT_EQ(copy.found[0].is_new, c.policy.baseline ? std::optional<bool>(false) : std::nullopt) << c.name;
        EXPECT_EQ(copy.found[1].is_new, c.policy.baseline ? std::optional<bool>(true) : std::nullopt) << c.name;
    }
}

struct GuardCase {
    const char* name;
    std::vector<stand_in::OutputPath> outputs;
    const char* scene;    // a scene file of the run, or nullptr
    const char* refused;  // what the error says, or nullptr when allowed
};

TEST(OutputGuard, RefusesOutputsOverScenesAndSharedPaths)
{
    const std::string folder = (std::filesystem::temp_directory_path() / "orrim_guard_test").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/sub");
    std::ofstream(folder + "/model.obj") << "v 0 0 0\n";
    std::filesystem::create_symlink("model.obj", folder + "/link.txt");
    const std::string model = folder + "/model.obj";
    const GuardCase cases[] = {
        {"report named like a scene", {{"--report", folder + "/new.OBJ", false}}, nullptr, "names a scene file (.obj)"},
        {"an output that may be a scene", {{"--fix", folder + "/fixed.obj", true}}, nullptr, nullptr},
        {"two outputs, one path", {{"--report", "-", false}, {"--svg", "-", false}}, nullptr, "--report and --svg name the same file"},
        {"two paths to one new file", {{"--report", folder + "/r.json", false}, {"--svg", folder + "/sub/../r.json", false}}, nullptr,
         "name the same file"},
        {"the scene itself", {{"--fix", model, true}}, model.c_str(), "names the scene file"},
        // Refused as a link to a model before it is compared with the scenes.
        {"a link to the scene", {{"--svg", folder + "/link.txt", false}}, model.c_str(), "names a scene file (.obj)"},
        {"a link to the scene, for the one output that may be a model", {{"--fix", folder + "/link.txt", true}},
         model.c_str(), "names the scene file"},
        {"another way to the scene", {{"--fix", folder + "/sub/../model.obj", true}}, model.c_str(), "names the scene file"},
        {"a scene not read yet that will not exist", {{"--report", folder + "/r.json", false}}, "r.json", nullptr},
        {"beside the scene", {{"--report", folder + "/model.json", false}}, model.c_str(), nullptr},
    };
    for (const GuardCase& c : cases) {
        const stand_in::OutputGuard guard(c.outputs);
        std::string error = guard.check_outputs();
        if (error.empty() && c.scene != nullptr)
            error = guard.check_scene(c.scene);
        if (c.refused == nullptr)
            EXPECT_EQ(error, "") << c.name;
        else
            EXPECT_NE(error.find(c.refused), std::string::npos) << c.name << ": " << error;
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
