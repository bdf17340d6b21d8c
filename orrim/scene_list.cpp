#include "scene_list.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace stand_in {

bool read_scene_list(const std::string& source, bool null_separated, std::vector<std::string>& paths,
                     std::string& error)
{
    std::FILE* in = stdin;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
    errno = 0;
    if (source != "-") {
        file.reset(std::fopen(source.c_str(), "rb"));
        in = file.get();
    } else {
#if defined(_WIN32)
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
        if (!null_separated && !path.empty() && path.back() == '\r')
            path.pop_back();
        if (!path.empty())
            paths.push_back(path);
        path.clear();
    };
    std::string path;
    for (int c; (c = std::getc(in)) != EOF;) {
        if (c != end_of_path)
            path.push_back(char(c));
        else
            take(path);
    }
    if (std::ferror(in)) {
        error = "cannot read the list of scene files " + source + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    take(path);
    return true;
}

}  // namespace stand_in
