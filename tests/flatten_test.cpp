// orrim --fix --max-move as a library: small files that show each rule of
// flattening, each held to what must hold of any flattening: the file read
// back finds nothing but what was left as it was (so no face that passed
// before fails after), every line but the v lines of moved vertices kept
// byte for byte, each changed coordinate written in the fewest digits that
// read back to the value recorded, no vertex moved farther than the limit
// as the two texts say, and the record of the moves matching the file.
#include "fix_scene.h"
#include "module_loader.h"
#include "obj_mesh.h"
#include "plugin_host_test.h"
#include "obj_reader.h"
#include "scene_report.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace stand_in;

namespace {

using Done = SurfaceFix::Done;

std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

bool is_vertex_line(const std::string& line)
{
    const std::vector<std::string> words = words_of(line);
    return !words.empty() && words[0] == "v";
}

// The decimal as written, in double precision, and the float it reads as.
double written_value(const std::string& word)
{
    return std::stod(word);
}

float read_float(std::string word)
{
    if (!word.empty() && word[0] == '+')
        word.erase(0, 1);
    float value = 0;
    const std::from_chars_result result = std::from_chars(word.data(), word.data() + word.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == word.data() + word.size()) << word;
    return value;
}

std::string shortest(float value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

struct Flattened {
    bool written = false;
    std::string error;
    SceneReport report;
    FixSummary summary;
    std::string original, output;
};

class FlattenTest : public PluginHostTest {
protected:
    FlattenTest() : PluginHostTest("flatten_test_") {}

    // Runs the command on the text, then fixes it with the given settings.
    Flattened fix(const std::string& text, std::optional<double> max_move, bool keep_faces = false)
    {
        Flattened fixed;
        const std::string scene = (directory_ / "scene.obj").string();
        std::ofstream(scene, std::ios::binary) << text;
        check(scene, fixed.error);
        fixed.report = report_scene(host_, scene);
        const std::string output = (directory_ / "fixed.obj").string();
        std::filesystem::remove(output);
        fixed.written = fix_scene_file(host_, fixed.report, {}, FixSettings{output, max_move, keep_faces, {}},
                                       fixed.summary, fixed.error);
        fixed.original = text;
        fixed.output = fixed.written ? read_bytes(output) : std::string();
        return fixed;
    }

    // What must hold of any flattening: see the top of the file. Where no
    // face was turned or split, the files have the same lines.
    void expect_sound(const Flattened& fixed, double max_move)
    {
        ASSERT_TRUE(fixed.written) << fixed.error;
        ASSERT_EQ(fixed.summary.surfaces.size(), fixed.report.found.size());
        const size_t left = fixed.summary.count(Done::not_fixed) + fixed.summary.count(Done::kept);
        EXPECT_EQ(found_in(fixed.output).size(), left) << fixed.output;

        // Every moved vertex as recorded, by its line; each found face's
        // moved corners among them.
        std::map<int, MovedVertex> moved;
        for (const MovedVertex& vertex : fixed.summary.moved_vertices)
            moved[vertex.line] = vertex;
        EXPECT_EQ(moved.size(), fixed.summary.moved_vertices.size());
        for (const SurfaceFix& surface : fixed.summary.surfaces)
            for (const MovedCorner& corner : surface.moved) {
                EXPECT_LE(corner.move, max_move);
                const auto vertex = moved.find(corner.line);
                ASSERT_NE(vertex, moved.end()) << "corner " << corner.corner << " on line " << corner.line;
                EXPECT_EQ(vertex->second.vertex, corner.vertex);
                EXPECT_EQ(vertex->second.to, corner.to);
                EXPECT_EQ(vertex->second.from, corner.from);
            }

        const std::vector<std::string> before = lines_of(fixed.original), after = lines_of(fixed.output);
        const bool same_lines = fixed.summary.count(Done::turned) + fixed.summary.count(Done::split) == 0;
        if (same_lines) {
            ASSERT_EQ(before.size(), after.size());
        }
        std::vector<std::pair<int, std::string>> vertices_before, vertices_after;
        for (size_t i = 0; i < before.size(); ++i) {
            if (is_vertex_line(before[i])) {
                vertices_before.emplace_back(int(i) + 1, before[i]);
            } else if (same_lines) {
                EXPECT_EQ(before[i], after[i]) << "line " << i + 1 << " is no v line and changed";
            }
        }
        for (const std::string& line : after)
            if (is_vertex_line(line))
                vertices_after.emplace_back(0, line);
        ASSERT_EQ(vertices_before.size(), vertices_after.size());

        size_t changed = 0;
        double largest = 0;
        for (size_t v = 0; v < vertices_before.size(); ++v) {
            const auto& [line, old_text] = vertices_before[v];
            const std::string& new_text = vertices_after[v].second;
            const auto record = moved.find(line);
            if (old_text == new_text) {
                EXPECT_EQ(record, moved.end()) << "line " << line << " is recorded as moved and did not change";
                continue;
            }
            ++changed;
            SCOPED_TRACE("line " + std::to_string(line) + ": " + old_text + " -> " + new_text);
            const std::vector<std::string> old_words = words_of(old_text), new_words = words_of(new_text);
            ASSERT_EQ(old_words.size(), new_words.size());
            double squared = 0;
            for (size_t k = 1; k < 4; ++k) {
                if (new_words[k] != old_words[k]) {
                    EXPECT_EQ(new_words[k], shortest(read_float(new_words[k])));
                }
                const double step = written_value(new_words[k]) - written_value(old_words[k]);
                squared += step * step;
            }
            for (size_t k = 4; k < old_words.size(); ++k)
                EXPECT_EQ(old_words[k], new_words[k]);
            EXPECT_LE(std::sqrt(squared), max_move);
            largest = std::max(largest, std::sqrt(squared));
            ASSERT_NE(record, moved.end()) << "a changed v line that is not recorded";
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(record->second.to[k], read_float(new_words[k + 1]));
        }
        EXPECT_EQ(changed, fixed.summary.vertices_moved);
        if (changed > 0) {
            EXPECT_NEAR(largest, fixed.summary.largest_move, 1e-9);
        }
    }
};

struct FlattenCase {
    const char* name;
    const char* text;
    double max_move;
    std::vector<Done> done;  // for each found face, in the order of the report
};

// A bent quad (the middle one) with flat quads on two sides: on its left,
// flat in z = 0; above, flat and tilted through its lifted corner. It is
// made flat by moving its corners so that both stay flat.
constexpr const char* bent_between_flat = R"(v 0 0 0
v 1 0 0
v 2 0 0
v 0 1 0
v 1 1 0
v 2 1 0.0004
v 1 2 0
v 2 2 0.0004
f 1 2 5 4
f 2 3 6 5
f 5 6 8 7
)";

// A strip of three quads, the middle one twisted while those on either side
// are flat and their outer corners are no corner of a found face: no moves
// make all three flat (the twists of the three would have to add up to the
// middle one's), so the middle one is cut and its neighbours stay flat.
constexpr const char* held_by_flat_neighbours = R"(o strip
v 0 0 0
v 1 0 0
v 2 0 0
v 3 0 0
v 0 1 0
v 1 1 0
v 2 1 0.0004
v 3 1 0.0004
f 1 2 6 5
f 2 3 7 6
f 3 4 8 7
)";

const FlattenCase flatten_cases[] = {
    {"a lone bent quad", "v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nf 1 2 3 4\n", 0.001, {Done::flattened}},
    // Each corner needs about 0.00001: moves cut back to the limit, which the
    // written decimals must keep to, still leave it within the tolerance.
    {"a lone bent quad at the limit", "v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nf 1 2 3 4\n", 0.000009,
     {Done::flattened}},
    {"two bent quads sharing an edge",
     "v 0 0 0\nv 1 0 0\nv 2 0 0.0001\nv 0 1 0\nv 1 1 0.00005\nv 2 1 0\nf 1 2 5 4\nf 2 3 6 5\n", 0.001,
     {Done::flattened, Done::flattened}},
    {"a bent quad between flat ones", bent_between_flat, 0.001, {Done::flattened}},
    {"a bent quad held bent by flat neighbours", held_by_flat_neighbours, 0.001, {Done::split}},
    {"a pentagon bent by a hair",
     "v 0 0 0\nv 2 0 0\nv 3 1 0.00003\nv 1 2 0\nv -1 1 0\nf 1 2 3 4 5\n", 0.0001, {Done::flattened}},
    // Texture and normal indices, negative indices: the face statement is
    // kept as written, and its vertices move.
    {"vt, vn and negative indices",
     "v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n"
     "f -4/-4/-1 -3/-3/-1 -2/-2/-1 -1/-1/-1\n",
     0.001, {Done::flattened}},
    // Coordinates written as exponents and with more digits than single
    // precision holds: the words of what does not move stay as written.
    {"exponents and many digits",
     "v 0.000000000000 0 0\nv 1e2 0 0\nv 1E2 1.0000000000000000001e2 0.00012345678901234\nv +0 100.0 -0e0\n"
     "v 2e2 0 0\nv 2e2 1e2 0\nf 1 2 3 4\nf 2 5 6 3\n",
     0.001, {Done::flattened, Done::flattened}},
    // A triangle and a face bent by more than the limit: turned or split as
    // without it.
    {"a face bent by more than the limit", "v 0 0 0\nv 1 0 0\nv 1 1 0.01\nv 0 1 0\nf 1 2 3 4\n", 0.001,
     {Done::split}},
};

class FlattenCases : public FlattenTest, public testing::WithParamInterface<FlattenCase> {};

TEST_P(FlattenCases, EachFaceEndsAsExpectedAndTheFileIsSound)
{
    const FlattenCase& c = GetParam();
    const Flattened fixed = fix(c.text, c.max_move);
    expect_sound(fixed, c.max_move);
    ASSERT_EQ(fixed.summary.surfaces.size(), c.done.size());
    for (size_t i = 0; i < c.done.size(); ++i) {
        const SurfaceFix& surface = fixed.summary.surfaces[i];
        EXPECT_EQ(int(surface.done), int(c.done[i])) << "face at line " << fixed.report.found[i].line << ": "
                                                     << surface.not_flattened;
        if (surface.done == Done::flattened) {
            EXPECT_FALSE(surface.moved.empty());
            EXPECT_GT(surface.largest_move, 0);
            EXPECT_LE(surface.largest_move, c.max_move);
        } else {
            EXPECT_FALSE(surface.not_flattened.empty());
        }
    }
    ASSERT_TRUE(fixed.summary.max_move.has_value());
    EXPECT_EQ(*fixed.summary.max_move, c.max_move);
    EXPECT_LE(fixed.summary.median_move, fixed.summary.largest_move);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FlattenCases, testing::ValuesIn(flatten_cases),
                         [](const testing::TestParamInfo<FlattenCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST_F(FlattenTest, WithoutMaxMoveNoVertexMoves)
{
    const Flattened fixed = fix("v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\nf 1 2 3 4\n", std::nullopt);
    ASSERT_TRUE(fixed.written) << fixed.error;
    EXPECT_FALSE(fixed.summary.max_move.has_value());
    EXPECT_EQ(fixed.summary.count(Done::flattened), 0u);
    EXPECT_EQ(fixed.summary.vertices_moved, 0u);
    EXPECT_EQ(fixed.output.substr(0, fixed.output.find('f')), "v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\n");
}

TEST_F(FlattenTest, KeepFacesLeavesWhatNeedsMoreThanTheLimitWithTheReason)
{
    const Flattened fixed = fix("v 0 0 0\nv 1 0 0\nv 1 1 0.01\nv 0 1 0\nf 1 2 3 4\n", 0.001, true);
    expect_sound(fixed, 0.001);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(int(fixed.summary.surfaces[0].done), int(Done::not_fixed));
    EXPECT_NE(fixed.summary.surfaces[0].reason.find("more than --max-move 0.001"), std::string::npos)
        << fixed.summary.surfaces[0].reason;
    EXPECT_EQ(fixed.output, fixed.original);
}

// The middle quad of the strip, flattened, must leave its neighbours
// passing: the plug-in's verdict on them after, from the file read back.
TEST_F(FlattenTest, FlatNeighboursStayFlat)
{
    const Flattened fixed = fix(bent_between_flat, 0.001);
    expect_sound(fixed, 0.001);
    EXPECT_TRUE(found_in(fixed.output).empty());
    // Only the vertices of the bent quad may move.
    const std::vector<std::string> before = lines_of(fixed.original), after = lines_of(fixed.output);
    for (int line : {1, 4, 7, 8})
        EXPECT_EQ(before[size_t(line - 1)], after[size_t(line - 1)]) << "line " << line;
}

// Vertices written twice at one place (a seam, a model not welded) move
// together: no gap opens between the bent quad and the triangle that uses
// only the copies.
TEST_F(FlattenTest, VerticesAtOnePlaceMoveTogether)
{
    const Flattened fixed = fix("v 0 0 0\nv 1 0 0\nv 1 1 0.00004\nv 0 1 0\n"
                                "v 1 0 0\nv 1 1 0.00004\nv 2 0 0\n"
                                "f 1 2 3 4\nf 5 7 6\n",
                                0.001);
    expect_sound(fixed, 0.001);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(int(fixed.summary.surfaces[0].done), int(Done::flattened));
    const std::vector<std::string> after = lines_of(fixed.output);
    EXPECT_NE(after[1], "v 1 0 0");
    EXPECT_NE(after[2], "v 1 1 0.00004");
    EXPECT_EQ(after[1], after[4]);
    EXPECT_EQ(after[2], after[5]);
}

// Everything a mesh read gives, exactly: each vertex (bit for bit), where
// its statement starts and its line, each face's line and vertices; or the
// error.
std::string everything_read(const std::string& text, size_t part_size)
{
    ObjMesh mesh;
    std::string error;
    if (!read_obj_mesh(text, mesh, error, part_size))
        return "error " + error;
    std::string out;
    char number[160];
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
        const Vertex& p = mesh.positions[v];
        std::snprintf(number, sizeof number, "v %a %a %a at %zu line %d\n", double(p.x), double(p.y), double(p.z),
                      mesh.vertex_begin[v], mesh.vertex_line[v]);
        out += number;
    }
    for (size_t f = 0; f < mesh.face_count(); ++f) {
        out += "f line " + std::to_string(mesh.face_line[f]) + ":";
        for (size_t k = 0; k < mesh.corner_count(f); ++k)
            out += " " + std::to_string(mesh.face_corners(f)[k]);
        out += "\n";
    }
    return out;
}

// A large scene file's mesh is read in parts on every core: cut after every
// byte where a part can end, the parts joined give what one read gives.
TEST(ObjMeshParts, GiveWhatOneReadGivesWhereverTheTextIsCut)
{
    const std::string texts[] = {
        // Negative indices back into earlier parts, forward references into later ones, vt/vn.
        "v 1 0 0\nv 2 0 0\nv 3 0 0\nf -3 -2 -1\nf 4/1 5//2 6/3/4\nv 4 0 0\nf -4 -1 -2\nv 5 0 0\nv 6 1e2 0\nf -6 -1 -3 2\n",
        // Statements carried over lines, CR LF line ends, a byte-order mark, comments and other statements.
        "\xef\xbb\xbfv 1 0 0\r\nv 2 \\\r\n 0 0\r\nvt 0 0\r\nv 3 0 0\r\nf 1 \\\n2 \\\r\n3\r\n# c \\\r\nf 3 2 1\r\ng a\nf 3 1 2 \\",
        // What no longer holds: a coordinate, an index, one before the first vertex, one past the last.
        "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 -4\nv 4 0 0\nv 0 q 0\nf 1 2 3\n",
        "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 x 3\nf 1 2 -9\n",
        "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 \\\n -4\nf 1 2 3\n",
        "v 1 0 0\nv 2 0 0\nf 1 2 3\nv 3 0 0\nf 1 2 4\n",
    };
    for (const std::string& text : texts) {
        const std::string whole = everything_read(text, text.size());
        for (size_t bytes = 1; bytes < text.size(); ++bytes)
            ASSERT_EQ(everything_read(text, bytes), whole) << "parts of " << bytes << " bytes of " << text;
    }
}

// A flat face found only because its first three corners lie on one line:
// the plug-in has no plane to measure it against, which no move onto a
// plane makes; the reason says so, not that single precision rounds.
TEST_F(FlattenTest, AFaceWhoseFirstThreeCornersLieOnOneLineIsSaidToHaveNoPlane)
{
    const Flattened fixed = fix("v 0 0 0\nv 1 0 0\nv 2 0 0\nv 2 1 0\nv 0 1 0\nf 1 2 3 4 5\n", 0.001, true);
    expect_sound(fixed, 0.001);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(int(fixed.summary.surfaces[0].done), int(Done::not_fixed));
    EXPECT_NE(fixed.summary.surfaces[0].reason.find("its first three corners lie on one line, so the plug-in has no plane"),
              std::string::npos)
        << fixed.summary.surfaces[0].reason;
    EXPECT_EQ(fixed.output, fixed.original);
}

// Ten thousand units from the origin single precision steps by 0.00098: the
// corners moved onto one plane round off it by far more than the plug-in's
// 0.00001, and the face is not counted as flattened; its corners go back.
TEST_F(FlattenTest, FarFromTheOriginRoundingIsSaidAndNothingMoves)
{
    const Flattened fixed =
        fix("v 10000 0 0\nv 10000.001 1 0\nv 10000 1 1\nv 10000.002 0 1\nf 1 2 3 4\n", 0.003, true);
    expect_sound(fixed, 0.003);
    ASSERT_EQ(fixed.summary.surfaces.size(), 1u);
    EXPECT_EQ(int(fixed.summary.surfaces[0].done), int(Done::not_fixed));
    EXPECT_NE(fixed.summary.surfaces[0].reason.find("where single precision steps by 0.00098"), std::string::npos)
        << fixed.summary.surfaces[0].reason;
    EXPECT_EQ(fixed.output, fixed.original);
}

}  // namespace
