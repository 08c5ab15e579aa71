// The store's JSON files: exact text, reading back, backup fall-back, defaults, type rules,
// mod files and failed writes.
#include "quorix/config/config.h"
#include "quorix/config/file_names.h"

#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"
#include "quorix/game_registry.h"
#include "quorix/paths.h"
#include "quorix_testing/file_size_limit.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>

namespace quorix::config {
namespace {

namespace fs = std::filesystem;

// Runs option stores against real files in a fresh temporary folder per test. Most tests write a
// settings file by hand, load it into a store, change or save values, and then compare the bytes
// on disk, the files kept beside it and the messages sent to stderr or a handler. The config path,
// the project version and the message handlers belong to the whole process, so the fixture sets up
// the first two for each test, and a test that installs a handler removes it again.
std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Opening the stream truncates the file, and its destructor flushes and closes it, so the text is
// complete on disk when the function returns.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

class ConfigFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so the pattern has to be a
        // writable string and end in them.
        std::string pattern = (fs::temp_directory_path() / "quorix_config_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        // A save does not create a missing folder, so the one for mod stores has to exist
        // beforehand.
        fs::create_directories(folder_ / "mod_config");
        quorix::set_config_path(folder_);
        Version v;
        // A fixed version, because the mod file test compares the quorix_version member as text.
        ASSERT_TRUE(Version::from_string("0.1.0-dev", v));
        quorix::set_project_version(v);
    }
    void TearDown() override {
        // The overload with an error code does not throw when something cannot be removed.
        std::error_code ec;
        fs::remove_all(folder_, ec);
        // Later tests must not find the path of a folder that is gone.
        quorix::set_config_path({});
    }

    // One option of each kind. rumble_strength has precision 0 and is written as a whole number,
    // scale has precision 2 and keeps its fraction, and the values of mode leave gaps, so 3 names
    // no choice.
    static void add_general_options(Config& store) {
        store.add_bool_option("debug_mode", "Debug", "", false);
        store.add_percent_number_option("rumble_strength", "Rumble", "", 25.0);
        store.add_enum_option("mode", "Mode", "", {{0, "Off", "Off"}, {1, "On", "On"}, {7, "Odd", "Odd"}}, 1);
        store.add_number_option("scale", "Scale", "", 0.0, 100.0, 0.1, 2, false, 25.7);
        store.add_option(ConfigOption{"name", "Name", "", false, ConfigOptionType::String, ConfigOptionString{"abc"}});
    }

    fs::path folder_;
};

// The default file is 110 bytes with no newline at its end. nlohmann::json sorts object members by
// name, so the order differs from the one in which the options are added.
constexpr const char* kGeneralDefaults = "{\n"
                                         "    \"debug_mode\": false,\n"
                                         "    \"mode\": \"On\",\n"
                                         "    \"name\": \"abc\",\n"
                                         "    \"rumble_strength\": 25,\n"
                                         "    \"scale\": 25.7\n"
                                         "}";

// With no file to read, a store that is not a mod's writes its defaults during the load itself.
// That path runs save_callback through save_config and returns before load_callback.
TEST_F(ConfigFiles, MissingFilesGiveDefaultsAndAFreshFileInTheExactFormat) {
    Config store("General", "general", false);
    add_general_options(store);
    int saved = 0;
    int loaded = 0;
    store.save_callback = [&] { ++saved; };
    store.load_callback = [&] { ++loaded; };
    EXPECT_TRUE(store.load_config());
    EXPECT_EQ(read_text(folder_ / "general.json"), kGeneralDefaults);
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(loaded, 0);

    // Read back equal, through the load callbacks.
    Config again("General", "general", false);
    add_general_options(again);
    std::vector<ConfigValueVariant> seen;
    // Load is the one context that reports a value equal to the old one, so the callback runs
    // although nothing changed.
    again.set_option_change_callback("scale", [&](ConfigValueVariant n, ConfigValueVariant o, OptionChangeContext c) {
        EXPECT_EQ(n, o);
        EXPECT_EQ(c, OptionChangeContext::Load);
        seen.push_back(n);
    });
    again.load_callback = [&] { ++loaded; };
    EXPECT_TRUE(again.load_config());
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(seen, std::vector<ConfigValueVariant>{25.7});
    EXPECT_EQ(again.to_json(), store.to_json());
}

// Each member breaks or stretches one rule: a wrong kind falls back to that option's default, a
// number beyond the maximum of 100 stays 250, and "ON" finds the choice "On".
TEST_F(ConfigFiles, MembersFollowTheTypeRules) {
    write_text(folder_ / "general.json", R"({"debug_mode": 1, "rumble_strength": 250, "mode": "ON",
        "scale": "12", "name": 5, "extra": true})");
    Config store("General", "general", false);
    add_general_options(store);
    ASSERT_TRUE(store.load_config());
    EXPECT_EQ(store.get_option_value("debug_mode"), ConfigValueVariant(false));      // a number is no bool
    EXPECT_EQ(store.get_option_value("rumble_strength"), ConfigValueVariant(250.0)); // not clamped
    EXPECT_EQ(store.get_option_value("mode"), ConfigValueVariant(std::uint32_t{1}));
    EXPECT_EQ(store.get_option_value("scale"), ConfigValueVariant(25.7));
    EXPECT_EQ(store.get_option_value("name"), ConfigValueVariant(std::string("abc")));

    write_text(folder_ / "general.json", R"({"mode": "Sideways"})");
    // Moves the value away from the default 1 first, so that reading 1 afterwards shows that the
    // load stored the default instead of leaving the old value.
    store.set_option_value("mode", std::uint32_t{0});
    ASSERT_TRUE(store.load_config());
    EXPECT_EQ(store.get_option_value("mode"), ConfigValueVariant(std::uint32_t{1}));
}

TEST_F(ConfigFiles, NumbersAreTruncatedAndSaturatedAndUnknownEnumValuesWriteNothing) {
    Config store("General", "general", false);
    add_general_options(store);
    store.set_option_value("rumble_strength", 25.7);
    // The choices are 0, 1 and 7, so 3 has no key to write and the member is left out.
    store.set_option_value("mode", std::uint32_t{3});
    nlohmann::json j = store.to_json();
    EXPECT_EQ(j["rumble_strength"], 25);
    EXPECT_FALSE(j.contains("mode"));
    EXPECT_EQ(j["scale"], 25.7);
    // Covers saturate_to_i32: both ends of the range, NaN as 0, and truncation toward zero, which
    // makes -3.9 into -3. The minimum is spelled as a subtraction because 2147483648 does not fit
    // a 32-bit int.
    for (const auto& [in, out] : std::vector<std::pair<double, std::int32_t>>{
             {1e20, 2147483647}, {-1e20, -2147483647 - 1}, {std::nan(""), 0}, {-3.9, -3}}) {
        store.set_option_value("rumble_strength", in);
        EXPECT_EQ(store.to_json()["rumble_strength"], out) << in;
    }
}

TEST_F(ConfigFiles, DamagedMainFileFallsBackToTheBackupWhichTheNextSaveKeeps) {
    const fs::path main = folder_ / "general.json";
    write_text(main, "{ damaged");
    write_text(folder_ / "general.json.bak", R"({"debug_mode": true})");
    Config store("General", "general", false);
    add_general_options(store);
    ASSERT_TRUE(store.load_config());
    // The default is false, so true can only have come from the backup.
    EXPECT_EQ(store.get_option_value("debug_mode"), ConfigValueVariant(true));
    EXPECT_EQ(read_text(main), "{ damaged"); // a successful load writes nothing

    // The save meets a main file that is still damaged. It goes to ".bad" and not to ".bak", where
    // it would overwrite the only good copy.
    store.set_option_value("rumble_strength", 40.0);
    ASSERT_TRUE(store.save_config());
    EXPECT_EQ(read_text(folder_ / "general.json.bak"), R"({"debug_mode": true})");
    EXPECT_NE(read_text(main).find("\"rumble_strength\": 40"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / "general.json.temp"));
    EXPECT_EQ(read_text(folder_ / "general.json.bad"), "{ damaged"); // replaced, yet not lost

    // A good main file becomes the backup on the next save.
    const std::string previous = read_text(main);
    // Now the main file is the one the store wrote, so the ordinary rotation applies.
    ASSERT_TRUE(store.save_config());
    EXPECT_EQ(read_text(folder_ / "general.json.bak"), previous);
}

// Five kinds of broken text, each tried without a backup and with a damaged one, make ten rounds.
// Both stores load from the same folder, and only the one with the broken file may lose its
// settings.
TEST_F(ConfigFiles, ABrokenFileWithoutAGoodBackupIsKeptAsBadAndOnlyItsSettingsStartOver) {
    const fs::path main = folder_ / "general.json";
    const fs::path bad = folder_ / "general.json.bad";
    const fs::path newer_bad = folder_ / "general.json.bad1";
    const fs::path backup = folder_ / "general.json.bak";
    const std::string broken[] = {
        "{\"debug_mode\": true,}",                  // a trailing comma
        "{\"debug_mode\": true, \"scale\": 1e400}", // a number no double holds
        "{\"name\": \"caf\xe9\"}",                  // a byte that is not UTF-8
        "{\"debug_mode\": tr",                      // a truncated file
        // a valid file larger than any settings file the reader takes
        "{\"debug_mode\": true, \"pad\": \"" + std::string(platform::json_file_limit, ' ') + "\"}",
    };
    for (const std::string& text : broken) {
        for (const char* backup_text : {static_cast<const char*>(nullptr), "{ also damaged"}) {
            // The last text is longer than the reader's size limit, so the trace shows just its
            // first 40 characters.
            SCOPED_TRACE(text.substr(0, 40) + (backup_text != nullptr ? " with a damaged backup" : ""));
            fs::remove(backup);
            // Removed in each round so that the next free name is ".bad1" again.
            fs::remove(newer_bad);
            // Occupies the plain ".bad" name, which forces the broken file on to a numbered one.
            write_text(bad, "an older broken file");
            write_text(main, text);
            if (backup_text != nullptr) {
                write_text(backup, backup_text);
            }
            write_text(folder_ / "sound.json", R"({"debug_mode": true})");
            Config sound("Sound", "sound", false);
            add_general_options(sound);
            Config general("General", "general", false);
            add_general_options(general);

            testing::internal::CaptureStderr();
            ASSERT_TRUE(sound.load_config());
            ASSERT_TRUE(general.load_config());
            const std::string message = testing::internal::GetCapturedStderr();

            EXPECT_EQ(read_text(bad), "an older broken file"); // never replaced
            // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both texts, and
            // one of them is past the size limit.
            EXPECT_TRUE(read_text(newer_bad) == text);         // the newest broken file, byte for byte
            EXPECT_NE(message.find(main.string()), std::string::npos) << message;
            EXPECT_NE(message.find("It was kept as " + newer_bad.string()), std::string::npos) << message;
            EXPECT_EQ(general.get_option_value("debug_mode"), ConfigValueVariant(false));
            // The load moved the broken file away and then saved the defaults under its name.
            EXPECT_EQ(read_text(main), kGeneralDefaults);
            EXPECT_EQ(sound.get_option_value("debug_mode"), ConfigValueVariant(true));
            EXPECT_EQ(read_text(folder_ / "sound.json"), R"({"debug_mode": true})");
            // The broken file had already left its place, so the save had no previous file to turn
            // into a backup: a damaged backup stays as it was and a missing one is not created.
            if (backup_text != nullptr) {
                EXPECT_EQ(read_text(backup), backup_text);
            } else {
                EXPECT_FALSE(fs::exists(backup));
            }
        }
    }
}

TEST_F(ConfigFiles, ABrokenModFileIsKeptAsBadToo) {
    const fs::path main = folder_ / "mod_config" / "m.json";
    write_text(main, R"({"mod_id": "m", "storage": {"b": true},})");
    Config store;
    store.set_id("m");
    store.add_bool_option("b", "B", "", false);
    testing::internal::CaptureStderr();
    // The comma before the last brace stops the parser. With no document there is nothing for the
    // validator to judge, so the load succeeds with the defaults.
    EXPECT_TRUE(store.load_config(make_mod_config_validator("m")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("m.json.bad"), std::string::npos);
    EXPECT_EQ(read_text(folder_ / "mod_config" / "m.json.bad"), R"({"mod_id": "m", "storage": {"b": true},})");
    EXPECT_FALSE(fs::exists(main)); // a mod's store writes its file only when it is saved
    EXPECT_EQ(store.get_option_value("b"), ConfigValueVariant(false));
}

// The array parses but is refused as a root, so the load moves on to the backup. Its null counts
// as an empty object, which gives every option its default.
TEST_F(ConfigFiles, RootsThatAreNoObjectCountAsUnreadable) {
    write_text(folder_ / "general.json", "[1, 2]");
    write_text(folder_ / "general.json.bak", "null");
    Config store("General", "general", false);
    add_general_options(store);
    // Set to true first, so that false afterwards proves the load overwrote the value.
    store.set_option_value("debug_mode", true);
    ASSERT_TRUE(store.load_config());
    EXPECT_EQ(store.get_option_value("debug_mode"), ConfigValueVariant(false)); // null reads as {}
}

TEST_F(ConfigFiles, AFailedWriteLeavesTheFileAndBackupAlone) {
    const fs::path main = folder_ / "general.json";
    write_text(main, R"({"debug_mode": true})");
    write_text(folder_ / "general.json.bak", R"({"debug_mode": false})");
    Config store("General", "general", false);
    add_general_options(store);
    int saved = 0;
    store.save_callback = [&] { ++saved; };
    // Every write fails, as on a full disk.
    EXPECT_FALSE(quorix_testing::with_file_size_limit(16, [&] { return store.save_config(); }));
    // save_callback runs after every attempt, a failed one included, so the count rises here and
    // again after the next failure.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(read_text(main), R"({"debug_mode": true})");
    EXPECT_EQ(read_text(folder_ / "general.json.bak"), R"({"debug_mode": false})");

    // A missing folder: the temporary file cannot be opened.
    quorix::set_config_path(folder_ / "absent");
    EXPECT_FALSE(store.save_config());
    EXPECT_EQ(saved, 2);
}

// Kept outside the tests because note_unsaveable has no other place to write to. Several tests
// share it, so each clears it before installing the handler.
std::vector<std::string> told_unsaveable;
void note_unsaveable(const std::string& text) {
    told_unsaveable.push_back(text);
}

// A folder that refuses the temporary file and a full disk lose the settings: the player is told
// once for the folder (each file there fails alike), and the file and its backup stay as they were.
TEST_F(ConfigFiles, SettingsThatCannotBeWrittenAreToldOnceForTheirFolder) {
    told_unsaveable.clear();
    // The handler is shared by the whole process and is taken out again with nullptr at the end.
    platform::set_unsaveable_settings_handler(&note_unsaveable);
    Config general("General", "general", false);
    add_general_options(general);
    Config sound("Sound", "sound", false);
    sound.add_bool_option("mute", "Mute", "", false);

    // No folder: the temporary file cannot be made.
    quorix::set_config_path(folder_ / "absent");
    // Three failed saves by two stores in one folder give a single message, and it names the file
    // that failed first.
    EXPECT_FALSE(general.save_config());
    EXPECT_FALSE(sound.save_config());
    EXPECT_FALSE(general.save_config());
    ASSERT_EQ(told_unsaveable.size(), 1u);
    EXPECT_NE(told_unsaveable[0].find("The settings cannot be saved in \"" + (folder_ / "absent").string() +
                                      "\": \"general.json\" could not be written (No such file or directory)"),
              std::string::npos)
        << told_unsaveable[0];

    // A full disk, in a folder of its own: told for that one too. Files of more than 64 bytes
    // cannot be written (the write fails as on a full disk, with EFBIG).
    const fs::path full = folder_ / "full";
    fs::create_directories(full);
    quorix::set_config_path(full);
    // This save has to succeed so that there is a file the failing one could harm.
    ASSERT_TRUE(general.save_config());
    const std::string before = read_text(full / "general.json");
    // The document takes 110 bytes, so a limit of 64 stops it partway through the temporary file.
    EXPECT_FALSE(quorix_testing::with_file_size_limit(64, [&] { return general.save_config(); }));
    EXPECT_EQ(read_text(full / "general.json"), before);
    EXPECT_FALSE(fs::exists(full / "general.json.temp"));
    ASSERT_EQ(told_unsaveable.size(), 2u);
    EXPECT_NE(
        told_unsaveable[1].find("in \"" + full.string() + "\": \"general.json\" could not be written (File too large)"),
        std::string::npos)
        << told_unsaveable[1];
    platform::set_unsaveable_settings_handler(nullptr);
}

// What this version does not understand survives its rewrites: a key it does not know is written
// back unchanged, and a value it cannot read (a choice it does not have) is replaced only after the
// file's own bytes were kept beside it, once.
TEST_F(ConfigFiles, WhatThisVersionDoesNotReadIsCarriedOrKeptBeforeTheFirstRewrite) {
    const fs::path main = folder_ / "general.json";
    const std::string original =
        R"({"debug_mode": true, "mode": "Sideways", "later_option": {"level": [1, 2.5, "x"]}})";
    write_text(main, original);
    Config store("General", "general", false);
    add_general_options(store);
    ASSERT_TRUE(store.load_config());
    EXPECT_EQ(store.get_option_value("mode"), ConfigValueVariant(std::uint32_t{1})); // the default
    // The values are 40 and then 41, so the second save has something new to write and the final
    // file shows which save came last.
    for (int save = 0; save < 2; ++save) {
        store.set_option_value("rumble_strength", 40.0 + save);
        ASSERT_TRUE(store.save_config());
    }
    EXPECT_EQ(read_text(folder_ / "general.json.kept1"), original);
    EXPECT_FALSE(fs::exists(folder_ / "general.json.kept2"));
    const nlohmann::json written = nlohmann::json::parse(read_text(main));
    EXPECT_EQ(written["later_option"], nlohmann::json::parse(R"({"level": [1, 2.5, "x"]})"));
    EXPECT_EQ(written["rumble_strength"], 41);
    // The unknown choice was read as the default, and the default is what gets written in its
    // place.
    EXPECT_EQ(written["mode"], "On");

    // Read again, the program's own file holds nothing it drops: no further copy.
    Config again("General", "general", false);
    add_general_options(again);
    ASSERT_TRUE(again.load_config());
    // The carried member is part of to_json, so the load finds nothing that a rewrite would drop.
    ASSERT_TRUE(again.save_config());
    EXPECT_FALSE(fs::exists(folder_ / "general.json.kept2"));
    EXPECT_EQ(nlohmann::json::parse(read_text(main))["later_option"], written["later_option"]);
}

// Collects the messages of the handler for changed files; it is cleared at the start of each
// round.
std::vector<std::string> told_changed;
void note_changed(const std::string& text) {
    told_changed.push_back(text);
}

// A settings file another program edits after the store read it: the next save keeps the edited
// file as a copy with its bytes, still writes the store's settings, and tells the player once.
// Also a file that holds a value this version cannot read, edited since: one copy serves both.
TEST_F(ConfigFiles, AFileEditedByAnotherProgramIsKeptAsACopyAndThePlayerToldOnce) {
    const fs::path main = folder_ / "general.json";
    platform::set_changed_settings_handler(&note_changed);
    // The first text is read in full. The second also makes the load ask for a copy before
    // writing, so two reasons for a copy meet in one save.
    for (const char* before : {R"({"debug_mode": false, "rumble_strength": 30})", R"({"mode": "Sideways"})"}) {
        SCOPED_TRACE(before);
        told_changed.clear();
        // Copies from the previous round would push this round's copy to a higher number.
        for (const char* beside : {".kept1", ".kept2"}) {
            fs::remove(main.string() + beside);
        }
        write_text(main, before);
        Config store("General", "general", false);
        add_general_options(store);
        ASSERT_TRUE(store.load_config());
        // Written after the load, so the store knows neither the 80 nor the new member.
        const std::string edited = R"({"rumble_strength": 80, "notes": "the player's own"})";
        write_text(main, edited);
        store.set_option_value("debug_mode", true);
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(store.save_config());
        // The second save finds the bytes the store itself wrote, so it makes no further copy and
        // sends no further message.
        ASSERT_TRUE(store.save_config());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read_text(main.string() + ".kept1"), edited);
        EXPECT_FALSE(fs::exists(main.string() + ".kept2"));
        const nlohmann::json written = nlohmann::json::parse(read_text(main));
        EXPECT_EQ(written["debug_mode"], true);
        // The store writes what it loaded, not the edited 80: 30 in the first round, and the
        // default 25 in the second, whose text lacks the member.
        EXPECT_EQ(written["rumble_strength"], nlohmann::json::parse(before).value("rumble_strength", 25));
        ASSERT_EQ(told_changed.size(), 1u);
        EXPECT_NE(told_changed[0].find("The settings file \"general.json\" was changed by another program while this "
                                       "one ran. The changed file is kept as \"general.json.kept1\" in \"" +
                                       folder_.string() + "\""),
                  std::string::npos)
            << told_changed[0];
    }
    platform::set_changed_settings_handler(nullptr);
}

// A FIFO in the file's place is never opened (a read would block) nor replaced, and a refused save
// leaves no temporary file behind.
TEST_F(ConfigFiles, AFifoInTheFilesPlaceGivesDefaultsAndASaveThatLeavesNoTemporaryFile) {
    const fs::path main = folder_ / "general.json";
    // Opening a pipe for reading waits until someone opens it for writing, so a store that tried
    // would hang the test here.
    ASSERT_EQ(::mkfifo(main.c_str(), 0600), 0);
    Config store("General", "general", false);
    add_general_options(store);
    (void)store.load_config();
    EXPECT_EQ(std::get<bool>(store.get_option_value("debug_mode")), false);
    EXPECT_FALSE(store.save_config());
    EXPECT_FALSE(fs::exists(folder_ / "general.json.temp"));
    // fs::status looks at the type without opening the pipe.
    EXPECT_EQ(fs::status(main).type(), fs::file_type::fifo);
}

// A FIFO at the backup's name is renamed aside, untouched, so that the save goes through and the
// previous file becomes the backup. One that cannot be renamed (every ".old" name is taken) fails
// the save, and the report names it.
TEST_F(ConfigFiles, AnObstacleAtTheBackupIsRenamedAsideOrNamed) {
    const fs::path main = folder_ / "general.json";
    const fs::path backup = folder_ / "general.json.bak";
    Config store("General", "general", false);
    add_general_options(store);
    write_text(main, R"({"debug_mode": true})");
    // Puts a pipe at the backup's name while the main file is a good one that the save wants to
    // move there.
    ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(store.save_config());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The backup of the settings file \"" + main.string() +
                       "\" was not a file (a named pipe was in its place). It has been renamed to \"" +
                       backup.string() + ".old\" so that the settings can be saved."),
              std::string::npos)
        << err;
    EXPECT_EQ(fs::status(folder_ / "general.json.bak.old").type(), fs::file_type::fifo);
    ASSERT_TRUE(fs::is_regular_file(backup)); // (reading a pipe would wait)
    EXPECT_EQ(read_text(backup), R"({"debug_mode": true})");
    // The store was never loaded, so it writes its defaults, while the true from the old file
    // lives on in the backup.
    EXPECT_EQ(read_text(main), kGeneralDefaults);

    told_unsaveable.clear();
    platform::set_unsaveable_settings_handler(&note_unsaveable);
    fs::remove(backup);
    // A folder with something in it cannot be removed by a plain remove, and the check on "inside"
    // shows that its content was left alone.
    fs::create_directories(backup / "inside");
    // The pipe renamed in the first half still holds ".old", and the loop takes ".old1" to
    // ".old99", so no name is free.
    for (int n = 1; n < 100; ++n) {
        write_text(folder_ / ("general.json.bak.old" + std::to_string(n)), "");
    }
    store.set_option_value("debug_mode", true);
    EXPECT_FALSE(store.save_config());
    platform::set_unsaveable_settings_handler(nullptr);
    ASSERT_EQ(told_unsaveable.size(), 1u);
    EXPECT_NE(told_unsaveable[0].find("The settings file \"" + backup.string() +
                                      "\" cannot be saved: it is not a file (a folder is in its place)."),
              std::string::npos)
        << told_unsaveable[0];
    EXPECT_TRUE(fs::is_directory(backup / "inside"));
    EXPECT_FALSE(fs::exists(folder_ / "general.json.temp"));
    // The change to true never reached the file.
    EXPECT_EQ(read_text(main), kGeneralDefaults);
}

// Traces one edit through a store with confirmation. Setting "a" reports Temporary and saving it
// reports Permanent; "b" stays silent because its temporary and applied values are equal.
TEST_F(ConfigFiles, ConfirmationStoreSaveAppliesOnlyChangedOptions) {
    Config store("Graphics", "graphics", true);
    store.add_bool_option("a", "A", "", false);
    store.add_bool_option("b", "B", "", false);
    std::vector<std::pair<std::string, OptionChangeContext>> calls;
    for (const char* id : {"a", "b"}) {
        // id is captured by value because the loop variable changes between the two callbacks,
        // while calls is shared by reference.
        store.set_option_change_callback(id, [&calls, id](ConfigValueVariant, ConfigValueVariant,
                                                          OptionChangeContext c) { calls.emplace_back(id, c); });
    }
    store.set_option_value("a", true);
    ASSERT_TRUE(store.save_config());
    EXPECT_FALSE(store.has_modified_options());
    EXPECT_EQ(store.get_option_value("a"), ConfigValueVariant(true));
    // After the save both maps agree, so the revert has nothing to report and the list of calls
    // stays at two.
    store.revert_temp_config();
    using C = OptionChangeContext;
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, C>>{{"a", C::Temporary}, {"a", C::Permanent}}));
    EXPECT_EQ(read_text(folder_ / "graphics.json"), "{\n    \"a\": true,\n    \"b\": false\n}");
}

TEST_F(ConfigFiles, ModFilesCarryTheModIdentityAndRefuseOtherMods) {
    // Each call builds a separate store whose level starts at 3, so a later value can only have
    // come from a file.
    auto make = [] {
        Config store;
        store.set_id("cool_mod");
        store.set_mod_version("1.2.3");
        store.add_number_option("level", "Level", "", 0, 10, 1, 0, false, 3);
        return store;
    };
    const fs::path file = folder_ / "mod_config" / "cool_mod.json";
    Config store = make();
    EXPECT_TRUE(store.load_config(make_mod_config_validator("cool_mod")));
    EXPECT_FALSE(fs::exists(file)); // a missing mod file writes nothing
    // A Number option holds a double, hence 5.0; precision 0 turns it into the 5 expected in the
    // file.
    store.set_option_value("level", 5.0);
    ASSERT_TRUE(store.save_config());
    EXPECT_EQ(read_text(file), "{\n"
                               "    \"mod_id\": \"cool_mod\",\n"
                               "    \"mod_version\": \"1.2.3\",\n"
                               "    \"quorix_version\": \"0.1.0-dev\",\n"
                               "    \"storage\": {\n"
                               "        \"level\": 5\n"
                               "    }\n"
                               "}");
    Config back = make();
    EXPECT_TRUE(back.load_config(make_mod_config_validator("cool_mod")));
    EXPECT_EQ(back.get_option_value("level"), ConfigValueVariant(5.0));

    // Another mod's id, a storage that is no object, and a missing id. The validator runs before
    // any value is stored, so a refused load leaves level at its default 3.
    for (const char* text : {R"({"mod_id": "other", "storage": {"level": 9}})",
                             R"({"mod_id": "cool_mod", "storage": [1]})", R"({"storage": {"level": 9}})"}) {
        write_text(file, text);
        Config refused = make();
        EXPECT_FALSE(refused.load_config(make_mod_config_validator("cool_mod"))) << text;
        EXPECT_EQ(refused.get_option_value("level"), ConfigValueVariant(3.0));
    }
}

TEST_F(ConfigFiles, IdsThatAreNoSafeFileNameTouchNoFile) {
    Config store;
    // The slash fails is_safe_file_component, so file_path is empty. The load then reads nothing
    // and succeeds with the defaults, while the save has no target and fails.
    store.set_id("../escape");
    store.add_bool_option("a", "A", "", true);
    EXPECT_TRUE(store.file_path().empty());
    EXPECT_TRUE(store.load_config());
    EXPECT_FALSE(store.save_config());
    EXPECT_FALSE(fs::exists(folder_ / "escape.json"));
    EXPECT_FALSE(is_safe_file_component(".."));
    EXPECT_FALSE(is_safe_file_component("a/b"));
    EXPECT_TRUE(is_safe_file_component("my-mod.v2_x"));
}

TEST_F(ConfigFiles, ModStoreFolderOverrideAndAnUnsetDataFolder) {
    Config store;
    store.set_id("m");
    EXPECT_EQ(store.file_path(), folder_ / "mod_config" / "m.json");
    // The override replaces the whole folder, with no "mod_config" added below it, and applies to
    // mod stores alone.
    store.set_mod_config_folder(folder_ / "elsewhere");
    EXPECT_EQ(store.file_path(), folder_ / "elsewhere" / "m.json");

    // With no data folder known, no store names a file (never one relative to the current directory).
    quorix::set_config_path({});
    Config tab("General", "general", false);
    Config mod;
    mod.set_id("m");
    EXPECT_TRUE(tab.file_path().empty());
    EXPECT_TRUE(mod.file_path().empty());
    // An empty path makes the save fail instead of writing to the current directory.
    EXPECT_FALSE(tab.save_config());
}

} // namespace
} // namespace quorix::config

namespace quorix::config {
namespace {

// A mod's file that holds a value this version cannot read keeps its own bytes before the first
// save replaces that value; a newer mod or program version alone needs no copy.
TEST_F(ConfigFiles, AModFileWithAValueThisVersionCannotReadIsKeptBeforeItsFirstRewrite) {
    const fs::path file = folder_ / "mod_config" / "cool_mod.json";
    const auto make = [] {
        Config store;
        store.set_id("cool_mod");
        store.set_mod_version("1.2.3");
        store.add_number_option("level", "Level", "", 0, 10, 1, 0, false, 3);
        return store;
    };
    // Only the versions and the unknown member "later" differ from what the store would write. The
    // check for lost values compares just the storage objects, and "later" is carried over.
    const std::string newer = R"({"mod_id": "cool_mod", "mod_version": "9.0.0", "quorix_version": "9.9.9",)"
                              R"( "storage": {"level": 4, "later": true}})";
    write_text(file, newer);
    Config first = make();
    ASSERT_TRUE(first.load_config(make_mod_config_validator("cool_mod")));
    ASSERT_TRUE(first.save_config());
    EXPECT_FALSE(fs::exists(folder_ / "mod_config" / "cool_mod.json.kept1"));

    // A string is no Number, so level is read as its default 3 and "high" would vanish at the next
    // save.
    const std::string unreadable = R"({"mod_id": "cool_mod", "storage": {"level": "high"}})";
    write_text(file, unreadable);
    Config second = make();
    ASSERT_TRUE(second.load_config(make_mod_config_validator("cool_mod")));
    EXPECT_EQ(second.get_option_value("level"), ConfigValueVariant(3.0));
    ASSERT_TRUE(second.save_config());
    // The second save shows that the copy is made once per load.
    ASSERT_TRUE(second.save_config());
    EXPECT_EQ(read_text(folder_ / "mod_config" / "cool_mod.json.kept1"), unreadable);
    EXPECT_FALSE(fs::exists(folder_ / "mod_config" / "cool_mod.json.kept2"));
}

// A settings file that is a link stays one through its saves, and a damaged one whose ".bad" name
// is taken (a folder there) is kept under the next free name before it is replaced.
TEST_F(ConfigFiles, ALinkedFileStaysALinkAndADamagedOneIsKeptBesideWhatTakesItsName) {
    fs::create_directories(folder_ / "synced");
    // The link's target does not exist yet. The load finds no file and writes the defaults, which
    // creates the target through the link.
    fs::create_symlink(folder_ / "synced" / "general.json", folder_ / "general.json");
    Config store("General", "general", false);
    add_general_options(store);
    ASSERT_TRUE(store.load_config());
    store.set_option_value("debug_mode", true);
    ASSERT_TRUE(store.save_config());
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder_ / "general.json")));
    EXPECT_NE(read_text(folder_ / "synced" / "general.json").find("\"debug_mode\": true"), std::string::npos);
    // The backup belongs beside the real file. The next check uses symlink_status so that even a
    // dangling link at the other place would be noticed.
    EXPECT_TRUE(fs::exists(folder_ / "synced" / "general.json.bak"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder_ / "general.json.bak")));

    told_unsaveable.clear();
    platform::set_unsaveable_settings_handler(&note_unsaveable);
    write_text(folder_ / "sound.json", "{ damaged");
    // A folder at the ".bad" name can be neither overwritten nor used, so the damaged file has to
    // go to ".bad1".
    fs::create_directories(folder_ / "sound.json.bad");
    Config sound("Sound", "sound", false);
    add_general_options(sound);
    ASSERT_TRUE(sound.load_config());
    sound.set_option_value("debug_mode", true);
    EXPECT_TRUE(sound.save_config());
    platform::set_unsaveable_settings_handler(nullptr);
    EXPECT_NE(read_text(folder_ / "sound.json").find("\"debug_mode\": true"), std::string::npos);
    EXPECT_EQ(read_text(folder_ / "sound.json.bad1"), "{ damaged");
    EXPECT_TRUE(fs::is_directory(folder_ / "sound.json.bad"));
    // Keeping the damaged file under another name is no failed save, so the handler hears nothing.
    EXPECT_TRUE(told_unsaveable.empty());
}

} // namespace
} // namespace quorix::config
