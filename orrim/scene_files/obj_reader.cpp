#include "obj_reader.h"

#include "obj_part.h"
#include "obj_numbers.h"
#include "parallel_tasks.h"
#include "scene_file_bytes.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <thread>
#include <unordered_map>
#include <vector>

namespace stand_in {

namespace {

using obj::ObjPart;

// The share of the work that parsing the text is taken to be; building the
// scene is the rest.
constexpr double parsing_share = 0.8;

// Parts to a thread when the text is cut: more than one, so that a thread
// slowed by others on its core leaves its share to the rest.
constexpr size_t parts_per_thread = 4;

// UTF-16 (with its byte-order mark) is no OBJ file; the NUL bytes of
// UTF-16 without it or of binary data are found while the lines are counted.
bool is_utf16(std::string_view text)
{
    return text.size() >= 2 && ((text[0] == '\xff' && text[1] == '\xfe') || (text[0] == '\xfe' && text[1] == '\xff'));
}

// The progress of work spread over threads, in units done (bytes of text,
// elements built), told on the calling thread only, from start to end of
// the whole read's fraction.
class SharedProgress {
public:
    SharedProgress(const ReadProgress& progress, double start, double end, size_t total)
        : progress_(progress), start_(start), end_(end), total_(double(std::max<size_t>(total, 1)))
    {
    }

    void add(size_t done)
    {
        if (!progress_)
            return;
        const size_t so_far = done_ += done;
        if (std::this_thread::get_id() == caller_)
            progress_(start_ + (end_ - start_) * std::min(1.0, double(so_far) / total_));
    }

private:
    const ReadProgress& progress_;
    double start_, end_, total_;
    std::atomic<size_t> done_{0};
    std::thread::id caller_ = std::this_thread::get_id();
};

// Where a part's vertices, surfaces, corners and lines start among the
// whole file's, and which object and place in it each of its groups has.
struct PartPlace {
    size_t first_vertex = 0;
    size_t first_surface = 0;
    size_t first_corner = 0;
    std::int64_t first_line = 0;
    // Each group of the part has a slot: groups that are the same object
    // (the group a part starts in, named again in it) share one.
    std::vector<size_t> slot_of_group;
    std::vector<Object*> slot_owner;
    std::vector<int> slot_faces_before;  // the object's surfaces in the parts before
    std::vector<int> slot_surfaces;
};

// An OBJ file's text read as parts, joined in order.
class PartsReader {
public:
    PartsReader(std::string_view text, size_t part_size, unsigned threads, const ReadProgress& progress)
        : parts_(obj::cut_into_parts(text, part_size)), places_(parts_.size()),
          threads_(unsigned(std::min<size_t>(threads, parts_.size()))), text_size_(text.size()), progress_(progress)
    {
    }

    // Counts and reads every part. Returns the first problem in the file as
    // one thread reading it meets it, and its line (0: the whole file).
    std::string parse(std::int64_t& line)
    {
        SharedProgress shared(progress_, 0, parsing_share, text_size_);
        run_tasks(parts_.size(), threads_, [this, &shared](size_t i) {
            ObjPart& part = parts_[i];
            obj::take_census(part);
            if (!part.holds_nul)
                obj::parse_part(part, [&shared](size_t bytes) { shared.add(bytes); });
        });
        line = 0;
        for (const ObjPart& part : parts_)
            if (part.holds_nul)
                return "the file holds NUL bytes: it is binary data or UTF-16 text, not an OBJ file";
        std::int64_t first_line = 0;
        for (const ObjPart& part : parts_) {
            if (!part.error.empty()) {
                line = first_line + part.error_line;
                return part.error;
            }
            first_line += part.lines;
        }
        return "";
    }

    // The vertex and line numbers of each part, counted on from the parts
    // before it; false when the file has more vertices than can be numbered.
    bool place_parts()
    {
        PartPlace next;
        for (size_t i = 0; i < parts_.size(); ++i) {
            places_[i].first_vertex = next.first_vertex;
            places_[i].first_surface = next.first_surface;
            places_[i].first_corner = next.first_corner;
            places_[i].first_line = next.first_line;
            next.first_vertex += parts_[i].vertices.size();
            next.first_surface += parts_[i].elements.size();
            next.first_corner += parts_[i].corners.size();
            next.first_line += parts_[i].lines;
        }
        vertex_total_ = next.first_vertex;
        surface_total_ = next.first_surface;
        corner_total_ = next.first_corner;
        return vertex_total_ <= size_t(obj::most_indices);
    }

    // Whether every vertex index names a vertex; if not, the error for the
    // first that names none, with its line. Positive indices count from the
    // first vertex of the file, negative ones back from the newest vertex
    // before the statement.
    std::string check_indices(std::int64_t& line) const
    {
        bool in_range = true;
        for (size_t i = 0; i < parts_.size(); ++i)
            in_range = in_range && parts_[i].largest_index <= std::int64_t(vertex_total_) &&
                       std::int64_t(places_[i].first_vertex) + parts_[i].earliest_reach >= 0;
        for (size_t i = 0; i < parts_.size() && !in_range; ++i)
            if (std::string problem = first_bad_index(i, line); !problem.empty())
                return problem;
        return "";
    }

    // One object per group that holds something, in the order the groups
    // are first used; the same name again continues the same object.
    void add_to_scene(Scene& scene)
    {
        add_objects(scene);
        SurfaceBlock block = scene.add_surface_block(surface_total_, corner_total_, vertex_total_);
        gather_vertices(block);
        std::vector<std::vector<List*>> firsts(parts_.size()), lasts(parts_.size());
        SharedProgress shared(progress_, parsing_share, 1, surface_total_);
        run_tasks(parts_.size(), threads_, [&](size_t i) { build_part(i, block, firsts[i], lasts[i], shared); });
        for (size_t i = 0; i < parts_.size(); ++i)
            for (size_t slot = 0; slot < firsts[i].size(); ++slot)
                scene.append_surfaces(places_[i].slot_owner[slot], firsts[i][slot], lasts[i][slot],
                                      places_[i].slot_surfaces[slot]);
    }

    // "skipped 3 curv, 1 cstype", or empty when nothing was skipped.
    std::string skipped_summary() const
    {
        std::map<std::string, long> skipped;
        for (const ObjPart& part : parts_)
            for (const auto& [keyword, count] : part.skipped)
                skipped[keyword] += count;
        std::string text;
        for (const auto& [keyword, count] : skipped)
            text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + keyword;
        return text;
    }

private:
    std::string first_bad_index(size_t i, std::int64_t& line) const
    {
        const ObjPart& part = parts_[i];
        const PartPlace& place = places_[i];
        const long total = long(vertex_total_);
        const std::int32_t* index = part.corners.data();
        for (const obj::Element& element : part.elements) {
            const long before = long(place.first_vertex) + element.vertices_before;
            for (const std::int32_t* end = index + element.corner_count; index != end; ++index) {
                const long position = *index > 0 ? *index - 1L : before + *index;
                if (position < 0 || position >= total) {
                    line = place.first_line + element.line;
                    return "vertex index " + std::to_string(*index) + " refers to no vertex: the file defines " +
                           std::to_string(total) +
                           (*index < 0 ? " and " + std::to_string(before) + " before this line" : "");
                }
            }
        }
        return "";
    }

    // Copies each part's vertices into the block's table, from the part's
    // first vertex on, and frees the part's.
    void gather_vertices(SurfaceBlock& block)
    {
        run_tasks(parts_.size(), threads_, [this, &block](size_t i) {
            LargeTable<Vertex>& vertices = parts_[i].vertices;
            std::copy(vertices.begin(), vertices.end(), block.vertices() + places_[i].first_vertex);
            vertices.release();
        });
    }

    // Objects made in the order their groups are first used, and each
    // part's groups given their object and the place of their surfaces in it.
    void add_objects(Scene& scene)
    {
        std::unordered_map<std::string, Object*> objects;
        std::unordered_map<Object*, int> surfaces_of;
        std::string group = "default";
        for (size_t i = 0; i < parts_.size(); ++i) {
            const ObjPart& part = parts_[i];
            PartPlace& place = places_[i];
            std::unordered_map<Object*, size_t> slots;
            for (const obj::PartGroup& part_group : part.groups) {
                const std::string& name = part_group.inherited ? group : part_group.name;
                Object*& object = objects[name];
                if (object == nullptr)
                    object = scene.add_object(scene.world(), name);
                const auto slot = slots.try_emplace(object, slots.size());
                if (slot.second) {
                    place.slot_owner.push_back(object);
                    place.slot_faces_before.push_back(surfaces_of[object]);
                    place.slot_surfaces.push_back(0);
                }
                place.slot_of_group.push_back(slot.first->second);
                place.slot_surfaces[slot.first->second] += int(part_group.elements);
                surfaces_of[object] += int(part_group.elements);
            }
            if (part.sets_group)
                group = part.group_after;
        }
    }

    // Writes a part's surfaces into the block and chains each slot's in order.
    void build_part(size_t i, SurfaceBlock& block, std::vector<List*>& firsts, std::vector<List*>& lasts,
                    SharedProgress& progress)
    {
        ObjPart& part = parts_[i];
        const PartPlace& place = places_[i];
        firsts.assign(place.slot_owner.size(), nullptr);
        lasts.assign(place.slot_owner.size(), nullptr);
        std::vector<int> faces = place.slot_faces_before;
        size_t surface = place.first_surface;
        size_t corner = place.first_corner;
        const std::int32_t* index = part.corners.data();
        size_t told = 0;
        // For each slot, its last node where another slot's surfaces came
        // after it: its next is set when the slot's surfaces go on.
        std::vector<List*> open(place.slot_owner.size(), nullptr);
        const obj::Element* const elements_end = part.elements.data() + part.elements.size();
        for (const obj::Element* element = part.elements.data(); element != elements_end; ++element) {
            if ((surface - place.first_surface) % obj::progress_lines == 0) {
                progress.add(surface - place.first_surface - told);
                told = surface - place.first_surface;
            }
            const size_t slot = place.slot_of_group[size_t(element->group)];
            const std::int64_t before = std::int64_t(place.first_vertex) + element->vertices_before;
            for (size_t k = 0; k < element->corner_count; ++k, ++index)
                block.set_corner(corner + k, size_t(*index > 0 ? *index - 1 : before + *index));
            // A node is written once, whole: where the next surface is of
            // the same slot, its node is already known.
            const obj::Element* following = element + 1;
            List* next = following != elements_end && following->group == element->group
                             ? block.surface_node(surface + 1, corner + element->corner_count, following->corner_count)
                             : nullptr;
            List* node = block.write(surface, corner, element->corner_count, place.slot_owner[slot], element->type,
                                     ++faces[slot], int(place.first_line + element->line), next);
            if (firsts[slot] == nullptr)
                firsts[slot] = node;
            else if (open[slot] != nullptr)
                open[slot]->next = node;
            open[slot] = next == nullptr ? node : nullptr;
            lasts[slot] = node;
            ++surface;
            corner += element->corner_count;
        }
        block.finish();
        progress.add(part.elements.size() - told);
        part.elements.release();
        part.corners.release();
    }

    std::vector<ObjPart> parts_;
    std::vector<PartPlace> places_;
    unsigned threads_;
    size_t text_size_;
    const ReadProgress& progress_;
    size_t vertex_total_ = 0;
    size_t surface_total_ = 0;
    size_t corner_total_ = 0;
};

std::string located(const std::string& file_name, std::int64_t line, const std::string& problem)
{
    return file_name + (line > 0 ? ":" + std::to_string(line) : "") + ": " + problem;
}

}  // namespace

size_t part_size_for(std::string_view text, unsigned threads, const ObjReadOptions& options)
{
    if (threads < 2 || text.size() <= options.split_above)
        return std::max<size_t>(text.size(), 1);
    if (options.part_size != 0)
        return options.part_size;
    return std::max<size_t>(text.size() / (threads * parts_per_thread), 1);
}

bool read_obj_text(std::string_view file_text, const std::string& file_name, Scene& scene, std::string& error,
                   std::string& warning, const ObjReadOptions& options)
{
    if (is_utf16(file_text)) {
        error = file_name + ": the file is UTF-16 text, not an OBJ file (OBJ files are 8-bit text)";
        return false;
    }
    std::string_view text = file_text;
    if (text.substr(0, 3) == "\xef\xbb\xbf")
        text.remove_prefix(3);

    // Nothing goes into the scene before the whole file has been read.
    const unsigned threads = options.threads != 0 ? options.threads : usable_cores();
    PartsReader parts(text, part_size_for(text, threads, options), threads, options.progress);
    std::int64_t line = 0;
    if (std::string problem = parts.parse(line); !problem.empty()) {
        error = located(file_name, line, problem);
        return false;
    }
    // Only one thread, counting them all, can tell which vertex is one too
    // many, and where.
    if (!parts.place_parts() && threads > 1) {
        ObjReadOptions one_thread = options;
        one_thread.threads = 1;
        return read_obj_text(file_text, file_name, scene, error, warning, one_thread);
    }
    if (std::string problem = parts.check_indices(line); !problem.empty()) {
        error = located(file_name, line, problem);
        return false;
    }
    parts.add_to_scene(scene);
    const std::string skipped = parts.skipped_summary();
    warning = skipped.empty() ? "" : file_name + ": skipped what carries no polygon: " + skipped;
    return true;
}

bool read_obj_text(std::string_view text, const std::string& file_name, Scene& scene, std::string& error,
                   std::string& warning, const ReadProgress& progress)
{
    ObjReadOptions options;
    options.progress = progress;
    return read_obj_text(text, file_name, scene, error, warning, options);
}

bool read_obj(std::istream& in, const std::string& file_name, Scene& scene, std::string& error)
{
    std::string warning;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return read_obj_text(text, file_name, scene, error, warning);
}

bool read_scene_text(const std::string& path, std::string& text, std::string& error)
{
    std::error_code status;
    if (std::filesystem::is_directory(path, status)) {
        error = cannot_read(path, EISDIR);
        return false;
    }
    errno = 0;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        error = cannot_read(path, errno);
        return false;
    }
    // The size, where the file has one, so that the text is read in place.
    text.clear();
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        if (size > 0)
            text.reserve(size_t(size));
        std::rewind(file.get());
    }
    char buffer[1 << 16];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        text.append(buffer, got);
    if (std::ferror(file.get())) {
        error = cannot_read(path, errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

bool read_obj_file(const std::string& path, Scene& scene, std::string& error, std::string& warning,
                   const ObjReadOptions& options)
{
    SceneFileBytes bytes;
    return bytes.open(path, error) && read_obj_text(bytes.text(), path, scene, error, warning, options);
}

bool read_obj_file(const std::string& path, Scene& scene, std::string& error, std::string& warning,
                   const ReadProgress& progress)
{
    ObjReadOptions options;
    options.progress = progress;
    return read_obj_file(path, scene, error, warning, options);
}

}  // namespace stand_in
