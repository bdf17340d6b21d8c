// The plug-in as the judge of candidate faces: every candidate of a round
// goes into one scene of a host of its own, which runs "Select non-planar
// surfaces" once; what it selects fails, the rest passes. No planarity test
// of orrim's own takes part.
#pragma once

#include "host.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

// Candidate faces, their corners one after another.
struct Candidates {
    std::vector<Vertex> corners;
    std::vector<std::uint32_t> ends;  // past each candidate's last corner

    // The face's corners in the given order, read from its corner first.
    void add(const std::vector<Vertex>& face_corners, const std::vector<int>& order, std::size_t first = 0);
    std::size_t size() const { return ends.size(); }
};

class PluginJudge {
public:
    // Opens a scene of its own in a host that holds the same commands and
    // Tools menu as the given one, whose plug-in has started.
    explicit PluginJudge(const Host& host);

    // Whether the plug-in passes each candidate, in order. False with the
    // error when the command cannot run.
    bool judge(const Candidates& candidates, std::vector<bool>& passes, std::string& error);

    // Reads the OBJ text as orrim reads a scene file and runs the command on
    // it: the lines of the surfaces it found, and how many objects it holds.
    bool judge_text(std::string_view text, const std::string& name, std::vector<int>& found_lines,
                    std::size_t& object_count, std::string& error);

private:
    bool run(std::string& error);

    Host host_;
};

}  // namespace stand_in
