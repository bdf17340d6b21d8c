#include "plugin_judge.h"

#include "obj_reader.h"

#include <algorithm>
#include <mutex>

namespace stand_in {

namespace {

// Candidates judged in one scene at most: enough that a run's fixed costs
// vanish, few enough that the scene stays small beside the model's.
constexpr std::size_t candidates_per_scene = 1 << 13;

std::mutex running;

}  // namespace

void Candidates::add(const std::vector<Vertex>& polygon, const int* order, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
        corners.push_back(polygon[size_t(order[i])]);
    ends.push_back(std::uint32_t(corners.size()));
}

void Candidates::add_turn(const std::vector<Vertex>& polygon, std::size_t first)
{
    corners.insert(corners.end(), polygon.begin() + long(first), polygon.end());
    corners.insert(corners.end(), polygon.begin(), polygon.begin() + long(first));
    ends.push_back(std::uint32_t(corners.size()));
}

PluginJudge::PluginJudge(const PluginJudge& like) : PluginJudge(like.host_) {}

PluginJudge::PluginJudge(const Host& host)
{
    host_.version = host.version;
    host_.commands = host.commands;
    host_.tools_menu = host.tools_menu;
    host_.calling = host.calling;
    // Its scenes are built, run once and dropped while the scene that was
    // checked is still alive: taking huge pages for them costs more than
    // they give.
    host_.scene.set_huge_pages(false);
    // What the command found is host_.found whatever the mode; in object
    // mode the selection it makes of many candidates is one object.
    host_.select_mode = SelectMode::object;
}

bool PluginJudge::run(std::string& error)
{
    host_.selection = Selection{};
    host_.found.clear();
    host_.undo_history.clear();
    host_.messages.clear();
    ++runs_;
    // The plug-in runs in one host at a time: the host it calls is the one running.
    const std::lock_guard<std::mutex> one_at_a_time(running);
    const Outcome outcome = choose_menu_item(host_, "Select non-planar surfaces");
    if (!outcome.ok)
        error = outcome.error;
    return outcome.ok;
}

bool PluginJudge::judge_part(const Candidates& candidates, std::size_t first, std::size_t last,
                             std::vector<bool>& passes, std::string& error)
{
    host_.scene.clear();
    Object* object = host_.scene.add_object(host_.scene.world(), "candidates");
    std::vector<Vertex> corners;
    std::uint32_t begin = first == 0 ? 0 : candidates.ends[first - 1];
    for (std::size_t c = first; c < last; ++c) {
        const std::uint32_t end = candidates.ends[c];
        corners.assign(candidates.corners.begin() + begin, candidates.corners.begin() + end);
        host_.scene.add_surface(object, face_surface_type, corners);
        begin = end;
    }
    if (!run(error))
        return false;
    for (const Surface* surface : host_.found)
        passes[first + size_t(host_surface(surface)->face_number - 1)] = false;
    host_.scene.clear();
    judged_ += last - first;
    return true;
}

bool PluginJudge::judge(const Candidates& candidates, std::vector<bool>& passes, std::string& error)
{
    passes.assign(candidates.size(), true);
    for (std::size_t first = 0; first < candidates.size(); first += candidates_per_scene)
        if (!judge_part(candidates, first, std::min(candidates.size(), first + candidates_per_scene), passes, error))
            return false;
    return true;
}

bool PluginJudge::judge_text(std::string_view text, const std::string& name, std::vector<int>& found_lines,
                             std::size_t& object_count, std::string& error)
{
    host_.scene.clear();
    std::string warning;
    if (!read_obj_text(text, name, host_.scene, error, warning) || !run(error))
        return false;
    found_lines.clear();
    for (const Surface* surface : host_.found)
        found_lines.push_back(host_surface(surface)->source_line);
    object_count = host_.scene.object_count();
    host_.scene.clear();
    return true;
}

}  // namespace stand_in
