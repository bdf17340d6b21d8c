#include "output_file.h"

#include "partial_files.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <csignal>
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

std::string cannot_write(const std::string& path, int reason)
{
    return "cannot write " + path + ": " + std::strerror(reason != 0 ? reason : EIO);
}

// Names that stand for an open descriptor or a device: /dev/stdout,
// /dev/fd/N, /proc/self/fd/N (a process substitution). Their links lead to
// no file that could be replaced, so they are always written straight through.
bool names_a_descriptor(const std::string& path)
{
    return path.rfind("/dev/", 0) == 0 || path.rfind("/proc/", 0) == 0;
}

// The file a chain of symlinks ends at, which need not exist yet; the path
// itself when it is no symlink.
std::string followed_links(std::string path)
{
#if !defined(_WIN32)
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status;
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return path;
        std::string target(size_t(status.st_size) + 1, '\0');
        const ssize_t length = readlink(path.c_str(), target.data(), target.size());
        if (length <= 0 || size_t(length) >= target.size())
            return path;
        target.resize(size_t(length));
        const size_t slash = path.find_last_of('/');
        path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
    }
#endif
    return path;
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

std::string partial_name(const std::string& target, int pid)
{
    return target + ".partial-" + std::to_string(pid);
}

bool process_is_running(long pid)
{
#if defined(_WIN32)
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr)
        return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD status = 0;
    const bool running = GetExitCodeProcess(process, &status) && status == STILL_ACTIVE;
    CloseHandle(process);
    return running;
#else
    return kill(pid_t(pid), 0) == 0 || errno == EPERM;
#endif
}

// The process id a partial file of the target is named after, or -1 when
// the name is no such file's.
long partial_file_process(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 10 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long pid = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// A run that was killed (SIGKILL, a machine that went down) could not
// remove its partial file: the next run that writes the same output removes
// those of processes that no longer exist.
void remove_stale_partials(const std::string& target)
{
    namespace fs = std::filesystem;
    const fs::path path(target);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string prefix = path.filename().string() + ".partial-";
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const long pid = partial_file_process(entry->path().filename().string(), prefix);
        std::error_code status_error;
        if (pid > 0 && pid != process_id() && !process_is_running(pid) &&
            fs::symlink_status(entry->path(), status_error).type() == fs::file_type::regular)
            fs::remove(entry->path(), status_error);
    }
}

// Where the system has them (Linux, on most file systems), a file with no
// name in the target's folder: nothing of it is visible while it is written,
// and nothing is left if the process is killed. It is given a name only at
// the end. Null where there is none, and the text goes to a named partial
// file instead.
std::FILE* create_unnamed(const std::string& target, bool existing, mode_t mode)
{
#if defined(O_TMPFILE)
    // The name is given through /proc/self/fd: without it, no unnamed file.
    if (access("/proc/self/fd", X_OK) != 0)
        return nullptr;
    const std::filesystem::path path(target);
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : std::string(".");
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, existing ? 0600 : 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = nullptr;
    if (!existing || fchmod(fd, mode & 07777) == 0)
        file = fdopen(fd, "wb");
    if (file == nullptr)
        ::close(fd);
    return file;
#else
    (void)target;
    (void)existing;
    (void)mode;
    return nullptr;
#endif
}

// Gives the unnamed file a name: the partial file's, which then replaces
// the target as a named partial file does.
bool name_unnamed(std::FILE* file, const std::string& partial)
{
#if defined(O_TMPFILE)
    char descriptor[64];
    std::snprintf(descriptor, sizeof descriptor, "/proc/self/fd/%d", fileno(file));
    ::unlink(partial.c_str());  // a leftover of an earlier process with this id
    return linkat(AT_FDCWD, descriptor, AT_FDCWD, partial.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
    (void)file;
    (void)partial;
    errno = ENOTSUP;
    return false;
#endif
}

// A new file for the text, with the permission bits of the file it will
// replace (existing: mode holds them) or the usual ones for a new file.
std::FILE* create_partial(const std::string& partial, bool existing, mode_t mode)
{
#if defined(_WIN32)
    (void)existing;
    (void)mode;
    return std::fopen(partial.c_str(), "wb");
#else
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, existing ? 0600 : 0666);
    if (fd < 0)
        return nullptr;
    std::FILE* file = nullptr;
    if (!existing || fchmod(fd, mode & 07777) == 0)
        file = fdopen(fd, "wb");
    if (file == nullptr) {
        const int reason = errno;
        ::close(fd);
        std::remove(partial.c_str());
        errno = reason;
    }
    return file;
#endif
}

}  // namespace

OutputFile::~OutputFile()
{
    abandon();
}

bool OutputFile::open(const std::string& path, std::string& error)
{
    path_ = path;
    write_error_ = 0;
    if (path == "-") {
        file_ = stdout;
        return true;
    }
    struct stat status;
    errno = 0;
    const bool existing = stat(path.c_str(), &status) == 0;
    if (existing && S_ISDIR(status.st_mode)) {
        error = cannot_write(path, EISDIR);
        return false;
    }
    if (names_a_descriptor(path) || (existing && !S_ISREG(status.st_mode))) {
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
            error = cannot_write(path, errno);
        return file_ != nullptr;
    }
    target_ = followed_links(path);
    remove_stale_partials(target_);
    errno = 0;
    file_ = create_unnamed(target_, existing, existing ? status.st_mode : 0);
    if (file_ != nullptr) {
        unnamed_ = true;
        return true;
    }
    partial_ = partial_name(target_, process_id());
    errno = 0;
    file_ = create_partial(partial_, existing, existing ? status.st_mode : 0);
    if (file_ == nullptr) {
        error = cannot_write(path, errno);
        partial_.clear();
        return false;
    }
    remember_partial_file(partial_);
    return true;
}

void OutputFile::write(std::string_view text)
{
    errno = 0;
    if (write_error_ == 0 && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        write_error_ = errno != 0 ? errno : EIO;
}

bool OutputFile::commit(std::string& error)
{
    errno = 0;
    if (write_error_ == 0 && std::fflush(file_) != 0)
        write_error_ = errno != 0 ? errno : EIO;
    if (unnamed_ && write_error_ == 0) {
        partial_ = partial_name(target_, process_id());
        remember_partial_file(partial_);
        errno = 0;
        if (!name_unnamed(file_, partial_))
            write_error_ = errno != 0 ? errno : EIO;
    }
    unnamed_ = false;
    if (file_ != stdout) {
        errno = 0;
        if (std::fclose(file_) != 0 && write_error_ == 0)
            write_error_ = errno != 0 ? errno : EIO;
    }
    file_ = nullptr;
    if (write_error_ == 0 && !partial_.empty() && !replace(partial_, target_))
        write_error_ = errno != 0 ? errno : EIO;
    if (write_error_ != 0) {
        error = cannot_write(path_, write_error_);
        abandon();
        return false;
    }
    forget_partial_file(partial_);
    partial_.clear();
    return true;
}

void OutputFile::abandon()
{
    if (file_ != nullptr && file_ != stdout)
        std::fclose(file_);
    file_ = nullptr;
    unnamed_ = false;
    if (!partial_.empty()) {
        std::remove(partial_.c_str());
        forget_partial_file(partial_);
    }
    partial_.clear();
}

bool write_whole_file(const std::string& path, std::string_view text, std::string& error)
{
    OutputFile file;
    if (!file.open(path, error))
        return false;
    file.write(text);
    return file.commit(error);
}

}  // namespace stand_in
