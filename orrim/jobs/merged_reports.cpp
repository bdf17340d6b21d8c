#include "merged_reports.h"

#include "report_lines.h"
#include "scene_paths.h"
#include "untrusted_text.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

namespace stand_in {

namespace {

// The lines of an open file, read a block at a time. A line holds any byte
// but the newline that ends it; the last line need not end in one.
class LineReader {
public:
    void start(std::FILE* file)
    {
        file_ = file;
        begin_ = end_ = 0;
    }

    // False at the end of the file, and on a read error (std::ferror).
    bool next(std::string& line)
    {
        line.clear();
        bool read_any = false;
        for (;;) {
            if (begin_ == end_) {
                begin_ = 0;
                end_ = std::fread(block_.data(), 1, block_.size(), file_);
                if (end_ == 0)
                    return read_any;
            }
            read_any = true;
            const char* const first = block_.data() + begin_;
            const void* const newline = std::memchr(first, '\n', end_ - begin_);
            if (newline != nullptr) {
                const std::size_t length = std::size_t(static_cast<const char*>(newline) - first);
                line.append(first, length);
                begin_ += length + 1;
                return true;
            }
            line.append(first, end_ - begin_);
            begin_ = end_;
        }
    }

private:
    std::FILE* file_ = nullptr;
    std::vector<char> block_ = std::vector<char>(std::size_t(1) << 16);
    std::size_t begin_ = 0, end_ = 0;
};

// A file for the copy of a report that cannot be read twice, read and
// written, that goes away when it is closed or the process ends, in the
// folder for temporary files (named in `folder`); nullptr with errno set
// when none can be made.
std::FILE* temporary_file(std::string& folder)
{
#if defined(_WIN32)
    // Windows' tmpfile() makes its file in the root of the drive, where a
    // user may not write: the user's folder for temporary files instead.
    std::error_code unknown;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(unknown);
    folder = temporary.string();
    if (unknown) {
        folder = "the folder for temporary files";
        errno = ENOENT;
        return nullptr;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = (temporary / ("orrim-merge-" + std::to_string(_getpid()) + "-" +
                                            std::to_string(attempt) + ".jsonl")).string();
        const int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_TEMPORARY,
                             _S_IREAD | _S_IWRITE);
        if (fd >= 0)
            return _fdopen(fd, "w+b");
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
#else
    // In $TMPDIR (tmpfile() keeps to /tmp), with no name where the system
    // allows, else a name removed at once.
    const char* const tmpdir = std::getenv("TMPDIR");
    folder = tmpdir != nullptr && tmpdir[0] != '\0' ? tmpdir : "/tmp";
    int fd = -1;
#if defined(O_TMPFILE)
    fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = folder + "/orrim-merge-XXXXXX";
        fd = mkstemp(name.data());
        if (fd < 0)
            return nullptr;
        ::unlink(name.c_str());
    }
    std::FILE* const file = fdopen(fd, "w+b");
    if (file == nullptr) {
        const int reason = errno;
        ::close(fd);
        errno = reason;
    }
    return file;
#endif
}

const std::string builtin_scene_text(1, '\0');

std::string scene_text(const std::string& scene_file)
{
    return scene_file.empty() ? builtin_scene_text : path_text(scene_file);
}

// A scene as a report line names it (path_text(), or the built-in
// scene's mark), as a person names it: its path, or "the built-in scene".
std::string shown_scene(const std::string& text)
{
    return text == builtin_scene_text ? std::string("the built-in scene") : path_from_text(text);
}

std::string cannot_read(const std::string& name)
{
    return "cannot read the report " + name + " given to --merge: " + std::strerror(errno != 0 ? errno : EIO);
}

}  // namespace

struct MergedReports::Part {
    std::string path;  // as given: "-" is standard input
    std::string name;  // in errors: the path, or "standard input"
    std::FILE* file = nullptr;
    bool owns_file = false;
    std::FILE* reading = nullptr;  // the file, or its copy once read through
    // A report that cannot be read twice: the lines of the first reading
    // are copied here, and the second reads this.
    std::FILE* copy = nullptr;
    bool copying = false;
    int copy_error = 0;  // errno of the first write to the copy that failed
    LineReader reader;
    std::string text;  // the line read last, as read
    long line_number = 0;
    bool has_line = false;
    ReportLine line;  // the next line, not yet taken
    // The scene the next line is of: path_text() of its file, or a lone
    // "\0" for the built-in scene, which has no path.
    std::string scene;

    // Opens the report at `path` ("-": standard input) for its first
    // reading; false with an error that names it.
    bool open(const std::string& report_path, std::string& error)
    {
        const bool standard_input = report_path == "-";
        path = report_path;
        name = standard_input ? "standard input" : report_path;
        errno = 0;
        if (standard_input) {
#if defined(_WIN32)
            _setmode(_fileno(stdin), _O_BINARY);
#endif
            file = stdin;
        } else {
            file = std::fopen(path.c_str(), "rb");
            owns_file = file != nullptr;
        }
        if (file == nullptr) {
            error = cannot_read(path);
            return false;
        }
        // Standard input, a pipe, a process substitution: read once.
        std::error_code unknown;
        if (standard_input || !std::filesystem::is_regular_file(path, unknown)) {
            errno = 0;
            std::string folder;
            copy = temporary_file(folder);
            if (copy == nullptr) {
                error = "cannot make a temporary file in " + folder + " for a copy of the report " + name +
                        " given to --merge, which is read twice: " + std::strerror(errno != 0 ? errno : EIO);
                return false;
            }
            copying = true;
        }
        reading = file;
        reader.start(file);
        return true;
    }

    ~Part()
    {
        if (owns_file)
            std::fclose(file);
        if (copy != nullptr)
            std::fclose(copy);
    }
};

MergedReports::MergedReports() = default;
MergedReports::~MergedReports() = default;

bool MergedReports::open(const std::vector<std::string>& paths, const std::vector<std::string>& scene_files,
                         std::string& error)
{
    return open_parts(paths, scene_files, error) && read_through(scene_files, error) && read_again(error);
}

bool MergedReports::open_parts(const std::vector<std::string>& paths, const std::vector<std::string>& scene_files,
                               std::string& error)
{
    for (const std::string& scene_file : scene_files)
        listed_.insert(scene_text(scene_file));
    for (const std::string& path : paths) {
        const bool standard_input = path == "-";
        // Known before any scene is merged, where a copy of a part is found
        // only at the scene it repeats.
        for (const std::unique_ptr<Part>& earlier : parts_) {
            std::error_code unknown;
            if (!standard_input && earlier->path != "-" && std::filesystem::equivalent(earlier->path, path, unknown)) {
                error = "the report " + path + " is given to --merge twice";
                return false;
            }
        }
        std::error_code status;
        if (!standard_input && std::filesystem::is_directory(path, status)) {
            error = "the report " + path + " given to --merge is a folder, not a report";
            return false;
        }
        auto part = std::make_unique<Part>();
        if (!part->open(path, error) || !read_next(*part, error))
            return false;
        if (part->has_line && listed_.count(part->scene) == 0) {
            error = part->name + ":" + std::to_string(part->line_number) +
                    ": a scene the list does not hold (a report of another list)";
            return false;
        }
        parts_.push_back(std::move(part));
    }
    return true;
}

// The merge's walk, with nothing kept: every scene taken, in the list's order.
bool MergedReports::read_through(const std::vector<std::string>& scene_files, std::string& error)
{
    SceneReport report;
    for (const std::string& scene_file : scene_files) {
        if (!take(scene_file, report, error))
            return false;
    }
    return finish(error);
}

// Each report back at its first line, or its copy's.
bool MergedReports::read_again(std::string& error)
{
    for (const std::unique_ptr<Part>& part : parts_) {
        std::FILE* const file = part->copy != nullptr ? part->copy : part->file;
        errno = 0;
        if (part->copying && part->copy_error == 0 && std::fflush(part->copy) != 0)
            part->copy_error = errno != 0 ? errno : EIO;
        if (part->copy_error != 0) {
            error = "cannot write the copy of the report " + part->name + " given to --merge in a temporary file: " +
                    std::strerror(part->copy_error);
            return false;
        }
        part->copying = false;
        if (std::fseek(file, 0, SEEK_SET) != 0) {
            error = cannot_read(part->name);
            return false;
        }
        part->reading = file;
        part->reader.start(file);
        part->line_number = 0;
        if (!read_next(*part, error))
            return false;
    }
    return true;
}

bool MergedReports::read_next(Part& part, std::string& error)
{
    std::string& text = part.text;
    part.has_line = false;
    errno = 0;
    while (part.reader.next(text)) {
        if (part.copying) {
            text.push_back('\n');
            if (std::fwrite(text.data(), 1, text.size(), part.copy) != text.size() && part.copy_error == 0)
                part.copy_error = errno != 0 ? errno : EIO;
            text.pop_back();
        }
        ++part.line_number;
        if (!text.empty() && text.back() == '\r')
            text.pop_back();
        if (text.empty())
            continue;
        part.line = read_report_line(text);
        if (!part.line.names_scene) {
            error = part.name + ":" + std::to_string(part.line_number) + ": not a line of an orrim report";
            return false;
        }
        part.scene = part.line.scene_is_null ? builtin_scene_text : part.line.scene;
        part.has_line = true;
        return true;
    }
    if (std::ferror(part.reading) != 0) {
        error = cannot_read(part.name);
        return false;
    }
    return true;
}

bool MergedReports::take(const std::string& scene_file, SceneReport& report, std::string& error)
{
    const std::string scene = scene_text(scene_file);
    for (const std::unique_ptr<Part>& part : parts_) {
        if (!part->has_line || part->scene != scene)
            continue;
        // Two parts that both hold the scene next: otherwise the one not
        // taken would hold up its report, and the error would name a later
        // scene that it does hold.
        for (const std::unique_ptr<Part>& other : parts_)
            if (other != part && other->has_line && other->scene == scene) {
                error = (scene_file.empty() ? "the built-in scene" : scene_file) +
                        " is in two of the reports given to --merge: " + part->name + ":" +
                        std::to_string(part->line_number) + " and " + other->name + ":" +
                        std::to_string(other->line_number) + " (a report given twice, or parts of two splits)";
                return false;
            }
        if (!part->line.is_report) {
            error = part->name + ":" + std::to_string(part->line_number) + ": not a line of an orrim report";
            return false;
        }
        report = std::move(part->line.report);
        report.scene_file = scene_file;
        return read_next(*part, error);
    }
    if (held_further_on(scene_file, error))
        return false;
    error = "no report given to --merge holds " + (scene_file.empty() ? "the built-in scene" : scene_file) +
            " where the list has it: a part is missing, or a report is of another list";
    return false;
}

// Where no report holds a scene next, one may hold it further on: that
// report's lines are not in the list's order, and the error says so (and
// where). Reads the reports on to their end: the merge stops here anyway.
bool MergedReports::held_further_on(const std::string& scene_file, std::string& error)
{
    const std::string scene = scene_text(scene_file);
    for (const std::unique_ptr<Part>& part : parts_) {
        if (!part->has_line)
            continue;
        const std::string held = shown_scene(part->scene);
        const long held_line = part->line_number;
        std::string unread;
        while (read_next(*part, unread) && part->has_line) {
            if (part->scene == scene) {
                error = part->name + ":" + std::to_string(held_line) + ": " + held + " where the list has " +
                        shown_scene(scene) + " next, which the report holds on line " +
                        std::to_string(part->line_number) +
                        ": its lines are not in the list's order (a line moved or given twice, or one of another list)";
                return true;
            }
        }
    }
    return false;
}

bool MergedReports::finish(std::string& error)
{
    for (const std::unique_ptr<Part>& part : parts_) {
        if (part->has_line) {
            error = part->name + ":" + std::to_string(part->line_number) + ": " + shown_scene(part->scene) +
                    (listed_.count(part->scene) != 0
                         ? ", which the list has before and is merged already: a line given twice"
                         : ", a scene the list does not hold (a report of another list)");
            return false;
        }
    }
    return true;
}

}  // namespace stand_in
