// Character ids, records and queries, the group table and the fixed lists, and the building of
// the character data with the asset and front-end routines stood in for.
#include "support/stand_ins.h"
#include "tvn2_cartridge_data/text_fixtures.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tvn2;
using quorix_testing::GuestCall;
using tvn2_test::StandInCall;

// Each region starts 0x10000 bytes after the one before. The tables built here fit with room to
// spare: 115 records of 0x20 bytes take 0xE60 bytes, and 115 sets of four 62-byte cards take
// 0x6F68. A larger table must still end before the next region begins.
constexpr std::uint32_t records = 0x80510000u;  // static records, 0x20 apart
constexpr std::uint32_t profiles = 0x80520000u; // a profile block for the query tests
constexpr std::uint32_t cards = 0x80530000u;
constexpr std::uint32_t scratch = 0x80540000u;

// Entry i of the CharacterCodeList: the templates 0xC01..0xC10 at 90..105, 0x100 + i else, and
// 0x0FF for entry 0.
std::uint32_t listed_id(std::uint32_t i) {
    // Index 5 gives 0x105, index 90 gives 0xC01 and index 105 gives 0xC10. The ids 0x15A to 0x169
    // therefore never appear in the list.
    return i == 0 ? 0x0FFu : i >= 90 && i <= 105 ? 0xC01u + (i - 90) : 0x100u + i;
}

class Characters : public quorix_testing::GuestMemoryTest {
protected:
    // Each record field gets its own offset from the index, so a routine that reads the wrong
    // field returns a visibly wrong number. For index 9 the attributes d, a, b, c low and c high
    // are 10, 11, 12, 13 and 14, and the profile row is 9 % 4 = 1. Later expectations are worked
    // out from these formulas, so changing one changes them too.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        for (std::uint32_t i = 0; i < character_list_count; ++i) {
            const std::uint32_t r = records + 0x20 * i;
            write_u32(character_code_list + 4 * i, r);
            write_u16(r + static_record::id, static_cast<std::uint16_t>(listed_id(i)));
            write_u16(r + static_record::second_id, static_cast<std::uint16_t>(0x500 + i));
            write_u8(r + static_record::profile_row, static_cast<std::uint8_t>(i % 4));
            write_u8(r + static_record::attribute_d, static_cast<std::uint8_t>(i + 1));
            write_u8(r + static_record::attribute_a, static_cast<std::uint8_t>(i + 2));
            write_u8(r + static_record::attribute_b, static_cast<std::uint8_t>(i + 3));
            write_u8(r + static_record::attribute_c_low, static_cast<std::uint8_t>(i + 4));
            write_u8(r + static_record::attribute_c_high, static_cast<std::uint8_t>(i + 5));
            write_u16(r + static_record::profile_source_200, static_cast<std::uint16_t>(1000 + i));
            write_u16(r + static_record::profile_source_40, static_cast<std::uint16_t>(2000 + i));
            // Four source entries belong to each index, one per card variant, and two messages,
            // the name and the second name. Index 7 starts at entry 28 and message 14, so its
            // variant 1 uses entry 29.
            write_u16(r + static_record::card_source_entry, static_cast<std::uint16_t>(4 * i));
            write_u16(r + static_record::name_message, static_cast<std::uint16_t>(2 * i));
        }
    }
    // Returns the full 64-bit result register, which the tests need for signed answers such as
    // -16. Each call makes a new GuestCall, so only guest memory carries state from one call to
    // the next.
    std::int64_t v0(NativeFunction f, std::initializer_list<std::uint32_t> args) {
        GuestCall c(rdram);
        return c.call(f, args).v0;
    }
    // Keeps the low 32 bits, so guest addresses with the top bit set compare equal to the unsigned
    // constants however the register was extended.
    std::uint32_t u0(NativeFunction f, std::initializer_list<std::uint32_t> args) {
        return static_cast<std::uint32_t>(v0(f, args));
    }
    // Only publishes the two block pointers; nothing is allocated or filled. Tests call it partway
    // through, because the same query answers differently before and after the pointers are set.
    void load_blocks() {
        write_u32(profile_block, profiles);
        write_u32(card_block, cards);
    }
};

// Ids from 0xD00 map to 114 plus their low part, up to 0xD11 at 131. 0x10D05 gives 119 as 0xD05
// would, so bits above the low 16 do not count. An unlisted id gives 0, the same answer as the id
// in entry 0, so callers cannot tell the two apart.
TEST_F(Characters, IdsMapToIndexesAndBack) {
    const struct {
        std::uint32_t id, index;
    } cases[] = {{0xD00, 114}, {0xD01, 115}, {0xD10, 130}, {0xD11, 131}, {0x105, 5},
                 {0xC01, 90},  {0x0FF, 0},   {0x999, 0},   {0x172, 114}, {0x10D05, 119}};
    for (const auto& k : cases) {
        EXPECT_EQ(u0(func_8000A2B0, {k.id}), k.index) << std::hex << k.id;
    }
    const struct {
        // The way back is not a full inverse. Index 114 is reached from both 0xD00 and 0x172 but
        // returns 0x172, and index 0 returns 0 although its record holds 0x0FF. Indexes from 131
        // up, including -1 taken as unsigned, also return 0.
        std::uint32_t index, id;
    } back[] = {{115, 0xD01}, {130, 0xD10}, {5, 0x105}, {114, 0x172}, {0, 0}, {131, 0}, {0xFFFFFFFFu, 0}};
    for (const auto& k : back) {
        EXPECT_EQ(u0(func_8000A270, {k.index}), k.id) << k.index;
    }
    EXPECT_EQ(u0(func_8000A524, {0xC05}), 0u);
    EXPECT_EQ(u0(func_8000A524, {0xD05}), 1u);
}

TEST_F(Characters, RecordsComeFromTheBlocksOrTheDefaults) {
    // Nothing allocated: every record is a default one.
    EXPECT_EQ(u0(func_8000ADEC, {0x105}), default_profile);
    EXPECT_EQ(u0(func_8000ACB4, {0x105, 2}), default_card);
    load_blocks();
    // A profile takes 192 bytes and a card 62, with four cards in a row for each index.
    EXPECT_EQ(u0(func_8000AD80, {5}), profiles + 192 * 5);
    EXPECT_EQ(u0(func_8000AC4C, {5, 6}), cards + 62 * (4 * 5 + 2)); // variant & 3
    EXPECT_EQ(u0(func_8000ADEC, {0xD11}), default_profile);         // index 131 has no records
    EXPECT_EQ(u0(func_8000ACB4, {0x0FF, 1}), default_card);         // list position 0 is index 0
    EXPECT_EQ(u0(func_8000ADEC, {0xD05}), default_profile);         // no edited block
    write_u32(edited_profile_block, 0x80550000u);
    write_u32(edited_card_block, 0x80560000u);
    // Edited blocks count from index 115: 0xD05 is index 119, so it uses entry 4 of both the
    // profile and the card block.
    EXPECT_EQ(u0(func_8000ADEC, {0xD05}), 0x80550000u + 192 * 4);
    EXPECT_EQ(u0(func_8000ACB4, {0xD05, 3}), 0x80560000u + 62 * (4 * 4 + 3));
}

// The middle values fit a ramp of (x - 170) * 255 / 40, cut to a whole number: 190 gives 127.5, so
// 127, and 210 gives 255. The result stays at 255 up to 250, but 251, 252 and 254 have answers of
// their own, so the curve does not simply rise. Negative input is passed as its 32-bit pattern and
// gives 0.
TEST_F(Characters, AttributeCurve) {
    const struct {
        std::int32_t x, y;
    } cases[] = {{169, 0},   {170, 0}, {190, 127}, {210, 255}, {230, 255},
                 {250, 255}, {251, 0}, {252, 82},  {254, 255}, {-5, 0}};
    for (const auto& k : cases) {
        EXPECT_EQ(v0(func_80009CC4, {static_cast<std::uint32_t>(k.x)}), k.y) << k.x;
    }
}

// Runs the same queries twice for id 0x105, first with no blocks loaded and then with them, so the
// order inside the test matters: once load_blocks has run, the slot values no longer decide the
// answers.
TEST_F(Characters, QueriesReadTheProfileWhenLoadedAndTheActiveSlotOtherwise) {
    // Slot 0 holds nothing of id 0x105; slots 2 and 5 hold it with variants 1 and 3.
    const std::uint32_t s0 = active_slots;
    const std::uint32_t s2 = active_slots + active_slot_bytes * 2;
    const std::uint32_t s5 = active_slots + active_slot_bytes * 5;
    write_u16(active_ids + 2 * 2, 0x105);
    write_u16(active_ids + 2 * 5, 0x105);
    write_u8(active_variants + 2, 1);
    write_u8(active_variants + 5, 3);
    // Only slots 0 and 2 get values; slot 5 is recognised by its address alone. The 0x80 bit makes
    // the row value negative as a signed byte, so slot 2 holds 0xA0, which must be read back as
    // -96.
    for (const auto& [slot, v] : {std::pair{s0, 0x10}, std::pair{s2, 0x20}}) {
        write_u8(slot + active_slot::row_value, static_cast<std::uint8_t>(0x80 | v));
        write_u8(slot + active_slot::attribute_c_low, static_cast<std::uint8_t>(v + 1));
        write_u8(slot + active_slot::attribute_c_high, static_cast<std::uint8_t>(v + 2));
        write_u8(slot + active_slot::curve, static_cast<std::uint8_t>(v + 3));
    }
    EXPECT_EQ(u0(func_80009D50, {0x105}), 0x23u);
    // The high byte comes from attribute c high and the low byte from c low: 0x22 and 0x21 in slot
    // 2.
    EXPECT_EQ(u0(func_80009E90, {0x105}), 0x2221u);
    EXPECT_EQ(v0(func_80009F44, {0x105}), static_cast<std::int8_t>(0xA0));
    EXPECT_EQ(u0(func_80009D50, {0x777}), 0x13u); // absent: slot 0
    // These two look-ups take the first slot with the id and ignore the variant: variant 3 sits in
    // slot 5, yet slot 2 is returned. The look-up checked after them does compare variants.
    EXPECT_EQ(u0(func_80009A7C, {0x105, 3}), s2 + 244);
    EXPECT_EQ(u0(func_80009B10, {0x105, 3}), s2 + 269);
    EXPECT_EQ(u0(func_80009BA8, {0x105, 3}), s5 + 284);
    EXPECT_EQ(u0(func_80009BA8, {0x105, 0xFFFFFFFFu}), s2 + 284); // any variant
    EXPECT_EQ(u0(func_80009BA8, {0x105, 2}), s2 + 284);           // no slot has it: id alone
    EXPECT_EQ(u0(func_80009BA8, {0x777, 2}), s0 + 284);

    load_blocks();
    const std::uint32_t p = profiles + 192 * 5;
    write_u16(p + 0, 60); // 60 + 150 = 210: curve 255
    write_u16(p + 2, 7);
    write_u8(p + 4, 0x34);
    write_u8(p + 5, 0x12);
    write_u8(p + 7, 9);
    write_u8(p + 10, 2);
    write_u8(p + 11, 44);
    // A row of this table takes 6 bytes, so the value 2 in profile byte 10 selects offset 12. The
    // halfword 0xFFF0 is read as signed, which gives the -16 expected below.
    write_u16(theme_length_table + 12, 0xFFF0);
    EXPECT_EQ(u0(func_80009D50, {0x105}), 255u);
    EXPECT_EQ(u0(func_80009C74, {0x105}), 210u);
    // The stored 7 comes back as 77, so this query adds 70, where the one above adds 150 to the
    // stored 60.
    EXPECT_EQ(u0(func_80009E6C, {0x105}), 77u);
    EXPECT_EQ(u0(func_80009E90, {0x105}), 0x1234u);
    EXPECT_EQ(v0(func_80009F44, {0x105}), -16);
    EXPECT_EQ(u0(func_80009C98, {0x105, 1}), 9u);
    EXPECT_EQ(u0(func_80009FF4, {0x105}), 44u);
    // With cards loaded, variant 3 selects the card directly and no slot is searched. The text
    // starts at card byte 41 but at 284 - 244 = 40 in a slot, because the slot's copy of the card
    // leaves out byte 40.
    EXPECT_EQ(u0(func_80009BA8, {0x105, 3}), cards + 62 * (4 * 5 + 3) + 41);
    EXPECT_EQ(u0(func_80009B10, {0x105, 1}), cards + 62 * (4 * 5 + 1) + 25);
}

TEST_F(Characters, SlotFillCopiesProfileValuesCardTextsAndCallsTheFieldUnpacker) {
    tvn2_test::install_stand_ins(true);
    load_blocks();
    const std::uint32_t p = profiles + 192 * 7;
    // The variant passed below is 6, and 6 & 3 = 2, so the card expected is variant 2 of index 7.
    const std::uint32_t k = cards + 62 * (4 * 7 + 2);
    write_u16(p + 0, 40); // 190: curve 127
    write_u8(p + 4, 0x44);
    write_u8(p + 5, 0x55);
    write_u8(p + 10, 1);
    // Profile byte 10 is 1, so the row at offset 6 is used. Only its low byte, 0x81, reaches the
    // first byte of the slot.
    write_u16(theme_length_table + 6, 0x1281);
    for (std::uint32_t i = 0; i < 62; ++i) {
        write_u8(k + i, static_cast<std::uint8_t>(i + 1));
    }
    const std::uint32_t slot = scratch;
    GuestCall c(rdram);
    c.call(func_8000B748, {0x107, 6, slot});
    EXPECT_EQ(read_bytes(slot, 4), (std::vector<std::uint8_t>{0x81, 0x44, 0x55, 127}));
    std::vector<std::uint8_t> expected_card;
    for (std::uint32_t i = 0; i < 62; ++i) {
        // Card byte 40 is skipped and the later bytes move down by one, so 61 bytes land at slot
        // offset 244. The second name keeps its offset of 25, while the text at card byte 41 moves
        // to 40.
        if (i != 40) {
            expected_card.push_back(static_cast<std::uint8_t>(i + 1));
        }
    }
    EXPECT_EQ(read_bytes(slot + 244, 61), expected_card);
    EXPECT_EQ(tvn2_test::calls(), (std::vector<StandInCall>{{tvn2::frontend_slot_fields, {p + 173, p + 12, slot, 0}}}));
    tvn2_test::clear_calls();
    c.call(func_8000B748, {0x0FF, 0, slot}); // index 0: nothing
    EXPECT_TRUE(tvn2_test::calls().empty());

    // The three wrappers turn an id or a profile address into the addresses of the packed fields:
    // one set starts at byte 12 of the profile and the other at byte 173. The first two calls also
    // pass the field number on unchanged.
    c.call(func_8000A014, {0x107, 12});
    c.call(func_8000A04C, {0x107, 150});
    c.call(func_8000B184, {p});
    ASSERT_EQ(tvn2_test::calls().size(), 3u);
    EXPECT_EQ(tvn2_test::calls()[0], (StandInCall{tvn2::frontend_read_field50, {p + 173, 12, 0, 0}}));
    EXPECT_EQ(tvn2_test::calls()[1], (StandInCall{tvn2::frontend_read_field172, {p + 12, 150, 0, 0}}));
    EXPECT_EQ(tvn2_test::calls()[2].vram, tvn2::frontend_unpack_fields172);
    EXPECT_EQ(tvn2_test::calls()[2].args[1], p + 12);
}

// --- Groups and fixed lists --------------------------------------------------------------------

class CharacterGroups : public Characters {
protected:
    // A group takes 56 bytes: eight pairs of an id and a value in the first 0x20, the count at
    // 0x20, and a 22-byte name from 0x22 to the end.
    std::uint32_t group(std::uint32_t g) const { return character_group_table + 56 * g; }
    // Writes the pair only and leaves the count alone, so a test can place members beyond the
    // count or in gaps.
    void set_pair(std::uint32_t g, std::uint32_t t, std::uint16_t id, std::uint16_t value) {
        write_u16(group(g) + 4 * t, id);
        write_u16(group(g) + 4 * t + 2, value);
    }
};

// Each source entry is 8 bytes, a pointer to a zero-ended list of character indexes and the number
// of the message that names the group. The message table holds one halfword per message, its
// offset from the start of the table. Index 5 in a list becomes the pair 0x105 and 0x505, the id
// and second id of its record.
TEST_F(CharacterGroups, TheTableIsBuiltFromTheSourceListsAndTheMessages) {
    const std::uint32_t table = scratch;
    write_u32(message_table, table);
    // Message 3: a name longer than the 22-byte field.
    write_u16(table + 2 * 3, 0x100);
    write_string(table + 0x100, "A very long group name here");
    write_u16(table + 2 * 4, 0x200);
    write_string(table + 0x200, "Second");
    write_u32(group_source_list + 0, scratch + 0x400);
    write_u32(group_source_list + 4, 3);
    write_bytes(scratch + 0x400, {5, 9, 0});
    write_u32(group_source_list + 8, scratch + 0x410);
    write_u32(group_source_list + 12, 4);
    write_bytes(scratch + 0x410, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}); // at most eight
    for (std::uint32_t g = 2; g < 17; ++g) {
        write_u32(group_source_list + 8 * g, scratch + 0x420); // empty
        write_u32(group_source_list + 8 * g + 4, 4);
    }
    // This word lies in the last group's name field, past the end of "Second" and its NUL, so it
    // reads 0 afterwards only if the build clears old bytes as well as writing new ones.
    write_u32(group(16) + 0x30, 0xDEADBEEFu);
    GuestCall c(rdram);
    c.call(func_8000A564);
    // The field holds 22 bytes, so 21 characters and the NUL remain.
    EXPECT_EQ(guestos::read_guest_string(rdram, guestos::sign_extend_addr(group(0) + 0x22), 64),
              "A very long group nam");
    EXPECT_EQ(read_u16(group(0) + 0x20), 2u);
    EXPECT_EQ(read_u16(group(0)), 0x105u);
    EXPECT_EQ(read_u16(group(0) + 2), 0x505u);
    EXPECT_EQ(read_u16(group(0) + 4), 0x109u);
    // Ten indexes are listed but only eight pairs fit; the last one kept is index 8, in position
    // 7.
    EXPECT_EQ(read_u16(group(1) + 0x20), 8u);
    EXPECT_EQ(read_u16(group(1) + 4 * 7), 0x108u);
    EXPECT_EQ(read_u16(group(2) + 0x20), 0u);
    EXPECT_EQ(read_u32(group(16) + 0x30), 0u);
    EXPECT_EQ(c.call(func_8000A2FC, {2, 0}).v0, 0); // empty group: the default
    c.call(func_8000A820, {1, scratch + 0x500});
    EXPECT_EQ(guestos::read_guest_string(rdram, guestos::sign_extend_addr(scratch + 0x500), 20), "Second");
}

// Members at positions 1, 3 and 7 move to 0, 1 and 2 in the same order, and the places they leave
// are cleared. No count is written beforehand, so the 3 must come from the pairs themselves.
TEST_F(CharacterGroups, CompactingMovesMembersForwardAndRecounts) {
    set_pair(3, 1, 0x105, 5);
    set_pair(3, 3, 0x109, 9);
    set_pair(3, 7, 0x10A, 10);
    GuestCall c(rdram);
    c.call(func_8000A710, {3});
    EXPECT_EQ(read_u16(group(3) + 0x20), 3u);
    EXPECT_EQ(read_u32(group(3) + 0), (0x105u << 16) | 5);
    EXPECT_EQ(read_u32(group(3) + 4), (0x109u << 16) | 9);
    EXPECT_EQ(read_u32(group(3) + 8), (0x10Au << 16) | 10);
    for (std::uint32_t t = 3; t < 8; ++t) {
        EXPECT_EQ(read_u32(group(3) + 4 * t), 0u);
    }
    // The caller gives only the id; the value stored with it is the character's index, 7 for
    // 0x107.
    c.call(func_8000A69C, {3, 5, 0x107});
    EXPECT_EQ(read_u32(group(3) + 20), (0x107u << 16) | 7);
    EXPECT_EQ(read_u16(group(3) + 0x20), 3u); // setting a pair leaves the count
}

// Id 0x105 is placed in two groups so that the search direction shows in the answer. A hit is
// packed as the group in the high byte and the position in the low byte, so 0x401 is group 4,
// position 1. The upward search finds group 0 first and the downward one finds group 4.
TEST_F(CharacterGroups, SearchesLookBelowEachGroupsCount) {
    write_u16(group_default_pair, 0xAAAA);
    write_u16(group_default_pair + 2, 0xBBBB);
    set_pair(0, 0, 0x105, 5);
    write_u16(group(0) + 0x20, 1);
    set_pair(4, 0, 0x109, 9);
    set_pair(4, 1, 0x105, 5);
    set_pair(4, 2, 0x10C, 12); // beyond the count: never found
    write_u16(group(4) + 0x20, 2);
    GuestCall c(rdram);
    EXPECT_EQ(c.call(func_80009910, {0x105}).v0, 0x000);
    EXPECT_EQ(c.call(func_8000998C, {0x105}).v0, 0x401);
    EXPECT_EQ(c.call(func_80009910, {0x10C}).v0, -1);
    // This search goes by the value of a pair, not the id, and returns the group in v0 and a found
    // flag in v1. A miss also leaves 0 in v0, so callers must check v1 before using the group.
    const auto r = c.call(func_80009A04, {5});
    EXPECT_EQ(r.v0, 0);
    EXPECT_EQ(r.v1, 1); // group 0, position 0: told apart from a miss by v1
    const auto r9 = c.call(func_80009A04, {9});
    EXPECT_EQ(r9.v0, 4);
    EXPECT_EQ(r9.v1, 1);
    EXPECT_EQ(c.call(func_80009A04, {12}).v0, 0);
    EXPECT_EQ(c.call(func_8000A178, {0x105}).v0, 0);
    // Bit 0x1000 on the id asks for the downward search; the rest, 0x105, is the id looked for.
    // The position query below takes the same bit and answers 255 when the id is in no group.
    EXPECT_EQ(c.call(func_8000A178, {0x1105}).v0, 4); // downward
    EXPECT_EQ(c.call(func_8000A084, {0x1105}).v0, 1);
    EXPECT_EQ(c.call(func_8000A084, {0x777}).v0, 255);
    EXPECT_EQ(c.call(func_8000A2FC, {4, 1}).v0, 0x105);
    EXPECT_EQ(c.call(func_8000A354, {4, 1}).v0, 5);
    // The cases are a position equal to the count, a group just past the last of the 17, and a
    // position of -1 taken as unsigned. Each gives the default pair, so the bounds hold for the id
    // and the value alike.
    for (const auto& [g, t] : {std::pair{4u, 2u}, std::pair{17u, 0u}, std::pair{4u, 0xFFFFFFFFu}}) {
        EXPECT_EQ(c.call(func_8000A2FC, {g, t}).v0, 0xAAAA);
        EXPECT_EQ(c.call(func_8000A354, {g, t}).v0, 0xBBBB);
    }
}

TEST_F(CharacterGroups, PairAndMarkedListLookUps) {
    GuestCall c(rdram);
    EXPECT_EQ(c.call(func_8000A3AC, {0x105}).v0, 0); // empty list
    EXPECT_EQ(c.call(func_8000A440, {1}).v0, 0);
    // The first list is byte pairs, a character index and a number, and the second is plain
    // indexes; a 0 index ends both. Number 1 belongs to 5, 7 and 12: the first match stays in the
    // low byte, 7 goes into the high byte and 12 then replaces it.
    write_bytes(character_pair_list, {5, 1, 9, 2, 7, 1, 12, 1, 0});
    write_bytes(marked_character_list, {9, 5, 0});
    EXPECT_EQ(c.call(func_8000A3AC, {0x105}).v0, 2);
    EXPECT_EQ(c.call(func_8000A3AC, {0x106}).v0, 0);
    EXPECT_EQ(c.call(func_8000A440, {1}).v0, (12 << 8) | 5); // a later match overwrites the high byte
    EXPECT_EQ(c.call(func_8000A440, {2}).v0, 9);
    // Index 5 is the second entry of the marked list, so positions count from 1 and 0 is left to
    // mean not listed.
    EXPECT_EQ(c.call(func_8000A49C, {0x105}).v0, 2);
    EXPECT_EQ(c.call(func_8000A49C, {0x10A}).v0, 0);
}

// --- Character data ------------------------------------------------------------------------------

// The front-end card routine's CardWork, captured when it is called.
std::vector<std::uint8_t>& captured_card_work() {
    // A function-local static lets the plain callback function hand its data to the test bodies.
    // It keeps the last call only and is not emptied between tests.
    static std::vector<std::uint8_t> work;
    return work;
}

// Copies the 62 bytes at the first argument while the call is running, so the check does not
// depend on what happens to that guest memory afterwards.
std::uint32_t capture_card_work(std::uint8_t* rdram, GuestContext* ctx) {
    captured_card_work().resize(62);
    guestos::copy_from_guest(rdram, ctx->r4, captured_card_work().data(), 62);
    return 0;
}

class CharacterData : public Characters {
protected:
    // Prepares the asset files on the host first and serves them to the guest afterwards. The heap
    // count is read after serving, so the asset table's own blocks are left out of live_blocks,
    // and the call log is cleared last so that tests start with an empty one.
    void SetUp() override {
        Characters::SetUp();
        tvn2_test::install_stand_ins(true);
        tvn2_test::fakes().on_call(frontend_card_build, capture_card_work);
        // Message n for n = 0..15: names of growing length; message 14, a 24-byte name, and 15,
        // a 15-byte second name (the names of index 7).
        std::vector<std::uint8_t> messages(2 * 300, 0);
        auto add = [&](std::uint32_t n, const std::string& t) {
            // The offset is the size of the buffer before the text is appended, stored high byte
            // first. The first text therefore starts at 600, right after the 300 halfwords.
            messages[2 * n] = static_cast<std::uint8_t>(messages.size() >> 8);
            messages[2 * n + 1] = static_cast<std::uint8_t>(messages.size());
            messages.insert(messages.end(), t.begin(), t.end());
            messages.push_back(0);
        };
        for (std::uint32_t n = 0; n < 300; ++n) {
            if (n == 14) {
                add(n, "ABCDEFGHIJKLMNOPQRSTUVWX");
            } else if (n == 15) {
                add(n, "abcdefghijklmno");
            } else {
                add(n, "N" + std::to_string(n));
            }
        }
        tvn2_test::asset_files()[asset_message_table] = messages;
        // There are 49 bytes per entry and four entries for each of the 115 characters. Byte s of
        // every entry holds s, so a value found in the card work tells which source byte it came
        // from.
        std::vector<std::uint8_t> sources(49 * 4 * 115);
        for (std::size_t i = 0; i < sources.size(); ++i) {
            sources[i] = static_cast<std::uint8_t>(i % 49);
        }
        tvn2_test::asset_files()[asset_card_sources] = sources;
        // The profile sources: file n begins with its number. Index 0 builds from the default pairs.
        write_words(default_profile_sources, {(3001u << 16) | 4001u, (3002u << 16) | 4002u, (3003u << 16) | 4003u});
        // Index 9 is the one listed character with files of its own here: 1000 + 9 and 2000 + 9,
        // from the record fields. File 1009 is 0x3F1, so it starts with 0x03, 0xF1 and then the
        // 0xA5 marker.
        for (const std::uint32_t n : {1009u, 2009u, 3001u, 3002u, 3003u, 4001u, 4002u, 4003u}) {
            tvn2_test::asset_files()[n] = {static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 0xA5};
        }
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        tvn2_test::serve_asset_files(rdram);
        table_blocks_ = read_u32(heap_live_count);
        tvn2_test::clear_calls();
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        Characters::TearDown();
    }
    // Live heap blocks, not counting the asset table's.
    std::uint32_t live_blocks() const { return read_u32(heap_live_count) - table_blocks_; }
    std::string text_at(std::uint32_t addr) const {
        return guestos::read_guest_string(rdram, guestos::sign_extend_addr(addr), 64);
    }

private:
    std::uint32_t table_blocks_ = 0;
};

// The first start returns 1 and leaves two live blocks, the profiles and the cards. The second
// returns 0 and keeps them, but clears the default record and names the groups again, for which it
// has to load the message table once more. The bytes spoiled between the calls show that this work
// is repeated.
TEST_F(CharacterData, StartingTwiceAllocatesOnceButRebuildsTheGroupTable) {
    write_u32(group_source_list + 4, 3); // group 0 named by message 3
    GuestCall c(rdram);
    write_u8(default_card + 5, 9);
    EXPECT_EQ(c.call(func_8000A970).v0, 1);
    const std::uint32_t blocks = live_blocks();
    EXPECT_EQ(blocks, 2u); // the message table was freed again
    EXPECT_EQ(read_u32(message_table), 0u);
    EXPECT_EQ(read_u8(default_card + 5), 0u);
    EXPECT_EQ(text_at(character_group_table + 0x22), "N3");
    write_u8(default_profile + 7, 9);
    write_u8(character_group_table + 0x22, 'X');
    EXPECT_EQ(c.call(func_8000A970).v0, 0);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(read_u8(default_profile + 7), 0u);
    EXPECT_EQ(text_at(character_group_table + 0x22), "N3");
    c.call(func_8000AA6C);
    EXPECT_EQ(live_blocks(), 0u);
    EXPECT_EQ(read_u32(profile_block), 0u);
    EXPECT_EQ(read_u32(card_block), 0u);
}

TEST_F(CharacterData, ACardGetsItsWorkFromTheSourceAndNamesCutToTheirFields) {
    GuestCall c(rdram);
    c.call(func_8000A858);
    const std::uint32_t card = scratch;
    // The 0xEE fill shows which bytes the build leaves alone. The name fills bytes 0 to 24 and the
    // second name 25 to 39, each with its NUL, so byte 40 is the first one the names cannot reach.
    write_bytes(card, std::vector<std::uint8_t>(62, 0xEE));
    tvn2_test::clear_calls();
    c.call(func_8000B06C, {0x107, 1, card}); // index 7: source entry 29, messages 14 and 15
    ASSERT_EQ(tvn2_test::calls().size(), 1u);
    EXPECT_EQ(tvn2_test::calls()[0].args[1], card);
    EXPECT_EQ(text_at(card), "ABCDEFGHIJKLMNOPQRSTUVWX"); // 24 bytes kept whole
    EXPECT_EQ(text_at(card + 25), "abcdefghijklmn");      // 15 bytes: the last one goes
    EXPECT_EQ(read_u8(card + 40), 0xEEu);                 // the card's data is the routine's
    // Entry 29 of the sources: byte s holds s; source byte 29 (29) is not 0.
    const std::vector<std::uint8_t>& w = captured_card_work();
    ASSERT_EQ(w.size(), 62u);
    // Each pair is a byte of the card work and the source byte it must come from. Work bytes 24
    // and 27 are 0 while source byte 29 is set; once that byte is cleared, work byte 24 takes
    // source byte 38 and work byte 9 takes 30 in place of 40.
    const std::pair<int, int> expected[] = {{0, 0},   {3, 2},   {8, 7},   {54, 8},  {39, 15}, {33, 18},
                                            {46, 23}, {53, 28}, {11, 29}, {10, 34}, {9, 40},  {19, 42},
                                            {23, 45}, {18, 47}, {24, 0},  {27, 0},  {2, 0},   {61, 0}};
    for (const auto& [wi, s] : expected) {
        EXPECT_EQ(w[static_cast<std::size_t>(wi)], s) << wi;
    }
    // A source whose byte 29 is 0 takes the other set.
    tvn2_test::asset_files()[asset_card_sources][49 * 29 + 29] = 0;
    tvn2_test::write_asset_rom();
    // The block loaded earlier still holds the old byte, so both tables are freed and loaded again
    // before the second build.
    c.call(func_8000A8B4);
    EXPECT_EQ(read_u32(card_source_block), 0u);
    EXPECT_EQ(read_u32(message_table), 0u);
    c.call(func_8000A858);
    c.call(func_8000B06C, {0x107, 1, card});
    EXPECT_EQ(captured_card_work()[24], 38);
    EXPECT_EQ(captured_card_work()[9], 30);
    EXPECT_EQ(captured_card_work()[19], 0);
    c.call(func_8000A8B4);
}

// The two profile sources that the profile build was given (the first three bytes of each: the
// 40-byte source, then the 200-byte one).
std::vector<std::vector<std::uint8_t>>& built_sources() {
    static std::vector<std::vector<std::uint8_t>> sources;
    return sources;
}

// Takes the second and third arguments, the 40-byte source and then the 200-byte one, and keeps
// one entry per build. The bytes must be copied during the call, because index 0's three builds
// use the same two buffers and each load replaces the last contents.
std::uint32_t capture_profile_sources(std::uint8_t* rdram, GuestContext* ctx) {
    std::vector<std::uint8_t> b(6);
    guestos::copy_from_guest(rdram, ctx->r5, b.data(), 3);
    guestos::copy_from_guest(rdram, ctx->r6, b.data() + 3, 3);
    built_sources().push_back(b);
    return 0;
}

// Gives the six bytes that a build with these two files must capture, in the same order as the
// capture: 4001 is 0x0FA1, so it gives 0x0F, 0xA1, 0xA5.
std::vector<std::uint8_t> sources_of(std::uint32_t n40, std::uint32_t n200) {
    return {static_cast<std::uint8_t>(n40 >> 8),  static_cast<std::uint8_t>(n40),  0xA5,
            static_cast<std::uint8_t>(n200 >> 8), static_cast<std::uint8_t>(n200), 0xA5};
}

// Index 0 packs both field sets and then runs three builds, one per default pair. Every other
// character copies the packed fields from index 0 and builds once, so index 0 has to be complete
// before the others are made.
TEST_F(CharacterData, ProfilesAreBuiltWithTheFrontEndRoutinesInOrder) {
    GuestCall c(rdram);
    c.call(func_8000A970);
    const std::uint32_t base = read_u32(profile_block);
    tvn2_test::fakes().on_call(frontend_profile_build, capture_profile_sources);
    built_sources().clear();
    tvn2_test::clear_calls();
    c.call(func_8000B1A4, {0, base});
    // This is a reference to the live log, so after clear_calls below it shows the calls of the
    // second build without being fetched again.
    const auto& calls = tvn2_test::calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].vram, tvn2::frontend_pack_fields50);
    EXPECT_EQ(calls[0].args[1], base + 173);
    EXPECT_EQ(calls[1].vram, tvn2::frontend_pack_fields172);
    EXPECT_EQ(calls[1].args[1], base + 12);
    const std::uint32_t buf40 = calls[2].args[1];
    const std::uint32_t buf200 = calls[2].args[2];
    // Each default pair is loaded (the 200-byte source, then the 40-byte one) for one build.
    ASSERT_EQ(built_sources().size(), 3u);
    for (std::uint32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(calls[2 + k], (StandInCall{tvn2::frontend_profile_build, {base, buf40, buf200, 0}}));
        EXPECT_EQ(built_sources()[k], sources_of(4001 + k, 3001 + k)) << k;
    }
    // Both sources share one run of memory, with the 40-byte one right after the 200 bytes of the
    // other.
    EXPECT_EQ(buf40, buf200 + 200);
    const std::uint32_t r0 = records;
    EXPECT_EQ(read_u16(base), read_u8(r0 + static_record::attribute_a));
    // Bytes 6 to 9 are 0, 1, 4, 5 here and for index 9 below. Bytes 10 and 11 are the profile row
    // and attribute d from the record: 0 and 1 here, 1 and 10 for index 9.
    EXPECT_EQ(read_bytes(base + 6, 6), (std::vector<std::uint8_t>{0, 1, 4, 5, 0, 1}));

    // A listed character copies index 0's packed fields and builds from its own two files.
    write_bytes(base + 12, std::vector<std::uint8_t>(161, 0x5A));
    const std::uint32_t p = base + 192 * 9;
    built_sources().clear();
    tvn2_test::clear_calls();
    c.call(func_8000B1A4, {0x109, p});
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].vram, tvn2::frontend_profile_build);
    EXPECT_EQ(calls[0].args[0], p);
    EXPECT_EQ(built_sources(), std::vector<std::vector<std::uint8_t>>{sources_of(2009, 1009)});
    EXPECT_EQ(read_bytes(p + 12, 161), std::vector<std::uint8_t>(161, 0x5A));
    EXPECT_EQ(read_bytes(p, 12), (std::vector<std::uint8_t>{0, 11, 0, 12, 13, 14, 0, 1, 4, 5, 1, 10}));
    c.call(func_8000AA6C);
}

TEST_F(CharacterData, RebuildAndEditedCharactersLoadTheirFilesForTheBuildOnly) {
    GuestCall c(rdram);
    c.call(func_8000A970);
    const std::uint32_t blocks = live_blocks();
    tvn2_test::clear_calls();
    c.call(func_8000B3E4);
    EXPECT_EQ(live_blocks(), blocks);
    EXPECT_EQ(read_u32(card_source_block), 0u);
    EXPECT_EQ(read_u32(message_table), 0u);
    std::size_t card_builds = 0;
    std::size_t profile_builds = 0;
    for (const auto& k : tvn2_test::calls()) {
        card_builds += k.vram == tvn2::frontend_card_build;
        profile_builds += k.vram == tvn2::frontend_profile_build;
    }
    EXPECT_EQ(card_builds, 4u * 115);
    // Index 0 is built three times from the default pairs, and each of the other 114 characters
    // once.
    EXPECT_EQ(profile_builds, 3u + 114);
    // The cards were built from the loaded card sources, their names from the loaded messages.
    ASSERT_EQ(captured_card_work().size(), 62u);
    EXPECT_EQ(captured_card_work()[3], 2); // source byte 2 of the last card built
    const std::uint32_t cards_block = read_u32(card_block);
    EXPECT_EQ(text_at(cards_block + 62 * (4 * 7 + 3) + 25), "abcdefghijklmn");
    EXPECT_EQ(tvn2_test::calls()[0].vram, tvn2::frontend_card_build); // index 0's cards first

    // Variant names: variant 0's copied to 1..3; an id without cards changes nothing.
    write_string(cards_block + 62 * (4 * 9) + 25, "Zed");
    c.call(func_8000B628, {0x109});
    EXPECT_EQ(text_at(cards_block + 62 * (4 * 9 + 3) + 25), "Zed");
    c.call(func_8000B628, {0x0FF});
    c.call(func_8000B628, {0x999});

    c.call(func_8000AAAC);
    const std::uint32_t edited = read_u32(edited_card_block);
    ASSERT_NE(edited, 0u);
    EXPECT_EQ(read_u32(card_source_block), 0u);
    // The edited characters add two blocks, their profiles and their cards; the sources loaded to
    // build them are already gone.
    EXPECT_EQ(live_blocks(), blocks + 2);
    // Edited character h is built from template 0xC01 + h (index 90 + h): name message 2(90+h).
    EXPECT_EQ(text_at(edited + 248 * 2), "N184");
    EXPECT_EQ(u0(func_8000ACB4, {0xD03, 0}), edited + 248 * 2);
    c.call(func_8000ABFC);
    // The second call finds nothing left to free, and the count stays at the two main blocks.
    c.call(func_8000ABFC);
    EXPECT_EQ(live_blocks(), blocks);
    c.call(func_8000AA6C);
    EXPECT_EQ(live_blocks(), 0u);
}

// List words that name no readable static record (outside guest memory, in the unmapped
// reservation, odd) give blank cards and profiles and are never read through; the other
// characters of a rebuild are built as usual.
TEST_F(CharacterData, UnreadableStaticRecordsGiveBlankCardsAndProfiles) {
    GuestCall c(rdram);
    c.call(func_8000A970);
    const std::uint32_t cards_block = read_u32(card_block);
    const std::uint32_t profiles_block = read_u32(profile_block);
    // On each pass both entries are overwritten with the next bad word, so the records of indexes
    // 0 and 9 stay unreadable throughout the loop.
    for (const std::uint32_t bad : {0x00000010u, 0xA0000000u, 0x7FFFFFF0u, records + 1}) {
        write_u32(character_code_list, bad); // entry 0, which unlisted ids use too
        write_u32(character_code_list + 4 * 9, bad);
        // Direct builds need the card sources and messages loaded by the caller and freed
        // afterwards; the full rebuild further down loads and frees its own.
        c.call(func_8000A858);
        write_bytes(scratch, std::vector<std::uint8_t>(192, 0xEE));
        c.call(func_8000B06C, {0x999, 1, scratch});
        EXPECT_EQ(read_bytes(scratch, 62), std::vector<std::uint8_t>(62, 0)) << std::hex << bad;
        // Exactly 62 bytes are cleared for a card, and the byte after it must survive, since in
        // the card block it belongs to the next card.
        EXPECT_EQ(read_u8(scratch + 62), 0xEEu);
        write_bytes(scratch, std::vector<std::uint8_t>(192, 0xEE));
        c.call(func_8000B1A4, {0x999, scratch});
        EXPECT_EQ(read_bytes(scratch, 192), std::vector<std::uint8_t>(192, 0)) << std::hex << bad;
        c.call(func_8000A8B4);

        // Spoiling the old entries shows that the rebuild writes zeros over them and does not
        // merely skip index 9.
        write_bytes(cards_block + 62 * 4 * 9, std::vector<std::uint8_t>(62 * 4, 0xEE));
        write_bytes(profiles_block + 192 * 9, std::vector<std::uint8_t>(192, 0xEE));
        tvn2_test::clear_calls();
        c.call(func_8000B3E4);
        EXPECT_EQ(read_bytes(cards_block + 62 * 4 * 9, 62 * 4), std::vector<std::uint8_t>(62 * 4, 0));
        EXPECT_EQ(read_bytes(profiles_block + 192 * 9, 192), std::vector<std::uint8_t>(192, 0));
        EXPECT_EQ(text_at(cards_block + 62 * (4 * 7 + 3) + 25), "abcdefghijklmn"); // index 7 as before
        std::size_t card_builds = 0;
        for (const auto& k : tvn2_test::calls()) {
            card_builds += k.vram == tvn2::frontend_card_build;
        }
        EXPECT_EQ(card_builds, 4u * 113) << std::hex << bad; // not for indexes 0 and 9
        EXPECT_EQ(read_u32(card_source_block), 0u);
    }
    c.call(func_8000AA6C);
}

// The copy returns the address of the NUL it wrote, not the one after it, so a further text can be
// joined on there: 24 characters give scratch + 24. With no table loaded it writes just a NUL and
// returns the destination itself.
TEST_F(CharacterData, MessagesAreCopiedWithTheirNul) {
    GuestCall c(rdram);
    c.call(func_8000A8EC);
    const std::uint32_t end = static_cast<std::uint32_t>(c.call(func_8000A534, {scratch, 14}).v0);
    EXPECT_EQ(text_at(scratch), "ABCDEFGHIJKLMNOPQRSTUVWX");
    EXPECT_EQ(end, scratch + 24);
    c.call(func_8000A940);
    EXPECT_EQ(read_u32(message_table), 0u);
    EXPECT_EQ(static_cast<std::uint32_t>(c.call(func_8000A534, {scratch, 14}).v0), scratch); // none loaded: empty
    EXPECT_EQ(read_u8(scratch), 0u);
}

} // namespace
