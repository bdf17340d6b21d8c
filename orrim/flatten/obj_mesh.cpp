#include "obj_mesh.h"

#include "obj_part.h"
#include "obj_reader.h"
#include "obj_words.h"
#include "parallel_tasks.h"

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

// A part of the text, whole statements, read on its own: its vertices and
// faces as the whole file numbers them, but for its lines, counted from the
// part's first, and its corners written as negative indices, counted from
// the part's first vertex until the parts are joined.
struct MeshPart {
    std::string_view text;
    size_t offset = 0;  // of its first byte in the whole text
    ObjMesh mesh;
    std::vector<size_t> relative_corners;  // in mesh.corners
    int lines = 0;
    int error_line = 0;  // the first statement that no longer holds what was read there; 0 when none
};

class MeshReader {
public:
    explicit MeshReader(MeshPart& part) : part_(part), mesh_(part.mesh) {}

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

private:
    bool vertex(Words& words, size_t begin, int line)
    {
        float xyz[3];
        std::string_view word;
        for (float& value : xyz)
            if (!words.next(word) || !read_coordinate(word, value))
                return false;
        mesh_.positions.push_back(Vertex{xyz[0], xyz[1], xyz[2]});
        mesh_.vertex_begin.push_back(part_.offset + begin);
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
            if (index > 0 && index - 1 > 0x7fffffffL)
                return false;
            // A negative index counts back from the vertices before it,
            // some of which may be in the parts before this one.
            if (index < 0) {
                if (before + index < -0x7fffffffL)
                    return false;
                part_.relative_corners.push_back(mesh_.corners.size());
            }
            mesh_.corners.push_back(std::int32_t(index > 0 ? index - 1 : before + index));
        }
        mesh_.face_line.push_back(line);
        mesh_.face_first.push_back(mesh_.corners.size());
        return true;
    }

    MeshPart& part_;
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

namespace {

// Reads a part's statements, stopping at the first that no longer holds
// what was read there.
void read_part(MeshPart& part, bool at_file_start)
{
    const std::string_view text = part.text;
    MeshReader reader(part);
    size_t at = at_file_start && text.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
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
                part.error_line = number;
                return;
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
            part.error_line = statement_line;
            return;
        }
        continued.clear();
    }
    part.lines = number;
}

std::string no_longer_holds(int line)
{
    return "line " + std::to_string(line) + " no longer holds what was read there";
}

// Appends a part read after those already in the mesh, whose lines come
// before it: its corners written as negative indices counted on from the
// vertices before it. False with the error of its first statement that no
// longer holds what was read there.
bool join_part(const MeshPart& part, int lines_before, ObjMesh& mesh, std::string& error)
{
    const long vertices_before = long(mesh.positions.size());
    const size_t corners_before = mesh.corners.size();
    mesh.corners.insert(mesh.corners.end(), part.mesh.corners.begin(), part.mesh.corners.end());
    for (const size_t k : part.relative_corners) {
        const long position = long(part.mesh.corners[k]) + vertices_before;
        if (position < 0) {
            // Before the file's first vertex: the face that names it is at fault.
            const size_t face = size_t(std::upper_bound(part.mesh.face_first.begin(), part.mesh.face_first.end(), k) -
                                       part.mesh.face_first.begin()) - 1;
            error = no_longer_holds(lines_before + part.mesh.face_line[face]);
            return false;
        }
        mesh.corners[corners_before + k] = std::int32_t(position);
    }
    if (part.error_line != 0) {
        error = no_longer_holds(lines_before + part.error_line);
        return false;
    }
    mesh.positions.insert(mesh.positions.end(), part.mesh.positions.begin(), part.mesh.positions.end());
    mesh.vertex_begin.insert(mesh.vertex_begin.end(), part.mesh.vertex_begin.begin(), part.mesh.vertex_begin.end());
    for (const int line : part.mesh.vertex_line)
        mesh.vertex_line.push_back(lines_before + line);
    for (const int line : part.mesh.face_line)
        mesh.face_line.push_back(lines_before + line);
    for (size_t f = 1; f < part.mesh.face_first.size(); ++f)
        mesh.face_first.push_back(corners_before + part.mesh.face_first[f]);
    return true;
}

// The parts' size: as given, else as the OBJ reader cuts the text for every core.
size_t mesh_part_size(std::string_view text, size_t part_size)
{
    return part_size != 0 ? part_size : part_size_for(text, usable_cores(), ObjReadOptions{});
}

// Whether every corner names a vertex of the file: a positive index may
// name one defined after it.
bool resolved(const ObjMesh& mesh, std::string& error)
{
    const long total = long(mesh.positions.size());
    if (!std::all_of(mesh.corners.begin(), mesh.corners.end(),
                     [total](std::int32_t index) { return index >= 0 && index < total; })) {
        error = "a face names a vertex the file no longer has";
        return false;
    }
    return true;
}

}  // namespace

bool read_obj_mesh(std::string_view text, ObjMesh& mesh, std::string& error, std::size_t part_size)
{
    mesh = ObjMesh{};
    std::vector<MeshPart> parts;
    for (const obj::ObjPart& cut : obj::cut_into_parts(text, mesh_part_size(text, part_size))) {
        parts.emplace_back();
        parts.back().text = cut.text;
        parts.back().offset = size_t(cut.text.data() - text.data());
    }
    run_tasks(parts.size(), usable_cores(), [&parts](size_t k) { read_part(parts[k], k == 0); });
    if (parts.size() == 1) {
        if (parts[0].error_line == 0 && parts[0].relative_corners.empty())
            mesh = std::move(parts[0].mesh);  // nothing to count on from earlier parts
        else if (!join_part(parts[0], 0, mesh, error))
            return false;
        return resolved(mesh, error);
    }
    size_t vertices = 0, faces = 0, corners = 0;
    for (const MeshPart& part : parts) {
        vertices += part.mesh.positions.size();
        faces += part.mesh.face_count();
        corners += part.mesh.corners.size();
    }
    mesh.positions.reserve(vertices);
    mesh.vertex_begin.reserve(vertices);
    mesh.vertex_line.reserve(vertices);
    mesh.face_line.reserve(faces);
    mesh.face_first.reserve(faces + 1);
    mesh.corners.reserve(corners);
    int lines_before = 0;
    for (const MeshPart& part : parts) {
        if (!join_part(part, lines_before, mesh, error))
            return false;
        lines_before += part.lines;
    }
    return resolved(mesh, error);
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
