// Feeds the fuzzer's bytes to the OBJ reader as a file's text, and checks
// what it must always hold: a refused file leaves the scene empty and names
// what is wrong; an accepted one gives surfaces whose vertex count is the
// length of their vertex list, each in an object under the world. Read
// again in parts of a few bytes on three threads (the first byte says how
// many), the text must give exactly what one thread gives: the same error,
// or the same warning, objects, surfaces, lines and coordinates.
#include "obj_reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_obj_reader: %s\n", what);
        std::abort();
    }
}

// All that a read leaves: the error, or the warning and every surface.
std::string outcome(bool read, stand_in::Scene& scene, const std::string& error, const std::string& warning)
{
    if (!read)
        return error;
    std::string text = warning;
    for (Surface* surface : scene.surfaces()) {
        const stand_in::HostSurface* full = stand_in::host_surface(surface);
        text += "\n" + stand_in::describe(surface) + " " + std::to_string(full->type) + " " +
                std::to_string(full->source_line);
        for (const List* node = surface->vertices; node != nullptr; node = node->next) {
            const Vertex* vertex = static_cast<const SurfaceVertex*>(node->data)->vertex;
            char bytes[sizeof *vertex];
            std::memcpy(bytes, vertex, sizeof bytes);
            text.append(bytes, sizeof bytes);
        }
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    stand_in::Scene scene;
    std::string error, warning;
    stand_in::ObjReadOptions one_thread;
    one_thread.threads = 1;
    const bool read = stand_in::read_obj_text(text, "fuzz.obj", scene, error, warning, one_thread);
    if (!read) {
        check(error.rfind("fuzz.obj", 0) == 0, "an error that does not name the file");
        check(scene.surfaces().empty() && scene.object_count() == 1, "a refused file left something in the scene");
    } else {
        check(error.empty(), "an accepted file with an error");
        for (Surface* surface : scene.surfaces()) {
            size_t nodes = 0;
            for (const List* node = surface->vertices; node != nullptr; node = node->next)
                ++nodes;
            check(nodes == surface->vertex_count, "a surface whose vertex count is not its list's length");
            check(stand_in::host_surface(surface)->owner->parent == scene.world(),
                  "a surface outside the world's objects");
            check(stand_in::host_surface(surface)->source_line > 0, "a surface without the line of its statement");
        }
    }

    stand_in::ObjReadOptions in_parts;
    in_parts.threads = 3;
    in_parts.split_above = 0;
    in_parts.part_size = size > 0 ? 1 + data[0] % 16 : 1;
    stand_in::Scene parts_scene;
    std::string parts_error, parts_warning;
    const bool parts_read = stand_in::read_obj_text(text, "fuzz.obj", parts_scene, parts_error, parts_warning, in_parts);
    check(outcome(parts_read, parts_scene, parts_error, parts_warning) == outcome(read, scene, error, warning),
          "read in parts, the text gave what one thread does not");
    return 0;
}
