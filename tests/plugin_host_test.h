// A test fixture for what runs the command on scene files: a host with the
// plug-in started in it, and a folder of the test's own for the files it
// writes, both gone when the test ends.
#pragma once

#include "commands.h"
#include "findings.h"
#include "host.h"
#include "module_loader.h"
#include "obj_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class PluginHostTest : public testing::Test {
protected:
    // prefix: the start of the folder's name, before the test's own.
    explicit PluginHostTest(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(stand_in::start_module(host_, stand_in::module_path_or_override(PLUGIN_MODULE_PATH), module_,
                                           error))
            << error;
        const testing::UnitTest& tests = *testing::UnitTest::GetInstance();
        directory_ = std::filesystem::temp_directory_path() /
                     (prefix_ + std::to_string(tests.random_seed()) + "_" + tests.current_test_info()->name());
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }

    void TearDown() override
    {
        stand_in::stop_module(host_, module_);
        std::filesystem::remove_all(directory_);
    }

    // Reads the scene file into the host, alone, and runs the command on it.
    void check(const std::string& scene_file, std::string& error)
    {
        host_.scene.clear();
        host_.selection = stand_in::Selection{};
        host_.found.clear();
        std::string warning;
        EXPECT_TRUE(stand_in::read_obj_file(scene_file, host_.scene, error, warning)) << error;
        EXPECT_TRUE(stand_in::choose_menu_item(host_, "Select non-planar surfaces").ok);
    }

    // The lines of the faces the command finds in the text, read as a
    // scene of its own; objects: how many objects it holds.
    std::vector<int> found_in(const std::string& text, size_t* objects = nullptr)
    {
        host_.scene.clear();
        host_.found.clear();
        std::string error, warning;
        EXPECT_TRUE(stand_in::read_obj_text(text, "fixed.obj", host_.scene, error, warning)) << error;
        EXPECT_TRUE(stand_in::choose_menu_item(host_, "Select non-planar surfaces").ok);
        std::vector<int> lines;
        for (const stand_in::FoundSurface& found : stand_in::found_surfaces(host_))
            lines.push_back(found.line);
        if (objects != nullptr)
            *objects = host_.scene.object_count();
        return lines;
    }

    stand_in::Host host_;
    stand_in::LoadedModule module_;
    std::filesystem::path directory_;

private:
    std::string prefix_;
};
