// Names from a file, made safe for a terminal and for markup.
#include "scene_paths.h"
#include "untrusted_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase {
    std::string text;
    std::string printable;
    std::string xml;
};

const TextCase text_cases[] = {
    {"wall left", "wall left", "wall left"},
    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"<script>alert(\"x\")</script> & 'q'", "<script>alert(\"x\")</script> & 'q'",
     "&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;"},
    {"\x1b[2J\x1b]0;t\x07", "\\x1b[2J\\x1b]0;t\\x07", "\\x1b[2J\\x1b]0;t\\x07"},
    {std::string("a\0b\tc\nd\x7f", 8), "a\\x00b\\x09c\\x0ad\\x7f", "a\\x00b\\x09c\\x0ad\\x7f"},
    // C1 controls, as UTF-8 and as lone 8-bit bytes.
    {"\xc2\x9b" "1m \x9b", "\\xc2\\x9b1m \\x9b", "\\xc2\\x9b1m \\x9b"},
    // Characters that reorder the text: a right-to-left override, an
    // isolate and the Arabic letter mark; a right-to-left letter itself stays.
    {"evil\xe2\x80\xaetxt.exe \xe2\x81\xa6x\xe2\x81\xa9 \xd8\x9c \xd7\x90",
     "evil\\xe2\\x80\\xaetxt.exe \\xe2\\x81\\xa6x\\xe2\\x81\\xa9 \\xd8\\x9c \xd7\x90",
     "evil\\xe2\\x80\\xaetxt.exe \\xe2\\x81\\xa6x\\xe2\\x81\\xa9 \\xd8\\x9c \xd7\x90"},
    // Not UTF-8: a stray continuation byte, an overlong form, a surrogate,
    // a code point beyond U+10FFFF, a sequence cut short at the end.
    {"\x80 \xc0\x80 \xed\xa0\x80 \xf4\x90\x80\x80 \xe2\x82", "\\x80 \\xc0\\x80 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xe2\\x82",
     "\\x80 \\xc0\\x80 \\xed\\xa0\\x80 \\xf4\\x90\\x80\\x80 \\xe2\\x82"},
    // U+FFFE and U+FFFF: UTF-8 a terminal shows, but no character XML holds.
    {"a\xef\xbf\xbe b\xef\xbf\xbf \xef\xbf\xbd", "a\xef\xbf\xbe b\xef\xbf\xbf \xef\xbf\xbd",
     "a\\xef\\xbf\\xbe b\\xef\\xbf\\xbf \xef\xbf\xbd"},
};

TEST(UntrustedText, ShowsControlsAndBadBytesEscapedAndMarkupAsText)
{
    for (const TextCase& c : text_cases) {
        EXPECT_EQ(stand_in::printable(c.text), c.printable) << c.printable;
        EXPECT_EQ(stand_in::xml_escaped(c.text), c.xml) << c.printable;
    }
}

// A path as the outputs write it: what the terminal shows as \xNN, the
// characters XML cannot hold and "%" as %XX; read back, every byte is there.
TEST(UntrustedText, WritesPathsSoThatNothingIsLost)
{
    struct PathCase {
        std::string path;
        std::string text;
    };
    const PathCase cases[] = {
        {"models/chair 1.obj", "models/chair 1.obj"},
        {"caf\xc3\xa9/\xe2\x82\xac.obj", "caf\xc3\xa9/\xe2\x82\xac.obj"},
        {"100%.obj", "100%25.obj"},
        {"%41.obj", "%2541.obj"},  // not "A.obj" when read back
        {"latin1 caf\xe9.obj", "latin1 caf%E9.obj"},
        {std::string("a\nb\tc\x7f\0d", 8), "a%0Ab%09c%7F%00d"},
        {"\xc2\x9b \xe2\x80\xae \xef\xbf\xbe \xef\xbf\xbf", "%C2%9B %E2%80%AE %EF%BF%BE %EF%BF%BF"},
        {"\xed\xa0\x80 \xe2\x82", "%ED%A0%80 %E2%82"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(stand_in::path_text(c.path), c.text) << c.text;
        EXPECT_EQ(stand_in::path_from_text(stand_in::path_text(c.path)), c.path) << c.text;
    }
    // Every byte, in every position.
    std::string all;
    for (int byte = 0; byte < 256; ++byte)
        all += {char(byte), 'x', char(255 - byte)};
    EXPECT_EQ(stand_in::path_from_text(stand_in::path_text(all)), all);
    // A "%" that starts no escape reads as itself.
    EXPECT_EQ(stand_in::path_from_text("50%.obj %g1 %4"), "50%.obj %g1 %4");
}

}  // namespace
