/*
 * Builds a scene from a recipe with one generator seeded from it, so a recipe gives the same scene
 * each run. All objects come first, each parented among those made before it; then come the
 * surfaces of the world and each object, in the order they were made. Each surface is filed as it
 * is added: bent measured faces go in a set, unmeasured surfaces in a list.
 */
#include "random_scene.h"

#include <algorithm>
#include <random>
#include <string>

using stand_in::Scene;

namespace walk_tests {

namespace {

struct SurfacePlan {
    int type;
    int corners;
    int vertex_count;
};

// Least to most, both included: for 3 and 8 the remainder by 6 is 0 to 5, so the result is 3 to 8.
int between(std::mt19937& random, int least, int most)
{
    return least + int(random() % unsigned(most - least + 1));
}

SurfacePlan face(int corners)
{
    return {stand_in::face_surface_type, corners, corners};
}

// Position restarts at 0 in each object, so under long_first each object's first face has 300
// corners, and under long_among_short its 1st, 6th, 11th and so on are long.
SurfacePlan plan_surface(SurfaceMix mix, int position, std::mt19937& random)
{
    switch (mix) {
    case SurfaceMix::quads:
        return face(4);
    case SurfaceMix::long_among_short:
        return face(position % 5 == 0 ? between(random, 60, 299) : between(random, 0, 8));
    case SurfaceMix::every_kind:
        // Cases 0 to 3 each come up one draw in seven; the other three remainders give a face of 3
        // to 8 corners.
        switch (random() % 7) {
        case 0: return face(between(random, 0, 2));
        case 1: return face(between(random, 100, 299));
        case 2: {
            const int corners = between(random, 3, 8);
            return {stand_in::line_surface_type, corners, corners};
        }
        // Four to eight corners are listed but the count is 2, so the surface is never measured.
        case 3: return {stand_in::face_surface_type, between(random, 4, 8), 2};
        default: return face(between(random, 3, 8));
        }
    case SurfaceMix::long_faces:
        return face(between(random, 60, 299));
    case SurfaceMix::long_first:
        return face(position == 0 ? 300 : between(random, 3, 8));
    }
    return face(0);
}

// Corners on the plane z = 0, no three of the first collinear; lifting the
// last one of four or more takes it a whole unit off that plane.
std::vector<Vertex> outline(int corners, bool bent)
{
    std::vector<Vertex> corners_of_outline;
    // Four corners give (0,0), (1,1), (2,4) and (3,2), all at z = 0.
    for (int k = 0; k < corners; ++k)
        corners_of_outline.push_back({float(k), float(k * k % 7), 0});
    if (bent)
        corners_of_outline.back().z = 1;
    return corners_of_outline;
}

void add_random_surface(Scene& scene, Object* owner, SurfaceMix mix, int position, std::mt19937& random,
                        RandomScene& built)
{
    const SurfacePlan plan = plan_surface(mix, position, random);
    // The bend is drawn only for four or more corners, so outline never lifts one of the first
    // three, which fix the plane.
    const bool bent = plan.corners >= 4 && random() % 2 == 0;
    Surface* surface = scene.add_surface(owner, plan.type, outline(plan.corners, bent),
                                         static_cast<unsigned short>(plan.vertex_count));
    const bool measured = plan.type == stand_in::face_surface_type && plan.vertex_count >= 3;
    if (!measured)
        built.unmeasured.push_back(surface);
    else if (bent)
        built.bent.insert(surface);
}

Object* parent_of_next(Tree tree, const std::vector<Object*>& objects, std::mt19937& random)
{
    switch (tree) {
    case Tree::side_by_side:
        return objects.front();
    case Tree::deep_and_wide: {
        // With three objects and a draw of 5, back is 2 and the parent is the world.
        const size_t back = std::min<size_t>(objects.size() - 1, random() % 8);
        return objects[objects.size() - 1 - back];
    }
    case Tree::random_parents:
        return objects[random() % objects.size()];
    }
    return objects.front();
}

}  // namespace

RandomScene build_random_scene(Scene& scene, const SceneRecipe& recipe)
{
    std::mt19937 random(recipe.seed);
    std::vector<Object*> objects = {scene.world()};
    for (size_t i = 1; i < recipe.object_sizes.size(); ++i)
        objects.push_back(scene.add_object(parent_of_next(recipe.tree, objects, random), "o" + std::to_string(i)));

    RandomScene built;
    for (size_t i = 0; i < objects.size(); ++i)
        for (int position = 0; position < recipe.object_sizes[i]; ++position)
            add_random_surface(scene, objects[i], recipe.mix, position, random, built);
    return built;
}

std::vector<int> random_object_sizes(int objects, int most, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int> sizes;
    // One size more than objects: the first is the world's.
    for (int i = 0; i <= objects; ++i)
        sizes.push_back(between(random, 0, most));
    return sizes;
}

void move_corners_to(const std::vector<Surface*>& surfaces, Vertex* vertex)
{
    for (Surface* surface : surfaces)
        for (List* node = surface->vertices; node != nullptr; node = node->next)
            static_cast<SurfaceVertex*>(node->data)->vertex = vertex;
}

}  // namespace walk_tests
