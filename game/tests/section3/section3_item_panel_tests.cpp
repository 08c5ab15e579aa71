// Sub-overlay A's item panel: the featured slots for the head item of the notice list (regular
// items from the pair list, the special kinds), their move entries, and the panel's three modes.
#include "support/section3_panel_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
using tvn2_test::packed;
using tvn2_test::Request;
namespace ip = tvn2::subovl_a::item_panel;
namespace ds = tvn2::subovl_a::display;
namespace ls = tvn2::subovl_a::later_slots;

// Sets up and draws the panel for one queued item, number 7, whose caption word in the item table
// selects the kind of panel. func_8011F280 fills the featured slots from the pair list or from the
// special kind, func_8011F16C builds a slot's move entries, and func_8011F60C takes a time and a
// mode and runs one frame. Set-up and frames share pairing_word, whose use depends on the caption:
// a scroll offset for the row kinds, and a record of what the camera has already done for others.
// Tests that call only the frame routine therefore write that word themselves.
constexpr std::uint32_t item = 7;
// Index 120 becomes id 0xD06 and index 121 becomes 0xD07.
constexpr std::uint32_t first_index = 120; // edited indexes: id = index + 0xC8E
constexpr std::uint32_t edited_cards = 0x804A0000u;

// SetUp() makes item 7 the head of the queue, followed by 255, and points the edited card block at
// free guest memory. The helpers then write the tables that the panel looks up by item number, so
// a test changes the kind of panel by calling item_entry() again.
class Section3ItemPanel : public tvn2_test::Section3PanelTest {
protected:
    void SetUp() override {
        Section3PanelTest::SetUp();
        write_u8(frontend::unlock_queue, item);
        write_u8(frontend::unlock_queue + 1, 255);
        write_u32(tvn2::edited_card_block, edited_cards);
    }
    // An entry is read as half-words: the text, the caption that selects the kind, and the
    // alternative caption. An alternative of 0 means that the caption does not alternate.
    void item_entry(std::uint16_t caption, std::uint16_t alternative = 0, std::uint16_t text = 0xF500) {
        const std::uint32_t e = ip::item_table + ip::item_bytes * item;
        write_u16(e, text);
        write_u16(e + 2, caption);
        write_u16(e + 4, alternative);
    }
    // The pair list gives the item one or two participants (indexes 120 and 121).
    void pair_list(bool two) {
        // The list is made of byte pairs, index then item, and a zero index ends it. With one
        // participant the end already comes at byte 2.
        write_u8(tvn2::character_pair_list, first_index);
        write_u8(tvn2::character_pair_list + 1, item);
        write_u8(tvn2::character_pair_list + 2, two ? first_index + 1 : 0);
        write_u8(tvn2::character_pair_list + 3, item);
        write_u8(tvn2::character_pair_list + 4, 0);
    }
    // Records are 4 bytes long, and the last byte is the item held.
    void builtin(std::uint32_t j, std::uint8_t holds) { write_u8(frontend::shell::builtin_records + 4 * j + 3, holds); }
    // Gives the first card of a participant. The index must not be below first_edited_index, or
    // the unsigned subtraction wraps.
    static std::uint32_t card(std::uint32_t index) {
        return edited_cards + tvn2::card_bytes * tvn2::cards_per_character * (index - tvn2::first_edited_index);
    }
    std::uint32_t moves(std::uint32_t s) const { return (RecordAt<DisplaySlot>{record(s)} + ds::rec::moves[0]).addr; }
};

TEST_F(Section3ItemPanel, ARegularItemWithTwoParticipants) {
    item_entry(0xF000);
    pair_list(true);
    write_u8(card(first_index) + 40, 1); // the first participant's move block is flagged
    builtin(3, item);
    builtin(22, item); // entry 22 is searched first
    // The 9s make the zeros expected below visible as writes by the routine.
    set_s32(tvn2::subovl_a::slot_controls, 9);
    set_s32(tvn2::subovl_a::slot_controls + 4, 9);
    call(func_8011F280);
    EXPECT_EQ(s32(frontend::shell::scene_layout), -13);
    EXPECT_EQ(s32(tvn2::frontend::scene_participants + 12), -13);
    EXPECT_EQ(read_u32(ip::participants), first_index + tvn2::edited_index_offset);
    EXPECT_EQ(read_u32(ip::participants + 4), first_index + 1 + tvn2::edited_index_offset);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions), 26u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 4), 27u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls), 0u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 4), 0u);
    // The high byte is the record number plus one: record 22 gives 0x1700, where record 3 would
    // have given 0x400. The flagged move block adds 0xF8. The second participant has neither,
    // hence 0 on the next line.
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances), 0x1700u | 0xF8u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances + 4), 0u);
    EXPECT_EQ(s32(pairing_word), -1);
    EXPECT_EQ(pairs(frontend::stage::camera_path_move), std::vector<std::uint32_t>{packed(1, 2)});
}

// With one participant the second slot's position and control keep the values written here, while
// its participant word becomes 0. The 0x77 must be replaced by 0 because no built-in record holds
// the item.
TEST_F(Section3ItemPanel, OneParticipantStandsAt24AndAnUnheldItemGetsAppearance0) {
    item_entry(0xF000);
    pair_list(false);
    set_s32(tvn2::subovl_a::slot_positions + 4, 5);
    set_s32(tvn2::subovl_a::slot_controls + 4, 9);
    set_s32(tvn2::frontend::scene_appearances, 0x77);
    call(func_8011F280);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions), 24u);
    EXPECT_EQ(read_u32(ip::participants + 4), 0u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 4), 5u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 4), 9u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances), 0u);
}

TEST_F(Section3ItemPanel, SpecialKindsSetUp) {
    struct Case {
        std::uint16_t caption;
        std::int32_t p0, p1, pairing, pos0, control0, control1;
        std::vector<std::uint32_t> views, restarts;
    };
    // Record 4 gives the appearance (4 + 1) << 8 = 0x500, checked at the end of the test.
    builtin(4, item);
    // list kinds: the participants become 1 after their move entries from the item's unlocks
    const Case cases[] = {
        {ip::caption_list_first, 1, 0, 0, 24, 0, 9, {}, {}},
        {ip::caption_list_second, 1, 0, 4, 24, 0, 9, {}, {packed(38, 34)}},
        {ip::caption_rows_first, 1, 1, -80, 41, 0x273E, 0x273F, {packed(1, 2)}, {}},
        {ip::caption_rows_second, 1, 1, -80, 41, 0x2700, 0x2701, {packed(1, 2)}, {}},
        {ip::caption_stage, 0, 0, 0, 3, 9, 9, {}, {}},
        {ip::caption_picture, 0, 0, 5, 3, 9, 9, {packed(1, 2)}, {}},
        {ip::caption_lighting, 0, 0, 5, 3, 9, 9, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        fakes().clear_calls();
        item_entry(c.caption);
        // These starting values mean "left alone" in the table. The picture kind, for example,
        // keeps pairing 5, position 3 and controls 9, while the list kinds replace all but the
        // second control.
        set_s32(pairing_word, 5);
        set_s32(tvn2::subovl_a::slot_positions, 3);
        set_s32(tvn2::subovl_a::slot_controls, 9);
        set_s32(tvn2::subovl_a::slot_controls + 4, 9);
        // Cleared for each case because the stage kind leaves 4 here, and the picture kind that
        // follows expects 0.
        write_u8(tvn2::play::match_type_byte, 0);
        write_u16(tvn2::greyscale_flag, 0);
        call(func_8011F280);
        EXPECT_EQ(s32(ip::participants), c.p0);
        EXPECT_EQ(s32(ip::participants + 4), c.p1);
        EXPECT_EQ(s32(pairing_word), c.pairing);
        EXPECT_EQ(s32(tvn2::subovl_a::slot_positions), c.pos0);
        EXPECT_EQ(s32(tvn2::subovl_a::slot_controls), c.control0);
        EXPECT_EQ(s32(tvn2::subovl_a::slot_controls + 4), c.control1);
        EXPECT_EQ(pairs(frontend::stage::camera_path_move), c.views);
        EXPECT_EQ(pairs(later::camera_restart), c.restarts);
        EXPECT_EQ(read_u8(tvn2::play::match_type_byte),
                  c.caption == ip::caption_stage ? 4u : (c.caption == ip::caption_lighting ? 2u : 0u));
        EXPECT_EQ(read_u16(tvn2::greyscale_flag), c.caption == ip::caption_lighting ? 1u : 0u);
    }
    item_entry(ip::caption_list_second);
    call(func_8011F280);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances), 0x500u);
}

TEST_F(Section3ItemPanel, MoveEntriesFromTheItemsUnlocks) {
    namespace op = tvn2::frontend::shell::options;
    // Unlock list of flag 7: list 3 grants 0x45 for move entry 2; list 21 grants 0x12 (+0x100) for entry 5.
    auto unlock = [&](std::uint32_t i, std::uint8_t flag, std::uint8_t list, std::int16_t value) {
        // A record is 4 bytes: the item it belongs to, the list, and a 16-bit value.
        write_u8(op::unlock_list + 4 * i, flag);
        write_u8(op::unlock_list + 4 * i + 1, list);
        write_u16(op::unlock_list + 4 * i + 2, static_cast<std::uint16_t>(value));
    };
    write_u8(op::list_table + op::list_record_bytes * 3 + 8, 2);
    write_u8(op::list_table + op::list_record_bytes * 21 + 8, 5);
    // Byte 8 of a list record names the move entry it serves. The other lists get 99, beyond the
    // 20 entries, so that they match none of them.
    for (std::uint32_t k = 0; k < 26; ++k) {
        if (k != 3 && k != 21) {
            write_u8(op::list_table + op::list_record_bytes * k + 8, 99);
        }
    }
    unlock(0, item, 3, 0x45);
    // Belongs to item 8, so the first call must pass over it and leave entry 5 at its default.
    unlock(1, 8, 21, 0x33);
    // The item byte becomes 255, which ends the list.
    unlock(2, -1 + 256, 0, -1);
    const std::uint32_t b = moves(1);
    // The flag byte +57 lies inside entry 19, which the defaults clear.
    write_u8(b + 57, 0x5A);
    // 0xFFFFFFFF stands for no participant, so the entries start from the defaults: first byte 0,
    // second byte 32. The result 0 is byte 57, the first byte of entry 19, which held 0x5A before
    // the call.
    EXPECT_EQ(call(func_8011F16C, {1, 0xFFFFFFFFu, item}).v0, 0u);
    for (std::uint32_t g = 0; g < 20; ++g) {
        if (g == 2 || g == 11) {
            continue;
        }
        EXPECT_EQ(read_u8(b + 3 * g), 0u) << g;
        EXPECT_EQ(read_u8(b + 3 * g + 1), 32u) << g;
    }
    // Entries are 3 bytes, so entry 2 starts at byte 6. A granted entry takes the value as its
    // first byte and 0, not 32, as its second.
    EXPECT_EQ(read_u8(b + 6), 0x45u);
    EXPECT_EQ(read_u8(b + 7), 0u);
    EXPECT_EQ(read_u8(b + 11), 0u);
    // A grant of list 21 (0x100) marks byte 11 and clears bytes 19, 20, 22 and 23.
    unlock(1, item, 21, 0x33);
    call(func_8011F16C, {1, 0xFFFFFFFFu, item});
    // List 21 adds 0x100 to 0x33. The low byte goes to entry 5 at byte 15, and the 0x100 shows as
    // the 1 in byte 11.
    EXPECT_EQ(read_u8(b + 15), 0x33u);
    EXPECT_EQ(read_u8(b + 11), 1u);
    // These are the second and third bytes of entries 6 and 7. Byte 25, the second byte of entry
    // 8, keeps its default 32.
    for (const std::uint32_t k : {19u, 20u, 22u, 23u}) {
        EXPECT_EQ(read_u8(b + k), 0u) << k;
    }
    EXPECT_EQ(read_u8(b + 18), 0u);
    EXPECT_EQ(read_u8(b + 25), 32u);

    // A participant's own record: the 62 bytes come through the stack frame; +57 from its +40.
    write_u8(card(first_index) + 40, 3);
    // A neighbour of 0xFF makes a read at the wrong offset differ from the expected 3.
    write_u8(card(first_index) + 41, 0xFF);
    EXPECT_EQ(call(func_8011F16C, {0, first_index + tvn2::edited_index_offset, item}).v0, 3u);
}

TEST_F(Section3ItemPanel, PictureAndDescriptionModes) {
    // The last caption, 0xF123, is none of the special kinds and shares picture 0xA01 with the
    // stage kind.
    const std::pair<std::uint16_t, std::uint32_t> pictures[] = {
        {ip::caption_list_first, 0xA02},
        {ip::caption_picture, 0xA02},
        {ip::caption_rows_second, 0xA03},
        {ip::caption_stage, 0xA01},
        {0xF123, 0xA01},
    };
    for (const auto& [caption, picture] : pictures) {
        clear_requests();
        item_entry(caption);
        call(func_8011F60C, {3, 0});
        EXPECT_EQ(requests(), (std::vector<Request>{{picture, 240, 120, 0}})) << caption;
    }
    // The calls so far passed time 3 and play nothing; time 5 plays the effect.
    EXPECT_EQ(count_of(tvn2::sfx::play_effect_routine), 0u);
    call(func_8011F60C, {5, 0});
    EXPECT_EQ(firsts(tvn2::sfx::play_effect_routine), std::vector<std::uint32_t>{1052});
    clear_requests();
    call(func_8011F60C, {0, 1});
    ASSERT_EQ(requests().size(), 1u);
    EXPECT_EQ(requests()[0].flags, 0x8031u);
}

TEST_F(Section3ItemPanel, CameraScheduleActsOncePerThresholdAndTheCaptionAlternates) {
    item_entry(0xF600, 0xF601);
    pair_list(false);
    // Pairs of threshold and view, highest threshold first. The first threshold not above t is
    // taken: 10 gives view 30, 95 gives 31 and 210 gives 33.
    const std::uint8_t schedule[] = {200, 33, 150, 32, 90, 31, 0, 30};
    for (std::uint32_t k = 0; k < 8; ++k) {
        write_u8(ip::camera_schedule + k, schedule[k]);
    }
    // The value set-up leaves for a regular item. It matches no view, so the first call counts as
    // a change and moves the camera.
    set_s32(pairing_word, -1);
    set_s32(tvn2::subovl_a::slot_controls, 9);
    // Clears the recorded calls and requests first, so each check below sees one frame only.
    auto at = [&](std::int32_t t) {
        fakes().clear_calls();
        clear_requests();
        call(func_8011F60C, {static_cast<std::uint32_t>(t), 2});
        return pairs(frontend::stage::camera_path_move);
    };
    EXPECT_EQ(at(10), std::vector<std::uint32_t>{packed(38, 30)});
    EXPECT_EQ(s32(tvn2::subovl_a::slot_controls), 0);
    EXPECT_EQ(at(11), std::vector<std::uint32_t>{});
    EXPECT_EQ(at(95), std::vector<std::uint32_t>{packed(38, 31)});
    EXPECT_EQ(s32(tvn2::subovl_a::slot_controls), -1);
    EXPECT_EQ(s32(tvn2::subovl_a::slot_controls + 4), -1);
    // The flash of threshold 90 starts at 160 and decays in the same call.
    EXPECT_EQ(s32(frontend::stage::flash_alpha), 159);
    EXPECT_EQ(at(96), std::vector<std::uint32_t>{});
    EXPECT_EQ(s32(frontend::stage::flash_alpha), 156);
    // A jump from 96 to 210 goes straight to view 33; the threshold passed on the way, 150, makes
    // no move of its own.
    EXPECT_EQ(at(210), std::vector<std::uint32_t>{packed(38, 33)});
    // The heading is the pair's name text (its text slot, which a second call finds again); the
    // caption switches with bit 0x80 of t.
    EXPECT_TRUE(requested(call(func_8011B78C, {first_index}).v0));
    EXPECT_TRUE(requested(0xF601)); // 210 has bit 0x80
    // 0xFF and 0x7F differ only in bit 0x80, so the change of caption comes from that bit alone.
    at(0xFF);
    EXPECT_TRUE(requested(0xF601));
    at(0x7F);
    EXPECT_TRUE(requested(0xF600));
    EXPECT_FALSE(requested(0xF601));
    // Without an alternative caption the caption stays.
    item_entry(0xF600, 0);
    at(0x80);
    EXPECT_TRUE(requested(0xF600));
}

TEST_F(Section3ItemPanel, ListRowsScrollOneRowEvery8FramesAndWrapTo80Above) {
    item_entry(ip::caption_rows_first);
    set_s32(ip::row_count, 2);
    set_s32(pairing_word, -80);
    for (std::int32_t f = 0; f < 200; ++f) {
        // Each call adds 1 to the stored offset.
        call(func_8011F60C, {static_cast<std::uint32_t>(f), 2});
    }
    // 8 x 2 + 64 = 80 is the last offset kept; 81 wraps to -80.
    const std::int32_t steps_per_cycle = 80 - (-80) + 1;
    // The offsets from -80 to 80 are 161 values. 200 calls make one full cycle and 39 more steps,
    // which ends at -41.
    EXPECT_EQ(s32(pairing_word), -80 + (200 % steps_per_cycle));
    // The offset moves on from the stored word and not from t: a call with t = 0 still wraps it.
    set_s32(pairing_word, 80);
    call(func_8011F60C, {0, 2});
    EXPECT_EQ(s32(pairing_word), -80);
    EXPECT_TRUE(requested(0xF445));
}

TEST_F(Section3ItemPanel, SpecialAnimationsInMode2) {
    item_entry(ip::caption_list_first);
    set_s32(pairing_word, 3);
    // A result of -1 from the first camera call means that the previous move is still running, so
    // the panel must keep its place and try again on the next frame.
    fakes().script(frontend::stage::camera_path_move, {0xFFFFFFFFu});
    call(func_8011F60C, {0, 2});
    EXPECT_EQ(s32(pairing_word), 3); // a move is running
    call(func_8011F60C, {0, 2});
    EXPECT_EQ(s32(pairing_word), 0);
    // The refused call was recorded too, so the last one is checked.
    EXPECT_EQ(pairs(frontend::stage::camera_path_move).back(), packed(21, 38));
    EXPECT_TRUE(requested(0xF443));

    item_entry(ip::caption_stage);
    fakes().clear_calls();
    // This part relies on pairing_word being 0, as the list kind left it above. The first frame
    // restarts the camera and sets the word to 1, which keeps the second frame from doing it
    // again.
    call(func_8011F60C, {0, 2});
    call(func_8011F60C, {1, 2});
    EXPECT_EQ(pairs(later::camera_restart), std::vector<std::uint32_t>{packed(38, 22)});
    EXPECT_EQ(s32(pairing_word), 1);

    item_entry(ip::caption_picture);
    clear_requests();
    call(func_8011F60C, {0, 2});
    EXPECT_TRUE(requested(0x3000));
    EXPECT_TRUE(requested(0xF448));
}

} // namespace
