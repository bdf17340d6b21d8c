/*
 * Draws the host's scene as an SVG string. project_scene projects every surface's finite corners
 * obliquely and sorts the surfaces farthest first. frame fits their joint extent into a box whose
 * longer side is 800 units. view_svg writes a header with the message, the mode and a legend, then
 * each surface in that order, so nearer ones paint over farther ones. Selected outlines are drawn
 * a second time, dashed, over everything.
 */
#include "svg_view.h"

#include "host.h"
#include "scene_report.h"
#include "untrusted_text.h"
#include "view_palette.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace stand_in {

namespace {

struct Point {
    double x, y;
};

// A cabinet projection: x to the right, y up, z receding up and to the right.
constexpr double cos30 = 0.8660254037844386, sin30 = 0.5, receding = 0.5;

Point project(const Vertex& v)
{
    // The projected y is negated because SVG's y grows downward: v = (0, 0, 2) projects to x =
    // 0.866, y = -0.5.
    return {v.x + receding * cos30 * v.z, -(v.y + receding * sin30 * v.z)};
}

// Distance along the direction of view: points on one line of sight project
// to the same point, and the larger this, the farther away.
double depth(const Vertex& v)
{
    return v.z - receding * cos30 * v.x - receding * sin30 * v.y;
}

struct Drawn {
    Surface* surface;
    std::vector<Point> outline;  // the projected corners that are finite
    double depth;                // mean over those corners
    // Only surfaces of face_surface_type are filled polygons; lines and points become open
    // polylines with no fill.
    bool face;
    bool selected;
};

std::vector<Drawn> project_scene(Host& host)
{
    const SelectedSurfaces selected(host.selection);
    std::vector<Drawn> drawn;
    for (Surface* surface : host.scene.surfaces()) {
        const HostSurface* full = host_surface(surface);
        Drawn item{surface, {}, 0, full->type == face_surface_type,
                   selected.contains(surface)};
        for (const List* node = surface->vertices; node != nullptr; node = node->next) {
            const Vertex& v = *static_cast<const SurfaceVertex*>(node->data)->vertex;
            const Point p = project(v);
            // A corner whose projection or depth is not finite is dropped, so that it can neither
            // break the points list nor skew the mean depth.
            if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(depth(v))) {
                item.outline.push_back(p);
                item.depth += depth(v);
            }
        }
        // A surface left with no finite corner is not drawn at all, and frame never sees it.
        if (!item.outline.empty()) {
            item.depth /= double(item.outline.size());
            drawn.push_back(std::move(item));
        }
    }
    // Larger depth first puts farther surfaces earlier in the document, under nearer ones; the
    // stable sort keeps scene order among equal depths.
    std::stable_sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.depth > b.depth; });
    return drawn;
}

// Where the drawing goes: the longer side of the scene's extent takes
// `longest` units, the other its share.
struct Frame {
    double low_x, low_y, scale, width, height;
};

Frame frame(const std::vector<Drawn>& drawn, double longest)
{
    // The bounds start at plus and minus infinity, so the first point sets them.
    double low_x = std::numeric_limits<double>::infinity(), low_y = low_x, high_x = -low_x, high_y = -low_x;
    for (const Drawn& item : drawn) {
        for (const Point& p : item.outline) {
            low_x = std::min(low_x, p.x), high_x = std::max(high_x, p.x);
            low_y = std::min(low_y, p.y), high_y = std::max(high_y, p.y);
        }
    }
    // With nothing drawn the bounds are still infinite, so a plain square of `longest` with scale
    // 1 is returned instead.
    if (drawn.empty())
        return {0, 0, 1, longest, longest};
    const double extent = std::max(high_x - low_x, high_y - low_y);
    // An extent of 200 gives scale 4, filling 800 units; a zero extent (a single point) keeps
    // scale 1.
    const double scale = extent > 0 && std::isfinite(extent) ? longest / extent : 1;
    // Width and height are at least 1, so a scene that projects onto one line still gets a box.
    return {low_x, low_y, scale, std::max((high_x - low_x) * scale, 1.0), std::max((high_y - low_y) * scale, 1.0)};
}

// Built once, from the shared palette, for every drawing.
const std::string selected_fill = css_colour(palette::flat_selected_fill);
const std::string selected_stroke = css_colour(palette::selected_line);
const std::string face_fill = css_colour(palette::flat_face_fill);
const std::string other_stroke = css_colour(palette::line);

void draw_outline(std::ostringstream& svg, const Drawn& item, const Frame& f, Point origin)
{
    svg << (item.face ? "<polygon" : "<polyline") << " points=\"";
    for (const Point& p : item.outline)
        svg << origin.x + (p.x - f.low_x) * f.scale << "," << origin.y + (p.y - f.low_y) * f.scale << " ";
    svg << "\"";
}

void legend_entry(std::ostringstream& svg, double x, double y, const std::string& fill, const std::string& stroke,
                  const char* text)
{
    // The 16 by 12 swatch spans from 11 units above the text baseline to 1 below it, and its label
    // starts 22 units to the right.
    svg << "<rect x=\"" << x << "\" y=\"" << y - 11 << "\" width=\"16\" height=\"12\" fill=\"" << fill
        << "\" stroke=\"" << stroke << "\"/><text x=\"" << x + 22 << "\" y=\"" << y << "\">" << text << "</text>\n";
}

}  // namespace

std::string view_svg(Host& host, const SceneReport& report)
{
    // The header's 74 units hold the title at y 24, the name and mode line at 44 and the legend at
    // 66.
    const double margin = 20, header = 74, longest = 800, least_width = 560;
    const std::vector<Drawn> drawn = project_scene(host);
    const Frame f = frame(drawn, longest);
    // At least 560 wide, so the header keeps its room when the drawing is narrow; origin centres
    // the drawing across that width.
    const double width = std::max(f.width + 2 * margin, least_width);
    const double height = f.height + 2 * margin + header;
    const Point origin = {(width - f.width) / 2, header + margin};

    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height << "\" font-family=\"sans-serif\" font-size=\"13\">\n"
        << "<title>orrim: " << xml_escaped(scene_name(report)) << "</title>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << margin << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">"
        << xml_escaped(report.message.value_or("(no message)")) << "</text>\n"
        << "<text x=\"" << margin << "\" y=\"44\">" << xml_escaped(scene_name(report)) << ", "
        << select_mode_name(report.mode) << " select mode</text>\n";
    legend_entry(svg, margin, 66, selected_fill, selected_stroke, "selected");
    legend_entry(svg, margin + 100, 66, face_fill, other_stroke, "other faces");
    svg << "<line x1=\"" << margin + 230 << "\" y1=\"61\" x2=\"" << margin + 246 << "\" y2=\"61\" stroke=\""
        << other_stroke << "\"/><text x=\"" << margin + 252 << "\" y=\"66\">lines and points (not measured)</text>\n";

    for (const Drawn& item : drawn) {
        draw_outline(svg, item, f, origin);
        svg << " fill=\"" << (!item.face ? "none" : item.selected ? selected_fill : face_fill)
            << "\" fill-opacity=\"0.85\" stroke=\"" << (item.selected ? selected_stroke : other_stroke)
            << "\" stroke-width=\"" << (item.selected ? 2.5 : 1) << "\"><title>"
            << xml_escaped(describe(item.surface)) << "</title>" << (item.face ? "</polygon>\n" : "</polyline>\n");
    }
    // The selected outlines once more over everything, so that a selected
    // surface behind others still shows.
    svg << "<g fill=\"none\" stroke=\"" << selected_stroke << "\" stroke-width=\"1.5\" stroke-dasharray=\"4 3\">\n";
    for (const Drawn& item : drawn) {
        if (!item.selected)
            continue;
        draw_outline(svg, item, f, origin);
        // Each outline takes its fill, stroke and dashes from the enclosing group.
        svg << "/>\n";
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace stand_in
