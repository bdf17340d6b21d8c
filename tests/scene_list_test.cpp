// Which scene files a run checks: the lists, the patterns --exclude leaves
// out, the same file named twice; and how the options read numbers.
#include "exclude_patterns.h"
#include "options.h"
#include "scene_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

struct GlobCase {
    const char* glob;
    const char* path;
    bool matches;
};

const GlobCase glob_cases[] = {
    {"*.obj", "a.obj", true},
    {"*.obj", "dir/a.obj", false},  // "*" stops at "/"
    {"?.obj", "a.obj", true},
    {"?.obj", "ab.obj", false},
    {"a?b", "a/b", false},
    {"**", "a/b/c.obj", true},
    {"**/c.obj", "c.obj", true},  // no folder at all
    {"**/c.obj", "a/b/c.obj", true},
    {"**/c.obj", "a/bc.obj", false},
    {"a/**/c.obj", "a/c.obj", true},
    {"a/**/c.obj", "a/x/y/c.obj", true},
    {"a/**/c.obj", "b/a/c.obj", false},
    {"a/**", "a/x/y", true},
    {"a/*", "a/x/y", false},
    {"a*b*c", "aXbYc", true},
    {"a*b*c", "aXbY/c", false},
    {"\\*.obj", "*.obj", true},
    {"\\*.obj", "a.obj", false},
    {"", "", true},
    {"a", "", false},
    {"part_[1-4].obj", "part_3.obj", true},
    {"part_[1-4].obj", "part_5.obj", false},
    {"part_[!1-4].obj", "part_5.obj", true},
    {"part_[^1-4].obj", "part_2.obj", false},
    {"[ab]*.obj", "b1.obj", true},
    {"[]x]", "]", true},       // "]" first is itself
    {"a[/]b", "a/b", false},   // never "/"
    {"[a-", "[a-", true},      // no "]": the "[" is itself
    {"x[\\]]y", "x]y", true},  // "\" in a bracket takes the next as it is
};

TEST(ExcludePatterns, GlobsMatchAsGitignoreDoes)
{
    for (const GlobCase& c : glob_cases)
        EXPECT_EQ(stand_in::glob_matches(c.glob, c.path), c.matches) << c.glob << " on " << c.path;
}

struct ExcludeCase {
    const char* pattern;
    const char* as_given;
    const char* from_working_folder;
    bool excluded;
};

const ExcludeCase exclude_cases[] = {
    // No "/": any one name of the path, file or folder.
    {"broken.obj", "models/broken.obj", "models/broken.obj", true},
    {"*.obj", "deep/in/x.obj", "deep/in/x.obj", true},
    {"legacy", "models/legacy/a.obj", "models/legacy/a.obj", true},
    {"legacy", "models/legacy_b.obj", "models/legacy_b.obj", false},
    // A "/" anchors it to the whole path, as given or from the working folder.
    {"models/legacy", "models/legacy/a.obj", "models/legacy/a.obj", true},
    {"models/legacy", "other/models/legacy/a.obj", "other/models/legacy/a.obj", false},
    {"/models/*.obj", "/abs/repo/models/a.obj", "models/a.obj", true},
    {"models/*.obj", "./models/./a.obj", "models/a.obj", true},
    {"**/test_*.obj", "../x/test_1.obj", "../x/test_1.obj", true},
    // A trailing "/": folders only.
    {"legacy/", "models/legacy", "models/legacy", false},
    {"legacy/", "models/legacy/a.obj", "models/legacy/a.obj", true},
};

TEST(ExcludePatterns, LeaveOutWhatTheyMatchByNameOrWholePath)
{
    for (const ExcludeCase& c : exclude_cases) {
        const stand_in::ExcludePatterns patterns({c.pattern});
        EXPECT_EQ(patterns.excludes(c.as_given, c.from_working_folder), c.excluded)
            << c.pattern << " on " << c.as_given;
    }
    EXPECT_TRUE(stand_in::ExcludePatterns({"none", "*.obj"}).excludes("a.obj", "a.obj"));
    EXPECT_TRUE(stand_in::ExcludePatterns({"/", ""}).empty());
}

// Numbers read the same with or without blanks around them; nothing but a
// finite decimal number is one.
TEST(Options, ReadNumbersTheSameWithOrWithoutBlanks)
{
    const std::pair<const char*, double> numbers[] = {
        {"1", 1}, {" 1", 1}, {"1 ", 1}, {"\t0.25\n", 0.25}, {"+2", 2}, {"1e-3", 0.001}, {"-0.5", -0.5}, {".5", 0.5},
    };
    for (const auto& [text, value] : numbers) {
        double got = -1;
        EXPECT_TRUE(stand_in::read_number(text, got)) << "[" << text << "]";
        EXPECT_EQ(got, value) << "[" << text << "]";
    }
    for (const char* text : {"", " ", "0x10", "0X1p3", "1 2", "1,5", "inf", "nan", "1e999", "+-1", "++1", "1f", "one"}) {
        double got = 7;
        EXPECT_FALSE(stand_in::read_number(text, got)) << "[" << text << "]";
        EXPECT_EQ(got, 7) << "[" << text << "]";
    }
}

class SceneList : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("orrim_scene_list_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string list(const std::string& text)
    {
        const std::filesystem::path path = folder / "list";
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    std::filesystem::path folder;
};

// A list written for one way of reading is refused by the other, with the
// option to give: never read as one scene named by every path joined.
TEST_F(SceneList, RefusesAListWrittenForTheOtherSeparator)
{
    std::vector<std::string> paths;
    std::string error;
    EXPECT_FALSE(stand_in::read_scene_list(list(std::string("a.obj\0b.obj\0", 12)), false, paths, error));
    EXPECT_NE(error.find("holds a NUL byte: give --null"), std::string::npos) << error;
    EXPECT_FALSE(stand_in::read_scene_list(list("a.obj\nb.obj\n"), true, paths, error));
    EXPECT_NE(error.find("holds newlines and no NUL byte: leave out --null"), std::string::npos) << error;
    // A wrong --null is a usage error, and ends as one does.
    EXPECT_EQ(error.substr(error.size() - 18), "; see orrim --help") << error;
    EXPECT_TRUE(paths.empty());
    // A NUL-ended name may hold a newline.
    ASSERT_TRUE(stand_in::read_scene_list(list(std::string("a\nb.obj\0c.obj\0", 14)), true, paths, error)) << error;
    EXPECT_EQ(paths, (std::vector<std::string>{"a\nb.obj", "c.obj"}));
}

// The same file by another spelling, through a link or a hard link, is
// kept once, the first time it is named; a file that does not exist is told
// apart by its resolved path.
TEST_F(SceneList, KeepsEachFileOnce)
{
    const std::string a = (folder / "a.obj").string();
    std::ofstream(a) << "v 0 0 0\n";
    std::filesystem::create_symlink("a.obj", folder / "link.obj");
    std::filesystem::create_hard_link(a, folder / "hard.obj");
    std::ofstream(folder / "b.obj") << "v 0 0 0\n";
    std::vector<std::string> paths = {a,
                                      (folder / "b.obj").string(),
                                      (folder / "sub" / ".." / "a.obj").string(),
                                      (folder / "link.obj").string(),
                                      (folder / "hard.obj").string(),
                                      (folder / "none.obj").string(),
                                      (folder / "sub" / ".." / "none.obj").string(),
                                      (folder / "b.obj").string()};
    EXPECT_EQ(stand_in::drop_repeated_files(paths), 5u);
    EXPECT_EQ(paths, (std::vector<std::string>{a, (folder / "b.obj").string(), (folder / "none.obj").string()}));
}

}  // namespace
