// How a scene file is known from one run to the next, however its path is
// spelled: absolute, relative from any folder, through "..", or through a
// folder that is a link. A scene's identity is its absolute path with the
// folders in it resolved as the file system resolves them (links, "." and
// ".."); the file's own name is kept as given. On Windows identities compare
// without regard to case, as the file system compares names.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace stand_in {

class ScenePaths {
public:
    // Takes the working folder as it is now.
    ScenePaths();

    // The identity of a scene file, a relative path taken from the working
    // folder, or from folder (itself an identity) where one is given. The
    // built-in scene (an empty path) is the empty identity.
    std::string identity(const std::string& path);
    std::string identity(const std::string& path, const std::string& folder);

    // The identity of the folder that holds a file (a baseline, say). What
    // is no regular file (standard input or output "-", a pipe) or stands
    // for a descriptor (/dev/stdin, /proc/self/fd/N) has no folder of its
    // own: it is taken to be in the working folder.
    std::string folder_of(const std::string& file);

    // The scene's path from the working folder, "/"-separated and without
    // "." or "x/.." in it: "models/chair.obj", "../other/a.obj"; an absolute
    // path only where there is no relative one (another drive).
    std::string from_working_folder(const std::string& path);

    const std::string& working_folder() const { return working_folder_; }

    // How identities compare: on Windows in one case.
    static std::string compared(std::string identity);

    // identity from folder (both identities), "/"-separated; identity itself
    // where there is no relative path between them.
    static std::string relative(const std::string& identity, const std::string& folder);

private:
    std::string resolved_folder(const std::string& folder);

    std::string working_folder_;
    std::unordered_map<std::string, std::string> folders_;  // a folder as spelled: resolved
};

// A path as path_text() (untrusted_text.h) writes it, read back: each %XX
// becomes its byte. A "%" not followed by two hexadecimal digits stays.
std::string path_from_text(std::string_view text);

}  // namespace stand_in
