// Helper programs on Windows: started from one command line that the helper's C runtime parses
// back into the very arguments given (tests/helpers/echo_arguments.cpp writes them out), and waited
// for with their exit status.
#include "platform/process.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The bytes are copied one by one because u8string() yields char8_t text while the process calls
// take std::string. path.string() would convert to the narrow code page on Windows and could lose
// characters.
std::string utf8_path(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The helper, built beside this test program.
std::filesystem::path echo_helper() {
    std::wstring self(MAX_PATH, L'\0');
    // The call returns the length without the terminator, so this resize cuts off the unused
    // zeros, which would otherwise stay in the path.
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return std::filesystem::path(self).parent_path() / L"platform_windows_echo_arguments.exe";
}

// A zero ends each part rather than standing between two, so empty arguments survive: the bytes a
// 0 0 b 0 give "a", "", "b". Bytes after the last zero are dropped, and a file that cannot be
// opened gives an empty list.
std::vector<std::string> zero_separated(const std::filesystem::path& path) {
    // Text mode would turn CR LF into LF and stop at a Ctrl-Z byte.
    std::ifstream in(path, std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> parts;
    std::string part;
    for (const char c : all) {
        if (c == '\0') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    return parts;
}

TEST(WindowsHelpers, ArgumentsArriveUnchangedAndTheExitStatusComesBack) {
    // The process id keeps test programs running at the same time from sharing a file.
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("quorix-echo-" + std::to_string(GetCurrentProcessId()) + ".bin");
    // Backslashes are literal to the C runtime unless a quote follows them. Thus a\\"b needs five
    // backslashes before its quote on the command line, and the final one of "C:\mods dir\" must
    // be doubled or it would escape the closing quote. %PATH%, &, | and ^ would change only if a
    // command shell came between.
    const std::vector<std::string> args = {"plain",
                                           "two words",
                                           "tab\there",
                                           "quote\"inside",
                                           "\"",
                                           "trailing\\",
                                           "a\\\\\"b",
                                           "C:\\mods dir\\",
                                           "",
                                           "%PATH%",
                                           "a & b | c ^d",
                                           "\xC3\xA9t\xC3\xA9",
                                           "\\\\server\\share"};
    std::vector<std::string> argv = {utf8_path(echo_helper()), utf8_path(out)};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ChildProcess child = platform::start_process(argv);
    ASSERT_TRUE(child) << argv[0];
    EXPECT_NE(child.id(), 0u);
    // Waiting comes before the file is read, since the helper has finished writing only once it
    // has exited.
    EXPECT_EQ(child.wait(), 7);
    EXPECT_FALSE(child) << "a waited-for helper is no longer held";
    EXPECT_EQ(child.wait(), std::nullopt);
    EXPECT_EQ(zero_separated(out), args);
    std::filesystem::remove(out);
}

TEST(WindowsHelpers, WhatCannotBeStartedHoldsNoHelper) {
    const std::string helper = utf8_path(echo_helper());
    // The last two cases name the real helper, so only their argument can cause the failure: the
    // explicit length 3 keeps the zero inside the string, and 0xFF never occurs in UTF-8.
    for (const std::vector<std::string>& argv :
         std::vector<std::vector<std::string>>{{},
                                               {""},
                                               {"C:\\nonexistent\\quorix-helper.exe"},
                                               {"name\"with a quote"},
                                               {helper, std::string("a\0b", 3)},
                                               {helper, "\xFF not UTF-8"}}) {
        platform::ChildProcess child = platform::start_process(argv);
        EXPECT_FALSE(child) << (argv.empty() ? "(no arguments)" : argv[0]);
        EXPECT_EQ(child.id(), 0u);
    }
}

TEST(WindowsHelpers, AMoveCarriesTheHelperAndLetGoHoldsNone) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("quorix-moved-" + std::to_string(GetCurrentProcessId()) + ".bin");
    platform::ChildProcess first = platform::start_process({utf8_path(echo_helper()), utf8_path(out)});
    ASSERT_TRUE(first);
    // Read before the move, because an object that holds no helper reports id 0.
    const std::uint32_t id = first.id();
    platform::ChildProcess second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.id(), id);
    // This wait also ensures the first helper is done with the output file before the next one is
    // given the same path.
    EXPECT_EQ(second.wait(), 7);

    platform::ChildProcess let_go = platform::start_process({utf8_path(echo_helper()), utf8_path(out)});
    ASSERT_TRUE(let_go);
    let_go.let_go();
    EXPECT_FALSE(let_go);
    EXPECT_EQ(let_go.wait(), std::nullopt);
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, so a file still in use
    // does not fail the test.
    std::filesystem::remove(out, ec); // the let-go helper may still hold it
}

} // namespace
