#include "run_outputs.h"

#include "baseline_output.h"
#include "gitlab_output.h"
#include "json_report.h"
#include "junit_output.h"
#include "partial_files.h"
#include "sarif_output.h"

namespace stand_in {

namespace {

using MakeOutput = std::unique_ptr<RunOutput> (*)(OutputFile& file, const RunContext& context);

struct RunOutputFormat {
    const char* option;
    MakeOutput make;
};

// One row for each format, by the option that names its file.
const RunOutputFormat formats[] = {
    {"--report", make_json_report},
    {"--sarif", make_sarif_output},
    {"--gitlab", make_gitlab_output},
    {"--junit", make_junit_output},
    {"--write-baseline", make_baseline_output},
};

const RunOutputFormat* find_format(const std::string& option)
{
    for (const RunOutputFormat& format : formats) {
        if (option == format.option)
            return &format;
    }
    return nullptr;
}

}  // namespace

const char* orrim_version()
{
    return ORRIM_VERSION;
}

bool is_run_output(const std::string& option)
{
    return find_format(option) != nullptr;
}

void RunOutputs::open(const std::vector<OutputPath>& outputs, const RunContext& context,
                      std::vector<std::string>& errors)
{
    for (const OutputPath& output : outputs) {
        const RunOutputFormat* format = find_format(output.option);
        if (format == nullptr)
            continue;
        Open opened{std::make_unique<OutputFile>(), nullptr};
        std::string error;
        if (!opened.file->open(output.path, error)) {
            errors.push_back(error);
            continue;
        }
        RunContext own = context;
        own.path = output.path;
        opened.output = format->make(*opened.file, own);
        outputs_.push_back(std::move(opened));
    }
}

void RunOutputs::add(const SceneReport& report)
{
    for (Open& open : outputs_)
        open.output->add(report);
}

bool RunOutputs::finish(std::vector<std::string>& errors, std::vector<std::string>& notes)
{
    bool written = true;
    // Each written to its end first, then all put in place at once: a
    // signal that stops orrim before leaves every earlier file as it was,
    // and one that comes while they are put in place waits until they are.
    std::vector<Ending> endings;
    for (Open& open : outputs_)
        endings.push_back(open.output->finish());
    const StopSignalsHeld held;
    for (std::size_t k = 0; k < outputs_.size(); ++k) {
        Open& open = outputs_[k];
        const Ending& ending = endings[k];
        std::string error = ending.error;
        if (error.empty() && open.file->commit(error)) {
            if (!ending.note.empty())
                notes.push_back(ending.note);
            continue;
        }
        open.file->abandon();
        errors.push_back(error);
        written = false;
    }
    outputs_.clear();
    return written;
}

}  // namespace stand_in
