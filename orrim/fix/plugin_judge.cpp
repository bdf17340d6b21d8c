#include "plugin_judge.h"

#include "obj_reader.h"

namespace stand_in {

void Candidates::add(const std::vector<Vertex>& face_corners, const std::vector<int>& order, std::size_t first)
{
    for (std::size_t i = first; i < order.size(); ++i)
        corners.push_back(face_corners[size_t(order[i])]);
    for (std::size_t i = 0; i < first; ++i)
        corners.push_back(face_corners[size_t(order[i])]);
    ends.push_back(std::uint32_t(corners.size()));
}

PluginJudge::PluginJudge(const Host& host)
{
    host_.version = host.version;
    host_.commands = host.commands;
    host_.tools_menu = host.tools_menu;
    host_.calling = host.calling;
    // Its scenes are built, run once and dropped while the scene that was
    // checked is still alive: taking huge pages for them costs more than
    // they give (about a second on a million quads).
    host_.scene.set_huge_pages(false);
    // What the command found is host_.found whatever the mode; in object
    // mode the selection it makes of half a million candidates is one object.
    host_.select_mode = SelectMode::object;
}

bool PluginJudge::run(std::string& error)
{
    host_.selection = Selection{};
    host_.found.clear();
    host_.undo_history.clear();
    host_.messages.clear();
    const Outcome outcome = choose_menu_item(host_, "Select non-planar surfaces");
    if (!outcome.ok)
        error = outcome.error;
    return outcome.ok;
}

bool PluginJudge::judge(const Candidates& candidates, std::vector<bool>& passes, std::string& error)
{
    host_.scene.clear();
    Object* object = host_.scene.add_object(host_.scene.world(), "candidates");
    std::vector<Vertex> corners;
    std::uint32_t begin = 0;
    for (const std::uint32_t end : candidates.ends) {
        corners.assign(candidates.corners.begin() + begin, candidates.corners.begin() + end);
        host_.scene.add_surface(object, face_surface_type, corners);
        begin = end;
    }
    if (!run(error))
        return false;
    passes.assign(candidates.size(), true);
    for (const Surface* surface : host_.found)
        passes[size_t(host_surface(surface)->face_number - 1)] = false;
    host_.scene.clear();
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
