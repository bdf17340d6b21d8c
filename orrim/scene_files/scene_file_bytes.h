// A scene file's bytes, for reading once: a large regular file mapped into
// memory where the system can (no copy, no buffer to fill), anything else (a
// small file, a pipe, a FIFO, a device; every file on Windows) read whole
// into memory.
#pragma once

#include <string>
#include <string_view>

namespace stand_in {

// Regular files larger than this are mapped; smaller ones are read.
constexpr size_t mapped_above = size_t(1) << 20;

class SceneFileBytes {
public:
    SceneFileBytes() = default;
    SceneFileBytes(const SceneFileBytes&) = delete;
    SceneFileBytes& operator=(const SceneFileBytes&) = delete;
    ~SceneFileBytes();

    // A file that cannot be read gives an error with the system's reason.
    bool open(const std::string& path, std::string& error);
    std::string_view text() const { return mapping_ != nullptr ? std::string_view(mapping_, size_) : read_; }

private:
    const char* mapping_ = nullptr;
    size_t size_ = 0;
    std::string read_;
    bool room_borrowed_ = false;  // read_ is this thread's room for small files, given back when done
};

// "cannot read the scene file PATH: REASON".
std::string cannot_read(const std::string& path, int error_number);

}  // namespace stand_in
