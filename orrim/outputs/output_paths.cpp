/*
 * Refuses outputs that would land on a scene file or on each other. The guard takes the output
 * list once and works out an identity for each path at construction, so later checks compare
 * against those stored identities rather than looking again. check_outputs tests the outputs among
 * themselves; check_scene tests one scene path against all of them. Two identities match by device
 * and inode when both paths exist, and otherwise by their normalised path text.
 */
#include "output_paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace stand_in {

namespace {

std::string lower_case(std::string text)
{
    // The cast to unsigned char keeps std::tolower defined for bytes with the high bit set.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The path made absolute, its links and dot-dots resolved as far as it
// exists; on Windows also in one case, as the file system compares names.
std::string normalised(const std::string& path)
{
    // "-" is kept as it is, so two outputs given as "-" compare equal and are reported as the same
    // file.
    if (path == "-")
        return path;
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists. If it fails, the path is made
    // absolute and normalised by text alone. If that fails too, the path is used as given.
    std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
    if (error)
        normal = std::filesystem::absolute(path, error).lexically_normal();
    std::string text = error ? path : normal.generic_string();
#if defined(_WIN32)
    text = lower_case(text);
#endif
    return text;
}

}  // namespace

bool has_scene_suffix(const std::string& path)
{
    // The size test keeps substr in range. "Model.OBJ" gives ".obj" and matches; "a.ob" does not.
    return path.size() >= 4 && lower_case(path.substr(path.size() - 4)) == ".obj";
}

bool OutputGuard::Identity::operator==(const Identity& other) const
{
    // Device and inode catch hard links and different spellings of one existing file. When either
    // path is missing, only the normalised text is compared.
    if (exists && other.exists)
        return device == other.device && inode == other.inode;
    return normal == other.normal;
}

OutputGuard::Identity OutputGuard::identity_of(const std::string& path)
{
    Identity identity;
    identity.normal = normalised(path);
#if !defined(_WIN32)
    struct stat status;
    // stat follows symlinks, so a link and its target get the same device and inode; "-" is never
    // looked up.
    if (path != "-" && stat(path.c_str(), &status) == 0) {
        identity.exists = true;
        identity.device = status.st_dev;
        identity.inode = status.st_ino;
    }
#endif
    return identity;
}

OutputGuard::OutputGuard(std::vector<OutputPath> outputs) : outputs_(std::move(outputs))
{
    for (const OutputPath& output : outputs_)
        identities_.push_back(identity_of(output.path));
}

std::string OutputGuard::check_outputs() const
{
    for (size_t i = 0; i < outputs_.size(); ++i) {
        const OutputPath& output = outputs_[i];
        // The name as given, and the file a link leads to: a report named
        // x.json that links to a model would replace the model.
        if (!output.may_end_in_scene_suffix &&
            (has_scene_suffix(output.path) || has_scene_suffix(identities_[i].normal)))
            return output.option + " " + output.path + " names a scene file (.obj): outputs never go over a scene";
        // Each output is compared only with the earlier ones, and the first clash is returned.
        // With three outputs where the third names the first's file, the message names outputs 0
        // and 2.
        for (size_t j = 0; j < i; ++j) {
            if (identities_[j] == identities_[i])
                return outputs_[j].option + " and " + output.option + " name the same file, " + output.path;
        }
    }
    return {};
}

std::string OutputGuard::check_scene(const std::string& scene_file) const
{
    // With no outputs, the scene file is not even looked up.
    if (outputs_.empty())
        return {};
    const Identity scene = identity_of(scene_file);
    for (size_t i = 0; i < outputs_.size(); ++i) {
        if (identities_[i] == scene)
            return outputs_[i].option + " " + outputs_[i].path + " names the scene file " + scene_file +
                   ": outputs never go over a scene";
    }
    return {};
}

}  // namespace stand_in
