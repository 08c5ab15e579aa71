// The front end's save start-up end to end on the runtime's PI path and save file: a missing save
// is formatted, a foreign one is kept beside the new, a stored character comes back after a
// second start-up without repair, and a damaged block in the file is repaired with one write.
#include "support/save_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace tvn2_test;
using namespace std::chrono_literals;
using quorix_testing::read_file;
using quorix_testing::write_file;

class SaveEndToEnd : public SaveTest {
protected:
    std::filesystem::path save_file() const { return quorix::get_save_file_path(); }
    // Waits until the save thread has written every change made so far, and leaves no write in
    // flight and no change pending. The write counter alone does not show that: a write that
    // began before the last change can end after the count was taken, and the change left
    // pending would later be written over a file the test has edited. Ending the thread writes
    // what it still holds; it starts again on the file it wrote.
    void settle() {
        const std::uint64_t before = quorix::save_file_writes();
        ASSERT_TRUE(quorix::store_save_bytes(nullptr, 0, 0)); // one more change: the thread writes all
        ASSERT_TRUE(quorix::wait_for_save_file_writes(before + 1, 10s));
        quorix::finish_save_thread();
        quorix::start_saving(rdram);
    }
    std::vector<std::filesystem::path> kept_files() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(save_file().parent_path())) {
            if (e.path().filename().string().find(".kept") != std::string::npos) {
                out.push_back(e.path());
            }
        }
        return out;
    }
    void restart() {
        call(func_800FC254);
        clear_log();
        transfers().clear();
        call(func_800FC1B0);
    }
    static std::vector<std::uint8_t> header() {
        std::vector<std::uint8_t> h;
        for (int i = 0; i < 8; ++i) {
            h.insert(h.end(), {0x19, 0x99, 0x11, 0x01});
        }
        return h;
    }
};

TEST_F(SaveEndToEnd, AMissingSaveIsFormattedAndAForeignOneIsKeptBesideTheNew) {
    call(func_800FC1B0);
    settle();
    std::vector<std::uint8_t> file = read_file(save_file());
    ASSERT_EQ(file.size(), 0x8000u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 32), header());
    EXPECT_TRUE(kept_files().empty());

    set_save_ram(0, std::vector<std::uint8_t>(0x8000, 0xA5)); // another game's save
    settle();
    restart();
    settle();
    const std::vector<std::filesystem::path> kept = kept_files();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), std::vector<std::uint8_t>(0x8000, 0xA5));
    file = read_file(save_file());
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 32), header());
    // Later writes leave the kept copy alone.
    call(func_800F677C, {0x1234});
    settle();
    EXPECT_EQ(read_file(kept[0]), std::vector<std::uint8_t>(0x8000, 0xA5));
}

TEST_F(SaveEndToEnd, AStoredCharacterComesBackAfterASecondStartUpWithoutRepair) {
    call(func_800FC1B0);
    load_character_blocks();
    const std::uint32_t cell = cards + 62 * (4 * 42 + 1);
    std::vector<std::uint8_t> bytes(62);
    for (std::uint32_t i = 0; i < 62; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i == 24 || i == 39 ? 0 : 0x30 + i);
    }
    for (std::uint32_t i = 0; i < 24; i += 2) {
        bytes[i] = wide_lead;
        bytes[i + 1] = static_cast<std::uint8_t>(wide_first + i % 5);
    }
    for (std::uint32_t i = 25; i < 39; i += 2) {
        bytes[i] = wide_lead;
        bytes[i + 1] = wide_first;
    }
    write_bytes(cell, bytes);
    EXPECT_EQ(call(func_800F716C, {code_of(42)}), 0);
    settle();

    restart();
    EXPECT_EQ(transfers(), (std::vector<Transfer>{{0, 32}, {0x20, 0x8000}}));
    EXPECT_EQ(locked_writes(), 0u); // nothing repaired
    write_bytes(cell, std::vector<std::uint8_t>(62, 0));
    call(func_800F7504);
    EXPECT_EQ(read_bytes(cell, 62), bytes);
}

TEST_F(SaveEndToEnd, AFlippedByteOfBlock5InTheSaveFileIsRepairedWithOneWrite) {
    call(func_800FC1B0);
    write_bytes(image() + 0x7240, {0x5A}); // block 3 holds data of its own
    call(func_800F5CF4, {3});
    settle();
    std::vector<std::uint8_t> file = read_file(save_file());
    file[0x20 + 0x76D0 + 5] ^= 0x10;
    write_file(save_file(), file);
    ASSERT_TRUE(quorix::change_save_file("", "test.fesave.game")); // the runtime loads the file again

    testing::internal::CaptureStderr();
    restart();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(locked_writes(), 1u);
    // The load's read of the whole part is 0x8000 bytes (32 past save RAM, clipped); the repair's
    // write ends at the end of save RAM. Neither is a fault, so the runtime warns of neither.
    EXPECT_EQ(log.find("[WARN]"), std::string::npos) << log;
    EXPECT_EQ(transfers(),
              (std::vector<Transfer>{{0, 32}, {0x20, 0x8000}, {0x20, tvn2_test::whole_part_write_length}}));
    EXPECT_TRUE(block_valid(5));
    EXPECT_EQ(read_u8(image() + 0x7240), 0x5A);
    settle();
    file = read_file(save_file());
    EXPECT_EQ(file[0x20 + 0x76D0 + 5], 0);
    EXPECT_EQ(file[0x20 + 0x7240], 0x5A);
    ASSERT_EQ(kept_files().size(), 1u); // the file as the player left it, before the repair
    EXPECT_EQ(read_file(kept_files()[0])[0x20 + 0x76D0 + 5], 0x10);
}

// Every stored block checksum flipped while the data is intact: every block is rebuilt, and the
// player's file is kept beside the repaired one, once for the whole start-up.
TEST_F(SaveEndToEnd, ASaveWithEveryChecksumFlippedIsKeptOnceBeforeItsRepair) {
    call(func_800FC1B0);
    write_bytes(image() + 0x7240, {0x5A});
    call(func_800F5CF4, {3});
    settle();
    std::vector<std::uint8_t> file = read_file(save_file());
    for (const BlockShape& b : block_shapes) {
        file[0x20 + b.offset + b.size] ^= 0xFF;
    }
    write_file(save_file(), file);
    ASSERT_TRUE(quorix::change_save_file("", "test.fesave.game"));

    restart();
    EXPECT_EQ(locked_writes(), 1u);
    settle();
    const std::vector<std::filesystem::path> kept = kept_files();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), file);
    EXPECT_NE(read_file(save_file()), file);
    // A later validation of the same start-up that repairs again keeps no second copy.
    write_bytes(image() + block_shapes[7].offset + block_shapes[7].size, {0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(call(func_800F5088, {7}), 1);
    settle();
    EXPECT_EQ(kept_files().size(), 1u);
}

} // namespace
