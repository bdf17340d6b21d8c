// The run-wide formats as a CI platform reads them: which findings they
// hold, in which order, how two copies of a face are told apart, and the
// lines of a face continued over several. (Their fields against each
// format's schema and required fields: orrim_program_test.sh, on orrim's
// own output.)
#include "run_outputs.h"
#include "sarif_output.h"
#include "statement_lines.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace {

using nlohmann::json;

class RunOutputsTest : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("orrim_run_outputs_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The text each of the given formats writes for these scenes.
    std::string written(const std::string& option, const std::vector<stand_in::SceneReport>& scenes,
                        bool with_baseline = false)
    {
        const std::string path = (folder / "out").string();
        stand_in::ScenePaths paths;
        stand_in::RunContext context;
        context.paths = &paths;
        context.with_baseline = with_baseline;
        stand_in::RunOutputs outputs;
        std::vector<std::string> errors, notes;
        outputs.open({{option, path, false}}, context, errors);
        for (const stand_in::SceneReport& scene : scenes)
            outputs.add(scene);
        EXPECT_TRUE(outputs.finish(errors, notes)) << (errors.empty() ? "" : errors[0]);
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static stand_in::FoundSurface surface(std::uint64_t key, std::optional<double> deviation, int line = 1)
    {
        return {nullptr, "part", line, line, deviation, std::nullopt, key, std::nullopt};
    }

    std::filesystem::path folder;
};

// Beyond the most a run holds, the results of the largest deviation are
// given, those with no plane or no finite deviation first, and the log says
// how many were left out.
TEST_F(RunOutputsTest, SarifKeepsTheLargestDeviationsUpToTheLimit)
{
    const std::size_t extra = 3;
    std::vector<stand_in::SceneReport> scenes(2);
    scenes[0].scene_file = "a.obj";
    scenes[1].scene_file = "b.obj";
    for (std::size_t i = 0; i < stand_in::sarif_result_limit + extra - 2; ++i)
        scenes[i % 2].found.push_back(surface(i, 1.0 + double(i), int(i) + 1));
    scenes[1].found.push_back(surface(0xfe, std::nullopt));
    scenes[0].found.push_back(surface(0xff, std::numeric_limits<double>::quiet_NaN()));
    const json log = json::parse(written("--sarif", scenes));

    const json& run = log["runs"][0];
    const json& results = run["results"];
    ASSERT_EQ(results.size(), stand_in::sarif_result_limit);
    EXPECT_EQ(run["properties"]["resultsLeftOut"], extra);
    EXPECT_EQ(run["properties"]["resultsFound"], stand_in::sarif_result_limit + extra);
    // No plane and not finite, in the run's order; then the largest first.
    EXPECT_EQ(results[0]["partialFingerprints"]["orrimSurfaceKey/v1"], "00000000000000ff:1");
    EXPECT_EQ(results[1]["partialFingerprints"]["orrimSurfaceKey/v1"], "00000000000000fe:1");
    double previous = std::numeric_limits<double>::infinity();
    for (std::size_t i = 2; i < results.size(); ++i) {
        const double deviation = results[i]["properties"]["deviation"];
        ASSERT_LT(deviation, previous) << i;
        previous = deviation;
    }
    EXPECT_EQ(previous, 1.0 + double(extra));  // the three smallest were left out
    const json& notes = run["invocations"][0]["toolExecutionNotifications"];
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["descriptor"]["id"], "results-left-out");
    EXPECT_NE(notes[0]["message"]["text"].get<std::string>().find("3 of 25003 results were left out"), std::string::npos);
}

// Only the surfaces that count are results; two copies of a face are two
// findings, told apart by their key's occurrence; with a baseline each says
// it is new.
TEST_F(RunOutputsTest, SarifGivesEachCountingSurfaceWithItsOccurrence)
{
    stand_in::SceneReport scene;
    scene.scene_file = "copies.obj";
    scene.found = {surface(0xa, 0.5, 3), surface(0xa, 0.5, 9),
                   surface(0xb, 0.25, 12), surface(0xa, 0.5, 20)};
    scene.found[2].is_new = false;
    for (stand_in::FoundSurface& found : scene.found)
        found.is_new = found.is_new.value_or(true);
    scene.counting = {true, true, false, true};
    const json results = json::parse(written("--sarif", {scene}, true))["runs"][0]["results"];
    ASSERT_EQ(results.size(), 3u);
    std::set<std::string> fingerprints;
    for (const json& result : results) {
        fingerprints.insert(result["partialFingerprints"]["orrimSurfaceKey/v1"].get<std::string>());
        EXPECT_EQ(result["baselineState"], "new");
        EXPECT_EQ(result["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], "copies.obj");
    }
    EXPECT_EQ(fingerprints, (std::set<std::string>{"000000000000000a:1", "000000000000000a:2", "000000000000000a:3"}));
}

// A face continued over lines: its region runs from its first line to its
// last, read from the scene file again.
TEST_F(RunOutputsTest, SarifGivesTheLinesOfAContinuedFace)
{
    const std::string file = (folder / "continued.obj").string();
    std::ofstream(file, std::ios::binary) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 1\r\nf 1 \\\r\n 2 \\\n 3 4\nf 1 2 3 4\n";
    stand_in::SceneReport scene;
    scene.scene_file = file;
    scene.found = {surface(0xa, 1.0, 5), surface(0xb, 1.0, 8)};
    const json results = json::parse(written("--sarif", {scene}))["runs"][0]["results"];
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0]["locations"][0]["physicalLocation"]["region"], json::parse(R"({"startLine": 5, "endLine": 7})"));
    EXPECT_EQ(results[1]["locations"][0]["physicalLocation"]["region"], json::parse(R"({"startLine": 8})"));
}

TEST(StatementLines, FollowABackslashAtALinesEndAsTheReaderDoes)
{
    const std::string text = "f 1 \\\n2 \\\r\n3\n\nf 4 5 6\nl 1 \\\n2\nf 7 8 \\";
    const std::unordered_map<int, int> last = stand_in::last_lines(text, {1, 5, 6, 9});
    EXPECT_EQ(last, (std::unordered_map<int, int>{{1, 3}, {6, 7}}));  // the last line carries on into nothing
    EXPECT_TRUE(stand_in::last_lines("f 1 2 3\n", {1}).empty());
}

// Paths as URIs: what is not unreserved is escaped, so any name survives.
TEST(SarifUri, EscapesAnyByteButUnreservedOnesAndSlashes)
{
    EXPECT_EQ(stand_in::uri_of_path("models/chair 1.obj"), "models/chair%201.obj");
    EXPECT_EQ(stand_in::uri_of_path("a/100%#?\xff\xc3\xa9.obj"), "a/100%25%23%3F%FF%C3%A9.obj");
    EXPECT_EQ(stand_in::uri_of_path("../x/a-b_c~d.obj"), "../x/a-b_c~d.obj");
    EXPECT_EQ(stand_in::uri_of_path("/abs/a b.obj"), "file:///abs/a%20b.obj");
}

// Each counting surface and each unreadable scene that counts is an issue
// with a fingerprint of its own, even copies of a face and faces of two
// files that hold the same key.
TEST_F(RunOutputsTest, GitlabFingerprintsAreUniquePerFinding)
{
    std::vector<stand_in::SceneReport> scenes(3);
    scenes[0].scene_file = "a.obj";
    scenes[1].scene_file = "b.obj";
    for (int i = 0; i < 2; ++i)
        scenes[size_t(i)].found = {surface(0xa, 0.5, 3), surface(0xa, 0.5, 9)};
    scenes[2].scene_file = "broken.obj";
    scenes[2].error = "cannot read";
    const json issues = json::parse(written("--gitlab", scenes));
    ASSERT_EQ(issues.size(), 5u);
    std::set<std::string> fingerprints;
    for (const json& issue : issues)
        fingerprints.insert(issue["fingerprint"].get<std::string>());
    EXPECT_EQ(fingerprints.size(), 5u);
    EXPECT_EQ(issues[4]["check_name"], "unreadable-scene");
    EXPECT_EQ(json::parse(written("--gitlab", {})), json::array());
}

}  // namespace
