#include "obj_part.h"

#include "obj_numbers.h"
#include "obj_words.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace stand_in::obj {

namespace {

// Statements of free-form geometry and of display and rendering: they carry
// no polygon, so they are skipped, and counted for one warning.
const char* const skipped_statements[] = {
    "cstype", "deg",   "bmat",    "step",     "curv",     "curv2",      "surf",      "parm",
    "trim",   "hole",  "scrv",    "sp",       "end",      "con",        "mg",        "bevel",
    "c_interp", "d_interp", "lod", "usemap", "maplib", "shadow_obj", "trace_obj", "ctech",
    "stech",
    // Another file's statements, or a shell command: never followed, never run.
    "call", "csh",
};

// Statements that matter to a renderer, not to a selection: accepted silently.
const char* const ignored_statements[] = {"vt", "vn", "vp", "s", "usemtl", "mtllib"};

bool is_one_of(std::string_view word, const char* const* first, const char* const* last)
{
    for (; first != last; ++first)
        if (word == *first)
            return true;
    return false;
}

bool is_digit(char c)
{
    return static_cast<unsigned char>(c - '0') < 10;
}

struct ElementKind {
    const char* keyword;
    int type;
    size_t fewest;
    const char* what;
};

const ElementKind face_kind{"f", face_surface_type, 2, "a face"};
const ElementKind element_kinds[] = {
    face_kind,
    {"fo", face_surface_type, 2, "a face"},
    {"l", line_surface_type, 2, "a line"},
    {"p", point_surface_type, 1, "a point element"},
};

constexpr size_t most_corners = 65535;

// The end of the line that starts at text: its '\n', or last.
const char* end_of_line(const char* text, const char* last)
{
    const void* found = std::memchr(text, '\n', size_t(last - text));
    return found != nullptr ? static_cast<const char*>(found) : last;
}

// Whether the line from start to its end (its '\n', or the text's end) goes
// on to the next: a backslash ends it, before one '\r'.
bool goes_on(const char* start, const char* end)
{
    if (end != start && end[-1] == '\r')
        --end;
    return end != start && end[-1] == '\\';
}

// Past the '\n' at end, or the text's end.
const char* past(const char* end, const char* last)
{
    return end == last ? last : end + 1;
}

// A word of the fast path ends at a blank or the line's end; a '#' or any
// other byte leaves the statement to the general path.
bool ends_word(const char* p, const char* last)
{
    return p == last || is_blank(*p) || *p == '\n';
}

bool ends_keyword(const char* p, const char* last)
{
    return ends_word(p, last) || *p == '#';
}

// A vertex index written plainly (digits, '-' before them or not) that is
// one, at p; p moves past it.
bool plain_index(const char*& p, const char* last, std::int32_t& index)
{
    long value = 0;
    const std::from_chars_result result = std::from_chars(p, last, value);
    if (result.ec != std::errc() || value == 0 || value < -most_indices || value > most_indices)
        return false;
    index = std::int32_t(value);
    p = result.ptr;
    return true;
}

class PartParser {
public:
    explicit PartParser(ObjPart& part) : part_(part)
    {
        // Room for what the text can hold at most, reserved, not touched: a
        // statement a line, a corner every two bytes.
        part_.vertices.reserve(size_t(part_.lines));
        part_.elements.reserve(size_t(part_.lines));
        part_.corners.reserve(part_.text.size() / 2 + 1);
    }

    void parse(const std::function<void(size_t bytes)>& progress)
    {
        const char* p = part_.text.data();
        const char* const last = p + part_.text.size();
        const char* told = p;
        std::int32_t line = 0;
        while (p != last) {
            if (progress && line % progress_lines == 0) {
                progress(size_t(p - told));
                told = p;
            }
            ++line;
            const char* next = plain_statement(p, last, line);
            if (next == nullptr)
                next = any_statement(p, last, line);
            if (!part_.error.empty())
                return;
            p = next;
        }
        count_group_elements();
        if (progress)
            progress(size_t(p - told));
    }

private:
    // The fast path: the statements that fill files (vertices, faces, lines,
    // points, comments, what is ignored) written plainly on one line, read
    // where they stand. Returns past the statement, or null, having changed
    // nothing, where the general path must read it.
    const char* plain_statement(const char* start, const char* last, std::int32_t line)
    {
        const char* p = start;
        while (p != last && is_blank(*p))
            ++p;
        if (p == last || *p == '\n')
            return past(p, last);
        if (*p == '#')
            return ignored_line(start, p, last);
        const bool word_follows = p + 1 != last && (p[1] == ' ' || p[1] == '\t');
        switch (*p) {
        case 'v':
            if (word_follows)
                return vertex(p + 2, last);
            if (p + 2 <= last && (p[1] == 't' || p[1] == 'n' || p[1] == 'p') && ends_keyword(p + 2, last))
                return ignored_line(start, p, last);
            return nullptr;
        case 'f':
            return word_follows ? element(p + 2, last, element_kinds[0], line) : nullptr;
        case 'l':
            return word_follows ? element(p + 2, last, element_kinds[2], line) : nullptr;
        case 'p':
            return word_follows ? element(p + 2, last, element_kinds[3], line) : nullptr;
        case 's':
            return ends_keyword(p + 1, last) ? ignored_line(start, p, last) : nullptr;
        default:
            return nullptr;
        }
    }

    // A line that holds nothing to keep, unless it goes on.
    const char* ignored_line(const char* start, const char* p, const char* last)
    {
        const char* end = end_of_line(p, last);
        return goes_on(start, end) ? nullptr : past(end, last);
    }

    const char* vertex(const char* p, const char* last)
    {
        float values[7];
        size_t count = 0;
        for (;;) {
            while (p != last && is_blank(*p))
                ++p;
            if (p == last || *p == '\n')
                break;
            if (count == 7 || !parse_plain_coordinate(p, last, values[count], p) || !ends_word(p, last))
                return nullptr;
            ++count;
        }
        if (count < 3 || count == 5 || long(part_.vertices.size()) == most_indices)
            return nullptr;
        part_.vertices.push_back(Vertex{values[0], values[1], values[2]});
        return past(p, last);
    }

    // "v", "v/vt", "v//vn" or "v/vt/vn", each a plain index.
    static bool plain_corner(const char*& p, const char* last, std::int32_t& index)
    {
        if (!plain_index(p, last, index))
            return false;
        if (p == last || *p != '/')
            return true;
        std::int32_t ignored = 0;
        ++p;
        if (p != last && (is_digit(*p) || *p == '-') && !plain_index(p, last, ignored))
            return false;
        if (p == last || *p != '/')
            return true;
        ++p;
        return plain_index(p, last, ignored);
    }

    const char* element(const char* p, const char* last, const ElementKind& kind, std::int32_t line)
    {
        const size_t first_corner = part_.corners.size();
        // How far the indices reach: the largest, and the most negative.
        std::int32_t largest = 0;
        std::int32_t most_back = 0;
        for (;;) {
            while (p != last && is_blank(*p))
                ++p;
            if (p == last || *p == '\n')
                break;
            std::int32_t index = 0;
            if (!plain_corner(p, last, index) || !ends_word(p, last)) {
                part_.corners.truncate(first_corner);
                return nullptr;
            }
            largest = std::max(largest, index);
            most_back = std::min(most_back, index);
            part_.corners.push_back(index);
        }
        const size_t count = part_.corners.size() - first_corner;
        if (count < kind.fewest || count > most_corners) {
            part_.corners.truncate(first_corner);
            return nullptr;
        }
        add_element(kind, line, count, largest, most_back);
        return past(p, last);
    }

    // The element whose corners are the last count of the part's, whose
    // largest index is `largest` and most negative `most_back` (0: none).
    void add_element(const ElementKind& kind, std::int32_t line, size_t count, std::int32_t largest,
                     std::int32_t most_back)
    {
        part_.largest_index = std::max<std::int64_t>(part_.largest_index, largest);
        if (most_back < 0)
            part_.earliest_reach =
                std::min<std::int64_t>(part_.earliest_reach, std::int64_t(part_.vertices.size()) + most_back);
        const std::int32_t group = current_group();
        ++group_elements_;
        part_.elements.emplace_back(group, line, std::int32_t(part_.vertices.size()), std::uint16_t(count),
                                    std::uint8_t(kind.type));
    }

    // The general path: one statement, over as many lines as it goes on,
    // read word by word. Moves line to the statement's last line.
    const char* any_statement(const char* p, const char* last, std::int32_t& line)
    {
        const std::int32_t statement_line = line;
        std::string continued;  // a statement that a backslash carries on over lines
        for (;;) {
            const char* end = end_of_line(p, last);
            std::string_view text(p, size_t(end - p));
            p = past(end, last);
            if (!text.empty() && text.back() == '\r')
                text.remove_suffix(1);
            const bool carries_on = !text.empty() && text.back() == '\\';
            if (!carries_on && continued.empty()) {
                statement(text, statement_line);
                return p;
            }
            continued.append(text.substr(0, text.size() - (carries_on ? 1 : 0)));
            continued.push_back(' ');
            if (!carries_on || p == last) {
                statement(continued, statement_line);
                return p;
            }
            ++line;
        }
    }

    void statement(std::string_view text, std::int32_t line)
    {
        std::string problem = parse_statement(text, line);
        if (!problem.empty()) {
            part_.error = std::move(problem);
            part_.error_line = line;
        }
    }

    // Returns an empty string, or what is wrong with the statement.
    std::string parse_statement(std::string_view text, std::int32_t line)
    {
        Words words(text);
        std::string_view keyword;
        if (!words.next(keyword))
            return "";
        if (keyword == "v")
            return vertex(words);
        for (const ElementKind& kind : element_kinds)
            if (keyword == kind.keyword)
                return element(words, kind, line);
        if (keyword == "o" || keyword == "g")
            return group(words);
        if (is_one_of(keyword, std::begin(ignored_statements), std::end(ignored_statements)))
            return "";
        if (is_one_of(keyword, std::begin(skipped_statements), std::end(skipped_statements))) {
            ++part_.skipped[std::string(keyword)];
            return "";
        }
        return "unknown statement " + quoted(keyword);
    }

    std::string vertex(Words& words)
    {
        float values[7];
        size_t count = 0;
        for (std::string_view word; words.next(word); ++count) {
            if (count == 7)
                return "a vertex has more than 7 numbers (x y z, then w, or r g b)";
            if (std::string problem = parse_coordinate(word, values[count]); !problem.empty())
                return problem;
        }
        if (count < 3)
            return "a vertex needs 3 coordinates, x y z";
        if (count == 5)
            return "a vertex has 5 numbers: x y z and w, or x y z and r g b, not both halves";
        if (long(part_.vertices.size()) == most_indices)
            return "the file has more vertices than can be numbered (2147483647)";
        part_.vertices.push_back(Vertex{values[0], values[1], values[2]});
        return "";
    }

    // "v", "v/vt", "v//vn" or "v/vt/vn": only the position matters, but the
    // others must be indices too. "v/", which some exporters write, is the
    // bare position.
    static std::string corner(std::string_view field, long& index)
    {
        const size_t first_slash = field.find('/');
        if (!parse_index(field.substr(0, first_slash), index))
            return quoted(field) + " is not a vertex index";
        if (first_slash == std::string_view::npos)
            return "";
        const std::string_view rest = field.substr(first_slash + 1);
        const size_t second_slash = rest.find('/');
        const std::string_view texture = rest.substr(0, second_slash);
        const std::string_view normal =
            second_slash == std::string_view::npos ? std::string_view() : rest.substr(second_slash + 1);
        long ignored = 0;
        const bool texture_ok = texture.empty() || parse_index(texture, ignored);
        const bool normal_ok = second_slash == std::string_view::npos || parse_index(normal, ignored);
        if (!texture_ok || !normal_ok)
            return quoted(field) + " is not a vertex index (v, v/vt, v//vn or v/vt/vn)";
        return "";
    }

    std::string element(Words& words, const ElementKind& kind, std::int32_t line)
    {
        const size_t first_corner = part_.corners.size();
        size_t count = 0;
        std::int32_t largest = 0;
        std::int32_t most_back = 0;
        for (std::string_view field; words.next(field); ++count) {
            long index = 0;
            if (std::string problem = corner(field, index); !problem.empty()) {
                part_.corners.truncate(first_corner);
                return problem;
            }
            largest = std::max(largest, std::int32_t(index));
            most_back = std::min(most_back, std::int32_t(index));
            part_.corners.push_back(std::int32_t(index));
        }
        if (count < kind.fewest || count > most_corners) {
            part_.corners.truncate(first_corner);
            if (count > most_corners)
                return std::string(kind.what) + " has more vertices than a surface can hold (65535)";
            return std::string(kind.what) + " needs at least " + std::to_string(kind.fewest) +
                   (kind.fewest == 1 ? " vertex" : " vertices");
        }
        add_element(kind, line, count, largest, most_back);
        return "";
    }

    // "g" alone is the default group; several names make one group.
    std::string group(Words& words)
    {
        std::string name;
        for (std::string_view word; words.next(word);)
            name += (name.empty() ? "" : " ") + std::string(word);
        part_.group_after = name.empty() ? "default" : name;
        part_.sets_group = true;
        count_group_elements();
        group_ = -1;
        return "";
    }

    // The group of an element here: the one in force where the part
    // starts, until an o or g statement names another.
    std::int32_t current_group()
    {
        if (group_ < 0) {
            if (!part_.sets_group) {
                if (inherited_group_ < 0) {
                    inherited_group_ = std::int32_t(part_.groups.size());
                    part_.groups.push_back(PartGroup{true, ""});
                }
                group_ = inherited_group_;
            } else {
                const auto found = group_ids_.try_emplace(part_.group_after, std::int32_t(part_.groups.size()));
                if (found.second)
                    part_.groups.push_back(PartGroup{false, part_.group_after});
                group_ = found.first->second;
            }
        }
        return group_;
    }

    // Adds the elements counted since the current group was last set to its count.
    void count_group_elements()
    {
        if (group_ >= 0)
            part_.groups[size_t(group_)].elements += group_elements_;
        group_elements_ = 0;
    }

    ObjPart& part_;
    std::unordered_map<std::string, std::int32_t> group_ids_;
    std::int32_t group_ = -1;
    std::int64_t group_elements_ = 0;
    std::int32_t inherited_group_ = -1;
};

}  // namespace

std::vector<ObjPart> cut_into_parts(std::string_view text, size_t part_size)
{
    std::vector<ObjPart> parts;
    const char* const first = text.data();
    const char* const last = first + text.size();
    for (const char* start = first; start != last;) {
        const char* end = last;
        if (size_t(last - start) > part_size) {
            end = end_of_line(start + part_size - 1, last);
            while (end != last && goes_on(start, end))
                end = end_of_line(end + 1, last);
        }
        parts.emplace_back();
        parts.back().text = std::string_view(start, size_t(past(end, last) - start));
        start = past(end, last);
    }
    return parts;
}

void take_census(ObjPart& part)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(part.text.data());
    const unsigned char* const last = p + part.text.size();
    std::uint64_t newlines = 0;
    bool nul = false;
#if defined(__SSE2__)
    // Sixteen bytes at a time, in runs short enough for a byte to count each
    // lane's newlines.
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    __m128i nuls = zero;
    while (last - p >= 16) {
        const unsigned char* run_end = p + std::min<std::ptrdiff_t>((last - p) / 16, 255) * 16;
        __m128i counts = zero;
        for (; p != run_end; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            counts = _mm_sub_epi8(counts, _mm_cmpeq_epi8(bytes, newline));
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(bytes, zero));
        }
        const __m128i sums = _mm_sad_epu8(counts, zero);
        newlines += std::uint64_t(_mm_cvtsi128_si32(sums)) + std::uint64_t(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
    nul = _mm_movemask_epi8(nuls) != 0;
#endif
    for (; p != last; ++p) {
        newlines += *p == '\n';
        nul = nul || *p == 0;
    }
    const bool open_last_line = !part.text.empty() && part.text.back() != '\n';
    part.lines = std::int32_t(newlines + (open_last_line ? 1 : 0));
    part.holds_nul = nul;
}

void parse_part(ObjPart& part, const std::function<void(size_t bytes)>& progress)
{
    PartParser(part).parse(progress);
}

}  // namespace stand_in::obj
