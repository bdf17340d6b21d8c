/*
 * Finds, for chosen first lines of a scene file, where each statement that trailing backslashes
 * carry over several lines ends. last_lines walks the text once, line by line, and remembers where
 * the statement in progress began. last_lines_in_file reads a regular file whole and hands its
 * text to last_lines.
 */
#include "statement_lines.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_set>

namespace stand_in {

namespace {

bool carries_on(std::string_view line)
{
    // One trailing carriage return is dropped first, so a file with CRLF line ends carries
    // statements on just as one with LF does.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return !line.empty() && line.back() == '\\';
}

}  // namespace

std::unordered_map<int, int> last_lines(std::string_view text, const std::vector<int>& first_lines)
{
    std::unordered_map<int, int> last;
    // With no backslash anywhere, no statement can carry on, so the text is not walked.
    if (text.find('\\') == std::string_view::npos)
        return last;
    const std::unordered_set<int> wanted(first_lines.begin(), first_lines.end());
    int number = 0;
    int first = 0;  // the first line of the statement being carried on, or 0
    while (!text.empty()) {
        ++number;
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a newline, the rest is the last line. A final "\n" empties the text, so it adds
        // no line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        const bool more = carries_on(line) && !text.empty();
        if (first == 0 && more)
            first = number;
        if (first != 0 && !more) {
            // Only statements that begin on a wanted line are kept; the others are walked over and
            // dropped.
            if (wanted.count(first) != 0)
                last[first] = number;
            first = 0;
        }
    }
    return last;
}

std::unordered_map<int, int> last_lines_in_file(const std::string& path, const std::vector<int>& first_lines)
{
    std::error_code error;
    // With no lines asked for, the file is not opened. The error_code form keeps a missing path
    // from throwing.
    if (first_lines.empty() || !std::filesystem::is_regular_file(path, error))
        return {};
    // Read in binary, so carriage returns stay in the text for carries_on to strip.
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return in.bad() ? std::unordered_map<int, int>() : last_lines(text, first_lines);
}

}  // namespace stand_in
