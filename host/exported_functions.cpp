// The fifteen functions orrim.exe exports to its plug-ins, in the order of
// the interface header. Each opens through enter(), which finds the active
// host, checks the floating-point state where the function is one that a
// command may call only after its walk, and records the call when calls are
// traced; what follows is the function's own work.
#include "call_log.h"
#include "host.h"
#include "lists.h"
#include "plugin_call.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

using namespace stand_in;

namespace {

// Whether a function checks that the host's floating-point state is back:
// the ones a command calls once its walk is done.
enum class StateCheck { none, after_walk };

// Recording stays out of the common path, so that an untraced call (one per
// surface, for surface_get_type) costs what a plain getter does.
template <typename DescribeArguments>
[[gnu::noinline, gnu::cold]] void record(Host& host, const char* function, DescribeArguments describe_arguments)
{
    record_call(host, function, describe_arguments());
}

template <typename DescribeArguments>
Host& enter(const char* function, StateCheck check, DescribeArguments describe_arguments)
{
    Host& host = active_host();
    if (check == StateCheck::after_walk)
        check_host_state(host, function);
    if (tracing(host))
        record(host, function, describe_arguments);
    return host;
}

std::vector<std::string> no_arguments()
{
    return {};
}

std::string format_message(const char* format, va_list values)
{
    va_list measuring;
    va_copy(measuring, values);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length < 0)
        return format;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, values);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

extern "C" double orrim_get_version_number(void)
{
    Host& host = enter("orrim_get_version_number", StateCheck::none, no_arguments);
    return host.version;
}

extern "C" void orrim_add_command(const char* name, command_handler handler)
{
    Host& host = enter("orrim_add_command", StateCheck::none, [&] {
        return std::vector<std::string>{name, address_of(reinterpret_cast<const void*>(handler))};
    });
    host.commands.push_back(RegisteredCommand{name, handler});
}

extern "C" void orrim_add_tools_menu_item(const char* label, const char* command, const char* description)
{
    Host& host = enter("orrim_add_tools_menu_item", StateCheck::none, [&] {
        return std::vector<std::string>{label, command, description};
    });
    host.tools_menu.push_back(MenuItem{label, command, description});
}

extern "C" Object* orrim_get_world(void)
{
    Host& host = enter("orrim_get_world", StateCheck::none, no_arguments);
    return host.scene.world();
}

extern "C" List* orrim_object_get_surfacelist(Object* object)
{
    enter("orrim_object_get_surfacelist", StateCheck::none, [&] { return std::vector<std::string>{object->name}; });
    return object->surfaces;
}

extern "C" List* object_get_kids(Object* object)
{
    enter("object_get_kids", StateCheck::none, [&] { return std::vector<std::string>{object->name}; });
    return object->kids;
}

extern "C" int surface_get_type(Surface* surface)
{
    enter("surface_get_type", StateCheck::none, [&] { return std::vector<std::string>{describe(surface)}; });
    return host_surface(surface)->type;
}

extern "C" void list_add_item_head(List** head, void* item)
{
    enter("list_add_item_head", StateCheck::none, [&] {
        return std::vector<std::string>{address_of(head), describe(static_cast<Surface*>(item))};
    });
    *head = new_list_node(item, *head);
}

extern "C" int list_count(List* head)
{
    enter("list_count", StateCheck::after_walk, [&] { return std::vector<std::string>{describe_surface_list(head)}; });
    int count = 0;
    for (const List* node = head; node != nullptr; node = node->next)
        ++count;
    return count;
}

// Frees every node and leaves the head null.
extern "C" void list_free(List** head)
{
    enter("list_free", StateCheck::after_walk, [&] { return std::vector<std::string>{address_of(head)}; });
    free_list_nodes(*head);
    *head = nullptr;
}

// Formats like printf. An integer, all a plug-in formats, leaves the
// floating-point state as it was, so the text is made before the check.
extern "C" void display_message(const char* format, ...)
{
    va_list values;
    va_start(values, format);
    std::string text = format_message(format, values);
    va_end(values);
    Host& host = enter("display_message", StateCheck::after_walk, [&] {
        return std::vector<std::string>{format, text};
    });
    host.messages.push_back(std::move(text));
}

extern "C" void add_undoable_change_selection(const char* description)
{
    Host& host = enter("add_undoable_change_selection", StateCheck::after_walk, [&] {
        return std::vector<std::string>{description};
    });
    host.undo_history.push_back(UndoStep{description, host.selection});
}

extern "C" void clear_selection(void)
{
    Host& host = enter("clear_selection", StateCheck::after_walk, no_arguments);
    host.selection = Selection{};
}

// Adds what is not selected yet, in list order: the surfaces themselves, or
// in object mode the objects that hold them. The host also keeps the list as
// it was given, whatever the mode: what the command found.
extern "C" void orrim_selection_select_by_surfaces(List* surfaces)
{
    Host& host = enter("orrim_selection_select_by_surfaces", StateCheck::after_walk, [&] {
        return std::vector<std::string>{describe_surface_list(surfaces)};
    });
    host.found.clear();
    for (const List* node = surfaces; node != nullptr; node = node->next)
        host.found.push_back(static_cast<Surface*>(node->data));
    select_surfaces(host.selection, host.select_mode, host.found);
}

// This host draws nothing on screen: it counts the redraws asked for.
extern "C" void redraw_all(void)
{
    Host& host = enter("redraw_all", StateCheck::after_walk, no_arguments);
    ++host.redraw_count;
}
