// The host's selection: surfaces in the Surface and Vertex select modes, the
// objects that hold them in Object mode.
#pragma once

#include "orrim_host.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace stand_in {

enum class SelectMode { surface, vertex, object };

const char* select_mode_name(SelectMode mode);
// Reads "surface", "vertex" or "object"; false for anything else.
bool parse_select_mode(const std::string& text, SelectMode& mode);

struct Selection {
    std::vector<Surface*> surfaces;
    std::vector<Object*> objects;

    bool empty() const { return surfaces.empty() && objects.empty(); }
    bool operator==(const Selection& other) const
    {
        return surfaces == other.surfaces && objects == other.objects;
    }
};

// Which surfaces the views draw as selected: those selected themselves and
// those whose object is. A set, so that asking it of every surface of a
// large scene takes no longer than walking them.
class SelectedSurfaces {
public:
    explicit SelectedSurfaces(const Selection& selection);
    bool contains(const Surface* surface) const;

private:
    std::unordered_set<const void*> items_;
};

// Adds what is not selected yet, in order: the surfaces themselves, or in
// object mode the objects that hold them; each once.
void select_surfaces(Selection& selection, SelectMode mode, const std::vector<Surface*>& surfaces);

// One line per selected item: "object:face" for a surface, the name for an object.
std::vector<std::string> describe(const Selection& selection);

}  // namespace stand_in
