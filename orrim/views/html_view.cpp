#include "html_view.h"

#include "fix_view.h"
#include "host.h"
#include "obj_reader.h"
#include "json_report.h"
#include "scene_report.h"
#include "untrusted_text.h"
#include "view_palette.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <cstring>
#include <filesystem>
#include <unordered_map>

// The page and the scripts it carries, embedded at build time.
extern const char view_page_html[];
extern const char view_script_js[];
extern const char three_js[];
extern const char orbit_controls_js[];
extern const char three_js_licence[];

namespace stand_in {

namespace {

// What the page draws each surface as, in the low bits of its flags.
enum : std::uint8_t { drawn_as_face = 0, drawn_as_line = 1, drawn_as_points = 2 };
constexpr std::uint8_t kind_mask = 3;
constexpr std::uint8_t selected_flag = 4;
constexpr std::uint8_t not_finite_flag = 8;  // a coordinate that is not finite: not drawn

// The scene as typed arrays, which the page turns into a few buffers:
// vertices shared by value, each surface's corners as indices into them.
struct Geometry {
    std::vector<float> positions;
    std::vector<std::uint32_t> corners;
    std::vector<std::uint32_t> corner_counts;  // per surface; 0 for one that is not drawn
    std::vector<std::uint8_t> flags;           // per surface
    std::vector<std::uint32_t> object_runs;    // (object, surfaces) pairs, in surface order
    std::vector<std::string> object_names;
    // The positions are the model's own; the page draws them relative to
    // the scene's centre and size, (model - centre) / scale, so that single
    // precision and its depth range hold a scene at 1e38 as well as one at
    // 1e-20, and shows a corner's coordinates as they are.
    double centre[3] = {0, 0, 0};
    double scale = 1;
};

// The middle of the positions' bounding box and half its longest side, in
// double precision: the page draws each position relative to them.
void find_centre_and_scale(Geometry& g)
{
    if (g.positions.empty())
        return;
    double low[3], high[3];
    std::fill(low, low + 3, std::numeric_limits<double>::infinity());
    std::fill(high, high + 3, -std::numeric_limits<double>::infinity());
    for (size_t i = 0; i < g.positions.size(); ++i) {
        low[i % 3] = std::min(low[i % 3], double(g.positions[i]));
        high[i % 3] = std::max(high[i % 3], double(g.positions[i]));
    }
    double half_longest = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // Halved before adding, so that coordinates near the largest float do not overflow.
        g.centre[axis] = low[axis] / 2 + high[axis] / 2;
        half_longest = std::max(half_longest, high[axis] / 2 - low[axis] / 2);
    }
    g.scale = half_longest > 0 ? half_longest : std::max(1.0, std::fabs(g.centre[0]));
}

// Gives each distinct vertex (by its bits) one index, in the order first
// met: an open-addressing table of indices into the positions it fills,
// kept at most half full, which a scene of millions of corners asks of it
// millions of times.
class VertexIndex {
public:
    VertexIndex(std::vector<float>& positions, size_t expected_vertices) : positions_(positions)
    {
        size_t count = 16;
        while (count < 2 * expected_vertices)
            count *= 2;
        slots_.assign(count, empty);
    }

    // Every position already in the table given its index, as if added here.
    void index_all()
    {
        while (2 * (positions_.size() / 3 + 1) > slots_.size())
            slots_.assign(slots_.size() * 2, empty);
        grow_to(slots_.size());
    }

    std::uint32_t index_of(const Vertex& v)
    {
        const float coordinates[3] = {v.x, v.y, v.z};
        const size_t slot = find(coordinates);
        if (slots_[slot] != empty)
            return slots_[slot];
        const std::uint32_t index = std::uint32_t(positions_.size() / 3);
        positions_.insert(positions_.end(), coordinates, coordinates + 3);
        slots_[slot] = index;
        if (2 * (size_t(index) + 1) > slots_.size())
            grow();
        return index;
    }

private:
    static constexpr std::uint32_t empty = 0xffffffffu;

    // The slot that holds these coordinates, or the empty one where they go.
    size_t find(const float* coordinates) const
    {
        std::uint32_t bits[3];
        std::memcpy(bits, coordinates, sizeof bits);
        const std::uint64_t hash = (std::uint64_t(bits[0]) * 0x9e3779b97f4a7c15u) ^
                                   (std::uint64_t(bits[1]) * 0xc2b2ae3d27d4eb4fu) ^
                                   (std::uint64_t(bits[2]) * 0x165667b19e3779f9u);
        const size_t mask = slots_.size() - 1;
        size_t slot = size_t(hash ^ hash >> 29) & mask;
        while (slots_[slot] != empty && std::memcmp(&positions_[size_t(slots_[slot]) * 3], bits, sizeof bits) != 0)
            slot = (slot + 1) & mask;
        return slot;
    }

    void grow() { grow_to(slots_.size() * 2); }

    void grow_to(size_t count)
    {
        slots_.assign(count, empty);
        for (size_t index = 0; index < positions_.size() / 3; ++index)
            slots_[find(&positions_[index * 3])] = std::uint32_t(index);
    }

    std::vector<float>& positions_;
    std::vector<std::uint32_t> slots_;
};

std::uint8_t flags_of(const HostSurface* surface, bool selected)
{
    const std::uint8_t kind = surface->type == face_surface_type   ? drawn_as_face
                              : surface->type == line_surface_type ? drawn_as_line
                                                                   : drawn_as_points;
    return kind | (selected ? selected_flag : 0);
}

Geometry scene_geometry(Host& host, const std::vector<Surface*>& surfaces)
{
    const SelectedSurfaces selected(host.selection);
    std::unordered_map<const Object*, std::uint32_t> object_index;
    // Most scenes share each vertex among a few corners.
    Geometry g;
    VertexIndex vertex_index(g.positions, surfaces.size());
    g.corner_counts.reserve(surfaces.size());
    g.flags.reserve(surfaces.size());
    for (Surface* surface : surfaces) {
        const HostSurface* full = host_surface(surface);
        const auto object = object_index.try_emplace(full->owner, std::uint32_t(g.object_names.size()));
        if (object.second)
            g.object_names.push_back(printable(full->owner->name));
        if (!g.object_runs.empty() && g.object_runs[g.object_runs.size() - 2] == object.first->second)
            ++g.object_runs.back();
        else
            g.object_runs.insert(g.object_runs.end(), {object.first->second, 1});

        std::uint8_t flags = flags_of(full, selected.contains(surface));
        const size_t first_corner = g.corners.size();
        for (const List* node = surface->vertices; node != nullptr; node = node->next) {
            const Vertex& v = *static_cast<const SurfaceVertex*>(node->data)->vertex;
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                flags |= not_finite_flag;
                break;
            }
            g.corners.push_back(vertex_index.index_of(v));
        }
        if (flags & not_finite_flag)
            g.corners.resize(first_corner);
        g.corner_counts.push_back(std::uint32_t(g.corners.size() - first_corner));
        g.flags.push_back(flags);
    }
    find_centre_and_scale(g);
    return g;
}

// The array's bytes as they lie in memory (little-endian on every target
// this host is built for), in base64.
template <typename T>
std::string base64(const std::vector<T>& values)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* bytes = reinterpret_cast<const unsigned char*>(values.data());
    const size_t size = values.size() * sizeof(T);
    std::string text;
    text.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const std::uint32_t chunk = std::uint32_t(bytes[i]) << 16 | (i + 1 < size ? std::uint32_t(bytes[i + 1]) << 8 : 0) |
                                    (i + 2 < size ? bytes[i + 2] : 0);
        text += digits[chunk >> 18 & 63];
        text += digits[chunk >> 12 & 63];
        text += i + 1 < size ? digits[chunk >> 6 & 63] : '=';
        text += i + 2 < size ? digits[chunk & 63] : '=';
    }
    return text;
}

// (value, repeats) pairs: most scenes have long runs of faces with the same
// number of corners and the same flags, which this writes in a few bytes.
template <typename T>
std::vector<std::uint32_t> runs(const std::vector<T>& values)
{
    std::vector<std::uint32_t> pairs;
    for (size_t i = 0; i < values.size();) {
        size_t end = i + 1;
        while (end < values.size() && values[end] == values[i])
            ++end;
        pairs.insert(pairs.end(), {std::uint32_t(values[i]), std::uint32_t(end - i)});
        i = end;
    }
    return pairs;
}

// Each value as its difference from the one before, zigzag-coded (0, -1,
// 1, -2, ... as 0, 1, 2, 3, ...) in seven bits a byte, the high bit set on
// every byte but a value's last: a face's corners and the next face's lie
// close together in most scenes' vertex order, and take a byte or two each
// instead of four.
std::vector<std::uint8_t> delta_varints(const std::vector<std::uint32_t>& values)
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() * 2);
    std::int64_t before = 0;
    for (const std::uint32_t value : values) {
        const std::int64_t difference = std::int64_t(value) - before;
        before = value;
        std::uint64_t zigzag = difference < 0 ? std::uint64_t(-difference) * 2 - 1 : std::uint64_t(difference) * 2;
        while (zigzag >= 0x80) {
            bytes.push_back(std::uint8_t(zigzag | 0x80));
            zigzag >>= 7;
        }
        bytes.push_back(std::uint8_t(zigzag));
    }
    return bytes;
}

nlohmann::ordered_json rgb(Rgb colour)
{
    return {colour.r, colour.g, colour.b};
}

// What the page needs to read the flags and colour the faces.
nlohmann::ordered_json page_constants()
{
    nlohmann::ordered_json constants;
    constants["flags"] = {{"kind_mask", kind_mask},         {"face", drawn_as_face},
                          {"line", drawn_as_line},          {"points", drawn_as_points},
                          {"selected", selected_flag},      {"not_finite", not_finite_flag}};
    constants["deviation_scale_start"] = deviation_scale_start;
    constants["colours"] = {{"deviation_low", rgb(palette::deviation_low)},
                            {"deviation_high", rgb(palette::deviation_high)},
                            {"no_plane", rgb(palette::no_plane)},
                            {"in_selected_object", rgb(palette::in_selected_object)},
                            {"other_face", rgb(palette::other_face)},
                            {"line", rgb(palette::line)},
                            {"selected_line", rgb(palette::selected_line)},
                            {"chosen", rgb(palette::chosen)},
                            {"plane", rgb(palette::plane)},
                            {"mended", rgb(palette::mended)},
                            {"cut", rgb(palette::cut)},
                            {"chosen_cut", rgb(palette::chosen_cut)}};
    return constants;
}

// What the page shows of each found face beyond the report: the signed
// distance of each corner it draws from the plane of the first three (not a
// number where there is no plane), and the normal of its best-fitting plane
// (not a number where there is none), in the report's order.
void add_found_faces(nlohmann::ordered_json& json, const Geometry& g, const std::vector<Surface*>& surfaces,
                     const SceneReport& report)
{
    std::unordered_map<const Surface*, std::uint32_t> surface_index;
    for (size_t i = 0; i < surfaces.size(); ++i)
        surface_index.emplace(surfaces[i], std::uint32_t(i));
    std::vector<double> distances;
    std::vector<float> normals;
    json["found_surfaces"] = nlohmann::ordered_json::array();
    json["farthest_corners"] = nlohmann::ordered_json::array();
    for (const FoundSurface& found : report.found) {
        const std::uint32_t index = surface_index.at(found.surface);
        json["found_surfaces"].push_back(index);
        json["farthest_corners"].push_back(found.farthest_corner ? nlohmann::ordered_json(*found.farthest_corner)
                                                                 : nlohmann::ordered_json());
        const std::vector<double> measured = corner_distances(found.surface);
        for (std::uint32_t corner = 0; corner < g.corner_counts[index]; ++corner)
            distances.push_back(measured.empty() ? std::numeric_limits<double>::quiet_NaN() : measured[corner]);
        const std::optional<FittedPlane> plane = best_fitting_plane(found.surface);
        for (int axis = 0; axis < 3; ++axis)
            normals.push_back(plane ? float(plane->normal[axis]) : std::numeric_limits<float>::quiet_NaN());
    }
    json["corner_distances"] = base64(distances);
    json["fitted_normals"] = base64(normals);
}

// What the page shows of each found face as it was before the fix, whose
// faces the page of a fixed model draws in its place (the first of them in
// found_surfaces, the others after it): its corners as the scene file has
// them (none where one is not finite), as vertices of the positions (most
// are there already; a vertex flattening moved is added), their distances
// and its best-fitting plane's normal as add_found_faces gives them, and
// for each what the fix wrote in its place (fix_view.h).
void add_fixed_faces(nlohmann::ordered_json& json, Geometry& g, const SceneReport& report,
                     const std::vector<std::vector<std::uint32_t>>& faces, const std::vector<Surface*>& fixed_surfaces)
{
    VertexIndex vertex_index(g.positions, g.positions.size() / 3);
    vertex_index.index_all();
    std::vector<std::uint32_t> before_corners;
    std::vector<std::uint32_t> counts;
    std::vector<double> distances;
    std::vector<float> normals;
    json["found_surfaces"] = nlohmann::ordered_json::array();
    json["farthest_corners"] = nlohmann::ordered_json::array();
    nlohmann::ordered_json fixed_faces = nlohmann::ordered_json::array();
    for (size_t i = 0; i < report.found.size(); ++i) {
        const FoundSurface& found = report.found[i];
        json["found_surfaces"].push_back(faces[i].empty() ? 0 : faces[i].front());
        json["farthest_corners"].push_back(found.farthest_corner ? nlohmann::ordered_json(*found.farthest_corner)
                                                                 : nlohmann::ordered_json());
        std::vector<Vertex> corners;
        bool finite = true;
        for (const List* node = found.surface->vertices; node != nullptr; node = node->next) {
            const Vertex& v = *static_cast<const SurfaceVertex*>(node->data)->vertex;
            finite = finite && std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
            corners.push_back(v);
        }
        if (!finite)
            corners.clear();
        for (const Vertex& v : corners)
            before_corners.push_back(vertex_index.index_of(v));
        counts.push_back(std::uint32_t(corners.size()));
        const std::vector<double> measured = corner_distances(found.surface);
        for (size_t corner = 0; corner < corners.size(); ++corner)
            distances.push_back(measured.empty() ? std::numeric_limits<double>::quiet_NaN() : measured[corner]);
        const std::optional<FittedPlane> plane = best_fitting_plane(found.surface);
        for (int axis = 0; axis < 3; ++axis)
            normals.push_back(plane ? float(plane->normal[axis]) : std::numeric_limits<float>::quiet_NaN());
        fixed_faces.push_back(fixed_face_json(found.surface, report.fix->surfaces[i], faces[i], fixed_surfaces));
    }
    json["corner_distances"] = base64(distances);
    json["fitted_normals"] = base64(normals);
    json["fix"] = {{"file", printable(report.fix->fixed_file)},
                   {"before_corners", base64(delta_varints(before_corners))},
                   {"before_counts", base64(counts)},
                   {"faces", std::move(fixed_faces)}};
}

nlohmann::ordered_json geometry_json(const Geometry& g, const SceneReport& report)
{
    nlohmann::ordered_json json;
    json["objects"] = g.object_names;
    // The texts the page shows, each as the terminal shows it; null where there is none.
    const auto shown = [](const std::optional<std::string>& text) {
        return text ? nlohmann::ordered_json(printable(*text)) : nlohmann::ordered_json();
    };
    json["texts"] = {
        {"scene", shown(report.scene_file.empty() ? std::nullopt : std::optional<std::string>(report.scene_file))},
        {"message", shown(report.message)},
        {"error", shown(report.error.empty() ? std::nullopt : std::optional<std::string>(report.error))}};
    json["centre"] = {g.centre[0], g.centre[1], g.centre[2]};
    json["scale"] = g.scale;
    json["positions"] = base64(g.positions);
    json["corners"] = base64(delta_varints(g.corners));
    json["corner_count_runs"] = base64(runs(g.corner_counts));
    json["flag_runs"] = base64(runs(g.flags));
    json["object_runs"] = base64(g.object_runs);
    json["constants"] = page_constants();
    return json;
}

// The page with each {{name}} in it replaced by its text. Only the page is
// searched for names, never the texts put in.
std::string fill_page(const std::string& page, const std::unordered_map<std::string, std::string>& texts)
{
    std::string filled;
    size_t done = 0;
    for (size_t open; (open = page.find("{{", done)) != std::string::npos;) {
        const size_t close = page.find("}}", open);
        const auto text = texts.find(page.substr(open + 2, close - open - 2));
        if (close == std::string::npos || text == texts.end())
            break;
        filled.append(page, done, open - done).append(text->second);
        done = close + 2;
    }
    return filled.append(page, done);
}

}  // namespace

namespace {

std::string page_html(const SceneReport& report, const nlohmann::ordered_json& geometry)
{
    return fill_page(view_page_html, {
                                         {"title", xml_escaped("orrim: " + scene_name(report))},
                                         {"report", json_line(report)},
                                         {"geometry", script_safe_json(geometry)},
                                         {"view_script", view_script_js},
                                         {"three_js_licence", three_js_licence},
                                         {"three_js", three_js},
                                         {"orbit_controls_js", orbit_controls_js},
                                     });
}

}  // namespace

std::string view_html(Host& host, const SceneReport& report)
{
    const std::vector<Surface*> surfaces = host.scene.surfaces();
    const Geometry geometry = scene_geometry(host, surfaces);
    nlohmann::ordered_json json = geometry_json(geometry, report);
    add_found_faces(json, geometry, surfaces, report);
    return page_html(report, json);
}

bool fixed_view_html(Host& host, const SceneReport& report, std::string& page, std::string& error)
{
    if (!report.fix || !report.fix->written) {
        error = "the fixed model was not written";
        return false;
    }
    const std::string& fixed_file = report.fix->fixed_file;
    std::error_code status;
    if (!std::filesystem::is_regular_file(fixed_file, status)) {
        error = "the fixed model went to " + fixed_file + ", which is not a regular file to read it back from";
        return false;
    }
    Host fixed;
    std::string warning;
    if (!read_obj_file(fixed_file, fixed.scene, error, warning))
        return false;
    const std::vector<Surface*> fixed_surfaces = fixed.scene.surfaces();
    std::vector<std::vector<std::uint32_t>> faces;
    if (!faces_in_fixed_scene(host.scene.surfaces(), report, fixed_surfaces, faces, error))
        return false;
    Geometry geometry = scene_geometry(fixed, fixed_surfaces);
    nlohmann::ordered_json json;
    add_fixed_faces(json, geometry, report, faces, fixed_surfaces);
    json.update(geometry_json(geometry, report));
    page = page_html(report, json);
    return true;
}

}  // namespace stand_in
