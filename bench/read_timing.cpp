// Reads one OBJ file with one reader, four times over, and prints how long
// the first read took (in a fresh process, its memory new to it), the median
// of the other three (the memory the first freed taken again: for orrim's
// reader, the scene's blocks kept as a run over many scenes keeps them) and the
// process's peak memory during the first: orrim's reader (the file into the stand-in host's
// scene), tinyobjloader or assimp (Debian's builds: the file into their own
// tables, polygons kept as they are, no materials' file needed). Each read
// is timed with the freeing of what it made. bench/read_bench.py runs it
// once a reader and file, side by side.
//   obj_read_timing orrim|tinyobjloader|assimp FILE [THREADS]
// prints "FIRST_SECONDS MEDIAN_SECONDS PEAK_KB FACES". THREADS, for orrim's
// reader: how many it may use (all the process may use unless given; the
// others use one).
#include "block_cache.h"
#include "obj_reader.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <tiny_obj_loader.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

unsigned orrim_threads = 0;

long orrim_faces(const char* path)
{
    stand_in::Scene scene;
    std::string error, warning;
    stand_in::ObjReadOptions options;
    options.threads = orrim_threads;
    if (!stand_in::read_obj_file(path, scene, error, warning, options)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    return long(scene.surface_count());
}

long tinyobjloader_faces(const char* path)
{
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromFile(path, config)) {
        std::fprintf(stderr, "%s\n", reader.Error().c_str());
        return -1;
    }
    long faces = 0;
    for (const tinyobj::shape_t& shape : reader.GetShapes())
        faces += long(shape.mesh.num_face_vertices.size() + shape.lines.num_line_vertices.size() +
                      shape.points.indices.size());
    return faces;
}

long assimp_faces(const char* path)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, 0);
    if (scene == nullptr) {
        std::fprintf(stderr, "%s\n", importer.GetErrorString());
        return -1;
    }
    long faces = 0;
    for (unsigned i = 0; i < scene->mNumMeshes; ++i)
        faces += long(scene->mMeshes[i]->mNumFaces);
    return faces;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: obj_read_timing orrim|tinyobjloader|assimp FILE [THREADS]\n");
        return 2;
    }
    if (argc == 4)
        orrim_threads = unsigned(std::strtoul(argv[3], nullptr, 10));
    const std::string reader = argv[1];
    long (*read)(const char*) = reader == "orrim"           ? orrim_faces
                                : reader == "tinyobjloader" ? tinyobjloader_faces
                                : reader == "assimp"        ? assimp_faces
                                                            : nullptr;
    if (read == nullptr) {
        std::fprintf(stderr, "obj_read_timing: no reader \"%s\"\n", argv[1]);
        return 2;
    }
    std::vector<double> seconds;
    long faces = 0;
    long peak_kb = 0;
    // As in a run over many scenes, the scene's large blocks are kept for
    // the next read: without it they go back to the system when freed, and
    // every read would take new memory.
    stand_in::BlockCache cache;
    const stand_in::BlockCacheScope scope(&cache);
    for (int i = 0; i < 4; ++i) {
        const auto start = std::chrono::steady_clock::now();
        faces = read(argv[2]);
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (faces < 0)
            return 1;
        if (i == 0) {
            struct rusage usage;
            getrusage(RUSAGE_SELF, &usage);
            peak_kb = long(usage.ru_maxrss);
        }
    }
    std::sort(seconds.begin() + 1, seconds.end());
    std::printf("%.6f %.6f %ld %ld\n", seconds[0], seconds[2], peak_kb, faces);
    return 0;
}
