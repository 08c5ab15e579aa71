// The menu scene's display slots: placement by layout (moves of 30, turns of 128, the stick and
// zoom, the direct rows and circles, the close-ups), the home points and the animation sequencing,
// the per-frame slot update's requests with the idle variations, and the participant writers.
#include "support/menu_fixture.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu_display.h"
#include "tvn2/play/match_words.h"
#include "tvn2/sdk.h"
#include "tvn2/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu::display;

// Plants words in guest memory, calls the menu scene's functions by address and compares what they
// leave behind. The fixture points the scene at four slot records and gives them a neutral state.
// A test then picks the current and previous layout, sets the inputs its function reads and makes
// the call. Memory carries over from call to call inside a test, so many expectations rest on an
// earlier step, such as a busy flag or zoom word still set.
constexpr std::uint32_t slots = 0x80300000u;
constexpr std::uint32_t texture_slots = 0x80310000u;

struct Point {
    float x, y, z;
};

// Derived values such as positions and requests are read back from guest memory on every check, so
// no copy held here can go stale.
class MenuScene : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // Runs after the base set-up because it writes into the memory which that set-up prepares.
        scene();
    }
    // The four slots filled and idle, the display build held, a texture-slot table.
    void scene() {
        // The code under test finds the records through this pointer word, so it must hold the
        // same base that rec() uses.
        write_u32(frontend::shell::slots_word, slots);
        for (std::uint32_t s = 0; s < 4; ++s) {
            // Participant 0 counts as filled; only a negative word marks a slot empty.
            write_u32(frontend::scene_participants + 4 * s, 0);
            // 0xFFFF is -1 as a signed halfword, which stands for no request here. Tests that
            // expect nothing to be requested compare against this -1.
            sh(rdram, rec(s) + slot::requested, 0xFFFF);
            sh(rdram, rec(s) + slot::action, 0xFFFF);
        }
        write_u32(frontend::edited_slot, 0);
        write_u32(frontend::shell::slot_build_busy, 1); // the display build waits: its own tests cover it
        write_u32(frontend::texture_slot_table_word, texture_slots);
        tvn2_test::put_sdk_math_constants(rdram);
        // Needed wherever an angle in degrees feeds a sine or cosine; the other constants come
        // from the helper above.
        write_f32(position_deg_to_rad, 3.14159265358979f / 180.0f);
    }
    // The index is not checked: s must stay in 0 to 3, the slots that scene() prepares.
    static RecordAt<DisplaySlot> rec(std::uint32_t s) { return RecordAt<DisplaySlot>{slots + slot_bytes * s}; }
    // Passing the same code twice means a settled layout. Different codes make the next placement
    // see a layout change, which also resets angle and zoom.
    void layout(std::int32_t m, std::int32_t previous) {
        write_u32(frontend::shell::scene_layout, static_cast<std::uint32_t>(m));
        write_u32(frontend::shell::previous_layout, static_cast<std::uint32_t>(previous));
    }
    void put(std::uint32_t s, Point p) {
        swf(rdram, rec(s) + slot::x, p.x);
        swf(rdram, rec(s) + slot::y, p.y);
        swf(rdram, rec(s) + slot::z, p.z);
    }
    Point at(std::uint32_t s) const {
        return {lwf(rdram, rec(s) + slot::x), lwf(rdram, rec(s) + slot::y), lwf(rdram, rec(s) + slot::z)};
    }
    std::uint32_t facing(std::uint32_t s) const { return lw(rdram, rec(s) + slot::facing); }
    void place(std::uint32_t s) { call(func_8012BD88, {s}); }
    // The sign matters: special requests such as -5 and -8 are negative, and a plain halfword read
    // would give 65531 and 65528.
    std::int16_t requested(std::uint32_t s) const {
        return static_cast<std::int16_t>(lhu(rdram, rec(s) + slot::requested));
    }
    // The defaults describe a filled slot with participant 0 and plain appearance; pass -1 to
    // present an empty one.
    void update(std::uint32_t s, std::int32_t participant = 0, std::uint32_t appearance = 0) {
        call(func_8012C458, {s, static_cast<std::uint32_t>(participant), appearance});
    }
    // Guest floats are stored as their raw 32-bit patterns, so both helpers convert bits and not
    // numeric values.
    float read_f32(std::uint32_t a) const { return f32_from_bits(read_u32(a)); }
    void write_f32(std::uint32_t a, float v) { write_u32(a, bits_of(v)); }
};

// --- Placement ----------------------------------------------------------------------------------

TEST_F(MenuScene, ASlotArrivesFromTwentyUnitsAndMovesThirtyAlongTheLineFromAHundred) {
    layout(-2, -2); // slot 1 is not featured: its target is (48, 80, -512)
    // Only z differs, by 20, which is less than one step, so the slot lands exactly on the target
    // and does not overshoot.
    put(1, {48.0f, 80.0f, -492.0f});
    place(1);
    EXPECT_FLOAT_EQ(at(1).z, -512.0f);
    // The offset from the target is (-60, 0, 80), a distance of 100. A step of 30 covers 0.3 of
    // it: x gains 18 and z loses 24, giving (6, 80, -456).
    put(1, {48.0f - 60.0f, 80.0f, -512.0f + 80.0f});
    place(1);
    EXPECT_FLOAT_EQ(at(1).x, -12.0f + 18.0f);
    EXPECT_FLOAT_EQ(at(1).y, 80.0f);
    EXPECT_FLOAT_EQ(at(1).z, -432.0f - 24.0f);
    // With +0x2FA set it is put at the target at once, facing it.
    put(1, {0.0f, 0.0f, 0.0f});
    sh(rdram, rec(1) + slot::busy, 1);
    place(1);
    EXPECT_FLOAT_EQ(at(1).z, -512.0f);
    EXPECT_EQ(facing(1), 0x900u);
}

TEST_F(MenuScene, TurnsTakeTheShorterWayByAtMost128) {
    layout(-2, -2); // target angle 0x900
    // Standing on the target already, the slot has no distance to cover, so only the angle changes
    // between calls.
    put(1, {48.0f, 80.0f, -512.0f});
    // Angles run over 4096 (0x1000) units a turn and each step is at most 0x80. From 0x000 to
    // 0x900 the way up is 0x900 and the way down 0x700, so the angle wraps below zero to 0xF80.
    // From 0x100 both ways are exactly 0x800, and the tie goes upward.
    const std::vector<std::vector<std::uint32_t>> cases = {
        {0xA80, 0xA00, 0x980, 0x900}, // the same shape as 0x100 toward 0xF80
        {0x940, 0x900},               // within one step: arrives
        {0x880, 0x900},
        {0x000, 0xF80, 0xF00}, // the long way round would be shorter the other side
        {0x100, 0x180, 0x200},
    };
    for (const auto& c : cases) {
        sw(rdram, rec(1) + slot::facing, c[0]);
        // The first entry is the starting angle; each later one is the angle after one more call,
        // which continues from the previous result.
        for (std::size_t k = 1; k < c.size(); ++k) {
            place(1);
            EXPECT_EQ(facing(1), c[k]) << std::hex << "from 0x" << c[0] << " step " << k;
        }
    }
}

TEST_F(MenuScene, TheFeaturedSlotFollowsTheSticksOutsideTheDeadZoneAndTheZoomStaysInRange) {
    layout(-2, -2);
    // A scale of 1 makes one stick unit one zoom unit, so the expected values can be worked out by
    // hand.
    sdf(rdram, zoom_stick_scale, 1.0);
    sh(rdram, rec(0) + slot::busy, 1); // snap: the target is read back from the position
    struct Case {
        std::int8_t turn, zoom;
        std::int32_t zoom_before, zoom_after;
        std::uint32_t facing_after;
    };
    // Readings of 4 and -4 do nothing, while 5 already turns by its full value: 0x900 - 5 = 0x8FB.
    // A positive zoom reading lowers the zoom word: 64 - 100 is held at 0, and 64 + 100 at 128.
    const Case cases[] = {
        {4, -4, 64, 64, 0x900}, {-4, 4, 64, 64, 0x900},    {5, 0, 64, 64, 0x8FB}, {-10, 0, 64, 64, 0x90A},
        {0, 100, 64, 0, 0x900}, {0, -100, 64, 128, 0x900}, {0, 127, 0, 0, 0x900}, {0, -128, 128, 128, 0x900},
    };
    for (const Case& k : cases) {
        // Both the angle and the zoom word are outputs as well as inputs, so each case must plant
        // them again.
        sw(rdram, rec(0) + slot::facing, 0x900);
        write_u32(frontend::scene_value_word, static_cast<std::uint32_t>(k.zoom_before));
        write_u8(turn_input, static_cast<std::uint8_t>(k.turn));
        write_u8(zoom_input, static_cast<std::uint8_t>(k.zoom));
        place(0);
        const std::int32_t z = static_cast<std::int32_t>(read_u32(frontend::scene_value_word));
        EXPECT_EQ(z, k.zoom_after) << int(k.turn) << " " << int(k.zoom);
        EXPECT_EQ(facing(0), k.facing_after) << int(k.turn) << " " << int(k.zoom);
        // Integer division cuts toward zero before the offset is added. At zoom 64, -63 * 64 / 128
        // gives -31 and x is 77; -343 * 64 / 128 gives -171 and z is -879. At zoom 0 the point is
        // (108, -708).
        EXPECT_FLOAT_EQ(at(0).x, static_cast<float>(-63 * z / 128 + 108));
        EXPECT_FLOAT_EQ(at(0).z, static_cast<float>(-343 * z / 128 - 708));
    }
}

TEST_F(MenuScene, LayoutsPutSlotsOnTheirRowsCirclesAndCloseUps) {
    // -7: the direct row at once, whatever the snap flag.
    layout(-7, -7);
    write_u32(placement_row_base, 2);
    // The row number is the base plus the slot, 2 + 1 = 3. A row is four halfwords of 8 bytes in
    // all: x, y, z and the angle, with the coordinates signed.
    const std::uint32_t row = direct_placements + 8 * 3;
    write_u16(row, static_cast<std::uint16_t>(-40));
    write_u16(row + 2, 5);
    write_u16(row + 4, 300);
    write_u16(row + 6, 0x123);
    place(1);
    EXPECT_FLOAT_EQ(at(1).x, -40.0f);
    EXPECT_FLOAT_EQ(at(1).z, 300.0f);
    EXPECT_EQ(facing(1), 0x123u);

    // -14: the close-up pair by the zoom.
    layout(-14, -14);
    write_u32(frontend::scene_value_word, 64);
    // Without the busy flag the slots would approach these points in steps of 30, and a single
    // call would not be enough to check them.
    sh(rdram, rec(0) + slot::busy, 1);
    sh(rdram, rec(1) + slot::busy, 1);
    place(0);
    place(1);
    EXPECT_FLOAT_EQ(at(0).x, 68.0f);
    EXPECT_FLOAT_EQ(at(1).x, -68.0f);
    EXPECT_FLOAT_EQ(at(1).y, 85.0f);
    EXPECT_FLOAT_EQ(at(1).z, -968.0f);

    // -16: a point on the circle of row 16 at the slot's angle.
    layout(-16, -16);
    sdf(rdram, circle_angle_scale, 1.0 / 4096.0);
    // The row number is the layout code without its sign. The four halfwords are the centre's x,
    // the height, the centre's z and the radius.
    const std::uint32_t circle = circle_layouts + 8 * 16;
    write_u16(circle, 100);
    write_u16(circle + 2, 7);
    write_u16(circle + 4, 200);
    write_u16(circle + 6, 50);
    sw(rdram, rec(2) + slot::facing, 0);
    sh(rdram, rec(2) + slot::busy, 1);
    place(2);
    // At angle 0 the slot stands one radius along x: 100 + 50 = 150, with z still at the centre's
    // 200.
    EXPECT_NEAR(at(2).x, 150.0f, 1e-3);
    EXPECT_NEAR(at(2).y, 7.0f, 1e-3);
    EXPECT_NEAR(at(2).z, 200.0f, 1e-3);
    // 1024 units are a quarter turn, which moves the slot to x 100 and z 200 - 50 = 150. The two
    // points are about 70.7 apart, so this check also needs the busy flag from above to be still
    // in force.
    sw(rdram, rec(2) + slot::facing, 1024);
    place(2);
    EXPECT_NEAR(at(2).x, 100.0f, 1e-2);
    EXPECT_NEAR(at(2).z, 150.0f, 1e-2);
}

TEST_F(MenuScene, AnEmptySlotIsNotMovedButTheLayoutChangeStillTurnsIt) {
    // Different codes make this a layout change. Leaving -13 for -14 sets the angle to 0x900 and
    // the zoom to 0, even though the participant word planted below is negative.
    layout(-14, -13);
    write_u32(frontend::scene_value_word, 99);
    write_u32(frontend::scene_participants, 0xFFFFFFFFu);
    put(0, {1.0f, 2.0f, 3.0f});
    place(0);
    EXPECT_EQ(facing(0), 0x900u);
    EXPECT_EQ(read_u32(frontend::scene_value_word), 0u);
    EXPECT_FLOAT_EQ(at(0).x, 1.0f);
    EXPECT_FLOAT_EQ(at(0).z, 3.0f);
    layout(-2, -14); // the featured slot faces 0x900 and zooms to 128
    place(0);
    EXPECT_EQ(read_u32(frontend::scene_value_word), 128u);
}

// --- Home points and sequencing -----------------------------------------------------------------

TEST_F(MenuScene, HomePointsAreRestoredSeenFromTheViewOrComputedFromTheModel) {
    // A home record has 16 bytes: x, y, z and angle as halfwords in use, then a saved copy of the
    // four at offset 8.
    const std::uint32_t h = slot_homes + 16 * 1;
    const std::array<std::uint16_t, 4> saved = {10, 20, 30, 0x40};
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(h + 8 + 2 * k, saved[k]);
    }
    // The arguments are the slot and a mode; mode 0 copies the saved half over the one in use.
    call(func_8012B830, {1, 0});
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(read_u16(h + 2 * k), saved[k]);
    }
    // Seen from 45 degrees about the centre (0, 0, 0); facing the home angle - 512.
    write_u16(h, 100);
    write_u16(h + 2, 0);
    write_u16(h + 4, 0);
    // The view angle becomes -512, an eighth of a turn from the unrotated -1024, so the home point
    // (100, 0, 0) comes out at 100 * 0.7071 on x and the same amount negative on z. The home angle
    // is the 0x40 restored above.
    call(func_8012B690, {1, 0x10});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(frontend::scene_angle)), -512);
    EXPECT_NEAR(at(1).x, 70.7107f, 1e-3);
    EXPECT_NEAR(at(1).z, -70.7107f, 1e-3);
    EXPECT_EQ(static_cast<std::int32_t>(facing(1)), 0x40 - 512);
    put(1, {0, 0, 0});
    call(func_8012B690, {1, 1}); // other modes: nothing
    EXPECT_FLOAT_EQ(at(1).x, 0.0f);

    // Afresh: the model's x and z about the centre, the angle turned by the animation's heading.
    write_u32(frontend::scene_angle, static_cast<std::uint32_t>(-1024)); // no rotation
    write_u16(scene_centre, 5);
    write_u16(scene_centre + 4, static_cast<std::uint16_t>(-5));
    const std::uint32_t model = participant_records + participant_record_bytes * 1;
    // Taken relative to the centre, x is 25.5 - 5 = 20.5, stored as 20, and z is -40 + 5 = -35.
    write_f32(model + participant_x, 25.5f);
    write_f32(model + participant_z, -40.0f);
    constexpr std::uint32_t table = 0x80320000u;
    write_u32(animation_table_pointer, table);
    sdf(rdram, animation_length_factor, 1.0);
    // The heading table is indexed from animation 6800, so 6805 reads entry 5, at 4 bytes an
    // entry.
    sh(rdram, rec(1) + slot::anim_id, 6805);
    write_u16(table + 4 * 5, 90); // heading 90: 90 x 11.377778 = 1024
    write_u16(h + 2, 77);
    // Mode 1 adds the heading to the home angle already there, so the 0x40 restored at the start
    // of the test is still part of the result.
    call(func_8012B830, {1, 1});
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(h)), 20);
    EXPECT_EQ(read_u16(h + 2), 77u); // y unchanged
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(h + 4)), -35);
    EXPECT_EQ(read_u16(h + 6), 0x40u + 1024u);
}

TEST_F(MenuScene, SlotZeroCyclesTheAnimationModeWhenItsAnimationRunsOut) {
    struct Case {
        std::uint32_t step_before, zoom, base2;
        std::uint32_t step_after;
    };
    // With no zoom flag the low digit runs 0, 1, 2 and back to 0; with it, 2 and 3 alternate. The
    // upper bits are dropped, so 0xF030 becomes 0x31. A zero base word leaves step 0x31 where it
    // is.
    const Case cases[] = {
        {0x32, 0, 1, 0x30},         {0x31, 0, 1, 0x32},         {0x31, 0, 0, 0x31},
        {0x32, zoom_flag, 1, 0x33}, {0x33, zoom_flag, 1, 0x32}, {0xF030, 0, 1, 0x31},
    };
    for (const Case& k : cases) {
        write_u32(frontend::scene_step, k.step_before);
        write_u32(frontend::scene_value_word, k.zoom);
        write_u32(mode_anim_base, k.base2);
        // Frame 12 lies past the length of 10, which is what lets the step advance.
        sh(rdram, rec(0) + slot::anim_frame, 12);
        sh(rdram, rec(0) + slot::start_frame, 12);
        sh(rdram, rec(0) + slot::anim_length, 10);
        write_u32(frontend::shell::scene_step_counters, 0xFFFFFFFFu); // holding
        call(func_8012BA7C, {0});
        EXPECT_EQ(read_u32(frontend::scene_step), k.step_after) << std::hex << k.step_before;
    }
}

TEST_F(MenuScene, AWaitingSlotCountsDownAndAnIdleOneRecordsTheAnimationOfItsMode) {
    write_u32(frontend::shell::waypoint_word, 40);
    write_u32(mode_anim_base, 60);
    struct Case {
        std::uint32_t mode, zoom;
        std::int16_t chosen;
        std::uint16_t motion;
    };
    // Modes 1 and 2 count from the mode base: 60 + 2 and 60 + 4. Mode 0 and the zoomed mode 2
    // count from the waypoint word: 40 + 2 and 40 + 1. Only mode 0 records motion 0.
    const Case cases[] = {{0, 0, 42, 0}, {1, 0, 62, 1}, {2, 0, 64, 1}, {2, zoom_flag, 41, 1}};
    for (const Case& k : cases) {
        write_u32(frontend::scene_step, k.mode);
        write_u32(frontend::scene_value_word, k.zoom);
        // Each slot has its own counter word, so offset 8 belongs to slot 2. The call that takes
        // it from 1 to 0 still requests nothing; the choice falls to the next call.
        write_u32(frontend::shell::scene_step_counters + 8, 1);
        sh(rdram, rec(2) + slot::requested, 0xFFFF);
        call(func_8012BA7C, {2}); // waits one frame
        EXPECT_EQ(read_u32(frontend::shell::scene_step_counters + 8), 0u);
        EXPECT_EQ(requested(2), -1);
        call(func_8012BA7C, {2});
        EXPECT_EQ(requested(2), k.chosen) << k.mode;
        EXPECT_EQ(lhu(rdram, rec(2) + slot::motion), k.motion) << k.mode;
    }
    // Below -1 the slot is reset to its saved home at frame 0 and chooses at once.
    write_u32(frontend::scene_step, 2);
    write_u32(frontend::shell::scene_step_counters + 4, static_cast<std::uint32_t>(-2));
    sh(rdram, rec(1) + slot::anim_frame, 9);
    write_u16(slot_homes + 16 + 8, 321);
    call(func_8012BA7C, {1});
    EXPECT_EQ(lhu(rdram, rec(1) + slot::anim_frame), 0u);
    EXPECT_EQ(read_u16(slot_homes + 16), 321u);
    // 41 is the zoomed choice, 40 + 1: the zoom flag from the last case above is still in the
    // scene value word.
    EXPECT_EQ(requested(1), 41);
}

// --- Slot update --------------------------------------------------------------------------------

TEST_F(MenuScene, CloseUpLayoutsRequestTheirActionByTheSlotsEffectKind) {
    // The slot holds an index and not the kind itself; the kind is the signed byte at that index
    // of the effect table.
    sb(rdram, rec(0) + slot::effect_index, 3);
    struct Case {
        std::int32_t code;
        std::int8_t kind;
        std::int16_t request;
    };
    // Only layout -20 looks at the kind: 5 and 6 give 7780, 7 and -2 give 7785, and -1 falls back
    // to 7791. The other two layouts give 7791 for the same kind 5.
    const Case cases[] = {{-20, 5, 7780},  {-20, 6, 7780}, {-20, 7, 7785}, {-20, -2, 7785},
                          {-20, -1, 7791}, {-15, 5, 7791}, {-14, 5, 7791}};
    for (const Case& k : cases) {
        layout(k.code, k.code);
        write_u8(frontend::shell::effect_table + 3, static_cast<std::uint8_t>(k.kind));
        // Planted non-zero so that the check for 0 below proves that the request restarts the
        // step.
        write_u32(frontend::scene_step, 0x35);
        sh(rdram, rec(0) + slot::anim_id, 6900);
        // The negative participant empties the slot, yet the request is still written in the same
        // call.
        update(0, -1);
        EXPECT_EQ(requested(0), k.request) << k.code << " " << int(k.kind);
        EXPECT_EQ(static_cast<std::int16_t>(lhu(rdram, rec(0) + slot::action)), k.request);
        EXPECT_EQ(lhu(rdram, rec(0) + slot::prev_anim), 6900u);
        EXPECT_EQ(read_u32(frontend::scene_step), 0u);
        EXPECT_EQ(lw(rdram, rec(0) + slot::state), slot::empty); // the participant word is negative
    }
}

TEST_F(MenuScene, UnderLayoutMinusTwoTheFeaturedSlotPicksAnIdleVariationEveryEighthFinishedFrame) {
    layout(-2, -2);
    write_u32(frontend::edited_slot, 1);
    std::array<std::int16_t, 4> by_draw{};
    // Searches for seeds until each of the four outcomes has been seen once. The bound of 1000
    // ends the loop if one never turns up, and the final comparison then fails on the zero left in
    // its place.
    for (std::uint32_t seed = 1, found = 0; found < 4 && seed < 1000; ++seed) {
        tvn2_test::seed_random(rdram, seed);
        const std::int32_t r = static_cast<std::int32_t>(v0(func_80032050)) % 4;
        // A signed remainder can be negative; all negative draws share index 3 with a remainder of
        // 3, which leads to animation 226.
        const std::uint32_t i = static_cast<std::uint32_t>(r < 0 ? 3 : r);
        if (by_draw[i] != 0) {
            continue;
        }
        ++found;
        // Clears what the earlier seed left behind. scene() must follow to refill the slots, and
        // since it sets the edited slot back to 0, the layout and edited slot are written again.
        restart();
        scene();
        layout(-2, -2);
        write_u32(frontend::edited_slot, 1);
        std::vector<std::uint32_t> counters;
        // The generator is seeded a second time because the trial draw above used up the first
        // number, the one the update has to receive.
        tvn2_test::seed_random(rdram, seed);
        for (int f = 0; f < 8; ++f) {
            update(1);
            // Slot 2 is not the featured one, so it runs alongside as a control and must never
            // request anything.
            update(2);
            counters.push_back(read_u32(frontend::shell::scene_step_counters + 4));
            if (f < 7) {
                EXPECT_EQ(requested(1), -1) << f;
            }
            EXPECT_EQ(requested(2), -1);
            EXPECT_EQ(lhu(rdram, rec(1) + slot::motion), 2u);
        }
        EXPECT_EQ(counters, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
        by_draw[i] = requested(1);
        update(1);
        EXPECT_EQ(read_u32(frontend::shell::scene_step_counters + 4), 0u); // 9 wraps to 0
    }
    EXPECT_EQ(by_draw, (std::array<std::int16_t, 4>{227, 228, 229, 226}));
}

TEST_F(MenuScene, TheIdleStepGivesWayToBackgroundsBuildsAndTheFollowOnRequest) {
    layout(-2, -2);
    write_u32(frontend::edited_slot, 0);
    // A count part-way to 8 shows that the requests below do not wait for the eighth frame.
    write_u32(frontend::shell::scene_step_counters, 5);
    sh(rdram, rec(0) + slot::display_flags, 0x0300);
    update(0);
    EXPECT_EQ(requested(0), -5);
    sh(rdram, rec(0) + slot::display_flags, 0);
    // A busy slot requests nothing and loses its count, so the wait for a variation starts over.
    sh(rdram, rec(0) + slot::busy, 1);
    update(0);
    EXPECT_EQ(requested(0), -1);
    EXPECT_EQ(read_u32(frontend::shell::scene_step_counters), 0u);
    sh(rdram, rec(0) + slot::busy, 0);
    // With the idle flag set, a slot that has just requested variation 226 is given the follow-on
    // request -8 in place of a new variation.
    sh(rdram, rec(0) + slot::requested, 226);
    sh(rdram, rec(0) + slot::idle_flags, 1);
    update(0);
    EXPECT_EQ(requested(0), -8);
    EXPECT_EQ(lhu(rdram, rec(0) + slot::motion), 0u);
    // A running animation keeps its request.
    sh(rdram, rec(0) + slot::anim_length, 50);
    sh(rdram, rec(0) + slot::requested, 228);
    sh(rdram, rec(0) + slot::action, 228);
    sh(rdram, rec(0) + slot::anim_frame, 3);
    update(0);
    EXPECT_EQ(requested(0), 228);
    EXPECT_EQ(lhu(rdram, rec(0) + slot::anim_frame), 3u);
}

TEST_F(MenuScene, AParticipantWordThatTurnsNegativeEmptiesTheSlot) {
    layout(-13, -13);
    // The starting state of 4 differs from the 0 expected under layout -13, so the check cannot
    // pass on an update that did nothing. Under layout -8 the same participant gives state 4.
    sw(rdram, rec(3) + slot::state, 4);
    update(3, 0x12);
    EXPECT_EQ(lw(rdram, rec(3) + slot::state), 0u);
    EXPECT_EQ(lhu(rdram, rec(3) + slot::participant), 0x12u);
    layout(-8, -8);
    update(3, 0x12);
    EXPECT_EQ(lw(rdram, rec(3) + slot::state), 4u);
    update(3, -1);
    EXPECT_EQ(lw(rdram, rec(3) + slot::state), slot::empty);
    // A model state of -1 empties the slot even with a valid participant. The state is put back to
    // 0 first, so the result cannot be left over from the update before.
    sh(rdram, rec(3) + slot::model_state, 0xFFFF);
    sw(rdram, rec(3) + slot::state, 0);
    update(3, 0x12);
    EXPECT_EQ(lw(rdram, rec(3) + slot::state), slot::empty);
}

// --- Participant writers ------------------------------------------------------------------------

TEST_F(MenuScene, WritersWriteOnlyFromACountOfSixAndWhileTheSlotsAreShown) {
    layout(-13, -13);
    // The arguments are slot, participant, appearance and count, and the count comes back whether
    // or not anything was written. Here 5 is too low; below, layout -1 blocks even a count of 9.
    EXPECT_EQ(v0(func_8011DE94_s4, {2, 77, 1, 5}), 5u);
    EXPECT_EQ(read_u32(frontend::scene_participants + 8), 0u);
    layout(-1, -1);
    EXPECT_EQ(v0(func_8011DE94_s4, {2, 77, 1, 9}), 9u);
    EXPECT_EQ(read_u32(frontend::scene_participants + 8), 0u);
    layout(-13, -13);
    EXPECT_EQ(v0(func_8011DE94_s4, {2, 77, 1, 6}), 6u);
    EXPECT_EQ(read_u32(frontend::scene_participants + 8), 77u);
    EXPECT_EQ(read_u32(frontend::scene_appearances + 8), 1u);

    // From a set-up entry and from the match set-up, extra bits ORed in.
    write_u16(frontend::shell::setup_entry_table + 12 * 4, 31);
    write_u8(frontend::shell::setup_entry_table + 12 * 4 + 2, 0x02);
    EXPECT_EQ(v0(func_8011DF8C_s4, {1, 4, 0x40, 6}), 6u);
    EXPECT_EQ(read_u32(frontend::scene_participants + 4), 31u);
    EXPECT_EQ(read_u32(frontend::scene_appearances + 4), 0x42u);
    write_u32(tvn2::play::slot_codes + 12, 55);
    write_u32(tvn2::play::slot_variants + 12, 0x0201);
    // Match slot 3 is read from offset 12 of both word tables, and 0x0201 | 0x80 gives 0x0281.
    // Unlike the other two writers, this one answers 6 to a count of 7 when it writes.
    EXPECT_EQ(v0(func_8011E0A4, {0, 3, 0x80, 7}), 6u);
    EXPECT_EQ(read_u32(frontend::scene_participants), 55u);
    EXPECT_EQ(read_u32(frontend::scene_appearances), 0x0281u);
}

TEST_F(MenuScene, WritersWriteNothingForASlotEntryOrMatchSlotOutsideItsTable) {
    layout(-13, -13);
    // The words around both slot arrays, as planted; nothing of them may change.
    const auto snapshot = [&] {
        std::vector<std::uint32_t> w;
        for (const std::uint32_t base : {frontend::scene_participants, frontend::scene_appearances}) {
            // The window starts 0x40 bytes below each array to catch small negative indices and
            // runs 0x10000 bytes up to catch large ones; slot 0x1000 would land at offset 0x4000.
            for (std::uint32_t a = base - 0x40; a < base + 0x10000; a += 4) {
                w.push_back(read_u32(a));
            }
        }
        return w;
    };
    for (std::uint32_t a = frontend::scene_participants - 0x40; a < frontend::scene_participants + 0x10000; a += 4) {
        // Each word's value depends on its own address, so a word copied from elsewhere shows up
        // too. If the two windows overlap, the second loop writes the same values again.
        write_u32(a, 0xC0DE0000u + a);
    }
    for (std::uint32_t a = frontend::scene_appearances - 0x40; a < frontend::scene_appearances + 0x10000; a += 4) {
        write_u32(a, 0xC0DE0000u + a);
    }
    const std::vector<std::uint32_t> before = snapshot();
    // Slot 4 is the first past the end. All the counts here are 6 or more and the layout shows the
    // slots, so only the index can be what stops the write.
    EXPECT_EQ(v0(func_8011DE94_s4, {4, 77, 1, 6}), 6u);
    EXPECT_EQ(v0(func_8011DE94_s4, {0xFFFFu, 77, 1, 7}), 7u); // a 16-bit record word
    EXPECT_EQ(v0(func_8011DF8C_s4, {0x1000u, 1, 0, 6}), 6u);
    EXPECT_EQ(v0(func_8011DF8C_s4, {1, 50, 0, 8}), 8u);
    EXPECT_EQ(v0(func_8011DF8C_s4, {1, 0xFFFFu, 0, 8}), 8u);
    EXPECT_EQ(v0(func_8011E0A4, {0, 4, 0, 9}), 9u);
    EXPECT_EQ(v0(func_8011E0A4, {0, 0xFFFFFFFFu, 0, 9}), 9u);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(MenuScene, UnderTheEditLayoutOnlyTheEditedSlotClaimsItsImage) {
    layout(-2, -2);
    write_u32(frontend::edited_slot, 1);
    const auto claimed = [&] {
        std::vector<std::uint32_t> keys;
        // Walks the first 64 entries of 20 bytes. A zero key means a free entry, and the top four
        // bits are masked off so that only the image's identity is compared.
        for (std::uint32_t i = 0; i < 64; ++i) {
            const std::uint32_t k = read_u32(texture_slots + 20 * i + frontend::texture_slot::key);
            if (k != 0) {
                keys.push_back(k & 0x0FFFFFFFu);
            }
        }
        return keys;
    };
    call(func_8011DE94_s4, {0, 9, 2, 6});
    EXPECT_TRUE(claimed().empty());
    call(func_8011DE94_s4, {1, 9, 2, 6});
    // The expected key has the appearance 2 in its upper half and, below it, the value looked up
    // for participant 9 combined with 0x3100.
    const std::uint32_t g = v0(func_8000A2B0, {9});
    EXPECT_EQ(claimed(), (std::vector<std::uint32_t>{(2u << 16 | g | 0x3100u) & 0x0FFFFFFFu}));
}

TEST_F(MenuScene, AnAppearanceThatAsksForItsPartValueGetsItOrLosesThoseBits) {
    layout(-13, -13);
    // The bits 0x1F00 ask for the part value. With no record to supply it they are removed, and
    // 0x1F03 is stored as 0x03.
    call(func_8011DE94_s4, {3, 9, 0x1F03, 6}); // no saved record matches: -1
    EXPECT_EQ(read_u32(frontend::scene_appearances + 12), 0x03u);
    // 0x4002 has none of those bits, so it is stored unchanged.
    call(func_8011DE94_s4, {3, 9, 0x4002, 6}); // other bits stay
    EXPECT_EQ(read_u32(frontend::scene_appearances + 12), 0x4002u);
}

} // namespace
