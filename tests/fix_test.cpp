// orrim --fix as a library: the fixtures that show each case, and a file made
// as a modeller would make one, each checked for what must hold of any fix:
// every byte outside the found faces' statements kept, every edge of a
// fixed face on exactly one piece, every cut on exactly two running in
// opposite directions, and the fixed file, read back, found clean but for
// what was left alone.
#include "fix_scene.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "scene_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace stand_in;

namespace {

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines with their line ends.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        const size_t next = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

std::string without_line_end(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

bool carries_on(const std::string& line)
{
    const std::string content = without_line_end(line);
    return !content.empty() && content.back() == '\\';
}

// The corners of a face statement as written, without its keyword and comment.
std::vector<std::string> corner_words(const std::vector<std::string>& statement_lines)
{
    std::string joined;
    for (const std::string& line : statement_lines) {
        std::string content = without_line_end(line);
        if (!content.empty() && content.back() == '\\')
            content.pop_back();
        joined += content + " ";
    }
    joined = joined.substr(0, joined.find('#'));
    std::istringstream words(joined);
    std::vector<std::string> corners;
    for (std::string word; words >> word;)
        corners.push_back(word);
    corners.erase(corners.begin());
    return corners;
}

struct Fixed {
    bool written = false;
    std::string error;
    SceneReport report;
    FixSummary summary;
    std::string original, output;
    size_t objects = 0;
};

class FixTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(start_module(host_, module_path_or_override(PLUGIN_MODULE_PATH), module_, error)) << error;
        directory_ = std::filesystem::temp_directory_path() /
                     ("fix_test_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) + "_" +
                      testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }

    void TearDown() override
    {
        stop_module(host_, module_);
        std::filesystem::remove_all(directory_);
    }

    // Runs the command on the scene file, then fixes it.
    Fixed fix(const std::string& scene_file)
    {
        Fixed fixed;
        host_.scene.clear();
        host_.selection = Selection{};
        host_.found.clear();
        std::string warning;
        EXPECT_TRUE(read_obj_file(scene_file, host_.scene, fixed.error, warning)) << fixed.error;
        EXPECT_TRUE(choose_menu_item(host_, "Select non-planar surfaces").ok);
        fixed.report = report_scene(host_, scene_file);
        fixed.objects = host_.scene.object_count();
        const std::string output = (directory_ / "fixed.obj").string();
        fixed.written = fix_scene_file(host_, fixed.report, output, fixed.summary, fixed.error);
        fixed.original = read_bytes(scene_file);
        fixed.output = fixed.written ? read_bytes(output) : std::string();
        return fixed;
    }

    std::string write_scene(const std::string& text)
    {
        const std::string path = (directory_ / "scene.obj").string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // The fixed text read back by orrim: the lines of what the command finds
    // in it, and how many objects it holds.
    std::vector<int> found_again(const std::string& text, size_t& objects)
    {
        host_.scene.clear();
        host_.found.clear();
        std::string error, warning;
        EXPECT_TRUE(read_obj_text(text, "fixed.obj", host_.scene, error, warning)) << error;
        EXPECT_TRUE(choose_menu_item(host_, "Select non-planar surfaces").ok);
        std::vector<int> lines;
        for (const FoundSurface& found : found_surfaces(host_))
            lines.push_back(found.line);
        objects = host_.scene.object_count();
        return lines;
    }

    Host host_;
    LoadedModule module_;
    std::filesystem::path directory_;
};

// The statement of each found face in the original, with what became of it
// in the output; every other line must match the output's byte for byte.
struct Replacement {
    std::vector<std::string> before, after;
    SurfaceFix fix;
};

std::vector<Replacement> replacements(const Fixed& fixed)
{
    std::map<int, SurfaceFix> by_line;
    for (size_t i = 0; i < fixed.report.found.size(); ++i)
        by_line[fixed.report.found[i].line] = fixed.summary.surfaces.at(i);
    const std::vector<std::string> original = lines_of(fixed.original), output = lines_of(fixed.output);
    std::vector<Replacement> found;
    size_t out = 0;
    for (size_t in = 0; in < original.size();) {
        const auto face = by_line.find(int(in) + 1);
        if (face == by_line.end()) {
            EXPECT_LT(out, output.size());
            if (out < output.size()) {
                EXPECT_EQ(original[in], output[out]) << "line " << in + 1 << " of the original";
            }
            ++in, ++out;
            continue;
        }
        Replacement replacement;
        replacement.fix = face->second;
        do
            replacement.before.push_back(original[in]);
        while (carries_on(original[in++]) && in < original.size());
        const size_t written = replacement.fix.done == SurfaceFix::Done::not_fixed ? replacement.before.size()
                                                                                   : size_t(replacement.fix.pieces);
        for (size_t i = 0; i < written && out < output.size(); ++i)
            replacement.after.push_back(output[out++]);
        found.push_back(replacement);
    }
    EXPECT_EQ(out, output.size()) << "the output has lines the original has not";
    return found;
}

// Each edge of the face on exactly one piece, in its direction; each cut on
// exactly two, once either way; no corner that the face has not.
void expect_pieces_tile_the_face(const Replacement& replacement)
{
    const std::vector<std::string> face = corner_words(replacement.before);
    std::map<std::pair<std::string, std::string>, int> edges;
    for (const std::string& line : replacement.after) {
        const std::vector<std::string> piece = corner_words({line});
        ASSERT_GE(piece.size(), 3u) << line;
        for (size_t i = 0; i < piece.size(); ++i) {
            EXPECT_NE(std::find(face.begin(), face.end(), piece[i]), face.end()) << piece[i] << " in " << line;
            ++edges[{piece[i], piece[(i + 1) % piece.size()]}];
        }
    }
    for (size_t i = 0; i < face.size(); ++i) {
        const std::pair<std::string, std::string> edge{face[i], face[(i + 1) % face.size()]};
        EXPECT_EQ(edges[edge], 1) << edge.first << "-" << edge.second;
        edges.erase(edge);
    }
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << "cut " << edge.first << "-" << edge.second;
        const auto back = edges.find({edge.second, edge.first});
        EXPECT_TRUE(back != edges.end() && back->second == 1) << "cut " << edge.first << "-" << edge.second;
    }
}

void expect_sound_fix(FixTest& test, const Fixed& fixed, std::vector<int> (FixTest::*found_again)(const std::string&, size_t&))
{
    ASSERT_TRUE(fixed.written) << fixed.error;
    ASSERT_EQ(fixed.summary.surfaces.size(), fixed.report.found.size());
    for (const Replacement& replacement : replacements(fixed)) {
        if (replacement.fix.done == SurfaceFix::Done::not_fixed)
            EXPECT_EQ(replacement.before, replacement.after);
        else
            expect_pieces_tile_the_face(replacement);
    }
    size_t objects = 0;
    EXPECT_EQ((test.*found_again)(fixed.output, objects).size(), fixed.summary.count(SurfaceFix::Done::not_fixed));
    EXPECT_EQ(objects, fixed.objects);
}

}  // namespace

class FixCases : public FixTest {
public:
    using FixTest::found_again;
};

struct FixCase {
    const char* fixture;
    std::vector<std::pair<SurfaceFix::Done, int>> outcomes;  // for each found face: what was done, how many pieces
    std::string replaced_by;  // the lines written in place of the found faces, in file order
};

TEST_F(FixCases, EachFixtureIsMendedByTheLeastChange)
{
    using Done = SurfaceFix::Done;
    const FixCase cases[] = {
        {"fix_turned.obj", {{Done::turned, 1}}, "f 2 3 4 5 1\n"},
        // Cut from the notch, the one corner where a cut can stay inside.
        {"fix_concave.obj", {{Done::split, 3}}, "f 2 3 4\nf 1 2 4\nf 1 4 5\n"},
        // Cut where it folds, into two quads that pass as they are.
        {"fix_folded_hexagon.obj", {{Done::split, 2}}, "f 2 3 4 5\nf 1 2 5 6\n"},
        {"fix_continued.obj", {{Done::split, 2}},
         "  f 1/1/1 2/2/1 3/3/1 # the bent one\r\n  f 1/1/1 3/3/1 4/4/2\r\n"},
        // The pieces end as the file's lines do, the last with nothing, as the face did.
        {"fix_no_last_line_end.obj", {{Done::split, 2}}, "f 1 2 3\r\nf 1 3 4"},
        {"fix_unmendable.obj", {{Done::not_fixed, 1}, {Done::not_fixed, 1}}, "f 1 2 3 4\nf 5 7 8\n"},
        {"bent_panels.obj", {{Done::split, 2}}, "f 1 2 3\nf 1 3 5\n"},
        {"exporter.obj", {{Done::split, 2}}, "f 1/1/1 2/1/1 3/1/1\r\nf 1/1/1 3/1/1 4/1/1\r\n"},
    };
    for (const FixCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        const Fixed fixed = fix(std::string(TEST_DATA_DIR) + "/" + c.fixture);
        expect_sound_fix(*this, fixed, &FixCases::found_again);
        std::vector<std::pair<Done, int>> outcomes;
        for (const SurfaceFix& surface : fixed.summary.surfaces)
            outcomes.push_back({surface.done, surface.pieces});
        EXPECT_EQ(outcomes, c.outcomes);
        std::string replaced;
        for (const Replacement& replacement : replacements(fixed))
            for (const std::string& line : replacement.after)
                replaced += line;
        EXPECT_EQ(replaced, c.replaced_by);
    }
}

TEST_F(FixCases, WhatCannotBeMendedSaysWhy)
{
    const Fixed fixed = fix(std::string(TEST_DATA_DIR) + "/fix_unmendable.obj");
    ASSERT_TRUE(fixed.written) << fixed.error;
    EXPECT_EQ(fixed.output, fixed.original);
    std::map<std::string, std::string> reasons;
    for (size_t i = 0; i < fixed.report.found.size(); ++i)
        reasons[fixed.report.found[i].object] = fixed.summary.surfaces[i].reason;
    EXPECT_NE(reasons["line"].find("on one line"), std::string::npos) << reasons["line"];
    EXPECT_NE(reasons["far"].find("triangle that the plug-in fails from every corner"), std::string::npos)
        << reasons["far"];
}

// Seen from above, the pieces of a face that lies almost flat each turn the
// face's way and together cover its area: a cut outside it would leave a
// piece turning the other way, or pieces that overlap and cover more.
void expect_cut_inside(const Fixed& fixed, const std::vector<double>& x, const std::vector<double>& y)
{
    ASSERT_TRUE(fixed.written) << fixed.error;
    double face_area = 0, pieces_area = 0;
    for (size_t i = 0; i < x.size(); ++i)
        face_area += (x[i] * y[(i + 1) % x.size()] - x[(i + 1) % x.size()] * y[i]) / 2;
    for (const Replacement& replacement : replacements(fixed)) {
        for (const std::string& line : replacement.after) {
            const std::vector<std::string> piece = corner_words({line});
            double twice_area = 0;
            for (size_t i = 0; i < piece.size(); ++i) {
                const size_t a = size_t(std::stoi(piece[i]) - 1), b = size_t(std::stoi(piece[(i + 1) % piece.size()]) - 1);
                twice_area += x[a] * y[b] - x[b] * y[a];
            }
            EXPECT_GT(twice_area, 0) << line;
            pieces_area += twice_area / 2;
        }
    }
    EXPECT_NEAR(pieces_area, face_area, 1e-9 * std::fabs(face_area));
}

TEST_F(FixCases, ConcaveFaceIsCutInside)
{
    expect_cut_inside(fix(std::string(TEST_DATA_DIR) + "/fix_concave.obj"), {0, 4, 4, 2, 0}, {0, 0, 4, 1, 4});
}

TEST_F(FixCases, FixedFileIsNeverTheSceneFile)
{
    const std::string scene = write_scene(read_bytes(std::string(TEST_DATA_DIR) + "/bent_panels.obj"));
    std::string error;
    host_.scene.clear();
    host_.found.clear();
    std::string warning;
    ASSERT_TRUE(read_obj_file(scene, host_.scene, error, warning));
    ASSERT_TRUE(choose_menu_item(host_, "Select non-planar surfaces").ok);
    const SceneReport report = report_scene(host_, scene);
    const std::string before = read_bytes(scene);
    FixSummary summary;
    const std::filesystem::path link = directory_ / "link.obj";
    std::filesystem::create_symlink(scene, link);
    for (const std::string& target : {scene, (directory_ / "." / "scene.obj").string(), link.string()}) {
        SCOPED_TRACE(target);
        EXPECT_FALSE(fix_scene_file(host_, report, target, summary, error));
        EXPECT_NE(error.find("would write over the scene file"), std::string::npos) << error;
        EXPECT_FALSE(summary.written);
        EXPECT_EQ(read_bytes(scene), before);
    }
}

// A terrain as a modeller exports it: a grid of quads and of hexagons over
// two cells, bumped at random, with texture and normal indices, groups and
// materials, CRLF on some lines, continued faces and comments.
std::string bumpy_terrain(int side)
{
    std::string text = "# terrain\nmtllib terrain.mtl\n";
    unsigned seed = 12345;
    auto bump = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % 7) - 3;
    };
    for (int j = 0; j <= side; ++j)
        for (int i = 0; i <= side; ++i) {
            const int z = j < side / 4 ? 0 : bump();
            text += "v " + std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(z * 0.01) + "\n";
            text += "vt " + std::to_string(i) + " " + std::to_string(j) + (i % 5 == 0 ? "\r\n" : "\n");
        }
    text += "vn 0 0 1\n";
    auto corner = [side](int i, int j) {
        const int n = j * (side + 1) + i + 1;
        return std::to_string(n) + "/" + std::to_string(n) + "/1";
    };
    for (int j = 0; j < side; ++j) {
        if (j % 8 == 0)
            text += "g rows" + std::to_string(j) + "\nusemtl m" + std::to_string(j % 3) + "\ns " +
                    std::to_string(j % 2) + "\n";
        for (int i = 0; i < side;) {
            const std::string end = (i + j) % 7 == 0 ? "\r\n" : "\n";
            if ((i + j) % 3 == 0 && i + 2 <= side) {
                text += "f " + corner(i, j) + " " + corner(i + 1, j) + " " + corner(i + 2, j) + " \\" + end + "  " +
                        corner(i + 2, j + 1) + " " + corner(i + 1, j + 1) + " " + corner(i, j + 1) + " # two cells" +
                        end;
                i += 2;
            } else {
                text += "f " + corner(i, j) + " " + corner(i + 1, j) + " " + corner(i + 1, j + 1) + " " +
                        corner(i, j + 1) + end;
                i += 1;
            }
        }
    }
    return text;
}

TEST_F(FixCases, ARealisticFileIsFixedWholeAndElseUntouched)
{
    const Fixed fixed = fix(write_scene(bumpy_terrain(40)));
    ASSERT_GT(fixed.report.found.size(), 100u);
    expect_sound_fix(*this, fixed, &FixCases::found_again);
    EXPECT_EQ(fixed.summary.count(SurfaceFix::Done::not_fixed), 0u);
    EXPECT_GT(fixed.summary.count(SurfaceFix::Done::split), 0u);
}

// A star of hundreds of corners, notched at every other one and waved out of
// its plane: past the size where every diagonal is weighed, cuts are still
// inside it and the pieces still tile it.
TEST_F(FixCases, AFaceOfHundredsOfCornersIsCutInside)
{
    const int corners = 300;
    std::string text = "o star\n";
    std::vector<double> x, y;
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * i / corners, radius = i % 2 != 0 ? 10 : 7;
        char line[96];
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", radius * std::cos(angle), radius * std::sin(angle),
                      0.01 * std::sin(5 * angle));
        text += line;
        x.push_back(double(std::stof(std::string(line).substr(2))));
        y.push_back(double(std::stof(std::string(line).substr(std::string(line).find(' ', 2) + 1))));
    }
    text += "f";
    for (int i = 1; i <= corners; ++i)
        text += " " + std::to_string(i);
    const Fixed fixed = fix(write_scene(text + "\n"));
    expect_sound_fix(*this, fixed, &FixCases::found_again);
    expect_cut_inside(fixed, x, y);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(fixed.summary.surfaces[0].done, SurfaceFix::Done::split);
}
