// A fresh temporary folder per test, removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quorix::mods::testing {

// Gives each test its own directory, which SetUp has mkdtemp create and TearDown deletes with
// everything in it. write does not prepend folder_, so a caller passes the full path.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix_mods_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so pattern holds the real name only
        // after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    void write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    std::filesystem::path folder_;
};

} // namespace quorix::mods::testing
