// Progress of long work, on standard error, for a person watching it: shown
// only when standard error is a terminal (logs and pipes stay clean), only
// once the work has taken about a second, and cleared when it is done.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace stand_in {

class ProgressLine {
public:
    // what: the work, as the line names it ("reading scene.obj"); shown as
    // it is given, so untrusted text must be made printable first.
    explicit ProgressLine(std::string what);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // fraction: how much of the work is done, from 0 to 1.
    void update(double fraction);

private:
    using Clock = std::chrono::steady_clock;

    std::string what_;
    bool enabled_;
    Clock::time_point start_;
    Clock::time_point last_shown_;
    Clock::duration delay_;
    std::size_t shown_length_ = 0;
};

}  // namespace stand_in
