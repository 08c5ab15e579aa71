// Reading a growing file and a named pipe a little at each poll, on real files and pipes: nothing
// ever waits, what arrives between two polls comes back once, and a pipe whose writer has gone
// reads as empty until the next writer comes.
#include "platform/polled_reader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class PolledReading : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorix_polled_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
};

void append_to(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

void write_to(int fd, const std::string& text) {
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST_F(PolledReading, AGrowingFileGivesWhatItGrewByAndAtMostTheBytesAsked) {
    const std::filesystem::path file = dir / "commands.txt";
    append_to(file, "down a\n");
    platform::PolledReader reader = platform::PolledReader::open(file);
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.read_available(1 << 16), "down a\n");
    EXPECT_EQ(reader.read_available(1 << 16), "") << "nothing new since the last poll";
    append_to(file, "wait 3\nup a\n");
    EXPECT_EQ(reader.read_available(4), "wait");
    EXPECT_EQ(reader.read_available(1 << 16), " 3\nup a\n");
    // More than one read's worth arrives whole.
    const std::string many(10000, 'x');
    append_to(file, many);
    EXPECT_EQ(reader.read_available(1 << 16), many);
    EXPECT_EQ(reader.read_available(0), "");

    platform::PolledReader moved = std::move(reader);
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(reader.read_available(16), "");
    append_to(file, "up b\n");
    EXPECT_EQ(moved.read_available(16), "up b\n");
}

TEST_F(PolledReading, AMissingFileGivesAClosedReaderAndWhy) {
    std::string problem;
    platform::PolledReader reader = platform::PolledReader::open(dir / "none", &problem);
    EXPECT_FALSE(reader.is_open());
    EXPECT_FALSE(problem.empty());
    EXPECT_EQ(reader.read_available(16), "");
    EXPECT_FALSE(platform::PolledReader::open(dir / "none").is_open()) << "the reason may be left out";
}

// The pipe is opened before any program writes into it; each writer's bytes come back once, and
// the time between writers, when a blocking read would wait, reads as nothing.
TEST_F(PolledReading, ANamedPipeOpensWithoutAWriterAndReadsAcrossWriters) {
    const std::filesystem::path fifo = dir / "pad";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    platform::PolledReader reader = platform::PolledReader::open(fifo);
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.read_available(1 << 16), "") << "no writer yet";

    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(reader.read_available(1 << 16), "") << "a writer with nothing written";
    write_to(writer, "down start\n");
    EXPECT_EQ(reader.read_available(1 << 16), "down start\n");
    ::close(writer);
    EXPECT_EQ(reader.read_available(1 << 16), "") << "the writer has gone";

    const int next = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(next, 0);
    write_to(next, "up start\n");
    ::close(next);
    EXPECT_EQ(reader.read_available(1 << 16), "up start\n");
}

} // namespace
