// orrim's command line: one table of options drives both the parser and the
// usage text, so that adding an option is adding a row.
#pragma once

#include "output_paths.h"
#include "selection.h"

#include <optional>
#include <string>
#include <vector>

namespace stand_in {

// The I-th of N parts of the scene list (shard_split.h): index from 1 to count.
struct Shard {
    unsigned index = 1;
    unsigned count = 1;
};

struct Options {
    std::string module;  // the plug-in module; by default the one beside orrim
    std::vector<std::string> scene_files;
    std::vector<std::string> files_from;  // lists of scene files, "-" for standard input
    bool null_separated = false;  // the lists' paths end in NUL, not in a newline
    std::vector<std::string> excludes;  // patterns of scene files to leave out
    std::string command;
    std::string svg_file;
    std::string view_file;
    std::string report_file;
    std::string sarif_file;
    std::string gitlab_file;
    std::string junit_file;
    std::string baseline_file;          // a baseline, or an earlier report, whose surfaces --check lets pass
    std::string write_baseline_file;    // where this run's baseline goes
    bool accept_new = false;            // --write-baseline may write surfaces new to --baseline
    std::optional<double> fail_above;   // only surfaces off their plane by more count for --check
    std::string fix_file;
    unsigned jobs = 0;                  // scenes checked at a time; 0: every core the process may use
    std::optional<Shard> shard;         // check only this part of the scene list
    std::vector<std::string> merge_reports;  // the parts' reports a run takes its scenes from
    std::optional<double> max_move;  // --fix moves vertices this far at most to flatten faces first
    bool keep_faces = false;         // --fix leaves what moves do not flatten as it was
    SelectMode mode = SelectMode::surface;
    double version = 4.0;
    bool undo = false;
    bool check = false;
    bool quiet = false;
    bool help = false;
    bool show_version = false;
};

// The usage text: what orrim does, every option with what it does, and the
// exit statuses.
std::string usage_text();

// Reads the arguments after the program's name. On a usage error returns
// false with the problem in error; --help sets options.help, --version
// options.show_version. After "--" every argument is a scene file.
bool parse_options(const std::vector<std::string>& arguments, Options& options, std::string& error);

// The views draw one scene each: what is wrong when there are more, or an
// empty string.
std::string check_scene_count(const Options& options, size_t scene_count);

// A number as the options take it: the same with or without blanks around
// it, decimal only (no hexadecimal, no infinity, no NaN); false when the
// text is no such number.
bool read_number(const std::string& text, double& number);

// A count as the options take it: a whole number read as read_number reads
// it, from 1 to most; false otherwise.
bool read_count(const std::string& text, unsigned most, unsigned& count);

// The files the options ask orrim to write, each with its option.
std::vector<OutputPath> output_paths(const Options& options);

}  // namespace stand_in
