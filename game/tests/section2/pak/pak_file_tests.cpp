// The front end's Controller Pak file on the runtime's pak image, through the game's SDK code:
// the accessory check and the open, the default file and its create, the read with its repair,
// the directory list and its queries, the delete, the participant and group records, the lock
// discipline of every operation and the write test. The pak lives in memory; the end-to-end
// tests keep it beside the save file in a temporary data folder.
#include "support/save_fixture.h"
#include "support/sdk_serial_fixture.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/sdk.h"

#include "guestos/os_device_routines.h"
#include "guestos/si.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

using namespace tvn2_test;
namespace fs = tvn2::fesave;
using Bytes = std::vector<std::uint8_t>;

// Guest addresses for the tests' own data. The largest thing put at scratch is a packed group set
// of 0x360 bytes, which ends before the file name at 0x80500400.
constexpr std::uint32_t scratch = 0x80500000u;
constexpr std::uint32_t file_name = 0x80500400u; // 16 bytes
constexpr std::uint32_t file_ext = 0x80500410u;  // 4 bytes
constexpr std::uint32_t file_out = 0x80500420u;
constexpr std::uint32_t edited_cards = 0x80640000u;
constexpr std::uint32_t edited_profiles = 0x80650000u;
// The group table holds the cartridge's set first and the pak's set directly after it, so an index
// that is off by one set would change the wrong save.
constexpr std::uint32_t pak_groups = fs::group_table + fs::group_set_bytes;
// File names take 16 bytes and extensions 4, both filled up with zeros. Other files in these tests
// differ in the first letter and in the extension.
const Bytes game_name = {'T', 'O', 'R', 'V', 'A', 'N', 'E', ' ', '2', 0, 0, 0, 0, 0, 0, 0};
const Bytes game_ext = {'B', 0, 0, 0};

std::filesystem::path current_save_file() {
    return quorix::get_save_file_path();
}

// The display code of pak character c in the synthetic PakCharsetTable.
Bytes display(const Bytes& chars) {
    Bytes out;
    for (const std::uint8_t c : chars) {
        out.push_back(0x82);
        out.push_back(c);
    }
    return out;
}

// Makes n two-byte letters, cycling through seven of them. A different first letter makes
// neighbouring records differ, so a record read into the wrong place is noticed.
Bytes name_of(std::uint32_t n, std::uint32_t first = 0) {
    Bytes b;
    for (std::uint32_t i = 0; i < n; ++i) {
        b.push_back(wide_lead);
        b.push_back(static_cast<std::uint8_t>(wide_first + (first + i) % 7));
    }
    return b;
}

// Adds each byte, shifted left by the low four bits of its index, and the index itself, modulo
// 2^32. Bytes 1, 2, 3 give 1 + (1 + 4) + (2 + 12) = 20. Exchanging two bytes usually changes the
// sum, and a longer run of zeros does not sum to 0: four of them give 6.
std::uint32_t save_checksum(const Bytes& b, std::size_t from, std::size_t n) {
    std::uint32_t g = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        g += i + (static_cast<std::uint32_t>(b[from + i]) << (i & 15u));
    }
    return g;
}

// Reads a stored checksum from a copied block. Guest memory is big-endian, so the first byte is
// the highest.
std::uint32_t be32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
           static_cast<std::uint32_t>(b[at + 2]) << 8 | b[at + 3];
}

// Fixture with a formatted, empty pak behind port 0 and the game's save blocks set up. Tests call
// the game's routines and check three things: guest memory, the log of serial commands and the
// state of the pak lock.
class PakFile : public SaveTest {
protected:
    // SetUp asks this after the object is complete, so the derived class's answer takes effect.
    // False keeps the pak in memory only.
    virtual bool on_disk() const { return false; }

    void SetUp() override {
        SaveTest::SetUp();
        guestos::reset_si_state();
        guestos::set_save_path_source(on_disk() ? &current_save_file : nullptr);
        guestos::set_pak_in_own_image(true);
        if (on_disk()) {
            std::filesystem::create_directories(quorix::get_save_file_path().parent_path());
        }
        quorix_testing::reset_callback_log();
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        serial_log() = SerialLog{};
        start_ports();
        write_bytes(fs::pak_game_name, game_name);
        write_bytes(fs::pak_extension, game_ext);
        for (std::uint32_t c = 0; c < 256; ++c) {
            // Maps pak character c to the bytes 0x82, c. The display helper builds its expected
            // names by the same rule, so the two must change together.
            write_bytes(fs::pak_charset + 2 * c, {0x82, static_cast<std::uint8_t>(c)});
        }
        write_bytes(fs::pak_separator, {0x81, 0x5B});
        call(func_800FC1B0);
        ASSERT_NE(image(), 0u);
        write_u32(tvn2::edited_card_block, edited_cards);
        write_u32(tvn2::edited_profile_block, edited_profiles);
        call(func_800FAFC0);
        // The start routines cause traffic of their own. Both logs are emptied last so that the
        // counts in a test begin with its own calls.
        clear_log();
        serial_log() = SerialLog{};
    }
    void TearDown() override {
        guestos::reset_si_state(); // the pak save thread ends before its folder goes
        guestos::set_save_path_source(nullptr);
        guestos::clear_callbacks();
        SaveTest::TearDown();
    }
    // Starts the controllers and then the game's port handling. It is separate from SetUp because
    // a reloaded pak needs the same start after the serial state is reset.
    void start_ports() {
        call(controller_init_shim, {0, 0x80300200u, tvn2::controller_status_records});
        call(func_800309C0, {4});
    }

    // Changes the data of pak reads of chosen blocks on their way back, with a matching CRC.
    void change_reads(std::function<void(std::uint32_t block, Bytes& data)> change) {
        serial_log().after_read = [change](std::uint8_t* rd, std::uint32_t b) {
            const auto at = [&](std::uint32_t i) { return guestos::sign_extend_addr(b + i); };
            // Only replies to pak reads, command 0x02 in the pak command buffer, are changed;
            // other serial traffic passes through as it is.
            if (b != tvn2::pak_command_buffer || guestos::load_u8(rd, at(3)) != 0x02) {
                return;
            }
            // The two address bytes hold an 11-bit block number, followed by five check bits that
            // are shifted out. Bytes 0x80, 0x01 give 0x80 << 3 | 0 = 1024, the block at pak
            // address 0x8000.
            const std::uint32_t block =
                static_cast<std::uint32_t>(guestos::load_u8(rd, at(4))) << 3 | guestos::load_u8(rd, at(5)) >> 5;
            Bytes data(32);
            for (std::uint32_t i = 0; i < 32; ++i) {
                data[i] = guestos::load_u8(rd, at(6 + i));
            }
            change(block, data);
            for (std::uint32_t i = 0; i < 32; ++i) {
                guestos::store_u8(rd, at(6 + i), data[i]);
            }
            // The CRC follows the 32 data bytes, at 6 + 32 = 38. With the old CRC the change would
            // look like a transfer error and not like different pak contents.
            guestos::store_u8(rd, at(38), guestos::pak_data_crc(data.data()));
        };
    }
    // Blocks 0 read back wrong: the pak's memory test fails, so it is no Controller Pak.
    void fail_memory_test() {
        // The hook stays in place for the rest of the test. Clearing the list of sent commands
        // keeps it; replacing the whole log removes it.
        change_reads([](std::uint32_t block, Bytes& data) {
            if (block == 0) {
                data[0] ^= 0xFF;
            }
        });
    }

    // True when the lock word is 0 and the lock's message is back in its queue.
    bool lock_free() {
        if (read_u32(fs::lock_word) != 0) {
            return false;
        }
        // The last argument makes the receive return at once instead of waiting, so a lock that is
        // still held gives false here and does not hang the test. The message is sent back
        // afterwards to leave the lock as it was found.
        if (call(receive_message_shim, {tvn2::controllers::si_access_lock, 0, 0}) != 0) {
            return false;
        }
        guestos::send_message(rdram, tvn2::controllers::si_access_lock, 0, 0);
        return true;
    }
    // Mounts made since the log was cleared: each memory test writes block 0 twice.
    std::size_t mounts() const {
        return static_cast<std::size_t>(
                   std::count_if(serial_log().sent.begin(), serial_log().sent.end(),
                                 [](const SentCommand& c) { return c.command == 0x03 && c.block == 0; })) /
               2;
    }
    // Counts each write command, including those of a mount's memory test. A count of 0 therefore
    // also shows that no mount took place.
    std::size_t pak_writes() const {
        return static_cast<std::size_t>(std::count_if(serial_log().sent.begin(), serial_log().sent.end(),
                                                      [](const SentCommand& c) { return c.command == 0x03; }));
    }

    // Runs SDK calls on the open pak's record under the lock.
    void with_lock(const std::function<void()>& body) {
        write_u32(fs::lock_word, static_cast<std::uint32_t>(call(func_800049F4)));
        body();
        call(func_80004A38);
        write_u32(fs::lock_word, 0);
    }
    // Creates a further file on the pak without writing any data to it, one 256-byte page unless a
    // size is given. The pak must have been opened before, because the call works on the open
    // pak's record; the new file's number is left at file_out.
    std::int64_t create_other(char letter, std::uint8_t ext0, std::uint32_t size = 256) {
        std::int64_t r = 0;
        with_lock([&] {
            Bytes n = game_name;
            n[0] = static_cast<std::uint8_t>(letter);
            write_bytes(file_name, n);
            write_bytes(file_ext, {ext0, 0, 0, 0});
            r = call(func_80034A20,
                     {fs::pak_record, fs::pak_company_code, fs::pak_game_code, file_name, file_ext, size, file_out});
        });
        return r;
    }

    // Distinct cells, data records and counts for the participants of glyphs 115-130.
    void fill_participants() {
        for (std::uint32_t i = 0; i < 16; ++i) {
            for (std::uint32_t v = 0; v < 4; ++v) {
                // A cell has a 24-byte name at 0, a 14-byte name at 25, one byte at 40 and 21
                // bytes from 41 on. Bytes 24 and 39 stay 0 because the pak record does not hold
                // them.
                Bytes cell(62, 0);
                const Bytes n = name_of(12, i + v);
                std::copy(n.begin(), n.end(), cell.begin());
                const Bytes t = name_of(7, i);
                std::copy(t.begin(), t.end(), cell.begin() + 25);
                cell[40] = static_cast<std::uint8_t>(0x40 + i);
                for (std::uint32_t k = 41; k < 62; ++k) {
                    cell[k] = static_cast<std::uint8_t>(i * 16 + v + k);
                }
                write_bytes(edited_cards + 62 * (4 * i + v), cell);
            }
            Bytes profile(192, 0);
            // The values stay within the bits the packed record has for them; a larger one would
            // lose its top bits and not come back equal.
            profile[1] = static_cast<std::uint8_t>(i + 1); // head: u16 fields of 10 bits, bytes of 4
            profile[3] = 7;
            for (std::uint32_t k = 4; k < 12; ++k) {
                profile[k] = static_cast<std::uint8_t>((i + k) & 15);
            }
            for (std::uint32_t k = 12; k < 192; ++k) {
                profile[k] = static_cast<std::uint8_t>(i ^ k);
            }
            write_bytes(edited_profiles + 192 * i, profile);
            // The sum and the ratio in thousandths have to agree with the three counts, since the
            // pak holds just the counts. For i = 2 the counts 3, 1, 2 give a sum of 6 and a ratio
            // of 3000 / 6 = 500.
            const std::uint32_t sum = i + 1 + 1 + 2;
            const std::uint32_t ratio = 1000 * (i + 1) / sum;
            write_bytes(outcome_entry(0x73 + i),
                        {0, static_cast<std::uint8_t>(i + 1), 0, 1, 0, 2, 0, static_cast<std::uint8_t>(sum),
                         static_cast<std::uint8_t>(ratio >> 8), static_cast<std::uint8_t>(ratio)});
        }
    }
    // Joins cells, data records and outcomes into one block that can be compared before and after
    // a transfer. The parts start at 0, 3968 and 7040, and the whole is 7200 bytes.
    Bytes participants_in_memory() const {
        Bytes b = read_bytes(edited_cards, 16 * 4 * 62);
        const Bytes p = read_bytes(edited_profiles, 16 * 192);
        b.insert(b.end(), p.begin(), p.end());
        const Bytes o = read_bytes(outcome_entry(0x73), 16 * 10);
        b.insert(b.end(), o.begin(), o.end());
        return b;
    }
    // Run before a read, so that matching data afterwards can only have come from the pak.
    void clear_participants() {
        write_bytes(edited_cards, Bytes(16 * 4 * 62, 0));
        write_bytes(edited_profiles, Bytes(16 * 192, 0));
        write_bytes(outcome_entry(0x73), Bytes(16 * 10, 0));
    }
    std::uint32_t outcome_entry(std::uint32_t g) const { return read_u32(fs::outcome_table_word) + 10 * g; }
    // The pointer is read from guest memory at each use, so the tests follow wherever the game
    // placed the block.
    std::uint32_t extra() const { return read_u32(fs::extra_block_pointer); }
    // Fills the parts of the eight 148-byte records that these tests carry to the pak, with the
    // record number worked into the name and values so that exchanged records are noticed.
    void fill_pak_groups() {
        for (std::uint32_t r = 0; r < 8; ++r) {
            const std::uint32_t rec = pak_groups + 148 * r;
            write_bytes(rec + 0x78, name_of(8, r));
            write_bytes(rec + 20 * 2 + 2, {static_cast<std::uint8_t>(r + 1), 3, 4, 5, 6});
            write_u8(rec + 0x8E, static_cast<std::uint8_t>(0x10 + r));
            write_u16(rec + 0x90, static_cast<std::uint16_t>(r));
        }
    }

    InputCallbackTable input{};
};

// --- Accessory check and open ----------------------------------------------------------------

TEST_F(PakFile, AnOpenOfTheOpenPortOnlyFindsAndAnotherPortInitialisesFirst) {
    // Having no game file is a separate result from having no pak: the mount succeeds and port 0
    // is remembered as open, which is why the second call needs no mount.
    EXPECT_EQ(call(func_800F53D8, {0}), tvn2::PakInvalid); // no file of this game yet
    EXPECT_EQ(mounts(), 1u);
    EXPECT_EQ(read_u8(fs::pak_port_byte), 0);
    EXPECT_TRUE(lock_free());
    serial_log().sent.clear();
    EXPECT_EQ(call(func_800F53D8, {0}), tvn2::PakInvalid);
    EXPECT_EQ(mounts(), 0u);
    EXPECT_EQ(read_u32(fs::result_word), tvn2::PakInvalid);

    EXPECT_EQ(call(func_800F53D8, {1}), tvn2::PakNone); // nothing behind port 1
    // A failed open of another port also forgets port 0. Going back to port 0 therefore takes a
    // full mount again.
    EXPECT_EQ(read_u8(fs::pak_port_byte), 0xFF);
    serial_log().sent.clear();
    EXPECT_EQ(call(func_800F53D8, {0}), tvn2::PakInvalid);
    EXPECT_EQ(mounts(), 1u);
    EXPECT_TRUE(lock_free());

    EXPECT_EQ(call(func_800F61BC), 0); // the identity repair forgets the open port
    EXPECT_EQ(read_u8(fs::pak_port_byte), 0xFF);
    EXPECT_TRUE(lock_free());
}

// The pak's identity block with another serial byte and both sums right.
Bytes identity_with(std::uint8_t serial) {
    const guestos::PakImage& pak = guestos::pak_image();
    Bytes id(pak.begin() + 32, pak.begin() + 64);
    id[8] = serial;
    // The checksum adds the first 28 bytes as 14 big-endian 16-bit words. The second sum is 0xFFF2
    // less the first: a sum of 0x1234 goes with 0xEDBE. Both must be right, or the block would
    // count as damaged and not as another pak's identity.
    std::uint32_t sum = 0;
    for (std::uint32_t i = 0; i < 28; i += 2) {
        sum += static_cast<std::uint32_t>(id[i] << 8 | id[i + 1]);
    }
    const std::uint16_t s = static_cast<std::uint16_t>(sum);
    const std::uint16_t c = static_cast<std::uint16_t>(0xFFF2 - s);
    id[28] = static_cast<std::uint8_t>(s >> 8);
    id[29] = static_cast<std::uint8_t>(s);
    id[30] = static_cast<std::uint8_t>(c >> 8);
    id[31] = static_cast<std::uint8_t>(c);
    return id;
}

TEST_F(PakFile, AnExchangedPakIsInitialisedOnceAndASecondExchangeIsReturned) {
    call(func_800F53D8, {0});
    // Another pak in the port: a new identity in all four copies.
    with_lock([&] {
        write_bytes(scratch, identity_with(0x5A));
        // The identity is stored in blocks 1, 3, 4 and 6. Changing them all makes this a whole,
        // different pak and not one with a copy to repair.
        for (const std::uint32_t b : {1u, 3u, 4u, 6u}) {
            call(func_80036F30, {tvn2::controllers::si_access_lock, 0, b, scratch, 1});
        }
    });
    serial_log().sent.clear();
    EXPECT_EQ(call(func_800F53D8, {0}), tvn2::PakInvalid);
    EXPECT_EQ(read_u32(fs::pak_exchanged) & 1u, 1u);
    // The exchange is noticed on an open that would otherwise just look for the file. It costs one
    // mount, after which the search runs again and reports that there is no file.
    EXPECT_EQ(mounts(), 1u);
    EXPECT_EQ(read_u8(fs::pak_port_byte), 0);
    EXPECT_TRUE(lock_free());

    // A pak whose identity reads differently every time: exchanged again after the one retry.
    std::uint8_t serial = 0x10;
    change_reads([&](std::uint32_t block, Bytes& data) {
        if (block == 1) {
            // Each read of the identity gets a new serial byte with matching sums, so the check
            // after the new mount sees yet another pak. One mount in the log shows that the retry
            // is not repeated without end.
            data = identity_with(serial++);
        }
    });
    serial_log().sent.clear();
    EXPECT_EQ(call(func_800F53D8, {0}), tvn2::PakChanged);
    EXPECT_EQ(read_u32(fs::pak_exchanged) & 1u, 1u);
    EXPECT_EQ(mounts(), 1u);
    EXPECT_EQ(read_u32(fs::result_word), tvn2::PakChanged);
    EXPECT_TRUE(lock_free());
}

TEST_F(PakFile, TheAccessoryCheckTellsAControllerPakFromOtherAccessories) {
    struct Case {
        const char* what;
        std::uint32_t port;
        bool memory_fails, bank_reads_memory_mark;
        std::uint32_t result;
    };
    for (const Case c :
         {Case{"controller pak", 0, false, false, 0},
          Case{"rumble accessory", 0, true, false, fs::pak_rumble_accessory},
          Case{"neither", 0, true, true, tvn2::PakWrongDevice}, Case{"empty port", 1, false, false, tvn2::PakNone}}) {
        // No port counts as open, so each case starts alike and the check after the call shows
        // that the query did not open one.
        write_u8(fs::pak_port_byte, 0xFF);
        change_reads([c](std::uint32_t block, Bytes& data) {
            if (block == 0 && c.memory_fails) {
                data[0] ^= 0xFF;
            }
            // The memory test fails in the same way for both other accessories. What separates
            // them is the last byte read from the bank register block: 0xFE gives the wrong-device
            // result, other contents the rumble result.
            if (block == tvn2::pak_bank_register_block && c.bank_reads_memory_mark) {
                data[31] = 0xFE;
            }
        });
        EXPECT_EQ(call(func_800FC29C, {c.port}), c.result) << c.what;
        EXPECT_EQ(read_u32(fs::result_word), c.result) << c.what;
        EXPECT_EQ(read_u8(fs::pak_port_byte), 0xFF) << c.what; // the query opens nothing
        EXPECT_TRUE(lock_free()) << c.what;
    }
}

// --- The file, the list and the delete ---------------------------------------------------------

TEST_F(PakFile, TheCreateWritesTheDefaultBlockWithEveryChecksumRight) {
    // Filled with a pattern so that a byte the create forgets to set shows up, for instance in the
    // 48 count bytes that must be 0.
    write_bytes(extra(), Bytes(0x1D00, 0xA5));
    EXPECT_EQ(call(func_800F5808), 0);
    EXPECT_TRUE(lock_free());
    const Bytes block = read_bytes(extra(), 0x1D00);
    // The block starts with 16 records of 215 bytes up to 0xD70, then 16 of 184 bytes up to
    // 0x18F0. Each ends in its own 4-byte checksum, so one damaged record can be told from the
    // rest.
    for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t rec = 215 * k;
        const std::uint32_t tail = 0xD70 + 184 * k;
        EXPECT_EQ(be32(block, rec + 211), save_checksum(block, rec, 211)) << k;
        EXPECT_EQ(be32(block, tail + 180), save_checksum(block, tail, 180)) << k;
    }
    EXPECT_EQ(Bytes(block.begin() + 0x18F0, block.begin() + 0x1920), Bytes(48, 0));
    // This sum covers both record arrays and the counts, 0x1920 bytes in all. The groups follow at
    // 0x1924 with eight records of 108 bytes, which is 0x360, and have their own sum at 0x1C84.
    EXPECT_EQ(read_u32(extra() + 0x1920), save_checksum(block, 0, 0x1920));
    EXPECT_EQ(read_u32(extra() + 0x1C84), save_checksum(block, 0x1924, 0x360));
    EXPECT_EQ(block[0x1924 + 108 * 7 + 0x5A], 0xFF); // empty group names
    EXPECT_EQ(block[0x1924 + 108 * 7 + 15 * 5], 0xFF);
    EXPECT_EQ(call(func_800F5088, {fs::extra_block_entry}), 0);

    // The file holds it: a read into a cleared block brings it back unchanged.
    write_bytes(extra(), Bytes(0x1D00, 0));
    with_lock([&] { EXPECT_EQ(call(func_800F5990), 0); });
    EXPECT_EQ(read_bytes(extra(), 0x1D00), block);
    // A second create is refused with its own code, so an existing save is not replaced by the
    // default.
    EXPECT_EQ(call(func_800F5808), tvn2::PakFileExists);
}

TEST_F(PakFile, TheListHoldsTheFilesInUseInFileNumberOrderWithDisplayNames) {
    ASSERT_EQ(call(func_800F5808), 0);
    ASSERT_EQ(create_other('P', 0), 0);
    ASSERT_EQ(create_other('Q', 0), 0);
    ASSERT_EQ(create_other('R', 'x', 512), 0);
    with_lock([&] {
        Bytes n = game_name;
        n[0] = 'P';
        write_bytes(file_name, n);
        write_bytes(file_ext, {0, 0, 0, 0});
        // Removing P leaves a hole in the pak's directory between the game's file and Q. The list
        // has to close it: Q becomes entry 1 and R entry 2.
        EXPECT_EQ(call(func_80034E50, {fs::pak_record, fs::pak_company_code, fs::pak_game_code, file_name, file_ext}),
                  0);
    });
    EXPECT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_TRUE(lock_free());
    EXPECT_EQ(call(func_800F60E8), 3);
    EXPECT_EQ(call(func_800F60F4), 16);
    EXPECT_EQ(call(func_800F60AC, {0}), 0x1D00);
    EXPECT_EQ(call(func_800F60AC, {2}), 512);
    EXPECT_EQ(call(func_800F60AC, {3}), 0);
    // Free space is counted in pages of 256 bytes. Of 123 pages, the game's file takes 0x1D00 /
    // 256 = 29, Q one and R two, which leaves 91.
    EXPECT_EQ(call(func_800F6100), 256 * (123 - 29 - 1 - 2));

    Bytes first = display(game_name);
    first.insert(first.end(), {0x81, 0x5B});
    const Bytes ext = display(game_ext);
    first.insert(first.end(), ext.begin(), ext.end());
    // The text takes 32 bytes for the name, 2 for the separator and 8 for the extension. The
    // remaining 6 of the 48 bytes must be 0.
    first.resize(48, 0);
    EXPECT_EQ(read_bytes(static_cast<std::uint32_t>(call(func_800F606C, {0})), 48), first);
    Bytes q = game_name;
    q[0] = 'Q';
    Bytes second = display(q); // an extension starting with 0: the 16 characters alone
    second.resize(48, 0);
    EXPECT_EQ(read_bytes(static_cast<std::uint32_t>(call(func_800F606C, {1})), 48), second);
    EXPECT_EQ(read_u8(static_cast<std::uint32_t>(call(func_800F606C, {2})) + 1), 'R');
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F606C, {3})), fs::pak_empty_text);
    // An index of -1 is out of range like one past the end and gets the address of the empty text,
    // so a caller has a valid string in either case.
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F606C, {0xFFFFFFFFu})), fs::pak_empty_text);

    call(func_800F603C);
    EXPECT_EQ(read_u32(fs::pak_directory_list), 0u);
}

TEST_F(PakFile, AListOfMoreFilesThanTheBlockHoldsGetsANewBlock) {
    ASSERT_EQ(call(func_800F5808), 0);
    ASSERT_EQ(call(func_800F5DDC, {0}), 0);
    // The heap's size of the list block, in 16-byte units with its header.
    const auto units = [&] { return read_u32(read_u32(fs::pak_directory_list) - 16 + 4); };
    // One unit is the header and five are the 5 * 16 = 80 bytes of a single entry. Four entries
    // need 320 bytes, which are the 20 units checked below.
    EXPECT_EQ(units(), 1u + 5u); // one entry of 80 bytes
    for (const char c : {'K', 'L', 'M'}) {
        ASSERT_EQ(create_other(c, 0), 0);
    }
    EXPECT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_EQ(call(func_800F60E8), 4);
    EXPECT_EQ(units(), 1u + 20u); // room for the four entries written
    EXPECT_EQ(read_u8(static_cast<std::uint32_t>(call(func_800F606C, {3})) + 1), 'M');
    EXPECT_EQ(read_u8(static_cast<std::uint32_t>(call(func_800F606C, {0})) + 1), 'T');
    // A list of fewer files keeps its block.
    const std::uint32_t list = read_u32(fs::pak_directory_list);
    EXPECT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_EQ(read_u32(fs::pak_directory_list), list);
}

TEST_F(PakFile, DeletingAnEntryOutsideTheListReturnsMinusOneWithTheLockFree) {
    ASSERT_EQ(call(func_800F5808), 0);
    for (const char c : {'K', 'L', 'M', 'N'}) {
        ASSERT_EQ(create_other(c, 0), 0);
    }
    ASSERT_EQ(call(func_800F5DDC, {0}), 0);
    ASSERT_EQ(call(func_800F60E8), 5);
    serial_log().sent.clear();
    // One index just past the five entries, and -1. Both must be turned down before anything is
    // written to the pak.
    for (const std::uint32_t e : {5u, 0xFFFFFFFFu}) {
        EXPECT_EQ(call(func_800F610C, {e}), -1) << e;
        EXPECT_TRUE(lock_free()) << e;
    }
    EXPECT_EQ(pak_writes(), 0u);
    EXPECT_EQ(call(func_800F610C, {2}), 0);
    EXPECT_TRUE(lock_free());
    ASSERT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_EQ(call(func_800F60E8), 4);
    // Entry 2 was L. The list is built again after the delete, and M has moved up into its place.
    EXPECT_EQ(read_u8(static_cast<std::uint32_t>(call(func_800F606C, {2})) + 1), 'M');
}

TEST_F(PakFile, AFailedOpenLeavesNoFilesListed) {
    fail_memory_test();
    // The changed reads fail the memory test while the bank register block lacks the 0xFE mark, so
    // the pak is reported as a rumble accessory.
    EXPECT_EQ(call(func_800F5DDC, {0}), fs::pak_rumble_accessory);
    EXPECT_EQ(call(func_800F60E8), 0);
    EXPECT_EQ(static_cast<std::uint32_t>(call(func_800F606C, {0})), fs::pak_empty_text);
    EXPECT_EQ(call(func_800F60AC, {0}), 0);
    EXPECT_TRUE(lock_free());
}

// --- Participants and groups -------------------------------------------------------------------

TEST_F(PakFile, ParticipantsGoToThePakAndComeBackSkippingOneWithABadDataRecord) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    const Bytes before = participants_in_memory();
    EXPECT_EQ(call(func_800FB7F0, {0}), 0);
    EXPECT_TRUE(lock_free());
    // Record 5 of port 0 is glyph 0x78: its part 0 starts with bytes 41-61 of that glyph's cell 0.
    EXPECT_EQ(read_bytes(extra() + 215 * 5 + 7, 21), read_bytes(edited_cards + 62 * (4 * 5) + 41, 21));
    // The pak keeps one byte for each count, three per participant: i + 1, 1 and 2, here with i =
    // 5.
    EXPECT_EQ(read_bytes(extra() + 0x18F0 + 3 * 5, 3), (Bytes{6, 1, 2}));

    // Data record 3 damaged in a file that is otherwise whole (its block checksum is right).
    write_u8(extra() + 0xD70 + 184 * 3 + 10, static_cast<std::uint8_t>(read_u8(extra() + 0xD70 + 184 * 3 + 10) ^ 1));
    // The group write stores the block as it stands and renews its overall checksum. A participant
    // write would pack record 3 again from memory and undo the damage.
    ASSERT_EQ(call(func_800FBC9C, {0}), 0);
    clear_participants();
    EXPECT_EQ(call(func_800FB458, {0}), 0);
    EXPECT_TRUE(lock_free());
    const Bytes after = participants_in_memory();
    const std::size_t cells = 16 * 4 * 62;
    const std::size_t profiles = 16 * 192;
    for (std::uint32_t i = 0; i < 16; ++i) {
        const bool skipped = i == 3;
        // Gives the bytes read back and the bytes expected for one part. For participant 3 the
        // expected bytes are 0, since a skipped record must leave the cleared memory untouched.
        const auto range = [&](std::size_t at, std::size_t n) {
            return std::make_pair(Bytes(after.begin() + at, after.begin() + at + n),
                                  skipped ? Bytes(n, 0) : Bytes(before.begin() + at, before.begin() + at + n));
        };
        for (std::uint32_t v = 0; v < 4; ++v) {
            auto [got, want] = range(62 * (4 * i + v), 62);
            want[24] = want[39] = 0; // bytes the record does not hold
            EXPECT_EQ(got, want) << "cell " << i << "/" << v;
        }
        const auto [got_p, want_p] = range(cells + 192 * i, 192);
        EXPECT_EQ(got_p, want_p) << "data record " << i;
        // The outcome is skipped together with the participant's other data, although its counts
        // lie outside the damaged record. For the others the sum and ratio come back too, worked
        // out from the three counts.
        const auto [got_o, want_o] = range(cells + profiles + 10 * i, 10); // counts, sum and ratio
        EXPECT_EQ(got_o, want_o) << "outcome " << i;
    }
}

TEST_F(PakFile, TheGroupWriteOfPort0PacksTheSetAfterTheCartridgesOwn) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_pak_groups();
    write_bytes(fs::group_table, Bytes(fs::group_set_bytes, 0x33)); // the cartridge's set stays out
    EXPECT_EQ(pak_groups, 0x800A0270u);                             // the number itself is what is checked
    EXPECT_EQ(call(func_800FBC9C, {0}), 0);
    EXPECT_TRUE(lock_free());
    // The game's own packing routine gives the expected bytes. Comparing packed sets leaves out
    // the bytes the pak form does not hold, which keep the 0xEE fill after the read.
    call(func_800F7F54, {pak_groups, scratch});
    const Bytes packed = read_bytes(scratch, 0x360);
    EXPECT_EQ(read_bytes(extra() + 0x1924, 0x360), packed);
    EXPECT_EQ(read_u32(extra() + 0x1C84), save_checksum(packed, 0, 0x360));

    // The set in memory and the block are both spoiled before the read, so the right groups can
    // come from nowhere but the pak.
    write_bytes(pak_groups, Bytes(fs::group_set_bytes, 0xEE));
    write_bytes(extra() + 0x1924, Bytes(0x360, 0)); // the read takes them from the pak
    EXPECT_EQ(call(func_800FBBE8, {0}), 0);
    EXPECT_TRUE(lock_free());
    call(func_800F7F54, {pak_groups, scratch});
    EXPECT_EQ(read_bytes(scratch, 0x360), packed);
    EXPECT_EQ(read_bytes(fs::group_table, fs::group_set_bytes), Bytes(fs::group_set_bytes, 0x33));
}

TEST_F(PakFile, OtherPortsAreRefusedWithoutPakTrafficOrChanges) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    fill_pak_groups();
    // A marker value: a refused call must not even store a result code, or a caller would lose the
    // code of the last real operation.
    write_u32(fs::result_word, 0x77);
    const Bytes block = read_bytes(extra(), 0x1D00);
    const Bytes people = participants_in_memory();
    // Reads one set more than the pak's own, so that a write placed after it by a port number
    // would also be seen.
    const Bytes groups = read_bytes(pak_groups, 2 * fs::group_set_bytes);
    serial_log() = SerialLog{};
    for (const NativeFunction fn : {func_800FB458, func_800FB7F0, func_800FBBE8, func_800FBC9C}) {
        EXPECT_EQ(call(fn, {1}), -1);
        EXPECT_EQ(call(fn, {3}), -1);
    }
    EXPECT_EQ(serial_log().transfers, 0);
    EXPECT_EQ(read_u32(fs::result_word), 0x77u);
    EXPECT_TRUE(lock_free());
    EXPECT_EQ(read_bytes(extra(), 0x1D00), block);
    EXPECT_EQ(participants_in_memory(), people);
    EXPECT_EQ(read_bytes(pak_groups, 2 * fs::group_set_bytes), groups);
}

TEST_F(PakFile, AFailedOpenReturnsItsCodeWithTheLockFreeAndMemoryUnchanged) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    fill_pak_groups();
    const Bytes people = participants_in_memory();
    const Bytes groups = read_bytes(pak_groups, fs::group_set_bytes);
    // Forgets the open port. The create left port 0 open, and without this the next open would
    // skip the memory test and could not fail.
    write_u8(fs::pak_port_byte, 0xFF);
    fail_memory_test();
    for (const NativeFunction fn : {func_800FB458, func_800FBBE8, func_800FB7F0, func_800FBC9C}) {
        EXPECT_EQ(call(fn, {0}), fs::pak_rumble_accessory);
        EXPECT_EQ(read_u32(fs::result_word), fs::pak_rumble_accessory);
        EXPECT_TRUE(lock_free());
    }
    EXPECT_EQ(participants_in_memory(), people);
    EXPECT_EQ(read_bytes(pak_groups, fs::group_set_bytes), groups);
}

TEST_F(PakFile, AReadThatFailsReturnsItsCodeAndRewritesNothing) {
    ASSERT_EQ(call(func_800F5808), 0);
    ASSERT_EQ(create_other('K', 0, 0x1D00), 0); // a file of another name, never written
    // Points the read at the unwritten file. The failure is then the read's own, and it must not
    // start the repair that writes the default back.
    write_u32(fs::pak_file_number, read_u32(file_out));
    write_bytes(extra(), Bytes(0x1D00, 0xA5)); // what the block held before fails its check
    serial_log().sent.clear();
    with_lock([&] { EXPECT_EQ(call(func_800F5990), tvn2::PakBadData); });
    EXPECT_EQ(read_u32(fs::result_word), tvn2::PakBadData);
    EXPECT_EQ(pak_writes(), 0u);
}

// --- The write test ----------------------------------------------------------------------------

TEST_F(PakFile, TheWriteTestReadsThreeCopiesAndNeverWritesThePak) {
    for (const bool held : {false, true}) {
        ASSERT_EQ(call(func_800F53D8, {0}), tvn2::PakInvalid); // the pak mounted and formatted
        // A copy of the whole pak image, compared at the end of the round. It would show a change
        // that the command count misses.
        const guestos::PakImage before = guestos::pak_image();
        if (held) {
            // The lock already taken: waiting for it again would never end.
            write_u32(fs::lock_word, static_cast<std::uint32_t>(call(func_800049F4)));
        }
        clear_log();
        serial_log().sent.clear();
        call(func_800F3F28);
        // Blocks 0 to 7 are read three times, 3 * 8 = 24 commands.
        EXPECT_EQ(std::count_if(serial_log().sent.begin(), serial_log().sent.end(),
                                [](const SentCommand& c) { return c.command == 0x02 && c.block < 8; }),
                  24)
            << held;
        EXPECT_EQ(pak_writes(), 0u) << held;
        EXPECT_EQ(locked_writes(), 1u) << held; // released once
        EXPECT_TRUE(lock_free()) << held;
        EXPECT_TRUE(guestos::pak_image() == before) << held;
    }
}

// --- End to end in a data folder ---------------------------------------------------------------

class PakEndToEnd : public PakFile {
protected:
    bool on_disk() const override { return true; }
    std::filesystem::path pak_path() const { return guestos::pak_path_for_save(quorix::get_save_file_path()); }
    static Bytes read_file(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // The pak file after every write, and the byte offset of the game file's byte `offset`.
    Bytes settled_pak() {
        // Pak writes reach the disk on another thread. Without waiting for them the file could
        // still hold an older state.
        EXPECT_TRUE(guestos::finish_pak_writes());
        return read_file(pak_path());
    }
    // Follows the file's page chain: the index at 0x100 has two bytes per page, and the second one
    // names the next page. Offset 1320 takes five steps and ends at byte 40 of that page. The
    // game's file must be in directory entry 0.
    static std::size_t file_offset(const Bytes& pak, std::uint32_t offset) {
        std::uint32_t page = pak[0x300 + 7]; // directory entry 0's first page (one bank)
        for (std::uint32_t k = 0; k < offset / 256; ++k) {
            page = pak[0x100 + 2 * page + 1];
        }
        return 256 * page + offset % 256;
    }
    // The runtime takes the pak file as it is on disk now.
    void reload_pak(const Bytes& pak) {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the reset makes the runtime read it again.
        std::ofstream(pak_path(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(pak.data()), static_cast<std::streamsize>(pak.size()));
        guestos::reset_si_state();
        guestos::set_pak_in_own_image(true);
        start_ports();
    }
    std::vector<std::filesystem::path> kept_paks() const {
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(pak_path().parent_path())) {
            if (e.path().filename().string().find(".pak.bin.kept") != std::string::npos) {
                out.push_back(e.path());
            }
        }
        return out;
    }
};

TEST_F(PakEndToEnd, AFileIsCreatedFilledReadBackListedAndDeleted) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    fill_pak_groups();
    EXPECT_EQ(call(func_800FB7F0, {0}), 0);
    EXPECT_EQ(call(func_800FBC9C, {0}), 0);
    const Bytes people = participants_in_memory();
    call(func_800F7F54, {pak_groups, scratch});
    const Bytes groups = read_bytes(scratch, 0x360);
    const Bytes pak = settled_pak();
    ASSERT_EQ(pak.size(), guestos::pak_size);

    // A new run: cleared memory, the pak as its file holds it.
    reload_pak(pak);
    // Guest memory still names port 0 as open from the first half. Forgetting it makes the read
    // mount the reloaded pak, as after a restart.
    write_u8(fs::pak_port_byte, 0xFF);
    write_bytes(extra(), Bytes(0x1D00, 0));
    clear_participants();
    write_bytes(pak_groups, Bytes(fs::group_set_bytes, 0));
    EXPECT_EQ(call(func_800FB458, {0}), 0);
    EXPECT_EQ(call(func_800FBBE8, {0}), 0);
    Bytes want = people;
    for (std::uint32_t c = 0; c < 64; ++c) {
        want[62 * c + 24] = want[62 * c + 39] = 0;
    }
    EXPECT_EQ(participants_in_memory(), want);
    call(func_800F7F54, {pak_groups, scratch});
    EXPECT_EQ(read_bytes(scratch, 0x360), groups);

    EXPECT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_EQ(call(func_800F60E8), 1);
    Bytes name = display(game_name);
    name.insert(name.end(), {0x81, 0x5B});
    const Bytes ext = display(game_ext);
    name.insert(name.end(), ext.begin(), ext.end());
    // 42 bytes are the 16 name characters and 4 extension characters at two bytes each, and the
    // two-byte separator.
    EXPECT_EQ(read_bytes(static_cast<std::uint32_t>(call(func_800F606C, {0})), 42), name);
    EXPECT_EQ(call(func_800F610C, {0}), 0);
    call(func_800F603C);
    EXPECT_EQ(call(func_800F5DDC, {0}), 0);
    EXPECT_EQ(call(func_800F60E8), 0);
    const Bytes emptied = settled_pak();
    // Directory entry 0 belonged to the game's file. All its 32 bytes are 0 in the file on disk,
    // so the delete was stored and not just made in memory.
    EXPECT_EQ(Bytes(emptied.begin() + 0x300, emptied.begin() + 0x320), Bytes(32, 0));
    EXPECT_TRUE(kept_paks().empty());
}

TEST_F(PakEndToEnd, AFlippedParticipantByteIsSkippedAndAFlippedBlockBringsTheDefaultBack) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    EXPECT_EQ(call(func_800FB7F0, {0}), 0);
    const Bytes people = participants_in_memory();
    Bytes pak = settled_pak();

    // Participant 6 damaged, the block's own checksum made to match: only that record is lost.
    pak[file_offset(pak, 215 * 6 + 30)] ^= 0x04;
    Bytes file(0x1D00);
    for (std::uint32_t i = 0; i < 0x1D00; ++i) {
        file[i] = pak[file_offset(pak, i)];
    }
    // The last four bytes of the block hold the checksum of the 0x1CFC bytes before them, high
    // byte first. Unless it is made to fit, the whole block would be rejected and replaced.
    const std::uint32_t sum = save_checksum(file, 0, 0x1CFC);
    for (std::uint32_t i = 0; i < 4; ++i) {
        pak[file_offset(pak, 0x1CFC + i)] = static_cast<std::uint8_t>(sum >> (24 - 8 * i));
    }
    reload_pak(pak);
    clear_participants();
    EXPECT_EQ(call(func_800FB458, {0}), 0);
    const Bytes after = participants_in_memory();
    EXPECT_EQ(Bytes(after.begin() + 62 * 4 * 6, after.begin() + 62 * 4 * 7), Bytes(62 * 4, 0));
    // The neighbour, participant 7, is compared as well: one bad record must not stop the read or
    // shift the records after it.
    EXPECT_EQ(Bytes(after.begin() + 62 * 4 * 7 + 41, after.begin() + 62 * 4 * 7 + 62),
              Bytes(people.begin() + 62 * 4 * 7 + 41, people.begin() + 62 * 4 * 7 + 62));
    EXPECT_TRUE(kept_paks().empty());

    // A byte under the block's checksum: the old pak is kept, then the default is written.
    pak = settled_pak();
    // Here the checksum is left as it was, so the block as a whole fails. The read still returns
    // 0, because writing the default counts as a successful recovery.
    pak[file_offset(pak, 0x1924 + 3)] ^= 0x80;
    reload_pak(pak);
    EXPECT_EQ(call(func_800FB458, {0}), 0);
    const std::vector<std::filesystem::path> kept = kept_paks();
    // Asserted, not just expected, because the first kept copy is used in the next line.
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), pak);
    EXPECT_EQ(call(func_800F5088, {fs::extra_block_entry}), 0);
    EXPECT_EQ(read_u8(extra() + 0x1924 + 0x5A), 0xFF); // default: empty group names
    const Bytes written = settled_pak();
    EXPECT_EQ(written[file_offset(written, 0x1924 + 0x5A)], 0xFF);
    EXPECT_EQ(read_file(kept[0]), pak); // later writes leave the copy alone
}

// Both copies of the page index damaged: the mount's check rebuilds the index and drops the
// entries whose chains it cannot follow, so the pak as it was is kept beside its file first.
TEST_F(PakEndToEnd, APakWithBothIndexCopiesDamagedIsKeptBeforeTheMountRepairsIt) {
    ASSERT_EQ(call(func_800F5808), 0);
    fill_participants();
    EXPECT_EQ(call(func_800FB7F0, {0}), 0);
    Bytes pak = settled_pak();
    const std::uint32_t first = pak[0x300 + 7];
    // The same link is changed in both copies. With one good copy left, the index could be
    // restored from it and nothing would be lost.
    pak[0x100 + 2 * first + 1] ^= 0x01; // main copy
    pak[0x200 + 2 * first + 1] ^= 0x01; // mirror copy
    reload_pak(pak);
    write_u8(fs::pak_port_byte, 0xFF);
    testing::internal::CaptureStderr();
    call(func_800F5DDC, {0});
    const std::string log = testing::internal::GetCapturedStderr();
    const std::vector<std::filesystem::path> kept = kept_paks();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(read_file(kept[0]), pak);
    // The message must name the kept file, so that a player can find the old pak again.
    EXPECT_NE(log.find(kept[0].string()), std::string::npos) << log;
    EXPECT_NE(settled_pak(), pak); // the repair went ahead
}

} // namespace
