/*
 * Runs plug-in commands by name. A command string must start with the "orrim " prefix, and the
 * rest of it is the command's name. A Tools menu item carries such a string. run_command searches
 * the registered commands newest first and runs the handler while the host is the active one.
 */
#include "commands.h"

#include "host.h"
#include "plugin_call.h"

namespace stand_in {

static const std::string command_prefix = "orrim ";

Outcome run_command(Host& host, const std::string& name)
{
    // A later registration of the same name replaces the earlier one.
    for (auto command = host.commands.rbegin(); command != host.commands.rend(); ++command) {
        if (command->name == name) {
            // Host functions the handler calls act on the active host, so this host is made active
            // for the call and the one before is restored afterwards.
            ActiveHost scope(host);
            call_plugin(host, command->handler);
            return {true, ""};
        }
    }
    return {false, "unknown command \"" + name + "\""};
}

Outcome run_command_string(Host& host, const std::string& command_string)
{
    if (command_string.compare(0, command_prefix.size(), command_prefix) != 0)
        return {false, "command string \"" + command_string + "\" does not start with \"orrim \""};
    return run_command(host, command_string.substr(command_prefix.size()));
}

Outcome choose_menu_item(Host& host, const std::string& label)
{
    // Labels are searched oldest first, so the first item with a label wins, unlike commands.
    for (const MenuItem& item : host.tools_menu) {
        if (item.label == label)
            return run_command_string(host, item.command);
    }
    return {false, "the Tools menu has no item \"" + label + "\""};
}

}  // namespace stand_in
