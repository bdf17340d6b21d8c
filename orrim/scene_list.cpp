/*
 * Reads a list of scene file paths from a file, or from standard input for "-". Paths end at a
 * newline, or at a NUL when null_separated is set. A list whose bytes do not match the chosen form
 * is refused with an error naming the other form. drop_repeated_files then keeps the first path
 * for each file and drops later paths that name the same file. A file is known by its device and
 * inode, else by its normalized path, and the copies dropped for each kept path are counted.
 */
#include "scene_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <unordered_map>

#include <sys/stat.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace stand_in {

namespace {

std::string list_name(const std::string& source)
{
    return source == "-" ? "standard input" : source;
}

// What tells one file from another: its device and inode where it exists
// (Windows has no inode to give), else its resolved path.
std::string file_identity(const std::string& path)
{
#if !defined(_WIN32)
    struct stat status;
    // stat follows symbolic links, so a link and its target give the same identity. The "i" and
    // "p" prefixes keep inode keys and path keys from ever matching each other.
    if (stat(path.c_str(), &status) == 0)
        return "i" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
#endif
    std::error_code error;
    // weakly_canonical resolves the part of the path that exists. If it fails, the absolute path
    // with "." and ".." folded lexically is used instead.
    std::filesystem::path normal = std::filesystem::weakly_canonical(path, error);
    if (error)
        normal = std::filesystem::absolute(path, error).lexically_normal();
    std::string text = "p" + normal.generic_string();
#if defined(_WIN32)
    // Only ASCII letters are lowered, so "C:/A.obj" and "c:/a.obj" count as one file.
    for (char& c : text)
        c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
#endif
    return text;
}

}  // namespace

bool read_scene_list(const std::string& source, bool null_separated, std::vector<std::string>& paths,
                     std::string& error)
{
    std::FILE* in = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    // Cleared so that the error message below reports the errno left by fopen, not an older one.
    errno = 0;
    if (source != "-") {
        file.reset(std::fopen(source.c_str(), "rb"));
        in = file.get();
    } else {
#if defined(_WIN32)
        // Binary mode keeps CR LF and NUL bytes as they are, so they are judged by the same rules
        // as a list read from a file.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
    }
    if (in == nullptr) {
        error = "cannot read the list of scene files " + source + ": " + std::strerror(errno);
        return false;
    }
    const int end_of_path = null_separated ? '\0' : '\n';
    // A list written on Windows ends its lines in CR LF: the CR is no part
    // of the path. (A NUL-separated list keeps every byte.)
    const auto take = [&paths, null_separated](std::string& path) {
        // For example, "a.obj\r\n" gives "a.obj". An empty path, from a blank line or two
        // separators in a row, is not added.
        if (!null_separated && !path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            paths.push_back(path);
        path.clear();
    };
    std::string path;
    bool newline_seen = false, nul_seen = false;
    for (int c; (c = std::getc(in)) != EOF;) {
        newline_seen = newline_seen || c == '\n';
        nul_seen = nul_seen || c == '\0';
        // A newline-separated list fails at its first NUL byte, before anything after it is read.
        if (nul_seen && !null_separated) {
            error = "the list of scene files " + list_name(source) +
                    " holds a NUL byte: give --null to read paths that each end in NUL (find -print0, git ls-files -z); "
                    "see orrim --help";
            return false;
        }
        if (c != end_of_path)
            path.push_back(char(c));
        else
            take(path);
    }
    if (std::ferror(in)) {
        error = "cannot read the list of scene files " + source + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    // A list of this form that holds newlines but no NUL was almost surely written one path to a
    // line. A list with any NUL in it passes.
    if (null_separated && newline_seen && !nul_seen) {
        error = "the list of scene files " + list_name(source) +
                " holds newlines and no NUL byte: leave out --null to read it one path a line (--null is for paths "
                "that each end in NUL, as find -print0 and git ls-files -z write them); see orrim --help";
        return false;
    }
    // Takes the last path even when it has no separator after it.
    take(path);
    return true;
}

std::size_t drop_repeated_files(std::vector<std::string>& paths, std::vector<std::size_t>* repeats)
{
    std::unordered_map<std::string, std::size_t> kept_at;  // a file's identity, and where it is kept
    std::vector<std::string> kept;
    std::vector<std::size_t> dropped_copies;
    kept.reserve(paths.size());
    for (std::string& path : paths) {
        // When the identity has been seen, emplace leaves the map as it was and at->second is the
        // index of the kept path.
        const auto [at, first] = kept_at.emplace(file_identity(path), kept.size());
        if (first) {
            kept.push_back(std::move(path));
            dropped_copies.push_back(0);
        } else {
            ++dropped_copies[at->second];
        }
    }
    // For example, paths a, b, and a link to a keep a and b, set repeats to {1, 0}, and return 1.
    const std::size_t dropped = paths.size() - kept.size();
    paths = std::move(kept);
    if (repeats != nullptr)
        *repeats = std::move(dropped_copies);
    return dropped;
}

}  // namespace stand_in
