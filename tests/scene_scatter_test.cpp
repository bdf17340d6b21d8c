#include "random_scene.h"
#include "scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>

using stand_in::Scene;

namespace {

// The scene as a plug-in reads it: objects in pre-order, each with its
// surfaces, their vertex counts and the coordinates behind every corner.
void read_object(const Object* object, std::ostringstream& out)
{
    out << " " << object->name << " {";
    for (const List* node = object->surfaces; node; node = node->next) {
        const Surface* surface = static_cast<const Surface*>(node->data);
        out << " [" << surface->vertex_count << ":";
        for (const List* corner = surface->vertices; corner; corner = corner->next) {
            const Vertex* vertex = static_cast<const SurfaceVertex*>(corner->data)->vertex;
            out << " " << vertex->x << "," << vertex->y << "," << vertex->z;
        }
        out << "]";
    }
    for (const List* kid = object->kids; kid; kid = kid->next)
        read_object(static_cast<const Object*>(kid->data), out);
    out << " }";
}

std::string read_scene(Scene& scene)
{
    std::ostringstream out;
    read_object(scene.world(), out);
    return out.str();
}

// How many corner nodes of the scene sit right after the node before them.
int adjacent_corner_nodes(Scene& scene)
{
    int adjacent = 0;
    for (const Surface* surface : scene.surfaces())
        for (const List* node = surface->vertices; node && node->next; node = node->next)
            adjacent += node->next == node + 1;
    return adjacent;
}

TEST(SceneScatter, reads_the_same_from_shuffled_storage)
{
    Scene scene;
    // The world and six objects nested under it, each with surfaces of every kind.
    walk_tests::build_random_scene(scene, {walk_tests::Tree::random_parents, std::vector<int>(7, 20),
                                           walk_tests::SurfaceMix::every_kind, 3});
    const std::string before = read_scene(scene);
    ASSERT_GT(adjacent_corner_nodes(scene), 300);

    scene.scatter(7);

    EXPECT_EQ(read_scene(scene), before);
    EXPECT_LT(adjacent_corner_nodes(scene), 20);
    // A new surface still joins the moved list at its end.
    scene.add_surface(scene.world(), 0, {{9, 9, 9}, {9, 9, 8}, {9, 8, 9}});
    EXPECT_NE(read_scene(scene).find("[3: 9,9,9 9,9,8 9,8,9] o1 {"), std::string::npos);
}

// A scene laid out in a block, two triangles sharing two of four vertices as
// a reader lays them, reads the same once scattered: each corner then gets a
// vertex of its own.
TEST(SceneScatter, reads_a_scene_of_shared_vertices_the_same)
{
    Scene scene;
    Object* object = scene.add_object(scene.world(), "shared");
    stand_in::SurfaceBlock block = scene.add_surface_block(2, 6, 4);
    const Vertex vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::copy(std::begin(vertices), std::end(vertices), block.vertices());
    const size_t corners[] = {0, 1, 2, 0, 2, 3};
    for (size_t corner = 0; corner < 6; ++corner)
        block.set_corner(corner, corners[corner]);
    List* second = block.surface_node(1, 3, 3);
    List* first = block.write(0, 0, 3, object, 0, 1, 0, second);
    block.write(1, 3, 3, object, 0, 2, 0, nullptr);
    block.finish();
    scene.append_surfaces(object, first, second, 2);
    const std::string before = read_scene(scene);
    ASSERT_EQ(before, " world { shared { [3: 0,0,0 1,0,0 1,1,0] [3: 0,0,0 1,1,0 0,1,0] } }");

    scene.scatter(7);

    EXPECT_EQ(read_scene(scene), before);
}

}  // namespace
