// The SDK's Controller Pak layers on the runtime's real 32 KiB pak image: block transfers and
// the status probe, bank select, the rumble motor, mounting with identity repair, the page index
// and its mirror, the file operations and the consistency check.
#include "support/sdk_serial_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/sdk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_test::SentCommand;
using tvn2_test::serial_log;
using Bytes = std::vector<std::uint8_t>;

// The largest file used here, 7424 bytes, fits in this buffer, and back starts 16 KiB further on,
// so data read back cannot land on the data written.
constexpr std::uint32_t buf = 0x80310000u; // 8 KiB of data buffers
constexpr std::uint32_t back = 0x80314000u;
constexpr std::uint32_t name = 0x80318000u;  // 16 bytes
constexpr std::uint32_t ext = 0x80318010u;   // 4 bytes
constexpr std::uint32_t out = 0x80318020u;   // s32 results
constexpr std::uint32_t state = 0x80318040u; // PakFileState
constexpr std::uint32_t company = 0x3031;
constexpr std::uint32_t game = 0x4E544A45;
// A byte offset into the image: the directory starts at block 24, blocks are 32 bytes, and an
// entry takes one block.
constexpr std::uint32_t dir0 = 24 * 32; // directory entry 0 of a 1-bank pak
constexpr std::uint32_t index0 = 0x100; // page index of bank 0, mirror at 0x200

// A page index entry in both copies of an image, with both check sums kept right.
void set_index(guestos::PakImage& image, std::uint32_t page, std::uint16_t value) {
    for (std::uint32_t base : {0x100u, 0x200u}) {
        image[base + 2 * page] = static_cast<std::uint8_t>(value >> 8);
        image[base + 2 * page + 1] = static_cast<std::uint8_t>(value);
        std::uint32_t sum = 0;
        // The sum starts at byte 10, the entry of page 5, which is the first data page of a
        // one-bank pak. Only its low byte is kept, in byte 1. With all 123 data pages free (value
        // 3) the sum is 369 = 0x171, stored as 0x71.
        for (std::uint32_t i = 10; i < 256; ++i) {
            sum += image[base + i];
        }
        image[base + 1] = static_cast<std::uint8_t>(sum);
    }
}
// Entries are big-endian halfwords; this reads the main copy only.
std::uint16_t index_entry(const guestos::PakImage& image, std::uint32_t page) {
    return static_cast<std::uint16_t>((image[index0 + 2 * page] << 8) | image[index0 + 2 * page + 1]);
}
void set_entry(guestos::PakImage& image, std::uint32_t j, std::uint32_t game_code, std::uint16_t comp,
               std::uint16_t start) {
    // Fills the codes and the start page, all big-endian, and leaves the other 24 bytes of the
    // entry as the image had them.
    std::uint8_t* e = &image[dir0 + 32 * j];
    e[0] = static_cast<std::uint8_t>(game_code >> 24);
    e[1] = static_cast<std::uint8_t>(game_code >> 16);
    e[2] = static_cast<std::uint8_t>(game_code >> 8);
    e[3] = static_cast<std::uint8_t>(game_code);
    e[4] = static_cast<std::uint8_t>(comp >> 8);
    e[5] = static_cast<std::uint8_t>(comp);
    e[6] = static_cast<std::uint8_t>(start >> 8);
    e[7] = static_cast<std::uint8_t>(start);
}
// A deleted entry is 32 zero bytes, not merely one with its codes cleared.
bool entry_zero(const guestos::PakImage& image, std::uint32_t j) {
    return std::all_of(&image[dir0 + 32 * j], &image[dir0 + 32 * j + 32], [](std::uint8_t b) { return b == 0; });
}
Bytes block_of(const guestos::PakImage& image, std::uint32_t block) {
    return Bytes(image.begin() + 32 * block, image.begin() + 32 * block + 32);
}
// Keeps the order of sending and leaves out other commands, so a test can check which blocks were
// written and in what sequence. Both bounds are inclusive.
std::vector<std::uint32_t> writes_to(const std::vector<SentCommand>& sent, std::uint32_t lo, std::uint32_t hi) {
    std::vector<std::uint32_t> out;
    for (const SentCommand& c : sent) {
        if (c.command == 0x03 && c.block >= lo && c.block <= hi) {
            out.push_back(c.block);
        }
    }
    return out;
}

class PakFileSystem : public tvn2_test::SdkSerialTest {
protected:
    void SetUp() override {
        SdkSerialTest::SetUp();
        write_bytes(name, Bytes{'T', 'O', 'R', 'V', 'A', 'N', 'E', ' ', 'S', 'A', 'V', 'E', 0, 0, 0, 0});
        write_bytes(ext, Bytes{'A', 0, 0, 0});
    }
    std::uint32_t mount() { return v0(func_80035D00, {si_queue, rec, 0}); }
    std::uint32_t status() const { return read_u32(rec + accessory::status); }
    // Returns the call's result, while the file number goes to out. The marker put there first
    // shows whether a refused call left it alone.
    std::uint32_t create(std::uint32_t size, std::uint32_t comp = company, std::uint32_t g = game) {
        write_u32(out, 0x5A5A5A5Au);
        return v0(func_80034A20, {rec, comp, g, name, ext, size, out});
    }
    // A write flag of 1 stores to the pak and 0 reads from it. Offset and size are in bytes and
    // must be multiples of 32, with a size above zero.
    std::uint32_t transfer(std::uint32_t file, std::uint32_t write, std::uint32_t offset, std::uint32_t size,
                           std::uint32_t buffer) {
        return v0(func_80035070, {rec, file, write, offset, size, buffer});
    }
    // The answer is placed at out + 4, so the file number that create left at out survives. The
    // seed cannot be taken for a real amount of free space.
    std::uint32_t free_space() {
        write_u32(out + 4, 0xFFFFFFFFu);
        EXPECT_EQ(v0(func_80035AF0, {rec, out + 4}), PakOk);
        return read_u32(out + 4);
    }
    // A file is deleted by its codes, name and extension, not by its number.
    std::uint32_t remove(std::uint32_t comp = company) { return v0(func_80034E50, {rec, comp, game, name, ext}); }
};

// --- Block layer -------------------------------------------------------------------------------

TEST_F(PakFileSystem, ProbeAnswersMapToResults) {
    struct Case {
        std::uint8_t status;
        std::uint32_t result;
    };
    for (const Case c :
         {Case{0x03, PakChanged}, Case{0x00, PakNone}, Case{0x05, PakContactFailure}, Case{0x01, PakOk}}) {
        // Runs after each serial read and changes the answer in guest memory before the caller
        // looks at it. Command 0x00 at offset 2 marks the probe, whose status byte is at offset 5.
        // The lambda refers to the loop's case, so it must be removed once the loop is over.
        serial_log().after_read = [&](std::uint8_t* rd, std::uint32_t b) {
            if (b == pak_command_buffer && guestos::load_u8(rd, guestos::sign_extend_addr(b + 2)) == 0x00) {
                guestos::store_u8(rd, guestos::sign_extend_addr(b + 5), c.status);
            }
        };
        // Marks bank 0 as cached, so that the next check can see the probe empty the cache,
        // whatever its result.
        write_u8(pak_index_cache_bank, 0);
        EXPECT_EQ(v0(func_80036030, {si_queue, 0}), c.result) << int(c.status);
        EXPECT_EQ(read_u8(pak_index_cache_bank), pak_cache_empty);
        EXPECT_EQ(drain_si_queue(), 0); // both messages were taken
    }
    serial_log().after_read = nullptr;
    EXPECT_EQ(v0(func_80036030, {si_queue, 1}), PakNone); // no accessory behind port 1
    EXPECT_EQ(v0(func_80036030, {si_queue, 9}), PakNone); // no such port: nothing sent
}

TEST_F(PakFileSystem, ADataCheckThatNeverMatchesEndsAfterFourPasses) {
    serial_log().after_read = [](std::uint8_t* rd, std::uint32_t b) {
        // Command 0x02 at offset 3 marks a block read. The check byte is at offset 38, after 6
        // header bytes and 32 data bytes, and the XOR makes it differ from the right one on each
        // pass.
        if (b == pak_command_buffer && guestos::load_u8(rd, guestos::sign_extend_addr(b + 3)) == 0x02) {
            const auto at = guestos::sign_extend_addr(b + 38);
            guestos::store_u8(rd, at, static_cast<std::uint8_t>(guestos::load_u8(rd, at) ^ 0x5A));
        }
    };
    // A known pattern in the destination shows whether a failed read has copied anything.
    write_bytes(buf, Bytes(32, 0xEE));
    EXPECT_EQ(v0(func_80036D40, {si_queue, 0, 8, buf}), PakContactFailure);
    const auto reads = std::count_if(serial_log().sent.begin(), serial_log().sent.end(),
                                     [](const SentCommand& c) { return c.command == 0x02 && c.block == 8; });
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(read_bytes(buf, 32), Bytes(32, 0xEE)); // nothing copied
}

TEST_F(PakFileSystem, ProtectedBlocksNeedForceAndBankSelectFollowsTheWrite) {
    write_bytes(buf, Bytes(32, 0x77));
    // Block 3 holds a copy of the identity. Without force, the last argument, the call reports
    // success but sends nothing; with force it writes.
    EXPECT_EQ(v0(func_80036F30, {si_queue, 0, 3, buf, 0}), PakOk);
    EXPECT_EQ(serial_log().transfers, 0);
    EXPECT_EQ(v0(func_80036F30, {si_queue, 0, 3, buf, 1}), PakOk);
    EXPECT_EQ(block_of(pak(), 3), Bytes(32, 0x77));
    EXPECT_EQ(v0(func_80036D40, {si_queue, 0, 3, back}), PakOk);
    EXPECT_EQ(read_bytes(back, 32), Bytes(32, 0x77));

    // No mount has run in this test, so the two fields that bank select takes from the record are
    // set by hand.
    write_u32(rec + accessory::queue, si_queue);
    write_u32(rec + accessory::channel, 0);
    // Drops the earlier transfers, so the comparison sees only what bank select sent: a single
    // write to the bank register.
    serial_log().sent.clear();
    EXPECT_EQ(v0(func_80036240, {rec, 1}), PakOk);
    EXPECT_EQ(serial_log().sent, (std::vector<SentCommand>{{0x03, pak_bank_register_block}}));
    EXPECT_EQ(read_u8(rec + accessory::active_bank), 1);
    write_u32(rec + accessory::channel, 2); // nothing answers there
    EXPECT_EQ(v0(func_80036240, {rec, 0}), PakNone);
    // The record still names bank 1, because the active bank changes only when the write has
    // succeeded.
    EXPECT_EQ(read_u8(rec + accessory::active_bank), 1);
}

// --- Rumble motor ------------------------------------------------------------------------------

TEST_F(PakFileSystem, TheMotorIsSetUpOnPortZeroAndReachesTheInputLayer) {
    // The motor call depends on the status that the setup below stores. Before that it is refused
    // without any transfer.
    EXPECT_EQ(v0(func_80034690, {rec, 1}), PakInvalid);
    EXPECT_EQ(serial_log().transfers, 0);

    EXPECT_EQ(v0(func_800347D4, {si_queue, rec, 0}), PakOk);
    EXPECT_EQ(status(), accessory::status_motor);
    EXPECT_EQ(v0(func_80034690, {rec, 1}), PakOk);
    // 0x100 has a zero low byte, so a check of that byte alone would take it for off.
    EXPECT_EQ(v0(func_80034690, {rec, 0x100}), PakOk); // any non-zero a1 is "on"
    EXPECT_EQ(v0(func_80034690, {rec, 0}), PakOk);
    {
        quorix_testing::CallbackLog& l = quorix_testing::callback_log();
        // The log has a mutex because it is shared, and the inner block releases it before the
        // motor is called again.
        std::lock_guard lock(l.mutex);
        // This has to stop the test when it fails, since front and back of an empty container are
        // undefined.
        ASSERT_FALSE(l.rumble_calls.empty());
        EXPECT_EQ(l.rumble_calls.front(), (std::pair<int, bool>{0, true}));
        EXPECT_EQ(l.rumble_calls.back(), (std::pair<int, bool>{0, false}));
    }
    EXPECT_EQ(drain_si_queue(), 0);

    struct Case {
        std::uint32_t offset;
        std::uint8_t value;
        std::uint32_t result;
    };
    // A wrong data check at offset 38 is a contact failure. With 0x81 at offset 2 the call returns
    // the top bit, 0x80, instead of one of the named results.
    for (const Case c : {Case{38, 0x00, PakContactFailure}, Case{2, 0x81, 0x80}}) {
        serial_log().after_read = [&](std::uint8_t* rd, std::uint32_t b) {
            if (b == motor_command_buffers) {
                guestos::store_u8(rd, guestos::sign_extend_addr(b + c.offset), c.value);
            }
        };
        EXPECT_EQ(v0(func_80034690, {rec, 1}), c.result) << c.offset;
    }
}

TEST_F(PakFileSystem, AMemoryPakIsNotARumblePak) {
    // The accessory answers its bank register with 0xFE in the last byte after bank 0xFE.
    serial_log().after_read = [](std::uint8_t* rd, std::uint32_t b) {
        const auto byte = [&](std::uint32_t i) { return guestos::load_u8(rd, guestos::sign_extend_addr(b + i)); };
        // Picks out reads whose address begins with 0x80, the bank register, and leaves other
        // block reads as they are.
        if (b == pak_command_buffer && byte(3) == 0x02 && byte(4) == 0x80) {
            guestos::store_u8(rd, guestos::sign_extend_addr(b + 6 + 31), 0xFE);
            std::uint8_t data[32];
            guestos::copy_from_guest(rd, guestos::sign_extend_addr(b + 6), data, 32);
            // The check byte has to match the changed data. Otherwise the read would fail as a bad
            // contact before the device type could be judged.
            guestos::store_u8(rd, guestos::sign_extend_addr(b + 38), guestos::pak_data_crc(data));
        }
    };
    EXPECT_EQ(v0(func_800347D4, {si_queue, rec, 0}), PakWrongDevice);
    // No status bit is set for the wrong device, so the motor call that follows is refused.
    EXPECT_EQ(status(), 0u);
    EXPECT_EQ(v0(func_80034690, {rec, 1}), PakInvalid);
}

// --- Volume ------------------------------------------------------------------------------------

TEST_F(PakFileSystem, AFreshPakMountsWithItsGeometry) {
    EXPECT_EQ(mount(), PakOk);
    EXPECT_EQ(status(), accessory::status_mounted);
    EXPECT_EQ(read_u8(rec + accessory::banks), 1);
    // The layout follows from the bank count: indexes from block 8, mirrors after 8 blocks per
    // bank, the directory after 8 more per bank. The first data page is 2 * banks + 3, so 5 for
    // one bank.
    EXPECT_EQ(read_u32(rec + accessory::index_start), 8u);
    EXPECT_EQ(read_u32(rec + accessory::mirror_start), 16u);
    EXPECT_EQ(read_u32(rec + accessory::dir_start), 24u);
    EXPECT_EQ(read_u32(rec + accessory::first_data_page), 5u);
    EXPECT_EQ(read_u32(rec + accessory::dir_size), 16u);
    EXPECT_EQ(read_bytes(rec + accessory::id_block, 32), block_of(pak(), 1));
    // 128 pages less the first 5 leaves 123, and 123 * 256 = 31488 bytes.
    EXPECT_EQ(free_space(), 31488u);
    EXPECT_EQ(v0(func_80035C00, {rec, out, out + 4}), PakOk);
    // The first result is the number of directory entries and the second how many are in use.
    EXPECT_EQ(read_u32(out), 16u);
    EXPECT_EQ(read_u32(out + 4), 0u);
    EXPECT_EQ(block_of(pak(), 0), Bytes(32, 0)); // the memory test put block 0 back
    EXPECT_EQ(drain_si_queue(), 0);
}

TEST_F(PakFileSystem, ADamagedPrimaryIdentityIsRestoredFromTheFirstGoodBackup) {
    guestos::PakImage image = fresh_pak();
    image[32 * 1 + 8] ^= 0xFF; // blocks 1 and 3 damaged, 4 is the first good copy
    image[32 * 3 + 8] ^= 0xFF;
    use_pak_image(image);
    EXPECT_EQ(mount(), PakOk);
    const Bytes good = block_of(fresh_pak(), 4);
    for (std::uint32_t b : {1u, 3u, 4u, 6u}) {
        EXPECT_EQ(block_of(pak(), b), good) << b;
    }
    // The good copy in block 4 is only read, while the other three are written in ascending order,
    // block 6 included although it was undamaged.
    EXPECT_EQ(writes_to(serial_log().sent, 1, 6), (std::vector<std::uint32_t>{1, 3, 6}));
}

TEST_F(PakFileSystem, AnIdentityWithNoGoodCopyIsRebuiltByTheRepair) {
    guestos::PakImage image = fresh_pak();
    // One flipped bit in each copy is enough to spoil its check sums, so the mount finds nothing
    // to restore from.
    for (std::uint32_t b : {1u, 3u, 4u, 6u}) {
        image[32 * b] ^= 0x01;
    }
    use_pak_image(image);
    // The repair works on the record that a mount has filled, so it refuses before the first
    // mount, even though that mount is going to fail.
    EXPECT_EQ(v0(func_80035FD0, {rec}), PakInvalid); // never mounted
    EXPECT_EQ(mount(), PakIdUnrecoverable);
    EXPECT_EQ(status(), accessory::status_id_broken);

    EXPECT_EQ(v0(func_80035FD0, {rec}), PakOk);
    EXPECT_EQ(status() & accessory::status_id_broken, 0u);
    const Bytes rebuilt = block_of(pak(), 1);
    EXPECT_EQ(Bytes(rebuilt.begin(), rebuilt.begin() + 4), Bytes(4, 0xFF));
    // Bytes 8 to 23 are carried over from the damaged block 1, which starts at byte 32 of the
    // image, hence 40 to 56.
    EXPECT_EQ(Bytes(rebuilt.begin() + 8, rebuilt.begin() + 24), Bytes(image.begin() + 40, image.begin() + 56));
    EXPECT_EQ(rebuilt[26], 1);     // one bank counted
    EXPECT_EQ(rebuilt[25] & 1, 1); // device usable
    for (std::uint32_t b : {3u, 4u, 6u}) {
        EXPECT_EQ(block_of(pak(), b), rebuilt) << b;
    }
    EXPECT_EQ(read_u8(rec + accessory::banks), 1);
    EXPECT_EQ(read_u32(rec + accessory::first_data_page), 5u);
}

TEST_F(PakFileSystem, TheIndexFallsBackToItsMirrorAndIsCachedUntilAProbe) {
    guestos::PakImage image = fresh_pak();
    image[index0 + 1] ^= 0x10; // the main copy's check sum is wrong
    use_pak_image(image);
    EXPECT_EQ(mount(), PakOk);
    EXPECT_EQ(free_space(), 31488u);
    // The mount wrote the main copy back from the mirror, so the low byte of the sum is right
    // again: 123 * 3 = 369 = 0x171.
    EXPECT_EQ(pak()[index0 + 1], 0x71);

    // Both copies bad: 3, and the buffer holds the mirror. Written through the block layer.
    write_bytes(buf, Bytes(32, 0x09));
    // Blocks 8 and 16 are the first of each index copy. Their bytes 10 to 31 now add up to 198 and
    // the untouched rest to 336. The low byte of 534 is 0x16, not the 0x09 found in byte 1.
    for (std::uint32_t block : {8u, 16u}) {
        EXPECT_EQ(v0(func_80036F30, {si_queue, 0, block, buf, 0}), PakOk);
    }
    // The probe empties the index cache; without it the next call could answer from memory and
    // never see the blocks just written.
    v0(func_80036030, {si_queue, 0});
    // The last two arguments are the write flag, here 0 for reading, and the bank.
    EXPECT_EQ(v0(func_800369FC, {rec, back, 0, 0}), PakInconsistent);
    EXPECT_EQ(read_bytes(back, 32), Bytes(32, 0x09));

    // Only the main copy bad: the mirror's bytes, and the main copy is rewritten from them.
    write_bytes(buf, block_of(fresh_pak(), 8));
    EXPECT_EQ(v0(func_80036F30, {si_queue, 0, 16, buf, 0}), PakOk);
    v0(func_80036030, {si_queue, 0});
    EXPECT_EQ(v0(func_800369FC, {rec, back, 0, 0}), PakOk);
    EXPECT_EQ(read_bytes(back, 32), block_of(fresh_pak(), 8));
    EXPECT_EQ(block_of(pak(), 8), block_of(fresh_pak(), 8));

    const int before = serial_log().transfers;
    EXPECT_EQ(v0(func_800369FC, {rec, back, 0, 0}), PakOk);
    EXPECT_EQ(serial_log().transfers, before); // cached
    v0(func_80036030, {si_queue, 0});
    const int probed = serial_log().transfers;
    EXPECT_EQ(v0(func_800369FC, {rec, back, 0, 0}), PakOk);
    // Eight blocks are one 256-byte copy, so the mirror is not read while the main copy's sum is
    // right.
    EXPECT_EQ(serial_log().transfers - probed, 16); // eight blocks, two transfers each
}

// --- Files -------------------------------------------------------------------------------------

TEST_F(PakFileSystem, AFileIsCreatedWrittenReadStatedAndDeleted) {
    ASSERT_EQ(mount(), PakOk);
    // 7424 bytes is exactly 29 pages.
    EXPECT_EQ(create(7424), PakOk);
    EXPECT_EQ(read_u32(out), 0u);
    EXPECT_EQ(free_space(), 31488u - 29u * 256u);
    // The pages are reserved but the entry does not yet carry the written flag, so a read is
    // refused instead of returning old contents.
    EXPECT_EQ(transfer(0, 0, 0, 64, back), PakBadData); // never written

    Bytes data(7424);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // i * 7 alone repeats after 256 bytes and would make all pages alike. Adding the page
        // number makes them differ, so pages in the wrong order would be noticed.
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    }
    write_bytes(buf, data);
    EXPECT_EQ(transfer(0, 1, 0, 7424, buf), PakOk);
    EXPECT_NE(pak()[dir0 + 8] & pak_dir::status_written, 0);
    EXPECT_EQ(transfer(0, 0, 0, 7424, back), PakOk);
    EXPECT_EQ(read_bytes(back, 7424), data);
    // Offset 7200 lies in the 29th page, so the call has to follow the chain to its last link and
    // then start at that page's second block.
    EXPECT_EQ(transfer(0, 0, 256 * 28 + 32, 64, back), PakOk); // a read inside the last page
    EXPECT_EQ(read_bytes(back, 64), Bytes(data.begin() + 256 * 28 + 32, data.begin() + 256 * 28 + 96));
    EXPECT_EQ(transfer(0, 0, 7424, 32, back), PakInvalid); // at the end of the chain

    EXPECT_EQ(v0(func_800354B0, {rec, 0, state}), PakOk);
    EXPECT_EQ(read_u32(state + pak_state::size), 7424u);
    EXPECT_EQ(read_u32(state + pak_state::game_code), game);
    EXPECT_EQ(read_u16(state + pak_state::company), company);
    EXPECT_EQ(read_bytes(state + pak_state::name, 16), read_bytes(name, 16));

    EXPECT_EQ(remove(), PakOk);
    // The whole chain has gone back to the free pages, not just its first one.
    EXPECT_EQ(free_space(), 31488u);
    EXPECT_TRUE(entry_zero(pak(), 0));
    EXPECT_EQ(remove(), PakInvalid);
    EXPECT_EQ(drain_si_queue(), 0);
}

TEST_F(PakFileSystem, FileSizesRoundUpToWholePages) {
    ASSERT_EQ(mount(), PakOk);
    struct Case {
        std::uint32_t size, pages;
    };
    for (const Case c : {Case{1, 1}, Case{256, 1}, Case{257, 2}}) {
        const std::uint32_t before = free_space();
        EXPECT_EQ(create(c.size), PakOk) << c.size;
        EXPECT_EQ(before - free_space(), c.pages * 256) << c.size;
        // The next case creates a file of the same name, which would be refused as existing if
        // this one stayed.
        EXPECT_EQ(remove(), PakOk);
    }
}

TEST_F(PakFileSystem, FileOperationsRefuseWhatTheyCannotDo) {
    EXPECT_EQ(create(256), PakInvalid); // not mounted: refused before any transfer
    // The transfer count and the untouched marker show that the refusal comes before any work is
    // done.
    EXPECT_EQ(serial_log().transfers, 0);
    EXPECT_EQ(read_u32(out), 0x5A5A5A5Au);
    EXPECT_EQ(transfer(0, 0, 0, 32, buf), PakInvalid);

    ASSERT_EQ(mount(), PakOk);
    EXPECT_EQ(create(256, 0), PakInvalid);
    EXPECT_EQ(create(0), PakInvalid);
    // One byte more than the 123 free pages hold rounds up to 124 pages.
    EXPECT_EQ(create(31489), PakDataFull);
    ASSERT_EQ(create(256), PakOk);
    EXPECT_EQ(create(256), PakFileExists);
    // In turn a size of zero, a size that is not a multiple of 32, and an offset that is not one.
    for (const auto& [offset, size] : {std::pair{0u, 0u}, std::pair{0u, 33u}, std::pair{16u, 32u}}) {
        EXPECT_EQ(transfer(0, 1, offset, size, buf), PakInvalid) << offset << " " << size;
    }
    // File numbers run from 0 to 15.
    EXPECT_EQ(transfer(16, 0, 0, 32, buf), PakInvalid);
    EXPECT_EQ(transfer(1, 0, 0, 32, buf), PakInvalid); // a free entry

    for (std::uint32_t j = 1; j < 16; ++j) {
        // The last byte of the name keeps the files distinct. Together with the one created above
        // they fill all 16 entries but take just 16 of the 123 pages, so the final refusal comes
        // from the directory and not from space.
        write_u8(name + 15, static_cast<std::uint8_t>(j));
        ASSERT_EQ(create(32), PakOk) << j;
    }
    write_u8(name + 15, 16);
    EXPECT_EQ(create(32), PakDirectoryFull);
}

TEST_F(PakFileSystem, ChainsThatLoopEndTheWalksWithInconsistent) {
    ASSERT_EQ(mount(), PakOk);
    // A file whose chain loops, written behind the check's back: page 5 -> 6 -> 5.
    write_bytes(buf, block_of(fresh_pak(), 8));
    write_bytes(buf + 32, Bytes(224, 0));
    std::vector<std::uint8_t> index = read_bytes(buf, 256);
    for (std::uint32_t p = 5; p < 128; ++p) {
        index[2 * p] = 0;
        index[2 * p + 1] = 3;
    }
    // Bytes 11 and 13 are the low bytes of the entries for pages 5 and 6; the zero high bytes keep
    // both links in bank 0.
    index[11] = 6;
    index[13] = 5;
    write_bytes(buf, index);
    // A write flag of 1 stores the buffer as the index of bank 0.
    ASSERT_EQ(v0(func_800369FC, {rec, buf, 1, 0}), PakOk);
    Bytes entry(32, 0);
    entry[0] = game >> 24, entry[1] = (game >> 16) & 0xFF, entry[2] = (game >> 8) & 0xFF, entry[3] = game & 0xFF;
    entry[4] = company >> 8, entry[5] = company & 0xFF, entry[7] = 5;
    // The extension takes bytes 12 to 15 of an entry and the name bytes 16 to 31.
    std::copy_n(read_bytes(name, 16).begin(), 16, entry.begin() + 16);
    std::copy_n(read_bytes(ext, 4).begin(), 4, entry.begin() + 12);
    write_bytes(back, entry);
    ASSERT_EQ(v0(func_80036F30, {si_queue, 0, 24, back, 0}), PakOk);

    // Neither walk meets an end mark, so each has to notice the loop by itself to return at all.
    EXPECT_EQ(v0(func_800354B0, {rec, 0, state}), PakInconsistent);
    EXPECT_EQ(remove(), PakInconsistent);
}

// --- Consistency check ------------------------------------------------------------------------

TEST_F(PakFileSystem, TheMountRemovesBrokenEntriesAndFreesUnreachedPages) {
    guestos::PakImage image = fresh_pak();
    set_entry(image, 0, game, company, 5);     // 5 -> 7
    set_entry(image, 1, game + 1, company, 6); // 6 -> 7: the two chains join at 7
    // The value 1 ends a chain and 3 marks a free page. Page 7 cannot belong to two files, so both
    // are removed and all three pages are freed.
    set_index(image, 5, 7);
    set_index(image, 6, 7);
    set_index(image, 7, 1);
    set_entry(image, 2, 0, company, 8); // game code 0
    set_index(image, 8, 1);
    // Entry 3 starts at page 9, which still reads as free, so its chain has no end mark.
    set_entry(image, 3, game + 3, company, 9); // ends on the free mark
    set_index(image, 9, 3);
    set_entry(image, 4, game + 4, company, 10); // a good two-page file
    set_index(image, 10, 11);
    set_index(image, 11, 1);
    set_index(image, 20, 1); // an orphan page
    use_pak_image(image);

    EXPECT_EQ(mount(), PakOk);
    EXPECT_EQ(status(), accessory::status_mounted | accessory::status_repaired);
    for (std::uint32_t j : {0u, 1u, 2u, 3u}) {
        EXPECT_TRUE(entry_zero(pak(), j)) << j;
    }
    EXPECT_FALSE(entry_zero(pak(), 4));
    for (std::uint32_t p : {5u, 6u, 7u, 8u, 9u, 20u}) {
        EXPECT_EQ(index_entry(pak(), p), pak_page_free) << p;
    }
    EXPECT_EQ(index_entry(pak(), 10), 11);
    EXPECT_EQ(index_entry(pak(), 11), 1);
    // Just the two pages of entry 4 stay in use.
    EXPECT_EQ(free_space(), 31488u - 512u);

    // A second mount finds nothing to repair.
    EXPECT_EQ(mount(), PakOk);
    // The repaired flag is gone, so it describes the latest mount and does not build up.
    EXPECT_EQ(status(), accessory::status_mounted);
}

// Two banks on one image: the runtime's pak has one bank of memory, so a second bank's pages
// alias the first's, which the check does not mind: it reads only indexes and the directory.
guestos::PakImage two_bank_pak() {
    guestos::PakImage image{};
    guestos::PakImage fresh{};
    guestos::format_empty_pak(fresh);
    std::uint8_t id[32];
    std::copy_n(&fresh[32], 32, id);
    id[26] = 2;
    // Changing the bank count makes the old sums wrong. The first is the sum of the 14 big-endian
    // halfwords before byte 28 and the second the sum of their complements, both kept to 16 bits,
    // so the two always add up to 0xFFF2 modulo 65536.
    std::uint32_t sum = 0, complement = 0;
    for (int i = 0; i < 28; i += 2) {
        const std::uint32_t h = (id[i] << 8) | id[i + 1];
        sum += h;
        complement += 0xFFFF - h;
    }
    id[28] = static_cast<std::uint8_t>(sum >> 8), id[29] = static_cast<std::uint8_t>(sum);
    id[30] = static_cast<std::uint8_t>(complement >> 8), id[31] = static_cast<std::uint8_t>(complement);
    for (std::uint32_t b : {1u, 3u, 4u, 6u}) {
        std::copy_n(id, 32, &image[32 * b]);
    }
    return image;
}

// Writes bank `bank`'s index of a 2-bank image (first data page 7 in bank 0) in both copies.
void put_two_bank_index(guestos::PakImage& image, std::uint32_t bank,
                        std::initializer_list<std::pair<std::uint32_t, std::uint16_t>> used) {
    // With two banks the first data page of bank 0 is 2 * 2 + 3 = 7, while bank 1 holds data from
    // page 1 on. The check sum starts at that page too, at byte 14 or byte 2.
    const std::uint32_t first = bank == 0 ? 7 : 1;
    std::uint8_t index[256] = {};
    for (std::uint32_t p = first; p < 128; ++p) {
        index[2 * p + 1] = 3;
    }
    for (const auto& [page, value] : used) {
        index[2 * page] = static_cast<std::uint8_t>(value >> 8);
        index[2 * page + 1] = static_cast<std::uint8_t>(value);
    }
    std::uint32_t sum = 0;
    for (std::uint32_t i = 2 * first; i < 256; ++i) {
        sum += index[i];
    }
    index[1] = static_cast<std::uint8_t>(sum);
    // The indexes are at blocks 8 and 16 and the mirrors at 24 and 32, which puts the directory at
    // block 40.
    std::copy_n(index, 256, &image[32 * (8 + 8 * bank)]);
    std::copy_n(index, 256, &image[32 * (24 + 8 * bank)]);
}

TEST_F(PakFileSystem, AChainThatReturnsToALowerBankKeepsItsPages) {
    guestos::PakImage image = two_bank_pak();
    // The high byte of a link is the bank and the low byte the page. The file runs from page 7 to
    // page 5 of bank 1 (0x0105), then back to page 8 of bank 0 (0x0008), where the 1 ends it.
    put_two_bank_index(image, 0, {{7, 0x0105}, {8, 1}, {9, 1}}); // page 9: an orphan
    put_two_bank_index(image, 1, {{5, 0x0008}});
    std::uint8_t* entry = &image[32 * 40];
    entry[0] = game >> 24, entry[1] = (game >> 16) & 0xFF, entry[2] = (game >> 8) & 0xFF, entry[3] = game & 0xFF;
    entry[4] = company >> 8, entry[5] = company & 0xFF, entry[7] = 7;
    use_pak_image(image);

    ASSERT_EQ(mount(), PakOk);
    EXPECT_EQ(read_u8(rec + accessory::banks), 2);
    EXPECT_EQ(read_u32(rec + accessory::dir_start), 40u);
    // The orphan page is freed without setting the repaired flag.
    EXPECT_EQ(status(), accessory::status_mounted); // nothing removed
    const auto entry_of = [&](std::uint32_t bank, std::uint32_t page) {
        const std::uint32_t at = 32 * (8 + 8 * bank) + 2 * page;
        return static_cast<std::uint16_t>((pak()[at] << 8) | pak()[at + 1]);
    };
    EXPECT_EQ(entry_of(0, 7), 0x0105);
    EXPECT_EQ(entry_of(1, 5), 0x0008);
    EXPECT_EQ(entry_of(0, 8), 1); // reached again after bank 1: still in use
    EXPECT_EQ(entry_of(0, 9), pak_page_free);
    EXPECT_EQ(v0(func_800354B0, {rec, 0, state}), PakOk);
    // Three pages, one of them in bank 1: 3 * 256 = 768.
    EXPECT_EQ(read_u32(state + pak_state::size), 768u);
}

} // namespace
