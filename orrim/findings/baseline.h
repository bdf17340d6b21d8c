// A baseline: how many surfaces of each key each scene had when it was
// written, and which scenes could not be read. With --check a surface counts
// only when it is new to the baseline: beyond the number of surfaces of its
// key that its scene had, so that a face pasted again, or a new face with an
// old face's corners, is new, while a face that moved to another line is not.
// It changes nothing of what the plug-in finds or selects.
//
// Scenes are matched by identity (scene_paths.h), so however a path is
// spelled. The surfaces of a scene whose file no longer exists (moved or
// renamed away, or deleted) are lent to every scene of the run: a surface
// beyond its own scene's count is still old while such a scene had surfaces
// of its key left, so a renamed file, a moved folder or faces moved into
// another file stay old. A scene merely left out of a run (its file still
// there) lends nothing, so a copied file's surfaces are new.
//
// It reads two forms: the compact file that --write-baseline writes (below),
// and a JSON Lines report written by --report.
//
// The compact form, text that diffs well in version control:
//
//   orrim baseline 1
//   # comment lines start with "#"
//   scene models/chair.obj
//   0123456789abcdef
//   fedcba9876543210 3
//   scene models/broken.obj
//   unreadable
//
// "scene PATH" starts a scene: its path from the baseline file's folder,
// written as path_text() writes it (%XX for bytes that are not UTF-8,
// control characters and "%"); "scene" alone is the built-in scene. Each
// line after it is a key of a surface found in it, followed by how many
// surfaces had that key when more than one, or "unreadable" for a scene that
// could not be read. Scenes are sorted by path, keys by value.
#pragma once

#include "scene_paths.h"

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <unordered_map>
#include <vector>

namespace stand_in {

// The first line of the compact form.
constexpr const char* baseline_first_line = "orrim baseline 1";

// A key's sixteen hexadecimal digits as a number; false when it is no key.
bool key_value(std::string_view key, std::uint64_t& value);

class Baseline {
public:
    // Reads a baseline file or a report. On a file that is neither (a
    // folder, say), or a line that is wrong, returns false with an error
    // that names it.
    bool load(const std::string& path, std::string& error);

    // The scenes of the run about to start, before any is matched: a scene
    // of the baseline whose file no longer exists, and that is not among
    // them, lends its surfaces to the scenes of the run (it moved away).
    void start_run(const std::vector<std::string>& scene_files);

    // For each key of a scene's found surfaces, in order: whether the
    // baseline lacks it. The first surfaces of a key are the old ones, up to
    // the number the scene had, then those the scenes whose files moved away
    // still lend. Called once for each scene of the run, in the run's order.
    std::vector<bool> match(const std::string& scene_file, const std::vector<std::uint64_t>& keys);

    // A scene that could not be read in this run: whether the baseline says
    // it could not be read then either. Its surfaces in the baseline are not
    // counted as gone.
    bool unreadable_before(const std::string& scene_file);

    // The surfaces of the baseline that nothing matched: in the scenes that
    // were matched, beyond what was found in them, and in scenes whose files
    // are gone, beyond what they lent. Scenes left out of the run, or
    // that could not be read, count none.
    std::size_t gone() const;

    std::size_t surfaces() const;

private:
    struct Entry {
        std::uint64_t key;
        std::uint32_t count;
        std::uint32_t used = 0;
    };
    enum class State { unknown, in_run, matched, left_out, moved_away, not_read };
    struct Scene {
        std::string identity;
        std::size_t first = 0, end = 0;  // its entries
        bool unreadable = false;
        State state = State::unknown;
    };
    // A scene, key and count as read, before they are sorted into scenes.
    struct Read {
        std::uint32_t scene;
        std::uint64_t key;
        std::uint32_t count;
    };

    bool load_compact(const std::string& path, std::istream& in, std::string& error);
    bool load_report(const std::string& path, const std::string& first_line, std::istream& in, std::string& error);
    std::uint32_t scene_index(const std::string& identity);
    void sort_entries(std::vector<Read>& read);
    long find_scene(const std::string& scene_file);
    bool take_from_scene(const Scene& scene, std::uint64_t key);
    bool take_from_moved_away(std::uint64_t key);

    ScenePaths paths_;
    std::vector<Scene> scenes_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::uint32_t> by_identity_;  // ScenePaths::compared(identity): scene
    // The keys of the scenes whose files moved away, each with its entry,
    // sorted: by key, then in the baseline's order.
    std::vector<std::pair<std::uint64_t, std::size_t>> moved_away_;
};

}  // namespace stand_in
