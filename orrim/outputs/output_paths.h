// Where orrim's outputs go must never be where a person's data is: an
// output that names a scene file of the run, or (for most outputs) whose name
// ends in a scene file's suffix, or that another output names too, is refused
// before any scene is read.
#pragma once

#include <string>
#include <vector>

namespace stand_in {

struct OutputPath {
    std::string option;  // "--report"
    std::string path;    // as given; "-" for standard output
    // Whether the name may end in a scene file's suffix (".obj"): true only
    // for an output that is itself a scene.
    bool may_end_in_scene_suffix = false;
};

// Whether the name ends in ".obj", in any case.
bool has_scene_suffix(const std::string& path);

class OutputGuard {
public:
    explicit OutputGuard(std::vector<OutputPath> outputs);

    // What is wrong with the outputs among themselves (a shared path, a name
    // that looks like a scene's), or an empty string.
    std::string check_outputs() const;

    // What is wrong if the scene file is one an output names, or an empty string.
    std::string check_scene(const std::string& scene_file) const;

private:
    // The same file when both exist (device and inode), else the same
    // normalised path.
    struct Identity {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        std::string normal;
        bool operator==(const Identity& other) const;
    };
    static Identity identity_of(const std::string& path);

    std::vector<OutputPath> outputs_;
    std::vector<Identity> identities_;
};

}  // namespace stand_in
