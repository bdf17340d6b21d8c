/*
 * Names and parses the select modes, tests surfaces against a selection, and adds a command's
 * found surfaces to the selection without repeats. select_surfaces finds repeats by sorting while
 * keeping the order the surfaces came in.
 */
#include "selection.h"

#include "scene.h"

#include <algorithm>
#include <utility>

namespace stand_in {

const char* select_mode_name(SelectMode mode)
{
    switch (mode) {
    case SelectMode::surface: return "surface";
    case SelectMode::vertex: return "vertex";
    case SelectMode::object: return "object";
    }
    // Reached only by a value outside the three named modes.
    return "?";
}

bool parse_select_mode(const std::string& text, SelectMode& mode)
{
    // Matching is exact and case-sensitive: "Surface" gives false and leaves mode untouched.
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
    // Surfaces and objects share one set of untyped pointers, so one lookup answers for either
    // kind.
    items_.insert(selection.objects.begin(), selection.objects.end());
}

bool SelectedSurfaces::contains(const Surface* surface) const
{
    // A surface counts as selected when it is in the set itself or its owner is.
    return items_.count(surface) != 0 || items_.count(host_surface(surface)->owner) != 0;
}

void select_surfaces(Selection& selection, SelectMode mode, const std::vector<Surface*>& surfaces)
{
    // Sorted lists, not a hash set: a command that finds a million surfaces
    // costs two sorts, not a million small allocations.
    std::vector<const void*> selected(selection.surfaces.begin(), selection.surfaces.end());
    selected.insert(selected.end(), selection.objects.begin(), selection.objects.end());
    // Sorted so that each item can be looked up by binary search.
    std::sort(selected.begin(), selected.end());

    const auto item_of = [mode](Surface* surface) -> const void* {
        // In object mode two surfaces of one object give the same item.
        return mode == SelectMode::object ? static_cast<const void*>(host_surface(surface)->owner) : surface;
    };
    std::vector<std::pair<const void*, size_t>> items(surfaces.size());  // an item and where it comes
    for (size_t i = 0; i < surfaces.size(); ++i)
        items[i] = {item_of(surfaces[i]), i};
    // Pairs sort by item, then by index, so the first of equal items is the one that came first.
    std::sort(items.begin(), items.end());

    std::vector<bool> added(surfaces.size());  // where each new item comes first
    for (size_t k = 0; k < items.size(); ++k) {
        // Only the first of a run of equal items may be added: surfaces A and B of object X in
        // object mode give (X,0) and (X,1), and only index 0 is marked.
        const bool first = k == 0 || items[k].first != items[k - 1].first;
        if (first && !std::binary_search(selected.begin(), selected.end(), items[k].first))
            added[items[k].second] = true;
    }
    // Walking by index adds the new items in the order the surfaces came.
    for (size_t i = 0; i < surfaces.size(); ++i) {
        if (!added[i])
            continue;
        if (mode == SelectMode::object)
            selection.objects.push_back(host_surface(surfaces[i])->owner);
        else
            selection.surfaces.push_back(surfaces[i]);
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
