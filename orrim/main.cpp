// orrim: the tool that runs the plug-in on scene files. It starts the
// stand-in host with the plug-in and, for each scene in turn, checks it
// (reads it, chooses "Select non-planar surfaces" from the Tools menu,
// writes the views and the fixed copy it was asked for), then emits what it
// came to (the check policy applied, the text printed, a line added to the
// report and the other run-wide outputs) and frees the scene. One scene is
// held at a time: of the scenes before only their counts are kept.
#include "baseline.h"
#include "builtin_scene.h"
#include "check_policy.h"
#include "exclude_patterns.h"
#include "fix_scene.h"
#include "host.h"
#include "html_view.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "options.h"
#include "output_file.h"
#include "output_paths.h"
#include "progress_line.h"
#include "run_outputs.h"
#include "scene_list.h"
#include "scene_paths.h"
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
// surfaces that count under the policy and keeping the others, and keeps
// what was done in the report; false when it was not written.
bool write_fixed_scene(const Host& host, const Options& options, const CheckPolicy& policy, SceneReport& report)
{
    std::vector<bool> to_mend;
    for (const FoundSurface& surface : report.found)
        to_mend.push_back(counts_by_policy(policy, surface));
    FixSummary fix;
    std::string error;
    const bool written =
        fix_scene_file(host, report, to_mend, {options.fix_file, options.max_move, options.keep_faces}, fix, error);
    report.fix = fix;
    if (!written)
        print_error(error);
    return written;
}

// The scene files of the run and what was left out of it.
struct SceneFiles {
    std::vector<std::string> files;
    std::size_t named = 0;        // as given, before any was left out
    std::size_t excluded = 0;     // by --exclude
    std::size_t given_again = 0;  // the same file named more than once
};

// The scene files of the run, from the command line and then each list in
// turn, each checked against the outputs before any is read; then those
// --exclude matches and the repeated ones left out. The built-in scene (an
// empty name) when neither a scene file nor a list is given.
bool gather_scene_files(const Options& options, ScenePaths& paths, SceneFiles& scenes, std::string& error)
{
    const OutputGuard guard(output_paths(options));
    if (error = guard.check_outputs(); !error.empty())
        return false;
    std::vector<std::string>& files = scenes.files;
    files = options.scene_files;
    for (const std::string& list : options.files_from) {
        if (!read_scene_list(list, options.null_separated, files, error))
            return false;
    }
    for (const std::string& scene_file : files) {
        if (error = guard.check_scene(scene_file); !error.empty())
            return false;
    }
    scenes.named = files.size();
    const ExcludePatterns excludes(options.excludes);
    if (!excludes.empty()) {
        const auto excluded = [&](const std::string& file) {
            return excludes.excludes(file, paths.from_working_folder(file));
        };
        files.erase(std::remove_if(files.begin(), files.end(), excluded), files.end());
        scenes.excluded = scenes.named - files.size();
    }
    scenes.given_again = drop_repeated_files(files);
    if (error = check_scene_count(options, files.size()); !error.empty())
        return false;
    if (options.scene_files.empty() && options.files_from.empty())
        files.push_back("");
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

// A run over the scenes: what decides which findings count, where they go,
// and what has come of the scenes so far.
struct Run {
    const Options& options;
    CheckPolicy policy;
    RunOutputs outputs;
    RunTotals totals;
    int status = ran;
};

// A scene read and the command run on it, its surfaces marked new or not,
// its views and its fixed copy written: its report, before the rest of the
// check policy.
SceneReport check_scene(Host& host, const Options& options, const CheckPolicy& policy, const std::string& scene_file,
                        int& status)
{
    SceneReport report = run_on_scene(host, options, scene_file);
    // Before the fix, which mends only what the policy counts.
    mark_new(policy, report);
    // The views show what the command selected, before any undo; the fix
    // starts from the scene as it was read.
    if (report.error.empty() && !write_views(host, options, report))
        status = failed;
    if (report.error.empty() && !options.fix_file.empty() && !write_fixed_scene(host, options, policy, report))
        status = failed;
    return report;
}

// What a checked scene comes to, in the run's order: the policy applied,
// the status, the text, the run-wide outputs.
void emit_scene(Run& run, Host& host, SceneReport& report, bool several)
{
    const Options& options = run.options;
    const std::size_t counted = count_surfaces(run.policy, report);
    run.totals.add(report, counted);
    // A scene that could not be read fails the run, unless it is a check
    // and the baseline says it could not be read either.
    if (!report.error.empty() && (!options.check || report.error_counts()))
        run.status = failed;
    else if (report.error.empty() && options.check && counted > 0 && run.status == ran)
        run.status = found_non_planar;
    if (report.error.empty() && !options.quiet) {
        print_scene_report(text_out, host, report);
        if (report.fix)
            print_fix_report(text_out, report);
    }
    run.outputs.add(report);
    if (report.error.empty() && options.undo && !options.quiet)
        undo_and_print(host);
    if (several && !options.quiet)
        print_summary_line(text_out, report);
}

// The run over every scene in turn; returns the exit status.
int run_scenes(Host& host, Run& run, const SceneFiles& scenes)
{
    const Options& options = run.options;
    const bool several = scenes.named > 1;
    for (const std::string& scene_file : scenes.files) {
        SceneReport report = check_scene(host, options, run.policy, scene_file, run.status);
        emit_scene(run, host, report, several);
        open_new_scene(host);
        give_back_free_memory();
    }
    run.totals.excluded = scenes.excluded;
    run.totals.given_again = scenes.given_again;
    if (run.policy.baseline != nullptr)
        run.totals.baseline_gone = run.policy.baseline->gone();
    const bool with_policy = run.policy.baseline != nullptr || run.policy.fail_above.has_value();
    if (several || options.quiet || !options.files_from.empty() || with_policy || scenes.excluded > 0 ||
        scenes.given_again > 0)
        print_run_summary(text_out, run.totals, {run.policy.baseline != nullptr, with_policy});
    std::vector<std::string> errors, notes;
    if (!run.outputs.finish(errors, notes))
        run.status = failed;
    for (const std::string& note : notes)
        std::fprintf(text_out, "%s\n", note.c_str());
    for (const std::string& error : errors)
        print_error(error);
    return run.status;
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    options.module = directory_of_program() + "select_nonplanar.p";
    std::string error;
    if (!parse_options(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::fprintf(stderr, "orrim: %s; see orrim --help\n", printable(error).c_str());
        return failed;
    }
    if (options.help || options.show_version) {
        std::fputs(options.help ? usage_text().c_str() : (std::string("orrim ") + orrim_version() + "\n").c_str(),
                   stdout);
        return ran;
    }
    if (writes_to_standard_output(options))
        text_out = stderr;

    ScenePaths paths;
    SceneFiles scenes;
    if (!gather_scene_files(options, paths, scenes, error)) {
        print_error(error);
        return failed;
    }
    Baseline baseline;
    if (!options.baseline_file.empty()) {
        if (!baseline.load(options.baseline_file, error)) {
            print_error(error);
            return failed;
        }
        baseline.start_run(scenes.files);
    }
    Run run{options, {options.baseline_file.empty() ? nullptr : &baseline, options.fail_above}, {}, {}, ran};
    // Opened before the module starts: a reader at a FIFO then always sees
    // its end, even when nothing runs.
    std::vector<std::string> errors;
    RunContext context;
    context.paths = &paths;
    context.with_baseline = run.policy.baseline != nullptr;
    context.accept_new = options.accept_new;
    run.outputs.open(output_paths(options), context, errors);
    for (const std::string& open_error : errors) {
        print_error(open_error);
        run.status = failed;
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
    const int status = run_scenes(host, run, scenes);
    stop_module(host, module);
    return status;
}
