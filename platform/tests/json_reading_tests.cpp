#include "platform/json_reading.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string arrays(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// Nesting up to the limit parses; one level more, or a million, is refused with the same error a
// reader reports for a file that does not parse; syntax errors keep the library's own message.
TEST(JsonReading, NestingBeyondTheLimitIsRefusedLikeAParseError) {
    const int limit = platform::json_depth_limit;
    EXPECT_EQ(platform::parse_json(arrays(limit)).dump(), arrays(limit));
    const std::string deep_object = "{\"a\":" + arrays(limit - 1) + "}";
    EXPECT_TRUE(platform::parse_json(deep_object).is_object());
    for (const std::string& text : {arrays(limit + 1), arrays(1'000'000), "{\"a\":" + arrays(limit) + "}"}) {
        try {
            platform::parse_json(text);
            ADD_FAILURE() << "accepted " << text.size() << " bytes";
        } catch (const nlohmann::json::exception& e) {
            EXPECT_EQ(std::string(e.what()), "the file nests deeper than 64 levels");
        }
    }
    EXPECT_THROW(platform::parse_json(std::string("[1,")), nlohmann::json::parse_error);
    EXPECT_THROW(platform::parse_json(std::string("{} {}")), nlohmann::json::parse_error); // strict
    EXPECT_TRUE(platform::parse_json(std::string("// note\n{}"), true).is_object());
}

// The first-value reader ignores what follows its value, deep or not, and refuses a deep value.
TEST(JsonReading, TheFirstValueReaderStopsAtItsValue) {
    std::istringstream trailing("{\"n\": 3} " + arrays(1'000'000));
    EXPECT_EQ(platform::parse_first_json_value(trailing)["n"], 3);
    std::istringstream deep(arrays(1'000'000));
    EXPECT_THROW(platform::parse_first_json_value(deep), platform::JsonTooDeep);
}

// A file read from a stream is refused past the size limit like a file that does not parse, by
// both stream readers; a file of exactly the limit is read. The text is a valid document, so only
// its size can refuse it.
TEST(JsonReading, AFileLargerThanTheLimitIsRefusedLikeAParseError) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("quorix-json-size-" + std::to_string(::getpid()) + ".json");
    const auto document = [](std::size_t bytes) {
        const std::string head = "{\"pad\": \"", tail = "\"}";
        return head + std::string(bytes - head.size() - tail.size(), 'x') + tail;
    };
    const auto write = [&](const std::string& text) { std::ofstream(path, std::ios::binary) << text; };
    write(document(platform::json_file_limit));
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(platform::parse_json(in)["pad"].get_ref<const std::string&>().size(), platform::json_file_limit - 11);
    }
    {
        std::ifstream in(path, std::ios::binary);
        EXPECT_TRUE(platform::parse_first_json_value(in).is_object());
        // Read to its end is no failure: callers test the stream's state after the read.
        EXPECT_FALSE(in.fail());
    }
    write(document(platform::json_file_limit + 1));
    for (const bool first_value : {false, true}) {
        SCOPED_TRACE(first_value);
        std::ifstream in(path, std::ios::binary);
        try {
            (void)(first_value ? platform::parse_first_json_value(in) : platform::parse_json(in));
            ADD_FAILURE() << "accepted the file";
        } catch (const nlohmann::json::exception& e) {
            EXPECT_EQ(std::string(e.what()), "the file is larger than 8 MiB");
        }
    }
    std::filesystem::remove(path);
}

} // namespace
