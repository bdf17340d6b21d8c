// Names from a file, made safe for a terminal and for markup.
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
};

TEST(UntrustedText, ShowsControlsAndBadBytesEscapedAndMarkupAsText)
{
    for (const TextCase& c : text_cases) {
        EXPECT_EQ(stand_in::printable(c.text), c.printable) << c.printable;
        EXPECT_EQ(stand_in::xml_escaped(c.text), c.xml) << c.printable;
    }
}

}  // namespace
