// The controls file, the crash-safe JSON files and controller identities.
#include "test_support.h"

#include "platform/files.h"
#include "platform/json_reading.h"
#include "platform/json_writing.h"

#include <nlohmann/json.hpp>

#include <map>

#define XXH_INLINE_ALL
#include <xxhash.h>

#ifdef __linux__
#include "quorix_testing/file_size_limit.h"

#include <sys/stat.h>
#endif

namespace {

using namespace quorixinput;
using nlohmann::json;
using quorixinput_test::InputTest;
using quorixinput_test::read_file;
using quorixinput_test::TempDir;
using quorixinput_test::write_file;

class ControlsFile : public InputTest {
protected:
    TempDir dir;
    std::filesystem::path path = dir.file("controls.json");

    static ControllerGuid guid(std::string serial, std::uint32_t vendor) {
        ControllerGuid g;
        g.serial = std::move(serial);
        g.vendor = vendor;
        g.product = 2;
        g.version = 3;
        g.crc16 = 4;
        g.key = compute_controller_key(g);
        return g;
    }
};

TEST_F(ControlsFile, MissingOrCorruptFileGivesDefaults) {
    for (const char* contents : {static_cast<const char*>(nullptr), "{ \"version\": 3, \"profiles\": [ "}) {
        reset_input_state();
        if (contents) {
            write_file(path, contents);
        }
        EXPECT_FALSE(load_input_profiles(path));
        EXPECT_EQ(get_sp_keyboard_profile(), 0);
        EXPECT_EQ(get_sp_controller_profile(), 1);
        EXPECT_EQ(read_input_binding(0, GameInput::A, 0), (InputField{1, 44}));
        EXPECT_EQ(read_input_binding(1, GameInput::C_UP, 1), (InputField{3, 8}));
    }
    // The corrupt file is kept aside as it was, where no later save replaces it.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(read_file(path.string() + ".bad"), "{ \"version\": 3, \"profiles\": [ ");
}

TEST_F(ControlsFile, SaveAndLoadRoundTrip) {
    load_input_profiles(path);
    const int custom = add_input_profile("my_pad", "My Pad", DeviceType::Controller, true);
    set_input_binding(custom, GameInput::Z, 1, {4, -6});
    set_input_binding(0, GameInput::START, 1, {1, 7});
    assign_controller_profile(guid("S1", 1), custom);
    assign_controller_profile(guid("", 9), 1);
    assign_controller_profile(guid("", 10), -1); // no profile: not written
    ASSERT_TRUE(save_input_profiles(path));

    const std::vector<InputProfile> before = get_input_profiles();
    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    const std::vector<InputProfile> after = get_input_profiles();
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].key, after[i].key);
        EXPECT_EQ(before[i].name, after[i].name);
        EXPECT_EQ(before[i].device, after[i].device);
        EXPECT_EQ(before[i].custom, after[i].custom);
        EXPECT_EQ(before[i].bindings, after[i].bindings) << before[i].key;
    }
    EXPECT_EQ(get_custom_profiles(DeviceType::Controller), std::vector<int>{custom});
    const auto associations = get_controller_associations();
    ASSERT_EQ(associations.size(), 2u);
    EXPECT_EQ(associations[0].guid, guid("S1", 1));
    EXPECT_EQ(associations[0].profile, custom);
    EXPECT_EQ(associations[1].profile, 1);

    const json written = json::parse(read_file(path));
    EXPECT_EQ(written["version"], 3);
    EXPECT_EQ(written["profiles"][0]["device"], "Keyboard");
    EXPECT_EQ(written["profiles"][2]["mappings"]["Z"][1], (json{{"input_type", 4}, {"input_id", -6}}));
    EXPECT_EQ(written["profiles"][2]["mappings"]["A"][1], (json{{"input_type", 0}, {"input_id", 0}}));
    EXPECT_FALSE(written["controllers"][0]["guid"].contains("key"));
    EXPECT_EQ(written["controllers"][0]["profile"], "my_pad");
}

TEST_F(ControlsFile, LoadRulesForEntries) {
    const json file = {
        {"version", 1},
        {"profiles", json::array({
                         {{"key", "mouse_pad"},
                          {"name", "Mouse"},
                          {"device", "Mouse"},
                          {"custom", true},
                          {"mappings",
                           {{"A", json::array({{{"input_type", 3}, {"input_id", 7}}})},
                            {"B", json::array({{{"input_type", 7}, {"input_id", true}},
                                               {{"input_type", "x"}, {"input_id", 1}}})}}}},
                         {{"key", "no_maps"}, {"name", "No maps"}, {"device", "Keyboard"}},
                         {{"key", ""}, {"name", "Empty key"}, {"device", "Keyboard"}},
                         {{"key", "no_device"}, {"name", "No device"}},
                         {{"key", 5}, {"name", "Bad key"}, {"device", "Keyboard"}},
                         "not an object",
                     })},
        {"controllers",
         json::array({
             {{"guid", {{"serial", "A"}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}}},
              {"profile", "mouse_pad"}},
             {{"guid", {{"serial", "B"}, {"vendor", 5}, {"product", 2}, {"version", 3}}}, {"profile", "mouse_pad"}},
             {{"guid", {{"serial", "C"}, {"vendor", 6}, {"product", 2}, {"version", 3}, {"crc16", 4}}},
              {"profile", "missing"}},
             {{"guid", "text"}, {"profile", "mouse_pad"}},
         })},
    };
    write_file(path, file.dump());
    ASSERT_TRUE(load_input_profiles(path));

    // keyboard_sp is absent from the file: it keeps all 48 bindings empty.
    ProfileBindings bindings;
    ASSERT_TRUE(copy_profile_bindings(get_sp_keyboard_profile(), bindings));
    EXPECT_EQ(bindings, ProfileBindings{});

    const int pad = find_input_profile("mouse_pad");
    ASSERT_GE(pad, 0);
    EXPECT_EQ(get_custom_profiles(DeviceType::Controller), std::vector<int>{pad});
    EXPECT_EQ(read_input_binding(pad, GameInput::A, 0), (InputField{3, 7}));
    EXPECT_EQ(read_input_binding(pad, GameInput::A, 1), InputField{}); // one-element array
    EXPECT_EQ(read_input_binding(pad, GameInput::B, 0), (InputField{7, 1}));
    EXPECT_EQ(read_input_binding(pad, GameInput::B, 1), InputField{});            // malformed binding skipped
    EXPECT_EQ(read_input_binding(pad, GameInput::C_LEFT, 1), (InputField{3, 3})); // missing: defaults

    const int no_maps = find_input_profile("no_maps");
    ASSERT_GE(no_maps, 0);
    EXPECT_EQ(read_input_binding(no_maps, GameInput::A, 0), (InputField{1, 44}));
    EXPECT_EQ(find_input_profile(""), -1);
    EXPECT_EQ(find_input_profile("no_device"), -1);
    EXPECT_EQ(get_profile_count(), 4);

    const auto associations = get_controller_associations();
    ASSERT_EQ(associations.size(), 1u);
    EXPECT_EQ(associations[0].guid.serial, "A");
    EXPECT_EQ(associations[0].guid.key, compute_controller_key(associations[0].guid));
}

TEST_F(ControlsFile, LegacyLayout) {
    write_file(path, json{{"keyboard", {{"A", json::array({{{"input_type", 1}, {"input_id", 30}}})}}}}.dump());
    ASSERT_TRUE(load_input_profiles(path));
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::A, 0), (InputField{1, 30}));
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::B, 0), (InputField{1, 225}));
    EXPECT_EQ(read_input_binding(get_sp_controller_profile(), GameInput::C_RIGHT, 1), (InputField{3, 1}));
}

TEST_F(ControlsFile, BackupIsReadWhenTheFileIsDamaged) {
    EXPECT_TRUE(write_json_with_backup(path, json{{"n", 1}}));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak"));
    EXPECT_TRUE(write_json_with_backup(path, json{{"n", 2}}));
    EXPECT_EQ(json::parse(read_file(path.string() + ".bak"))["n"], 1);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".temp"));
    EXPECT_NE(read_file(path).find("    \"n\": 2"), std::string::npos); // four-space indent

    json value;
    write_file(path, "{\"n\": 3} trailing garbage");
    ASSERT_TRUE(read_json_with_backup(path, value));
    EXPECT_EQ(value["n"], 3);
    write_file(path, "{\"n\": ");
    ASSERT_TRUE(read_json_with_backup(path, value));
    EXPECT_EQ(value["n"], 1);
    std::filesystem::remove(path.string() + ".bak");
    EXPECT_FALSE(read_json_with_backup(path, value));
}

TEST_F(ControlsFile, FailedWriteKeepsTheGoodFile) {
    ASSERT_TRUE(write_json_with_backup(path, json{{"n", 1}}));
    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(path.string() + ".temp");
    EXPECT_FALSE(write_json_with_backup(path, json{{"n", 2}}));
    EXPECT_EQ(json::parse(read_file(path))["n"], 1);
#ifdef __linux__
    // A full disk: every write fails, and the good file stays.
    std::filesystem::remove(path.string() + ".temp");
    EXPECT_FALSE(quorix_testing::with_file_size_limit(4096, [&] {
        return write_json_with_backup(path, json{{"n", std::string(100000, 'x')}});
    }));
    EXPECT_EQ(json::parse(read_file(path))["n"], 1);
#endif
}

#ifdef __linux__
// A FIFO in the file's place is never opened (a read would block until a writer came) nor replaced; the
// backup still serves, and a refused write leaves no temporary file.
TEST_F(ControlsFile, AFifoInTheFilesPlaceIsNeitherOpenedNorReplaced) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    json value;
    EXPECT_FALSE(read_json_with_backup(path, value));
    EXPECT_FALSE(load_input_profiles(path));
    write_file(path.string() + ".bak", "{\"n\": 4}");
    ASSERT_TRUE(read_json_with_backup(path, value));
    EXPECT_EQ(value["n"], 4);
    EXPECT_FALSE(write_json_with_backup(path, json{{"n", 5}}));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".temp"));
    EXPECT_EQ(std::filesystem::status(path).type(), std::filesystem::file_type::fifo);
}

// A FIFO or a folder at the backup's name is renamed aside, untouched, so that the write goes
// through and the previous file becomes the backup.
TEST_F(ControlsFile, AnObstacleAtTheBackupIsRenamedAsideAndTheWriteGoesThrough) {
    const std::string backup = path.string() + ".bak";
    for (const bool pipe : {true, false}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        ASSERT_TRUE(write_json_with_backup(path, json{{"n", 1}}));
        std::filesystem::remove(backup);
        if (pipe) {
            ASSERT_EQ(::mkfifo(backup.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directories(backup + "/inside");
        }
        testing::internal::CaptureStderr();
        EXPECT_TRUE(write_json_with_backup(path, json{{"n", 2}}));
        const std::string err = testing::internal::GetCapturedStderr();
        const std::string aside = backup + (pipe ? ".old" : ".old1");
        EXPECT_NE(err.find("The backup of the settings file \"" + path.string() + "\" was not a file (" +
                           (pipe ? "a named pipe" : "a folder") + " was in its place). It has been renamed to \"" +
                           aside + "\""),
                  std::string::npos)
            << err;
        EXPECT_EQ(json::parse(read_file(path))["n"], 2);
        ASSERT_TRUE(std::filesystem::is_regular_file(backup)); // (reading a pipe would wait)
        EXPECT_EQ(json::parse(read_file(backup))["n"], 1);
        EXPECT_EQ(std::filesystem::status(aside).type(),
                  pipe ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
    }
}
#endif

// A newer version's file: what this version does not have (members, profile fields, inputs,
// controller fields) is written back unchanged, and before the first rewrite drops the rest (its
// version number) the file's own bytes are kept beside it, once.
TEST_F(ControlsFile, ANewerFilesOwnBytesAreKeptAndWhatItAddsIsCarriedThrough) {
    const json guid_a = {{"serial", "A"}, {"vendor", 1}, {"product", 2}, {"version", 3}, {"crc16", 4}, {"bus", "usb"}};
    const json file = {
        {"version", 4},
        {"layouts", json::array({"split"})},
        {"profiles", json::array({{{"key", "keyboard_sp"},
                                   {"name", "Keyboard"},
                                   {"device", "Keyboard"},
                                   {"colour", "red"},
                                   {"mappings",
                                    {{"A", json::array({{{"input_type", 1}, {"input_id", 30}}})},
                                     {"TILT", json::array({{{"input_type", 9}, {"input_id", 2}}})}}}}})},
        {"controllers", json::array({{{"guid", guid_a}, {"profile", "keyboard_sp"}, {"player", 2}}})},
    };
    const std::string original = file.dump(2);
    write_file(path, original);
    ASSERT_TRUE(load_input_profiles(path));
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::A, 0), (InputField{1, 30}));
    set_input_binding(get_sp_keyboard_profile(), GameInput::B, 0, {1, 5});
    ASSERT_TRUE(save_input_profiles(path));
    ASSERT_TRUE(save_input_profiles(path));
    EXPECT_EQ(read_file(path.string() + ".kept1"), original);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".kept2"));

    const json written = json::parse(read_file(path));
    EXPECT_EQ(written["version"], 3);
    EXPECT_EQ(written["layouts"], file["layouts"]);
    const json& profile = written["profiles"][0];
    ASSERT_EQ(profile["key"], "keyboard_sp");
    EXPECT_EQ(profile["colour"], "red");
    EXPECT_EQ(profile["mappings"]["TILT"], file["profiles"][0]["mappings"]["TILT"]);
    EXPECT_EQ(profile["mappings"]["B"][0], (json{{"input_type", 1}, {"input_id", 5}}));
    ASSERT_EQ(written["controllers"].size(), 1u);
    EXPECT_EQ(written["controllers"][0]["player"], 2);
    EXPECT_EQ(written["controllers"][0]["guid"], guid_a);

    // This version's own file, read again, drops nothing: no further copy, the fields still there.
    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    ASSERT_TRUE(save_input_profiles(path));
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".kept2"));
    EXPECT_EQ(json::parse(read_file(path)), written);
}

std::vector<std::string> told_changed;
void remember_changed(const std::string& text) {
    told_changed.push_back(text);
}

// A controls file edited by another program after the load: the next save keeps the edited file as
// a copy with its bytes, writes the profiles as the program has them, and tells the player once.
TEST_F(ControlsFile, AFileEditedByAnotherProgramIsKeptAsACopyAndThePlayerToldOnce) {
    load_input_profiles(path);
    ASSERT_TRUE(save_input_profiles(path));
    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    const std::string edited = R"({"version": 3, "profiles": [], "notes": "the player's own"})";
    write_file(path, edited);
    set_input_binding(get_sp_keyboard_profile(), GameInput::A, 0, {input_type_keyboard, 9});
    told_changed.clear();
    platform::set_changed_settings_handler(&remember_changed);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(save_input_profiles(path));
    set_input_binding(get_sp_keyboard_profile(), GameInput::A, 0, {input_type_keyboard, 10});
    ASSERT_TRUE(save_input_profiles(path));
    testing::internal::GetCapturedStderr();
    platform::set_changed_settings_handler(nullptr);
    EXPECT_EQ(read_file(path.string() + ".kept1"), edited);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".kept2"));
    EXPECT_EQ(json::parse(read_file(path))["profiles"][0]["mappings"]["A"][0]["input_id"], 10);
    ASSERT_EQ(told_changed.size(), 1u);
    EXPECT_NE(told_changed[0].find("The controls file \"controls.json\" was changed by another program while this one "
                                   "ran. The changed file is kept as \"controls.json.kept1\" in \"" +
                                   path.parent_path().string() + "\""),
              std::string::npos)
        << told_changed[0];
}

TEST_F(ControlsFile, ControllerIdentities) {
    const ControllerGuid none = get_controller_guid(nullptr);
    EXPECT_EQ(none, ControllerGuid{});
    EXPECT_EQ(get_controller_profile(nullptr), -1);
    const std::uint8_t zeros[16] = {};
    EXPECT_EQ(compute_controller_key(ControllerGuid{}), XXH3_64bits_withSeed(zeros, sizeof zeros, 0));
    EXPECT_NE(compute_controller_key(ControllerGuid{}), 0u);
    EXPECT_EQ(get_controller_profile_key(guid("AB", 1118)), "SERIAL_AB_VID_1118_PID_2_VERSION_3_CRC16_4");

    // Two controllers of one model share one association.
    load_input_profiles(path);
    const int first = get_or_create_controller_profile(guid("S1", 7));
    EXPECT_EQ(get_profile_name(first), "Controller");
    EXPECT_EQ(read_input_binding(first, GameInput::C_UP, 0), (InputField{4, -4}));
    EXPECT_EQ(assign_controller_profile(guid("S1", 7), first), 0);
    EXPECT_EQ(find_controller_entry(guid("S2", 7)), 0);
    EXPECT_EQ(assign_controller_profile(guid("S2", 7), 1), 0);
    EXPECT_EQ(get_controller_associations()[0].profile, 1);
}

} // namespace

// Many profiles: the file the save writes is one the next start reads (without spaces once the
// indented text would pass the readers' limit), and saved again unchanged it keeps its bytes.
TEST_F(ControlsFile, TwoThousandProfilesSurviveARewriteAndARestartByteForByte) {
    load_input_profiles(path);
    for (int i = 0; i < 2000; ++i) {
        const int profile = add_input_profile("pad_" + std::to_string(i), "Pad " + std::to_string(i),
                                              i % 2 ? DeviceType::Controller : DeviceType::Keyboard, true);
        set_input_binding(profile, GameInput::A, 0, {1, i});
    }
    ASSERT_TRUE(save_input_profiles(path));
    const std::string first = read_file(path);
    EXPECT_LE(first.size(), platform::json_file_limit);

    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    EXPECT_EQ(get_profile_count(), 2002);
    EXPECT_EQ(read_input_binding(find_input_profile("pad_1999"), GameInput::A, 0), (InputField{1, 1999}));
    ASSERT_TRUE(save_input_profiles(path));
    EXPECT_TRUE(read_file(path) == first);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".bak")) << "nothing was written";
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".kept1"));
}

namespace {

std::vector<std::string> told_texts;
void remember_told(const std::string& text) {
    told_texts.push_back(text);
}

// Every binding of every profile, by key.
std::map<std::string, InputProfile> profiles_by_key() {
    std::map<std::string, InputProfile> out;
    for (const InputProfile& p : get_input_profiles()) {
        out[p.key] = p;
    }
    return out;
}

bool same_profiles(const std::map<std::string, InputProfile>& a, const std::map<std::string, InputProfile>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (const auto& [key, p] : a) {
        const auto it = b.find(key);
        if (it == b.end() || it->second.name != p.name || it->second.device != p.device ||
            it->second.custom != p.custom || it->second.bindings != p.bindings) {
            return false;
        }
    }
    return true;
}

} // namespace

// A table that cannot be written in full within the readers' limit is written short: each input whose
// bindings are what the reader fills in by itself is left out (and a profile's mappings when that is
// all of them); read back, every binding of every profile is the same.
TEST_F(ControlsFile, ProfilesTooManyToWriteInFullAreWrittenShortAndReadBackTheSame) {
    load_input_profiles(path);
    for (int i = 0; i < 5000; ++i) {
        const DeviceType device = i % 3 ? DeviceType::Keyboard : DeviceType::Controller;
        const int profile = add_input_profile("pad_" + std::to_string(i), "Pad " + std::to_string(i), device, true);
        reset_profile_bindings(profile, device);
    }
    // Changes of every kind a short entry must keep: a new binding, a second slot emptied, a slot
    // filled where the defaults have none, a profile cleared whole.
    const int changed = find_input_profile("pad_0"); // a controller profile
    set_input_binding(changed, GameInput::A, 0, {input_type_keyboard, 9});
    set_input_binding(changed, GameInput::C_UP, 1, {});
    set_input_binding(changed, GameInput::TAB_RIGHT_MENU, 1, {input_type_keyboard, 10});
    for (std::uint32_t i = 0; i < game_input_count; ++i) {
        clear_input_bindings(find_input_profile("pad_3"), static_cast<GameInput>(i));
    }
    const auto before = profiles_by_key();
    ASSERT_TRUE(save_input_profiles(path));
    const std::string text = read_file(path);
    EXPECT_LE(text.size(), platform::json_file_limit);
    const json written = json::parse(text);
    for (const json& entry : written["profiles"]) {
        if (entry["key"] == "pad_2") {
            EXPECT_FALSE(entry.contains("mappings")) << entry;
        }
        if (entry["key"] == "pad_0") {
            EXPECT_EQ(entry["mappings"].size(), 3u) << entry;
        }
    }

    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    EXPECT_TRUE(same_profiles(profiles_by_key(), before));
}

// Profiles that would not fit even written short are not written: the file keeps its bytes, and the
// player is told, again for each table that cannot be kept (a change made since), once for the same.
TEST_F(ControlsFile, ProfilesTooManyToReadBackAreNotWrittenAndTheFileKeepsItsBytes) {
    load_input_profiles(path);
    ASSERT_TRUE(save_input_profiles(path));
    const std::string before = read_file(path);
    for (int i = 0; i < 6000; ++i) {
        const int profile = add_input_profile("pad_" + std::to_string(i), "Pad", DeviceType::Keyboard, true);
        for (std::uint32_t input = 0; input < game_input_count; ++input) {
            set_input_binding(profile, static_cast<GameInput>(input), 0, {input_type_keyboard, 100});
        }
    }
    told_texts.clear();
    platform::set_unsaveable_settings_handler(&remember_told);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_input_profiles(path));
    EXPECT_FALSE(save_input_profiles(path));
    set_input_binding(0, GameInput::A, 0, {input_type_keyboard, 5});
    EXPECT_FALSE(save_input_profiles(path));
    const std::string message = testing::internal::GetCapturedStderr();
    platform::set_unsaveable_settings_handler(nullptr);
    EXPECT_NE(message.find("\"controls.json\" would be larger than 8 MiB"), std::string::npos) << message;
    ASSERT_EQ(told_texts.size(), 2u) << "told for the first table and for the changed one";
    EXPECT_EQ(told_texts[0], told_texts[1]);
    EXPECT_TRUE(read_file(path) == before);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".temp"));
}

// A save of the profiles the file holds writes nothing; a change of the profiles, or of the file
// since it was read or written, is written.
TEST_F(ControlsFile, OnlyASaveThatChangesTheFileWritesIt) {
    load_input_profiles(path);
    ASSERT_TRUE(save_input_profiles(path)); // no file yet: written
    const std::string first = read_file(path);
    const auto written_again = [&] {
        std::filesystem::remove(path.string() + ".bak");
        EXPECT_TRUE(save_input_profiles(path));
        return std::filesystem::exists(path.string() + ".bak");
    };
    EXPECT_FALSE(written_again()) << "the same profiles";
    reset_input_state();
    ASSERT_TRUE(load_input_profiles(path));
    EXPECT_FALSE(written_again()) << "the profiles just read";
    set_input_binding(get_sp_keyboard_profile(), GameInput::A, 0, {input_type_keyboard, 7});
    EXPECT_TRUE(written_again()) << "a changed binding";
    write_file(path, first + "\n"); // the file changed by something else
    EXPECT_TRUE(written_again()) << "a file changed since";
    EXPECT_EQ(read_input_binding(get_sp_keyboard_profile(), GameInput::A, 0), (InputField{input_type_keyboard, 7}));
    EXPECT_EQ(json::parse(read_file(path))["profiles"][0]["mappings"]["A"][0]["input_id"], 7);
}

// A name or a controller's serial that is not UTF-8 (SDL hands the serial over as it finds it) is
// written with the bad bytes replaced; the save neither throws nor leaves its temporary file.
TEST_F(ControlsFile, NamesAndSerialsThatAreNotUtf8AreWrittenWithTheBadBytesReplaced) {
    load_input_profiles(path);
    const int profile = add_input_profile("odd", "Caf\xe9", DeviceType::Controller, true);
    assign_controller_profile(guid("S\xff\xfe", 9), profile);
    bool saved = false;
    EXPECT_NO_THROW(saved = save_input_profiles(path));
    EXPECT_TRUE(saved);
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".temp"));
    const json written = json::parse(read_file(path));
    EXPECT_EQ(written["profiles"].back()["name"], "Caf\xef\xbf\xbd");
    EXPECT_EQ(written["controllers"].back()["guid"]["serial"], "S\xef\xbf\xbd\xef\xbf\xbd");
    reset_input_state();
    EXPECT_NO_THROW(load_input_profiles(path));
    EXPECT_GE(find_input_profile("odd"), 0);
}

// A file refused for its size (and its backup, refused alike) keeps its bytes: it is kept aside
// whole, and the next save writes beside it.
TEST_F(ControlsFile, AFileRefusedForItsSizeKeepsItsBytes) {
    const std::string large = R"({"version": 3, "pad": ")" + std::string(platform::json_file_limit, ' ') + "\"}";
    write_file(path, large);
    write_file(path.string() + ".bak", large);
    EXPECT_FALSE(load_input_profiles(path));
    EXPECT_TRUE(read_file(path.string() + ".bad") == large);
    ASSERT_TRUE(save_input_profiles(path));
    EXPECT_TRUE(read_file(path.string() + ".bad") == large);
    EXPECT_TRUE(read_file(path.string() + ".bak") == large);
    reset_input_state();
    EXPECT_TRUE(load_input_profiles(path));
}
