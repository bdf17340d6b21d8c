// Files orrim writes (views, reports). What the path names decides how:
// - a regular file, a symlink to one, or a name not taken yet: written whole
//   or not at all. The text goes to a new file beside the real target (a
//   symlink is followed, and kept), which then takes the target's name and
//   the target's permission bits. A failed write leaves an earlier file of
//   that name untouched and no stray file behind. Where the system has them
//   (Linux, O_TMPFILE) the new file has no name until the end, so that not
//   even a killed run leaves one; elsewhere it is TARGET.partial-PID, removed
//   when a signal stops the run, and removed by the next run that writes the
//   same target if the process that wrote it no longer exists.
// - anything that is not a regular file (a FIFO, a character device,
//   /dev/stdout, /proc/self/fd/N from a process substitution): written
//   straight through, never replaced.
// - "-": standard output.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace stand_in {

// An output written as it goes.
class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output never committed is abandoned: its partial file is removed.
    ~OutputFile();

    // On failure returns false with an error that names the path and gives
    // the system's reason.
    bool open(const std::string& path, std::string& error);
    bool is_open() const { return file_ != nullptr; }
    // Whether the text goes to a file beside the target that takes its name
    // only at commit(): what is written before then can still be taken back.
    bool replaces_whole() const { return unnamed_ || !partial_.empty(); }
    // A failed write is remembered and reported by commit().
    void write(std::string_view text);
    // Flushes and gives a new file the target's name.
    bool commit(std::string& error);
    // Takes back what was written: the target stays as it was.
    void abandon();

private:
    std::string path_;     // as given, for errors
    std::string target_;   // the file that takes the text: the symlink's target, followed
    std::string partial_;  // the file beside the target; empty when written straight through
    std::FILE* file_ = nullptr;
    bool unnamed_ = false;  // the text goes to a file with no name yet
    int write_error_ = 0;
};

// The whole text at once, as above.
bool write_whole_file(const std::string& path, std::string_view text, std::string& error);

}  // namespace stand_in
