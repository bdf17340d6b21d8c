#include "baseline.h"

#include "report_lines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unordered_set>

namespace stand_in {

namespace fs = std::filesystem;

namespace {

void drop_carriage_return(std::string_view& line)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
}

// Whether the file at an identity is gone: nothing of that name, or a
// folder on its way that is missing. A file that cannot be looked at is
// taken to be there, so that it lends nothing.
bool file_is_gone(const std::string& identity)
{
    std::error_code error;
    const fs::file_status status = fs::status(identity, error);
    if (!error)
        return status.type() == fs::file_type::not_found;
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory;
}

// Keys, each with how many surfaces had it, in order.
void count(std::vector<std::uint64_t> keys, std::vector<std::pair<std::uint64_t, std::uint32_t>>& counted)
{
    std::sort(keys.begin(), keys.end());
    counted.clear();
    for (const std::uint64_t key : keys) {
        if (!counted.empty() && counted.back().first == key)
            ++counted.back().second;
        else
            counted.emplace_back(key, 1);
    }
}

// The keys of a report line's surfaces, counted.
bool count_keys(const nlohmann::json& surfaces, std::vector<std::pair<std::uint64_t, std::uint32_t>>& counted)
{
    std::vector<std::uint64_t> keys;
    for (const nlohmann::json& surface : surfaces) {
        const auto key = surface.find("key");
        std::uint64_t value = 0;
        if (key == surface.end() || !key->is_string() || !key_value(key->get_ref<const std::string&>(), value))
            return false;
        keys.push_back(value);
    }
    count(std::move(keys), counted);
    return true;
}

// What a baseline takes of a report line: the scene's path, whether it could
// be read, its surfaces' keys counted.
struct BaselineLine {
    std::string scene_path;
    bool readable = true;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> counted;
};

// False when the line is no report line with surface keys. A line as orrim
// writes it is read in one pass (report_lines.h), any other as a document.
bool read_baseline_line(std::string_view line, BaselineLine& read)
{
    if (const std::optional<ReportLine> written = read_written_report_line(line); written && written->is_report) {
        read.scene_path = written->scene_is_null ? std::string() : path_from_text(written->scene);
        read.readable = !written->could_not_be_read;
        std::vector<std::uint64_t> keys;
        for (const FoundSurface& surface : written->report.found)
            keys.push_back(surface.key);
        count(std::move(keys), read.counted);
        return true;
    }
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    const auto scene = json.is_object() ? json.find("scene") : json.end();
    const auto surfaces = json.is_object() ? json.find("surfaces") : json.end();
    read.readable = json.is_object() && !json.contains("error");
    read.counted.clear();
    if (scene == json.end() || !(scene->is_string() || scene->is_null()) ||
        (surfaces != json.end() && (!surfaces->is_array() || !count_keys(*surfaces, read.counted))) ||
        (read.readable && surfaces == json.end()))
        return false;
    // A report names scenes as they were given, from the working folder.
    read.scene_path = scene->is_string() ? path_from_text(scene->get_ref<const std::string&>()) : "";
    return true;
}

}  // namespace

bool key_value(std::string_view key, std::uint64_t& value)
{
    if (key.size() != 16)
        return false;
    const auto [end, problem] = std::from_chars(key.data(), key.data() + key.size(), value, 16);
    return problem == std::errc() && end == key.data() + key.size();
}

bool Baseline::load(const std::string& path, std::string& error)
{
    std::error_code status;
    if (fs::is_directory(path, status)) {
        error = "the baseline " + path + " is a folder, not a baseline file";
        return false;
    }
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the baseline " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    std::string first;
    std::getline(in, first);
    if (!first.empty() && first.back() == '\r')
        first.pop_back();
    const bool read =
        first == baseline_first_line ? load_compact(path, in, error) : load_report(path, first, in, error);
    if (read && in.bad()) {
        error = "cannot read the baseline " + path + ": " + std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    return read;
}

std::uint32_t Baseline::scene_index(const std::string& identity)
{
    const auto [known, added] = by_identity_.emplace(ScenePaths::compared(identity), std::uint32_t(scenes_.size()));
    if (added) {
        scenes_.emplace_back();
        scenes_.back().identity = identity;
    }
    return known->second;
}

bool Baseline::load_compact(const std::string& path, std::istream& in, std::string& error)
{
    const std::string folder = paths_.folder_of(path);
    // As --write-baseline writes it, each scene's keys follow it in order:
    // they go straight into entries_, a block for each scene. Only a file put
    // together otherwise (a scene twice, keys out of order) is sorted after.
    struct Block {
        std::uint32_t scene;
        std::size_t first;
    };
    std::vector<Block> blocks;
    std::vector<bool> has_block;
    bool in_order = true;
    // Room for the keys at once, a line of at least 17 bytes each, rather
    // than twice their room while the vector grows (a pipe has no size).
    std::error_code no_size;
    const std::uintmax_t size = fs::is_regular_file(path, no_size) ? fs::file_size(path, no_size) : 0;
    entries_.reserve(no_size ? 0 : std::size_t(size / 17));
    std::string text;
    for (long number = 2; std::getline(in, text); ++number) {
        std::string_view line(text);
        drop_carriage_return(line);
        if (line.empty() || line[0] == '#')
            continue;
        const auto wrong = [&](const char* what) {
            error = "the baseline " + path + ":" + std::to_string(number) + " " + what;
            return false;
        };
        if (line == "scene" || line.rfind("scene ", 0) == 0) {
            if (line.size() == 6)
                return wrong("names no scene after \"scene \"");
            const std::string scene_path = line.size() > 6 ? path_from_text(line.substr(6)) : std::string();
            const std::uint32_t scene = scene_index(paths_.identity(scene_path, folder));
            has_block.resize(scenes_.size(), false);
            in_order = in_order && !has_block[scene];
            has_block[scene] = true;
            blocks.push_back({scene, entries_.size()});
            continue;
        }
        if (blocks.empty())
            return wrong("comes before any \"scene\" line");
        if (line == "unreadable") {
            scenes_[blocks.back().scene].unreadable = true;
            continue;
        }
        std::uint64_t key = 0;
        std::uint32_t count = 1;
        const std::string_view count_text = line.size() > 17 ? line.substr(17) : std::string_view();
        if (!key_value(line.substr(0, 16), key) || (line.size() > 16 && line[16] != ' ') || line.size() == 17 ||
            (!count_text.empty() &&
             (std::from_chars(count_text.data(), count_text.data() + count_text.size(), count).ptr !=
                  count_text.data() + count_text.size() ||
              count == 0)))
            return wrong("is not a key of 16 hexadecimal digits, with a count of 1 or more after it");
        in_order = in_order && (entries_.size() == blocks.back().first || entries_.back().key < key);
        entries_.push_back({key, count});
    }
    const auto block_end = [&](size_t b) { return b + 1 < blocks.size() ? blocks[b + 1].first : entries_.size(); };
    if (in_order) {
        for (size_t b = 0; b < blocks.size(); ++b) {
            scenes_[blocks[b].scene].first = blocks[b].first;
            scenes_[blocks[b].scene].end = block_end(b);
        }
        return true;
    }
    std::vector<Read> read;
    for (size_t b = 0; b < blocks.size(); ++b) {
        for (size_t e = blocks[b].first; e < block_end(b); ++e)
            read.push_back({blocks[b].scene, entries_[e].key, entries_[e].count});
    }
    sort_entries(read);
    return true;
}

// A report is read a line at a time: it may be hundreds of megabytes.
bool Baseline::load_report(const std::string& path, const std::string& first_line, std::istream& in, std::string& error)
{
    std::vector<Read> read;
    BaselineLine taken;
    long number = 1;
    std::string text = first_line;
    for (bool more = true; more; more = bool(std::getline(in, text)), ++number) {
        std::string_view line(text);
        drop_carriage_return(line);
        if (line.empty())
            continue;
        if (!read_baseline_line(line, taken)) {
            error = "the baseline " + path + ":" + std::to_string(number) +
                    " is neither a line of an orrim report with surface keys nor of a baseline file (" +
                    baseline_first_line + ")";
            return false;
        }
        const std::uint32_t index = scene_index(paths_.identity(taken.scene_path));
        if (!taken.readable)
            scenes_[index].unreadable = true;
        for (const auto& [key, count] : taken.counted)
            read.push_back({index, key, count});
        text.clear();
    }
    sort_entries(read);
    return true;
}

// Into each scene's entries, sorted by key. A scene and key read twice (a
// report that checked a file twice) keeps the larger count.
void Baseline::sort_entries(std::vector<Read>& read)
{
    std::sort(read.begin(), read.end(), [](const Read& a, const Read& b) {
        return a.scene != b.scene ? a.scene < b.scene : a.key < b.key;
    });
    entries_.clear();
    entries_.reserve(read.size());
    for (size_t i = 0; i < read.size();) {
        Scene& scene = scenes_[read[i].scene];
        scene.first = entries_.size();
        for (const std::uint32_t index = read[i].scene; i < read.size() && read[i].scene == index; ++i) {
            if (!entries_.empty() && entries_.size() > scene.first && entries_.back().key == read[i].key)
                entries_.back().count = std::max(entries_.back().count, read[i].count);
            else
                entries_.push_back({read[i].key, read[i].count});
        }
        scene.end = entries_.size();
    }
    read.clear();
    read.shrink_to_fit();
}

void Baseline::start_run(const std::vector<std::string>& scene_files)
{
    std::unordered_set<std::string> in_run;
    for (const std::string& scene_file : scene_files)
        in_run.insert(ScenePaths::compared(paths_.identity(scene_file)));
    moved_away_.clear();
    for (Scene& scene : scenes_) {
        if (in_run.count(ScenePaths::compared(scene.identity)) != 0) {
            scene.state = State::in_run;
        } else if (scene.identity.empty() || !file_is_gone(scene.identity)) {
            scene.state = State::left_out;
        } else {
            scene.state = State::moved_away;
            for (size_t e = scene.first; e < scene.end; ++e)
                moved_away_.push_back({entries_[e].key, e});
        }
    }
    std::sort(moved_away_.begin(), moved_away_.end());
}

long Baseline::find_scene(const std::string& scene_file)
{
    const auto found = by_identity_.find(ScenePaths::compared(paths_.identity(scene_file)));
    return found == by_identity_.end() ? -1 : long(found->second);
}

// One more surface of the key from the scene's own entries; false when the
// scene had no more of them.
bool Baseline::take_from_scene(const Scene& scene, std::uint64_t key)
{
    const auto first = entries_.begin() + long(scene.first), end = entries_.begin() + long(scene.end);
    const auto entry = std::lower_bound(first, end, key, [](const Entry& e, std::uint64_t k) { return e.key < k; });
    if (entry == end || entry->key != key || entry->used == entry->count)
        return false;
    ++entry->used;
    return true;
}

// One more surface of the key from the scenes whose files moved away, in the
// baseline's order; false when none has any left.
bool Baseline::take_from_moved_away(std::uint64_t key)
{
    auto holder = std::lower_bound(moved_away_.begin(), moved_away_.end(), std::make_pair(key, std::size_t(0)));
    for (; holder != moved_away_.end() && holder->first == key; ++holder) {
        Entry& entry = entries_[holder->second];
        if (entry.used < entry.count) {
            ++entry.used;
            return true;
        }
    }
    return false;
}

std::vector<bool> Baseline::match(const std::string& scene_file, const std::vector<std::uint64_t>& keys)
{
    const long scene = find_scene(scene_file);
    if (scene >= 0)
        scenes_[size_t(scene)].state = State::matched;
    std::vector<bool> is_new(keys.size(), true);
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::uint64_t key = keys[i];
        const bool old = (scene >= 0 && take_from_scene(scenes_[size_t(scene)], key)) || take_from_moved_away(key);
        is_new[i] = !old;
    }
    return is_new;
}

bool Baseline::unreadable_before(const std::string& scene_file)
{
    const long scene = find_scene(scene_file);
    if (scene < 0)
        return false;
    scenes_[size_t(scene)].state = State::not_read;
    return scenes_[size_t(scene)].unreadable;
}

std::size_t Baseline::gone() const
{
    std::size_t total = 0;
    for (const Scene& scene : scenes_) {
        if (scene.state != State::matched && scene.state != State::moved_away)
            continue;
        for (size_t e = scene.first; e < scene.end; ++e)
            total += entries_[e].count - entries_[e].used;
    }
    return total;
}

std::size_t Baseline::surfaces() const
{
    std::size_t total = 0;
    for (const Entry& entry : entries_)
        total += entry.count;
    return total;
}

}  // namespace stand_in
