// --exclude: patterns of scene files to leave out of a run, read as
// .gitignore reads its lines. "*" matches any run of characters but "/",
// "?" one character but "/", "**" any run of characters "/" included, and
// "**/" any number of folders, none too; "[...]" one character but "/" of
// those it lists ("[a-z]" a range, "[!...]" or "[^...]" any other); "\"
// takes the next character as it is. A pattern with a "/" before its end is matched against the whole path
// (a "/" at its start only says so); one without matches any one name in it,
// file or folder. A pattern that matches a folder leaves out every file in
// it; one that ends in "/" matches only folders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace stand_in {

class ExcludePatterns {
public:
    explicit ExcludePatterns(const std::vector<std::string>& patterns);

    bool empty() const { return patterns_.empty(); }

    // Whether a pattern matches the scene file's path as given, or its path
    // from the working folder (both "/"-separated and without "." or "x/..").
    bool excludes(const std::string& as_given, const std::string& from_working_folder) const;

private:
    struct Pattern {
        std::string whole;   // matched against the whole path
        std::string inside;  // the same, for the files in a folder it matches
        bool folders_only;
    };
    bool matches(const Pattern& pattern, const std::string& path) const;

    std::vector<Pattern> patterns_;
};

// Whether the glob (the wildcards above) matches the whole text.
bool glob_matches(std::string_view glob, std::string_view text);

}  // namespace stand_in
