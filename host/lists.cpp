#include "lists.h"

#include "scene.h"

namespace stand_in {

// Counted per thread: one count shared by every job's thread would be a
// cache line bounced between cores on every node made or freed.
static thread_local long live_nodes = 0;

long live_list_nodes()
{
    return live_nodes;
}

List* new_list_node(void* item, List* next)
{
    ++live_nodes;
    return new List{item, next};
}

void free_list_nodes(List* node)
{
    while (node != nullptr) {
        List* next = node->next;
        delete node;
        --live_nodes;
        node = next;
    }
}

std::string describe_surface_list(const List* head)
{
    std::string text = "[";
    for (const List* node = head; node != nullptr; node = node->next) {
        if (node != head)
            text += ", ";
        text += describe(static_cast<const Surface*>(node->data));
    }
    return text + "]";
}

}  // namespace stand_in
