// The plug-in as the judge of candidate faces: the candidates of a round go
// into scenes of a host of its own, which runs "Select non-planar surfaces"
// on each; what it selects fails, the rest passes. No planarity test of
// orrim's own takes part.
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

    // The given corners of a polygon, in the order given.
    void add(const std::vector<Vertex>& polygon, const int* order, std::size_t count);
    void add(const std::vector<Vertex>& polygon, const std::vector<int>& order)
    {
        add(polygon, order.data(), order.size());
    }
    // The polygon read from its corner first.
    void add_turn(const std::vector<Vertex>& polygon, std::size_t first);
    std::size_t size() const { return ends.size(); }
    void clear()
    {
        corners.clear();
        ends.clear();
    }
};

class PluginJudge {
public:
    // Opens a scene of its own in a host that holds the same commands and
    // Tools menu as the given one, whose plug-in has started.
    explicit PluginJudge(const Host& host);
    // Another judge like it, with a scene of its own: two may build their
    // scenes at once, and take turns to run the command.
    PluginJudge(const PluginJudge& like);
    PluginJudge& operator=(const PluginJudge&) = delete;

    // Whether the plug-in passes each candidate, in order, judged in scenes
    // of a bounded size one after the other. False with the error when the
    // command cannot run.
    bool judge(const Candidates& candidates, std::vector<bool>& passes, std::string& error);

    // Reads the OBJ text as orrim reads a scene file and runs the command on
    // it: the lines of the surfaces it found, and how many objects it holds.
    bool judge_text(std::string_view text, const std::string& name, std::vector<int>& found_lines,
                    std::size_t& object_count, std::string& error);
    // Its scenes from now on take huge pages, as the checked scene's did:
    // for a scene that takes the memory the checked scene freed.
    void use_huge_pages() { host_.scene.set_huge_pages(true); }

    // How many candidates it has judged, and in how many runs of the command.
    std::size_t judged() const { return judged_; }
    std::size_t runs() const { return runs_; }

private:
    bool run(std::string& error);
    bool judge_part(const Candidates& candidates, std::size_t first, std::size_t last, std::vector<bool>& passes,
                    std::string& error);

    Host host_;
    std::size_t judged_ = 0;
    std::size_t runs_ = 0;
};

}  // namespace stand_in
