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

#include <algorithm>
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
    for (const Surface* surface : host.scene.surfaces()) {
        const std::string& object = stand_in::host_surface(surface)->owner->name;
        keys.push_back(stand_in::key_text(stand_in::surface_key(object, surface)));
    }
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

// Keys are written into baselines that CI jobs keep for months, on other
// machines: the same surfaces must give the same keys in every build.
TEST(SurfaceKey, IsTheSameInEveryBuild)
{
    EXPECT_EQ(keys_of(quads), (std::vector<std::string>{"42e4a51eb2e62cee", "7fd69b99b0b852be", "400ec49cfc23307b"}));
}

// A folder of its own for each test, holding the baseline file and the
// scene files it names; removed afterwards.
class BaselineFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("orrim_baseline_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "models");
        path = folder / "baseline.txt";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    bool load(const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
        return baseline.load(path.string(), error);
    }

    // A scene file that exists, by its absolute path.
    std::string scene(const std::string& name)
    {
        std::ofstream(folder / name) << "v 0 0 0\n";
        return (folder / name).string();
    }

    std::filesystem::path folder, path;
    stand_in::Baseline baseline;
    std::string error;
};

using Newness = std::vector<bool>;

const char* const compact_baseline = "orrim baseline 1\n"
                                     "# a comment\n"
                                     "scene models/a.obj\n"
                                     "000000000000000a 2\n"
                                     "000000000000000b\n"
                                     "\n"
                                     "scene\n"
                                     "000000000000000c\n";

// A key holds as many surfaces as the scene had: a copy beyond them is new,
// wherever in the file it is; a key the scene never had is new.
TEST_F(BaselineFile, CountsEachKeyOfEachScene)
{
    ASSERT_TRUE(load(compact_baseline)) << error;
    const std::string a = scene("models/a.obj");
    baseline.start_run({a, ""});
    EXPECT_EQ(baseline.match(a, {0xa, 0xb, 0xa, 0xa, 0xb, 0xc}),
              (Newness{false, false, false, true, true, true}));
    EXPECT_EQ(baseline.match("", {0xc, 0xa}), (Newness{false, true}));  // built-in
    EXPECT_EQ(baseline.surfaces(), 4u);
    EXPECT_EQ(baseline.gone(), 0u);
}

// A baseline put together by hand, a scene twice and keys out of order,
// reads as the one --write-baseline would write.
TEST_F(BaselineFile, ReadsScenesAndKeysInAnyOrder)
{
    ASSERT_TRUE(load("orrim baseline 1\n"
                     "scene models/a.obj\n000000000000000b\n000000000000000a\n"
                     "scene\n000000000000000c\n"
                     "scene models/a.obj\n000000000000000a 2\n000000000000000d\n")) << error;
    const std::string a = scene("models/a.obj");
    EXPECT_EQ(baseline.match(a, {0xa, 0xa, 0xa, 0xb, 0xd, 0xc}),
              (Newness{false, false, true, false, false, true}));
    EXPECT_EQ(baseline.match("", {0xc}), Newness{false});
}

// The same counts from a JSON Lines report: a key as many times as surfaces
// had it; a scene given twice counts once.
TEST_F(BaselineFile, ReadsAnEarlierReport)
{
    const std::string a = scene("models/a.obj");
    const std::string line = "{\"scene\":\"" + a +
                             "\",\"surfaces\":[{\"key\":\"000000000000000a\"},{\"key\":\"000000000000000b\"},"
                             "{\"key\":\"000000000000000a\"}]}\n";
    ASSERT_TRUE(load(line + line + "{\"scene\":\"gone.obj\",\"error\":\"cannot read\"}\r\n")) << error;
    EXPECT_EQ(baseline.match(a, {0xa, 0xa, 0xa, 0xb}), (Newness{false, false, true, false}));
    EXPECT_TRUE(baseline.unreadable_before("gone.obj"));
    EXPECT_FALSE(baseline.unreadable_before(a));
}

// The baseline's paths are from its own folder; a run names the scene from
// wherever it runs, absolute, relative, through "..", or through a link to
// a folder.
TEST_F(BaselineFile, MatchesASceneHoweverItsPathIsSpelled)
{
    ASSERT_TRUE(load(compact_baseline)) << error;
    const std::string a = scene("models/a.obj");
    std::filesystem::create_directory_symlink(folder / "models", folder / "linked");
    const std::string relative = std::filesystem::relative(a).string();
    const std::string spellings[] = {
        a,
        relative,
        (folder / "models" / ".." / "models" / "." / "a.obj").string(),
        (folder / "linked" / "a.obj").string(),
    };
    for (const std::string& spelling : spellings) {
        stand_in::Baseline fresh;
        ASSERT_TRUE(fresh.load(path.string(), error)) << error;
        EXPECT_EQ(fresh.match(spelling, {0xb}), Newness{false}) << spelling;
    }
    EXPECT_EQ(baseline.match((folder / "a.obj").string(), {0xb}), Newness{true});
}

// A file moved or renamed keeps its surfaces: the scene whose file is gone
// lends them to the new scene that shares most, and to no other. A scene
// still there but left out of the run, or copied, lends nothing.
TEST_F(BaselineFile, LetsAMovedFileKeepItsSurfaces)
{
    ASSERT_TRUE(load("orrim baseline 1\n"
                     "scene models/old.obj\n000000000000000a 2\n000000000000000b\n"
                     "scene models/merged_away.obj\n00000000000000ee\n"
                     "scene models/left_out.obj\n00000000000000cc\n"
                     "scene models/original.obj\n00000000000000dd\n")) << error;
    scene("models/left_out.obj");
    const std::string renamed = scene("models/renamed.obj"), split_off = scene("models/split_off.obj"),
                      original = scene("models/original.obj"), copy = scene("models/copy.obj"),
                      reads_left_out = scene("models/new.obj");
    baseline.start_run({renamed, split_off, original, copy, reads_left_out});
    // old.obj was renamed and split in two: its surfaces stay old wherever
    // they went, up to the count it had.
    EXPECT_EQ(baseline.match(renamed, {0xa, 0xa}), (Newness{false, false}));
    EXPECT_EQ(baseline.match(split_off, {0xb, 0xa}), (Newness{false, true}));
    // merged_away.obj's surface moved into a file that was there before.
    EXPECT_EQ(baseline.match(original, {0xdd, 0xee}), (Newness{false, false}));
    // A file copied from one still there, and one with a left-out file's
    // surface: new.
    EXPECT_EQ(baseline.match(copy, {0xdd}), Newness{true});
    EXPECT_EQ(baseline.match(reads_left_out, {0xcc}), Newness{true});
    EXPECT_EQ(baseline.gone(), 0u);
}

// What the baseline holds that nothing matched: beyond what was found in a
// scene of the run, and what a scene whose file is gone had beyond what it
// lent; nothing of a scene left out or that could not be read.
TEST_F(BaselineFile, CountsTheSurfacesNoLongerFound)
{
    ASSERT_TRUE(load("orrim baseline 1\n"
                     "scene models/a.obj\n000000000000000a 3\n000000000000000b\n"
                     "scene models/deleted.obj\n00000000000000ee 2\n"
                     "scene models/left_out.obj\n00000000000000cc\n"
                     "scene models/broken.obj\n00000000000000ff 5\n")) << error;
    scene("models/left_out.obj");
    const std::string a = scene("models/a.obj"), broken = scene("models/broken.obj");
    baseline.start_run({a, broken});
    EXPECT_EQ(baseline.match(a, {0xa, 0xee}), (Newness{false, false}));
    EXPECT_FALSE(baseline.unreadable_before(broken));
    EXPECT_EQ(baseline.gone(), 2u + 1u + 1u);
}

TEST_F(BaselineFile, RefusesWhatIsNoBaselineNamingTheLine)
{
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"not json\n", ":1 is neither a line of an orrim report"},
        {"{\"scene\":\"ok.obj\",\"surfaces\":[]}\n[1, 2]\n", ":2 is neither"},
        // A report from before keys, and one whose key is no key.
        {"{\"scene\":\"a.obj\",\"surfaces\":[{\"object\":\"a\",\"face\":1}]}\n", ":1 is neither"},
        {"{\"scene\":\"a.obj\",\"surfaces\":[{\"key\":\"xyz\"}]}\n", ":1 is neither"},
        {"orrim baseline 1\n000000000000000a\n", ":2 comes before any \"scene\" line"},
        {"orrim baseline 1\nscene a.obj\n000000000000000g\n", ":3 is not a key"},
        {"orrim baseline 1\nscene a.obj\n000000000000000a 0\n", ":3 is not a key"},
        {"orrim baseline 1\nscene a.obj\n000000000000000a 2x\n", ":3 is not a key"},
        {"orrim baseline 1\nscene \n", ":2 names no scene"},
    };
    for (const Case& c : cases) {
        stand_in::Baseline fresh;
        std::ofstream(path, std::ios::binary) << c.text;
        EXPECT_FALSE(fresh.load(path.string(), error)) << c.text;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    EXPECT_FALSE(baseline.load(folder.string(), error));
    EXPECT_NE(error.find("is a folder, not a baseline file"), std::string::npos) << error;
    EXPECT_FALSE(baseline.load((folder / "none.txt").string(), error));
    EXPECT_NE(error.find("cannot read the baseline"), std::string::npos) << error;
}

// A scene with four found surfaces: which count for --check under each policy.
TEST(CheckPolicy, CountsNewSurfacesAboveTheThreshold)
{
    // The baseline names the scene from its folder; the run gives its path.
    stand_in::SceneReport report;
    report.scene_file = (std::filesystem::temp_directory_path() / "s.obj").string();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    report.found = {{nullptr, "a", 1, 1, 0.5, 0, 0xa, {}},
                    {nullptr, "a", 2, 2, 0.001, 0, 0xb, {}},
                    {nullptr, "a", 3, 3, std::nullopt, std::nullopt, 0xc, {}},
                    {nullptr, "a", 4, 4, nan, std::nullopt, 0xd, {}}};
    const std::string baseline_file = (std::filesystem::temp_directory_path() / "orrim_policy_baseline.txt").string();
    std::ofstream(baseline_file) << "orrim baseline 1\nscene s.obj\n000000000000000a\n";

    struct Case {
        const char* name;
        bool with_baseline;
        std::optional<double> fail_above;
        std::vector<bool> counting;
    };
    const Case cases[] = {
        {"every surface", false, std::nullopt, {true, true, true, true}},
        {"new ones", true, std::nullopt, {false, true, true, true}},
        {"above 0.01: no plane and nan count too", false, 0.01, {true, false, true, true}},
        {"above 0.001 is strictly above", false, 0.001, {true, false, true, true}},
        {"above 0.0001", false, 0.0001, {true, true, true, true}},
        {"new and above 0.01", true, 0.01, {false, false, true, true}},
        {"above 1", false, 1.0, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        stand_in::Baseline baseline;
        std::string error;
        ASSERT_TRUE(baseline.load(baseline_file, error)) << error;
        stand_in::SceneReport copy = report;
        const stand_in::CheckPolicy policy{c.with_baseline ? &baseline : nullptr, c.fail_above};
        const std::size_t counted = stand_in::apply_check_policy(policy, copy);
        EXPECT_EQ(copy.counting, c.counting) << c.name;
        EXPECT_EQ(counted, std::size_t(std::count(c.counting.begin(), c.counting.end(), true))) << c.name;
        EXPECT_EQ(copy.found[0].is_new, c.with_baseline ? std::optional<bool>(false) : std::nullopt) << c.name;
        EXPECT_EQ(copy.found[1].is_new, c.with_baseline ? std::optional<bool>(true) : std::nullopt) << c.name;
    }
    std::filesystem::remove(baseline_file);
}

// A scene that could not be read counts for --check unless the baseline
// says it could not be read either.
TEST(CheckPolicy, LetsASceneUnreadableAsInTheBaselinePass)
{
    const std::string baseline_file = (std::filesystem::temp_directory_path() / "orrim_unreadable_baseline.txt").string();
    std::ofstream(baseline_file) << "orrim baseline 1\nscene broken.obj\nunreadable\n";
    stand_in::Baseline baseline;
    std::string error;
    ASSERT_TRUE(baseline.load(baseline_file, error)) << error;
    std::filesystem::remove(baseline_file);
    for (const auto& [scene, counts] : {std::pair{"broken.obj", false}, std::pair{"other.obj", true}}) {
        stand_in::SceneReport report;
        report.scene_file = (std::filesystem::temp_directory_path() / scene).string();
        report.error = "cannot read";
        stand_in::apply_check_policy({&baseline, std::nullopt}, report);
        EXPECT_EQ(report.error_counts(), counts) << scene;
        EXPECT_EQ(report.unreadable_before, !counts) << scene;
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
