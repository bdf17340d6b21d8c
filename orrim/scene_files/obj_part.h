// One part of an OBJ file's text, whole statements, read on its own: the
// vertices, elements and groups it defines, numbered from the part's start.
// Joined in order with the parts before it, they mean what the whole file
// read at once means: its vertex and line numbers then count on from theirs,
// and its first elements belong to the group the parts before it left.
#pragma once

#include "large_table.h"
#include "scene.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace stand_in::obj {

// A face, line or point statement, whose vertex indices are resolved once
// the whole file has been read: an index may name a vertex defined later.
struct Element {
    // Made where it is kept, field by field: a record built elsewhere and
    // copied whole is read back before its fields' writes have landed.
    Element(std::int32_t group, std::int32_t line, std::int32_t vertices_before, std::uint16_t corner_count,
            std::uint8_t type)
        : group(group), line(line), vertices_before(vertices_before), corner_count(corner_count), type(type)
    {
    }

    std::int32_t group;            // among the part's groups
    std::int32_t line;             // of the statement's first line, counted from the part's start
    std::int32_t vertices_before;  // vertices the part defines before the statement
    std::uint16_t corner_count;    // its corners follow the corners of the elements before it
    std::uint8_t type;
};

// A group that holds elements of the part, in the order of first use: one
// named by an o or g statement of the part, or the one in force where the
// part starts (the previous parts' last, "default" at the file's start).
struct PartGroup {
    bool inherited;
    std::string name;
    std::int64_t elements = 0;  // of the part in it
};

struct ObjPart {
    std::string_view text;  // whole lines; the first starts a statement, the last ends one

    // What the text holds: the number of its lines (the line of its last
    // statement ends it) and whether any byte of it is NUL.
    std::int32_t lines = 0;
    bool holds_nul = false;

    LargeTable<Vertex> vertices;
    LargeTable<Element> elements;
    LargeTable<std::int32_t> corners;  // the vertex indices as the file writes them
    // How far the indices reach, for a check of them all at once: the
    // largest positive index, and the earliest vertex a negative one names,
    // counted from the part's first (negative: in the parts before).
    std::int64_t largest_index = 0;
    std::int64_t earliest_reach = 0;
    std::vector<PartGroup> groups;
    bool sets_group = false;  // an o or g statement: group_after is the group in force at the end
    std::string group_after;
    std::map<std::string, long> skipped;  // statements skipped, by keyword

    // The first malformed statement: what is wrong, and its line counted
    // from the part's start. The part is read no further.
    std::string error;
    std::int32_t error_line = 0;
};

// The text cut into parts of about part_size bytes, each cut at the first
// line end after that where no statement goes on to the next line.
std::vector<ObjPart> cut_into_parts(std::string_view text, size_t part_size);

// Counts the lines of part.text and looks for NUL bytes in it.
void take_census(ObjPart& part);

// Reads part.text (counted by take_census) into its tables; stops at
// the first malformed statement. Told every so many lines how many bytes of
// the text are read since it was last told.
void parse_part(ObjPart& part, const std::function<void(size_t bytes)>& progress);

// How often, in lines, parse_part tells its progress.
constexpr std::int32_t progress_lines = 65536;

}  // namespace stand_in::obj
