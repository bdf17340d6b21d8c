// orrim --fix as a library: the fixtures that show each case, and a file made
// as a modeller would make one, each checked for what must hold of any fix:
// every byte outside the found faces' statements kept, every edge of a
// fixed face on exactly one piece, every cut on exactly two running in
// opposite directions, and the fixed file, read back, found clean but for
// what was left alone. The search itself is held to a reference that lists
// every partition of a small face and asks the plug-in about each piece whole.
#include "certain_failures.h"
#include "check_policy.h"
#include "face_mending.h"
#include "face_outline.h"
#include "fix_scene.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "plane_verdicts.h"
#include "plugin_host_test.h"
#include "plugin_judge.h"
#include "polygon_search.h"
#include "scene_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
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

class FixTest : public PluginHostTest {
protected:
    FixTest() : PluginHostTest("fix_test_") {}

    // Runs the command on the scene file, then fixes it: every found face,
    // or those the policy counts.
    Fixed fix(const std::string& scene_file, const CheckPolicy* policy = nullptr)
    {
        Fixed fixed;
        check(scene_file, fixed.error);
        fixed.report = report_scene(host_, scene_file);
        fixed.objects = host_.scene.object_count();
        const std::string output = (directory_ / "fixed.obj").string();
        std::vector<bool> to_mend;
        if (policy != nullptr) {
            mark_new(*policy, fixed.report);
            for (const FoundSurface& surface : fixed.report.found)
                to_mend.push_back(counts_by_policy(*policy, surface));
        }
        fixed.written = fix_scene_file(host_, fixed.report, to_mend, output, fixed.summary, fixed.error);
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
    std::vector<int> found_again(const std::string& text, size_t& objects) { return found_in(text, &objects); }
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
        const bool as_it_was =
            replacement.fix.done == SurfaceFix::Done::not_fixed || replacement.fix.done == SurfaceFix::Done::kept;
        const size_t written = as_it_was ? replacement.before.size() : size_t(replacement.fix.pieces);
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
        if (replacement.fix.done == SurfaceFix::Done::not_fixed || replacement.fix.done == SurfaceFix::Done::kept)
            EXPECT_EQ(replacement.before, replacement.after);
        else
            expect_pieces_tile_the_face(replacement);
    }
    size_t objects = 0;
    EXPECT_EQ((test.*found_again)(fixed.output, objects).size(),
              fixed.summary.count(SurfaceFix::Done::not_fixed) + fixed.summary.count(SurfaceFix::Done::kept));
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
    const char* replaced_by;  // the lines written in place of the found faces, in file order; null: not held to one
};

TEST_F(FixCases, EachFixtureIsMendedByTheLeastChange)
{
    using Done = SurfaceFix::Done;
    const FixCase cases[] = {
        {"fix_turned.obj", {{Done::turned, 1}}, "f 2 3 4 5 1\n"},
        // Cut from the notch, the one corner where a cut can stay inside.
        {"fix_concave.obj", {{Done::split, 3}}, "f 1 2 4\nf 1 4 5\nf 2 3 4\n"},
        // Cut where it folds, into two quads that pass as they are.
        {"fix_folded_hexagon.obj", {{Done::split, 2}}, "f 1 2 5 6\nf 2 3 4 5\n"},
        {"fix_folded_heptagon.obj", {{Done::split, 2}}, "f 1 2 3 4\nf 1 4 5 6 7\n"},
        // One diagonal leaves a triangle that fails from every corner, the other does not.
        {"fix_other_diagonal.obj", {{Done::split, 2}}, "f 1 2 3\nf 1 3 4\n"},
        // Far out, the quad of the two pieces passes read from its last corner only.
        {"fix_far_pentagon.obj", {{Done::split, 2}}, "f 3 4 5\nf 5 1 2 3\n"},
        // One piece leaves out a corner on its plane, to need fewer pieces in all.
        {"fix_strip.obj", {{Done::split, 4}}, nullptr},
        // The cut stays clear of the corner given twice; the piece that holds both passes.
        {"fix_repeated_corner.obj", {{Done::split, 2}}, "f 1 2 3\nf 1 3 4 5\n"},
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
        if (c.replaced_by != nullptr) {
            EXPECT_EQ(replaced, c.replaced_by);
        }
    }
}

// Each reason names what holds, and blames the distance from the origin only
// where the plane lies far enough out for single precision to miss the
// tolerance, saying how far and by how much.
TEST_F(FixCases, WhatCannotBeMendedSaysWhy)
{
    struct Reason {
        const char* fixture;
        const char* object;
        std::vector<std::string> said, not_said;
    };
    const Reason reasons[] = {
        {"fix_unmendable.obj", "line", {"its corners lie on one line"}, {"origin"}},
        {"fix_unmendable.obj", "far",
         {"a triangle that the plug-in fails from every corner", "its plane lies 908 units from the origin",
          "(its corners up to 1001)", "single precision steps by 0.000061"},
         {}},
        {"far_from_origin.obj", "default",
         {"no turn passes, and no partition along diagonals inside it does", "908 units from the origin"}, {}},
        {"fix_large_triangle.obj", "slab", {"its sides run up to 356 units", "tilts it across them by up to 0.000037"},
         {"origin"}},
    };
    for (const Reason& reason : reasons) {
        SCOPED_TRACE(std::string(reason.fixture) + " " + reason.object);
        const Fixed fixed = fix(std::string(TEST_DATA_DIR) + "/" + reason.fixture);
        ASSERT_TRUE(fixed.written) << fixed.error;
        EXPECT_EQ(fixed.output, fixed.original);
        std::string said;
        for (size_t i = 0; i < fixed.report.found.size(); ++i)
            if (fixed.report.found[i].object == reason.object)
                said = fixed.summary.surfaces[i].reason;
        for (const std::string& words : reason.said)
            EXPECT_NE(said.find(words), std::string::npos) << said;
        for (const std::string& words : reason.not_said)
            EXPECT_EQ(said.find(words), std::string::npos) << said;
    }
}

// With a policy, only the faces it counts are mended; the others stay byte
// for byte and are listed as kept, and the fixed file still reads back.
TEST_F(FixCases, OnlyWhatThePolicyCountsIsMended)
{
    const std::string scene = write_scene(
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0.5\nv 0 1 0.00002\no big\nf 1 2 3 4\no small\nf 1 2 3 5\n");
    const CheckPolicy above{nullptr, 0.001};
    const Fixed fixed = fix(scene, &above);
    expect_sound_fix(*this, fixed, &FixCases::found_again);
    std::map<std::string, SurfaceFix::Done> done;
    for (size_t i = 0; i < fixed.report.found.size(); ++i)
        done[fixed.report.found[i].object] = fixed.summary.surfaces.at(i).done;
    EXPECT_EQ(done, (std::map<std::string, SurfaceFix::Done>{{"big", SurfaceFix::Done::split},
                                                              {"small", SurfaceFix::Done::kept}}));
    EXPECT_NE(fixed.output.find("o small\nf 1 2 3 5\n"), std::string::npos) << fixed.output;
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
        EXPECT_FALSE(fix_scene_file(host_, report, {}, target, summary, error));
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

// A face of 96 corners folded along the diagonal between its corners 1 and
// 49: too large for the search of every partition, it is cut in two along
// the fold, where both halves pass, rather than into parts of at most 64
// corners.
TEST_F(FixCases, ALargeFaceFoldedInTwoBecomesTwoPieces)
{
    const int corners = 96;
    std::string text = "o disc\n";
    for (int i = 0; i < corners; ++i) {
        const double angle = 2 * M_PI * i / corners, x = 10 * std::cos(angle), y = 10 * std::sin(angle);
        char line[96];
        std::snprintf(line, sizeof line, "v %.6f %.6f %.6f\n", x, y, y < 0 ? -0.5 * y : 0.0);
        text += line;
    }
    text += "f";
    for (int i = 1; i <= corners; ++i)
        text += " " + std::to_string(i);
    const Fixed fixed = fix(write_scene(text + "\n"));
    expect_sound_fix(*this, fixed, &FixCases::found_again);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(fixed.summary.surfaces[0].done, SurfaceFix::Done::split);
    EXPECT_EQ(fixed.summary.surfaces[0].pieces, 2);
}

// The search, held to a reference that needs no knowledge of how the
// plug-in measures: every partition of a small convex face along its
// diagonals, each piece asked of the plug-in whole from each of its corners,
// the smallest angles worked out here. Of those that pass, the search must
// write one with the fewest pieces, and a smallest angle within 1 % of the
// best; it leaves a face alone exactly when none passes.
class SearchReference : public FixTest {
protected:
    using Polygon = std::vector<int>;
    using Partition = std::vector<Polygon>;

    // Every partition of a convex polygon: the piece that holds its side from
    // the last corner to the first, with the parts it leaves out partitioned
    // in turn.
    static std::vector<Partition> partitions(const Polygon& polygon)
    {
        std::vector<Partition> all;
        const size_t m = polygon.size();
        for (unsigned middle = 1; middle < (1u << (m - 2)); ++middle) {
            Polygon piece{polygon.front()};
            for (size_t k = 1; k + 1 < m; ++k)
                if ((middle & (1u << (k - 1))) != 0)
                    piece.push_back(polygon[k]);
            piece.push_back(polygon.back());
            std::vector<Partition> combined{{piece}};
            for (size_t k = 0; k + 1 < piece.size(); ++k) {
                const auto from = std::find(polygon.begin(), polygon.end(), piece[k]);
                const auto to = std::find(polygon.begin(), polygon.end(), piece[k + 1]);
                if (to - from < 2)
                    continue;
                std::vector<Partition> grown;
                for (const Partition& so_far : combined)
                    for (const Partition& part : partitions(Polygon(from, to + 1))) {
                        grown.push_back(so_far);
                        grown.back().insert(grown.back().end(), part.begin(), part.end());
                    }
                combined = std::move(grown);
            }
            all.insert(all.end(), combined.begin(), combined.end());
        }
        return all;
    }

    static double angle_at(const std::vector<Vertex>& corners, int u, int v, int w)
    {
        const double a[3] = {double(corners[size_t(u)].x) - corners[size_t(v)].x,
                             double(corners[size_t(u)].y) - corners[size_t(v)].y,
                             double(corners[size_t(u)].z) - corners[size_t(v)].z};
        const double b[3] = {double(corners[size_t(w)].x) - corners[size_t(v)].x,
                             double(corners[size_t(w)].y) - corners[size_t(v)].y,
                             double(corners[size_t(w)].z) - corners[size_t(v)].z};
        const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
        const double lengths = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) *
                               std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        return std::acos(std::max(-1.0, std::min(1.0, dot / lengths)));
    }

    static double smallest_angle(const std::vector<Vertex>& corners, const std::vector<Polygon>& pieces)
    {
        double smallest = 10;
        for (const Polygon& piece : pieces)
            for (size_t k = 0; k < piece.size(); ++k)
                smallest = std::min(smallest, angle_at(corners, piece[(k + piece.size() - 1) % piece.size()], piece[k],
                                                       piece[(k + 1) % piece.size()]));
        return smallest;
    }

    // Whether the plug-in passes each piece read from some corner of it.
    std::map<Polygon, bool> pieces_that_pass(const std::vector<Vertex>& corners, const std::set<Polygon>& pieces)
    {
        PluginJudge judge(host_);
        Candidates candidates;
        for (const Polygon& piece : pieces)
            for (size_t first = 0; first < piece.size(); ++first) {
                Polygon turned(piece.begin() + long(first), piece.end());
                turned.insert(turned.end(), piece.begin(), piece.begin() + long(first));
                candidates.add(corners, turned);
            }
        std::vector<bool> passes;
        std::string error;
        EXPECT_TRUE(judge.judge(candidates, passes, error)) << error;
        std::map<Polygon, bool> verdicts;
        size_t at = 0;
        for (const Polygon& piece : pieces)
            for (size_t first = 0; first < piece.size(); ++first, ++at)
                verdicts[piece] = verdicts[piece] || passes[at];
        return verdicts;
    }

    // A convex polygon round the origin, in one of three kinds of bend:
    // corners lifted from a plane, a fold along a diagonal, or every corner
    // off at random; now and then two hundred units out. Or a long strip,
    // slanted and ninety units out, with corners along its long sides, which
    // the plug-in's single precision finds flat only in parts.
    static std::vector<Vertex> random_face(std::mt19937& random, int n)
    {
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<Vertex> corners;
        if (unit(random) < 0.25) {
            const double length = 20 + 20 * unit(random), width = 1 + unit(random);
            std::vector<double> along{0, 1};
            for (int k = 2; k < n; ++k)
                along.push_back(unit(random));
            std::sort(along.begin() + 2, along.end());
            // Down one long side and back along the other: the ends first and last.
            const int down = (n - 2) / 2;
            std::vector<std::pair<double, double>> outline{{0, 0}};
            for (int k = 0; k < down; ++k)
                outline.push_back({along[size_t(2 + k)], 0});
            outline.push_back({1, 0});
            outline.push_back({1, width});
            for (int k = n - 3; k >= down; --k)
                outline.push_back({along[size_t(2 + k)], width});
            outline.resize(size_t(n));
            for (const auto& [t, w] : outline)
                corners.push_back({float(-35 + 0.7071 * length * t), float(85 + w),
                                   float(37 + 0.7071 * length * t + 0.0002 * w * t)});
            return corners;
        }
        const double rx = 1 + 4 * unit(random), ry = 1 + 4 * unit(random);
        const double offset = unit(random) < 0.4 ? 200 : 0;
        const int kind = int(unit(random) * 3), fold_from = int(unit(random) * n), fold_to = (fold_from + 2) % n;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * (i + 0.4 * unit(random)) / n;
            corners.push_back({float(offset + rx * std::cos(angle)), float(offset + ry * std::sin(angle)), 0.f});
        }
        for (int i = 0; i < n; ++i) {
            if (kind == 0 && unit(random) < 0.3)
                corners[size_t(i)].z = float(0.3 * unit(random));
            else if (kind == 1 && ((i - fold_from + n) % n) > 2)
                corners[size_t(i)].z = float(0.2 * ((i - fold_from + n) % n - 2));
            else if (kind == 2)
                corners[size_t(i)].z = float(0.05 * unit(random));
        }
        (void)fold_to;
        return corners;
    }
};

TEST_F(SearchReference, FewestPiecesAndBestAngleOfEveryPartition)
{
    std::mt19937 random(20261213);
    int compared = 0, split = 0;
    for (int trial = 0; trial < 300; ++trial) {
        const int n = 4 + trial % 4;
        const std::vector<Vertex> corners = random_face(random, n);
        Polygon whole(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            whole[size_t(i)] = i;
        // Along diagonals inside it: a strip's corners on one side see each other only along it.
        const FaceOutline outline(corners);
        std::vector<Partition> all;
        for (const Partition& partition : partitions(whole))
            if (std::all_of(partition.begin(), partition.end(), [&](const Polygon& piece) {
                    for (size_t k = 0; k < piece.size(); ++k)
                        if (!outline.usable(piece[k], piece[(k + 1) % piece.size()]))
                            return false;
                    return true;
                }))
                all.push_back(partition);
        std::set<Polygon> pieces;
        for (const Partition& partition : all)
            pieces.insert(partition.begin(), partition.end());
        const std::map<Polygon, bool> verdicts = pieces_that_pass(corners, pieces);
        // Only a face the plug-in fails as it is written is ever searched.
        {
            PluginJudge judge(host_);
            Candidates as_written;
            as_written.add(corners, whole);
            std::vector<bool> passes;
            std::string error;
            ASSERT_TRUE(judge.judge(as_written, passes, error)) << error;
            if (passes[0])
                continue;
        }
        // The reference's best: fewest pieces, then largest smallest angle.
        size_t fewest = SIZE_MAX;
        double best_angle = -1;
        for (const Partition& partition : all) {
            if (!std::all_of(partition.begin(), partition.end(), [&](const Polygon& p) { return verdicts.at(p); }))
                continue;
            const double angle = smallest_angle(corners, partition);
            if (partition.size() < fewest || (partition.size() == fewest && angle > best_angle)) {
                fewest = partition.size();
                best_angle = angle;
            }
        }
        std::vector<MendedFace> mended;
        std::string error;
        PluginJudge judge(host_);
        ASSERT_TRUE(mend_faces(judge, {corners}, mended, error)) << error;
        SCOPED_TRACE("trial " + std::to_string(trial) + ", " + std::to_string(n) + " corners");
        if (fewest == SIZE_MAX) {
            EXPECT_EQ(mended[0].done, SurfaceFix::Done::not_fixed);
            continue;
        }
        ASSERT_NE(mended[0].done, SurfaceFix::Done::not_fixed) << mended[0].reason;
        ++compared;
        split += mended[0].done == SurfaceFix::Done::split;
        std::vector<Polygon> written;
        for (const Polygon& piece : mended[0].pieces) {
            written.push_back(piece);
            std::rotate(written.back().begin(), std::min_element(written.back().begin(), written.back().end()),
                        written.back().end());
        }
        EXPECT_EQ(written.size(), fewest);
        if (written.size() != fewest) {
            for (const Vertex& v : corners)
                std::printf("v %.9g %.9g %.9g\n", v.x, v.y, v.z);
            for (const auto& [piece, passes] : verdicts) {
                std::printf("%s", passes ? "passes:" : "fails: ");
                for (int c : piece)
                    std::printf(" %d", c);
                std::printf("\n");
            }
            for (const Polygon& piece : mended[0].pieces) {
                std::printf("written:");
                for (int c : piece)
                    std::printf(" %d", c);
                std::printf("\n");
            }
        }
        EXPECT_GE(smallest_angle(corners, written), best_angle * 0.99 - 1e-9);
        // Each piece as written passes.
        Candidates candidates;
        for (const Polygon& piece : mended[0].pieces)
            candidates.add(corners, piece);
        std::vector<bool> passes;
        ASSERT_TRUE(judge.judge(candidates, passes, error)) << error;
        EXPECT_EQ(std::count(passes.begin(), passes.end(), true), long(passes.size()));
    }
    // The faces drawn must exercise the search: most mended, many of them split.
    EXPECT_GT(compared, 200);
    EXPECT_GT(split, 100);
}

// A quad is weighed without the dynamic programme's tables: both must come
// to the same pieces, read from the same corners, on quads of every kind.
TEST_F(SearchReference, QuadsAreWeighedAsTheDynamicProgrammeWeighsThem)
{
    std::mt19937 random(4);
    std::uniform_real_distribution<double> unit(0, 1);
    int differing = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<Vertex> corners = random_face(random, 4);
        if (trial % 3 == 0)  // pulled in: concave at one corner
            corners[2] = {float(0.3 * corners[2].x), float(0.3 * corners[2].y), corners[2].z};
        std::vector<std::vector<Piece>> results;
        for (auto make : {make_quad_search, make_general_search}) {
            std::unique_ptr<PolygonSearch> search = make(corners, false);
            PluginJudge judge(host_);
            for (int round = 0; round < 20 && !search->settled(); ++round) {
                Candidates candidates;
                search->ask(candidates);
                std::vector<bool> passes;
                std::string error;
                ASSERT_TRUE(judge.judge(candidates, passes, error)) << error;
                search->take(passes, 0);
            }
            ASSERT_TRUE(search->settled());
            std::vector<Piece> pieces = search->pieces();
            std::sort(pieces.begin(), pieces.end());
            results.push_back(pieces);
        }
        differing += results[0] != results[1];
        EXPECT_EQ(results[0], results[1]) << "trial " << trial;
    }
    EXPECT_EQ(differing, 0);
}

// A turn's arc holds the corners strictly after its third and before its
// first, going round; checked on a face of as many corners as the bit sets
// hold, where a turn ending at the last corner, or reaching round past it,
// is where a shift by 64 would go wrong.
TEST(PlaneVerdictArcs, HoldTheCornersAfterTheTurnUpToItsFirst)
{
    const int n = FaceOutline::most_corners_as_bits;
    std::vector<Vertex> corners;
    for (int i = 0; i < n; ++i)
        corners.push_back({float(std::cos(2 * M_PI * i / n)), float(std::sin(2 * M_PI * i / n)), 0.f});
    const FaceOutline outline(corners);
    const PlaneVerdicts verdicts(outline);
    size_t going_round = 0, ending_last = 0;
    for (const Turn& turn : verdicts.turns()) {
        CornerBits expected = 0;
        for (int v = (turn.c + 1) % n; v != turn.a; v = (v + 1) % n)
            expected |= bit(v);
        ASSERT_EQ(verdicts.arc(turn), expected) << "turn " << int(turn.a) << " " << int(turn.b) << " " << int(turn.c);
        // A flat face: no corner is certainly off a turn's plane.
        ASSERT_EQ(turn.off, 0u);
        going_round += turn.c < turn.a;
        ending_last += turn.c == n - 1;
    }
    // Convex: every diagonal runs inside, and any three corners in order make a turn read from each.
    EXPECT_EQ(verdicts.turns().size(), size_t(n) * size_t(n - 1) * size_t(n - 2) / 2);
    EXPECT_GT(going_round, 0u);
    EXPECT_GT(ending_last, 0u);
}

// The search does not ask the plug-in about a corner its own figures put
// beyond the tolerance and a rounding margin from a turn's plane
// (certain_failures.h). That must change no verdict: with and without the
// skipping, the same faces are mended in the same pieces, read from the same
// corners, and left alone for the same reasons. On the fixtures, on drawn
// faces (bent, folded, curved all round, far out), and, when ORRIM_CORPUS
// names the corpus folder, on the found faces of a sample of its files.
class SkippedQuestions : public SearchReference {
protected:
    void TearDown() override
    {
        skip_certain_failures(true);
        SearchReference::TearDown();
    }

    // The corners of the faces the command finds in a scene file.
    std::vector<std::vector<Vertex>> found_faces(const std::string& scene_file, size_t most_corners)
    {
        host_.scene.clear();
        host_.selection = Selection{};
        host_.found.clear();
        std::string error, warning;
        if (!read_obj_file(scene_file, host_.scene, error, warning))
            return {};
        EXPECT_TRUE(choose_menu_item(host_, "Select non-planar surfaces").ok);
        std::vector<std::vector<Vertex>> faces;
        for (const FoundSurface& found : found_surfaces(host_)) {
            if (found.surface->vertex_count > most_corners)
                continue;
            std::vector<Vertex> corners;
            for (const List* node = found.surface->vertices; node != nullptr; node = node->next)
                corners.push_back(*static_cast<const SurfaceVertex*>(node->data)->vertex);
            faces.push_back(std::move(corners));
        }
        return faces;
    }

    std::vector<MendedFace> mended(const std::vector<std::vector<Vertex>>& faces, bool skip)
    {
        skip_certain_failures(skip);
        PluginJudge judge(host_);
        std::vector<MendedFace> result;
        std::string error;
        EXPECT_TRUE(mend_faces(judge, faces, result, error)) << error;
        skip_certain_failures(true);
        return result;
    }

    // Both ways alike; returns how many of the faces' turns are skipped as
    // certain to fail, so that a comparison shows it has something to compare.
    size_t expect_alike(const std::string& what, const std::vector<std::vector<Vertex>>& faces)
    {
        const std::vector<MendedFace> all = mended(faces, false);
        const std::vector<MendedFace> skipping = mended(faces, true);
        EXPECT_EQ(all.size(), skipping.size()) << what;
        for (size_t f = 0; f < std::min(all.size(), skipping.size()); ++f) {
            EXPECT_EQ(all[f].done, skipping[f].done) << what << ", face " << f;
            EXPECT_EQ(all[f].pieces, skipping[f].pieces) << what << ", face " << f;
            EXPECT_EQ(all[f].reason, skipping[f].reason) << what << ", face " << f;
        }
        size_t skipped = 0;
        for (const std::vector<Vertex>& face : faces)
            for (size_t first = 0; first < face.size(); ++first)
                skipped += turn_certainly_fails(face, first);
        return skipped;
    }
};

TEST_F(SkippedQuestions, TheFixturesAreMendedAlike)
{
    size_t saved = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TEST_DATA_DIR))
        if (entry.path().extension() == ".obj")
            saved += expect_alike(entry.path().filename().string(), found_faces(entry.path().string(), SIZE_MAX));
    EXPECT_GT(saved, 0u);
}

TEST_F(SkippedQuestions, DrawnFacesAreMendedAlike)
{
    std::mt19937 random(27);
    std::vector<std::vector<Vertex>> faces;
    for (int trial = 0; trial < 600; ++trial)
        faces.push_back(random_face(random, 4 + trial % 9));
    // Far out, on a slanted plane, a corner or two lifted off it by about the
    // tolerance: where the plug-in's rounding decides, and the margin matters.
    std::uniform_real_distribution<double> unit(0, 1);
    for (int trial = 0; trial < 400; ++trial) {
        const int n = 4 + trial % 3;
        const double out = 300 + 300 * unit(random);
        std::vector<Vertex> face;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * i / n, x = 3 * std::cos(angle), y = 2 * std::sin(angle);
            const double lift = i >= 2 && unit(random) < 0.6 ? 0.00001 * (0.5 + 9 * unit(random)) : 0;
            face.push_back({float(out + x), float(out + y), float(out + 0.3 * x + 0.1 * y + lift)});
        }
        faces.push_back(face);
    }
    // Curved all round, as a chair's rim: a ring on a tilted ellipse, bent
    // along it; of 80 corners, cut in parts before they are searched.
    for (const auto& [out, n] : {std::pair{0.0, 48}, {150.0, 48}, {0.0, 80}}) {
        std::vector<Vertex> rim;
        for (int i = 0; i < n; ++i) {
            const double angle = 2 * M_PI * i / n, x = 17 * std::cos(angle), y = 25 * std::sin(angle);
            rim.push_back({float(out + x), float(out + 67 + y), float(-67 + 0.2 * y + 0.004 * x * x)});
        }
        faces.push_back(rim);
    }
    EXPECT_GT(expect_alike("drawn faces", faces), 0u);
}

TEST_F(SkippedQuestions, CorpusFacesAreMendedAlike)
{
    const char* corpus = std::getenv("ORRIM_CORPUS");
    if (corpus == nullptr)
        GTEST_SKIP() << "ORRIM_CORPUS names no corpus folder";
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".obj")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    size_t saved = 0;
    // Every 10th file, its found faces of up to 64 corners, at most 3000 of them.
    for (size_t k = 0; k < files.size(); k += 10) {
        std::vector<std::vector<Vertex>> faces = found_faces(files[k], 64);
        if (faces.size() > 3000)
            faces.resize(3000);
        if (!faces.empty())
            saved += expect_alike(files[k], faces);
    }
    EXPECT_GT(saved, 0u);
}
