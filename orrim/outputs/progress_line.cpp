#include "progress_line.h"

#include <cstdio>
#include <cstdlib>

#if defined(_WIN32)
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace stand_in {

namespace {

// One second, or the seconds ORRIM_PROGRESS_DELAY gives: tests use it to see
// the line without waiting for work that takes a second.
std::chrono::steady_clock::duration delay_before_showing()
{
    double seconds = 1.0;
    if (const char* text = std::getenv("ORRIM_PROGRESS_DELAY")) {
        char* end = nullptr;
        const double value = std::strtod(text, &end);
        if (end != text && value >= 0 && value < 3600)
            seconds = value;
    }
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

ProgressLine::ProgressLine(std::string what)
    : what_(std::move(what)),
      enabled_(isatty(fileno(stderr)) != 0),
      start_(Clock::now()),
      last_shown_(start_),
      delay_(delay_before_showing())
{
}

void ProgressLine::update(double fraction)
{
    if (!enabled_)
        return;
    const Clock::time_point now = Clock::now();
    if (now - start_ < delay_ || (shown_length_ != 0 && now - last_shown_ < std::chrono::milliseconds(100)))
        return;
    last_shown_ = now;
    const int percent = fraction <= 0 ? 0 : fraction >= 1 ? 100 : static_cast<int>(fraction * 100);
    const int length = std::fprintf(stderr, "\rorrim: %s: %d%%", what_.c_str(), percent);
    std::fflush(stderr);
    if (length > 1 && static_cast<std::size_t>(length - 1) > shown_length_)
        shown_length_ = static_cast<std::size_t>(length - 1);
}

// Blanks over what was shown, so that the next line starts on a clean line
// on any terminal.
ProgressLine::~ProgressLine()
{
    if (shown_length_ == 0)
        return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_length_), "");
    std::fflush(stderr);
}

}  // namespace stand_in
