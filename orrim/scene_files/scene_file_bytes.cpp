#include "scene_file_bytes.h"

#include "obj_reader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace stand_in {

std::string cannot_read(const std::string& path, int error_number)
{
    return "cannot read the scene file " + path + ": " + std::strerror(error_number);
}

#if defined(_WIN32)

SceneFileBytes::~SceneFileBytes() = default;

bool SceneFileBytes::open(const std::string& path, std::string& error)
{
    return read_scene_text(path, read_, error);
}

#else

SceneFileBytes::~SceneFileBytes()
{
    if (mapping_ != nullptr)
        munmap(const_cast<char*>(mapping_), size_);
}

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// Everything a descriptor gives until its end; false with errno set.
bool read_all(int fd, std::string& text)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        text.append(buffer, size_t(got));
    }
}

}  // namespace

bool SceneFileBytes::open(const std::string& path, std::string& error)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        error = cannot_read(path, EISDIR);
        return false;
    }
    errno = 0;
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (file.get() < 0 || fstat(file.get(), &status) != 0) {
        error = cannot_read(path, errno);
        return false;
    }
    // A regular file with something in it is mapped (its pages come in as
    // the threads that read its parts touch them); one the system cannot
    // map, or that says it is empty (as files made on the fly may), is read.
    if (S_ISREG(status.st_mode) && status.st_size > 0) {
        void* mapping = mmap(nullptr, size_t(status.st_size), PROT_READ, MAP_PRIVATE, file.get(), 0);
        if (mapping != MAP_FAILED) {
            mapping_ = static_cast<const char*>(mapping);
            size_ = size_t(status.st_size);
            return true;
        }
    }
    if (!read_all(file.get(), read_)) {
        error = cannot_read(path, errno != 0 ? errno : EIO);
        return false;
    }
    return true;
}

#endif

}  // namespace stand_in
