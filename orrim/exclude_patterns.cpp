/*
 * Matches paths against exclude patterns written as shell globs, in which "*", "?" and brackets
 * never cross a "/" and "**" may. Each pattern is turned once into two globs: one for the path
 * itself, one for anything inside a folder it matches. A pattern with no "/" but a trailing one
 * may match at any depth. excludes tries both the normalised path as given and the path from the
 * working folder.
 */
#include "exclude_patterns.h"

#include <filesystem>

namespace stand_in {

namespace {

// A bracket expression at the start of `glob` ("[abc]", "[a-z]", "[!0-9]"
// or "[^0-9]", "]" first taken as itself): its length, and whether it
// matches `c`. Zero length where the "[" opens none (no "]" closes it): the
// "[" is then a character like any other.
size_t bracket_length(std::string_view glob, char c, bool& matches)
{
    // Starts past the "[".
    size_t i = 1;
    const bool negated = i < glob.size() && (glob[i] == '!' || glob[i] == '^');
    if (negated)
        ++i;
    bool found = false;
    // A "]" right after "[" or "[!" is a member, not the end.
    for (const size_t first = i; i < glob.size() && (glob[i] != ']' || i == first); ++i) {
        // A backslash makes the next character a plain member.
        if (glob[i] == '\\' && i + 1 < glob.size())
            ++i;
        char low = glob[i], high = low;
        // A "-" before "]" is no range: "[a-]" holds "a" and "-".
        if (i + 2 < glob.size() && glob[i + 1] == '-' && glob[i + 2] != ']') {
            high = glob[i + 2];
            i += 2;
            if (high == '\\' && i + 1 < glob.size())
                high = glob[++i];
        }
        // Compared as unsigned bytes, so bytes above 127 order above ASCII.
        found = found || (static_cast<unsigned char>(low) <= static_cast<unsigned char>(c) &&
                          static_cast<unsigned char>(c) <= static_cast<unsigned char>(high));
    }
    if (i >= glob.size())
        return 0;
    // A bracket never matches "/". For "[!0-9]" and "a": negated, no digit found, so it matches,
    // with length 6.
    matches = c != '/' && found != negated;
    return i + 1;
}

}  // namespace

bool glob_matches(std::string_view glob, std::string_view text)
{
    while (!glob.empty()) {
        if (glob.substr(0, 2) == "**") {
            std::string_view rest = glob.substr(2);
            while (!rest.empty() && rest[0] == '*')
                rest.remove_prefix(1);
            if (!rest.empty() && rest[0] == '/') {
                // "**/": no folder, or any number of them.
                rest.remove_prefix(1);
                if (glob_matches(rest, text))
                    return true;
                for (size_t i = 0; i < text.size(); ++i) {
                    if (text[i] == '/' && glob_matches(rest, text.substr(i + 1)))
                        return true;
                }
                return false;
            }
            for (size_t i = 0; i <= text.size(); ++i) {
                if (glob_matches(rest, text.substr(i)))
                    return true;
            }
            return false;
        }
        if (glob[0] == '*') {
            // A single "*" tries every length but gives up once it has tried the rest at a "/", so
            // it never takes one.
            for (size_t i = 0; i <= text.size(); ++i) {
                if (glob_matches(glob.substr(1), text.substr(i)))
                    return true;
                if (i < text.size() && text[i] == '/')
                    return false;
            }
            return false;
        }
        // A literal, "?" or bracket needs one character.
        if (text.empty())
            return false;
        bool in_bracket = false;
        if (const size_t length = glob[0] == '[' ? bracket_length(glob, text[0], in_bracket) : 0) {
            if (!in_bracket)
                return false;
            // One character less here, since the step below drops the last one.
            glob.remove_prefix(length - 1);
        } else if (glob[0] == '?') {
            if (text[0] == '/')
                return false;
        } else {
            // A backslash escapes the next character; a trailing one is matched as itself.
            if (glob[0] == '\\' && glob.size() > 1)
                glob.remove_prefix(1);
            if (glob[0] != text[0])
                return false;
        }
        glob.remove_prefix(1);
        text.remove_prefix(1);
    }
    // The glob is used up; the match holds only if the text is too.
    return text.empty();
}

ExcludePatterns::ExcludePatterns(const std::vector<std::string>& patterns)
{
    // Copied by value so that its slashes can be trimmed.
    for (std::string pattern : patterns) {
        Pattern made;
        made.folders_only = !pattern.empty() && pattern.back() == '/';
        while (!pattern.empty() && pattern.back() == '/')
            pattern.pop_back();
        const bool anchored = pattern.find('/') != std::string::npos;
        while (!pattern.empty() && pattern[0] == '/')
            pattern.erase(0, 1);
        // A pattern of slashes alone is skipped.
        if (pattern.empty())
            continue;
        made.whole = anchored ? pattern : "**/" + pattern;
        made.inside = made.whole + "/**";
        patterns_.push_back(std::move(made));
    }
}

bool ExcludePatterns::matches(const Pattern& pattern, const std::string& path) const
{
    // A folders-only pattern never matches the path itself, only what lies inside a match.
    if (!pattern.folders_only && glob_matches(pattern.whole, path))
        return true;
    // A file inside a folder the pattern matches.
    return glob_matches(pattern.inside, path);
}

bool ExcludePatterns::excludes(const std::string& as_given, const std::string& from_working_folder) const
{
    // Normalised to forward slashes without "." or ".." parts: "./a//b/../c.txt" becomes
    // "a/c.txt".
    const std::string given = std::filesystem::path(as_given).lexically_normal().generic_string();
    for (const Pattern& pattern : patterns_) {
        if (matches(pattern, given) || matches(pattern, from_working_folder))
            return true;
    }
    return false;
}

}  // namespace stand_in
