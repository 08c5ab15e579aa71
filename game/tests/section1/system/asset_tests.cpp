// The asset files: the table start on a synthetic ROM, look-ups and loads of stored and packed
// files, the stop (or, at shutdown, the park) for bad numbers and broken table entries, and the LZSS unpacker on
// hand-made streams, including streams and sizes that do not agree.
#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/lzss.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::AssetTableBuilder;
using tvn2_testing::LzssWriter;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t info_addr = 0x80200000u;
constexpr std::uint32_t dest = 0x80210000u;
constexpr std::uint32_t packed_addr = 0x80300000u;

Bytes pattern(std::size_t n, std::uint32_t seed) {
    Bytes out(n);
    for (std::size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        out[i] = static_cast<std::uint8_t>(seed >> 16);
    }
    return out;
}

class Unpacker : public quorix_testing::GuestMemoryTest {
protected:
    void unpack(std::uint32_t src, std::uint32_t dst) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80004008, {src, dst});
    }
    void fill(std::uint32_t addr, std::uint8_t v, std::size_t n) { write_bytes(addr, Bytes(n, v)); }
};

TEST_F(Unpacker, HandMadeStreamsDecodeAsTheFormatSays) {
    struct Case {
        std::string name;
        Bytes file;
        Bytes expected;
    } cases[] = {
        {"literals", LzssWriter().literals({1, 2, 3}).file(3), {1, 2, 3}},
        // Eleven tokens: the second flag byte comes after the eighth.
        {"two flag groups",
         LzssWriter().literals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}).file(11),
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        // At k = 0 every window byte is still the initial zero; P = 0xFEE gives n = -4096.
        {"match at the start", LzssWriter().match(0xFEE, 18).literal(7).file(19),
         [] {
             Bytes b(18, 0);
             b.push_back(7);
             return b;
         }()},
        {"match of the first window byte", LzssWriter().match(0x000, 3).literal(7).file(4), {0, 0, 0, 7}},
        // n = -1: the match reads the byte it has just written, 18 times.
        {"overlapping run", LzssWriter().literal(0x5A).match_back(1, 1, 18).file(19), Bytes(19, 0x5A)},
        {"match back two", LzssWriter().literals({1, 2}).match_back(2, 2, 5).file(7), {1, 2, 1, 2, 1, 2, 1}},
    };
    for (const Case& c : cases) {
        quorix_testing::clear_test_rdram();
        write_bytes(packed_addr, c.file);
        fill(dest, 0xEE, c.expected.size() + 8);
        unpack(packed_addr, dest);
        EXPECT_EQ(read_bytes(dest, c.expected.size()), c.expected) << c.name;
        EXPECT_EQ(read_bytes(dest + static_cast<std::uint32_t>(c.expected.size()), 8), Bytes(8, 0xEE)) << c.name;
    }
}

TEST_F(Unpacker, PackedDataComesBackWholeAcrossTheWindow) {
    // Runs, repeats further back than 4096 bytes and noise, over more than two windows.
    Bytes data;
    const Bytes noise = pattern(900, 7);
    for (int round = 0; round < 20; ++round) {
        data.insert(data.end(), noise.begin(), noise.begin() + 100 + round * 40);
        data.insert(data.end(), static_cast<std::size_t>(30 + round), static_cast<std::uint8_t>(round));
    }
    ASSERT_GT(data.size(), 8192u);
    write_bytes(packed_addr, tvn2_testing::lzss_pack(data));
    unpack(packed_addr, dest);
    EXPECT_EQ(read_bytes(dest, data.size()), data);
}

TEST_F(Unpacker, SizeZeroLeavesTheDestinationUntouched) {
    write_bytes(packed_addr, LzssWriter().literals({1, 2, 3}).file(0));
    fill(dest, 0xEE, 16);
    unpack(packed_addr, dest);
    EXPECT_EQ(read_bytes(dest, 16), Bytes(16, 0xEE));
}

TEST_F(Unpacker, AMatchRunningPastTheSizeStopsAtIt) {
    write_bytes(packed_addr, LzssWriter().literal(3).match_back(1, 1, 18).file(5));
    fill(dest, 0xEE, 32);
    unpack(packed_addr, dest);
    EXPECT_EQ(read_bytes(dest, 8), (Bytes{3, 3, 3, 3, 3, 0xEE, 0xEE, 0xEE}));
}

TEST_F(Unpacker, StreamsAndDestinationsAtTheEndOfGuestMemoryStopThere) {
    // The stream runs into the end of readable memory: a literal token flagged but not there.
    const std::uint32_t last = 0x9FFFFFF8u;
    write_bytes(last, {0, 0, 0, 100, 0xFF, 1, 2, 3});
    unpack(last, dest);
    EXPECT_EQ(read_bytes(dest, 4), (Bytes{1, 2, 3, 0}));

    // A destination near the end: only the bytes up to it are written.
    write_bytes(packed_addr, LzssWriter().literal(4).match_back(1, 1, 18).match_back(19, 1, 18).file(1000));
    unpack(packed_addr, 0x9FFFFFF0u);
    EXPECT_EQ(read_bytes(0x9FFFFFF0u, 16), Bytes(16, 4));

    // A size header cut by the end of memory: nothing at all.
    write_bytes(0x9FFFFFFEu, {0, 0});
    fill(dest, 0xEE, 4);
    unpack(0x9FFFFFFEu, dest);
    EXPECT_EQ(read_u32(dest), 0xEEEEEEEEu);
}

// The table start, look-ups and loads on a synthetic ROM read through the ROM DMA.
class AssetFiles : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
    }
    void TearDown() override {
        guestos::clear_exit_request();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Puts the builder's files and table in a fresh ROM and runs the table start.
    void start(const AssetTableBuilder& assets) {
        quorix_testing::RomBuilder rom(AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }
    std::array<std::uint32_t, 4> look_up(std::uint32_t number) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80003DC4, {info_addr, number});
        return info();
    }
    std::array<std::uint32_t, 4> load(std::uint32_t number, std::uint32_t dst = dest) {
        quorix_testing::GuestCall c(rdram);
        EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_80003E88, {info_addr, number, dst}).v0), info_addr);
        return info();
    }
    std::array<std::uint32_t, 4> info() const {
        return {read_u32(info_addr), read_u32(info_addr + 4), read_u32(info_addr + 8), read_u32(info_addr + 12)};
    }
    std::uint32_t rom_of(const AssetTableBuilder& a, std::uint32_t number) const {
        return asset_base_rom + a.position(number);
    }
};

TEST_F(AssetFiles, TheTableStartCopiesTheTableAndBuildsTheSizes) {
    AssetTableBuilder assets;
    const Bytes packed_data = pattern(300, 3);
    assets.add_stored(pattern(10, 1));                        // 1
    assets.add_packed(packed_data);                           // 2
    assets.add_stored({});                                    // 3: equal positions
    assets.add_stored(pattern(7, 2));                         // 4: padded to 8
    assets.set_word(asset_file_count, assets.word(4) + 0x40); // the 13091st word closes file 13090
    start(assets);

    const std::uint32_t table = read_u32(asset_file_table_word);
    const std::uint32_t sizes = read_u32(asset_size_table_word);
    ASSERT_NE(table, 0u);
    ASSERT_NE(sizes, 0u);
    for (const std::uint32_t i : {0u, 1u, 2u, 3u, 4u, 13089u, 13090u}) {
        EXPECT_EQ(read_u32(table + 4 * i), assets.word(i)) << i;
    }
    EXPECT_EQ(read_u32(sizes + 0), 10u);
    EXPECT_EQ(read_u32(sizes + 4), 300u); // the packed file's size header
    EXPECT_EQ(read_u32(sizes + 8), 0u);
    EXPECT_EQ(read_u32(sizes + 12), 8u);
    EXPECT_EQ(read_u32(sizes + 4 * 13089), 0x40u);
    EXPECT_EQ(read_u32(heap_live_count), 2u); // the scratch block is freed again
}

TEST_F(AssetFiles, LookUpsFillTheRecordFromBothTables) {
    AssetTableBuilder assets;
    assets.add_stored(pattern(10, 1));
    assets.add_packed(pattern(300, 3));
    assets.add_stored({});
    assets.set_word(asset_file_count, assets.word(3) + 0x40);
    start(assets);
    const std::uint32_t packed_length = assets.position(3) - assets.position(2);
    const std::uint32_t last = asset_base_rom + assets.word(3);
    struct Case {
        std::uint32_t number;
        std::array<std::uint32_t, 4> expected;
    } cases[] = {
        {1, {rom_of(assets, 1), rom_of(assets, 2), 10, 0}},
        {2, {rom_of(assets, 2), rom_of(assets, 3), 300, packed_length}},
        {3, {rom_of(assets, 3), rom_of(assets, 3), 0, 0}},
        {65537, {rom_of(assets, 1), rom_of(assets, 2), 10, 0}}, // only the low 16 bits count
        {13090, {last, last + 0x40, 0x40, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(look_up(c.number), c.expected) << c.number;
    }
}

TEST_F(AssetFiles, BadNumbersParkTheThreadAndWriteNothing) {
    AssetTableBuilder assets;
    assets.add_stored(pattern(10, 1));
    start(assets);
    guestos::request_exit(); // so that the park ends the call instead of the test
    for (const std::uint32_t number : {0u, 13091u, 65536u, 0xFFFFu}) {
        write_bytes(info_addr, Bytes(16, 0xEE));
        write_bytes(dest, Bytes(16, 0xEE));
        quorix_testing::GuestCall c(rdram);
        EXPECT_THROW(c.call(func_80003DC4, {info_addr, number}), guestos::thread_terminated) << number;
        EXPECT_THROW(c.call(func_80003E88, {info_addr, number, dest}), guestos::thread_terminated) << number;
        EXPECT_EQ(read_bytes(info_addr, 16), Bytes(16, 0xEE)) << number;
        EXPECT_EQ(read_bytes(dest, 16), Bytes(16, 0xEE)) << number;
    }
}

// Outside a shutdown a bad number or a broken table entry ends the program with a message that
// names the routine and the file, in place of a silent park.
TEST_F(AssetFiles, BadNumbersAndBrokenTableEntriesStopTheProgramNamingTheFile) {
    AssetTableBuilder assets;
    for (std::uint32_t i = 0; i < 6; ++i) {
        assets.add_stored(pattern(16, i));
    }
    assets.set_word(3, 0);           // file 4 zeroed: it starts before file 3
    assets.set_word(5, 0x7FFFFF00u); // file 5 ends past the ROM
    assets.set_word(6, 0x7FFFFF00u); // file 6 is empty there, so it reads nothing
    start(assets);
    struct Case {
        std::uint32_t number;
        std::string message;
    } cases[] = {
        {0, "asset file 0 is outside the asset table (files 1-13090)"},
        {13091, "asset file 13091 is outside the asset table (files 1-13090)"},
        {3, "asset file 3 has a broken table entry"}, // ends where file 4's zeroed entry says
        {4, "asset file 4 has a broken table entry"},
        {5, "asset file 5 has a broken table entry"},
    };
    for (const Case& c : cases) {
        const std::pair<NativeFunction, const char*> routines[] = {{func_80003DC4, "Asset look-up func_80003DC4: "},
                                                                   {func_80003E88, "Asset load func_80003E88: "}};
        for (const auto& [routine, name] : routines) {
            const auto result = quorix_testing::run_in_child([&, routine = routine] {
                quorix_testing::GuestCall call(rdram);
                call.call(routine, {info_addr, c.number, dest});
            });
            EXPECT_TRUE(result.exited) << c.number;
            EXPECT_EQ(result.exit_status, 1) << c.number;
            EXPECT_NE(result.err.find(std::string("[jtn] ") + name + c.message), std::string::npos) << result.err;
        }
    }
    // The files before them are whole, and so is the empty one past the ROM.
    EXPECT_EQ(look_up(2), (std::array<std::uint32_t, 4>{rom_of(assets, 2), rom_of(assets, 3), 16, 0}));
    const std::uint32_t far = asset_base_rom + 0x7FFFFF00u;
    EXPECT_EQ(look_up(6), (std::array<std::uint32_t, 4>{far, far, 0, 0}));
}

TEST_F(AssetFiles, LoadsReadStoredFilesAndUnpackPackedOnes) {
    AssetTableBuilder assets;
    const Bytes stored = pattern(10, 1);
    Bytes packed_data = pattern(200, 3);
    packed_data.insert(packed_data.end(), 100, 0x42);
    assets.add_stored(stored);
    assets.add_packed(packed_data);
    assets.add_stored({});
    start(assets);
    const std::uint32_t live = read_u32(heap_live_count);

    write_bytes(dest, Bytes(16, 0xEE));
    EXPECT_EQ(load(1), (std::array<std::uint32_t, 4>{rom_of(assets, 1), rom_of(assets, 2), 10, 0}));
    EXPECT_EQ(read_bytes(dest, 10), stored);
    EXPECT_EQ(read_u16(dest + 10), 0xEEEEu);

    const auto record = load(2, dest + 0x100);
    EXPECT_EQ(record[2], 300u);
    EXPECT_EQ(record[3], assets.position(3) - assets.position(2));
    EXPECT_EQ(read_bytes(dest + 0x100, 300), packed_data);
    EXPECT_EQ(read_u32(heap_live_count), live); // the temporary block is freed

    write_bytes(dest + 0x1000, Bytes(16, 0xEE));
    EXPECT_EQ(load(3, dest + 0x1000)[2], 0u); // equal positions: nothing read
    EXPECT_EQ(read_bytes(dest + 0x1000, 16), Bytes(16, 0xEE));
}

TEST_F(AssetFiles, APackedFileWithoutAHeapBlockGivesAZeroRecord) {
    AssetTableBuilder assets;
    assets.add_packed(pattern(64, 3));
    // The next file starts 16 MiB later: no heap block of that packed length can be had.
    assets.set_word(1, assets.position(1) + 0x1000000u);
    start(assets);
    write_bytes(dest, Bytes(16, 0xEE));
    EXPECT_EQ(load(1), (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(read_bytes(dest, 16), Bytes(16, 0xEE));
}

TEST_F(AssetFiles, APackedStreamNeverReadsPastItsFile) {
    // File 1 says 40 bytes but its stream holds two literals; file 2 right behind it looks like a
    // stream of literals. The load must not read on into it.
    AssetTableBuilder assets;
    assets.add_packed_file(LzssWriter().literals({1, 2}).file(40));
    assets.add_stored({0xFF, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77});
    start(assets);
    write_bytes(dest, Bytes(48, 0xEE));
    EXPECT_EQ(load(1)[2], 40u);
    Bytes expected{1, 2};
    expected.resize(40, 0);
    expected.resize(48, 0xEE);
    EXPECT_EQ(read_bytes(dest, 48), expected);
}

TEST_F(AssetFiles, OnlyTheFirst4096BytesAreZeroedBeforeDecoding) {
    // A 5000-byte file whose stream ends after two literals.
    AssetTableBuilder assets;
    assets.add_packed_file(LzssWriter().literals({9, 8}).file(5000));
    start(assets);
    write_bytes(dest, Bytes(5008, 0xEE));
    EXPECT_EQ(load(1)[2], 5000u);
    Bytes expected{9, 8};
    expected.resize(4096, 0);
    expected.resize(5008, 0xEE);
    EXPECT_EQ(read_bytes(dest, 5008), expected);
}

} // namespace
