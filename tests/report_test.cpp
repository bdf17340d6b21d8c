// What orrim reports of the surfaces a command found: their place in the
// file, their deviation from their plane, the JSON report, and the files it
// writes whole or not at all.
#include "findings.h"
#include "host.h"
#include "obj_reader.h"
#include "output_file.h"
#include "json_report.h"
#include "text_report.h"
#include "scene_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using stand_in::Host;

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();

struct DeviationCase {
    const char* name;
    std::vector<Vertex> corners;
    std::optional<double> deviation;  // nullopt: no plane
};

const DeviationCase deviation_cases[] = {
    {"flat_quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 0.0},
    {"corner_lifted", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0.25f}}, 0.25},
    // The largest over every vertex, not the last.
    {"largest_not_last", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {1, 1, -0.5f}, {0, 1, 0.125f}}, 0.5},
    // Measured from the plane, not along an axis: a plane tilted 45 degrees.
    {"tilted_plane", {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}}, std::sqrt(0.5)},
    {"collinear_first_three", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, std::nullopt},
    {"coincident_first_two", {{1, 1, 1}, {1, 1, 1}, {2, 0, 0}}, std::nullopt},
    {"two_vertices", {{0, 0, 0}, {1, 0, 0}}, std::nullopt},
    {"nan_in_the_plane", {{0, 0, 0}, {1, 0, nan}, {1, 1, 0}}, std::nullopt},
};

TEST(Deviation, IsTheLargestDistanceFromThePlaneOfTheFirstThree)
{
    for (const DeviationCase& c : deviation_cases) {
        stand_in::Scene scene;
        Surface* surface = scene.add_surface(scene.world(), 0, c.corners);
        const std::optional<double> got = stand_in::deviation_from_plane(surface);
        ASSERT_EQ(got.has_value(), c.deviation.has_value()) << c.name;
        if (got) {
            EXPECT_NEAR(*got, *c.deviation, 1e-15) << c.name;
        }
    }
}

TEST(Deviation, OfAVertexThatIsNotANumberIsNotANumber)
{
    stand_in::Scene scene;
    Surface* surface = scene.add_surface(scene.world(), 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, nan, 3}, {0, 1, 0}});
    const std::optional<double> got = stand_in::deviation_from_plane(surface);
    ASSERT_TRUE(got);
    EXPECT_TRUE(std::isnan(*got));
}

// The deviation is read from the corners where they lie; the page's corner
// distances from a copy. Both must give the same number to the last bit, or
// the text and the page would disagree: drawn faces of 3 to 9 corners at
// scales from 1e-3 to 1e5, each corner off by up to a tenth of the scale.
TEST(Deviation, IsBitForBitTheLargestCornerDistance)
{
    std::mt19937 draw(7);
    for (int trial = 0; trial < 2000; ++trial) {
        const float scale = std::pow(10.0f, float(trial % 9) - 3);
        std::uniform_real_distribution<float> coordinate(-scale, scale);
        std::vector<Vertex> corners(3 + trial % 7);
        for (Vertex& v : corners)
            v = {coordinate(draw), coordinate(draw), coordinate(draw) / 10};
        stand_in::Scene scene;
        const Surface* surface = scene.add_surface(scene.world(), 0, corners);
        const std::vector<double> distances = stand_in::corner_distances(surface);
        const stand_in::PlaneDeviation got = stand_in::plane_deviation(surface);
        ASSERT_FALSE(distances.empty());
        const auto farthest = std::max_element(distances.begin(), distances.end(),
                                               [](double a, double b) { return std::fabs(a) < std::fabs(b); });
        ASSERT_TRUE(got.deviation && got.farthest_corner) << trial;
        EXPECT_EQ(*got.deviation, std::fabs(*farthest)) << trial;
        EXPECT_EQ(*got.farthest_corner, farthest - distances.begin()) << trial;
    }
}

// The report with each surface's key taken out (the keys are tested below),
// after checking that every surface has one.
nlohmann::json without_keys(nlohmann::json report)
{
    for (auto& surface : report["surfaces"]) {
        EXPECT_TRUE(surface["key"].is_string()) << surface;
        surface.erase("key");
    }
    return report;
}

// A host in which a command found the surfaces of a file: line, face and
// deviation come out in the order the command handed them over.
TEST(Report, NamesEachFoundSurfaceByObjectFaceAndLine)
{
    Host host;
    std::string error, warning;
    ASSERT_TRUE(stand_in::read_obj_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.5\no a\nf 1 2 3\nf 1 2 \\\n 3 4\n"
                                        "o b\n\nf 1 2/ 3 4/\nf 1 1 1\n",
                                        "t.obj", host.scene, error, warning))
        << error;
    const std::vector<Surface*> surfaces = host.scene.surfaces();
    host.found = {surfaces[3], surfaces[1], surfaces[2]};
    host.messages = {"non-planar surfaces detected: 3"};
    host.select_mode = stand_in::SelectMode::vertex;

    const auto json = without_keys(nlohmann::json::parse(stand_in::json_line(stand_in::report_scene(host, "t.obj"))));
    const auto expected = nlohmann::json::parse(R"({"scene": "t.obj", "message": "non-planar surfaces detected: 3",
        "select_mode": "vertex", "found": 3, "surfaces": [
        {"object": "b", "face": 2, "line": 12, "deviation": null},
        {"object": "a", "face": 2, "line": 7, "deviation": 0.5},
        {"object": "b", "face": 1, "line": 11, "deviation": 0.5}]})");
    EXPECT_EQ(json, expected);
}

TEST(Report, OfTheBuiltInSceneAndOfAFailureHasNullsWhereNothingIsKnown)
{
    Host host;
    host.found = {host.scene.add_surface(host.scene.world(), 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, nan, 0}})};
    EXPECT_EQ(without_keys(nlohmann::json::parse(stand_in::json_line(stand_in::report_scene(host, "")))),
              nlohmann::json::parse(R"({"scene": null, "message": null, "select_mode": "surface", "found": 1,
                  "surfaces": [{"object": "world", "face": 1, "line": null, "deviation": null}]})"));

    // Nothing found: the line as it is written, byte for byte.
    host.found.clear();
    EXPECT_EQ(stand_in::json_line(stand_in::report_scene(host, "t.obj")),
              R"({"scene":"t.obj","message":null,"select_mode":"surface","found":0,"surfaces":[]})");

    stand_in::SceneReport failure;
    failure.scene_file = "gone.obj";
    failure.error = "cannot read the scene file gone.obj: No such file or directory";
    EXPECT_EQ(nlohmann::json::parse(stand_in::json_line(failure)),
              nlohmann::json::parse(R"({"scene": "gone.obj", "error": "cannot read the scene file gone.obj: No such file or directory"})"));
}

// The report line, byte for byte, of surfaces whose names and numbers take
// each way of being written: a name plain, with quotes and backslashes, with
// "<" (written \u003c in the script-safe line), with a byte that is not
// UTF-8; deviations that are zero, small, large and not finite.
TEST(Report, WritesEachSurfaceAsTheJsonLibraryWould)
{
    stand_in::SceneReport report;
    report.scene_file = "s.obj";
    report.message = "non-planar surfaces detected: 4";
    const auto found = [](std::string object, int line, std::optional<double> deviation) {
        stand_in::FoundSurface surface{};
        surface.object = std::move(object);
        surface.face = 7;
        surface.line = line;
        surface.deviation = deviation;
        surface.key = 0x0123456789abcdefu;
        return surface;
    };
    report.found = {found("door", 3, 0.0), found("say \"hi\" \\ <b>", 0, 1e-05),
                    found("caf\xe9\x7f", 12, 1.5e20),
                    found("x", 4, std::numeric_limits<double>::infinity())};
    report.found[1].is_new = true;
    report.found[3].is_new = false;
    EXPECT_EQ(stand_in::json_line(report),
              R"({"scene":"s.obj","message":"non-planar surfaces detected: 4","select_mode":"surface","found":4,"surfaces":[)"
              R"({"object":"door","face":7,"line":3,"deviation":0.0,"key":"0123456789abcdef"},)"
              R"({"object":"say \"hi\" \\ \u003cb>","face":7,"line":null,"deviation":1e-05,"key":"0123456789abcdef","new":true},)"
              R"({"object":"caf)" "\xef\xbf\xbd" R"(\u007f","face":7,"line":12,"deviation":1.5e+20,"key":"0123456789abcdef"},)"
              R"({"object":"x","face":7,"line":4,"deviation":null,"key":"0123456789abcdef","new":false}]})");
}

// Copies of a face share a key: each is told apart by its place among them
// in the file (by line, then as found), whatever order they were found in.
TEST(Report, CountsEachKeysOccurrencesInTheFilesOrder)
{
    stand_in::SceneReport report;
    for (const auto& [key, line] : std::vector<std::pair<std::uint64_t, int>>{
             {0xa, 20}, {0xa, 3}, {0xb, 5}, {0xa, 9}, {0xc, 0}, {0xc, 0}, {0xa, 9}})
        report.found.push_back(stand_in::FoundSurface{nullptr, "o", 1, line, {}, {}, key, {}});
    EXPECT_EQ(stand_in::key_occurrences(report), (std::vector<int>{4, 1, 1, 2, 1, 2, 3}));
}

std::string printed_scene_report(const Host& host, const stand_in::SceneReport& report)
{
    std::FILE* out = std::tmpfile();
    stand_in::print_scene_report(out, host, report);
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;)
        text += char(c);
    std::fclose(out);
    return text;
}

// The text a person reads: a line for each selected surface, object by
// object, with its line and deviation to 8 significant digits ("%.8g"),
// "no plane" where there is none, and the object's name made printable.
TEST(TextReport, ListsEachSelectedSurfaceWithItsLineAndDeviation)
{
    Host host;
    std::string error, warning;
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(stand_in::read_obj_text("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.25\nv 0 1 0.00001\nv 0 1 123456789\n"
                                        "o a\x1b[2J\nf 1 2 3 4\nf 1 2 3 5\no b\nf 1 2 3 6\nf 1 1 1 4\nf 1 2 3\n",
                                        "t.obj", host.scene, error, warning))
        << error;
    std::vector<Surface*> surfaces = host.scene.surfaces();
    surfaces.push_back(host.scene.add_surface(host.scene.world(), 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, float(inf)}}));
    host.found = {surfaces[0], surfaces[1], surfaces[2], surfaces[3], surfaces[5]};
    host.selection.surfaces = {surfaces[2], surfaces[0], surfaces[1], surfaces[4], surfaces[3], surfaces[5]};
    EXPECT_EQ(printed_scene_report(host, stand_in::report_scene(host, "t.obj")),
              "Scene: t.obj\n"
              "Selection (surface mode): 6 surfaces\n"
              "  b:1  line 11  deviation 1.2345679e+08\n"
              "  a\\x1b[2J:1  line 8  deviation 0.25\n"
              "  a\\x1b[2J:2  line 9  deviation 9.9999997e-06\n"
              "  b:3\n"
              "  b:2  line 12  no plane\n"
              "  world:1  deviation inf\n");
}


// Markup, control characters and bytes that are not UTF-8 in the names: the
// line is still one line of valid JSON with no "<" in it; the object's name
// reads back as it was but for the bytes that are not UTF-8, and the scene's
// path with every byte kept (as path_text() writes it).
TEST(Report, IsValidJsonWhateverTheNamesHold)
{
    Host host;
    Object* object = host.scene.add_object(host.scene.world(),
                                           "</script><b x='1'>\x1b[2J\n\xff\xc0\x80 caf\xc3\xa9 \x7f \xc2\x9b" "2J \xe2\x80\xae");
    host.found = {host.scene.add_surface(object, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}})};
    const std::string line = stand_in::json_line(stand_in::report_scene(host, "a<b>\x01%\xff.obj"));

    EXPECT_EQ(line.find('<'), std::string::npos);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    // Nothing a terminal obeys when the report is shown: DEL, the C1 CSI and
    // a right-to-left override are written as escapes, which JSON reads back.
    for (const char* raw : {"\x7f", "\xc2\x9b", "\xe2\x80\xae"})
        EXPECT_EQ(line.find(raw), std::string::npos) << raw;
    const auto json = nlohmann::json::parse(line);  // throws on bytes that are not UTF-8
    EXPECT_EQ(json["scene"], "a<b>%01%25%FF.obj");
    EXPECT_EQ(json["surfaces"][0]["object"],
              "</script><b x='1'>\x1b[2J\n\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd caf\xc3\xa9 \x7f \xc2\x9b" "2J \xe2\x80\xae");
}

class OutputFile : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("orrim_output_test_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
};

TEST_F(OutputFile, ReplacesAnEarlierFileWhole)
{
    const std::filesystem::path path = folder / "report.json";
    std::ofstream(path) << "an earlier, longer report\n";
    std::string error;
    ASSERT_TRUE(stand_in::write_whole_file(path.string(), "new\n", error)) << error;
    EXPECT_EQ(read(path), "new\n");
    EXPECT_EQ(files(), std::vector<std::string>{"report.json"});
}

// A target that cannot be replaced (it is a folder) or a folder that does
// not exist: an error with the reason, and nothing left behind.
TEST_F(OutputFile, ThatCannotBeWrittenLeavesNothingBehind)
{
    std::filesystem::create_directory(folder / "taken");
    std::ofstream(folder / "taken" / "inside") << "kept\n";
    std::string error;
    EXPECT_FALSE(stand_in::write_whole_file((folder / "taken").string(), "text", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    EXPECT_EQ(files(), std::vector<std::string>{"taken"});
    EXPECT_EQ(read(folder / "taken" / "inside"), "kept\n");

    EXPECT_FALSE(stand_in::write_whole_file((folder / "none" / "view.svg").string(), "text", error));
    EXPECT_NE(error.find(std::strerror(ENOENT)), std::string::npos) << error;
    EXPECT_EQ(files(), std::vector<std::string>{"taken"});
}

// A symlink to a report: the report it points at is replaced, the link stays.
TEST_F(OutputFile, ThroughASymlinkReplacesItsTargetAndKeepsTheLink)
{
    std::filesystem::create_directory(folder / "real");
    std::ofstream(folder / "real" / "report.json") << "old\n";
    std::filesystem::create_symlink("real/report.json", folder / "link.json");
    std::string error;
    ASSERT_TRUE(stand_in::write_whole_file((folder / "link.json").string(), "new\n", error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.json"));
    EXPECT_EQ(read(folder / "real" / "report.json"), "new\n");
    EXPECT_EQ(files(), (std::vector<std::string>{"link.json", "real"}));
}

TEST_F(OutputFile, KeepsTheTargetsPermissions)
{
    using std::filesystem::perms;
    const std::filesystem::path path = folder / "private.json";
    std::ofstream(path) << "old\n";
    std::filesystem::permissions(path, perms::owner_read | perms::owner_write);
    std::string error;
    ASSERT_TRUE(stand_in::write_whole_file(path.string(), "new\n", error)) << error;
    EXPECT_EQ(std::filesystem::status(path).permissions(), perms::owner_read | perms::owner_write);
    EXPECT_EQ(read(path), "new\n");
}

// A FIFO is written through to its reader, and stays a FIFO.
TEST_F(OutputFile, WritesStraightThroughAFifo)
{
    const std::filesystem::path fifo = folder / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = read(fifo); });
    std::string error;
    const bool written = stand_in::write_whole_file(fifo.string(), "through\n", error);
    reader.join();
    ASSERT_TRUE(written) << error;
    EXPECT_EQ(got, "through\n");
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(files(), std::vector<std::string>{"fifo"});
}

// Written as it goes: the target keeps its old text until the commit, and an
// output never committed leaves it so, with nothing beside it.
TEST_F(OutputFile, TakesTheTargetsNameOnlyWhenCommitted)
{
    const std::filesystem::path path = folder / "report.json";
    std::ofstream(path) << "old\n";
    std::string error;
    {
        stand_in::OutputFile output;
        ASSERT_TRUE(output.open(path.string(), error)) << error;
        output.write("first\n");
        EXPECT_EQ(read(path), "old\n");
    }
    EXPECT_EQ(read(path), "old\n");
    EXPECT_EQ(files(), std::vector<std::string>{"report.json"});

    stand_in::OutputFile output;
    ASSERT_TRUE(output.open(path.string(), error)) << error;
    output.write("first\n");
    output.write("second\n");
    ASSERT_TRUE(output.commit(error)) << error;
    EXPECT_EQ(read(path), "first\nsecond\n");
    EXPECT_EQ(files(), std::vector<std::string>{"report.json"});
}

// While it is written, no file of the output is to be seen where the file
// system can hold a file without a name (Linux, O_TMPFILE): a run killed
// then leaves nothing behind.
TEST_F(OutputFile, IsNotToBeSeenUntilCommitted)
{
    const int probe = ::open(folder.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe < 0)
        GTEST_SKIP() << "this file system has no unnamed files: a named partial file stands in";
    ::close(probe);
    const std::filesystem::path path = folder / "report.json";
    std::string error;
    stand_in::OutputFile output;
    ASSERT_TRUE(output.open(path.string(), error)) << error;
    output.write("text\n");
    EXPECT_EQ(files(), std::vector<std::string>{});
    ASSERT_TRUE(output.commit(error)) << error;
    EXPECT_EQ(read(path), "text\n");
    EXPECT_EQ(files(), std::vector<std::string>{"report.json"});
}

// A partial file left by a process that no longer exists (killed before it
// could remove it) is removed by the next run that writes the same output;
// one of a process still running, or of another output, is left alone.
TEST_F(OutputFile, RemovesThePartialFilesOfProcessesGone)
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);
    const std::string gone = "report.json.partial-" + std::to_string(child);
    const std::string running = "report.json.partial-" + std::to_string(getppid());
    const std::string other = "other.json.partial-" + std::to_string(child);
    for (const std::string& name : {gone, running, other})
        std::ofstream(folder / name) << "left\n";
    std::string error;
    ASSERT_TRUE(stand_in::write_whole_file((folder / "report.json").string(), "new\n", error)) << error;
    std::vector<std::string> expected = {other, "report.json", running};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
}

}  // namespace
