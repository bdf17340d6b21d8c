// orrim's command line: one table of options drives both the parser and the
// usage text, so that adding an option is adding a row.
#pragma once

#include "selection.h"

#include <string>
#include <vector>

namespace stand_in {

struct Options {
    std::string module;  // the plug-in module; by default the one beside orrim
    std::vector<std::string> scene_files;
    std::string command;
    std::string svg_file;
    std::string view_file;
    std::string report_file;
    std::string fix_file;
    SelectMode mode = SelectMode::surface;
    double version = 4.0;
    bool undo = false;
    bool check = false;
    bool help = false;
};

// The usage text: what orrim does, every option with what it does, and the
// exit statuses.
std::string usage_text();

// Reads the arguments after the program's name. On a usage error returns
// false with the problem in error; --help sets options.help.
bool parse_options(const std::vector<std::string>& arguments, Options& options, std::string& error);

}  // namespace stand_in
