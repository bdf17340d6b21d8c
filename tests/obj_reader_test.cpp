#include "block_cache.h"
#include "obj_reader.h"
#include "parallel_tasks.h"
#include "records.h"
#include "scene_file_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

using stand_in::Scene;

namespace {

std::vector<Vertex> corners_of(const Surface* surface)
{
    std::vector<Vertex> corners;
    for (const List* node = surface->vertices; node; node = node->next)
        corners.push_back(*static_cast<const SurfaceVertex*>(node->data)->vertex);
    return corners;
}

// "object:face type [x of each corner]": the cases give each vertex its
// number as its x, so the brackets show which vertices a surface holds.
std::vector<std::string> summary(Scene& scene)
{
    std::vector<std::string> lines;
    for (Surface* surface : scene.surfaces()) {
        std::string line = stand_in::describe(surface) + " " + std::to_string(stand_in::host_surface(surface)->type) + " [";
        for (const Vertex& corner : corners_of(surface)) {
            char number[32];
            std::snprintf(number, sizeof number, "%g", double(corner.x));
            line += (line.back() == '[' ? "" : " ") + std::string(number);
        }
        lines.push_back(line + "]");
    }
    return lines;
}

const char three[] = "v 1 0 0\nv 2 0 0\nv 3 1 0\n";

struct ReadCase {
    const char* name;
    std::string text;
    std::vector<std::string> surfaces;
    std::string warning;
};

void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

const ReadCase read_cases[] = {
    {"face_in_the_default_group", std::string(three) + "f 1 2 3\n", {"default:1 0 [1 2 3]"}, ""},
    {"bare_g_is_the_default_group", std::string(three) + "g a\nf 1 2 3\ng\nf 3 2 1\n",
     {"a:1 0 [1 2 3]", "default:1 0 [3 2 1]"}, ""},
    {"g_with_several_names", std::string(three) + "g wall left\nf 1 2 3\n", {"wall left:1 0 [1 2 3]"}, ""},
    {"o_without_a_name", std::string(three) + "o\nf 1 2 3\n", {"default:1 0 [1 2 3]"}, ""},
    {"same_group_again_continues_its_object", std::string(three) + "g a\nf 1 2 3\ng b\nf 1 2 3\ng a\nf 2 3 1\n",
     {"a:1 0 [1 2 3]", "b:1 0 [1 2 3]", "a:2 0 [2 3 1]"}, ""},
    {"vertex_with_w_and_with_colour", "v 1 0 0 1.0\nv 2 0 0 0.5 0.25 1\nv 3 1 0 1 0.5 0.25 1\nf 1 2 3\n",
     {"default:1 0 [1 2 3]"}, ""},
    {"texture_normal_and_parameter_vertices_ignored",
     std::string(three) + "vt 0 0\nvt 1 0 0\nvn 0 0 1\nvp 0.5\ns 1\nmtllib m.mtl\nusemtl red\nf 1 2 3\n",
     {"default:1 0 [1 2 3]"}, ""},
    {"fo_is_a_face", std::string(three) + "fo 1 2 3\n", {"default:1 0 [1 2 3]"}, ""},
    {"every_index_form", std::string(three) + "vt 0 0\nvn 0 0 1\nf 1/1 2//1 3/1/1\n", {"default:1 0 [1 2 3]"}, ""},
    {"index_with_an_empty_field_after_it", std::string(three) + "f 1/ 2/ -1/\n", {"default:1 0 [1 2 3]"}, ""},
    {"negative_indices_count_back", std::string(three) + "f -3 -2 -1\nv 4 0 0\nf -1 -2 -3\n",
     {"default:1 0 [1 2 3]", "default:2 0 [4 3 2]"}, ""},
    {"forward_references", "f 1 2 3\nv 1 0 0\nv 2 0 0\nv 3 1 0\n", {"default:1 0 [1 2 3]"}, ""},
    {"two_vertex_face", std::string(three) + "f 1 2\n", {"default:1 0 [1 2]"}, ""},
    {"line_and_point_elements", std::string(three) + "l 1 2 3\np 2\np 1 3\n",
     {"default:1 1 [1 2 3]", "default:2 2 [2]", "default:3 2 [1 3]"}, ""},
    {"backslash_continues_a_line", std::string(three) + "f 1 \\\n2 \\\n 3\n", {"default:1 0 [1 2 3]"}, ""},
    {"crlf_line_ends", "v 1 0 0\r\nv 2 0 0\r\nv 3 1 0\r\nf 1 2 3\r\n", {"default:1 0 [1 2 3]"}, ""},
    {"utf8_byte_order_mark", "\xef\xbb\xbf" + std::string(three) + "f 1 2 3\n", {"default:1 0 [1 2 3]"}, ""},
    {"comments_even_glued", "# a file\nv 1 0 0#first\nv 2 0 0 # second\nv 3 1 0\nf 1 2 3#face\n",
     {"default:1 0 [1 2 3]"}, ""},
    {"free_form_and_display_statements_skipped",
     std::string(three) +
         "cstype bspline\ndeg 3\ncurv 0 1 1 2 3\nparm u 0 1\nend\ncurv 0 1 3 2 1\nlod 1\nbevel on\nf 1 2 3\n",
     {"default:1 0 [1 2 3]"}, "t.obj: skipped what carries no polygon: 1 bevel, 1 cstype, 2 curv, 1 deg, 1 end, 1 lod, 1 parm"},
    {"another_file_and_a_shell_command_skipped",
     "call other.obj\ncsh rm -rf /tmp/x\n" + std::string(three) + "f 1 2 3\n", {"default:1 0 [1 2 3]"},
     "t.obj: skipped what carries no polygon: 1 call, 1 csh"},
    {"empty_file", "", {}, ""},
    {"no_line_end_at_the_end", std::string(three) + "f 1 2 3", {"default:1 0 [1 2 3]"}, ""},
    {"tabs_and_trailing_blanks", "v\t1\t0\t0 \nv 2 0 0\t\r\nv  3 1 0  \nf\t1  2\t3 \t\n",
     {"default:1 0 [1 2 3]"}, ""},
    {"signs_and_leading_zeros", "v +1 0 0\nv 2.0e0 -0 +0\nv 3 1 0\nf 000000000001 -0000000002 3\n",
     {"default:1 0 [1 2 3]"}, ""},
    {"comment_after_a_face", std::string(three) + "f 1 2 3 # a face\nl 1 2#\n", {"default:1 0 [1 2 3]", "default:2 1 [1 2]"},
     ""},
    // A backslash carries a comment or an ignored statement over the next
    // line, and what was on it is part of the comment or ignored too.
    {"comment_carried_over_a_face", std::string(three) + "# note \\\nf 1 2 3\nf 3 2 1\n", {"default:1 0 [3 2 1]"}, ""},
    {"ignored_statement_carried_over_a_face", std::string(three) + "vt 0 0 \\\r\nf 1 2 3\ns off\\\nf 2 3 1\nf 3 2 1\n",
     {"default:1 0 [3 2 1]"}, ""},
    {"backslash_on_the_last_line", std::string(three) + "f 1 2 3 \\", {"default:1 0 [1 2 3]"}, ""},
    {"backslash_glued_to_a_number", "v 1 0\\\n0\nv 2 0 0\nv 3 1 0\nf 1 2\\\n3\n", {"default:1 0 [1 2 3]"}, ""},
    {"every_blank_between_words", "v 1\v0\f0\nv 2\r0 0\nv 3 1 0\nf 1\v2\f3\n", {"default:1 0 [1 2 3]"}, ""},
};

class ObjRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ObjRead, KeepsWhatCarriesPolygons)
{
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(stand_in::read_obj_text(GetParam().text, "t.obj", scene, error, warning)) << error;
    EXPECT_EQ(summary(scene), GetParam().surfaces);
    EXPECT_EQ(warning, GetParam().warning);
}

INSTANTIATE_TEST_SUITE_P(Files, ObjRead, testing::ValuesIn(read_cases),
                         [](const testing::TestParamInfo<ReadCase>& info) { return info.param.name; });

// Decimals whose nearest single-precision number a parse through double
// could miss: each lies just off the midpoint between two floats. Magnitudes
// below single precision's range round to zero.
TEST(ObjReader, RoundsCoordinatesToTheNearestFloat)
{
    const char* texts[] = {"1.00000005960464477539062500001", "1.0000000596046447753906249999",
                           "16777217.000000001", "3.4028235677973366e38", "1e-45", "-0.0", "+2.5", "1e-50", "-1e-60",
                           "1e-400", "-1e-400", "+1e-400",
                           // At the edges of single precision: the least normal number, the largest
                           // subnormal, the least, a decimal nearer half the least than zero, and zero
                           // written with digits and an exponent that is out of any range.
                           "1.17549435e-38", "1.1754942e-38", "1.4e-45", "7.1e-46", "-7.1e-46", "0.000e-999999",
                           "-0e99999", "0.0000000000000000000000000000000000000000000000001"};
    const float expected[] = {1.00000012f, 1.0f, 16777218.0f, 3.40282347e38f, 1e-45f, -0.0f, 2.5f, 0.0f, -0.0f,
                              0.0f, -0.0f, 0.0f,
                              1.17549435e-38f, 1.1754942e-38f, 1.4e-45f, 1.4e-45f, -1.4e-45f, 0.0f,
                              -0.0f, 0.0f};
    for (size_t i = 0; i < std::size(texts); ++i) {
        Scene scene;
        std::string error, warning;
        const std::string text = std::string("v ") + texts[i] + " 0 0\nv 0 0 0\nv 0 0 0\nf 1 2 3\n";
        ASSERT_TRUE(stand_in::read_obj_text(text, "n.obj", scene, error, warning)) << error;
        const float x = corners_of(scene.surfaces()[0])[0].x;
        EXPECT_EQ(x, expected[i]) << texts[i];
        EXPECT_EQ(std::signbit(x), std::signbit(expected[i])) << texts[i];
    }
}

struct MalformedCase {
    const char* name;
    std::string text;
    std::string error;
};

void PrintTo(const MalformedCase& c, std::ostream* out)
{
    *out << c.name;
}

// Each follows a good group with a good face (lines 1 to 6), which must not
// be kept either.
const std::string good_start = "v 0 0 0\nv 1 0 0\nv 1 1 0\no first\nf 1 2 3\n# and then\n";

const MalformedCase malformed_cases[] = {
    {"bad_number", good_start + "v 0 0 0\nv 1 x 0\n", "m.obj:8: \"x\" is not a number"},
    {"number_beyond_single_precision", good_start + "v 1e39 0 0\n",
     "m.obj:7: \"1e39\" is outside the range of single precision"},
    // Beyond double precision too, however written: none reads as zero.
    {"number_beyond_double_precision", good_start + "v 0 1 1e400\n",
     "m.obj:7: \"1e400\" is outside the range of single precision"},
    {"negative_number_beyond_double_precision", good_start + "v 0 -1e400 0\n",
     "m.obj:7: \"-1e400\" is outside the range of single precision"},
    {"integer_of_400_digits", good_start + "v 0 0 " + std::string(400, '9') + "\n",
     "m.obj:7: \"" + std::string(80, '9') + "\"... (cut) is outside the range of single precision"},
    {"infinity", good_start + "v inf 0 0\n", "m.obj:7: \"inf\" is outside the range of single precision"},
    {"negative_infinity_in_capitals", good_start + "v 0 -INFINITY 0\n",
     "m.obj:7: \"-INFINITY\" is outside the range of single precision"},
    {"positive_infinity", good_start + "v 0 0 +Inf\n", "m.obj:7: \"+Inf\" is outside the range of single precision"},
    {"not_a_number", good_start + "v nan 0 0\n", "m.obj:7: \"nan\" is not a number"},
    {"negative_not_a_number_in_capitals", good_start + "v 0 -NaN 0\n", "m.obj:7: \"-NaN\" is not a number"},
    {"signed_not_a_number", good_start + "v 0 0 +nan\n", "m.obj:7: \"+nan\" is not a number"},
    // An error quotes at most 80 bytes of a long word, and says it was cut.
    {"long_word_cut", good_start + std::string(5000, 'x') + " 1\n",
     "m.obj:7: unknown statement \"" + std::string(80, 'x') + "\"... (cut)"},
    {"long_word_cut_between_utf8_sequences", good_start + "v 0 0 " + std::string(79, 'a') + "\xc3\xa9\xc3\xa9\n",
     "m.obj:7: \"" + std::string(79, 'a') + "\"... (cut) is not a number"},
    {"short_vertex", good_start + "v 0 0\n", "m.obj:7: a vertex needs 3 coordinates, x y z"},
    {"vertex_of_five_numbers", good_start + "v 0 0 0 1 1\n",
     "m.obj:7: a vertex has 5 numbers: x y z and w, or x y z and r g b, not both halves"},
    {"vertex_of_eight_numbers", good_start + "v 0 0 0 1 1 1 1 1\n",
     "m.obj:7: a vertex has more than 7 numbers (x y z, then w, or r g b)"},
    {"index_beyond_the_file", good_start + "\nf 1 2 4\nv 2 2 2\nf 1 2 5\n",
     "m.obj:10: vertex index 5 refers to no vertex: the file defines 4"},
    {"negative_index_before_the_first", good_start + "f -4 1 2\n",
     "m.obj:7: vertex index -4 refers to no vertex: the file defines 3 and 3 before this line"},
    {"index_zero", good_start + "f 0 1 1\n", "m.obj:7: \"0\" is not a vertex index"},
    {"index_with_a_word", good_start + "f 1/x 2 3\n",
     "m.obj:7: \"1/x\" is not a vertex index (v, v/vt, v//vn or v/vt/vn)"},
    {"index_with_an_empty_normal", good_start + "f 1// 2 3\n",
     "m.obj:7: \"1//\" is not a vertex index (v, v/vt, v//vn or v/vt/vn)"},
    {"slash_alone", good_start + "f 1 / 3\n", "m.obj:7: \"/\" is not a vertex index"},
    {"index_with_three_slashes", good_start + "f 1/1/1/1 2 3\n",
     "m.obj:7: \"1/1/1/1\" is not a vertex index (v, v/vt, v//vn or v/vt/vn)"},
    {"one_vertex_face", good_start + "f 1\n", "m.obj:7: a face needs at least 2 vertices"},
    {"empty_point_element", good_start + "p\n", "m.obj:7: a point element needs at least 1 vertex"},
    {"unknown_statement", good_start + "bogus 1 2\n", "m.obj:7: unknown statement \"bogus\""},
    {"error_in_a_continued_statement", good_start + "f 1 \\\n 2 \\\n x\n", "m.obj:7: \"x\" is not a vertex index"},
    {"binary_data", good_start + std::string("\x7f" "ELF\x01\x01\x01\0\0\0", 10) + "\n",
     "m.obj: the file holds NUL bytes: it is binary data or UTF-16 text, not an OBJ file"},
    // NUL bytes are named before anything else wrong, wherever they are.
    {"nul_after_a_bad_statement", good_start + "bogus\n" + std::string(1, '\0'),
     "m.obj: the file holds NUL bytes: it is binary data or UTF-16 text, not an OBJ file"},
    // Every statement is read before any index is resolved: a bad statement
    // is named before an earlier index that names no vertex.
    {"bad_statement_after_a_bad_index", good_start + "f 1 2 9\nv 1 x 0\n", "m.obj:8: \"x\" is not a number"},
    {"first_of_two_bad_indices", good_start + "f 1 2 9\nf -9 1 2\n",
     "m.obj:7: vertex index 9 refers to no vertex: the file defines 3"},
    {"number_with_a_plus_sign_after_a_digit", good_start + "v 0 0 1+\n", "m.obj:7: \"1+\" is not a number"},
    {"index_out_of_32_bits", good_start + "f 1 2 2147483648\n", "m.obj:7: \"2147483648\" is not a vertex index"},
    {"index_with_a_plus_sign", good_start + "f 1 2 +3\n", "m.obj:7: \"+3\" is not a vertex index"},
    {"index_glued_to_a_comment_that_goes_on", good_start + "f 1 2 3#\\\nf 1 2 0\nf 1 0 2\n",
     "m.obj:9: \"0\" is not a vertex index"},
    {"utf16_text", std::string("\xff\xfe" "v\0 \0" "0\0", 8),
     "m.obj: the file is UTF-16 text, not an OBJ file (OBJ files are 8-bit text)"},
};

class MalformedObj : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedObj, NamesTheLineAndAddsNothing)
{
    Scene scene;
    std::string error, warning;
    EXPECT_FALSE(stand_in::read_obj_text(GetParam().text, "m.obj", scene, error, warning));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(scene.surfaces().empty());
    EXPECT_EQ(scene.object_count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, MalformedObj, testing::ValuesIn(malformed_cases),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

// Each surface keeps the line of its statement; a continued statement, the
// line it starts on.
TEST(ObjReader, KeepsTheLineOfEachStatement)
{
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(stand_in::read_obj_text(std::string(three) + "f 1 2 \\\n 3\n\n# comment\r\nl 1 2\nf 3 \\\n2 \\\n1\n",
                                        "t.obj", scene, error, warning))
        << error;
    std::vector<int> lines;
    for (Surface* surface : scene.surfaces())
        lines.push_back(stand_in::host_surface(surface)->source_line);
    EXPECT_EQ(lines, (std::vector<int>{4, 8, 9}));
}

// A file that cannot be read: the error gives the system's reason.
TEST(ObjReader, SaysWhyAFileCannotBeRead)
{
    const std::string folder = testing::TempDir();
    const std::pair<std::string, int> cases[] = {{folder + "no_such_file.obj", ENOENT}, {folder, EISDIR}};
    for (const auto& [path, reason] : cases) {
        Scene scene;
        std::string error, warning;
        EXPECT_FALSE(stand_in::read_obj_file(path, scene, error, warning));
        EXPECT_EQ(error, "cannot read the scene file " + path + ": " + std::strerror(reason));
    }
}

// Each object's surfaces as its list chains them, by face number.
std::string object_lists(Scene& scene)
{
    std::string out;
    for (const List* kid = scene.world()->kids; kid != nullptr; kid = kid->next) {
        const Object* object = static_cast<const Object*>(kid->data);
        out += object->name + ":";
        for (const List* node = object->surfaces; node != nullptr; node = node->next)
            out += " " + std::to_string(stand_in::host_surface(static_cast<const Surface*>(node->data))->face_number);
        out += "\n";
    }
    return out;
}

// Everything a read leaves in the scene, exactly: each object's list, each
// surface with its type, line and corners (bit for bit), or the error; and
// the warning.
std::string everything(bool read, Scene& scene, const std::string& error, const std::string& warning)
{
    if (!read)
        return "error " + error + " objects " + std::to_string(scene.object_count()) + " surfaces " +
               std::to_string(scene.surfaces().size());
    std::string out = warning + "\n" + object_lists(scene);
    for (Surface* surface : scene.surfaces()) {
        const stand_in::HostSurface* full = stand_in::host_surface(surface);
        out += stand_in::describe(surface) + " type " + std::to_string(full->type) + " line " +
               std::to_string(full->source_line) + ":";
        for (const Vertex& corner : corners_of(surface)) {
            char number[96];
            std::snprintf(number, sizeof number, " %a,%a,%a", double(corner.x), double(corner.y), double(corner.z));
            out += number;
        }
        out += "\n";
    }
    return out;
}

std::string everything(const std::string& text, const stand_in::ObjReadOptions& options)
{
    Scene scene;
    std::string error, warning;
    const bool read = stand_in::read_obj_text(text, "p.obj", scene, error, warning, options);
    return everything(read, scene, error, warning);
}

stand_in::ObjReadOptions one_thread()
{
    stand_in::ObjReadOptions options;
    options.threads = 1;
    return options;
}

stand_in::ObjReadOptions in_parts_of(size_t bytes)
{
    stand_in::ObjReadOptions options;
    options.threads = 3;
    options.split_above = 0;
    options.part_size = bytes;
    return options;
}

// Texts whose statements refer to what earlier lines set: read in parts, cut
// after every byte where a part can end, they must give what one thread gives.
const std::string texts_in_parts[] = {
    // Negative indices back into earlier parts, forward references into later ones.
    "v 1 0 0\nv 2 0 0\nv 3 0 0\nf -3 -2 -1\nf 4 5 6\nv 4 0 0\nf -4 -1 -2\nv 5 0 0\nv 6 1 0\nf -6 -1 -3\n",
    // Groups: the group in force carries into the next part; a name used again
    // continues its object, also the one a part starts in.
    "v 1 0 0\nv 2 0 0\nv 3 0 0\ng a\nf 1 2 3\nf 2 3 1\ng b\nf 3 1 2\no a\nf 1 3 2\ng\nf 2 1 3\ng b\nl 1 2\np 3\n",
    "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\ng x\ng default\nf 3 2 1\ng y\no\nf 2 3 1\n",
    // Statements carried over lines, CR LF line ends and a byte-order mark.
    "\xef\xbb\xbfv 1 0 0\r\nv 2 \\\r\n 0 0\r\nv 3 0 0\r\nf 1 \\\n2 \\\r\n3\r\n# c \\\r\nf 3 2 1\r\nf 3 1 2 \\",
    // Skipped statements in several parts, counted together.
    "v 1 0 0\nv 2 0 0\nv 3 0 0\ncurv 0 1 1 2\nf 1 2 3\ncstype bezier\ncurv 0 1 2 3\nend\nf 3 2 1\n",
    // Errors: the first statement that is wrong wins over a bad index before it,
    // NUL bytes over everything, and of two bad indices the first.
    "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 7\nf 1 2 3\nv 0 q 0\nf 1 2 3\n",
    "v 1 0 0\nv 2 0 0\nbogus\nv 3 0 0\nf 1 2 3\n" + std::string(1, '\0') + "\n",
    "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 -4\nv 4 0 0\nf 1 2 3\nf 1 2 9\n",
    "v 1 0 0\nv 2 0 0\nv 3 0 0\nf 1 2 3\nf 1 2 3\nf -1 -2 -3\nf 3 2 \\\n 0\n",
};

TEST(ObjReaderParts, GiveWhatOneThreadGivesWhereverTheTextIsCut)
{
    for (const std::string& text : texts_in_parts) {
        const std::string alone = everything(text, one_thread());
        for (size_t bytes = 1; bytes <= text.size(); ++bytes)
            ASSERT_EQ(everything(text, in_parts_of(bytes)), alone) << "parts of " << bytes << " bytes of " << text;
    }
}

// The cases of the tables above, read in parts of a few bytes.
TEST(ObjReaderParts, GiveWhatOneThreadGivesForEveryCase)
{
    std::vector<std::string> texts;
    for (const ReadCase& c : read_cases)
        texts.push_back(c.text);
    for (const MalformedCase& c : malformed_cases)
        texts.push_back(c.text);
    for (const std::string& text : texts) {
        const std::string alone = everything(text, one_thread());
        for (size_t bytes : {1, 2, 3, 5, 8, 13, 21})
            ASSERT_EQ(everything(text, in_parts_of(bytes)), alone) << "parts of " << bytes << " bytes of " << text;
    }
}

// A file large enough to be read in parts by default: many groups, negative
// and positive indices, lines carried over; the same as one thread gives.
TEST(ObjReaderParts, ReadALargeFileAsOneThreadDoes)
{
    std::string text;
    for (int i = 0; i < 40000; ++i) {
        text += "v " + std::to_string(i) + ".25 " + std::to_string(i % 7) + "e-3 -" + std::to_string(i % 11) + "\n";
        if (i % 1000 == 999)
            text += "g group" + std::to_string(i % 3000) + "\n";
        if (i >= 3)
            text += i % 5 == 0 ? "f -1 -2 \\\n-3 " + std::to_string(i - 2) + "\r\n" : "f " + std::to_string(i) + " -2 -3\n";
    }
    ASSERT_GT(text.size(), stand_in::default_split_above);
    stand_in::ObjReadOptions all_cores;
    all_cores.threads = 4;
    EXPECT_EQ(everything(text, all_cores), everything(text, one_thread()));
}

// A scene too large for the caches, read again into the blocks the first
// read left (written past the caches, then), is what the first read gave,
// lists and all: groups that interrupt each other, a name used again.
TEST(ObjReader, ReadsALargeSceneAgainIntoItsBlocks)
{
    std::string text;
    for (int i = 0; i < 40000; ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(i % 3) + " 0\nv " + std::to_string(i) + " 0 1\n";
    for (int i = 0; i < 100000; ++i) {
        if (i % 1000 == 0)
            text += i % 3000 == 2000 ? "o a\n" : "g g" + std::to_string(i / 1000 % 2) + "\n";
        const int first = i % 39999 * 2 + 1;
        text += "f " + std::to_string(first) + " " + std::to_string(first + 1) + " " + std::to_string(first + 3) +
                " " + std::to_string(first + 2) + (i % 7 == 0 ? " -1\n" : "\n");
    }
    stand_in::BlockCache cache;
    const stand_in::BlockCacheScope scope(&cache);
    std::string first;
    {
        Scene scene;
        std::string error, warning;
        const bool read = stand_in::read_obj_text(text, "p.obj", scene, error, warning, one_thread());
        size_t corners = 0;
        for (const Surface* surface : scene.surfaces())
            corners += surface->vertex_count;
        const size_t bytes = scene.surface_count() * (sizeof(stand_in::HostSurface) + sizeof(List)) +
                             corners * (sizeof(Vertex) + sizeof(SurfaceVertex) + sizeof(List));
        ASSERT_GE(bytes, stand_in::streamed_block_bytes);
        first = everything(read, scene, error, warning);
    }
    for (const stand_in::ObjReadOptions& options : {one_thread(), in_parts_of(text.size() / 5)}) {
        ASSERT_GT(cache.kept_bytes(), 0u);
        EXPECT_EQ(everything(text, options), first);
    }
}

// Progress is told on the calling thread only, rising from 0 to at most 1.
TEST(ObjReaderParts, TellProgressOnTheCallingThread)
{
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += "v 0 0 " + std::to_string(i) + "\nf -1 -1\n";
    std::vector<double> told;
    bool elsewhere = false;
    stand_in::ObjReadOptions options = in_parts_of(text.size() / 8);
    const std::thread::id caller = std::this_thread::get_id();
    options.progress = [&](double fraction) {
        elsewhere = elsewhere || std::this_thread::get_id() != caller;
        told.push_back(fraction);
    };
    Scene scene;
    std::string error, warning;
    ASSERT_TRUE(stand_in::read_obj_text(text, "p.obj", scene, error, warning, options)) << error;
    EXPECT_FALSE(elsewhere);
    ASSERT_FALSE(told.empty());
    for (size_t i = 0; i < told.size(); ++i) {
        EXPECT_GE(told[i], i == 0 ? 0.0 : told[i - 1]);
        EXPECT_LE(told[i], 1.0);
    }
}

// A task that throws stops the tasks not started yet, and its exception
// reaches the caller.
TEST(ParallelTasks, ThrowWhatATaskThrows)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(stand_in::run_tasks(400, 4,
                                     [&](size_t task) {
                                         ++ran;
                                         if (task == 3)
                                             throw std::runtime_error("task 3");
                                         std::this_thread::sleep_for(std::chrono::milliseconds(1));
                                     }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 100);
}

// The threads that help with a scene free its blocks into the caller's
// block cache: each of two tasks, on a thread of its own (each waits until
// both have started), frees a block, and the caller's cache keeps both.
TEST(ParallelTasks, HelpersKeepBlocksInTheCallersCache)
{
    const size_t bytes = size_t(4) << 20;
    stand_in::BlockCache cache;
    const stand_in::BlockCacheScope scope(&cache);
    void* blocks[2];
    for (void*& block : blocks) {
        size_t size = bytes;
        block = stand_in::allocate_block(size, true);
    }
    std::atomic<int> started{0};
    stand_in::run_tasks(2, 2, [&](size_t task) {
        ++started;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (started < 2 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        stand_in::free_block(blocks[task], bytes, true);
    });
    ASSERT_EQ(started.load(), 2);
    EXPECT_EQ(cache.kept_bytes(), 2 * bytes);
}

// A file on disk (mapped) and the same bytes through a FIFO (read as they
// come) give what the text gives.
TEST(ObjReader, ReadsAFileAndAFifoLikeText)
{
    const std::string text = std::string(three) + "g a\nf 1 2 3\nf -1 -2 -3\n";
    const std::string expected = everything(text, one_thread());
    ASSERT_NE(expected.find("a:2"), std::string::npos);
    const std::filesystem::path folder = testing::TempDir();
    const std::filesystem::path file = folder / "mapped.obj";
    std::ofstream(file, std::ios::binary) << text;
    std::vector<std::filesystem::path> paths{file};
#if !defined(_WIN32)
    const std::filesystem::path fifo = folder / "scene_fifo.obj";
    std::filesystem::remove(fifo);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << text; });
    paths.push_back(fifo);
#endif
    for (const std::filesystem::path& path : paths) {
        Scene scene;
        std::string error, warning;
        const bool read = stand_in::read_obj_file(path.string(), scene, error, warning);
        EXPECT_EQ(everything(read, scene, error, warning), expected) << path;
    }
#if !defined(_WIN32)
    writer.join();
    std::filesystem::remove(fifo);
#endif
    std::filesystem::remove(file);
}

// Small files are read into room kept from the file before, larger ones
// mapped: a file read after a longer one, and one just past the size where
// mapping starts, give what their text gives.
TEST(ObjReader, ReadsFilesOfEverySizeLikeText)
{
    const auto faces = [](size_t bytes) {
        std::string text = std::string(three) + "g a\n";
        while (text.size() < bytes)
            text += "f 1 2 3\n";
        return text;
    };
    const std::string texts[] = {faces(stand_in::mapped_above - 64), std::string(three) + "f 3 2 1\n",
                                 faces(stand_in::mapped_above + 1), std::string(three) + "f 1 3 2\n"};
    const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "sized.obj";
    for (const std::string& text : texts) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        Scene scene;
        std::string error, warning;
        const bool read = stand_in::read_obj_file(file.string(), scene, error, warning);
        EXPECT_EQ(everything(read, scene, error, warning), everything(text, one_thread())) << text.size();
    }
    std::filesystem::remove(file);
}

TEST(ObjReader, ReadsAStreamLikeText)
{
    Scene scene;
    std::istringstream in(std::string(three) + "f 1 2 3\n");
    std::string error;
    ASSERT_TRUE(stand_in::read_obj(in, "s.obj", scene, error)) << error;
    EXPECT_EQ(summary(scene), std::vector<std::string>{"default:1 0 [1 2 3]"});
}

}  // namespace
