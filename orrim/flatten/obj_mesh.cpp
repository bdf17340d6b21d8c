#include "obj_mesh.h"

#include "obj_words.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace stand_in {

namespace {

using obj::is_blank;
using obj::Words;

// A coordinate as the reader reads it: the nearest single-precision number,
// a magnitude too small for it rounded to zero with its sign.
bool read_coordinate(std::string_view word, float& value)
{
    const char* first = word.data();
    const char* last = first + word.size();
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    if (result.ptr != last)
        return false;
    if (result.ec == std::errc::result_out_of_range) {
        const double magnitude = std::fabs(std::strtod(std::string(first, last).c_str(), nullptr));
        if (!(magnitude < 1.0))
            return false;
        value = *first == '-' ? -0.0f : 0.0f;
        return true;
    }
    return result.ec == std::errc() && std::isfinite(value);
}

class MeshReader {
public:
    explicit MeshReader(ObjMesh& mesh) : mesh_(mesh) {}

    bool statement(std::string_view text, size_t begin, int line)
    {
        Words words(text);
        std::string_view keyword;
        if (!words.next(keyword))
            return true;
        if (keyword == "v")
            return vertex(words, begin, line);
        if (keyword == "f" || keyword == "fo")
            return face(words, line);
        return true;
    }

    // Positive indices may name a vertex defined later: all are checked at the end.
    bool resolved() const
    {
        const long total = long(mesh_.positions.size());
        return std::all_of(mesh_.corners.begin(), mesh_.corners.end(),
                           [total](std::int32_t index) { return index >= 0 && index < total; });
    }

private:
    bool vertex(Words& words, size_t begin, int line)
    {
        float xyz[3];
        std::string_view word;
        for (float& value : xyz)
            if (!words.next(word) || !read_coordinate(word, value))
                return false;
        mesh_.positions.push_back(Vertex{xyz[0], xyz[1], xyz[2]});
        mesh_.vertex_begin.push_back(begin);
        mesh_.vertex_line.push_back(line);
        return true;
    }

    // "v", "v/vt", "v//vn" or "v/vt/vn": only the vertex matters here.
    bool face(Words& words, int line)
    {
        const long before = long(mesh_.positions.size());
        for (std::string_view field; words.next(field);) {
            const std::string_view index_text = field.substr(0, field.find('/'));
            long index = 0;
            const char* last = index_text.data() + index_text.size();
            const std::from_chars_result result = std::from_chars(index_text.data(), last, index);
            if (result.ec != std::errc() || result.ptr != last || index == 0)
                return false;
            const long position = index > 0 ? index - 1 : before + index;
            if (position < 0 || position > 0x7fffffffL)
                return false;
            mesh_.corners.push_back(std::int32_t(position));
        }
        mesh_.face_line.push_back(line);
        mesh_.face_first.push_back(mesh_.corners.size());
        return true;
    }

    ObjMesh& mesh_;
};

// A line's content without its line end.
std::string_view content_of(std::string_view text, size_t begin, size_t next)
{
    std::string_view line = text.substr(begin, next - begin);
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

size_t next_line(std::string_view text, size_t at)
{
    const void* newline = std::memchr(text.data() + at, '\n', text.size() - at);
    return newline != nullptr ? size_t(static_cast<const char*>(newline) - text.data()) + 1 : text.size();
}

}  // namespace

long ObjMesh::face_at_line(int line) const
{
    const auto found = std::lower_bound(face_line.begin(), face_line.end(), line);
    return found != face_line.end() && *found == line ? long(found - face_line.begin()) : -1;
}

bool read_obj_mesh(std::string_view text, ObjMesh& mesh, std::string& error)
{
    mesh = ObjMesh{};
    MeshReader reader(mesh);
    size_t at = text.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
    int number = 0;
    std::string continued;  // a statement a backslash carries on over lines
    size_t statement_begin = at;
    int statement_line = 0;
    while (at < text.size()) {
        ++number;
        const size_t next = next_line(text, at);
        std::string_view content = content_of(text, at, next);
        const bool carries_on = !content.empty() && content.back() == '\\';
        if (carries_on)
            content.remove_suffix(1);
        if (continued.empty() && !(carries_on && next < text.size())) {
            if (!reader.statement(content, at, number)) {
                error = "line " + std::to_string(number) + " no longer holds what was read there";
                return false;
            }
            at = next;
            continue;
        }
        if (continued.empty()) {
            statement_begin = at;
            statement_line = number;
        }
        continued.append(content);
        continued.push_back(' ');
        at = next;
        if (carries_on && next < text.size())
            continue;
        if (!reader.statement(continued, statement_begin, statement_line)) {
            error = "line " + std::to_string(statement_line) + " no longer holds what was read there";
            return false;
        }
        continued.clear();
    }
    if (!reader.resolved()) {
        error = "a face names a vertex the file no longer has";
        return false;
    }
    return true;
}

std::array<std::pair<std::size_t, std::size_t>, 3> coordinate_words(std::string_view text, std::size_t begin)
{
    std::array<std::pair<std::size_t, std::size_t>, 3> words{};
    size_t word = 0;
    bool keyword = true;
    for (size_t at = begin; at < text.size() && word < 3;) {
        const size_t next = next_line(text, at);
        std::string_view content = content_of(text, at, next);
        const bool carries_on = !content.empty() && content.back() == '\\';
        if (carries_on)
            content.remove_suffix(1);
        size_t i = 0;
        while (i < content.size() && word < 3) {
            while (i < content.size() && is_blank(content[i]))
                ++i;
            if (i == content.size())
                break;
            if (content[i] == '#')
                return words;  // a comment: only a malformed statement gets here
            const size_t start = i;
            while (i < content.size() && !is_blank(content[i]) && content[i] != '#')
                ++i;
            if (keyword)
                keyword = false;
            else
                words[word++] = {at + start, at + i};
        }
        if (!carries_on)
            break;
        at = next;
    }
    return words;
}

}  // namespace stand_in
