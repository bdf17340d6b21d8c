/*
 * Reads orrim's command line against one table of option rows; the usage text and the list of
 * output files are built from that same table, so a row's position sets where it appears in both.
 * parse_options walks the arguments and finds each option's row by its exact name. It takes the
 * next argument as the value when the row names one, then hands it to take_output for a
 * file-writing row or to the row's own take function otherwise. Rules that tie options together
 * are checked only after every argument is read, so the order of options on the line does not
 * matter. read_number and read_count are the shared checks for numeric values.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace stand_in {

namespace {

// Takes an option's value (empty for an option that has none) into the
// options; returns the problem with it, or nothing.
using TakeValue = std::string (*)(Options& options, const std::string& value);

// The parser tests output before take, so a row with an output member never has its take called;
// only the --fix row sets may_end_in_scene_suffix.
struct OptionRow {
    const char* name;
    const char* value;  // how the usage text names the value; nullptr when it takes none
    const char* what_it_does;
    TakeValue take;     // nullptr for an output, which the parser takes itself
    // For an option that names a file orrim writes: where the path goes, and
    // whether the name may end in a scene file's suffix.
    std::string Options::*output = nullptr;
    bool may_end_in_scene_suffix = false;
};

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// A name with no folder in it, as a path to the file in the current folder:
// a module loader searches its library path for a bare name instead.
std::string as_file_path(const std::string& name)
{
    // On Windows a backslash or a drive colon also counts as a folder, so "C:lib.dll" is kept as
    // given.
    const bool has_folder = name.find('/') != std::string::npos
#if defined(_WIN32)
                            || name.find('\\') != std::string::npos || name.find(':') != std::string::npos
#endif
        ;
    // For example, "lib.so" becomes "./lib.so" and "dir/lib.so" stays as it is; an empty name
    // stays empty rather than becoming "./".
    return has_folder || name.empty() ? name : "./" + name;
}

// An output: named once, and with a name.
std::string take_output(const OptionRow& row, Options& options, const std::string& path)
{
    // The pointer-to-member picks this row's field in options; an empty field is what marks the
    // output as not yet given, which is why an empty path must be refused below.
    std::string& output = options.*row.output;
    if (!output.empty())
        return std::string(row.name) + " is given twice";
    if (path.empty())
        return std::string(row.name) + " needs a file name";
    output = path;
    return {};
}

bool is_blank(char c)
{
    // These are the six characters the "C" locale calls white space, tested directly so the result
    // does not depend on the current locale.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string take_deviation(Options& o, const std::string& v)
{
    double deviation = 0;
    // A deviation of 0 is accepted, so every surface off its plane by any amount counts.
    if (!read_number(v, deviation) || deviation < 0)
        return quoted(v) + " is not a deviation (a decimal number, 0 or more)";
    o.fail_above = deviation;
    return {};
}

// Whether one of the files is "-", standard input.
bool reads_standard_input(const std::vector<std::string>& files)
{
    return std::find(files.begin(), files.end(), "-") != files.end();
}

std::string take_list(Options& o, const std::string& v)
{
    if (v.empty())
        return "--files-from needs a file name (- for standard input)";
    // Other names may repeat in the list; only a second "-" is refused, because standard input can
    // be read only once.
    if (v == "-" && reads_standard_input(o.files_from))
        return "--files-from - is given twice: standard input is read once";
    o.files_from.push_back(v);
    return {};
}

std::string take_baseline(Options& o, const std::string& v)
{
    if (!o.baseline_file.empty())
        return "--baseline is given twice";
    if (v.empty())
        return "--baseline needs a file name";
    o.baseline_file = v;
    return {};
}

// The most scenes checked at a time, and the most parts a list is split
// into: far above any machine's cores or any CI's jobs, low enough that a
// slip of the keyboard does not start a million hosts.
constexpr unsigned most_jobs = 1024, most_shards = 100000;

std::string take_jobs(Options& o, const std::string& v)
{
    // read_count refuses 0, so jobs can be 0 (every core) only when --jobs is absent. For example,
    // "8" gives 8, while "0" and "1025" are refused.
    if (!read_count(v, most_jobs, o.jobs))
        return quoted(v) + " is not a number of jobs (a whole number from 1 to " + std::to_string(most_jobs) + ")";
    return {};
}

// "I/N": the I-th of N parts.
std::string take_shard(Options& o, const std::string& v)
{
    const std::string problem = quoted(v) + " is not a part of the list (I/N: the I-th of N parts, 1 <= I <= N)";
    // For example, "2/5" splits at index 1 into index 2 and count 5. "5/2" fails on index > count,
    // "2/" fails because the empty count is no number, and "1/2/3" fails because the count's text
    // "2/3" does not read to its end.
    const size_t slash = v.find('/');
    Shard shard;
    if (slash == std::string::npos || !read_count(v.substr(0, slash), most_shards, shard.index) ||
        !read_count(v.substr(slash + 1), most_shards, shard.count) || shard.index > shard.count)
        return problem;
    // The value is checked before the duplicate, so a malformed second --shard reports its value
    // rather than the repetition.
    if (o.shard)
        return "--shard is given twice";
    o.shard = shard;
    return {};
}

std::string take_merge(Options& o, const std::string& v)
{
    if (v.empty())
        return "--merge needs a report's file name (- for standard input)";
    // As with --files-from, only a repeated "-" is refused.
    if (v == "-" && reads_standard_input(o.merge_reports))
        return "--merge - is given twice: standard input is read once";
    o.merge_reports.push_back(v);
    return {};
}

std::string take_max_move(Options& o, const std::string& v)
{
    double distance = 0;
    // read_number already refuses NaN and infinities, so this test turns away only 0 and negative
    // distances.
    if (!read_number(v, distance) || !(distance > 0))
        return quoted(v) + " is not a distance to move vertices (a decimal number greater than 0)";
    if (o.max_move)
        return "--max-move is given twice";
    o.max_move = distance;
    return {};
}

// Capture-less lambdas convert to the TakeValue function pointer. Rows whose value is nullptr
// receive an empty string, which the flag setters ignore.
const OptionRow option_table[] = {
    {"--mode", "surface|vertex|object", "the select mode (default surface)",
     [](Options& o, const std::string& v) {
         return parse_select_mode(v, o.mode) ? std::string() : "unknown select mode " + quoted(v);
     }},
    {"--report", "FILE.json", "write a JSON Lines report, one line per scene (-: standard output)",
     nullptr, &Options::report_file},
    {"--sarif", "FILE.sarif", "write SARIF 2.1.0 (GitHub code scanning): a result per surface that counts",
     nullptr, &Options::sarif_file},
    {"--gitlab", "FILE.json", "write GitLab Code Quality JSON: an issue per surface that counts",
     nullptr, &Options::gitlab_file},
    {"--junit", "FILE.xml", "write JUnit XML: a test case per scene, failed where surfaces count",
     nullptr, &Options::junit_file},
    {"--check", nullptr, "exit with 1 when a scene has a non-planar surface",
     [](Options& o, const std::string&) { o.check = true; return std::string(); }},
    {"--baseline", "OLD", "with --check: let pass the surfaces a baseline or an earlier report holds", take_baseline},
    {"--write-baseline", "FILE", "write this run's baseline: each scene's surface keys and counts",
     nullptr, &Options::write_baseline_file},
    {"--accept-new", nullptr, "let --write-baseline write surfaces new to --baseline",
     [](Options& o, const std::string&) { o.accept_new = true; return std::string(); }},
    {"--fail-above", "DEVIATION", "with --check: count only surfaces off their plane by more", take_deviation},
    {"--files-from", "FILE", "check the scene files FILE lists, one a line (-: standard input); repeatable",
     take_list},
    {"--null", nullptr, "the lists of --files-from end each path with NUL, not a newline",
     [](Options& o, const std::string&) { o.null_separated = true; return std::string(); }},
    {"--exclude", "PATTERN", "leave out the scene files PATTERN matches (*, **, ? as in .gitignore); repeatable",
     [](Options& o, const std::string& v) {
         // An empty pattern is refused here, before it reaches the exclude list.
         if (v.empty())
             return std::string("--exclude needs a pattern");
         o.excludes.push_back(v);
         return std::string();
     }},
    {"--jobs", "N", "check N scenes at a time (default: every core); the output is one job's",
     take_jobs},
    {"--shard", "I/N", "check only the I-th of N parts of the scene list (by a hash of each path)",
     take_shard},
    {"--merge", "REPORT", "take each scene's findings from the parts' --report files (-: standard input); repeatable",
     take_merge},
    {"--quiet", nullptr, "print only the summary line and the errors (with --fix, the fixed file and its totals too)",
     [](Options& o, const std::string&) { o.quiet = true; return std::string(); }},
    {"--view", "FILE.html", "write the 3D view of one scene, a page that opens offline", nullptr, &Options::view_file},
    {"--svg", "FILE.svg", "draw the view of one scene to FILE.svg", nullptr, &Options::svg_file},
    {"--fix", "FIXED.obj", "write a copy of one scene file with each found face turned or split flat",
     nullptr, &Options::fix_file, true},
    {"--max-move", "D", "with --fix: first move vertices, each by D at most, to flatten found faces whole",
     take_max_move},
    {"--keep-faces", nullptr, "with --max-move: leave what moves do not flatten as it was, not turned or split",
     [](Options& o, const std::string&) { o.keep_faces = true; return std::string(); }},
    {"--host-version", "V", "the version the host reports (default 4.0)",
     [](Options& o, const std::string& v) {
         // A repeated --host-version overwrites the earlier one, and read_number leaves the
         // default 4.0 when the text fails.
         return read_number(v, o.version) ? std::string() : quoted(v) + " is not a version number";
     }},
    {"--module", "FILE", "the plug-in module (default: the one beside orrim)",
     [](Options& o, const std::string& v) { o.module = as_file_path(v); return std::string(); }},
    {"--command", "STRING", "run this command string instead of choosing the menu item",
     [](Options& o, const std::string& v) { o.command = v; return std::string(); }},
    {"--undo", nullptr, "undo once afterwards and show the selection again",
     [](Options& o, const std::string&) { o.undo = true; return std::string(); }},
    {"--version", nullptr, "print orrim's version",
     [](Options& o, const std::string&) { o.show_version = true; return std::string(); }},
    {"--help", nullptr, "print this text",
     [](Options& o, const std::string&) { o.help = true; return std::string(); }},
};

const OptionRow* find_option(const std::string& name)
{
    // This is a linear, exact match, so "--mode=vertex" or an abbreviation finds no row and
    // becomes an unexpected argument.
    for (const OptionRow& row : option_table) {
        if (name == row.name)
            return &row;
    }
    return nullptr;
}

// What --merge cannot be given with: it checks no scene itself, so what
// needs a scene read cannot be done.
std::string merge_conflicts(const Options& options)
{
    // The first option given, in this order, is the one the error names.
    const std::pair<bool, const char*> needs_scenes[] = {
        {options.shard.has_value(), "--shard"}, {!options.fix_file.empty(), "--fix"},
        {!options.view_file.empty(), "--view"},  {!options.svg_file.empty(), "--svg"},
        {options.undo, "--undo"},                {!options.command.empty(), "--command"}};
    for (const auto& [given, option] : needs_scenes) {
        if (given)
            return std::string("--merge takes the findings from reports, and ") + option + " needs the scenes checked";
    }
    return {};
}

}  // namespace

bool read_number(const std::string& text, double& number)
{
    size_t first = 0, end = text.size();
    // The text is trimmed at both ends, so " 2.5\t" reads as 2.5.
    while (first < end && is_blank(text[first]))
        ++first;
    while (end > first && is_blank(text[end - 1]))
        --end;
    // from_chars takes no leading '+', so one is skipped, but only when more follows it and that
    // is not '-'. "+2" reads as 2, while "+" and "+-1" stay as they are and fail.
    if (first < end && text[first] == '+' && end - first > 1 && text[first + 1] != '-')
        ++first;
    double value = 0;
    const auto [stop, problem] = std::from_chars(text.data() + first, text.data() + end, value);
    // Any of these fail the read. An empty text fails, and so does an out-of-range value such as
    // "1e400". Trailing text fails too, so "0x1" stops at 'x' and is refused. "inf" and "nan"
    // parse but are not finite. On failure number is left unchanged.
    if (first == end || problem != std::errc() || stop != text.data() + end || !std::isfinite(value))
        return false;
    number = value;
    return true;
}

bool read_count(const std::string& text, unsigned most, unsigned& count)
{
    // Digits only: no sign, no space, no exponent ("1e1" is not a count).
    unsigned number = 0;
    const char* end = text.data() + text.size();
    // from_chars for an unsigned accepts neither a sign nor blanks, and a value too big for
    // unsigned gives an out-of-range error; on any failure count is left unchanged.
    const auto [stop, problem] = std::from_chars(text.data(), end, number);
    if (problem != std::errc() || stop != end || number < 1 || number > most)
        return false;
    count = number;
    return true;
}

std::string check_scene_count(const Options& options, size_t scene_count)
{
    const std::pair<const char*, const std::string*> views[] = {{"--svg", &options.svg_file},
                                                                {"--view", &options.view_file}};
    // listed only chooses the wording of the --fix error.
    const bool listed = !options.files_from.empty() || !options.excludes.empty() || options.shard;
    // No scene file named at all is the built-in scene; named ones that all
    // fell out of the run (an empty list, --exclude, another --shard) leave
    // nothing to draw, and an old page must not stand as if it were drawn.
    const bool named = !options.scene_files.empty() || !options.files_from.empty();
    for (const auto& [option, file] : views) {
        // For example, --svg with three scene files returns "--svg draws one scene, and 3 scene
        // files were given".
        if (!file->empty() && scene_count > 1)
            return std::string(option) + " draws one scene, and " + std::to_string(scene_count) +
                   " scene files were given";
        // With no scene named and no list, a count of 0 means the built-in scene, which may be
        // drawn.
        if (!file->empty() && scene_count == 0 && named)
            return std::string(option) + " draws one scene, and none came of the lists, --exclude and --shard";
    }
    // --fix needs exactly one scene even without a list, so the built-in scene (a count of 0) is
    // refused with "0 were given".
    if (!options.fix_file.empty() && scene_count != 1) {
        return "--fix writes the fixed copy of one scene file, and " + std::to_string(scene_count) +
               (listed ? " came of the lists, --exclude and --shard" : " were given");
    }
    return {};
}

std::string usage_text()
{
    std::string text =
        "usage: orrim [options] [scene.obj ...]\n"
        "Loads the plug-in, runs \"Select non-planar surfaces\" on each scene in turn (the\n"
        "built-in scene when no scene and no list is given) and prints what it found.\n";
    const size_t column = 32;
    for (const OptionRow& row : option_table) {
        std::string left = std::string("  ") + row.name + (row.value ? std::string(" ") + row.value : "");
        // Each name is padded to column 32 and always keeps at least two blanks before its text. "
        // --mode surface|vertex|object" is 30 characters, so max(32, 32) pads it to 32; a longer
        // left side just gains two blanks.
        left.resize(std::max(column, left.size() + 2), ' ');
        text += left + row.what_it_does + "\n";
    }
    text +=
        "After --, every argument is a scene file.\n"
        "Outputs never go over a scene file; an output given as - goes to standard\n"
        "output, and the text to standard error.\n"
        "Exit status: 0 when the command ran (with --check: and found nothing that\n"
        "counts), 1 with --check when something was found that counts (new to the\n"
        "baseline, above the threshold; with --fix: left unfixed), 2 for a usage error,\n"
        "a scene file that cannot be read (with --check: unless the baseline says it\n"
        "could not be read either), an output that cannot be written (a fixed model\n"
        "that does not read back clean) or a module that does not start.\n";
    return text;
}

bool parse_options(const std::vector<std::string>& arguments, Options& options, std::string& error)
{
    bool options_ended = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // This check comes before the "--" test, so an empty argument is refused even after "--".
        if (argument.empty()) {
            // An unset variable in a script, say: never taken for "no scene".
            error = "an empty argument where a scene file was expected";
            return false;
        }
        // Only the first "--" ends the options; a later "--" is taken as a scene file.
        if (argument == "--" && !options_ended) {
            options_ended = true;
            continue;
        }
        // Only a "--" prefix marks an option; "-" and single-dash words such as "-x" become scene
        // files.
        if (options_ended || argument.rfind("--", 0) != 0) {
            options.scene_files.push_back(argument);
            continue;
        }
        const OptionRow* row = find_option(argument);
        if (row == nullptr) {
            error = "unexpected argument " + quoted(argument);
            return false;
        }
        if (row->value != nullptr && i + 1 == arguments.size()) {
            error = argument + " needs a value: " + argument + " " + row->value;
            return false;
        }
        // The value is taken as is, even when it starts with "--". "--report --check" writes the
        // report to a file named "--check".
        const std::string value = row->value != nullptr ? arguments[++i] : std::string();
        // On success both paths return an empty string, which leaves error empty.
        error = row->output != nullptr ? take_output(*row, options, value) : row->take(options, value);
        if (!error.empty())
            return false;
        // --help and --version stop the parse at once, so later arguments and the checks between
        // options below are skipped.
        if (options.help || options.show_version)
            return true;
    }
    if (options.accept_new && options.write_baseline_file.empty()) {
        error = "--accept-new lets --write-baseline write new surfaces, and no --write-baseline is given";
        return false;
    }
    if (!options.merge_reports.empty()) {
        error = merge_conflicts(options);
        // Each of these checks runs only while error is still empty, so at most one problem is
        // reported.
        if (error.empty() && options.scene_files.empty() && options.files_from.empty())
            error = "--merge joins the reports of the parts of a list, and no list is given: give it as the parts "
                    "had it (--files-from, or the scene files)";
        if (error.empty() && reads_standard_input(options.merge_reports) && reads_standard_input(options.files_from))
            error = "--merge - and --files-from - both read standard input: give the list or the report in a file";
        if (!error.empty())
            return false;
    }
    if (options.max_move && options.fix_file.empty()) {
        error = "--max-move moves vertices in the copy --fix writes, and no --fix is given";
        return false;
    }
    if (options.keep_faces && !options.max_move) {
        error = "--keep-faces keeps what --max-move does not flatten, and no --max-move is given";
        return false;
    }
    // A list's scenes are counted once it is read, excluded and split.
    if (options.files_from.empty() && options.excludes.empty() && !options.shard)
        error = check_scene_count(options, options.scene_files.size());
    return error.empty();
}

std::vector<OutputPath> output_paths(const Options& options)
{
    std::vector<OutputPath> outputs;
    // Outputs come out in table order, each with its option's name and only when a path was given.
    for (const OptionRow& row : option_table) {
        if (row.output != nullptr && !(options.*row.output).empty())
            outputs.push_back({row.name, options.*row.output, row.may_end_in_scene_suffix});
    }
    return outputs;
}

}  // namespace stand_in
