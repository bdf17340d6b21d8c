// orrim: the tool that runs the plug-in on scene files. It starts the
// stand-in host with the plug-in and, for each scene in turn, reads it,
// chooses "Select non-planar surfaces" from the Tools menu, prints what the
// host shows and the selection it ends with, adds its line to the report,
// writes the views it was asked for and frees the scene. One scene is held
// at a time: the text and the report go out as each scene is done, and of
// the scenes before only their counts are kept.
#include "baseline.h"
#include "builtin_scene.h"
#include "check_policy.h"
#include "fix_scene.h"
#include "host.h"
#include "html_view.h"
#include "json_report.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "options.h"
#include "output_file.h"
#include "output_paths.h"
#include "progress_line.h"
#include "scene_list.h"
#include "scene_report.h"
#include "svg_view.h"
#include "text_report.h"
#include "untrusted_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#else
#include <climits>
#include <unistd.h>
#endif

using namespace stand_in;

namespace {

// The exit statuses.
constexpr int ran = 0, found_non_planar = 1, failed = 2;

std::string directory_of_program()
{
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string program(path, length);
    return program.substr(0, program.find_last_of("\\/") + 1);
#else
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0)
        return "./";
    std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.find_last_of('/') + 1);
#endif
}

// Where the text for a person goes: standard output, unless an output takes
// it ("-"), when it goes to standard error so that standard output carries
// that output alone.
std::FILE* text_out = stdout;

void print_tools_menu(const Host& host)
{
    std::fprintf(text_out, "Tools menu:\n");
    for (const MenuItem& item : host.tools_menu)
        std::fprintf(text_out, "  %s  [%s]  %s\n", printable(item.label).c_str(), printable(item.command).c_str(),
                     printable(item.description).c_str());
}

// Errors may quote the scene file's name and its text: shown printable.
void print_error(const std::string& error)
{
    std::fflush(text_out);
    std::fprintf(stderr, "orrim: %s\n", printable(error).c_str());
}

// The host as a newly opened scene finds it: nothing selected, no history.
void open_new_scene(Host& host)
{
    host.scene.clear();
    host.selection = Selection{};
    host.found.clear();
    host.undo_history.clear();
    host.messages.clear();
    host.redraw_count = 0;
}

// The scene just freed leaves the heap with free pages that the next scene
// may not fit into; they go back to the system so that a run over many
// scenes needs what its largest scene needs, not their sum.
void give_back_free_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

bool load_scene(Host& host, const Options& options, const std::string& scene_file, std::string& error)
{
    if (scene_file.empty()) {
        build_builtin_scene(host.scene);
        return true;
    }
    std::string warning;
    ProgressLine progress("reading " + printable(scene_file));
    if (!read_obj_file(scene_file, host.scene, error, warning, [&progress](double done) { progress.update(done); }))
        return false;
    if (!warning.empty() && !options.quiet)
        print_error(warning);
    return true;
}

// Loads the scene and runs the command on it; returns the report, with the
// error if the scene could not be read or run.
SceneReport run_on_scene(Host& host, const Options& options, const std::string& scene_file)
{
    open_new_scene(host);
    SceneReport failure;
    failure.scene_file = scene_file;
    failure.mode = host.select_mode;
    if (!load_scene(host, options, scene_file, failure.error)) {
        print_error(failure.error);
        return failure;
    }
    const Outcome outcome = options.command.empty() ? choose_menu_item(host, "Select non-planar surfaces")
                                                    : run_command_string(host, options.command);
    if (!outcome.ok) {
        failure.error = outcome.error;
        print_error(failure.error);
        return failure;
    }
    return report_scene(host, scene_file);
}

void undo_and_print(Host& host)
{
    if (undo(host))
        print_selection(text_out, host, "After undo, selection");
    else
        std::fprintf(text_out, "Nothing to undo\n");
}

// The views of the scene the options ask for; false when one cannot be written.
bool write_views(Host& host, const Options& options, const SceneReport& report)
{
    bool written = true;
    std::string error;
    if (!options.svg_file.empty() && !write_whole_file(options.svg_file, view_svg(host, report), error)) {
        print_error(error);
        written = false;
    }
    if (!options.view_file.empty() && !write_whole_file(options.view_file, view_html(host, report), error)) {
        print_error(error);
        written = false;
    }
    return written;
}

// With --fix: writes the fixed copy of the scene file, mending the found
// surfaces that count under the policy, and keeps what was done in the
// report; false when it was not written.
bool write_fixed_scene(const Host& host, const Options& options, const CheckPolicy& policy, SceneReport& report)
{
    FixSummary fix;
    std::string error;
    const bool written =
        fix_scene_file(host, report, surfaces_that_count(policy, report), options.fix_file, fix, error);
    report.fix = fix;
    if (!written)
        print_error(error);
    return written;
}

// The scene files of the run, from the command line and then the list, each
// checked against the outputs before any is read. The built-in scene (an
// empty name) when neither gives any.
bool gather_scene_files(const Options& options, std::vector<std::string>& scene_files, std::string& error)
{
    const OutputGuard guard(output_paths(options));
    if (error = guard.check_outputs(); !error.empty())
        return false;
    scene_files = options.scene_files;
    if (!options.files_from.empty() && !read_scene_list(options.files_from, options.null_separated, scene_files, error))
        return false;
    if (error = check_scene_count(options, scene_files.size()); !error.empty())
        return false;
    for (const std::string& scene_file : scene_files) {
        if (error = guard.check_scene(scene_file); !error.empty())
            return false;
    }
    if (scene_files.empty() && options.files_from.empty())
        scene_files.push_back("");
    return true;
}

bool writes_to_standard_output(const Options& options)
{
    for (const OutputPath& output : output_paths(options)) {
        if (output.path == "-")
            return true;
    }
    return false;
}

// The run over every scene in turn, each added to the report as it is done
// when the report is open; returns the exit status.
int run_scenes(Host& host, const Options& options, const std::vector<std::string>& scene_files,
               const CheckPolicy& policy, OutputFile& report_file)
{
    int status = ran;
    std::string error;
    const bool several = scene_files.size() > 1;
    RunTotals totals;
    for (const std::string& scene_file : scene_files) {
        SceneReport report = run_on_scene(host, options, scene_file);
        // The views show what the command selected, before any undo; the
        // fix starts from the scene as it was read.
        if (report.error.empty() && !write_views(host, options, report))
            status = failed;
        if (report.error.empty() && !options.fix_file.empty() && !write_fixed_scene(host, options, policy, report))
            status = failed;
        const std::size_t counted = apply_check_policy(policy, report);
        totals.add(report);
        if (!report.error.empty())
            status = failed;
        else if (options.check && counted > 0 && status == ran)
            status = found_non_planar;
        if (report.error.empty() && !options.quiet) {
            print_scene_report(text_out, host, report);
            if (report.fix)
                print_fix_report(text_out, report);
        }
        if (report_file.is_open())
            report_file.write(json_line(report) + "\n");
        if (report.error.empty() && options.undo && !options.quiet)
            undo_and_print(host);
        if (several && !options.quiet)
            print_summary_line(text_out, report);
        open_new_scene(host);
        give_back_free_memory();
    }
    if (several || options.quiet || !options.files_from.empty())
        print_run_summary(text_out, totals, policy.baseline != nullptr);
    if (report_file.is_open() && !report_file.commit(error)) {
        print_error(error);
        status = failed;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    options.module = directory_of_program() + "select_nonplanar.p";
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "orrim: %s\n%s", printable(error).c_str(), usage_text().c_str());
        return failed;
    }
    if (options.help) {
        std::fputs(usage_text().c_str(), stdout);
        return ran;
    }
    if (writes_to_standard_output(options))
        text_out = stderr;

    std::vector<std::string> scene_files;
    if (!gather_scene_files(options, scene_files, error)) {
        print_error(error);
        return failed;
    }
    Baseline baseline;
    if (!options.baseline_file.empty() && !baseline.load(options.baseline_file, error)) {
        print_error(error);
        return failed;
    }
    const CheckPolicy policy{options.baseline_file.empty() ? nullptr : &baseline, options.fail_above};
    // Opened before the module starts: a reader at a FIFO then always sees
    // its end, even when nothing runs.
    int status = ran;
    OutputFile report_file;
    if (!options.report_file.empty() && !report_file.open(options.report_file, error)) {
        print_error(error);
        status = failed;
    }

    Host host;
    host.version = options.version;
    host.select_mode = options.mode;
    LoadedModule module;
    if (!start_module(host, options.module, module, error)) {
        print_error(error);
        return failed;
    }
    if (!options.quiet)
        print_tools_menu(host);
    // The worst status wins: a failure (2) over a finding (1) over a clean run (0).
    status = std::max(status, run_scenes(host, options, scene_files, policy, report_file));
    stop_module(host, module);
    return status;
}
