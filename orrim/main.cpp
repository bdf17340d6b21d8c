// orrim: the tool that runs the plug-in on scene files. It starts the
// stand-in host with the plug-in and, for each scene, checks it (reads it,
// chooses "Select non-planar surfaces" from the Tools menu), then, in the
// order of the list, emits what it came to (its newness to the baseline
// marked, the views and the fixed copy it was asked for written, the check
// policy applied, the text printed, a line added to the report and the other
// run-wide outputs) and frees the scene. With --jobs N, N scenes are checked
// at a time, each in a host of its own (scene_jobs.h); a few scenes are held
// at a time: of the scenes before only their counts are kept. With --merge
// the scenes' findings come from the reports of the parts of a run instead.
#include "baseline.h"
#include "block_cache.h"
#include "builtin_scene.h"
#include "check_policy.h"
#include "exclude_patterns.h"
#include "fix_scene.h"
#include "phase_clock.h"
#include "host.h"
#include "html_view.h"
#include "merged_reports.h"
#include "module_loader.h"
#include "obj_reader.h"
#include "options.h"
#include "output_file.h"
#include "output_paths.h"
#include "parallel_tasks.h"
#include "progress_line.h"
#include "run_outputs.h"
#include "scene_list.h"
#include "scene_jobs.h"
#include "scene_paths.h"
#include "scene_report.h"
#include "shard_split.h"
#include "svg_view.h"
#include "text_report.h"
#include "untrusted_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <numeric>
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
// may not fit into. Given back after every scene, each page would be
// faulted in and cleared again by the next, and with several jobs each
// giving back stops the other threads to flush their address caches; kept,
// the next scenes mostly reuse them. So the heap's free memory goes back to
// the system only when it has grown by much since it last did, so that a run
// over many scenes needs about what its largest scene needs, not their sum.
void give_back_free_memory()
{
#if defined(__GLIBC__)
    const size_t growth_given_back = size_t(8) << 20;
    // One job at a time: the measure and what it is measured against are the
    // whole heap's, every job's.
    static std::mutex mutex;
    static size_t free_after_giving_back = 0;
    const std::lock_guard<std::mutex> lock(mutex);
    const size_t now_free = mallinfo2().fordblks;
    if (now_free <= free_after_giving_back + growth_given_back) {
        // Measured from the least free since, so that slow growth counts.
        free_after_giving_back = std::min(free_after_giving_back, now_free);
        return;
    }
    malloc_trim(0);
    free_after_giving_back = mallinfo2().fordblks;
#endif
}

// Measuring the heap is not free (the allocator walks its free lists with
// every job's heap locked in turn), and a heap cannot grow by much more
// than the scenes read since it was last measured: a job measures it once
// it has read this many surfaces since it last did (a few megabytes of
// records), not after every scene.
class HeapLook {
public:
    void read(size_t surfaces) { surfaces_since_ += surfaces; }
    void give_back_when_due()
    {
        if (surfaces_since_ < surfaces_between)
            return;
        surfaces_since_ = 0;
        give_back_free_memory();
    }

private:
    static constexpr size_t surfaces_between = size_t(1) << 15;
    size_t surfaces_since_ = 0;
};

// A scene checked, in the host of its slot, before it is emitted: its
// report, and the warnings and errors to print when it is.
struct CheckedScene {
    SceneReport report;
    std::vector<std::string> problems;
    // Its text, made before the scene was freed, where the fix freed it
    // before reading back what it wrote.
    std::optional<std::string> scene_text;
};

// How scenes are read: alone, a large file is read on every core, with its
// progress shown; beside other scenes, each on one thread and silently.
struct ReadingWay {
    bool alone = true;
};

bool load_scene(Host& host, const Options& options, const ReadingWay& way, CheckedScene& checked,
                std::string& error)
{
    const std::string& scene_file = checked.report.scene_file;
    if (scene_file.empty()) {
        build_builtin_scene(host.scene);
        return true;
    }
    std::string warning;
    ObjReadOptions reading;
    std::unique_ptr<ProgressLine> progress;
    if (way.alone) {
        progress = std::make_unique<ProgressLine>("reading " + printable(scene_file));
        reading.progress = [&progress](double done) { progress->update(done); };
    } else {
        reading.threads = 1;
    }
    if (!read_obj_file(scene_file, host.scene, error, warning, reading))
        return false;
    if (!warning.empty() && !options.quiet)
        checked.problems.push_back(warning);
    return true;
}

// Loads the scene and runs the command on it: its report, with the error
// if the scene could not be read or run.
void run_on_scene(Host& host, const Options& options, const ReadingWay& way, const std::string& scene_file,
                  CheckedScene& checked)
{
    open_new_scene(host);
    checked = CheckedScene{};
    SceneReport& failure = checked.report;
    failure.scene_file = scene_file;
    failure.mode = host.select_mode;
    if (!load_scene(host, options, way, checked, failure.error)) {
        checked.problems.push_back(failure.error);
        return;
    }
    const Outcome outcome = options.command.empty() ? choose_menu_item(host, "Select non-planar surfaces")
                                                    : run_command_string(host, options.command);
    if (!outcome.ok) {
        failure.error = outcome.error;
        checked.problems.push_back(failure.error);
        return;
    }
    checked.report = report_scene(host, scene_file);
}

void undo_and_print(Host& host)
{
    if (undo(host))
        print_selection(text_out, host, "After undo, selection");
    else
        std::fprintf(text_out, "Nothing to undo\n");
}

// The page: of the fixed model when --fix wrote one (what the fix did to
// each found face), else of the scene as it was read.
std::string page_of(Host& host, const SceneReport& report)
{
    std::string page, error;
    if (!report.fix)
        return view_html(host, report);
    if (fixed_view_html(host, report, page, error))
        return page;
    print_error("the page shows the scene as it was read, not the fixed model: " + error);
    return view_html(host, report);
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
    if (!options.view_file.empty() && !write_whole_file(options.view_file, page_of(host, report), error)) {
        print_error(error);
        written = false;
    }
    return written;
}

// Whether anything after the fix needs the scene itself: the views draw it,
// --undo undoes the selection on it.
bool scene_needed_after_fix(const Options& options)
{
    return !options.view_file.empty() || !options.svg_file.empty() || options.undo;
}

// Frees the scene; its findings stay, without what pointed into it.
void free_scene_keeping_findings(Host& host, SceneReport& report)
{
    for (FoundSurface& surface : report.found)
        surface.surface = nullptr;
    open_new_scene(host);
}

// Frees the scene, keeping its text to be printed and its findings.
void free_scene_keeping_text(Host& host, const Options& options, CheckedScene& checked)
{
    if (!options.quiet && checked.report.error.empty())
        checked.scene_text = scene_report_text(host, checked.report);
    free_scene_keeping_findings(host, checked.report);
}

// With --fix: writes the fixed copy of the scene file, mending the found
// surfaces that count under the policy and keeping the others, and keeps
// what was done in the report; false when it was not written.
bool write_fixed_scene(Host& host, const Options& options, const CheckPolicy& policy, CheckedScene& checked)
{
    SceneReport& report = checked.report;
    std::vector<bool> to_mend;
    for (const FoundSurface& surface : report.found)
        to_mend.push_back(counts_by_policy(policy, surface));
    FixSettings settings{options.fix_file, options.max_move, options.keep_faces, {}};
    if (!scene_needed_after_fix(options))
        settings.scene_done = [&] { free_scene_keeping_text(host, options, checked); };
    FixSummary fix;
    std::string error;
    const bool written = fix_scene_file(host, report, to_mend, settings, fix, error);
    report.fix = std::move(fix);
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
    std::size_t other_parts = 0;  // with --shard: in the other parts of the list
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
    const auto not_excluded = [&](const std::string& file) {
        return !excludes.excludes(file, paths.from_working_folder(file));
    };
    const auto excluded_files =
        excludes.empty() ? files.end() : std::stable_partition(files.begin(), files.end(), not_excluded);
    const std::vector<std::string> excluded(excluded_files, files.end());
    files.erase(excluded_files, files.end());
    std::vector<std::size_t> repeats;
    scenes.excluded = excluded.size();
    scenes.given_again = drop_repeated_files(files, &repeats);
    const bool builtin = options.scene_files.empty() && options.files_from.empty();
    if (options.shard) {
        if (builtin) {
            error = "--shard splits a list of scene files, and none was given";
            return false;
        }
        // A part counts the files left out of the list that fall to it: one
        // excluded by its own path, one given again where its first naming is
        // checked; so the parts' counts add up to the whole list's.
        const auto in_part = [&](const std::string& file) {
            return shard_of(paths.from_working_folder(file), options.shard->count) == options.shard->index;
        };
        scenes.excluded = std::size_t(std::count_if(excluded.begin(), excluded.end(), in_part));
        scenes.other_parts = keep_shard(files, options.shard->index, options.shard->count, paths, &repeats);
        scenes.given_again = std::accumulate(repeats.begin(), repeats.end(), std::size_t(0));
    }
    if (error = check_scene_count(options, files.size()); !error.empty())
        return false;
    if (!options.fix_file.empty() && !can_fix(files.front(), options.fix_file, error))
        return false;
    if (builtin)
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

// A scene checked, in the run's order: its problems printed, its surfaces
// marked new or not (the baseline lends what moved away to the scenes in
// this order), its views and its fixed copy written; its report, before
// the rest of the check policy. No host with --merge: neither views nor a
// fix are asked for then.
void finish_scene(Host* host, const Options& options, const CheckPolicy& policy, CheckedScene& checked, int& status)
{
    stand_in::phase("checked");
    for (const std::string& problem : checked.problems)
        print_error(problem);
    SceneReport& report = checked.report;
    // Before the fix, which mends only what the policy counts.
    mark_new(policy, report);
    if (host == nullptr || !report.error.empty())
        return;
    // The fix starts from the scene as it was read; the views show what the
    // command selected, before any undo, and come after the fix, whose page
    // shows the fixed model.
    if (!options.fix_file.empty() && !write_fixed_scene(*host, options, policy, checked))
        status = failed;
    if (!write_views(*host, options, report))
        status = failed;
}

// What a checked scene comes to, in the run's order: the policy applied,
// the status, the text, the run-wide outputs.
void emit_scene(Run& run, Host* host, CheckedScene& checked, bool several)
{
    const Options& options = run.options;
    SceneReport& report = checked.report;
    const std::size_t counted = count_surfaces(run.policy, report);
    run.totals.add(report, counted);
    // A scene that could not be read fails the run, unless it is a check
    // and the baseline says it could not be read either.
    if (!report.error.empty() && (!options.check || report.error_counts()))
        run.status = failed;
    else if (report.error.empty() && options.check && counted > 0 && run.status == ran)
        run.status = found_non_planar;
    if (report.error.empty() && !options.quiet && (checked.scene_text || host != nullptr)) {
        if (checked.scene_text)
            std::fwrite(checked.scene_text->data(), 1, checked.scene_text->size(), text_out);
        else
            print_scene_report(text_out, *host, report);
        if (report.fix)
            print_fix_report(text_out, report);
    } else if (report.error.empty() && options.quiet && report.fix) {
        // Quiet, the fixed file and its totals still: what was written.
        print_fix_report(text_out, report, false);
    }
    run.outputs.add(report);
    if (report.error.empty() && options.undo && !options.quiet && host != nullptr)
        undo_and_print(*host);
    if (several && !options.quiet)
        print_summary_line(text_out, report);
}

// A host with the plug-in started in it: one for each job, or for each
// slot where the scenes wait in their hosts to be emitted.
struct StartedHost {
    Host host;
    LoadedModule module;
};

using Hosts = std::vector<std::unique_ptr<StartedHost>>;

bool start_hosts(const Options& options, unsigned count, Hosts& hosts, std::string& error)
{
    while (hosts.size() < count) {
        auto started = std::make_unique<StartedHost>();
        started->host.version = options.version;
        started->host.select_mode = options.mode;
        if (!start_module(started->host, options.module, started->module, error))
            return false;
        hosts.push_back(std::move(started));
    }
    return true;
}

void stop_hosts(Hosts& hosts)
{
    for (std::unique_ptr<StartedHost>& started : hosts)
        stop_module(started->host, started->module);
}

// How N jobs check the scenes. --undo needs the scene itself when it is
// emitted, and so does the text of a scene (unless --quiet) with a
// baseline, which marks the new surfaces in the list's order as they are
// emitted: the scene then waits in its host, a host for each slot, and the
// slots are one more than the jobs, so that a job done with a scene starts
// the next while the scene before it, still being checked, holds up the
// emitting. Otherwise a scene is freed as soon as it is checked (its text
// made first) and only its findings wait: a host for each job, and many
// slots, so that the jobs go on past a scene that takes long (what waits
// behind it is bounded by the scenes' sizes, not by the slots).
struct JobLayout {
    unsigned jobs = 1;
    bool scenes_wait = true;  // a scene waits in its host until it is emitted
    unsigned slots = 1;
    unsigned hosts = 1;
};

JobLayout job_layout(const Options& options, unsigned jobs)
{
    JobLayout layout;
    layout.jobs = std::max(jobs, 1u);
    layout.scenes_wait = options.undo || layout.jobs == 1 || (!options.quiet && !options.baseline_file.empty());
    layout.slots = layout.jobs == 1 ? 1 : layout.scenes_wait ? layout.jobs + 1 : 64 * layout.jobs;
    layout.hosts = layout.scenes_wait ? layout.slots : layout.jobs;
    return layout;
}

// What the run comes to once every scene is emitted: the summary, the
// outputs finished; returns the exit status.
int finish_run(Run& run, const SceneFiles& scenes)
{
    const Options& options = run.options;
    if (options.shard && !options.quiet)
        std::fprintf(text_out, "Part %u of %u: %zu of the list's %zu scenes\n", options.shard->index,
                     options.shard->count, scenes.files.size(), scenes.files.size() + scenes.other_parts);
    run.totals.excluded = scenes.excluded;
    run.totals.given_again = scenes.given_again;
    if (run.policy.baseline != nullptr)
        run.totals.baseline_gone = run.policy.baseline->gone();
    const bool with_policy = run.policy.baseline != nullptr || run.policy.fail_above.has_value();
    if (scenes.named > 1 || options.quiet || !options.files_from.empty() || with_policy || scenes.excluded > 0 ||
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

// The run over every scene; returns the exit status. Each scene is checked
// on one of the jobs' threads into a slot, and emitted in the list's order.
int run_scenes(Hosts& hosts, const JobLayout& layout, Run& run, const SceneFiles& scenes)
{
    const ReadingWay way{layout.jobs == 1};
    std::vector<CheckedScene> checked(layout.slots);
    // Each job keeps its scene's blocks for its next scene, where it frees
    // its own scenes: not where scenes wait in the slots' hosts beside other
    // jobs, to be freed by whichever job takes the slot next (a cache would
    // then keep blocks it did not hand out, with nothing to bound them).
    const bool keep_blocks = layout.jobs == 1 || !layout.scenes_wait;
    std::vector<BlockCache> block_caches(layout.jobs);
    // A reader's tables are kept for the next scene only where there is one.
    for (BlockCache& cache : block_caches)
        cache.keep_tables(scenes.files.size() > 1);
    const auto cache_of = [&](unsigned worker) { return keep_blocks ? &block_caches[worker] : nullptr; };
    const auto host_of = [&](unsigned worker, unsigned slot) -> Host& {
        return hosts[layout.scenes_wait ? slot : worker]->host;
    };
    // Beside other jobs, a scene and its findings are freed by a job, not
    // by the emitting thread that all wait for (and in the memory of the
    // thread that made them).
    std::vector<HeapLook> heap_looks(layout.jobs);
    const auto check = [&](unsigned worker, unsigned slot, std::size_t scene) {
        const BlockCacheScope scope(cache_of(worker));
        Host& host = host_of(worker, slot);
        checked[slot] = CheckedScene{};
        if (layout.jobs > 1) {
            open_new_scene(host);
            heap_looks[worker].give_back_when_due();
        }
        if (layout.jobs == 1)
            stand_in::phase("start");
        run_on_scene(host, run.options, way, scenes.files[scene], checked[slot]);
        const size_t surfaces = host.scene.surface_count();
        heap_looks[worker].read(surfaces);
        if (layout.scenes_wait)
            return CheckedSize{};
        // Only the findings wait, and the text.
        free_scene_keeping_text(host, run.options, checked[slot]);
        return CheckedSize{checked[slot].report.found.size(), surfaces};
    };
    const auto emit = [&](unsigned slot, std::size_t) {
        // One job's scene is freed here, into its cache.
        const BlockCacheScope scope(layout.jobs == 1 ? cache_of(0) : nullptr);
        Host* host = layout.scenes_wait ? &hosts[slot]->host : nullptr;
        finish_scene(host, run.options, run.policy, checked[slot], run.status);
        emit_scene(run, host, checked[slot], scenes.named > 1);
        stand_in::phase("emitted");
        if (layout.jobs == 1) {
            checked[slot] = CheckedScene{};
            open_new_scene(*host);
            heap_looks[0].give_back_when_due();
        }
        return true;
    };
    // The allocator's first look at its heap sets it up for the thread that
    // calls it; two jobs must not do so at once (where nothing else has set
    // it up, as under AddressSanitizer, which allocates on its own), so this
    // thread does it first.
    if (layout.jobs > 1)
        give_back_free_memory();
    run_in_list_order(scenes.files.size(), layout.jobs, layout.slots, check, emit);
    return finish_run(run, scenes);
}

// The run over every scene with --merge: each scene's findings taken from
// the report of the part that checked it, in the list's order. The reports
// were read through once when opened, so a scene that no report holds, or
// a report line that the list does not hold, is found before this prints
// anything; here it can only be a report changed since (or a read error),
// which ends the run with its outputs abandoned.
int run_merged_scenes(MergedReports& merged, Run& run, const SceneFiles& scenes)
{
    std::string error;
    CheckedScene checked;
    for (const std::string& scene_file : scenes.files) {
        if (!merged.take(scene_file, checked.report, error))
            break;
        checked.problems.clear();
        if (!checked.report.error.empty())
            checked.problems.push_back(checked.report.error);
        finish_scene(nullptr, run.options, run.policy, checked, run.status);
        emit_scene(run, nullptr, checked, scenes.named > 1);
    }
    if (error.empty())
        merged.finish(error);
    if (!error.empty()) {
        print_error(error);
        return failed;
    }
    return finish_run(run, scenes);
}

}  // namespace

namespace {

// The run the options ask for; its exit status.
int run_program(int argc, char** argv)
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

    if (!options.merge_reports.empty()) {
        MergedReports merged;
        if (!merged.open(options.merge_reports, scenes.files, error)) {
            print_error(error);
            return failed;
        }
        return run_merged_scenes(merged, run, scenes);
    }
    // No more jobs than scenes: a single scene is read on every core instead.
    const unsigned jobs = std::min<std::size_t>(options.jobs > 0 ? options.jobs : usable_cores(), scenes.files.size());
    const JobLayout layout = job_layout(options, jobs);
    Hosts hosts;
    if (!start_hosts(options, layout.hosts, hosts, error)) {
        stop_hosts(hosts);
        print_error(error);
        return failed;
    }
    if (!options.quiet)
        print_tools_menu(hosts.front()->host);
    const int status = run_scenes(hosts, layout, run, scenes);
    stop_hosts(hosts);
    return status;
}

}  // namespace

// The text's last bytes go out as the program ends: a text that could not be
// written (a full disk, say) fails the run rather than letting it pass. The
// text is on standard output, or on standard error where an output took
// standard output (whose own errors it reports); standard error full, the
// status says what cannot be said.
int main(int argc, char** argv)
{
    const int status = run_program(argc, argv);
    std::FILE* const text = text_out;
    errno = 0;
    const bool flushed = std::fflush(text) == 0;
    const int reason = errno != 0 ? errno : EIO;
    if (!flushed || std::ferror(text) != 0) {
        std::fprintf(stderr, "orrim: cannot write the text to %s%s%s\n",
                     text == stdout ? "standard output" : "standard error", flushed ? "" : ": ",
                     flushed ? "" : std::strerror(reason));
        return failed;
    }
    return status;
}
