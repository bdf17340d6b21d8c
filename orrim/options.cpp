#include "options.h"

#include <cstdlib>

namespace stand_in {

namespace {

// Takes an option's value (empty for an option that has none) into the
// options; returns the problem with it, or nothing.
using TakeValue = std::string (*)(Options& options, const std::string& value);

struct OptionRow {
    const char* name;
    const char* value;  // how the usage text names the value; nullptr when it takes none
    const char* what_it_does;
    TakeValue take;
};

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

const OptionRow option_table[] = {
    {"--mode", "surface|vertex|object", "the select mode (default surface)",
     [](Options& o, const std::string& v) {
         return parse_select_mode(v, o.mode) ? std::string() : "unknown select mode " + quoted(v);
     }},
    {"--report", "FILE.json", "write a JSON Lines report, one line per scene",
     [](Options& o, const std::string& v) { o.report_file = v; return std::string(); }},
    {"--check", nullptr, "exit with 1 when a scene has a non-planar surface",
     [](Options& o, const std::string&) { o.check = true; return std::string(); }},
    {"--view", "FILE.html", "write the 3D view of one scene, a page that opens offline",
     [](Options& o, const std::string& v) { o.view_file = v; return std::string(); }},
    {"--svg", "FILE.svg", "draw the view of one scene to FILE.svg",
     [](Options& o, const std::string& v) { o.svg_file = v; return std::string(); }},
    {"--fix", "FIXED.obj", "write a copy of one scene file with each found face turned or split flat",
     [](Options& o, const std::string& v) { o.fix_file = v; return std::string(); }},
    {"--host-version", "V", "the version the host reports (default 4.0)",
     [](Options& o, const std::string& v) {
         char* end = nullptr;
         o.version = std::strtod(v.c_str(), &end);
         return !v.empty() && *end == '\0' ? std::string() : quoted(v) + " is not a version number";
     }},
    {"--module", "FILE", "the plug-in module (default: the one beside orrim)",
     [](Options& o, const std::string& v) { o.module = v; return std::string(); }},
    {"--command", "STRING", "run this command string instead of choosing the menu item",
     [](Options& o, const std::string& v) { o.command = v; return std::string(); }},
    {"--undo", nullptr, "undo once afterwards and show the selection again",
     [](Options& o, const std::string&) { o.undo = true; return std::string(); }},
    {"--help", nullptr, "print this text",
     [](Options& o, const std::string&) { o.help = true; return std::string(); }},
};

const OptionRow* find_option(const std::string& name)
{
    for (const OptionRow& row : option_table) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// The views draw one scene each.
std::string check_views(const Options& options)
{
    const std::pair<const char*, const std::string*> views[] = {{"--svg", &options.svg_file},
                                                                {"--view", &options.view_file}};
    for (const auto& [option, file] : views) {
        if (!file->empty() && options.scene_files.size() > 1)
            return std::string(option) + " draws one scene, and " + std::to_string(options.scene_files.size()) +
                   " scene files were given";
    }
    return {};
}

}  // namespace

std::string usage_text()
{
    std::string text =
        "usage: orrim [options] [scene.obj ...]\n"
        "Loads the plug-in, runs \"Select non-planar surfaces\" on each scene in turn (the\n"
        "built-in scene when none is given) and prints what it found.\n";
    const size_t column = 32;
    for (const OptionRow& row : option_table) {
        std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        left.resize(std::max(column, left.size() + 2), ' ');
        text += left + row.what_it_does + "\n";
    }
    text +=
        "Exit status: 0 when the command ran (with --check: and found nothing), 1 with\n"
        "--check when something was found (with --fix: was left unfixed), 2 for a usage\n"
        "error, a scene file that cannot be read, an output that cannot be written (a\n"
        "fixed model that does not read back clean) or a module that does not start.\n";
    return text;
}

bool parse_options(const std::vector<std::string>& arguments, Options& options, std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.rfind("--", 0) != 0) {
            options.scene_files.push_back(argument);
            continue;
        }
        const OptionRow* row = find_option(argument);
        const bool value_missing = row != nullptr && row->value != nullptr && i + 1 == arguments.size();
        if (row == nullptr || value_missing) {
            error = "unexpected argument " + quoted(argument);
            return false;
        }
        error = row->take(options, row->value != nullptr ? arguments[++i] : std::string());
        if (!error.empty())
            return false;
        if (options.help)
            return true;
    }
    error = check_views(options);
    if (error.empty() && !options.fix_file.empty() && options.scene_files.size() != 1)
        error = "--fix writes the fixed copy of one scene file, and " + std::to_string(options.scene_files.size()) +
                " were given";
    return error.empty();
}

}  // namespace stand_in
