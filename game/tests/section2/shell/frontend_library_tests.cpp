// The front-end library's tables: the resource cache over real asset files of a synthetic ROM
// (keys, claims, pending loads, ageing, the loading pass that goes on past a failed entry, images
// from the image cache, bundles and image headers), the texture-slot table and fade list, and the
// message lookup with its formatters and cached texts.
#include "support/frontend_fixtures.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/text.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
namespace re = tvn2::frontend::resource_entry;
namespace ts = tvn2::frontend::texture_slot;
namespace fe = tvn2::frontend::display_group;
namespace ti = tvn2::text_image;

// Guest RAM regions 0x10000 apart. The other regions the tests write to start at 0x80660000,
// 0x80670000 and 0x80680000, so no set of test data overlaps another.
constexpr std::uint32_t image_table = 0x80630000u;
constexpr std::uint32_t text_slots = 0x80640000u;
constexpr std::uint32_t scratch = 0x80650000u;

class FrontEndLibrary : public quorix_testing::GuestMemoryTest {
protected:
    // The two pointer words are stored before func_800F0C40 runs, and that call leaves every
    // resource entry free, with key 0xFFFFFFFF. Tests can therefore count on the first claim
    // taking entry 0.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        write_u32(text_image_cache, image_table);
        write_u32(text_slot_table_pointer, text_slots);
        run(func_800F0C40);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Each call gets a GuestCall of its own, so no register state carries over between calls. What
    // does carry over is guest memory. The answer is the low 32 bits of v0.
    std::uint32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    static std::uint32_t entry(std::uint32_t i) { return resource_cache + resource_entry_bytes * i; }
    // Answers the resource's address, or 0 while it is rejected, still pending or without a free
    // entry. A 0 alone does not tell these apart, so tests read the entry's key and flags as well.
    std::uint32_t lookup(std::uint32_t key, std::uint32_t flags = 0) { return run(func_800F0C80, {key, flags}); }
    std::int32_t countdown(std::uint32_t i) const {
        return static_cast<std::int32_t>(read_u32(entry(i) + re::countdown));
    }
    // Makes an entry look taken without loading anything. The address is no heap block, so the
    // tests that use this never run the ageing pass, which would try to free it. Flags and
    // countdown stay as they were.
    void use_entry(std::uint32_t i, std::uint32_t key) {
        write_u32(entry(i) + re::key, key);
        write_u32(entry(i) + re::address, 0x80660000u);
    }
    std::vector<std::uint8_t> table() const {
        return read_bytes(resource_cache, resource_entries * resource_entry_bytes);
    }
    // Compared only as a difference around a step, since the fixture and the test's own setup may
    // already hold blocks.
    std::uint32_t live_blocks() const { return read_u32(heap_live_count); }
};

// --- Resource cache -------------------------------------------------------------------------------

TEST_F(FrontEndLibrary, RejectedKeysAnswer0AndChangeNothing) {
    const auto before = table();
    // 13091 is one past the highest accepted file key, 0x7FFFFFFF is the largest value without the
    // top bit, and 0xFFFFFFFF is also the mark of a free entry, so accepting it would match an
    // unused one.
    for (const std::uint32_t key : {0u, 13091u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        EXPECT_EQ(lookup(key), 0u) << key;
    }
    EXPECT_EQ(table(), before);
    // The rejected keys claimed nothing, so this key still lands in entry 0. A claim starts the
    // countdown at 2, and the answer stays 0 until a loading pass has run.
    EXPECT_EQ(lookup(13090), 0u); // accepted: claimed and pending
    EXPECT_EQ(read_u32(entry(0) + re::key), 13090u);
    EXPECT_EQ(read_u32(entry(0) + re::flags), re::flag_pending);
    EXPECT_EQ(countdown(0), 2);
}

TEST_F(FrontEndLibrary, AMissClaimsTheLowestFreeEntry) {
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        if (i != 3 && i != 7) {
            use_entry(i, 1000 + i);
        }
    }
    lookup(42);
    // Entry 3 is taken although 7 is free too, and 7 keeps its free mark.
    EXPECT_EQ(read_u32(entry(3) + re::key), 42u);
    EXPECT_EQ(read_u32(entry(7) + re::key), 0xFFFFFFFFu);
}

TEST_F(FrontEndLibrary, APendingFileIsHandedOutAfterTheLoadingPass) {
    const tvn2_test::Bytes file = {1, 2, 3, 4, 5, 6, 7, 8};
    tvn2_test::install_asset_rom(rdram, {{5, file}});
    EXPECT_EQ(lookup(5), 0u);
    EXPECT_EQ(lookup(5), 0u);
    EXPECT_EQ(countdown(0), 2); // a pending lookup does not count
    run(func_800F10C8);
    const std::uint32_t block = lookup(5);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_bytes(block, file.size()), file);
    // The claim set 2, the two pending lookups left it there, and this first successful lookup
    // adds 1. The pending flag is gone because the loading pass cleared it.
    EXPECT_EQ(countdown(0), 3);
    EXPECT_EQ(read_u32(entry(0) + re::flags), 0u);
}

// The three lookups claim entries 0, 1 and 2 in order. The pass must then meet an empty file, a
// 4096-byte file that does not fit and a 4-byte file that does, so both kinds of failure come
// before the success.
TEST_F(FrontEndLibrary, TheLoadingPassGoesOnPastAFailedEntryAndFreesAnEmptyLoad) {
    tvn2_test::install_asset_rom(rdram, {{1, {}}, {2, tvn2_test::Bytes(4096, 7)}, {3, {9, 9, 9, 9}}});
    lookup(1); // loads with size 0
    lookup(2); // finds no block
    lookup(3);
    // Leave the heap room for two small blocks only.
    std::uint32_t most = 0;
    // Finds the largest block the heap can give by asking for ever smaller sizes in steps of 16
    // bytes. The first success ends the search and is freed at once, so the probe leaves nothing
    // allocated.
    for (std::uint32_t size = heap_arena_units * 16u; size >= 16 && most == 0; size -= 16) {
        const std::uint32_t p = run(func_80000898, {size});
        if (p != 0) {
            most = size;
            run(func_80000A00, {p});
        }
    }
    // Taking all but 64 bytes of that largest block leaves too little for file 2's 4096 bytes but
    // enough for file 3.
    const std::uint32_t hog = run(func_80000898, {most - 64});
    ASSERT_NE(hog, 0u);
    // Counted after the large block is taken, so that block does not show in the difference below.
    const std::uint32_t blocks = live_blocks();
    run(func_800F10C8);
    // The empty file stays pending with address 0: the block taken for it was given back, and the
    // entry is not marked as loaded.
    EXPECT_EQ(read_u32(entry(0) + re::flags), re::flag_pending);
    EXPECT_EQ(read_u32(entry(0) + re::address), 0u);
    EXPECT_EQ(read_u32(entry(1) + re::flags), re::flag_pending);
    EXPECT_EQ(read_u32(entry(1) + re::address), 0u);
    EXPECT_EQ(read_u32(entry(2) + re::flags), 0u);
    EXPECT_EQ(live_blocks(), blocks + 1); // only file 3's block is held
    // With the heap back, the next pass loads the waiting file.
    run(func_80000A00, {hog});
    run(func_800F10C8);
    EXPECT_EQ(read_u32(entry(1) + re::flags), 0u);
    EXPECT_EQ(read_bytes(read_u32(entry(1) + re::address), 4), (tvn2_test::Bytes{7, 7, 7, 7}));
}

// Eight lookups after the load raise the countdown from 2 to 10, and one ageing pass cuts it
// straight back to 2 instead of taking 1 off. However often an entry was asked for in a frame, it
// therefore lives no longer once the asking stops.
TEST_F(FrontEndLibrary, AgeingBringsCountdownsBackTo2AndReleasesUnaskedEntries) {
    tvn2_test::install_asset_rom(rdram, {{5, {1, 2, 3, 4}}});
    lookup(5);
    run(func_800F10C8);
    for (int i = 0; i < 8; ++i) {
        lookup(5);
    }
    EXPECT_EQ(countdown(0), 10);
    write_u32(text_image_budget, 500);
    const std::uint32_t blocks = live_blocks();
    run(func_800F0FC8);
    EXPECT_EQ(countdown(0), 2);
    // The pass also sets the text image budget to 0, here from 500, whatever the entries hold.
    EXPECT_EQ(read_u32(text_image_budget), 0u);
    run(func_800F0FC8);
    run(func_800F0FC8);
    // Two further passes without a lookup leave the entry in place. The third releases it: the key
    // returns to the free mark and the file's heap block is freed.
    EXPECT_EQ(read_u32(entry(0) + re::key), 5u);
    run(func_800F0FC8);
    EXPECT_EQ(read_u32(entry(0) + re::key), 0xFFFFFFFFu);
    EXPECT_EQ(live_blocks(), blocks - 1);
}

TEST_F(FrontEndLibrary, ImagesComeFromTheImageCacheAndGoBackWhenNoEntryIsFree) {
    tvn2_test::install_character_set(rdram);
    tvn2_test::install_small_font(rdram);
    tvn2_test::install_number_text(rdram);
    tvn2_test::put_text(rdram, scratch, "AB");
    // A key that is a guest address names a text, not a file. The answer is the image cache's
    // record, here its first, and the entry is keyed by that record instead of by the text's
    // address.
    const std::uint32_t record = lookup(scratch);
    ASSERT_EQ(record, image_table);
    EXPECT_EQ(read_u32(entry(0) + re::key), record);
    EXPECT_EQ(read_u32(entry(0) + re::flags), re::flag_image);
    // The claim's 2 plus 1 for being handed out in the same call; a file would stay at 2 until it
    // is loaded.
    EXPECT_EQ(countdown(0), 3); // handed out at once
    EXPECT_EQ(run(func_800F0E64, {record}), 0xFFFFFFFFu);
    EXPECT_EQ(read_u32(record + ti::key), 0u); // handed back to the image cache

    // Fills every entry with small file keys, none of which can match the next text's address, so
    // the lookup finds neither a match nor a free entry.
    for (std::uint32_t i = 0; i < resource_entries; ++i) {
        use_entry(i, 1 + i);
    }
    const std::uint32_t blocks = live_blocks();
    tvn2_test::put_text(rdram, scratch + 0x40, "BA");
    // The image is made before the cache finds it has no entry for it, so it has to be handed
    // back. Otherwise its record and pixels would stay taken with nothing to release them.
    EXPECT_EQ(lookup(scratch + 0x40), 0u);
    EXPECT_EQ(read_u32(image_table + ti::key), 0u);
    EXPECT_EQ(live_blocks(), blocks); // its pixels went back at once
}

TEST_F(FrontEndLibrary, BundlesAndImageHeaders) {
    // The header is the count and one offset word for each entry, 4 + 3 * 4 = 16 bytes, and the
    // entries follow unpadded. Entry 0 is at 16 and entry 2 at 16 + 2 + 3 = 21. An index outside
    // the count, -1 included, answers the bundle's own address.
    write_bytes(scratch, tvn2_test::bundle({{1, 1}, {2, 2, 2}, {3}}));
    EXPECT_EQ(read_u8(scratch), 3u); // the count's low byte first
    EXPECT_EQ(run(func_800F1190, {scratch, 0}), scratch + 16);
    EXPECT_EQ(run(func_800F1190, {scratch, 2}), scratch + 21);
    for (const std::uint32_t index : {3u, 0xFFFFFFFFu}) {
        EXPECT_EQ(run(func_800F1190, {scratch, index}), scratch);
    }
    // A count whose offsets would run past guest memory names no entry there.
    const std::uint32_t last_words = 0x9FFFFFF8u;
    // The count is 0x7FFFFFFF, low byte first, and the one offset that fits is 8, high byte first.
    // Index 0 reads that offset. The offset for index 1 would be at 0xA0000000, past the end of
    // guest memory, so the bundle's address comes back.
    write_bytes(last_words, {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 8});
    EXPECT_EQ(run(func_800F1190, {last_words, 0}), last_words + 8);
    EXPECT_EQ(run(func_800F1190, {last_words, 1}), last_words);
    struct Case {
        std::uint8_t bits;
        std::uint16_t colours;
        std::uint32_t texels;
    } cases[] = {{8, 256, 528}, {4, 16, 48}};
    // The palette follows the 16-byte header at two bytes a colour, and the texels follow the
    // palette: 16 + 256 * 2 = 528 and 16 + 16 * 2 = 48. The first output word receives the texels'
    // address, the second the palette's.
    for (const Case& k : cases) {
        write_bytes(scratch, tvn2_test::image_resource(8, 8, k.bits, k.colours));
        EXPECT_EQ(run(func_800F1EB8, {scratch, scratch + 0x1000, scratch + 0x1004}), scratch);
        EXPECT_EQ(read_u32(scratch + 0x1000), scratch + k.texels);
        EXPECT_EQ(read_u32(scratch + 0x1004), scratch + 16);
    }
}

// --- Texture slots and the fade list ----------------------------------------------------------

class TextureSlots : public FrontEndLibrary {
protected:
    // The slot and group tables are heap blocks that func_800E9878 allocates, so the base setup
    // has to come first.
    void SetUp() override {
        FrontEndLibrary::SetUp();
        run(func_800E9878);
    }
    // The code picks how fast the level rises; bit 15 of it, as in 0x8003, makes the search match
    // on the key alone. The second coordinate is fixed at 20.
    std::uint32_t request(std::uint32_t key, std::uint32_t flags, std::uint32_t code, std::uint32_t x = 10) {
        return run(func_800E9B68, {key, x, 20, flags, code});
    }
    std::uint32_t packed(std::uint32_t id, std::uint32_t code = 3) { return run(func_800E9D80, {id, 5, 6, 0, code}); }
    // The table's address is read from its pointer word on every use because it is a heap address,
    // and a new start may change it or store 0. The same holds for the group table.
    std::uint32_t slot(std::uint32_t i) const { return read_u32(texture_slot_table_word) + texture_slot_bytes * i; }
    std::uint32_t fade(std::uint32_t i) const { return read_u32(group_table_word) + display_group_bytes * i; }
    std::int16_t level(std::uint32_t i) const { return static_cast<std::int16_t>(read_u16(fade(i) + fe::level)); }
    // The consumers' fall of a frame for entry i.
    void fall(std::uint32_t i) {
        // The fall uses the same rate routine as the rise, but with a base of 16 where the rise at
        // rate 3 shows 32. The level stops at 0, and clearing the requested word ends the frame
        // for this entry.
        const std::int32_t step = static_cast<std::int32_t>(run(func_800E9950, {read_u16(fade(i) + fe::code), 16}));
        write_u16(fade(i) + fe::level, static_cast<std::uint16_t>(std::max(level(i) - step, 0)));
        write_u32(fade(i) + fe::requested, 0);
    }
};

TEST_F(TextureSlots, LevelsRiseByTheRateAndNetSixteenAFrameAtRate3) {
    // Code 1 puts the level at 255 on the first request. This key keeps entry 0, so the one that
    // is followed below lands in entry 1.
    EXPECT_EQ(request(0x80700000u, 0, 1), 0xFFFFFFFFu);
    EXPECT_EQ(level(0), 255);
    std::vector<std::int16_t> seen;
    for (int frame = 0; frame < 4; ++frame) {
        request(0x80710000u, 0, 3);
        seen.push_back(level(1));
        fall(1);
    }
    // Levels are noted after the rise and before the fall: 0 + 32 = 32, down to 16, up to 48, down
    // to 32, up to 64, down to 48, up to 80.
    EXPECT_EQ(seen, (std::vector<std::int16_t>{32, 48, 64, 80}));
    EXPECT_EQ(read_u32(fade(1) + fe::requested), 0u);
    // The rate table of the step.
    const std::vector<std::uint32_t> steps = {run(func_800E9950, {0, 32}), run(func_800E9950, {2, 32}),
                                              run(func_800E9950, {4, 32}), run(func_800E9950, {7, 32})};
    // From a base of 32, code 0 doubles, code 2 halves, code 4 multiplies by four, and code 7
    // gives the same 64 as code 0.
    EXPECT_EQ(steps, (std::vector<std::uint32_t>{64, 16, 128, 64}));
}

TEST_F(TextureSlots, SmallKeysAreStoredWithBit28AndFoundAgain) {
    request(0x00001234u, 0x55, 3);
    EXPECT_EQ(read_u32(slot(0) + ts::key), 0x10001234u);
    EXPECT_EQ(read_u32(slot(0) + ts::flags), 0x55u);
    request(0x10001234u, 0x55, 3, 77);
    // The stored form of the key finds the same slot, whose position is then updated in place.
    // Slot 1 keeps key 0, which marks it free.
    EXPECT_EQ(read_u16(slot(0) + ts::x), 77u);
    EXPECT_EQ(read_u32(slot(1) + ts::key), 0u);
    // Other flags take a second slot, unless the key alone is matched (the last flags win).
    request(0x10001234u, 0x66, 3);
    EXPECT_EQ(read_u32(slot(1) + ts::flags), 0x66u);
    request(0x10001234u, 0x77, 0x8003);
    // Slots 0 and 1 both hold this key; with the flags left out of the match, the lower one is
    // found first and takes the new flags.
    EXPECT_EQ(read_u32(slot(0) + ts::flags), 0x77u);
    EXPECT_EQ(read_u32(slot(2) + ts::key), 0u);
}

// Each packed request in a frame puts a serial number into its key from bit 22 up, which is why
// the second key is 0x00400000 higher. With the serial back at 0 the next frame produces the same
// two keys in the same order, so no third slot is taken.
TEST_F(TextureSlots, PackedRequestsOfOneIdTakeTwoSlotsReusedInOrderNextFrame) {
    packed(9);
    packed(9);
    const std::uint32_t k0 = read_u32(slot(0) + ts::key);
    const std::uint32_t k1 = read_u32(slot(1) + ts::key);
    EXPECT_EQ(k0, 0xC0000009u);
    EXPECT_EQ(k1, 0xC0400009u);
    write_u32(packed_key_serial, 0); // the drawers' frame end
    packed(9);
    packed(9);
    EXPECT_EQ(level(0), 64); // each slot's entry was raised twice by 32
    EXPECT_EQ(level(1), 64);
    EXPECT_EQ(read_u32(slot(2) + ts::key), 0u);
}

TEST_F(TextureSlots, AFullTableAnswers0AndChangesNothing) {
    for (std::uint32_t i = 0; i < texture_slots; ++i) {
        ASSERT_EQ(request(0x80700000u + i, 0, 3), 0xFFFFFFFFu);
    }
    // Both tables are compared byte by byte, so a refused request that had already raised a level
    // or written part of a slot would show.
    const auto slots = read_bytes(slot(0), texture_slots * texture_slot_bytes);
    const auto fades = read_bytes(fade(0), display_group_count * display_group_bytes);
    EXPECT_EQ(request(0x80800000u, 0, 3), 0u);
    EXPECT_EQ(packed(5), 0u);
    EXPECT_EQ(read_bytes(slot(0), texture_slots * texture_slot_bytes), slots);
    EXPECT_EQ(read_bytes(fade(0), display_group_count * display_group_bytes), fades);
}

TEST_F(TextureSlots, ReleaseFreesOnlySlotsWhoseKeysCarryATopBit) {
    request(0x80700000u, 0x11, 3);
    request(0x80710000u, 0x22, 3);
    // Rewrites slot 1's key behind the group's back. Release then leaves that slot untouched, yet
    // still clears the slot word in both groups.
    write_u32(slot(1) + ts::key, 0x00710000u); // a key without the top bits
    run(func_800E9B10, {fade(0)});
    run(func_800E9B10, {fade(1)});
    EXPECT_EQ(read_u32(slot(0) + ts::key), 0u);
    EXPECT_EQ(read_u32(slot(0) + ts::flags), 0u);
    EXPECT_EQ(read_u32(slot(1) + ts::key), 0x00710000u);
    EXPECT_EQ(read_u32(fade(0) + fe::slot), 0u);
    EXPECT_EQ(read_u32(fade(1) + fe::slot), 0u);
}

TEST_F(TextureSlots, WithoutTheirBlocksTheStartSkipsTheTablesAndRequestsAnswer0) {
    // Gives back the two tables from SetUp before the heap is filled.
    run(func_800E9920);
    // A heap with no block left: the start stores 0 for both tables and writes through neither.
    std::vector<std::uint32_t> hogs;
    // Takes every block of one size until the heap refuses, then halves the size. By the end even
    // 16 bytes are refused, which the assertion after the loop confirms.
    for (std::uint32_t size = heap_arena_units * 16u; size >= 16 && hogs.size() < 64; size /= 2) {
        while (const std::uint32_t p = run(func_80000898, {size})) {
            hogs.push_back(p);
        }
    }
    ASSERT_EQ(run(func_80000898, {16}), 0u);
    // A nonzero value is planted first, so the later 0 proves that the start still clears this
    // word when it has no tables.
    write_u32(slot_start_cleared[0], 0xAAAA);
    run(func_800E9878);
    EXPECT_EQ(read_u32(texture_slot_table_word), 0u);
    EXPECT_EQ(read_u32(group_table_word), 0u);
    EXPECT_EQ(read_u32(slot_start_cleared[0]), 0u);
    EXPECT_EQ(request(0x80700000u, 0, 3), 0u);
    EXPECT_EQ(packed(5), 0u);
    run(func_800E9920); // frees nothing
}

// --- Messages and formatters ------------------------------------------------------------------

class Messages : public FrontEndLibrary {
protected:
    // Texts are placed 0x20 bytes apart, so each must stay under 32 bytes with its NUL. The bank
    // goes straight into resource entry 0 as a loaded file, which lets message lookups find it
    // without a ROM or a loading pass.
    void SetUp() override {
        FrontEndLibrary::SetUp();
        tvn2_test::install_number_text(rdram);
        std::uint32_t text = 0x80670000u;
        auto put = [&](std::uint32_t id, const std::string& s) {
            write_u32(message_pointer_table + 4 * (id - first_table_message), text);
            tvn2_test::put_text(rdram, text, s);
            text += 0x20;
        };
        put(0xF1F4, "LAST");
        put(message_hours, "H");
        put(message_eighths, "E");
        put(message_minutes, "'");
        put(message_seconds, "\"");
        tvn2_test::put_text(rdram, date_separator, "/");
        tvn2_test::put_text(rdram, number_prefix, "$");
        tvn2_test::put_text(rdram, number_suffix, "p");
        // Range 0xF1F5..0xF1F7 in bank file 600, already in the cache.
        write_u16(message_range_table + 6, 0xF1F5);
        write_u16(message_range_table + 8, 0xF1F7);
        write_u16(message_range_table + 10, 600);
        write_bytes(bank, tvn2_test::text_bank({"ONE", "TWO", "THREE"}));
        write_u32(resource_cache + re::key, 600);
        write_u32(resource_cache + re::address, bank);
        write_u32(resource_cache + re::countdown, 2);
    }
    std::string text_at(std::uint32_t addr) const {
        std::string s;
        // Stops at the NUL or after 80 characters, so a text without an end cannot make the read
        // run on.
        for (std::uint32_t a = addr; s.size() < 80; ++a) {
            const std::uint8_t c = read_u8(a);
            if (c == 0) {
                break;
            }
            s.push_back(static_cast<char>(c));
        }
        return s;
    }
    std::string format(NativeFunction fn, std::uint32_t a1, std::uint32_t a2 = 0) {
        run(fn, {scratch, a1, a2});
        return text_at(scratch);
    }
    static constexpr std::uint32_t bank = 0x80680000u;
};

TEST_F(Messages, IdsComeFromThePointerTableTheBanksOrTheEmptyText) {
    EXPECT_EQ(text_at(run(func_800E9EE8, {0xF1F4})), "LAST");
    EXPECT_EQ(text_at(run(func_800E9EE8, {0xF1F5})), "ONE");
    EXPECT_EQ(text_at(run(func_800E9EE8, {0xF1F7})), "THREE");
    // The setup's 2 plus the two bank lookups. 0xF1F4, just below the range, came from the pointer
    // table and did not touch the cache.
    EXPECT_EQ(countdown(0), 4); // every bank lookup refreshes it
    EXPECT_EQ(run(func_800E9EE8, {0xF0BE}), empty_text);
    // A range whose bank is not loaded yet gives the empty text.
    write_u32(resource_cache + re::key, 0xFFFFFFFFu);
    EXPECT_EQ(run(func_800E9EE8, {0xF1F6}), empty_text);
    // The copy answers the address of the NUL it wrote, here 4 characters on, so a caller can
    // append there.
    EXPECT_EQ(run(func_800E9FB0, {scratch, 0xF1F4}), scratch + 4);
    EXPECT_EQ(text_at(scratch), "LAST");
}

// Times turn to hours at 6000, so 3725 = 62 * 60 + 5 still shows 62 minutes. For 21 = 2 * 8 + 5
// the remainder 5 appears as 50. Numbers get a comma before their last two digits, and 0 writes no
// digit at all. The flag adds a leading space for dates and eighths, and the prefix for numbers.
TEST_F(Messages, FormattersWriteTimesDatesEighthsAndNumbers) {
    // The year is counted from 1950 in the bits from 9 up, the month is in bits 5 to 8 and the day
    // in the low five: 23 gives 1973.
    const std::uint32_t date = (23u << 9) | (4u << 5) | 7u;
    struct Case {
        NativeFunction fn;
        std::uint32_t value, flag;
        std::string expected;
    } cases[] = {
        {func_800E9FE4, 3725, 0, "62'05\""},  {func_800E9FE4, 6000, 0, "1H00'00\""},
        {func_800EA1B4, date, 0, "1973/4/7"}, {func_800EA1B4, date, 1, "1973/ 4/ 7"},
        {func_800EA394, 21, 0, "2E50'"},      {func_800EA394, 16, 0, "2E00'"},
        {func_800EA394, 16, 1, " 2E00'"},     {func_800EA614, 12345, 0, "123,45p"},
        {func_800EA614, 100, 1, "$1,00p"},    {func_800EA614, 7, 0, "7p"},
        {func_800EA614, 0, 0, "p"},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(format(k.fn, k.value, k.flag), k.expected) << k.value << " " << k.flag;
    }
    EXPECT_EQ(run(func_800EA614, {scratch, 12345, 0}), scratch + 7);
}

TEST_F(Messages, CachedTextsAreFormattedOnceAndKeepTheirFirstForm) {
    const std::uint32_t first = run(func_800EA744, {100, 1});
    EXPECT_EQ(text_at(first), "$1,00p");
    // The flag is not part of the slot's keys, so asking for 100 without the prefix finds the slot
    // made with it and gets that text back unchanged.
    EXPECT_EQ(run(func_800EA744, {100, 0}), first);
    EXPECT_EQ(text_at(first), "$1,00p");
    EXPECT_EQ(read_u32(first + text_slot_key1), 100u | 0x40000u);
    EXPECT_EQ(read_u32(first + text_slot_key2), 15u);

    EXPECT_EQ(text_at(run(func_800EA11C, {0, 62, 5})), "62'05\"");
    EXPECT_EQ(text_at(run(func_800EA4A4, {21, 0})), "2E50'");
    // These values answer fixed texts and need no slot.
    EXPECT_EQ(run(func_800EA744, {0, 0}), number_zero_text);
    EXPECT_EQ(run(func_800EA304, {0, 0}), date_zero_text);
    EXPECT_EQ(run(func_800EA4A4, {255, 0}), eighths_255_text);
    // A full text table gives the empty text.
    for (std::uint32_t i = 0; i < text_slot_count; ++i) {
        // A nonzero first key is enough to mark a slot taken. None of these values carries the
        // 0x40000 seen in a number's key, so 99 cannot match one of them.
        write_u32(text_slots + text_slot_bytes * i + text_slot_key1, 0x7000 + i);
    }
    EXPECT_EQ(run(func_800EA744, {99, 0}), empty_text);
}

// Message texts are guest data of any length: a cached form keeps within its slot's 80 bytes of
// text (cut there, with its NUL) and leaves the next slot's keys alone; the plain formatter, whose
// caller owns the destination, copies the whole text.
TEST_F(Messages, ALongMessageInACachedFormIsCutAtItsSlotsEnd) {
    const std::string long_text(200, 'M');
    const std::uint32_t text = 0x80671000u;
    tvn2_test::put_text(rdram, text, long_text);
    write_u32(message_pointer_table + 4 * (message_hours - first_table_message), text);
    // Every slot but the last is taken, so the form goes into the table's last slot.
    for (std::uint32_t i = 0; i + 1 < text_slot_count; ++i) {
        write_u32(text_slots + text_slot_bytes * i + text_slot_key1, 0x7000 + i);
        write_u32(text_slots + text_slot_bytes * i + text_slot_key2, 1);
    }
    const std::uint32_t after = text_slots + text_slot_bytes * text_slot_count;
    // A marker directly behind the last slot: a form written past its slot would overwrite it.
    write_u32(after, 0xA5A5A5A5u);
    const std::uint32_t slot = run(func_800EA11C, {1, 2, 3});
    ASSERT_EQ(slot, text_slots + text_slot_bytes * (text_slot_count - 1));
    // The hour digit and 78 letters make 79 characters, and the NUL fills the 80th byte. The
    // minutes and seconds no longer fit and are dropped, but the key still holds the whole time,
    // 6123.
    EXPECT_EQ(text_at(slot), "1" + long_text.substr(0, 78));
    EXPECT_EQ(read_u8(slot + text_slot_contents - 1), 0u);
    EXPECT_EQ(read_u32(slot + text_slot_key1), (6000u + 120u + 3u) | 0x10000u); // its own keys kept
    EXPECT_EQ(read_u32(after), 0xA5A5A5A5u);

    EXPECT_EQ(run(func_800E9FB0, {scratch, message_hours}), scratch + 200);
}

} // namespace
