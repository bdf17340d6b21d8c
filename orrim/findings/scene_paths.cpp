/*
 * Turns scene paths, however they are spelled, into identities: an absolute path whose folders are
 * resolved through the file system, with the file's own name appended as given. Each ScenePaths
 * caches resolved folders by their spelling, so each spelling is resolved against the file system
 * once per object. The working folder is resolved once in the constructor and is the base for
 * identity, folder_of and from_working_folder. relative and compared work on identity text alone,
 * and path_from_text undoes the percent escapes of a path read back from text.
 */
#include "scene_paths.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace stand_in {

namespace fs = std::filesystem;

namespace {

// Forward slashes on every platform, so identities are spelled alike on Windows and elsewhere.
std::string generic(const fs::path& path)
{
    return path.generic_string();
}

// The value of one hexadecimal digit in either case, or -1, which path_from_text takes as no
// escape.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A relative path climbs out when it is ".." or starts with "../"; a name such as "..x" lies
// inside the folder and is not caught.
bool leaves_the_folder(const std::string& relative)
{
    return relative == ".." || relative.rfind("../", 0) == 0;
}

}  // namespace

ScenePaths::ScenePaths()
{
    std::error_code error;
    const fs::path here = fs::current_path(error);
    // Where the current folder cannot be read, "." stands for it, so relative paths are still
    // joined to something.
    working_folder_ = error ? std::string(".") : resolved_folder(here.string());
}

std::string ScenePaths::resolved_folder(const std::string& folder)
{
    // Keyed by the spelling given, so "/a/b/" and "/a/b" are resolved separately but are cached as
    // the same text.
    const auto known = folders_.find(folder);
    if (known != folders_.end())
        return known->second;
    std::error_code error;
    // weakly_canonical resolves the part that exists and normalises the rest; where even that
    // fails, the spelling is only normalised, and links are not followed.
    fs::path resolved = fs::weakly_canonical(folder, error);
    if (error)
        resolved = fs::path(folder).lexically_normal();
    std::string text = generic(resolved);
    // "/a/b/" and "/a/b" are one folder; the root keeps its slash.
    while (text.size() > 1 && text.back() == '/' && text[text.size() - 2] != ':')
        text.pop_back();
    folders_.emplace(folder, text);
    return text;
}

std::string ScenePaths::identity(const std::string& path)
{
    return identity(path, working_folder_);
}

std::string ScenePaths::identity(const std::string& path, const std::string& folder)
{
    // The built-in scene's empty path stays empty rather than becoming the working folder.
    if (path.empty())
        return {};
    fs::path full(path);
    if (full.is_relative())
        full = fs::path(folder) / full;
    const fs::path name = full.filename();
    // A path that ends in a folder ("." or "..", or a trailing slash, which gives an empty name)
    // is resolved whole; otherwise only the parent is resolved, so a file that is a link keeps its
    // own name.
    if (name.empty() || name == "." || name == "..")
        return resolved_folder(full.string());
    return generic(fs::path(resolved_folder(full.parent_path().string())) / name);
}

std::string ScenePaths::folder_of(const std::string& file)
{
    std::error_code error;
    const fs::file_type type = fs::status(file, error).type();
    const bool descriptor = file.rfind("/dev/", 0) == 0 || file.rfind("/proc/", 0) == 0;
    // Descriptor paths, and anything that exists but is not a regular file (a pipe, a folder),
    // belong to the working folder; a file that does not exist yet counts as regular and gets its
    // own folder.
    if (file == "-" || descriptor || (type != fs::file_type::not_found && type != fs::file_type::regular))
        return working_folder_;
    return generic(fs::path(identity(file)).parent_path());
}

std::string ScenePaths::from_working_folder(const std::string& path)
{
    if (path.empty())
        return {};
    const fs::path given(path);
    // First tried without the file system: a relative path is only normalised, and an absolute one
    // is made relative to the working folder.
    std::string lexical = given.is_relative() ? generic(given.lexically_normal())
                                              : relative(generic(given.lexically_normal()), working_folder_);
    if (!leaves_the_folder(lexical) && fs::path(lexical).is_relative())
        return lexical;
    // Through a link to the working folder, say: "/home/me/link/a.obj".
    const std::string resolved = relative(identity(path), working_folder_);
    if (!leaves_the_folder(resolved) && fs::path(resolved).is_relative())
        return resolved;
    // Where even the resolved identity leaves the working folder (for example "../other/a.obj"),
    // the lexical text is kept.
    return lexical;
}

std::string ScenePaths::compared(std::string identity)
{
#if defined(_WIN32)
    // Only ASCII letters are folded, byte by byte; every other byte compares as it is.
    std::transform(identity.begin(), identity.end(), identity.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
#endif
    return identity;
}

std::string ScenePaths::relative(const std::string& identity, const std::string& folder)
{
    const fs::path from_folder = fs::path(identity).lexically_relative(folder);
    // lexically_relative is empty where no relative path exists, as between two drives, and then
    // the identity itself is returned.
    return from_folder.empty() ? identity : generic(from_folder);
}

std::string path_from_text(std::string_view text)
{
    std::string path;
    path.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the "%", so a trailing "%4" stays as text. For
        // example "%41" becomes 4*16+1 = 65, an "A", while "%zz" stays as written.
        const int high = text[i] == '%' && i + 2 < text.size() ? hex_digit(text[i + 1]) : -1;
        const int low = high >= 0 ? hex_digit(text[i + 2]) : -1;
        if (low >= 0) {
            path.push_back(char(high * 16 + low));
            i += 2;
        } else {
            path.push_back(text[i]);
        }
    }
    return path;
}

}  // namespace stand_in
