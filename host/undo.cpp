/*
 * Restores the selection saved before the last undoable step and drops that step; false when there
 * is none.
 */
#include "undo.h"

#include "host.h"

namespace stand_in {

bool undo(Host& host)
{
    if (host.undo_history.empty())
        return false;
    host.selection = host.undo_history.back().before;
    host.undo_history.pop_back();
    return true;
}

}  // namespace stand_in
