// Random scenes for the tests of the select command's walk: a tree of objects,
// each holding a mix of surfaces, and what the command must make of them.
#pragma once

#include "scene.h"

#include <set>
#include <vector>

namespace walk_tests {

// How each new object finds its parent among those made before it.
enum class Tree {
    side_by_side,    // every object a child of the world
    deep_and_wide,   // one of the eight made last: the tree grows deep as well as wide
    random_parents,  // any one
};

// The kinds of surface an object holds, in list order.
enum class SurfaceMix {
    quads,             // flat and bent faces of four corners
    long_among_short,  // every fifth a face of 60 to 299 corners, the others of 0 to 8 corners
    every_kind,        // faces of 3 to 8 and of 100 to 299 corners, lines, surfaces of
                       // fewer than three vertices and ones whose count says fewer than
                       // their list holds
    long_faces,        // faces of 60 to 299 corners only
    long_first,        // a face of 300 corners, then faces of 3 to 8
};

struct SceneRecipe {
    Tree tree;
    // How many surfaces the world holds, then each object in the order made.
    std::vector<int> object_sizes;
    SurfaceMix mix;
    unsigned seed;
};

struct RandomScene {
    // Faces with a corner a whole unit off the plane of the first three: what
    // the command must find.
    std::set<const Surface*> bent;
    // Lines and surfaces whose count says fewer than three vertices, many of
    // them bent as well: the command must not measure them.
    std::vector<Surface*> unmeasured;
};

RandomScene build_random_scene(stand_in::Scene& scene, const SceneRecipe& recipe);

// Sizes for the world and `objects` objects, each from 0 to `most` surfaces.
std::vector<int> random_object_sizes(int objects, int most, unsigned seed);

// Points every corner of the surfaces at one vertex.
void move_corners_to(const std::vector<Surface*>& surfaces, Vertex* vertex);

}  // namespace walk_tests
