// Sub-overlay A's panel sequence of states 31 and 32: the set-up by sub-state, when each panel
// finishes, its timed texts and voices, the ranking table, the entry list in the display slots
// and the names panel.
#include "support/section3_panel_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sound_effects.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
using tvn2_test::packed;
using tvn2_test::Request;
namespace pn = tvn2::subovl_a::panels;
namespace ds = tvn2::subovl_a::display;
namespace ls = tvn2::subovl_a::later_slots;

// Drives one panel call at a chosen frame. The frame counter lives in guest memory and some panels
// write it back, so tests set it again before a call that depends on it.
class Section3Panels : public tvn2_test::Section3PanelTest {
protected:
    void frame_at(std::int32_t f) { set_s32(frontend::shell::state_frames, f); }
    // Runs one frame of the current sub-state's panel. The result in v0 is 1 once the panel has
    // finished and 0 while it goes on.
    std::int32_t panel() { return static_cast<std::int32_t>(call(func_80120614).v0); }
};

// Each case runs the set-up routine once and compares the words it leaves and the calls it makes.
// The words checked first get values that differ from the expected ones, so an untouched word
// shows up.
TEST_F(Section3Panels, SetUpBySubState) {
    struct Case {
        std::int32_t sub, arg;
        std::uint16_t count; // both entry counts
        std::uint32_t list_word;
        std::int32_t music, value, shade;
        std::vector<std::uint32_t> views;
        bool rebuild, ambient;
    };
    // In sub-state 2 the entry count picks the camera view: 3 entries give packed(2, 36), 4 give
    // packed(36, 19) and 5 give packed(36, 14). Argument 2 stays at packed(2, 36) even with 4
    // entries. In sub-state 5 the list word decides: 0x50 gives text 0xF4F8 without music, 0x90
    // gives 0xF4FA and no ambient sound, and 0x20 gives value 0 with music 30.
    const Case cases[] = {
        {0, 0, 0, 0, 17, 0, 511, {packed(2, 36)}, true, true},
        {1, 0, 0, 0, 0, 0, 0, {}, false, true},
        {12, 0, 0, 0, 0, 0, 0, {}, false, true},
        {2, 2, 4, 0, 0, 0, 511, {packed(2, 36)}, true, true},
        {2, 0, 4, 0, 17, 0, 511, {packed(36, 19)}, true, true},
        {2, 1, 5, 0, 17, 0, 511, {packed(36, 14)}, true, true},
        {2, 0, 3, 0, 17, 0, 511, {packed(2, 36)}, true, true},
        {3, 0, 0, 0, 30, 0, 0, {packed(2, 4)}, true, true},
        {4, 0, 0, 0, 30, 0, 0, {packed(2, 13)}, true, true},
        {5, 1, 0, 0x50, 0, 0xF4F8, 0, {packed(2, 4)}, true, true},
        {5, 1, 0, 0x90, 0, 0xF4FA, 0, {packed(2, 4)}, true, false},
        {5, 1, 0, 0x20, 30, 0, 0, {packed(2, 4)}, true, true},
        {6, 16, 0, 0, 17, 0x1800, 511, {packed(2, 37)}, true, true},
        {6, 64, 0, 0, 17, 0, 511, {packed(2, 37)}, true, true},
        {7, 0, 0, 0, 0, 0, 0, {packed(2, 13)}, true, true},
        {9, 0, 0, 0, 0, 0, 255, {packed(1, 2)}, true, false},
    };
    write_u8(tvn2::play::match_type_byte, 6);
    set_s32(frontend::shell::user_record_index, -1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.arg);
        fakes().clear_calls();
        set_s32(frontend::shell::sub_state, c.sub);
        set_s32(frontend::shell::argument_b, c.arg);
        // Arguments 0 and 1 of sub-state 2 use different entry tables, each with its own count.
        // Writing the same number to both lets one column serve either argument.
        write_u16(frontend::shell::member_count, c.count);
        write_u16(fesave::roster_member_count, c.count);
        // This is word 1 of the table, the one that argument 1 selects in the sub-state 5 cases.
        write_u32(frontend::stage_flag_table + 4, c.list_word);
        set_s32(tvn2::subovl_a::demo_music, -1);
        set_s32(pairing_word, 7);
        // 99 is a leftover frame number; the zero expected below shows that the set-up restarts
        // the counter.
        set_s32(frontend::shell::state_frames, 99);
        write_u8(frontend::unlock_queue, 255);
        call(func_8011FB4C);
        EXPECT_EQ(s32(frontend::shell::state_frames), 0);
        EXPECT_EQ(s32(tvn2::subovl_a::demo_music), c.music);
        EXPECT_EQ(s32(pn::value), c.value);
        EXPECT_EQ(s32(frontend::stage::letterbox_word), c.shade);
        // Only sub-state 9 starts with the hold at 1, the value that later keeps its panel waiting
        // for a button.
        EXPECT_EQ(s32(tvn2::subovl_a::panel_hold), c.sub == 9 ? 1 : 0);
        EXPECT_EQ(pairs(frontend::stage::camera_path_move), c.views);
        EXPECT_EQ(s32(frontend::stage::scene_request), c.rebuild ? 7 : 6);
        // One effect call is expected in either case, with 1 when the stage is rebuilt and 0 when
        // it is not. Comparing the whole list also catches a second call.
        EXPECT_EQ(firsts(later::stage_effect), std::vector<std::uint32_t>{c.rebuild ? 1u : 0u});
        EXPECT_EQ(firsts(later::build_stage_variant),
                  c.rebuild ? std::vector<std::uint32_t>{6} : std::vector<std::uint32_t>{});
        EXPECT_EQ(count_of(tvn2::subovl_a::later::ambient_start), c.ambient ? 1u : 0u);
        EXPECT_EQ(count_of(later::mark_objects), 1u);
        // The 7 written above must survive unless the set-up has a reason to change the pairing:
        // five entries in sub-state 2 start it at 0, and sub-state 9 sets it to -1.
        EXPECT_EQ(s32(pairing_word), c.sub == 2 && c.count == 5 ? 0 : (c.sub == 9 ? -1 : 7));
    }
    // Sub-state 6 hands the shell the message and number of its argument.
    set_s32(frontend::shell::sub_state, 6);
    // 49 is 0x31, and its upper digit 3 is the number expected in swing_phase. The value 0x1A00 is
    // 0x200 above the 0x1800 that argument 16 (0x10) gives in the table, while 64 (0x40) gives 0.
    set_s32(frontend::shell::argument_b, 49);
    call(func_8011FB4C);
    EXPECT_EQ(read_u32(frontend::shell::waypoint_word), 0xF1DBu);
    EXPECT_EQ(read_u32(frontend::stage::swing_phase), 3u);
    EXPECT_EQ(read_u32(pn::value), 0x1A00u);
}

// Timed panels are tested on the last frame that still runs and on the first that finishes, so a
// limit off by one fails.
TEST_F(Section3Panels, WhenEachPanelFinishes) {
    struct Case {
        std::int32_t sub, frame;
        std::uint32_t value;
        std::uint16_t pressed;
        std::int32_t finished;
    };
    // A text id in the value lengthens sub-state 5: with 0xF4F8 it ends at frame 800, with 0 at
    // 550. Sub-state 0 has no time limit at frame 5000 but ends on button bit 0x8000; sub-state 6
    // ends on 0x1000 and ignores 0x0020. Sub-states 1 and 10 finish at once, on frame 0.
    const Case cases[] = {
        {0, 5000, 0, 0, 0},     {0, 1, 0, 0x8000, 1},   {6, 1, 0, 0x1000, 1}, {6, 1, 0, 0x0020, 0}, {1, 0, 0, 0, 1},
        {10, 0, 0, 0, 1},       {3, 549, 0, 0, 0},      {3, 550, 0, 0, 1},    {4, 511, 0, 0, 0},    {4, 512, 0, 0, 1},
        {5, 799, 0xF4F8, 0, 0}, {5, 800, 0xF4F8, 0, 1}, {5, 549, 0, 0, 0},    {5, 550, 0, 0, 1},    {7, 255, 0, 0, 0},
        {7, 256, 0, 0, 1},      {8, 256, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.frame);
        set_s32(frontend::shell::sub_state, c.sub);
        frame_at(c.frame);
        write_u32(pn::value, c.value);
        write_u16(tvn2::frontend::pad_pressed, c.pressed);
        EXPECT_EQ(panel(), c.finished);
    }
    // Sub-states 2 and 9 never finish by themselves, whatever the frame or the buttons.
    write_u8(frontend::unlock_queue, 255);
    for (const std::int32_t sub : {2, 9}) {
        for (const std::int32_t f : {0, 100, 550, 800, 5000, 0x3FFF}) {
            set_s32(frontend::shell::sub_state, sub);
            // The frame is written for every call because the panel of sub-state 9 can move the
            // counter itself.
            frame_at(f);
            write_u16(tvn2::frontend::pad_pressed, 0xFFFF);
            EXPECT_EQ(panel(), 0) << sub << " " << f;
        }
    }
}

// The voice checks run on one unchanged frame, 32, so the progress between calls comes from
// voice_step and the voice routine's answer, not from the frame counter.
TEST_F(Section3Panels, SavedRecordTextsAndVoicesOfSubStates3And4) {
    set_s32(frontend::shell::sub_state, 3);
    frame_at(31);
    call(func_80120614);
    EXPECT_TRUE(fakes().calls_to(tvn2::subovl_a::later::voice).empty());
    frame_at(32);
    call(func_80120614);
    EXPECT_EQ(firsts(tvn2::subovl_a::later::voice), std::vector<std::uint32_t>{0});
    // The second voice waits for the first to end.
    fakes().clear_calls();
    // The script holds a single answer. The first query, argument 0xFFFFFFFF, gets 1 and the panel
    // must wait; the next query finds the script used up and the voice counts as ended.
    fakes().script(tvn2::subovl_a::later::voice, {0x0001});
    call(func_80120614);
    EXPECT_EQ(firsts(tvn2::subovl_a::later::voice), std::vector<std::uint32_t>{0xFFFFFFFFu});
    call(func_80120614);
    // The calls were not cleared in between, so the list holds both queries, followed by the start
    // of voice 3 in the same panel call as the second query.
    EXPECT_EQ(firsts(tvn2::subovl_a::later::voice), (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 3}));
    EXPECT_EQ(s32(pn::voice_step), 2);
    // The record's texts appear one after another from frame 160.
    clear_requests();
    frame_at(191);
    call(func_80120614);
    EXPECT_FALSE(requested(pn::slot_text));
    // Two texts are out by frame 191, and neither is the slot text.
    EXPECT_EQ(requests().size(), 2u);
    frame_at(208);
    call(func_80120614);
    EXPECT_TRUE(requested(pn::slot_text));
    EXPECT_TRUE(requested(0xF429));

    // Sub-state 4: texts up to frame 240, nothing at 241-255, the closing texts and tint from 256.
    set_s32(frontend::shell::sub_state, 4);
    // The argument is added to the text numbers: 2 turns 0xF42D into 0xF42F and 0xF42E into
    // 0xF430.
    set_s32(frontend::shell::argument_b, 2);
    // 2 is the step at which the two voices above were done.
    write_u32(pn::voice_step, 2);
    clear_requests();
    frame_at(100);
    call(func_80120614);
    EXPECT_TRUE(requested(0xF42A));
    EXPECT_TRUE(requested(0xF42D + 2));
    EXPECT_TRUE(requested(0xF42E + 2));
    // Both ends of the silent stretch are tested. The recorders are cleared inside the loop, so
    // each frame is judged alone.
    for (const std::int32_t f : {241, 255}) {
        clear_requests();
        fakes().clear_calls();
        frame_at(f);
        EXPECT_EQ(panel(), 0);
        EXPECT_TRUE(requests().empty()) << f;
        EXPECT_TRUE(fakes().calls_to(later::tint_step).empty()) << f;
    }
    frame_at(256);
    call(func_80120614);
    // Frame 255 left the recorders empty, so these two texts and the single tint call below all
    // come from frame 256.
    EXPECT_EQ(requests(), (std::vector<Request>{{0xF42B, 240, 100, 0x8030}, {0xF42C, 240, 140, 0x8030}}));
    // This must be an ASSERT, since the next line indexes the first call.
    ASSERT_EQ(fakes().calls_to(later::tint_step).size(), 1u);
    EXPECT_EQ(fakes().calls_to(later::tint_step)[0].args, (std::array<std::uint32_t, 4>{0, 0, 0, 4}));
}

TEST_F(Section3Panels, AValueOfZeroInSubState5ShowsTheRankingTable) {
    set_s32(frontend::shell::sub_state, 5);
    set_s32(frontend::shell::argument_b, 0);
    // Argument 0 selects word 0 of the table. The upper digit of 0x31 is 3, which gives the
    // heading 0xF1E1 + 3.
    write_u32(frontend::stage_flag_table, 0x31);
    frame_at(300);
    call(func_80120614);
    EXPECT_TRUE(requested(0xF1E1 + 3)); // the ranking heading at (360, 24)
    EXPECT_EQ(requests()[0], (Request{0xF1E1 + 3, 360, 24, 0x18030}));

    // With a text id the long text is drawn line by line instead.
    clear_requests();
    write_u32(pn::value, 0xF4F8);
    frame_at(150);
    call(func_80120614);
    // x 360 belongs to the ranking heading, so no request there means the table was not drawn. The
    // loop would also pass on an empty list, hence the check after it.
    for (const Request& r : requests()) {
        EXPECT_EQ(r.flags, 0x8031u);
        EXPECT_NE(r.x, 360);
    }
    EXPECT_FALSE(requests().empty());
}

TEST_F(Section3Panels, RankingRowsAppearTwoFramesApartAndStopAtTheNextKind) {
    // Records 1-3 of kind 2 (groups 1, 1, 2), record 4 of kind 3.
    const std::uint32_t words[] = {0x00, 0x121, 0x221, 0x322, 0x031};
    // In each word bits 4-7 are the kind, bits 0-3 the group and the bits from 8 up the row's text
    // number: 0x322 is kind 2, group 2, text 0xF656 + 3.
    for (std::uint32_t i = 0; i < 5; ++i) {
        write_u32(frontend::stage_flag_table + 4 * i, words[i]);
    }
    // The table starts at record 1, so record 0 with its word of 0 takes no part.
    set_s32(frontend::shell::argument_b, 1);
    // Draws the table at time t from a cleared request list and returns only the texts at x 180,
    // which are the rows; the group headings stay in requests() for separate checks.
    auto rows = [&](std::int32_t t) {
        clear_requests();
        call(func_8011FFB0, {static_cast<std::uint32_t>(t)});
        std::vector<Request> out;
        for (const Request& r : requests()) {
            if (r.x == 180) {
                out.push_back(r);
            }
        }
        return out;
    };
    EXPECT_TRUE(rows(25).empty());
    // The first row appears at 26 and the second at 38, each tested with the time just before it.
    EXPECT_EQ(rows(26), (std::vector<Request>{{0xF656 + 1, 180, 84, 0x30}}));
    EXPECT_EQ(rows(37).size(), 1u);
    EXPECT_EQ(rows(38).size(), 2u);
    // The third row starts a new group 4 lower and is row number 2; the fourth record's kind ends the table.
    const auto all = rows(500);
    // Rows are 20 apart, so 84 leads to 104, and the third row lies at 104 + 20 + 4 = 128. The
    // upper half of the flags counts the rows 0, 1, 2.
    EXPECT_EQ(all, (std::vector<Request>{
                       {0xF656 + 1, 180, 84, 0x30}, {0xF656 + 2, 180, 104, 0x10030}, {0xF656 + 3, 180, 128, 0x20030}}));
    // The group headings are read from the requests of rows(500), so no other rows() call may come
    // in between.
    EXPECT_TRUE(requested(0xF649 + 1));
    EXPECT_TRUE(requested(0xF649 + 2));
}

TEST_F(Section3Panels, FiveEntriesAlternateSlot0WhenACameraMoveEnds) {
    set_s32(frontend::shell::argument_b, 0);
    write_u16(frontend::shell::member_count, 5);
    // Entries are 12 bytes apart, with the participant id in the first halfword and the entry's
    // own number in byte 2.
    for (std::uint32_t g = 0; g < 5; ++g) {
        write_u16(frontend::shell::setup_entry_table + 12 * g, static_cast<std::uint16_t>(0x100 + g));
        write_u8(frontend::shell::setup_entry_table + 12 * g + 2, static_cast<std::uint8_t>(g));
    }
    // The layout of five entries: record g at (10 g - 20, g) in position 40 + g.
    write_u8(pn::layout_offsets + 5, 6);
    // The offset byte for a count of five points to 6, where records of three bytes begin: x, y
    // and position. For g = 0 the unsigned 10 * g - 20 wraps, and the cast keeps 0xEC, which is
    // -20 as a signed byte.
    for (std::uint32_t g = 0; g < 5; ++g) {
        write_u8(pn::layout_records + 6 + 3 * g, static_cast<std::uint8_t>(10 * g - 20));
        write_u8(pn::layout_records + 6 + 3 * g + 1, static_cast<std::uint8_t>(g));
        write_u8(pn::layout_records + 6 + 3 * g + 2, static_cast<std::uint8_t>(40 + g));
    }
    set_s32(pairing_word, 0);
    frame_at(100);
    fakes().script(frontend::stage::camera_path_move, {0xFFFFFFFFu}); // a move is running
    // With a move still running the call only queries the camera, and slot 0 keeps entry 0.
    call(func_801201B4);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x100u);
    EXPECT_EQ(s32(tvn2::subovl_a::slot_positions), 40);
    for (std::uint32_t s = 1; s < 4; ++s) {
        EXPECT_EQ(read_u32(tvn2::frontend::scene_participants + 4 * s), 0x100u + s);
        // The control words alternate by slot: slots 1 and 3 get 0x1F68, slot 2 gets 0x1F67.
        EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 4 * s), 0x1F67u + (s & 1));
        EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 4 * s), 40u + s);
    }
    EXPECT_TRUE(pairs(frontend::stage::camera_path_move) == std::vector<std::uint32_t>{0xFFFFFFFFu});
    // The move ends: slot 0 takes entry 4 and the camera moves to view 18; the next end goes back.
    fakes().clear_calls();
    // The one scripted answer is used up, so this query reports the end of the move and the
    // pairing flips from 0 to 1.
    call(func_801201B4);
    EXPECT_EQ(s32(pairing_word), 1);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x104u);
    EXPECT_EQ(s32(tvn2::subovl_a::slot_positions), 44);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls), 0x1F67u);
    EXPECT_EQ(pairs(frontend::stage::camera_path_move), (std::vector<std::uint32_t>{0xFFFFFFFFu, packed(36, 18)}));
    fakes().clear_calls();
    call(func_801201B4);
    EXPECT_EQ(s32(pairing_word), 0);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x100u);
    // View 14 is also the one the set-up picks for five entries, so the exchange returns to the
    // starting view.
    EXPECT_EQ(pairs(frontend::stage::camera_path_move).back(), packed(36, 14));
}

TEST_F(Section3Panels, EntriesEnterTheSlotsTwoFramesApart) {
    set_s32(frontend::shell::argument_b, 1); // the second table
    write_u16(fesave::roster_member_count, 3);
    for (std::uint32_t g = 0; g < 3; ++g) {
        write_u16(pn::second_entries + 12 * g, static_cast<std::uint16_t>(0x200 + g));
    }
    // -9 marks a slot the panel has not written. At frame 3 two of the three entries have arrived,
    // so slot 2 must still hold it.
    for (std::uint32_t s = 0; s < 4; ++s) {
        set_s32(tvn2::frontend::scene_participants + 4 * s, -9);
    }
    frame_at(3);
    call(func_801201B4);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x200u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants + 4), 0x201u);
    EXPECT_EQ(s32(tvn2::frontend::scene_participants + 8), -9);
    EXPECT_EQ(s32(frontend::shell::fade_level), -255);
    EXPECT_TRUE(requested(0xF0F8));
    // Argument 2 draws only its message.
    clear_requests();
    set_s32(frontend::shell::argument_b, 2);
    call(func_801201B4);
    // The full key list is compared, so any further text would fail the test.
    EXPECT_EQ(keys(), std::vector<std::uint32_t>{0xF185});
}

// The second argument chooses between one entry (0) and the pair (1). Both calls run on the same
// memory, so the pair has to replace the -8 that the first call left in slot 1.
TEST_F(Section3Panels, NamesPanelPutsEntry0OrThePairInTheSlots) {
    write_u32(tvn2::play::slot_codes, 0x321);
    write_u32(tvn2::play::slot_codes + 4, 0x322);
    write_u16(tvn2::active_ids + 2, 0x322); // the second participant's name lies in active slot 1
    // Only the low two bits of a variant go into the appearance word: 6 & 3 = 2 gives 0x1802, and
    // 1 gives 0x1801.
    write_u32(tvn2::play::slot_variants, 6);
    write_u32(tvn2::play::slot_variants + 4, 1);
    call(func_80120474, {0x1800, 0});
    EXPECT_EQ(s32(frontend::shell::scene_layout), -8);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x321u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances), 0x1802u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls), 0x1F67u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions), 25u);
    EXPECT_EQ(s32(tvn2::frontend::scene_participants + 4), -8);

    write_u16(frontend::shell::mode_half, 0x20);
    clear_requests();
    call(func_80120474, {0x1800, 1});
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants + 4), 0x322u);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_appearances + 4), 0x1801u);
    // A single entry stands at position 25, while a pair uses 26 and 27, so slot 0 moves as well.
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions), 26u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_positions + 4), 27u);
    EXPECT_EQ(read_u32(tvn2::subovl_a::slot_controls + 4), 0x1F68u);
    std::vector<std::int32_t> name_rows;
    for (const Request& r : requests()) {
        // These flags pick out the name texts; one per participant is expected.
        if (r.flags == 0x8430) {
            name_rows.push_back(r.y);
        }
    }
    EXPECT_EQ(name_rows.size(), 2u);
}

TEST_F(Section3Panels, ItemPanelHoldsAt200UntilAButtonThenShowsTheSlotsAndTheCaption) {
    write_u8(frontend::unlock_queue, 7);
    write_u8(frontend::unlock_queue + 1, 255);
    set_s32(frontend::shell::sub_state, 9);
    // The panel routine is called without the set-up, so the hold gets the 1 that the set-up
    // leaves for sub-state 9.
    write_u32(tvn2::subovl_a::panel_hold, 1);
    write_u32(item_panel::participants, 0x401);
    write_u32(item_panel::participants + 4, 0);
    // The picture's sound plays on frame 5 of the first 100.
    for (const std::int32_t f : {4, 5, 6}) {
        frame_at(f);
        call(func_80120614);
    }
    // Frames 4 and 6 must stay silent; the list covers all three calls.
    EXPECT_EQ(firsts(tvn2::sfx::play_effect_routine), std::vector<std::uint32_t>{1052});
    // Frame 250 lies past the holding point, so the panel must pull the counter back to 200 while
    // the hold is 1.
    frame_at(250);
    call(func_80120614);
    EXPECT_EQ(s32(frontend::shell::state_frames), 200);
    EXPECT_EQ(s32(tvn2::subovl_a::demo_music), 15);
    EXPECT_EQ(s32(tvn2::frontend::scene_participants), -13);
    // This writes the first byte of the button halfword; in big-endian order 0x80 there is button
    // bit 0x8000.
    write_u8(frontend::pad_pressed, 0x80);
    call(func_80120614);
    // The button jumps the counter from 200 to 300 and turns the hold from 1 to -1, which ends the
    // wait.
    EXPECT_EQ(s32(frontend::shell::state_frames), 300);
    EXPECT_EQ(s32(tvn2::subovl_a::panel_hold), -1);
    EXPECT_EQ(read_u32(tvn2::frontend::scene_participants), 0x401u);
    EXPECT_EQ(s32(tvn2::frontend::scene_participants + 4), -13); // a participant word of 0 is not copied
    // From frame 330 the ambient sound starts once and the caption mode runs.
    write_u8(frontend::pad_pressed, 0);
    fakes().clear_calls();
    frame_at(330);
    call(func_80120614);
    frame_at(331);
    call(func_80120614);
    // The hold goes from -1 to 0 when the sound starts, and frame 331 does not start it again. The
    // tint step, in contrast, runs on both frames.
    EXPECT_EQ(count_of(tvn2::subovl_a::later::ambient_start), 1u);
    EXPECT_EQ(s32(tvn2::subovl_a::panel_hold), 0);
    EXPECT_EQ(count_of(later::tint_step), 2u);
}

} // namespace
