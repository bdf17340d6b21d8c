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

namespace {

// The room of the small files read on this thread, kept from one file to the
// next (a run over many scenes reads most of them on one thread per job).
thread_local std::string small_file_room;

}  // namespace

SceneFileBytes::~SceneFileBytes()
{
    if (mapping_ != nullptr)
        munmap(const_cast<char*>(mapping_), size_);
    // Given back unless a file that grew while it was read made it large.
    if (room_borrowed_ && read_.capacity() <= 2 * mapped_above) {
        read_.clear();
        small_file_room.swap(read_);
    }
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

// A regular file of `size` bytes read into text at once; whatever the file
// has past that size (it may grow while it is read) is read after it.
bool read_sized(int fd, size_t size, std::string& text)
{
    text.resize(size);
    size_t filled = 0;
    while (filled < size) {
        const ssize_t got = read(fd, &text[filled], size - filled);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        filled += size_t(got);
    }
    text.resize(filled);
    return filled < size || read_all(fd, text);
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
    // A small regular file is read into room this thread kept from the file
    // before: mapping it, faulting its pages in and unmapping them costs
    // more, and an unmapping interrupts every other thread of the process.
    if (S_ISREG(status.st_mode) && status.st_size > 0 && size_t(status.st_size) <= mapped_above) {
        read_.swap(small_file_room);
        room_borrowed_ = true;
        if (!read_sized(file.get(), size_t(status.st_size), read_)) {
            error = cannot_read(path, errno != 0 ? errno : EIO);
            return false;
        }
        return true;
    }
    // A larger one is mapped (its pages come in as the threads that read its
    // parts touch them); one the system cannot map, or that says it is empty
    // (as files made on the fly may), is read.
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
