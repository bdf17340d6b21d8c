/*
 * Builds an HTML page that draws the host's scene in 3D. view_html takes the scene's surfaces and
 * passes them to scene_geometry, which turns them into flat arrays: vertices shared by bit
 * pattern, per-surface corner indices, flags for kind, selection and non-finite coordinates, and
 * runs of surfaces per object. geometry_json encodes each array as base64 of its bytes, next to
 * the object names and the indices of the surfaces the report found. fill_page then puts that, the
 * report line, a title and the embedded scripts into the page's {{name}} slots.
 */
#include "html_view.h"

#include "host.h"
#include "scene_report.h"
#include "untrusted_text.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

// The page and the scripts it carries, embedded at build time.
extern const char view_page_html[];
extern const char three_js[];
extern const char orbit_controls_js[];
extern const char three_js_licence[];

namespace stand_in {

namespace {

// What the page draws each surface as, in the low bits of its flags.
enum : std::uint8_t { drawn_as_face = 0, drawn_as_line = 1, drawn_as_points = 2 };
// These flags sit above the two kind bits. A selected line with a non-finite coordinate has flags
// 1 | 4 | 8 = 13.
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
};

// Vertices are keyed by their bit pattern, not compared as floats. Equal bits share one position,
// while 0.0 and -0.0 stay apart.
struct VertexBits {
    std::uint32_t x, y, z;
    bool operator==(const VertexBits& other) const { return x == other.x && y == other.y && z == other.z; }
};

struct HashVertexBits {
    size_t operator()(const VertexBits& v) const
    {
        return size_t((std::uint64_t(v.x) * 0x9e3779b97f4a7c15u) ^ (std::uint64_t(v.y) * 0xc2b2ae3d27d4eb4fu) ^
                      (std::uint64_t(v.z) * 0x165667b19e3779f9u));
    }
};

VertexBits bits_of(const Vertex& v)
{
    VertexBits bits;
    std::memcpy(&bits.x, &v.x, 4), std::memcpy(&bits.y, &v.y, 4), std::memcpy(&bits.z, &v.z, 4);
    return bits;
}

// Any type other than face or line is drawn as points.
std::uint8_t flags_of(const HostSurface* surface, bool selected)
{
    const std::uint8_t kind = surface->type == face_surface_type   ? drawn_as_face
                              : surface->type == line_surface_type ? drawn_as_line
                                                                   : drawn_as_points;
    return kind | (selected ? selected_flag : 0);
}

Geometry scene_geometry(Host& host, const std::vector<Surface*>& surfaces)
{
    std::unordered_set<const void*> selected(host.selection.surfaces.begin(), host.selection.surfaces.end());
    selected.insert(host.selection.objects.begin(), host.selection.objects.end());
    std::unordered_map<const Object*, std::uint32_t> object_index;
    std::unordered_map<VertexBits, std::uint32_t, HashVertexBits> vertex_index;
    Geometry g;
    g.corner_counts.reserve(surfaces.size());
    g.flags.reserve(surfaces.size());
    for (Surface* surface : surfaces) {
        const HostSurface* full = host_surface(surface);
        // Objects get indices in the order their first surface appears.
        const auto object = object_index.try_emplace(full->owner, std::uint32_t(g.object_names.size()));
        if (object.second)
            g.object_names.push_back(full->owner->name);
        // The element at size() - 2 is the object of the last (object, count) pair. For surfaces
        // of objects A, A, B, A the runs become (0,2), (1,1), (0,1).
        if (!g.object_runs.empty() && g.object_runs[g.object_runs.size() - 2] == object.first->second)
            ++g.object_runs.back();
        else
            g.object_runs.insert(g.object_runs.end(), {object.first->second, 1});

        // A surface counts as selected if it is in the selection itself or if its owning object
        // is.
        std::uint8_t flags = flags_of(full, selected.count(surface) != 0 || selected.count(full->owner) != 0);
        const size_t first_corner = g.corners.size();
        for (const List* node = surface->vertices; node != nullptr; node = node->next) {
            const Vertex& v = *static_cast<const SurfaceVertex*>(node->data)->vertex;
            // One non-finite coordinate stops the walk, so the surface gets no corners.
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                flags |= not_finite_flag;
                break;
            }
            const auto found = vertex_index.try_emplace(bits_of(v), std::uint32_t(g.positions.size() / 3));
            if (found.second)
                g.positions.insert(g.positions.end(), {v.x, v.y, v.z});
            g.corners.push_back(found.first->second);
        }
        // Corners already pushed for this surface are dropped. Positions added before the bad
        // vertex stay in the array and may be shared by later surfaces.
        if (flags & not_finite_flag)
            g.corners.resize(first_corner);
        g.corner_counts.push_back(std::uint32_t(g.corners.size() - first_corner));
        g.flags.push_back(flags);
    }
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
    // Every three bytes become four digits, and a short tail is padded with '='. Four bytes give
    // "xxxx" then "xx==", eight characters in all, which matches the reserve of (4 + 2) / 3 * 4.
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

std::string geometry_json(const Geometry& g, const std::vector<Surface*>& surfaces, const SceneReport& report)
{
    std::unordered_map<const Surface*, std::uint32_t> surface_index;
    for (size_t i = 0; i < surfaces.size(); ++i)
        surface_index.emplace(surfaces[i], std::uint32_t(i));
    nlohmann::ordered_json json;
    json["objects"] = g.object_names;
    json["found_surfaces"] = nlohmann::ordered_json::array();
    for (const FoundSurface& found : report.found)
        json["found_surfaces"].push_back(surface_index.at(found.surface));
    json["positions"] = base64(g.positions);
    json["corners"] = base64(g.corners);
    json["corner_counts"] = base64(g.corner_counts);
    json["flags"] = base64(g.flags);
    json["object_runs"] = base64(g.object_runs);
    return script_safe_json(json);
}

// The page with each {{name}} in it replaced by its text. Only the page is
// searched for names, never the texts put in.
std::string fill_page(const std::string& page, const std::unordered_map<std::string, std::string>& texts)
{
    std::string filled;
    size_t done = 0;
    // Substitution stops at the first {{ that has no closing }} or whose name has no text. The
    // rest of the page is then appended unchanged.
    for (size_t open; (open = page.find("{{", done)) != std::string::npos;) {
        const size_t close = page.find("}}", open);
        // When close is npos, the length passed to substr is huge, so it takes the rest of the
        // page. That name is never found, and the break that follows handles the case.
        const auto text = texts.find(page.substr(open + 2, close - open - 2));
        if (close == std::string::npos || text == texts.end())
            break;
        filled.append(page, done, open - done).append(text->second);
        done = close + 2;
    }
    return filled.append(page, done);
}

}  // namespace

std::string view_html(Host& host, const SceneReport& report)
{
    const std::vector<Surface*> surfaces = host.scene.surfaces();
    const Geometry geometry = scene_geometry(host, surfaces);
    // The scene name goes through xml_escaped before it is put into the title.
    return fill_page(view_page_html, {
                                         {"title", xml_escaped("orrim: " + scene_name(report))},
                                         {"report", json_line(report)},
                                         {"geometry", geometry_json(geometry, surfaces, report)},
                                         {"three_js_licence", three_js_licence},
                                         {"three_js", three_js},
                                         {"orbit_controls_js", orbit_controls_js},
                                     });
}

}  // namespace stand_in
