#include "selection.h"

#include "scene.h"

#include <unordered_set>

namespace stand_in {

const char* select_mode_name(SelectMode mode)
{
    switch (mode) {
    case SelectMode::surface: return "surface";
    case SelectMode::vertex: return "vertex";
    case SelectMode::object: return "object";
    }
    return "?";
}

bool parse_select_mode(const std::string& text, SelectMode& mode)
{
    for (SelectMode candidate : {SelectMode::surface, SelectMode::vertex, SelectMode::object}) {
        if (text == select_mode_name(candidate)) {
            mode = candidate;
            return true;
        }
    }
    return false;
}

SelectedSurfaces::SelectedSurfaces(const Selection& selection)
    : items_(selection.surfaces.begin(), selection.surfaces.end())
{
    items_.insert(selection.objects.begin(), selection.objects.end());
}

bool SelectedSurfaces::contains(const Surface* surface) const
{
    return items_.count(surface) != 0 || items_.count(host_surface(surface)->owner) != 0;
}

void select_surfaces(Selection& selection, SelectMode mode, const std::vector<Surface*>& surfaces)
{
    std::unordered_set<const void*> selected(selection.surfaces.begin(), selection.surfaces.end());
    selected.insert(selection.objects.begin(), selection.objects.end());
    for (Surface* surface : surfaces) {
        if (mode == SelectMode::object) {
            Object* owner = host_surface(surface)->owner;
            if (selected.insert(owner).second)
                selection.objects.push_back(owner);
        } else if (selected.insert(surface).second) {
            selection.surfaces.push_back(surface);
        }
    }
}

std::vector<std::string> describe(const Selection& selection)
{
    std::vector<std::string> lines;
    for (const Surface* surface : selection.surfaces)
        lines.push_back(describe(surface));
    for (const Object* object : selection.objects)
        lines.push_back(object->name);
    return lines;
}

}  // namespace stand_in
