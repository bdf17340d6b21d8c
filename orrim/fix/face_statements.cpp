/*
 * Locates and splits statements of a line-based text in which a trailing backslash carries a
 * statement on to the next line. find_statements walks the lines once, numbering each statement by
 * its first line, and records only the wanted numbers, each with a corner count and whether its
 * keyword is f or fo. describe_statement then turns one place into a FaceStatement whose words are
 * views into the text, or into an owned joined copy for statements of several lines, together with
 * its indent, comment and line ends.
 */
#include "face_statements.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace stand_in {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

// The statement's words up to its first '#', which starts a comment even
// glued to a word, as the reader takes them.
void split_words(std::string_view joined, FaceStatement& statement)
{
    // Everything from '#' on, with trailing blanks dropped, is kept as the comment: "f 1 2 #x  "
    // gives keyword "f", corners "1" and "2", and comment "#x".
    const size_t comment = joined.find('#');
    const std::string_view words = joined.substr(0, comment);
    if (comment != std::string_view::npos) {
        size_t last = joined.size();
        while (last > comment && is_blank(joined[last - 1]))
            --last;
        statement.comment = joined.substr(comment, last - comment);
    }
    size_t at = 0;
    while (at < words.size()) {
        while (at < words.size() && is_blank(words[at]))
            ++at;
        size_t end = at;
        while (end < words.size() && !is_blank(words[end]))
            ++end;
        if (end == at)
            break;
        if (statement.keyword.empty())
            statement.keyword = words.substr(at, end - at);
        else
            statement.corners.push_back(words.substr(at, end - at));
        at = end;
    }
}

// A line's content without its line end, and the line end.
struct Line {
    std::string_view content;
    std::string_view end;
};

Line line_at(std::string_view text, size_t begin, size_t next)
{
    std::string_view whole = text.substr(begin, next - begin);
    size_t content = whole.size();
    // A "\r\n" or "\n" ending goes to end, so "a\r\n" gives content "a".
    if (content > 0 && whole[content - 1] == '\n')
        --content;
    if (content > 0 && whole[content - 1] == '\r')
        --content;
    return {whole.substr(0, content), whole.substr(content)};
}

FaceStatement described(std::string_view text, size_t begin, size_t end)
{
    FaceStatement statement;
    statement.end = end;
    // A statement of one line is read where it lies; one carried on over
    // lines (or ending in a backslash) from its lines joined.
    std::string_view words;
    std::string joined;
    for (size_t at = begin; at < end;) {
        const char* newline = static_cast<const char*>(std::memchr(text.data() + at, '\n', end - at));
        const size_t next = newline != nullptr ? size_t(newline - text.data()) + 1 : end;
        const Line line = line_at(text, at, next);
        const bool carries_on = !line.content.empty() && line.content.back() == '\\';
        if (at == begin && next == end && !carries_on)
            words = line.content;
        // The backslash is dropped and a blank added, so the last word of one line never runs into
        // the first word of the next.
        joined.append(line.content.substr(0, line.content.size() - (carries_on ? 1 : 0)));
        joined.push_back(' ');
        ++statement.line_count;
        statement.line_end = line.end;
        at = next;
    }
    // Only a statement of one line sets words, whose data points into the text even when empty.
    // The joined copy is held through a pointer so that views into it stay where they are when the
    // statement is moved.
    if (words.data() == nullptr) {
        statement.joined = std::make_unique<std::string>(std::move(joined));
        words = *statement.joined;
    }
    size_t indent = 0;
    // The indent stops at '\r', so a line end never counts as indent.
    while (begin + indent < end && is_blank(text[begin + indent]) && text[begin + indent] != '\r')
        ++indent;
    const bool crlf_before = begin >= 2 && text.substr(begin - 2, 2) == "\r\n";
    // A statement whose last line has no line end takes its separator from the line before: "\r\n"
    // if that line ended so, else "\n".
    statement.between_pieces = !statement.line_end.empty() ? statement.line_end : crlf_before ? "\r\n" : "\n";
    statement.indent = text.substr(begin, indent);
    statement.begin = begin + indent;
    split_words(words, statement);
    return statement;
}

// The place of a statement of one line, its words counted where they lie;
// a statement carried on over lines is joined first, as it is written.
StatementPlace place_of(std::string_view text, size_t begin, size_t end)
{
    const size_t newline = text.substr(begin, end - begin).find('\n');
    const std::string_view content = line_at(text, begin, end).content;
    // Several lines, or a backslash on the text's last line, go through described so that the
    // count matches the joined words; otherwise the words are counted in place without building
    // anything.
    if ((newline != std::string_view::npos && begin + newline + 1 < end) ||
        (!content.empty() && content.back() == '\\')) {
        const FaceStatement statement = described(text, begin, end);
        return {begin, end, std::uint32_t(statement.corners.size()), statement.keyword == "f" || statement.keyword == "fo"};
    }
    const std::string_view words = content.substr(0, content.find('#'));
    StatementPlace place{begin, end, 0, false};
    bool first = true;
    for (size_t at = 0; at < words.size();) {
        while (at < words.size() && is_blank(words[at]))
            ++at;
        size_t word_end = at;
        while (word_end < words.size() && !is_blank(words[word_end]))
            ++word_end;
        if (word_end == at)
            break;
        if (first)
            place.face_keyword = words.substr(at, word_end - at) == "f" || words.substr(at, word_end - at) == "fo";
        else
            ++place.corner_count;
        first = false;
        at = word_end;
    }
    return place;
}

}  // namespace

FaceStatement describe_statement(std::string_view text, const StatementPlace& place)
{
    return described(text, place.begin, place.end);
}

std::unordered_map<int, StatementPlace> find_statements(std::string_view text, const std::vector<int>& lines)
{
    std::vector<int> wanted(lines);
    std::sort(wanted.begin(), wanted.end());
    // Sorted and without duplicates, so that one forward pass over the text meets them in order.
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    auto next_wanted = wanted.begin();
    std::unordered_map<int, StatementPlace> found;
    size_t at = text.substr(0, 3) == "\xef\xbb\xbf" ? 3 : 0;
    int number = 0;
    size_t statement_begin = at;
    int statement_line = 0;
    bool continued = false;
    while (at < text.size() && next_wanted != wanted.end()) {
        ++number;
        const char* newline = static_cast<const char*>(std::memchr(text.data() + at, '\n', text.size() - at));
        const size_t next = newline != nullptr ? size_t(newline - text.data()) + 1 : text.size();
        if (!continued) {
            statement_begin = at;
            statement_line = number;
        }
        const std::string_view content = line_at(text, at, next).content;
        // A backslash on the last line carries on to nothing, so the statement ends there.
        continued = !content.empty() && content.back() == '\\' && next < text.size();
        at = next;
        if (continued)
            continue;
        while (next_wanted != wanted.end() && *next_wanted < statement_line)
            ++next_wanted;
        if (next_wanted != wanted.end() && *next_wanted == statement_line)
            found.emplace(statement_line, place_of(text, statement_begin, next));
    }
    return found;
}

}  // namespace stand_in
