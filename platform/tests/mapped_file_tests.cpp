// Mapped files on the host's own calls, with real files in a folder of the test's own.
#include "platform/mapped_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

namespace fs = std::filesystem;

namespace {

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("quorix-mapped-file-" + std::to_string(stamp));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path path = dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static std::string text(const platform::MappedFile& file) {
        return std::string(reinterpret_cast<const char*>(file.data()), file.size());
    }

    fs::path dir;
};

TEST_F(MappedFileTest, MapsTheWholeFileAndAMoveHandsTheMappingOn) {
    const std::string bytes("PK\x03\x04\0\xff tail", 11);
    platform::MappedFile file;
    ASSERT_TRUE(file.open(write("a.prz", bytes)));
    EXPECT_EQ(text(file), bytes);

    platform::MappedFile moved(std::move(file));
    EXPECT_EQ(file.data(), nullptr);
    EXPECT_EQ(file.size(), 0u);
    EXPECT_EQ(text(moved), bytes);

    platform::MappedFile other;
    ASSERT_TRUE(other.open(write("b.prz", "second")));
    other = std::move(moved); // releases "second" first
    EXPECT_EQ(text(other), bytes);
    EXPECT_EQ(moved.data(), nullptr);

    ASSERT_TRUE(other.open(dir / "b.prz")); // a second open replaces the mapping
    EXPECT_EQ(text(other), "second");
    other.close();
    EXPECT_EQ(other.data(), nullptr);
    EXPECT_EQ(other.size(), 0u);
}

TEST_F(MappedFileTest, AnEmptyFileOpensWithNoBytesAndWhatCannotBeMappedIsRefused) {
    fs::create_directories(dir / "folder");
    const struct {
        const char* name;
        bool opens;
    } cases[] = {{"empty", true}, {"missing", false}, {"folder", false}};
    write("empty", "");
    for (const auto& c : cases) {
        platform::MappedFile file;
        ASSERT_TRUE(file.open(write("earlier", "earlier bytes")));
        EXPECT_EQ(file.open(dir / c.name), c.opens) << c.name;
        EXPECT_EQ(file.data(), nullptr) << c.name; // the earlier mapping is gone either way
        EXPECT_EQ(file.size(), 0u) << c.name;
    }
}

} // namespace
