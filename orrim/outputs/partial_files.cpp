#include "partial_files.h"

#include <csignal>
#include <cstring>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace stand_in {

namespace {

struct PartialFile {
    volatile std::sig_atomic_t in_use;
    char path[4096];
};

// Read by the signal handler, which may only look at plain memory.
PartialFile partial_files[16];

#if !defined(_WIN32)
extern "C" void remove_partial_files(int signal_number)
{
    for (PartialFile& file : partial_files) {
        if (file.in_use)
            unlink(file.path);
    }
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// Once: on the signals that end a run from outside, unless they are ignored:
// Ctrl-C and Ctrl-\, a CI job's time limit, a closed terminal, and a reader
// that went away (orrim ... | head -1).
void catch_stopping_signals()
{
    static bool caught = false;
    if (caught)
        return;
    caught = true;
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
        struct sigaction action {};
        sigaction(signal_number, nullptr, &action);
        if (action.sa_handler == SIG_IGN)
            continue;
        action.sa_handler = remove_partial_files;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(signal_number, &action, nullptr);
    }
}
#else
void catch_stopping_signals() {}
#endif

}  // namespace

void remember_partial_file(const std::string& path)
{
    if (path.size() >= sizeof partial_files[0].path)
        return;
    catch_stopping_signals();
    for (PartialFile& file : partial_files) {
        if (!file.in_use) {
            std::memcpy(file.path, path.c_str(), path.size() + 1);
            file.in_use = 1;
            return;
        }
    }
}

void forget_partial_file(const std::string& path)
{
    for (PartialFile& file : partial_files) {
        if (file.in_use && path == file.path) {
            file.in_use = 0;
            return;
        }
    }
}

#if !defined(_WIN32)
StopSignalsHeld::StopSignalsHeld()
{
    sigset_t stopping;
    sigemptyset(&stopping);
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
        sigaddset(&stopping, signal_number);
    pthread_sigmask(SIG_BLOCK, &stopping, &before_);
}

StopSignalsHeld::~StopSignalsHeld()
{
    pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
#else
StopSignalsHeld::StopSignalsHeld() = default;
StopSignalsHeld::~StopSignalsHeld() = default;
#endif

}  // namespace stand_in
