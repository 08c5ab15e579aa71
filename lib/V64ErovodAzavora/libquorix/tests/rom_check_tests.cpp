// The ROM check on a synthetic game: byte orders, result codes, short files, the stored copy.
#include "quorix/game_registry.h"
#include "quorix/paths.h"
#include "quorix/rom_store.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/rom_builder.h"
#include "quorix_testing/temp_config_dir.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using quorix::RomCheckResult;
using quorix_testing::read_file;
using quorix_testing::write_file;

constexpr const char* game_id = "test.synthetic.rom";
constexpr const char* header_name = "SYNTHETIC GAME"; // 14 bytes

const quorix_testing::RomBuilder& synthetic_rom() {
    static const quorix_testing::RomBuilder rom = [] {
        quorix_testing::RomBuilder b(0x2000);
        b.set_header_name(header_name);
        b.put_words(0x1000, {0x27BDFFE8u, 0xAFBF0014u, 0x03E00008u});
        return b;
    }();
    return rom;
}

class RomCheck : public ::testing::Test {
protected:
    void SetUp() override {
        static const bool registered = [] {
            quorix::GameEntry e;
            e.rom_hash = XXH3_64bits(synthetic_rom().big_endian().data(), synthetic_rom().size());
            e.internal_name = header_name;
            e.display_name = "Synthetic";
            e.game_id = game_id;
            e.save_type = 3;
            return quorix::register_game(e);
        }();
        ASSERT_TRUE(registered);
    }

    RomCheckResult select(const std::vector<std::uint8_t>& bytes) {
        write_file(dir.path() / "in.rom", bytes);
        return quorix::select_rom(dir.path() / "in.rom", game_id);
    }

    std::filesystem::path stored() const { return dir.path() / (std::string(game_id) + ".z64"); }

    quorix_testing::TempConfigDir dir;
};

TEST_F(RomCheck, AllThreeByteOrdersStoreTheSameBigEndianImage) {
    const auto& rom = synthetic_rom();
    for (const auto& image : {rom.big_endian(), rom.byte_swapped(), rom.word_swapped()}) {
        std::filesystem::remove(stored());
        ASSERT_EQ(select(image), RomCheckResult::Good);
        EXPECT_EQ(read_file(stored()), rom.big_endian());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / (std::string(game_id) + ".z64.temp")));
}

TEST_F(RomCheck, ResultCodesAndTheirTexts) {
    auto other_version = synthetic_rom();
    other_version.put_u32(0x1800, 1);
    auto other_game = synthetic_rom();
    other_game.set_header_name("ANOTHER GAME");

    EXPECT_EQ(quorix::select_rom(dir.path() / "missing.z64", game_id), RomCheckResult::FailedToOpen);
    EXPECT_EQ(quorix::select_rom(dir.path(), game_id), RomCheckResult::FailedToOpen); // a folder
    EXPECT_EQ(select({}), RomCheckResult::FailedToOpen);
    EXPECT_EQ(select({'P', 'K', 3, 4, 0, 0, 0, 0}), RomCheckResult::NotARom);
    EXPECT_EQ(select(other_game.big_endian()), RomCheckResult::IncorrectRom);
    EXPECT_EQ(select(other_version.word_swapped()), RomCheckResult::IncorrectVersion);
    EXPECT_EQ(quorix::select_rom(dir.path() / "missing.z64", "not.registered"), RomCheckResult::OtherError);
    EXPECT_FALSE(std::filesystem::exists(stored())); // nothing stored for any failure

    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::FailedToOpen), "Failed to open ROM file.");
    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::NotARom), "This is not a valid ROM file.");
    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::IncorrectRom), "This ROM is not the correct game.");
    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::NotYet), "This game isn't supported yet.");
    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::IncorrectVersion),
                 "This ROM is the correct game, but the wrong version.\nThis project requires the NTSC-U N64 "
                 "version of the game.");
    EXPECT_STREQ(quorix::rom_check_result_text(RomCheckResult::OtherError), "An unknown error has occurred.");
}

TEST_F(RomCheck, FilesOfOneTo45BytesAreRefused) {
    // Padded to 4, a file of up to 44 bytes is too short to hold the header name at 0x20; at 45
    // the padding byte stands where the name's last byte should be.
    const auto& rom = synthetic_rom();
    for (const auto& image : {rom.big_endian(), rom.byte_swapped(), rom.word_swapped()}) {
        for (std::size_t n = 1; n <= 45; ++n) {
            const RomCheckResult r = select(std::vector<std::uint8_t>(image.begin(), image.begin() + n));
            EXPECT_EQ(r, n <= 44 ? RomCheckResult::NotARom : RomCheckResult::IncorrectRom) << n;
        }
    }
    EXPECT_EQ(select(std::vector<std::uint8_t>(rom.big_endian().begin(), rom.big_endian().begin() + 46)),
              RomCheckResult::IncorrectVersion);
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

TEST_F(RomCheck, AStoredCopyThatCannotBeWrittenIsReportedWithItsReasonAndLeavesNoFile) {
    write_file(dir.path() / "in.rom", synthetic_rom().big_endian());
    const std::filesystem::path folder = dir.path() / "no" / "such" / "folder";
    quorix::set_config_path(folder);
    EXPECT_EQ(quorix::select_rom(dir.path() / "in.rom", game_id), RomCheckResult::NotStored);
    EXPECT_EQ(quorix::rom_check_message(RomCheckResult::NotStored),
              "The ROM could not be copied into the data folder. \"" +
                  (folder / (std::string(game_id) + ".z64")).string() +
                  "\" could not be written (No such file or directory).");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no"));
}

// With the supported image's size known, a copy of the game's image that is cut short or changed
// is told as such, not as another version.
TEST_F(RomCheck, ACutShortOrChangedCopyOfTheImageIsToldAsSuch) {
    constexpr const char* sized_id = "test.sized.rom";
    static const bool registered = [] {
        quorix::GameEntry e;
        e.rom_hash = XXH3_64bits(synthetic_rom().big_endian().data(), synthetic_rom().size());
        e.internal_name = header_name;
        e.rom_size = synthetic_rom().size();
        e.display_name = "Sized";
        e.game_id = sized_id;
        return quorix::register_game(e);
    }();
    ASSERT_TRUE(registered);
    const std::vector<std::uint8_t> whole = synthetic_rom().big_endian();
    std::vector<std::uint8_t> changed = whole;
    changed[0x1801] ^= 0x40;
    std::vector<std::uint8_t> longer = whole;
    longer.resize(whole.size() + 0x1000, 0xFF);
    const struct {
        std::vector<std::uint8_t> bytes;
        RomCheckResult result;
    } cases[] = {
        {std::vector<std::uint8_t>(whole.begin(), whole.begin() + 0x1800), RomCheckResult::CutShort},
        {std::vector<std::uint8_t>(whole.begin(), whole.end() - 4), RomCheckResult::CutShort}, // one word short
        {changed, RomCheckResult::Damaged},
        {longer, RomCheckResult::IncorrectVersion},
        {whole, RomCheckResult::Good},
    };
    for (const auto& c : cases) {
        write_file(dir.path() / "in.rom", c.bytes);
        EXPECT_EQ(quorix::select_rom(dir.path() / "in.rom", sized_id), c.result) << c.bytes.size();
    }
    EXPECT_NE(std::string(quorix::rom_check_result_text(RomCheckResult::CutShort)).find("too short"),
              std::string::npos);
    EXPECT_NE(std::string(quorix::rom_check_result_text(RomCheckResult::Damaged)).find("damaged"), std::string::npos);
}

TEST_F(RomCheck, PathsThatAreNoPlainFileAreAnsweredAtOnce) {
    const std::filesystem::path fifo = dir.path() / "pipe.z64";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A writer holds the pipe open, so that a reader that opened it would not wait forever.
    const int writer = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    const std::filesystem::path link = dir.path() / "link.z64";
    std::filesystem::create_symlink(fifo, link);

    struct Case {
        std::filesystem::path path;
        RomCheckResult expected;
    } cases[] = {
        {fifo, RomCheckResult::NotARom},
        {link, RomCheckResult::NotARom},            // the link's target counts
        {"/dev/null", RomCheckResult::NotARom},     // a device
        {dir.path(), RomCheckResult::FailedToOpen}, // a folder
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quorix::select_rom(c.path, game_id), c.expected) << c.path;
    }
    close(writer);
    EXPECT_FALSE(std::filesystem::exists(stored()));
}

class StoredRomPath : public RomCheck {
protected:
    void SetUp() override {
        RomCheck::SetUp();
        quorix_testing::reset_callback_log();
        const ErrorCallbackTable errors = quorix_testing::fake_error_callbacks();
        guestos::set_error_callbacks(&errors);
    }
    void TearDown() override { guestos::set_error_callbacks(nullptr); }

    // The texts shown, once there are at least `count`: the notice of a path set aside is shown
    // on a thread of its own and arrives a moment after the call.
    std::vector<std::string> messages(std::size_t count) { return quorix_testing::error_texts_when(count); }
    std::filesystem::path aside(const char* suffix = ".old") const {
        return dir.path() / (std::string(game_id) + ".z64" + suffix);
    }
};

TEST_F(StoredRomPath, AFolderInPlaceOfTheStoredRomIsRenamedAsideWithAMessage) {
    write_file(stored() / "keep.txt", {1, 2, 3});     // a folder that holds something
    EXPECT_NO_THROW(quorix::check_registered_roms()); // the runtime's start
    EXPECT_EQ(read_file(aside() / "keep.txt"), (std::vector<std::uint8_t>{1, 2, 3}));
    const std::vector<std::string> told = messages(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(stored().string()), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(aside().string()), std::string::npos) << told[0];

    // The next start finds nothing in the way, and a chosen ROM is stored afresh.
    EXPECT_FALSE(quorix::load_stored_rom(game_id));
    EXPECT_EQ(messages(1).size(), 1u);
    ASSERT_EQ(select(synthetic_rom().big_endian()), RomCheckResult::Good);
    EXPECT_EQ(read_file(stored()), synthetic_rom().big_endian());
}

TEST_F(StoredRomPath, AFolderInTheWayOfANewCopyMovesAsideWithoutOverwritingAnEarlierOne) {
    std::filesystem::create_directories(aside());
    write_file(stored() / "keep.txt", {7});
    ASSERT_EQ(select(synthetic_rom().byte_swapped()), RomCheckResult::Good);
    EXPECT_EQ(read_file(stored()), synthetic_rom().big_endian());
    EXPECT_EQ(read_file(aside(".old1") / "keep.txt"), std::vector<std::uint8_t>{7});
    EXPECT_EQ(messages(1).size(), 1u);

    // A pipe at the stored path is never opened at start either.
    std::filesystem::remove(stored());
    ASSERT_EQ(mkfifo(stored().c_str(), 0600), 0);
    EXPECT_FALSE(quorix::load_stored_rom(game_id));
    EXPECT_EQ(std::filesystem::status(aside(".old2")).type(), std::filesystem::file_type::fifo);
    // Its notice too, before the next test clears the log.
    EXPECT_EQ(messages(2).size(), 2u);
}

TEST_F(StoredRomPath, APipeAtTheTemporaryNameIsRenamedAsideAndTheCopyStored) {
    // Opened for writing, the pipe would wait for a reader for good.
    const std::filesystem::path temp = aside(".temp");
    ASSERT_EQ(mkfifo(temp.c_str(), 0600), 0);
    ASSERT_EQ(select(synthetic_rom().big_endian()), RomCheckResult::Good);
    EXPECT_EQ(read_file(stored()), synthetic_rom().big_endian());
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_EQ(std::filesystem::status(aside(".temp.old")).type(), std::filesystem::file_type::fifo);
    const std::vector<std::string> told = messages(1);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(temp.string() + "\" is not a file (a named pipe"), std::string::npos) << told[0];
}

// Makes `folder` read-only for this process alone: a read-only bind of it in a mount namespace of
// its own, which holds for root too (a folder's mode does not). False when the host allows neither
// that nor a user namespace to make it in.
bool bind_read_only(const std::filesystem::path& folder) {
    if (unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            return false;
        }
        std::ofstream("/proc/self/setgroups") << "deny";
        std::ofstream("/proc/self/uid_map") << uid << ' ' << uid << " 1";
        std::ofstream("/proc/self/gid_map") << gid << ' ' << gid << " 1";
    }
    return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

// Where no copy is stored, a data folder that refuses every removal (read-only, or a file in its
// place) is no stored copy that "could not be removed": the check says nothing. A copy that is
// there and fails its check is still named when it cannot be removed.
TEST_F(RomCheck, WithoutAStoredCopyAnUnwritableDataFolderIsNotToldAsOne) {
    const quorix::GameEntry& entry = *quorix::find_game(game_id);
    const std::filesystem::path not_a_folder = dir.path() / "data-file";
    write_file(not_a_folder, {'n', 'o', 't', 'e', 's'});
    const auto file_run = quorix_testing::run_in_child([&] {
        quorix::set_config_path(not_a_folder);
        std::printf("valid %d\n", quorix::check_stored_rom(entry) ? 1 : 0);
    });
    EXPECT_EQ(file_run.out, "valid 0\n") << file_run.err;
    EXPECT_EQ(file_run.err.find("stored copy"), std::string::npos) << file_run.err;
    EXPECT_EQ(read_file(not_a_folder), (std::vector<std::uint8_t>{'n', 'o', 't', 'e', 's'}));

    const std::filesystem::path data = dir.path() / "read-only";
    const std::filesystem::path copy = data / (std::string(game_id) + ".z64");
    std::filesystem::create_directories(data);
    for (const bool damaged_copy : {false, true}) {
        if (damaged_copy) {
            write_file(copy, {1, 2, 3, 4});
        }
        const auto run = quorix_testing::run_in_child([&] {
            if (!bind_read_only(data)) {
                std::printf("no read-only bind\n");
                return;
            }
            quorix::set_config_path(data);
            std::printf("valid %d\n", quorix::check_stored_rom(entry) ? 1 : 0);
        });
        if (run.out == "no read-only bind\n") {
            GTEST_SKIP() << "this host allows no read-only bind";
        }
        EXPECT_EQ(run.out, "valid 0\n") << run.err;
        if (damaged_copy) {
            EXPECT_NE(run.err.find("The stored copy of the ROM \"" + copy.string() +
                                   "\" does not match the game and could not be removed (Read-only file system)"),
                      std::string::npos)
                << run.err;
            EXPECT_EQ(read_file(copy), (std::vector<std::uint8_t>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(run.err.find("stored copy"), std::string::npos) << run.err;
        }
    }
}

TEST_F(RomCheck, StoredCopyIsCheckedLoadedAndDeletedWhenInvalid) {
    const quorix::GameEntry& entry = *quorix::find_game(game_id);
    EXPECT_FALSE(quorix::check_stored_rom(entry)); // missing
    ASSERT_EQ(select(synthetic_rom().byte_swapped()), RomCheckResult::Good);
    EXPECT_TRUE(quorix::check_stored_rom(entry));
    quorix::check_registered_roms();
    EXPECT_TRUE(quorix::is_rom_valid(game_id));
    EXPECT_FALSE(quorix::is_rom_valid("not.registered"));

    ASSERT_TRUE(quorix::load_stored_rom(game_id));
    const auto rom = quorix::get_rom();
    EXPECT_TRUE(
        std::equal(rom.begin(), rom.end(), synthetic_rom().big_endian().begin(), synthetic_rom().big_endian().end()));

    auto damaged = synthetic_rom().big_endian();
    damaged[0x1500] ^= 1;
    write_file(stored(), damaged);
    EXPECT_FALSE(quorix::load_stored_rom(game_id));
    EXPECT_FALSE(std::filesystem::exists(stored()));
    EXPECT_FALSE(quorix::load_stored_rom("not.registered"));
}

TEST_F(RomCheck, RegistrationKeepsTheFirstEntryAndRefusesAnEmptyDisplayName) {
    quorix::GameEntry again;
    again.game_id = game_id;
    again.display_name = "Second";
    EXPECT_TRUE(quorix::register_game(again));
    EXPECT_EQ(quorix::find_game(game_id)->display_name, "Synthetic");

    const auto result = quorix_testing::run_in_child([] {
        quorix::GameEntry nameless;
        nameless.game_id = "nameless";
        quorix::register_game(nameless);
    });
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.err.find("Game display name was not set."), std::string::npos);
    EXPECT_NE(result.err.find("register_game"), std::string::npos);
}

} // namespace
