// orrim: the tool that runs the plug-in on scene files. It starts the
// stand-in host with the plug-in and, for each scene in turn, reads it,
// chooses "Select non-planar surfaces" from the Tools menu, prints what the
// host shows and the selection it ends with, writes the views it was asked
// for and frees the scene; then writes the report.
#include "builtin_scene.h"
#include "fix_scene.h"
#include "host.h"
#include "html_view.h"
#include "json_report.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "options.h"
#include "output_file.h"
#include "progress_line.h"
#include "scene_report.h"
#include "svg_view.h"
#include "text_report.h"
#include "untrusted_text.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

void print_tools_menu(const Host& host)
{
    std::printf("Tools menu:\n");
    for (const MenuItem& item : host.tools_menu)
        std::printf("  %s  [%s]  %s\n", printable(item.label).c_str(), printable(item.command).c_str(),
                    printable(item.description).c_str());
}

// Errors may quote the scene file's name and its text: shown printable.
void print_error(const std::string& error)
{
    std::fflush(stdout);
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

bool load_scene(Host& host, const std::string& scene_file, std::string& error)
{
    if (scene_file.empty()) {
        build_builtin_scene(host.scene);
        return true;
    }
    std::string warning;
    ProgressLine progress("reading " + printable(scene_file));
    if (!read_obj_file(scene_file, host.scene, error, warning, [&progress](double done) { progress.update(done); }))
        return false;
    if (!warning.empty())
        print_error(warning);
    return true;
}

// Loads the scene, runs the command on it and prints what it found; returns
// the report, with the error if the scene could not be read or run.
SceneReport run_on_scene(Host& host, const Options& options, const std::string& scene_file)
{
    open_new_scene(host);
    SceneReport failure;
    failure.scene_file = scene_file;
    failure.mode = host.select_mode;
    if (!load_scene(host, scene_file, failure.error)) {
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
    SceneReport report = report_scene(host, scene_file);
    print_scene_report(stdout, host, report);
    return report;
}

void undo_and_print(Host& host)
{
    if (undo(host))
        print_selection(stdout, host, "After undo, selection");
    else
        std::printf("Nothing to undo\n");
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

// With --fix: the fixed copy of the scene file, and what was done, printed
// and in the report; false when it was not written.
bool write_fixed_scene(const Host& host, const Options& options, SceneReport& report)
{
    FixSummary fix;
    std::string error;
    const bool written = fix_scene_file(host, report, options.fix_file, fix, error);
    report.fix = fix;
    print_fix_report(stdout, report);
    if (!written)
        print_error(error);
    return written;
}

// What --check reports: what was found, or with --fix what was left unfixed.
bool still_non_planar(const SceneReport& report)
{
    return report.fix ? report.fix->count(SurfaceFix::Done::not_fixed) > 0 : !report.found.empty();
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

    Host host;
    host.version = options.version;
    host.select_mode = options.mode;
    LoadedModule module;
    if (!start_module(host, options.module, module, error)) {
        print_error(error);
        return failed;
    }
    print_tools_menu(host);

    std::vector<std::string> scene_files = options.scene_files;
    if (scene_files.empty())
        scene_files.push_back("");
    int status = ran;
    std::string report_lines;
    for (const std::string& scene_file : scene_files) {
        SceneReport report = run_on_scene(host, options, scene_file);
        // The views show what the command selected, before any undo.
        if (report.error.empty() && !write_views(host, options, report))
            status = failed;
        if (report.error.empty() && !options.fix_file.empty() && !write_fixed_scene(host, options, report))
            status = failed;
        if (!report.error.empty())
            status = failed;
        else if (options.check && still_non_planar(report) && status == ran)
            status = found_non_planar;
        report_lines += json_line(report) + "\n";
        if (report.error.empty() && options.undo)
            undo_and_print(host);
        if (scene_files.size() > 1)
            print_summary_line(stdout, report);
    }
    stop_module(host, module);

    if (!options.report_file.empty() && !write_whole_file(options.report_file, report_lines, error)) {
        print_error(error);
        status = failed;
    }
    return status;
}
