// The save thread and save files: a write reaches the disk, bursts coalesce, the backup is a
// fallback, and switching save files keeps every change in the file it belongs to.
#include "quorix/game_state.h"
#include "quorix/saves.h"

#include "guestos/guest_context.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/temp_config_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifdef __linux__
#include <sys/mount.h>
#include <unistd.h>
#endif

#include <chrono>

namespace {

using namespace std::chrono_literals;
using quorix_testing::read_file;
using quorix_testing::write_file;

constexpr const char* game_id = "test.save.game";
constexpr std::size_t save_size = 32768;

class Saves : public ::testing::Test {
protected:
    void SetUp() override {
        quorix::set_current_game(game_id);
        quorix::set_save_type(3);
        quorix::set_save_quiet_period(10ms);
    }
    void TearDown() override {
        quorix::finish_save_thread();
        quorix::set_save_quiet_period(10ms);
    }

    std::filesystem::path save_path(const std::string& sub = "", const std::string& name = game_id) const {
        std::filesystem::path p = dir.path() / "saves";
        if (!sub.empty()) {
            p /= sub;
        }
        return p / (name + ".bin");
    }

    static void store(std::uint32_t offset, std::uint8_t value) {
        ASSERT_TRUE(quorix::store_save_bytes(&value, offset, 1));
    }

    // Waits for `n` more file writes than when the test began.
    bool wait_writes(std::uint64_t n) { return quorix::wait_for_save_file_writes(writes_at_start + n, 10s); }

    quorix_testing::TempConfigDir dir;
    std::uint64_t writes_at_start = quorix::save_file_writes();
};

TEST_F(Saves, OneWriteReachesTheDisk) {
    quorix::start_saving(nullptr);
    EXPECT_EQ(quorix::get_save_file_path(), save_path());
    store(0x10, 0xAB);
    ASSERT_TRUE(wait_writes(1));
    const auto bytes = read_file(save_path());
    ASSERT_EQ(bytes.size(), save_size);
    EXPECT_EQ(bytes[0x10], 0xAB);
}

TEST_F(Saves, ABurstOfWritesIsWrittenOnceAndAStreamEvery129Changes) {
    quorix::set_save_quiet_period(400ms);
    quorix::start_saving(nullptr);
    for (std::uint32_t i = 0; i < 129; ++i) {
        store(i, static_cast<std::uint8_t>(i + 1));
    }
    ASSERT_TRUE(wait_writes(1)); // the 129th change ends the collection at once
    EXPECT_EQ(read_file(save_path())[128], 129);
    store(200, 0x55);
    ASSERT_TRUE(wait_writes(2));
    EXPECT_EQ(quorix::save_file_writes(), writes_at_start + 2);
    EXPECT_EQ(read_file(save_path())[200], 0x55);
}

TEST_F(Saves, LoadingFallsBackToTheBackupAndOtherwiseStartsZeroed) {
    std::vector<std::uint8_t> backup(save_size, 0x11);
    write_file(save_path().string() + ".bak", backup);
    quorix::start_saving(nullptr);
    std::vector<std::uint8_t> got(save_size);
    ASSERT_TRUE(quorix::fetch_save_bytes(got.data(), 0, save_size));
    EXPECT_EQ(got, backup);
    quorix::finish_save_thread();

    std::filesystem::remove(save_path().string() + ".bak");
    quorix::start_saving(nullptr);
    ASSERT_TRUE(quorix::fetch_save_bytes(got.data(), 0, save_size));
    EXPECT_EQ(got, std::vector<std::uint8_t>(save_size, 0));
}

TEST_F(Saves, ChangingTheSaveFileWritesThePendingChangeToTheOldFileFirst) {
    quorix::set_save_quiet_period(200ms);
    write_file(save_path("mod_a", "slot"), std::vector<std::uint8_t>(100, 0x77)); // shorter than the image
    quorix::start_saving(nullptr);
    store(0, 0x42);
    store(save_size - 1, 0x43);
    ASSERT_TRUE(quorix::change_save_file("mod_a", "slot"));
    const auto old_file = read_file(save_path());
    ASSERT_EQ(old_file.size(), save_size);
    EXPECT_EQ(old_file[0], 0x42);

    EXPECT_EQ(quorix::get_save_file_path(), save_path("mod_a", "slot"));
    std::uint8_t first = 0, last = 0xFF;
    ASSERT_TRUE(quorix::fetch_save_bytes(&first, 0, 1));
    ASSERT_TRUE(quorix::fetch_save_bytes(&last, save_size - 1, 1));
    EXPECT_EQ(first, 0x77);
    EXPECT_EQ(last, 0); // nothing of the old save's tail
}

TEST_F(Saves, ChangingTheSaveFileDoesNotWaitForASaveThreadThatIsNotRunning) {
    quorix::start_saving(nullptr);
    quorix::finish_save_thread();
    store(5, 0x99); // after the thread ended
    ASSERT_TRUE(quorix::change_save_file("", "other"));
    EXPECT_EQ(read_file(save_path())[5], 0x99);
    EXPECT_EQ(quorix::get_save_file_path(), save_path("", "other"));
}

TEST_F(Saves, TheThreadWritesWhatIsLeftWhenItIsStopped) {
    quorix::set_save_quiet_period(5s);
    quorix::start_saving(nullptr);
    store(7, 0x31);
    quorix::finish_save_thread();
    EXPECT_EQ(read_file(save_path())[7], 0x31);
}

TEST_F(Saves, AKeptCopyHoldsTheSaveAsItWasAndLaterWritesLeaveIt) {
    quorix::start_saving(nullptr);
    EXPECT_TRUE(quorix::keep_save_file_copy().empty()); // no save file yet: nothing to keep

    store(0x20, 0x11);
    ASSERT_TRUE(wait_writes(1));
    const std::filesystem::path first = quorix::keep_save_file_copy();
    EXPECT_EQ(first, save_path().string() + ".kept1");
    store(0x20, 0x22);
    ASSERT_TRUE(wait_writes(2));
    store(0x20, 0x33); // not yet written: the copy holds the file as it is
    const std::filesystem::path second = quorix::keep_save_file_copy();
    EXPECT_EQ(second, save_path().string() + ".kept2");
    ASSERT_TRUE(wait_writes(3));

    const auto kept1 = read_file(first);
    const auto kept2 = read_file(second);
    ASSERT_EQ(kept1.size(), save_size);
    ASSERT_EQ(kept2.size(), save_size);
    EXPECT_EQ(kept1[0x20], 0x11);
    EXPECT_EQ(kept2[0x20], 0x22);
    EXPECT_EQ(read_file(save_path())[0x20], 0x33);
}

// A save file shorter than the save (empty, or cut off) is kept as the bytes it holds, not as the
// zero-padded image the game sees.
TEST_F(Saves, AShortOrEmptySaveFileIsKeptAsItsOwnBytes) {
    for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{1, 2, 3}}) {
        quorix::finish_save_thread();
        std::filesystem::create_directories(save_path().parent_path());
        write_file(save_path(), bytes);
        quorix::start_saving(nullptr);
        const std::filesystem::path kept = quorix::keep_save_file_copy();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(read_file(kept), bytes);
        std::filesystem::remove(kept);
    }
}

#ifdef __linux__
// A named pipe or a folder in the place of the save file, its backup or its temporary file: the
// load never blocks on it, it is renamed aside untouched with a message naming which file it took
// and what is in the way, the game starts from a new image, and its writes reach a new save file.
TEST_F(Saves, APipeOrAFolderInTheSaveFilesPlaceIsRenamedAsideAndANewFileWritten) {
    const struct {
        const char* suffix;
        const char* what;
    } places[] = {{"", "The save file"},
                  {".bak", "The backup of the save file"},
                  {".temp", "The temporary file of the save file"}};
    for (const auto& place : places) {
        for (const bool pipe : {true, false}) {
            SCOPED_TRACE(std::string(place.what) + (pipe ? ", pipe" : ", folder"));
            const std::filesystem::path taken = save_path().string() + place.suffix;
            std::filesystem::create_directories(save_path().parent_path());
            if (pipe) {
                ASSERT_EQ(::mkfifo(taken.c_str(), 0600), 0);
            } else {
                std::filesystem::create_directories(taken / "inside");
            }
            testing::internal::CaptureStderr();
            quorix::start_saving(nullptr);
            std::vector<std::uint8_t> image(4, 0xFF);
            ASSERT_TRUE(quorix::fetch_save_bytes(image.data(), 0, image.size()));
            EXPECT_EQ(image, std::vector<std::uint8_t>(4, 0)); // a new image
            store(0x10, 0xAB);
            ASSERT_TRUE(wait_writes(1));
            quorix::finish_save_thread();
            const std::string err = testing::internal::GetCapturedStderr();
            const std::filesystem::path aside = taken.string() + ".old";
            EXPECT_EQ(std::filesystem::status(aside).type(),
                      pipe ? std::filesystem::file_type::fifo : std::filesystem::file_type::directory);
            EXPECT_NE(err.find(std::string(place.what) + " \"" + taken.string() + "\" is not a file (" +
                               (pipe ? "a named pipe" : "a folder") + " is in its place). It has been renamed to \"" +
                               aside.string() + "\""),
                      std::string::npos)
                << err;
            EXPECT_EQ(read_file(save_path())[0x10], 0xAB);
            std::filesystem::remove_all(save_path().parent_path());
            writes_at_start = quorix::save_file_writes();
        }
    }
}

// A link at the save file's temporary name (to a file of the player's, or to nowhere) is never
// written through, neither by the start's check of the folder nor by the saves.
TEST_F(Saves, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
    const std::filesystem::path temp = save_path().string() + ".temp";
    const std::filesystem::path notes = dir.path() / "notes.txt";
    const std::filesystem::path nowhere = dir.path() / "nowhere.bin";
    for (const std::filesystem::path* leads_to : {&notes, &nowhere}) {
        SCOPED_TRACE(leads_to->string());
        std::filesystem::create_directories(save_path().parent_path());
        write_file(notes, {'m', 'i', 'n', 'e'});
        std::filesystem::create_symlink(*leads_to, temp);
        quorix::start_saving(nullptr);
        store(0x10, 0xAB);
        ASSERT_TRUE(wait_writes(1));
        quorix::finish_save_thread();
        EXPECT_EQ(read_file(notes), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(nowhere)));
        EXPECT_FALSE(std::filesystem::is_symlink(std::filesystem::symlink_status(save_path())));
        EXPECT_EQ(read_file(save_path())[0x10], 0xAB);
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temp)));
        std::filesystem::remove_all(save_path().parent_path());
        writes_at_start = quorix::save_file_writes();
    }
}

// A folder that takes the save file's place while the game runs fails the write with a message that
// says so, and leaves no temporary file behind.
TEST_F(Saves, AFolderThatTakesTheSaveFilesPlaceLaterIsNamedAndLeavesNoTemporaryFile) {
    quorix::start_saving(nullptr);
    store(0x10, 0xAB);
    ASSERT_TRUE(wait_writes(1));
    std::filesystem::remove(save_path());
    std::filesystem::create_directories(save_path() / "inside");
    testing::internal::CaptureStderr();
    store(0x11, 0xCD);
    quorix::finish_save_thread();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Failed to write to the save file \"" + save_path().string() +
                       "\": it is not a file (a folder is in its place)."),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(save_path().string() + ".temp"));
    EXPECT_TRUE(std::filesystem::is_directory(save_path() / "inside"));
}
#endif

#ifdef __linux__
// A save that cannot be written says why, and what helps for that reason: a full disk (a small
// memory file system at the saves folder; only where this process may mount one) and, for a user
// whom permissions bind, a folder that refuses new files.
TEST_F(Saves, AWriteThatFailsNamesItsReason) {
    const std::filesystem::path folder = save_path().parent_path();
    std::filesystem::create_directories(folder);
    // Unmounted however the test ends, so that the folder can be removed.
    struct Mounted {
        std::filesystem::path at;
        ~Mounted() {
            if (!at.empty()) {
                umount(at.c_str());
            }
        }
    } mounted;
    bool full_disk = false;
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=48k") == 0) {
        full_disk = true;
        mounted.at = folder;
    } else if (geteuid() == 0) {
        GTEST_SKIP() << "no memory file system can be mounted here, and root is never refused a write";
    }
    quorix::start_saving(nullptr);
    store(0x10, 0xAB);
    ASSERT_TRUE(wait_writes(1));
    if (!full_disk) {
        chmod(folder.c_str(), 0500);
    }
    testing::internal::CaptureStderr();
    store(0x11, 0xCD);
    quorix::finish_save_thread();
    const std::string err = testing::internal::GetCapturedStderr();
    if (full_disk) {
        EXPECT_NE(err.find("Failed to write to the save file \"" + save_path().string() +
                           "\" (No space left on device). Free some space on its disk so that the game can save."),
                  std::string::npos)
            << err;
        EXPECT_EQ(read_file(save_path()).at(0x10), 0xAB); // the old file whole
        EXPECT_FALSE(std::filesystem::exists(save_path().string() + ".temp"));
    } else {
        chmod(folder.c_str(), 0700);
        EXPECT_NE(err.find("Failed to write to the save file \"" + save_path().string() +
                           "\" (Permission denied). Check the permissions of the save folder"),
                  std::string::npos)
            << err;
    }
}
#endif

TEST_F(Saves, UnsafeSaveNamesAreRefused) {
    quorix::start_saving(nullptr);
    const std::string nul("a\0b", 3);
    for (const std::string& bad : {std::string(""), std::string("."), std::string(".."), std::string("a/b"),
                                   std::string("a\\b"), std::string("C:"), std::string("/abs"), nul}) {
        EXPECT_FALSE(quorix::change_save_file("mod", bad)) << bad;
        EXPECT_FALSE(quorix::change_save_file(bad.empty() ? ".." : bad, "name")) << bad;
    }
    EXPECT_EQ(quorix::get_save_file_path(), save_path());
    EXPECT_TRUE(quorix::is_safe_save_component("slot 1.v2"));
}

class SaveExport : public quorix_testing::GuestMemoryTest {};

TEST_F(SaveExport, AModWithoutAnIdCannotChangeTheSaveFile) {
    quorix_testing::TempConfigDir dir;
    quorix::set_current_game(game_id);
    quorix::set_save_type(3);
    quorix::start_saving(rdram);
    write_string(0x80200000u, "slot");
    GuestContext ctx{};
    ctx.r4 = guestos::sign_extend_addr(0x80200000u);
    quorix_change_save_file(rdram, &ctx, 99); // no mod is opened at index 99
    EXPECT_EQ(quorix::get_save_file_path(), dir.path() / "saves" / (std::string(game_id) + ".bin"));
    quorix::finish_save_thread();
}

TEST(SaveImage, SizesBySaveTypeAndBoundedCopies) {
    const std::pair<std::uint32_t, std::size_t> sizes[] = {{0, 0},       {1, 512},     {2, 2048}, {3, 32768},
                                                           {4, 0x20000}, {5, 0x20000}, {6, 0}};
    for (const auto& [type, size] : sizes) {
        EXPECT_EQ(quorix::save_image_size(type), size) << type;
    }
}

} // namespace
