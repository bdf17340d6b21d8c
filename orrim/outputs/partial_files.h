// The files written beside their targets (see output_file.h) are removed
// when a signal stops orrim (SIGINT, SIGTERM, SIGHUP, SIGQUIT, and SIGPIPE
// when what it writes to is closed), so that an interrupted run leaves no
// stray partial file behind; the earlier file of the target's name is left
// as it was.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

namespace stand_in {

// Between these two calls the file is removed if a signal ends the process.
// A few files at a time are kept track of; more are left as before.
void remember_partial_file(const std::string& path);
void forget_partial_file(const std::string& path);

// While it lives, the signals that stop orrim wait: what is done meanwhile
// (the outputs put in place, one after the other) is done whole, and a
// signal that came meanwhile stops orrim once it is done.
class StopSignalsHeld {
public:
    StopSignalsHeld();
    ~StopSignalsHeld();
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
#if !defined(_WIN32)
    sigset_t before_;
#endif
};

}  // namespace stand_in
