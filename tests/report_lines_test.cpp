// A report line read back as --merge takes it: lines as orrim writes them
// give back what was written, and every line, of the writer's shape or not,
// means what it means when read through a JSON document.
#include "json_report.h"
#include "report_lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace stand_in;

namespace {

// Puts the line's flags, scene, error, message, mode and each found surface's object, face, line,
// deviation and key into one string, so the two readers can be compared with one EXPECT_EQ whose
// failure shows every difference at once.
std::string described(const ReportLine& line)
{
    // The scene is quoted, so an empty name reads differently from null.
    std::string text = std::string(line.names_scene ? "scene " : "no scene ") +
                       (line.scene_is_null ? "null" : "\"" + line.scene + "\"") +
                       (line.is_report ? " report" : " no report") + (line.could_not_be_read ? " unread" : "");
    const SceneReport& report = line.report;
    // A message is quoted or written as none, so an empty message and no message differ.
    text += " error \"" + report.error + "\" message " + (report.message ? "\"" + *report.message + "\"" : "none") +
            " mode " + select_mode_name(report.mode) + " found";
    for (const FoundSurface& surface : report.found) {
        // The deviation goes in as its 64 bits, not through std::to_string, which prints 5e-324,
        // 1e-7 and 0 alike as 0.000000; the bits tell any two doubles apart, -0.0 and 0.0 among
        // them.
        std::uint64_t bits = 0;
        if (surface.deviation)
            std::memcpy(&bits, &*surface.deviation, sizeof bits);
        text += " [" + surface.object + " " + std::to_string(surface.face) + " " + std::to_string(surface.line) +
                " " + (surface.deviation ? std::to_string(bits) : "none") + " " + std::to_string(surface.key) + "]";
    }
    return text;
}

FoundSurface found(std::string object, int face, int line, std::optional<double> deviation, std::uint64_t key)
{
    // The braces value-initialise the members not set below.
    FoundSurface surface{};
    surface.object = std::move(object);
    surface.face = face;
    surface.line = line;
    surface.deviation = deviation;
    surface.key = key;
    return surface;
}

}  // namespace

// What orrim writes reads back as it was: names plain and hostile, every
// kind of deviation, surfaces marked new or not, an unreadable scene.
TEST(ReportLines, ReadBackWhatTheReportWrote)
{
    // Report 1 keeps an empty scene file, which must read back as a null scene, and sets only a
    // mode; report 3 has a message and nothing found.
    std::vector<SceneReport> reports(5);
    reports[0].scene_file = "models/a b.obj";
    reports[0].message = "non-planar surfaces detected: 6";
    reports[0].found = {found("door", 3, 12, 0.25, 0x0123456789abcdefu), found("panel 2", 1, 0, std::nullopt, 1),
                        found("w", 7, 9, 1e-05, 2), found("x", 2, 4, 1.5e20, 3), found("y", 5, 6, -0.0, 4),
                        found("z", 6, 7, std::numeric_limits<double>::infinity(), 5)};
    reports[0].found[1].is_new = true;
    reports[0].found[2].is_new = false;
    reports[1].mode = SelectMode::object;
    // Copied after the newness is set, so report 4 carries it; its names are then given quotes,
    // markup, non-ASCII UTF-8 and an escape character.
    reports[4] = reports[0];
    reports[4].found[0].object = "say \"hi\" <b>";
    reports[4].found[2].object = "caf\xc3\xa9\x1b[2J";
    reports[2].scene_file = "odd%name\xff.obj";
    // Report 2 is a failure: an error text and unreadable_before, with nothing found.
    reports[2].error = "odd%name\\xff.obj:2: \"3.1+e2\" is not a number\x1b[2J";
    reports[2].unreadable_before = true;
    reports[3].scene_file = "empty.obj";
    reports[3].message = "No non-planar surfaces found";
    for (const SceneReport& report : reports) {
        const std::string text = json_line(report);
        const ReportLine line = read_report_line(text);
        // Both readers must give the same description for each report before its fields are
        // checked one by one.
        EXPECT_EQ(described(line), described(read_report_line_as_document(text))) << text;
        // An assertion, so a line that is no report stops here rather than have its fields
        // compared.
        ASSERT_TRUE(line.names_scene && line.is_report) << text;
        EXPECT_EQ(line.scene_is_null, report.scene_file.empty());
        EXPECT_EQ(line.report.error, report.error);
        EXPECT_EQ(line.report.message, report.message);
        EXPECT_EQ(line.report.mode, report.mode);
        ASSERT_EQ(line.report.found.size(), report.found.size());
        for (std::size_t i = 0; i < report.found.size(); ++i) {
            const FoundSurface& read = line.report.found[i];
            const FoundSurface& written = report.found[i];
            EXPECT_EQ(read.object, written.object);
            EXPECT_EQ(read.face, written.face);
            EXPECT_EQ(read.line, written.line);
            EXPECT_EQ(read.key, written.key);
            // JSON holds no infinity: written as null, read back as no plane.
            ASSERT_EQ(read.deviation.has_value(), written.deviation && std::isfinite(*written.deviation)) << i;
            if (read.deviation) {
                // EXPECT_EQ compares exactly: 1e-05 and 1.5e20 must come back as the same double,
                // not a near one.
                EXPECT_EQ(*read.deviation, *written.deviation) << i;
                // -0.0 equals 0.0 under ==, so the sign of report 0's surface y is checked on its
                // own.
                EXPECT_EQ(std::signbit(*read.deviation), std::signbit(*written.deviation)) << i;
            }
        }
    }
}

// Lines the report does not write as they are, each read as the JSON
// document reads it: blanks, members in another order or given twice,
// escapes, numbers the writer does not write, members it does not know,
// what is no report line at all.
TEST(ReportLines, MeanWhatTheirJsonMeans)
{
    // The head says one surface is found and opens the list, so head + surface + "]}" is a whole
    // line the writer could write; the entries after it vary that.
    const std::string head = R"({"scene":"a.obj","message":null,"select_mode":"surface","found":1,"surfaces":[)";
    const std::string surface = R"({"object":"o","face":3,"line":12,"deviation":0.25,"key":"0123456789abcdef"})";
    const std::vector<std::string> lines = {
        head + surface + "]}",
        head + surface + "]} ",
        R"({ "scene" : "a.obj", "message" : null, "select_mode" : "surface", "found" : 0, "surfaces" : [ ] })",
        R"({"select_mode":"surface","surfaces":[],"found":0,"message":"m","scene":"a.obj"})",
        R"({"scene":"a.obj","scene":"b.obj","message":null,"select_mode":"surface","found":0,"surfaces":[]})",
        R"({"scene":"a.obj","message":null,"select_mode":"surface","found":0,"found":1,"surfaces":[]})",
        head + R"({"object":"o\"b\u00e9","face":3,"line":12,"deviation":0.25,"key":"0123456789abcdef"}]})",
        R"({"scene":"a\u002eobj","message":"caf\u00e9","select_mode":"surface","found":0,"surfaces":[]})",
        head + R"({"object":"o","face":3.0,"line":12,"deviation":0.25,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":true,"line":12,"deviation":0.25,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":-3,"line":-1,"deviation":-2,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":12345678901234567890,"line":12,"deviation":2,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":012,"deviation":0.25,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":1.,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":-0.0,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":1e400,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":5e-324,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":2.5E+3,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":123456789012345678901234,"key":"0123456789abcdef"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":0.25,"key":"0123456789ABCDEF","new":true}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":0.25,"key":"xyz"}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":0.25}]})",
        head + R"({"object":"o","face":3,"line":12,"deviation":0.25,"key":"0123456789abcdef","fix":{"done":"split"}}]})",
        head + surface + R"(],"fix":{"file":"f.obj"}})",
        head + surface + "," + surface + "]}",
        head + surface + ",]}",
        head + "1]}",
        R"({"scene":"a.obj","message":null,"select_mode":"edge","found":0,"surfaces":[]})",
        R"({"scene":"a.obj","message":5,"select_mode":"surface","found":0,"surfaces":[]})",
        R"({"scene":"a.obj","select_mode":"surface","found":0,"surfaces":[]})",
        R"({"scene":"a.obj","message":null,"select_mode":"surface","found":0,"surfaces":{}})",
        R"({"scene":null,"message":null,"select_mode":"vertex","found":0,"surfaces":[]})",
        R"({"scene":"b.obj","error":"cannot read"})",
        R"({"scene":"b.obj","error":"cannot read","new":false})",
        R"({"scene":"b.obj","error":null})",
        R"({"scene":"b.obj","error":""})",
        R"({"scene":"b.obj","error":"x","message":7})",
        R"({"scene":5})",
        R"({"scen":"a.obj"})",
        "{}",
        "[1]",
        "5",
        R"("a.obj")",
        R"({"scene":"a.obj")",
        R"({"scene":"a.obj"} x)",
        "{\"scene\":\"a\tb.obj\"}",
        "{\"scene\":\"a\xff.obj\",\"error\":\"e\"}",
        "{\"scene\":\"a\xc3\xa9.obj\",\"error\":\"e\"}",
    };
    // Only agreement is asked: whether each line is a report, and with what values, is whatever
    // the document reader makes of it, so where a member is repeated both readers must settle on
    // the same value.
    for (const std::string& line : lines)
        EXPECT_EQ(described(read_report_line(line)), described(read_report_line_as_document(line))) << line;
}

// Values the report never writes are no report line, however they are
// written: a face or line that is not a whole number from 1, a deviation
// that is no distance, a newness that is not true or false, a count that is
// not a whole number.
TEST(ReportLines, RefuseValuesTheReportNeverWrites)
{
    // The same head as above; with() fills one surface from the texts given, and rest goes inside
    // that surface before its closing brace.
    const std::string head = R"({"scene":"a.obj","message":null,"select_mode":"surface","found":1,"surfaces":[)";
    const auto with = [&head](const std::string& face, const std::string& line, const std::string& deviation,
                              const std::string& rest = "") {
        return head + R"({"object":"o","face":)" + face + R"(,"line":)" + line + R"(,"deviation":)" + deviation +
               R"(,"key":"0123456789abcdef")" + rest + "}]}";
    };
    // The template with ordinary values is a report, so each refusal below comes from the one
    // value changed.
    EXPECT_TRUE(read_report_line(with("3", "12", "0.25")).is_report);
    // Each entry changes one value: 2147483648 is one past the largest 32-bit int, and read into
    // an int it would wrap; 18446744073709551617 is 2^64 + 1 and would wrap to face 1; 12.0 is
    // whole but written as a fraction; -1 and -0.5e-3 are negative distances; a quoted number is a
    // string; found is given as 1.0 or -1, and new as "yes" or 1.
    const std::vector<std::string> lines = {
        with("1.5", "12", "0.25"),
        with("0", "12", "0.25"),
        with("2147483648", "12", "0.25"),
        with("18446744073709551617", "12", "0.25"),
        with("3", "0", "0.25"),
        with("3", "-1", "0.25"),
        with("3", "12.0", "0.25"),
        with("3", "12", "-1"),
        with("3", "12", "-0.5e-3"),
        with("3", "12", "\"0.25\""),
        with("3", "12", "0.25", R"(,"new":"yes")"),
        R"({"scene":"a.obj","message":null,"select_mode":"surface","found":1.0,"surfaces":[]})",
        R"({"scene":"a.obj","message":null,"select_mode":"surface","found":-1,"surfaces":[]})",
        R"({"scene":"b.obj","error":"cannot read","new":1})",
    };
    for (const std::string& line : lines) {
        const ReportLine read = read_report_line(line);
        // The scene is still named although the report is refused.
        EXPECT_TRUE(read.names_scene) << line;
        EXPECT_FALSE(read.is_report) << line;
        // The document reader must refuse it with the same description.
        EXPECT_EQ(described(read), described(read_report_line_as_document(line))) << line;
    }
}
