/*
 * Builds the scene's objects, surfaces, corner records, vertices and list nodes, keeping the
 * records in Records storage and the objects in a deque, so pointers handed out stay valid as the
 * scene grows. Each add chains a new node onto its list through the list's tail pointer, so
 * appending costs the same however long the list is. Block readers take room with
 * add_surface_block, write through the SurfaceBlock, then splice each object's run of nodes in
 * with append_surfaces.
 */
#include "scene.h"

#include <algorithm>
#include <iterator>

namespace stand_in {

// Valid only for a Surface that is the first field of a HostSurface, as every surface this scene
// makes is; face 3 of "cube" reads "cube:3".
std::string describe(const Surface* surface)
{
    const HostSurface* full = host_surface(surface);
    return full->owner->name + ":" + std::to_string(full->face_number);
}

Scene::Scene()
{
    // Clearing here creates the world object that world() reads as the deque's front.
    clear();
}

void Scene::clear()
{
    objects_.clear();
    objects_.emplace_back();
    objects_.back().name = "world";
    // Swapping with a fresh empty store hands the old chunks to the temporary, whose destructor
    // frees them.
    Records<HostSurface>().swap(surfaces_);
    Records<Vertex>().swap(vertices_);
    Records<SurfaceVertex>().swap(surface_vertices_);
    Records<List>().swap(nodes_);
    // The fresh stores ask for huge pages by default, so the scene's own setting is applied to
    // them again.
    set_huge_pages(huge_pages_);
}

void Scene::set_huge_pages(bool on)
{
    huge_pages_ = on;
    surfaces_.set_huge_pages(on);
    vertices_.set_huge_pages(on);
    surface_vertices_.set_huge_pages(on);
    nodes_.set_huge_pages(on);
}

List* Scene::new_node(void* data)
{
    return nodes_.push_back(List{data, nullptr});
}

// An empty list is one whose tail is null; the node's own next is left as it is, so a chain
// already linked past it stays linked.
static void append(List*& head, List*& last, List* node)
{
    if (last == nullptr)
        head = node;
    else
        last->next = node;
    last = node;
}

Object* Scene::add_object(Object* parent, std::string name)
{
    objects_.emplace_back();
    Object* object = &objects_.back();
    object->name = std::move(name);
    object->parent = parent;
    append(parent->kids, parent->last_kid, new_node(object));
    return object;
}

Surface* Scene::add_surface(Object* owner, int type, const std::vector<Vertex>& corners)
{
    // The count is cut to unsigned short: 70000 corners give a vertex_count of 4464.
    return add_surface(owner, type, corners, static_cast<unsigned short>(corners.size()));
}

Surface* Scene::add_surface(Object* owner, int type, const std::vector<Vertex>& corners,
                            unsigned short vertex_count)
{
    // The face number is the owner's total after the increment, so an object's first surface is
    // face 1; the corner list starts empty and is filled below.
    HostSurface* surface = surfaces_.push_back(HostSurface{{nullptr, vertex_count}, type, owner, ++owner->surface_total});
    List* last = nullptr;
    for (const Vertex& corner : corners) {
        // Each corner gets its own vertex copy, so vertices added this way are never shared.
        SurfaceVertex* surface_vertex = surface_vertices_.push_back(SurfaceVertex{vertices_.push_back(corner)});
        append(surface->record.vertices, last, new_node(surface_vertex));
    }
    // The surface's own node is made after its corner nodes, the layout SurfaceBlock::write
    // follows.
    append(owner->surfaces, owner->last_surface, new_node(&surface->record));
    return &surface->record;
}

SurfaceBlock Scene::add_surface_block(size_t surfaces, size_t corners, size_t vertices)
{
    // A store asked for zero records reports not reused, so such a block is never streamed.
    bool reused[4];
    HostSurface* surface_records = surfaces_.append_block(surfaces, &reused[0]);
    Vertex* vertex_records = vertices_.append_block(vertices, &reused[1]);
    SurfaceVertex* surface_vertices = surface_vertices_.append_block(corners, &reused[2]);
    // One node per corner, plus one per surface for its place in its object's list.
    List* nodes = nodes_.append_block(surfaces + corners, &reused[3]);
    const size_t bytes = surfaces * (sizeof(HostSurface) + sizeof(List)) +
                         corners * (sizeof(SurfaceVertex) + sizeof(List)) + vertices * sizeof(Vertex);
    const bool all_reused = std::all_of(std::begin(reused), std::end(reused), [](bool r) { return r; });
    return SurfaceBlock(surface_records, vertex_records, surface_vertices, nodes,
                        all_reused && bytes >= streamed_block_bytes);
}

void Scene::append_surfaces(Object* owner, List* first, List* last, int count)
{
    if (count == 0)
        return;
    // The run from first to last is linked after the current tail; the tail then moves to last,
    // since the run may hold many nodes.
    append(owner->surfaces, owner->last_surface, first);
    owner->last_surface = last;
    // Raising the total keeps face numbers of later add_surface calls following the block's.
    owner->surface_total += count;
}

std::vector<Surface*> Scene::surfaces()
{
    std::vector<Surface*> all;
    all.reserve(surfaces_.size());
    // Surfaces come chunk by chunk in append order, block surfaces included.
    surfaces_.for_each([&all](HostSurface& surface) { all.push_back(&surface.record); });
    return all;
}

}  // namespace stand_in
