#include "output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace stand_in {

namespace {

int process_id()
{
#if defined(_WIN32)
    return _getpid();
#else
    return getpid();
#endif
}

// Gives the new file the target's name, replacing a file that has it.
bool replace(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    errno = GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view text, std::string& error)
{
    const std::string partial = path + ".partial-" + std::to_string(process_id());
    errno = 0;
    std::FILE* file = std::fopen(partial.c_str(), "wb");
    if (file == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
    const int write_error = errno;
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || !replace(partial, path)) {
        const int reason = !written ? write_error : errno;
        std::remove(partial.c_str());
        error = "cannot write " + path + ": " + std::strerror(reason != 0 ? reason : EIO);
        return false;
    }
    return true;
}

}  // namespace stand_in
