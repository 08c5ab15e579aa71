// The replay recorder through its public routines: the ring buffers' write index and its wrap,
// stopping the recording, the automatic trigger after a featured landing and its two passes at
// full speed, the end-of-match replay at one recorded frame per three display frames with its
// endless plays, the bounded rewind, and the two flag tests.
#include "tvn2_testing/play_fixture.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/camera_record.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/replay.h"
#include "tvn2/play/ring_motion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::play;
using namespace tvn2::play::replay;
namespace rf = tvn2::play::replay::record_field;
namespace ef = tvn2::play::replay::entry_field;
namespace sf = tvn2::play::slot_field;

// Drives the recorder and the player as two separate steps over one guest-memory record.
// record_frame stores a sample for each slot, advances the write index and turns a pending request
// into start and read positions; play_frame then consumes those positions. Tests seed the record
// fields and match_flags directly, so each one can begin in the middle of a sequence.
class Replay : public tvn2_testing::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        fakes().install(tvn2_testing::play_mode_fake_table());
        // These constants live in guest memory, so the routines see zeros unless they are stored
        // here. The expected values below show positions doubled when recorded and halved when
        // played: y 90 is stored as 180 and comes back as 90.
        sdf(c30, 2.0);
        sdf(c31, 0.5);
        sdf(c32, 0.25);
        sdf(c33, 16.0);
        // The tables hold recognisable values, one per index. Camera entries are 0x100, 0x200,
        // 0x300 and 0x400, so the high byte of the camera field shows which slot was featured; the
        // trigger and restart masks are one separate bit per slot.
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(trigger_masks + 4 * k, 0x10000u << k);
            write_u16(camera_table + 2 * k, static_cast<std::uint16_t>(0x100 * (k + 1)));
            write_u32(restart_masks + 4 * k, 0x1000000u << k);
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(animation_option_words + 4 * k, 0);
        }
    }
    // The tvn2:: qualifier is required: inside the class the bare name finds this member, which
    // hides the library function of the same name.
    void sdf(std::uint32_t at, double v) { tvn2::sdf(rdram, at, v); }
    // Read as signed because offsets are negative, for example -15 or -135.
    std::int32_t field(std::uint32_t f) const { return static_cast<std::int32_t>(read_u32(record + f)); }
    void set_field(std::uint32_t f, std::int32_t v) { write_u32(record + f, static_cast<std::uint32_t>(v)); }
    std::uint32_t flags() const { return read_u32(match_flags); }
    void record_frame() { run(func_80141E40); }
    void play_frame() { run(func_8014261C); }
    // Slots 0 and 1 face each other as their pairs' active members; slot 0 is at its trigger
    // frame (the AnimationRecord's mark + 15).
    void featured_landing() {
        write_u32(match_rule_word, 0x100u);
        for (std::uint32_t k = 0; k < 2; ++k) {
            write_u8(slot(k) + sf::control, 0x08);
        }
        write_u8(slot(0) + sf::animation_record + tvn2::play::animation_field::mark_1a, 20);
        write_u16(slot(0) + sf::frame, 35);
        write_u32(match_flags, trigger_masks_bit(0));
    }
    // Read back from the table that SetUp filled, so the landing helper follows whatever masks are
    // installed there.
    std::uint32_t trigger_masks_bit(std::uint32_t k) const { return read_u32(trigger_masks + 4 * k); }
};

TEST_F(Replay, RecordsEachSlotScaledAndWrapsTheWriteIndexAt600) {
    empty_slot(3);
    // Doubling gives 21.2 and -40.4, and the entry keeps 21 and -40, so the fraction is dropped
    // toward zero. Rounding down would give -41 for z.
    put_point((slot(0) + sf::position).address(), 10.6f, 90.0f, -20.2f);
    put_heading(0, -1000);
    write_u16(slot(0) + sf::animation, 77);
    write_u16(slot(0) + sf::frame, 12);
    write_u32(animation_option_words, 3);
    write_u32(animation_option_words + 4, 6);
    // Frame 0 is the lower edge: frame 12 is stored as 11, but 0 stays 0 instead of borrowing into
    // the two option bits at the top of the halfword.
    write_u16(slot(1) + sf::frame, 0);
    // 599 is the last index of the 600-entry ring. The sample must land in entry 599 before the
    // index wraps to 0, and the next call must move on to 1.
    set_field(rf::write, 599);
    record_frame();
    EXPECT_EQ(field(rf::write), 0);

    const std::uint32_t e = entry(0, 599);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(e + ef::x)), 21);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(e + ef::z)), -40);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(e + ef::y)), 180);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(e + ef::heading)), -1000);
    EXPECT_EQ(read_u16(e + ef::animation), 77);
    EXPECT_EQ(read_u16(e + ef::frame), 0x8000u | 11u);
    EXPECT_EQ(read_u16(entry(1, 599) + ef::frame), 0x4000u);
    // An empty slot still gets an entry, with animation 0xFFFF as its marker. Playback hides a
    // model on that value, so data left from an earlier lap cannot show up.
    EXPECT_EQ(read_u16(entry(3, 599) + ef::animation), 0xFFFFu);
    record_frame();
    EXPECT_EQ(field(rf::write), 1);
}

TEST_F(Replay, StoppedRecordingHoldsTheWriteIndexAndLeavesTheBuffer) {
    write_u32(match_flags, flag::stopped);
    set_field(rf::write, 42);
    write_u16(slot(0) + sf::animation, 77);
    record_frame();
    EXPECT_EQ(field(rf::write), 42);
    EXPECT_EQ(read_u16(entry(0, 42) + ef::animation), 0u);
}

TEST_F(Replay, ANegativeStartWrapsToTheEndOfTheBuffer) {
    // 5 + (-15) = -10, and adding the 600 entries gives 590. The request is applied even though
    // recording is stopped, so the stopped flag holds back only the sampling.
    set_field(rf::write, 100);
    set_field(rf::start, 5);
    set_field(rf::offset, -15);
    set_field(rf::featured, 2);
    write_u32(match_flags, flag::requested | flag::stopped);
    record_frame();
    EXPECT_EQ(field(rf::start), 590);
    EXPECT_EQ(field(rf::read), 590);
    EXPECT_EQ(flags(), 0xFEu); // requested cleared, running and 3-7 set, stopped kept
    EXPECT_EQ(field(rf::camera), 0x300 | 0xDE);
}

TEST_F(Replay, AFeaturedLandingPlaysTwiceAtFullSpeedFromFifteenFramesBefore) {
    featured_landing();
    // The write index advances to 201 before the trigger is evaluated, so the window is 186 up to,
    // but not including, 201: fifteen recorded frames.
    set_field(rf::write, 200);
    record_frame();
    EXPECT_EQ(field(rf::featured), 0);
    EXPECT_EQ(field(rf::other), 1);
    EXPECT_EQ(field(rf::plays), 2);
    EXPECT_EQ(field(rf::start), 201 - 15);
    EXPECT_EQ(field(rf::end), 201);
    EXPECT_EQ(flags() & 0xFFu, 0xFAu);
    EXPECT_EQ(field(rf::camera), 0x100 | 0xDE);

    play_frame(); // the first frame applies the whole request and resets the scene records
    EXPECT_EQ(read_u16(camera::request), 0x1DEu);
    EXPECT_EQ(fakes().calls_to(tvn2::rope_reaction_routine).size(), 1u);
    EXPECT_EQ(field(rf::read), 187);
    EXPECT_NE(flags() & flag::new_frame, 0u);
    // One frame has been played, so fourteen more complete the pass. The read index would reach
    // the end at 201 and goes back to 186 in the same call, which also takes one from the play
    // count.
    for (int k = 1; k < 15; ++k) {
        play_frame();
    }
    EXPECT_EQ(field(rf::read), 186); // back at the start for the second pass
    EXPECT_EQ(field(rf::plays), 1);
    EXPECT_EQ(read_u16(camera::request), 0x11Eu); // bits 0x40 and 0x80 dropped after the first frame
    for (int k = 0; k < 15; ++k) {
        play_frame();
    }
    EXPECT_EQ(field(rf::plays), 0);
    // When the count reaches zero the whole flag word is cleared, not just the running bit, and
    // the camera request is released with it.
    EXPECT_EQ(flags(), 0u);
    EXPECT_EQ(read_u16(camera::request), 0u);
}

TEST_F(Replay, PlaybackPosesEverySlotFromItsEntry) {
    empty_slot(3);
    for (const std::uint32_t e : {entry(0, 10), entry(2, 10)}) { // one pose block serves both calls
        write_u16(e + ef::x, 40);
        write_u16(e + ef::y, 180);
        write_u16(e + ef::z, static_cast<std::uint16_t>(-60));
        write_u16(e + ef::heading, 512);
    }
    const std::uint32_t e = entry(0, 10);
    write_u16(e + ef::animation, 77);
    // The top two bits carry the option and the low bits the frame: 0x8000 | 9 gives option 2 and
    // frame 9, the values expected in the model call.
    write_u16(e + ef::frame, 0x8000u | 9u);
    write_u16(entry(1, 10) + ef::animation, 0xFFFFu);
    write_u16(entry(2, 10) + ef::animation, 5);
    write_u16(entry(2, 10) + ef::frame, 7);
    set_field(rf::read, 10);
    set_field(rf::end, 50);
    set_field(rf::frame_rate, 1);
    // Index 2 of the restart masks belongs to slot 2. Its pending restart takes the path that
    // opens the animation again, and the bit is consumed by that one frame.
    write_u32(match_flags, flag::running | read_u32(restart_masks + 8));
    // Effects have their own ring of 48 bytes per recorded frame, indexed by the same read
    // position, hence 48 * 10.
    write_u8(effect_buffer + 48 * 10 + 0, 1);
    write_u8(effect_buffer + 48 * 10 + 1, 4);
    write_u16(effect_buffer + 48 * 10 + 2, 8);
    write_u8(effect_buffer + 48 * 10 + 8, 0xFE);
    play_frame();

    const auto models = fakes().calls_to(tvn2::play::routine::update_model);
    ASSERT_EQ(models.size(), 2u);
    // The pose address is taken from the call itself, so only slot, animation and frame are fixed
    // here; the pose is checked by reading memory at that address.
    EXPECT_EQ(models[0], tvn2_testing::recorded(tvn2::play::routine::update_model, 0, 77, 9, models[0].args[3]));
    EXPECT_EQ(models[0].stack[1], 2u); // option 2
    EXPECT_EQ(read_f32(models[0].args[3]), 20.0f);
    EXPECT_EQ(read_f32(models[0].args[3] + 4), 90.0f);
    EXPECT_EQ(read_f32(models[0].args[3] + 8), -30.0f);
    EXPECT_EQ(read_u32(models[0].args[3] + 12), 512u);
    // Slot 2 restarts its animation at the even frame.
    EXPECT_EQ(fakes().calls_to(tvn2::open_animation_at_frame_vram),
              (std::vector{tvn2_testing::recorded(tvn2::open_animation_at_frame_vram, 2, 5, 6)}));
    // Stored frame 7 is played as 6, matching the frame at which the animation was opened.
    EXPECT_EQ(models[1], tvn2_testing::recorded(tvn2::play::routine::update_model, 2, 5, 6, models[1].args[3]));
    EXPECT_EQ(flags() & read_u32(restart_masks + 8), 0u);
    // Slot 1 is hidden because its entry holds 0xFFFF, while empty slot 3 gets no call at all,
    // neither show nor hide.
    EXPECT_EQ(fakes().calls_to(replay::routine::show_model),
              (std::vector{tvn2_testing::recorded(replay::routine::show_model, 0, 1),
                           tvn2_testing::recorded(replay::routine::show_model, 1, 0),
                           tvn2_testing::recorded(replay::routine::show_model, 2, 1)}));
    const auto elements = fakes().calls_to(tvn2::set_prop_routine);
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[0].args[1], 1u);
    EXPECT_EQ(elements[0].args[2], 4u);
}

TEST_F(Replay, AnEndOfMatchReplayPlaysOneRecordedFramePerThreeAndNeverCountsDown) {
    set_field(rf::write, 300);
    write_u16(slot(0) + sf::frames_left, 17);
    run(func_80142340, {0, 1, 0x1000});
    // 300 + 17 frames left + 3 = 320. The start may lie ahead of the write index; the offset of
    // -135 is applied only when the request is taken, giving 185.
    EXPECT_EQ(field(rf::start), 320);
    EXPECT_EQ(field(rf::offset), -135);
    EXPECT_EQ(field(rf::plays), endless_plays);
    EXPECT_EQ(flags(), 0x500u);
    // The end-of-match call only prepares the fields. The request and stop bits are added by hand
    // so that the next record step starts the replay.
    write_u32(match_flags, flags() | flag::requested | flag::stopped);
    record_frame();
    EXPECT_EQ(field(rf::start), 185);
    for (int k = 0; k < 3; ++k) {
        play_frame();
        // The read index moves on the third display frame of each group, while the new-frame flag
        // is up only on the first, when a recorded frame is shown for the first time.
        EXPECT_EQ(field(rf::read), k < 2 ? 185 : 186);
        EXPECT_EQ((flags() & flag::new_frame) != 0, k == 0);
    }
    for (int pass = 0; pass < 2; ++pass) {
        // The window from 185 to 320 holds 135 recorded frames, or 405 display frames. The first
        // pass is three shorter because the loop above already played them.
        for (int k = 0; k < (pass == 0 ? 3 * 135 - 3 : 3 * 135); ++k) {
            play_frame();
        }
        EXPECT_EQ(field(rf::read), 185);
        EXPECT_EQ(field(rf::plays), endless_plays);
        EXPECT_EQ(flags() & 0xF8u, 0xF8u);
    }
}

TEST_F(Replay, EndOfMatchStartsByKind) {
    struct Case {
        std::uint32_t kind, rule, mode;
        std::uint16_t other_bits;
        std::int32_t start, offset;
        std::uint32_t flags;
    };
    // With the write index at 100 and 17 frames left, starts are 100 + 17 + 3 = 120, 100 + 3 =
    // 103, 100 - 60 = 40 or 100 - 90 = 10. Those that fall below zero wrap by 600: 100 - 144 gives
    // 556 and 100 - 360 gives 340.
    const Case cases[] = {
        {0x2000, 0x200, 0x80000, 0, 100 + 17 + 3, -270, 0x900},
        {0x2000, 0x200, 0, 0, 100 + 17 + 3, -180, 0x900},
        {0x2000, 0, 0x80000, 0, 600 + 100 - 144, -135, 0x900},
        {0x2000, 0, 0, 0, 40, -135, 0x900},
        {0x800000, 0, 0, 0, 120, -135, 0x1100},
        {0x8000, 0, 0, 0x80, 103, -135, 0x300},
        {0x8000, 0, 0, 0x400, 600 + 100 - 360, -120, 0x300},
        {0x8000, 0, 0, 0, 10, -135, 0x300},
    };
    for (const Case& c : cases) {
        write_u32(match_flags, 0);
        set_field(rf::write, 100);
        write_u32(match_rule_word, c.rule);
        write_u32(match_mode_word, c.mode);
        write_u16(slot(0) + sf::frames_left, 17);
        write_u16(slot(1) + sf::result_flags, c.other_bits);
        run(func_80142340, {0, 1, c.kind});
        EXPECT_EQ(field(rf::start), c.start) << std::hex << c.kind;
        // End equals start at this stage because the offset has not been applied yet; the later
        // rewind moves only the start.
        EXPECT_EQ(field(rf::end), c.start) << std::hex << c.kind;
        EXPECT_EQ(field(rf::offset), c.offset) << std::hex << c.kind;
        EXPECT_EQ(flags(), c.flags | 0x100u) << std::hex << c.kind;
    }
    write_u32(match_flags, 0);
    // This rule bit suppresses the replay: kind 0x1000, which otherwise sets 0x500, leaves the
    // flags at zero.
    write_u32(match_rule_word, 0x8000u);
    run(func_80142340, {0, 1, 0x1000});
    EXPECT_EQ(flags(), 0u);
}

TEST_F(Replay, TheRewindToTheActionStartStopsAfterOnePassOverTheBuffer) {
    // Every entry gets a nonzero frame so that none looks like the beginning of an action. The
    // search then has nothing to stop on except what the test plants.
    for (std::uint32_t i = 0; i < frames; ++i) {
        write_u16(entry(0, i) + ef::frame, 0x3FEu);
    }
    // The offset first moves 110 to 100, then the search walks back to 95. Frame 1 counts as zero
    // once bit 0 is ignored, so it marks the beginning.
    write_u16(entry(0, 95) + ef::frame, 1); // the frame bits ignore bit 0
    set_field(rf::start, 110);
    set_field(rf::offset, -10);
    set_field(rf::featured, 0);
    write_u32(match_flags, flag::requested | flag::whole_action | flag::stopped);
    record_frame();
    EXPECT_EQ(field(rf::start), 95);

    write_u16(entry(0, 95) + ef::frame, 0x3FEu);
    set_field(rf::start, 110);
    write_u32(match_flags, flag::requested | flag::whole_action | flag::stopped);
    record_frame(); // every entry is mid-animation: one pass, then it stops
    // With no beginning to find, a full lap of 600 entries returns to 100. Without that bound the
    // search would never end.
    EXPECT_EQ(field(rf::start), 100);
}

TEST_F(Replay, TheFlagTests) {
    struct Case {
        std::uint32_t flags;
        std::uint16_t state;
        std::uint32_t running, new_frame;
    };
    // The running test returns the raw flag bit, 2, rather than 1. State bit 0x0004 or 0x0008
    // alone is enough to make it answer 0 while the running flag is still set.
    const Case cases[] = {
        {flag::running | flag::new_frame, 0, 2, 0x20000},
        {flag::running, 0x0004, 0, 0},
        {flag::running, 0x0008, 0, 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        write_u32(match_flags, c.flags);
        write_u16(match_state_flags, c.state);
        EXPECT_EQ(run(func_80142BA0).v0, c.running);
        EXPECT_EQ(run(func_80142BCC).v0, c.new_frame);
    }
}

} // namespace
