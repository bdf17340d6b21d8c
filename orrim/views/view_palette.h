// The colours both views draw with, and the start of the deviation scale:
// the SVG takes them from here, and the 3D page gets them in the data
// written into it, so that each is written once.
#pragma once

#include <cstdint>
#include <string>

namespace stand_in {

struct Rgb {
    std::uint8_t r, g, b;
};

namespace palette {

// Found faces, shaded by deviation on a log scale from light to dark red.
constexpr Rgb deviation_low{255, 140, 115};
constexpr Rgb deviation_high{140, 0, 0};
constexpr Rgb no_plane{170, 20, 100};           // found, with no plane to measure against
constexpr Rgb in_selected_object{245, 190, 185};
constexpr Rgb other_face{200, 207, 215};
constexpr Rgb line{0x40, 0x48, 0x50};           // lines, points and edges
constexpr Rgb selected_line{0xc0, 0x00, 0x00};  // selected lines and points, selected outlines
constexpr Rgb chosen{20, 90, 200};              // the face chosen in the page's list, and its corners
constexpr Rgb plane{230, 160, 0};               // the plane of the chosen face's corners 1 to 3, and those corners
// The page of a fixed model: the faces the fix mended (turned, split,
// flattened), the cuts between the pieces of split faces, and those of the
// chosen face, drawn over its blue.
constexpr Rgb mended{70, 160, 95};
constexpr Rgb cut{25, 85, 45};
constexpr Rgb chosen_cut{255, 225, 40};
// The SVG's fills, lighter than the page's shading, for a flat drawing.
constexpr Rgb flat_selected_fill{0xf0, 0x80, 0x80};
constexpr Rgb flat_face_fill{0xdd, 0xe3, 0xea};

}  // namespace palette

// The plug-in's tolerance: the deviation scale starts there.
constexpr double deviation_scale_start = 0.00001;

// "#rrggbb"
std::string css_colour(Rgb colour);

}  // namespace stand_in
