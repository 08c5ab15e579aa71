// Polled reading on Windows: a growing file, a named pipe read only as far as it holds data, and
// a device (which a read could keep waiting) refused.
#include "platform/polled_reader.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Opens, writes and closes in one call, so the bytes are in the file when it returns. Binary mode
// keeps each newline a single byte.
void append_bytes(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << text;
}

TEST(WindowsPolledReader, AGrowingFileGivesWhatItGrewBy) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("quorix-polled-" + std::to_string(GetCurrentProcessId()) + ".txt");
    // A file left by an earlier process with the same id would add its text to the first read.
    std::filesystem::remove(file);
    append_bytes(file, "down a\n");
    {
        // The inner block closes the reader before the file is removed.
        platform::PolledReader reader = platform::PolledReader::open(file);
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(reader.read_available(1 << 16), "down a\n");
        EXPECT_EQ(reader.read_available(1 << 16), "");
        append_bytes(file, "wait 3\n");
        // Four of the seven new bytes are asked for, and the other three must stay for the next
        // poll.
        EXPECT_EQ(reader.read_available(4), "wait");
        EXPECT_EQ(reader.read_available(1 << 16), " 3\n");
    }
    std::filesystem::remove(file);

    // The file has just been removed, so this open meets a missing path.
    std::string problem;
    EXPECT_FALSE(platform::PolledReader::open(file, &problem).is_open());
    EXPECT_FALSE(problem.empty());
    // Emptied so that the last check can only pass on a reason given by the second refusal.
    problem.clear();
    EXPECT_FALSE(platform::PolledReader::open(L"NUL", &problem).is_open()) << "a device is refused";
    EXPECT_FALSE(problem.empty());
}

TEST(WindowsPolledReader, ANamedPipeIsReadAsFarAsItHoldsData) {
    const std::wstring name = L"\\\\.\\pipe\\quorix-polled-" + std::to_wstring(GetCurrentProcessId());
    const HANDLE server =
        CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    platform::PolledReader reader = platform::PolledReader::open(name);
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.read_available(1 << 16), "") << "nothing written yet, and no wait";
    const std::string text = "down start\n";
    DWORD written = 0;
    // The 11 bytes fit the pipe's 4096-byte buffer, so the write returns before anything is read.
    // One thread can therefore play both ends.
    ASSERT_NE(WriteFile(server, text.data(), static_cast<DWORD>(text.size()), &written, nullptr), 0);
    EXPECT_EQ(reader.read_available(1 << 16), text);
    EXPECT_EQ(reader.read_available(1 << 16), "");
    CloseHandle(server);
    EXPECT_EQ(reader.read_available(1 << 16), "") << "the writer has gone";
}

} // namespace
