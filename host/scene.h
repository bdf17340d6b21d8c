// The scene: a tree of objects under one world object, each with its own
// surfaces and children kept in the host's List chains, exactly as a plug-in
// reads them.
#pragma once

#include "orrim_host.h"
#include "memory_stores.h"
#include "records.h"

#include <deque>
#include <string>
#include <vector>

struct Object {
    std::string name;
    Object* parent = nullptr;
    List* surfaces = nullptr;
    List* kids = nullptr;
    List* last_surface = nullptr;
    List* last_kid = nullptr;
    int surface_total = 0;
};

namespace stand_in {

// The type code of surfaces that are faces; others (lines, say) are not
// measured for planarity.
constexpr int face_surface_type = 0;
constexpr int line_surface_type = 1;
constexpr int point_surface_type = 2;

// The host's full surface record: the fields the plug-in reads come first.
struct HostSurface {
    Surface record;
    int type;
    Object* owner;
    int face_number;  // 1-based position in the owner's surface list
    int source_line = 0;  // the line of the file statement it was read from; 0 when not read from a file
};

inline HostSurface* host_surface(Surface* surface)
{
    return reinterpret_cast<HostSurface*>(surface);
}

inline const HostSurface* host_surface(const Surface* surface)
{
    return reinterpret_cast<const HostSurface*>(surface);
}

// "object:face", the way the host names a surface to the user.
std::string describe(const Surface* surface);

// Records of this many bytes are more than the caches hold.
constexpr size_t streamed_block_bytes = size_t(16) << 20;

// Surfaces added all at once by a reader that knows every one of them
// first: their records are taken in one block per kind, the surfaces,
// corner records and list nodes laid out as add_surface lays them out one
// after another, the vertices (each shared by the corners that use it, as
// in a mesh) in the reader's order. The vertices are written first; each
// surface is then written on its own (separate threads may write separate
// surfaces), and each object's surfaces are put in its list in order by
// Scene::append_surfaces.
class SurfaceBlock {
public:
    SurfaceBlock() = default;
    SurfaceBlock(HostSurface* surfaces, Vertex* vertices, SurfaceVertex* surface_vertices, List* nodes, bool streamed)
        : surfaces_(surfaces), vertices_(vertices), surface_vertices_(surface_vertices), nodes_(nodes),
          streamed_(streamed)
    {
    }

    // Where the block's vertices go, written by the caller before the
    // corners that refer to them.
    Vertex* vertices() { return vertices_; }

    // Makes the block's corner `corner` refer to its vertex `vertex`.
    void set_corner(size_t corner, size_t vertex)
    {
        store(&surface_vertices_[corner], SurfaceVertex{&vertices_[vertex]});
    }

    // The node that holds the block's surface `index` in its object's list,
    // for a surface whose corners are the block's `count` corners from
    // `first_corner` on.
    List* surface_node(size_t index, size_t first_corner, unsigned short count) const
    {
        return &nodes_[first_corner + index + count];
    }

    // Writes the block's surface `index`, whose corners are the block's
    // `count` corners from `first_corner` on (each set before): its record
    // and its corner list. Returns the node that holds it in its object's
    // list, whose next is `next`.
    List* write(size_t index, size_t first_corner, unsigned short count, Object* owner, int type, int face_number,
                int source_line, List* next)
    {
        HostSurface* surface = &surfaces_[index];
        // The nodes lie as add_surface makes them: the surface's corner
        // nodes, then the node that holds it in its object's list.
        List* nodes = &nodes_[first_corner + index];
        for (size_t i = 0; i < count; ++i)
            store(&nodes[i], List{&surface_vertices_[first_corner + i], i + 1 < count ? &nodes[i + 1] : nullptr});
        store(surface, HostSurface{{count > 0 ? &nodes[0] : nullptr, count}, type, owner, face_number, source_line});
        store(&nodes[count], List{&surface->record, next});
        return &nodes[count];
    }

    // Makes what this thread wrote visible to the threads that read the
    // scene after it.
    void finish() const
    {
        if (streamed_)
            store_fence();
    }

private:
    HostSurface* surfaces_ = nullptr;
    Vertex* vertices_ = nullptr;
    SurfaceVertex* surface_vertices_ = nullptr;
    List* nodes_ = nullptr;
    // Written past the caches: nothing reads the block before the whole
    // scene is laid out.
    bool streamed_ = false;

    template <typename T>
    void store(T* to, const T& value)
    {
        if (streamed_)
            stream_store(to, value);
        else
            *to = value;
    }
};

class Scene {
public:
    Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    Object* world() { return &objects_.front(); }

    // Frees every object but the world, every surface and every vertex.
    void clear();

    // Whether the scene's large blocks of records ask for huge pages (they
    // do by default): a scene that is walked again and again gains by them;
    // one built, walked once and dropped, while another large scene is
    // alive, can lose more to the system's making of huge pages than it
    // gains. Applies to the records the scene takes from now on.
    void set_huge_pages(bool on);

    Object* add_object(Object* parent, std::string name);

    // A surface whose vertex_count is the number of its corners.
    Surface* add_surface(Object* owner, int type, const std::vector<Vertex>& corners);
    // A surface whose vertex_count says something else than its list holds.
    Surface* add_surface(Object* owner, int type, const std::vector<Vertex>& corners,
                         unsigned short vertex_count);

    // Room for `surfaces` surfaces with `corners` corners in all, after
    // every surface added so far, whose corners refer to `vertices` vertices
    // of their own that they share, to be written through the block. A
    // block whose records take streamed_block_bytes or more, all in memory
    // used before, is written past the caches. Memory new to the process is
    // not: the system has just cleared it, so its lines are in the caches,
    // where an ordinary store costs least.
    SurfaceBlock add_surface_block(size_t surfaces, size_t corners, size_t vertices);
    // Puts `count` surfaces written in a block at the end of owner's list:
    // the nodes from first to last, already chained in order, whose face
    // numbers follow the surfaces the object has.
    void append_surfaces(Object* owner, List* first, List* last, int count);

    // Every surface in the order it was added.
    std::vector<Surface*> surfaces();
    size_t surface_count() const { return surfaces_.size(); }
    size_t object_count() const { return objects_.size(); }

    // Moves every list node, surface-vertex record and vertex into fresh
    // storage, each to a slot taken in shuffled order, the way a heap that
    // has long been in use leaves them. The scene reads the same as before;
    // objects and surface records stay where they are.
    void scatter(unsigned seed);

private:
    List* new_node(void* data);

    std::deque<Object> objects_;
    Records<HostSurface> surfaces_;
    Records<Vertex> vertices_;
    Records<SurfaceVertex> surface_vertices_;
    Records<List> nodes_;
    bool huge_pages_ = true;
};

}  // namespace stand_in
