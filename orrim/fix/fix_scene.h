// orrim --fix: after the command has run on a scene read from a file, writes
// a copy of that file in which each found face is replaced, where it stood,
// by faces the plug-in passes (turned or split; see face_mending.h), and
// every other byte is kept. Before the copy is written it is read back and
// the command run on the whole of it: nothing may be found but the faces
// left as they were, and it must hold as many objects; otherwise nothing is
// written. With --max-move, vertices are moved first to flatten what moves
// can (flattening.h), and only the rest is turned or split.
#pragma once

#include "fix_summary.h"
#include "host.h"
#include "scene_report.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stand_in {

// Whether --fix can write `fixed_file` from the scene file `path`: the file
// is read a second time, for its bytes, so it must be a regular file (not a
// pipe), and not the one the fixed model goes to. Asked before the scene is
// read, so that a refusal comes before the work.
bool can_fix(const std::string& path, const std::string& fixed_file, std::string& error);

// The host as the command left it on the scene of the report; to_mend says
// for each found surface whether to mend it (the policy counts it) or keep
// it as it is. On failure returns false with the error (nothing written);
// the summary then still says what was found to do, when it got that far.
bool fix_scene_file(const Host& host, const SceneReport& report, const std::vector<bool>& to_mend,
                    const std::string& fixed_file, FixSummary& summary, std::string& error);

struct FixSettings {
    std::string fixed_file;
    std::optional<double> max_move;  // --max-move: flatten by moving vertices this far at most first
    bool keep_faces = false;         // --keep-faces: leave what moves do not flatten as it was
    // Where nothing after the fix needs the scene: called once the fixed
    // text is made and before it is read back, to free the scene (and what
    // points into it), so that the read-back's scene takes its memory
    // instead of as much again.
    std::function<void()> scene_done;
};

bool fix_scene_file(const Host& host, const SceneReport& report, const std::vector<bool>& to_mend,
                    const FixSettings& settings, FixSummary& summary, std::string& error);

}  // namespace stand_in
