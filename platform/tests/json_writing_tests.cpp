// The settings writer with real files: the text it chooses, bytes that are not UTF-8, damaged
// files kept aside and one it cannot keep, files changed by another program since they were read
// kept as copies, a link at the temporary name, and a settings file that is a link.
#include "file_contents.h"
#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using platform_testing::read_all;
using platform_testing::write_all;

std::vector<std::string> told;
void remember(const std::string& text) {
    told.push_back(text);
}

class SettingsWriter : public ::testing::Test {
protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = fs::temp_directory_path() / ("quorix-writer-" + std::to_string(stamp) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        file = dir / "general.json";
        told.clear();
        platform::set_unsaveable_settings_handler(&remember);
    }
    void TearDown() override {
        platform::set_unsaveable_settings_handler(nullptr);
        fs::remove_all(dir);
    }
    fs::path dir;
    fs::path file;
};

// A list of `n` small objects; indented each takes several times its compact size.
json rows(std::size_t n) {
    json list = json::array();
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back({{"input_type", 1}, {"input_id", i % 100}});
    }
    return json{{"rows", std::move(list)}};
}

TEST_F(SettingsWriter, TheTextIsIndentedWithoutSpacesWhenThatIsTooLargeAndNeverTooLargeToReadBack) {
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    EXPECT_EQ(read_all(file), "{\n    \"a\": 1\n}");

    // Some 10 MiB indented, under 8 MiB without spaces: read back whole at the next start.
    const json many = rows(200000);
    ASSERT_GT(many.dump(4).size(), platform::json_file_limit);
    ASSERT_TRUE(platform::write_settings_json(file, many, "settings file"));
    const std::string written = read_all(file);
    EXPECT_LE(written.size(), platform::json_file_limit);
    std::ifstream in(file);
    EXPECT_EQ(platform::parse_json(in), many);

    // Too large even so: not written, the file keeps its bytes, the player is told.
    EXPECT_FALSE(platform::write_settings_json(file, rows(400000), "settings file"));
    EXPECT_TRUE(read_all(file) == written);
    EXPECT_FALSE(fs::exists(dir / "general.json.temp"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("\"general.json\" would be larger than 8 MiB"), std::string::npos) << told[0];
}

TEST_F(SettingsWriter, BytesThatAreNotUtf8AreReplaced) {
    ASSERT_TRUE(platform::write_settings_json(file, json{{"name", "Caf\xe9"}}, "settings file"));
    EXPECT_EQ(read_all(file), "{\n    \"name\": \"Caf\xef\xbf\xbd\"\n}");
}

// A damaged file is kept aside before it is replaced, under the first free damaged name: an older
// damaged copy (or a folder at its name) stays as it is.
TEST_F(SettingsWriter, EachDamagedFileIsKeptAsideAndNoneReplacesAnother) {
    write_all(file, "{ first damage");
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    write_all(file, "{ second damage");
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 2}}, "settings file"));
    fs::create_directories(dir / "general.json.bad2" / "inside");
    write_all(file, "{ third damage");
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 3}}, "settings file"));
    EXPECT_EQ(read_all(file), "{\n    \"a\": 3\n}");
    EXPECT_EQ(read_all(dir / "general.json.bad"), "{ first damage");
    EXPECT_EQ(read_all(dir / "general.json.bad1"), "{ second damage");
    EXPECT_TRUE(fs::is_directory(dir / "general.json.bad2" / "inside"));
    EXPECT_EQ(read_all(dir / "general.json.bad3"), "{ third damage");
    EXPECT_TRUE(told.empty());
}

// A damaged file that cannot be kept aside is not replaced, and the player is told why: here no
// free damaged name fits in a file name beside it.
TEST_F(SettingsWriter, ADamagedFileThatCannotBeKeptAsideIsToldAndLeftAsItIs) {
    const fs::path longest = dir / (std::string(245, 'g') + ".json"); // ".bad9" still fits, ".bad10" does not
    write_all(longest, "{ damaged");
    fs::create_directories(longest.string() + ".bad");
    for (int n = 1; n <= 9; ++n) {
        fs::create_directories(longest.string() + ".bad" + std::to_string(n));
    }
    EXPECT_FALSE(platform::write_settings_json(longest, json{{"a", 1}}, "settings file"));
    EXPECT_EQ(read_all(longest), "{ damaged");
    EXPECT_FALSE(fs::exists(longest.string() + ".temp"));
    EXPECT_FALSE(fs::exists(longest.string() + ".bak"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("it is damaged, and it cannot be kept aside: it cannot be renamed to \"" + longest.string() +
                           ".bad10\" (File name too long)"),
              std::string::npos)
        << told[0];
}

// The file in place before a write becomes the backup when it reads back, and is kept aside as
// damaged, with the reason on stderr, when it does not.
TEST_F(SettingsWriter, TheFileInPlaceIsTheBackupOnlyWhenItReadsBack) {
    struct Case {
        const char* what;
        std::string before;
        const char* reason; // null: it reads back
    };
    const Case cases[] = {
        {"an object", R"({"a": [1, {"b": null}]})", nullptr},
        {"null", "null", nullptr},
        {"a syntax error", "{ damaged", "parse error"},
        {"a list", "[1, 2]", "the file does not hold a JSON object"},
        {"text after the object", R"({"a": 1} {})", "parse error"},
        {"65 levels", std::string(65, '[') + std::string(65, ']'), "the file nests deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"general.json.bak", "general.json.bad"}) {
            fs::remove(dir / name);
        }
        write_all(file, c.before);
        testing::internal::CaptureStderr();
        ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 2}}, "settings file"));
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_all(file), "{\n    \"a\": 2\n}");
        if (c.reason == nullptr) {
            EXPECT_EQ(read_all(dir / "general.json.bak"), c.before);
            EXPECT_FALSE(fs::exists(dir / "general.json.bad"));
        } else {
            EXPECT_EQ(read_all(dir / "general.json.bad"), c.before);
            EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        }
    }
}

// A file that cannot be saved is told once for what could not be kept, and again when other
// settings cannot be kept either (the player changed one since).
TEST_F(SettingsWriter, AFileThatCannotBeSavedIsToldAgainForEachChangeThatIsLost) {
    fs::create_directories(file / "inside");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    EXPECT_FALSE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    EXPECT_EQ(told.size(), 1u);
    EXPECT_FALSE(platform::write_settings_json(file, json{{"a", 2}}, "settings file"));
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], told[1]);
    EXPECT_NE(told[1].find("cannot be saved: it is not a file (a folder is in its place)"), std::string::npos)
        << told[1];
    EXPECT_TRUE(fs::is_directory(file / "inside"));
}

std::vector<std::string> told_changed;
void remember_changed(const std::string& text) {
    told_changed.push_back(text);
}

// A file another program changed between the program's read and its save is kept as a numbered
// copy with its bytes, the save still writes the program's settings, and the player is told once
// for that copy, naming it. Bytes written again unchanged, a file removed, a file never read and a
// change that does not parse (kept aside as damaged) make no copy.
TEST_F(SettingsWriter, AFileChangedSinceItWasReadIsKeptAsACopyAndTheSaveGoesOn) {
    struct Case {
        const char* what;
        std::optional<std::string> read;  // the file when the program read it (none: not there)
        std::optional<std::string> after; // the file another program left (none: removed)
        const char* copy;                 // where `after` is kept: ".kept1", ".bad" or none
        bool was_read = true;
    };
    const Case cases[] = {
        {"a key added", R"({"a": 1})", R"({"a": 1, "notes": "mine"})", ".kept1"},
        {"a value of the same size", R"({"a": 1})", R"({"a": 7})", ".kept1"},
        {"made while the program ran", std::nullopt, R"({"b": 1})", ".kept1"},
        {"the same bytes written again", R"({"a": 1})", R"({"a": 1})", nullptr},
        {"removed", R"({"a": 1})", std::nullopt, nullptr},
        {"never read", R"({"a": 1})", R"({"a": 5})", nullptr, false},
        {"damaged", R"({"a": 1})", "{ broken", ".bad"},
    };
    platform::set_changed_settings_handler(&remember_changed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        told_changed.clear();
        const fs::path path = dir / (std::string(c.what) + ".json");
        if (c.read) {
            write_all(path, *c.read);
        }
        if (c.was_read) {
            platform::read_settings_file(path);
        }
        if (c.after) {
            write_all(path, *c.after);
        } else {
            fs::remove(path);
        }
        testing::internal::CaptureStderr();
        ASSERT_TRUE(platform::write_settings_json(path, json{{"a", 2}}, "settings file"));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_all(path), "{\n    \"a\": 2\n}");
        for (const char* beside : {".kept1", ".bad"}) {
            const fs::path copy = path.string() + beside;
            if (c.copy != nullptr && std::string(c.copy) == beside) {
                EXPECT_EQ(read_all(copy), *c.after);
            } else {
                EXPECT_FALSE(fs::exists(copy)) << beside;
            }
        }
        if (c.copy != nullptr && std::string(c.copy) == ".kept1") {
            ASSERT_EQ(told_changed.size(), 1u);
            const std::string name = path.filename().string();
            EXPECT_EQ(told_changed[0], "The settings file \"" + name +
                                           "\" was changed by another program while this one ran. The changed "
                                           "file is kept as \"" +
                                           name + ".kept1\" in \"" + dir.string() +
                                           "\"; no later save replaces it, and \"" + name +
                                           "\" now holds the settings as this program has them.");
        } else {
            EXPECT_TRUE(told_changed.empty());
        }
        // The program's own write is what it knows of the file now: saved again, nothing is kept.
        ASSERT_TRUE(platform::write_settings_json(path, json{{"a", 3}}, "settings file"));
        EXPECT_FALSE(fs::exists(path.string() + ".kept2"));
        EXPECT_LE(told_changed.size(), 1u);
    }

    // Each later change is kept beside the earlier copies, and told for its own copy.
    told_changed.clear();
    const fs::path path = dir / "a key added.json";
    write_all(path, R"({"a": 3, "more": true})");
    testing::internal::CaptureStderr();
    ASSERT_TRUE(platform::write_settings_json(path, json{{"a", 4}}, "settings file"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_all(path.string() + ".kept1"), R"({"a": 1, "notes": "mine"})");
    EXPECT_EQ(read_all(path.string() + ".kept2"), R"({"a": 3, "more": true})");
    ASSERT_EQ(told_changed.size(), 1u);
    EXPECT_NE(told_changed[0].find("kept as \"a key added.json.kept2\""), std::string::npos) << told_changed[0];
    platform::set_changed_settings_handler(nullptr);
}

// A changed file whose copy cannot be made is not replaced: the player is told why, once for what
// could not be saved, and the file keeps the other program's bytes. Here no copy's name fits in a
// file name beside it (".temp" still does).
TEST_F(SettingsWriter, AChangedFileThatCannotBeCopiedIsToldAndLeftAsItIs) {
    const fs::path longest = dir / (std::string(245, 'g') + ".json");
    write_all(longest, R"({"a": 1})");
    platform::read_settings_file(longest);
    write_all(longest, R"({"a": 1, "notes": "mine"})");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::write_settings_json(longest, json{{"a", 2}}, "settings file"));
    EXPECT_FALSE(platform::write_settings_json(longest, json{{"a", 2}}, "settings file"));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(read_all(longest), R"({"a": 1, "notes": "mine"})");
    for (const char* beside : {".temp", ".bak"}) {
        EXPECT_FALSE(fs::exists(longest.string() + beside)) << beside;
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("cannot be saved: it was changed by another program while this one ran, and no copy of "
                           "it could be kept: it cannot be copied to \"" +
                           longest.string() + ".kept1\" (File name too long)"),
              std::string::npos)
        << told[0];
}

#ifndef _WIN32
// A link at the temporary name is removed, never written through: the file it leads to keeps
// its contents and the settings file stays a file.
TEST_F(SettingsWriter, ALinkAtTheTemporaryNameLeavesTheFileItNamesAlone) {
    write_all(file, R"({"a": 0})");
    write_all(dir / "notes.txt", "the player's own notes");
    fs::create_symlink(dir / "notes.txt", dir / "general.json.temp");
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    EXPECT_EQ(read_all(dir / "notes.txt"), "the player's own notes");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(read_all(file), "{\n    \"a\": 1\n}");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "general.json.temp")));
}
#endif

#ifndef _WIN32
// A settings file that is a link into another folder (a synced one, say) stays a link: the file it
// names is written, with its temporary, backup and damaged copies beside that file.
TEST_F(SettingsWriter, ALinkStaysALinkAndTheFileItNamesIsWritten) {
    fs::create_directories(dir / "synced");
    const fs::path real = dir / "synced" / "general.json";
    write_all(real, R"({"a": 0})");
    fs::create_symlink(fs::path("synced") / "general.json", file);
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 1}}, "settings file"));
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 2}}, "settings file"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(read_all(real), "{\n    \"a\": 2\n}");
    EXPECT_EQ(read_all(dir / "synced" / "general.json.bak"), "{\n    \"a\": 1\n}");
    for (const char* beside : {"general.json.bak", "general.json.temp"}) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / beside))) << beside;
    }
    EXPECT_EQ(platform::backup_file_path(file), dir / "synced" / "general.json.bak");

    // Damaged behind the link: kept aside beside the file it names, and the link stays.
    write_all(real, "{ damaged");
    ASSERT_TRUE(platform::write_settings_json(file, json{{"a", 3}}, "settings file"));
    EXPECT_EQ(read_all(dir / "synced" / "general.json.bad"), "{ damaged");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(read_all(real), "{\n    \"a\": 3\n}");

    // A link to a link, and one that names a file not made yet.
    fs::create_symlink(file, dir / "second.json");
    fs::create_symlink(dir / "synced" / "sound.json", dir / "sound.json");
    ASSERT_TRUE(platform::write_settings_json(dir / "second.json", json{{"a", 4}}, "settings file"));
    ASSERT_TRUE(platform::write_settings_json(dir / "sound.json", json{{"b", 1}}, "settings file"));
    EXPECT_EQ(read_all(real), "{\n    \"a\": 4\n}");
    EXPECT_EQ(read_all(dir / "synced" / "sound.json"), "{\n    \"b\": 1\n}");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "second.json")));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "sound.json")));
}
#endif

} // namespace
