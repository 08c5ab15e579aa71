// Animations, postures and the locomotion choice of the 3D play overlay: changes and restarts
// with the record loaded from a synthetic AnimationTable, the per-frame step with its model
// update, look angles, the joint copy, turns, postures, height classes, the turning list, settle,
// the animation limit, and the locomotion animation of every mode at its thresholds.
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/moves.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::AnimationEntry;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::animation_field;

// Routines are recorded by the fixture's fakes under these addresses, so a test can count the
// calls and read their arguments instead of needing a real model or record loader.
constexpr std::uint32_t model_update = routine::update_model;
constexpr std::uint32_t load_record = routine::load_animation_record;

class PlayAnimation : public PlayFixture {
protected:
    // Address of a field in the animation record held inside slot k. The width stays part of the
    // result's type, so a one-byte field cannot be passed to the two-byte s16 below.
    template <unsigned Width> tvn2::FieldAt<Width> rec(std::uint32_t k, AnimationField<Width> field) const {
        return slot(k) + sf::animation_record + field;
    }
    // Reads a halfword with its sign, so the id -1 that marks a cleared animation compares as -1
    // and not as 65535.
    std::int16_t s16(std::uint32_t at) const { return static_cast<std::int16_t>(read_u16(at)); }
    std::int16_t s16(tvn2::FieldAt<2> f) const { return static_cast<std::int16_t>(read_u16(f)); }
    // Asks slot k for animation id through the plain change by default. The restart func_80140CF8
    // takes the same three arguments and is passed as fn where a test needs it.
    void change(std::uint32_t k, std::int32_t id, std::uint32_t option, NativeFunction fn = func_80140BC0) {
        run(fn, {slot(k), u(id), option});
    }
};

// A slot whose number is no participant's must still take the new animation while the tables
// indexed by slot number stay as they were. The tables are surrounded by a known pattern first, so
// a stray write on either side shows up.
TEST_F(PlayAnimation, TheScratchSlotWritesNoPerSlotTable) {
    animations().add({.id = 6802, .length = 40});
    const SlotView scratch{scratch_actor_slot};
    // Read with its sign this is index -1. In the option words, which take four bytes per slot,
    // that entry lies 4 bytes before the table and so inside the planted 16 bytes.
    write_u16(scratch + sf::slot_number, 0xFFFF);
    // The current id has to differ from the requested 6802, because a change to the same id does
    // nothing and would leave the tables alone anyway.
    write_u16(scratch + sf::animation, 6800);
    // The words around the per-slot tables the change and the counters write, planted.
    const std::uint32_t from[] = {animation_id_copies - 8, animation_option_words - 16, move_stat_counters - 8};
    for (const std::uint32_t f : from) {
        for (std::uint32_t k = 0; k < 48; k += 4) {
            write_u32(f + k, 0xA5A5A5A5u);
        }
    }
    run(func_80140BC0, {scratch_actor_slot, 6802, 0x1234});
    EXPECT_EQ(s16(scratch + sf::animation), 6802);
    // The counters have no entry for this slot either: kinds 0, 1 and 2 answer 0, and the pattern
    // around the counters is checked afterwards.
    for (const std::uint32_t kind : {0u, 1u, 2u}) {
        EXPECT_EQ(run(func_800FA338, {scratch_actor_slot, kind}).v0, 0u);
    }
    for (const std::uint32_t f : from) {
        for (std::uint32_t k = 0; k < 48; k += 4) {
            EXPECT_EQ(read_u32(f + k), 0xA5A5A5A5u) << std::hex << f + k;
        }
    }
}

// Loading copies the record into the slot and replaces its open marks. With a length of 40, a
// start mark of 0 becomes 1 and an end mark of 255 becomes 40, while an ordinary value such as 7
// passes through.
TEST_F(PlayAnimation, ChangeLoadsTheRecordAndNormalisesItsMarks) {
    AnimationEntry anim;
    anim.id = 6802;
    anim.turn = 1024;
    anim.length = 40;
    anim.loops = true;
    anim.height_class = 3;
    anim.posture = 44;
    anim.raw[0] = 0x50; // second class nibble 5
    anim.raw[3] = 0;    // +0x08: 0 becomes 1
    anim.raw[4] = 255;  // +0x09: 255 becomes the length
    anim.raw[12] = 255; // +0x13
    anim.raw[9] = 0;    // +0x10
    anim.raw[17] = 0;   // +0x14
    anim.raw[15] = 0;   // +0x1A: 0 becomes the length
    anim.raw[5] = 7;    // +0x0C kept
    animations().add(anim);
    change(0, 6802, 0x1234);
    EXPECT_EQ(read_u32(rec(0, af::turn)), 1024u);
    EXPECT_EQ(read_u8(rec(0, af::length)), 40);
    EXPECT_EQ(read_u8(rec(0, af::loops)), 1);
    EXPECT_EQ(read_u8(rec(0, af::height_class)), 3);
    EXPECT_EQ(read_u8(rec(0, af::posture)), 44);
    EXPECT_EQ(read_u8(rec(0, af::second_class)), 5);
    // The mark at +0x1A differs from the other zero marks: its 0 stands for the length and gives
    // 40, where +0x08, +0x10 and +0x14 give 1.
    const std::pair<AnimationField<1>, std::uint32_t> marks[] = {
        {af::mark_start, 1}, {af::mark_end, 40}, {af::mark_13, 40},   {af::mark_10, 1},
        {af::mark_14, 1},    {af::mark_1a, 40},  {af::effect_kind, 7}};
    for (const auto& m : marks) {
        EXPECT_EQ(read_u8(rec(0, m.first)), m.second) << std::hex << rec(0, m.first).address();
    }
    EXPECT_EQ(s16(slot(0) + sf::animation), 6802);
    EXPECT_EQ(s16(slot(0) + sf::frame), 0);
    EXPECT_EQ(s16(slot(0) + sf::frames_left), 40);
    // The change also fills slot 0's entries in the per-slot tables: the option word unshortened,
    // and a copy of the id.
    EXPECT_EQ(read_u32(animation_option_words), 0x1234u);
    EXPECT_EQ(s16(animation_id_copies), 6802);
}

// The values planted after the first change act as witnesses. If the second change reloaded
// anything, frame 3, 5 frames left and length 99 would be lost.
TEST_F(PlayAnimation, SameIdChangesNothingWhileRestartReloads) {
    animations().add({.id = 6801, .length = 20});
    change(1, 6801, 7);
    write_u16(slot(1) + sf::frame, 3);
    write_u16(slot(1) + sf::frames_left, 5);
    write_u8(rec(1, af::length), 99); // would be overwritten by a reload
    change(1, 6801, 9);
    EXPECT_EQ(s16(slot(1) + sf::frame), 3);
    EXPECT_EQ(s16(slot(1) + sf::frames_left), 5);
    EXPECT_EQ(read_u8(rec(1, af::length)), 99);
    // The option 9 of the ignored change is dropped as well; slot 1's word, 4 bytes into the
    // table, still holds the first 7.
    EXPECT_EQ(read_u32(animation_option_words + 4), 7u);
    EXPECT_EQ(fakes().calls_to(load_record).size(), 1u);

    // The restart ignores that the id is unchanged: it loads the record again, which brings the
    // length back from 99 to 20, and stores the new option.
    change(1, 6801, 9, func_80140CF8);
    EXPECT_EQ(fakes().calls_to(load_record).size(), 2u);
    EXPECT_EQ(s16(slot(1) + sf::frame), 0);
    EXPECT_EQ(s16(slot(1) + sf::frames_left), 20);
    EXPECT_EQ(read_u32(animation_option_words + 4), 9u);

    // Below 6800 no record loads: the old length restarts the frames.
    write_u8(rec(1, af::length), 12);
    change(1, 100, 0);
    EXPECT_EQ(s16(slot(1) + sf::animation), 100);
    EXPECT_EQ(s16(slot(1) + sf::frames_left), 12);
    EXPECT_EQ(s16(slot(1) + sf::frame), 0);
    // Clearing returns -1 and leaves -1 as the slot's animation.
    EXPECT_EQ(v0(func_80140BB4, {slot(1)}), -1);
    EXPECT_EQ(s16(slot(1) + sf::animation), -1);
}

// The four slots cover a looping end, a held end, a running animation and an empty slot. The model
// update receives the frame as it was before the advance, so slot 2 is drawn at 7 and then stands
// at 8 with 0 left.
TEST_F(PlayAnimation, StepDrawsThenAdvancesAndEndsByLooping) {
    animations().add({.id = 6810, .length = 4, .loops = true});
    animations().add({.id = 6811, .length = 4, .loops = false});
    // The restart inside the step must replace this option by 0; otherwise the model update for
    // slot 0 would receive -2 as its last argument.
    change(0, 6810, 0x1FE); // option low byte -2
    change(1, 6811, 0);
    write_u16(slot(0) + sf::frame, 3);
    write_u16(slot(0) + sf::frames_left, 0); // ended: restarts in this frame
    write_u16(slot(1) + sf::frame, 3);
    write_u16(slot(1) + sf::frames_left, 0); // ended: holds its last frame
    empty_slot(3);
    write_u16(slot(2) + sf::animation, 6899);
    write_u16(slot(2) + sf::frame, 7);
    write_u16(slot(2) + sf::frames_left, 1);
    // Forget the calls made while the slots were set up, so that the count below belongs to the
    // step alone.
    fakes().clear_calls();
    run(func_80140D18);
    const auto calls = fakes().calls_to(model_update);
    // Three calls for four slots: the empty slot 3 is passed over, and the others come in slot
    // order, which the indexes below rely on.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].args, (std::array<std::uint32_t, 4>{0, 6810, 0, (slot(0) + sf::position).address()}));
    EXPECT_EQ(calls[0].stack[0], 0u); // look angles disabled
    EXPECT_EQ(calls[0].stack[1], 0u); // the restart's option 0
    EXPECT_EQ(calls[1].args, (std::array<std::uint32_t, 4>{1, 6811, 3, (slot(1) + sf::position).address()}));
    EXPECT_EQ(calls[2].args, (std::array<std::uint32_t, 4>{2, 6899, 7, (slot(2) + sf::position).address()}));
    // Slot 0 restarted at frame 0, was drawn there and then advanced once, hence frame 1 with 3 of
    // its 4 frames left. Slot 1 does not loop and stays at frame 3 with 0 left.
    EXPECT_EQ(s16(slot(0) + sf::frame), 1);
    EXPECT_EQ(s16(slot(0) + sf::frames_left), 3);
    EXPECT_EQ(s16(slot(1) + sf::frame), 3);
    EXPECT_EQ(s16(slot(1) + sf::frames_left), 0);
    EXPECT_EQ(s16(slot(2) + sf::frame), 8);
    EXPECT_EQ(s16(slot(2) + sf::frames_left), 0);

    // Slot 2's option reaches the model update as its low byte with the sign extended: 0x1FE loses
    // the 0x01 and 0xFE becomes -2.
    write_u32(animation_option_words + 8, 0x1FE);
    fakes().clear_calls();
    run(func_80140D18);
    EXPECT_EQ(fakes().calls_to(model_update)[2].stack[1], 0xFFFFFFFEu);
}

TEST_F(PlayAnimation, LookAnglesStepTowardTheFacedParticipant) {
    const std::uint32_t angles = look_angles; // slot 0's record
    write_f32(angles + 8, 5.0f);
    EXPECT_EQ(v0(func_80140ED8, {0, angles}), 0);
    EXPECT_EQ(read_f32(angles + 8), 0.0f);

    write_u16(slot(0) + sf::body_flags, 0x0100);
    put_heading(0, 0);
    put_point((slot(0) + sf::look_point).address(), 0, 0, 0);
    put_point((slot(1) + sf::look_point).address(), 100, 100, 0); // 1024 to the side, 45 degrees up
    write_f32(angles + 8, 5.0f);
    EXPECT_EQ(v0(func_80140ED8, {0, angles}), 1);
    EXPECT_EQ(read_f32(angles + 4), 8.0f);
    EXPECT_EQ(read_f32(angles), 4.0f);
    EXPECT_EQ(read_f32(angles + 8), 5.0f);
    // The target lies 90 degrees to the side and 45 up, beyond both limits. With the call above
    // these make 11 steps; 8 steps give a yaw of 64 and the ninth stops at 67.5, while the pitch
    // reaches 28 after 7 steps and 30 at the eighth.
    for (int i = 0; i < 10; ++i) {
        run(func_80140ED8, {0, angles});
    }
    EXPECT_EQ(read_f32(angles + 4), 67.5f);
    EXPECT_EQ(read_f32(angles), 30.0f);

    // The yaw drops from 67.5 to 0 in a single call, without stepping back. That is why the next
    // call, with the exception in force, starts over at 8.
    write_u16(slot(0) + sf::state_flags, 0x0008); // posture bits force the yaw to 0 ...
    run(func_80140ED8, {0, angles});
    EXPECT_EQ(read_f32(angles + 4), 0.0f);
    write_u16(slot(0) + sf::animation, 7387); // ... except during animation 7387
    run(func_80140ED8, {0, angles});
    EXPECT_EQ(read_f32(angles + 4), 8.0f);

    write_u32(slot(0) + sf::faced, 9); // a faced slot outside 0-3: no look angles
    EXPECT_EQ(v0(func_80140ED8, {0, angles}), 0);
    EXPECT_EQ(read_f32(angles + 4), 0.0f);
}

// The pose pointer is a guest word: a participant without a pose (0) or with one that leaves guest
// memory still gets its joint points, and nothing is written through the pointer.
TEST_F(PlayAnimation, JointCopyWithoutAPoseWritesThePointsOnly) {
    for (const std::uint32_t pose : {0u, 0x9FFFFF00u, 0xDEADBEE0u}) {
        SCOPED_TRACE(pose);
        for (std::uint32_t j = 0; j < 20; ++j) {
            put_point(skeletons + skeleton_joint_size * j, 5, static_cast<float>(j), 1);
        }
        write_u32(slot(0) + sf::pose_array, pose);
        run(func_80141248);
        // A joint takes four floats in the slot, so index 13 is the y of joint 3, which the loop
        // above set to 3.
        EXPECT_EQ(read_f32(slot(0) + sf::joints[4 * 3 + 1]), 3.0f);
    }
}

// Joint 0 of the slot and of the pose block keeps its planted -1 and -2, while joints 1 to 19 are
// copied. The bone's first point goes to the slot's joints and the one at +0x18 to the pose, so
// the two carry different values to expose a swap.
TEST_F(PlayAnimation, JointCopyNeverWritesJointZero) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        put_point(joint_point(slot(k), 0), -1, -1, -1);
        const std::uint32_t pose = pose_blocks + pose_block_size * k;
        put_point(pose, -2, -2, -2);
        for (std::uint32_t j = 0; j < 20; ++j) {
            const std::uint32_t bone = skeletons + skeleton_size * k + skeleton_joint_size * j;
            put_point(bone, static_cast<float>(k), static_cast<float>(j), 1);
            put_point(bone + 0x18, static_cast<float>(j), static_cast<float>(k), 2);
        }
    }
    // Emptying slot 2 makes no difference to the copy: the checks below expect its joints and pose
    // to be filled like those of the other slots.
    empty_slot(2);
    run(func_80141248);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t pose = pose_blocks + pose_block_size * k;
        EXPECT_EQ(read_f32(joint_point(slot(k), 0)), -1.0f);
        EXPECT_EQ(read_f32(pose), -2.0f);
        for (std::uint32_t j = 1; j < 20; ++j) {
            EXPECT_EQ(read_f32(joint_point(slot(k), j)), static_cast<float>(k));
            EXPECT_EQ(read_f32(slot(k) + sf::joints[4 * j + 1]), static_cast<float>(j));
            EXPECT_EQ(read_f32(pose + 16 * j + 8), 2.0f);
            EXPECT_EQ(read_f32(pose + 16 * j), static_cast<float>(j));
        }
    }
}

// Both routines turn a byte of the loaded record into flags of the slot. The flags start with
// unrelated bits set, so that a plain overwrite would be noticed.
TEST_F(PlayAnimation, HeightClassesAndPostureFlags) {
    struct Height {
        std::uint8_t cls;
        float y;
        std::uint16_t flags;
    };
    // Classes 1, 3 and 7 put the height at 90 and class 2 at 0, and each sets its own bit within
    // 0x78. Class 1 thus turns 0x0803 into 0x080B. The remaining classes listed leave the height
    // of 45 and the flags as they are.
    for (const Height& h : {Height{1, 90, 0x0008}, Height{2, 0, 0x0020}, Height{3, 90, 0x0010}, Height{7, 90, 0x0040},
                            Height{4, 45, 0x0803}, Height{5, 45, 0x0803}, Height{6, 45, 0x0803}, Height{8, 45, 0x0803},
                            Height{0, 45, 0x0803}}) {
        write_f32(slot(0) + sf::position[1], 45.0f);
        write_u16(slot(0) + sf::state_flags, 0x0803);
        write_u8(rec(0, af::height_class), h.cls);
        run(func_80141384, {slot(0)});
        EXPECT_EQ(read_f32(slot(0) + sf::position[1]), h.y) << int(h.cls);
        EXPECT_EQ(read_u16(slot(0) + sf::state_flags),
                  h.cls == 4 || h.cls == 5 || h.cls == 6 || h.cls == 8 || h.cls == 0 ? 0x0803
                                                                                     : (0x0803 & ~0x78) | h.flags)
            << int(h.cls);
    }
    struct Posture {
        std::uint8_t p;
        std::int32_t inside, range20;
        std::uint16_t body, state;
    };
    // The rows sit at the range ends: 18 to 47 counts as inside for the first routine, 20 to 47
    // for the second. Inside the range the odd postures tested add body flag 0x0001, and 44 and 45
    // add state flag 0x0400; 17 is odd but outside, so it adds nothing.
    for (const Posture& p :
         {Posture{17, 0, 0, 0x8000, 0x0000}, Posture{48, 0, 0, 0x8000, 0x0000}, Posture{18, 1, 0, 0x8000, 0x0000},
          Posture{47, 1, 1, 0x8001, 0x0000}, Posture{44, 1, 1, 0x8000, 0x0400}, Posture{45, 1, 1, 0x8001, 0x0400},
          Posture{20, 1, 1, 0x8000, 0x0000}, Posture{19, 1, 0, 0x8001, 0x0000}}) {
        write_u16(slot(0) + sf::body_flags, 0x8000);
        write_u16(slot(0) + sf::state_flags, 0x0000);
        write_u8(rec(0, af::posture), p.p);
        EXPECT_EQ(v0(func_801414A0, {slot(0)}), p.inside) << int(p.p);
        EXPECT_EQ(read_u16(slot(0) + sf::body_flags), p.body) << int(p.p);
        EXPECT_EQ(read_u16(slot(0) + sf::state_flags), p.state) << int(p.p);
        EXPECT_EQ(v0(func_80141490, {slot(0)}), p.range20) << int(p.p);
    }
}

// The steps build on each other: the heading left by the ended turn is the starting point of the
// lookups in the turning list, and these must not move it before the slot settles.
TEST_F(PlayAnimation, EndedTurnTurningListAndSettle) {
    write_u16(turning_list, 6900);
    write_u16(turning_list + 2, 6901);
    // The zero ends the list, so 6900 and 6901 are its two members.
    write_u16(turning_list + 4, 0);
    // The table holds a halfword per posture; this entry makes 6805 the rest animation of posture
    // 18.
    write_u16(posture_animation_table + 2 * 18, 6805);
    animations().add({.id = 6805, .length = 30});
    put_heading(0, 2000);
    write_u32(rec(0, af::turn), 100);
    write_u8(rec(0, af::posture), 18);
    write_u8(rec(0, af::height_class), 2);
    run(func_8014133C, {slot(0)});
    // 2000 plus the turn of 100 is 2100, past the half turn at 2048, and wraps by 4096 to -1996.
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), -1996);
    EXPECT_EQ(read_u8(slot(0) + sf::posture_copy), 18);
    EXPECT_EQ(read_u16(slot(0) + sf::state_flags), 0x0020);

    const std::uint32_t heading_out = 0x80200000u;
    write_u16(slot(0) + sf::animation, 6901);
    EXPECT_EQ(v0(func_80141514, {slot(0), heading_out}), 1);
    // For a listed animation the out word gets the heading with the pending turn added, -1996 +
    // 100. The slot's own heading stays at -1996, as the unlisted 6902 shows below, and a null out
    // address is accepted.
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heading_out)), -1896);
    EXPECT_EQ(v0(func_80141514, {slot(0), 0}), 1);
    write_u16(slot(0) + sf::animation, 6902);
    EXPECT_EQ(v0(func_80141514, {slot(0), heading_out}), 0);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heading_out)), -1996);

    // Settling from the turning list only asks for another step.
    write_u16(slot(0) + sf::animation, 6900);
    run(func_8014158C, {slot(0)});
    EXPECT_EQ(read_u16(slot(0) + sf::update_flags), 0x0001);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), -1996);
    // Otherwise the ended animation applies and posture 18 starts its rest animation.
    write_u16(slot(0) + sf::animation, 6902);
    run(func_8014158C, {slot(0)});
    // This time the turn is applied to the slot itself, and the rest animation starts with option
    // 1 and its full length of 30 frames.
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(slot(0) + sf::heading)), -1896);
    EXPECT_EQ(s16(slot(0) + sf::animation), 6805);
    EXPECT_EQ(read_u32(animation_option_words), 1u);
    EXPECT_EQ(s16(slot(0) + sf::frames_left), 30);
}

// None of the 5000 entries is zero and none is 6900, so the lookup has to end as not found: result
// 0, with the heading handed out unturned.
TEST_F(PlayAnimation, AnUnendedTurningListIsNotWalkedForEver) {
    for (std::uint32_t i = 0; i < 5000; ++i) {
        write_u16(turning_list + 2 * i, 6999);
    }
    write_u16(slot(0) + sf::animation, 6900);
    put_heading(0, 10);
    const std::uint32_t heading_out = 0x80200000u;
    EXPECT_EQ(v0(func_80141514, {slot(0), heading_out}), 0);
    EXPECT_EQ(read_u32(heading_out), 10u);
}

// A table row takes 8 bytes: first id, last id and the address of a byte list indexed by id minus
// first. Animation 6803 therefore reads byte 3 of the first list, and its limit of 5 gives 1 at
// frame 5 but 0 at frame 6.
TEST_F(PlayAnimation, AnimationLimitByTable) {
    const std::uint32_t first = 0x80200100u, second = 0x80200200u;
    write_u16(animation_limit_table, 6800);
    write_u16(animation_limit_table + 2, 6810);
    write_u32(animation_limit_table + 4, first);
    write_u16(animation_limit_table + 8, 7000);
    write_u16(animation_limit_table + 10, 7005);
    write_u32(animation_limit_table + 12, second);
    write_u8(first + 3, 5);
    // The limit is read with its sign: 0xFF is -1, so frame -1 of animation 7005 gives 1 and frame
    // 0 gives 0. The id is also the last of its range, which counts as inside, while 6900 lies in
    // neither range.
    write_u8(second + 5, 0xFF);
    struct Case {
        std::int16_t id, frame;
        std::int32_t result;
    };
    for (const Case& c : {Case{6803, 5, 1}, Case{6803, 6, 0}, Case{6900, 0, 0}, Case{7005, -1, 1}, Case{7005, 0, 0}}) {
        write_u16(slot(0) + sf::animation, static_cast<std::uint16_t>(c.id));
        write_u16(slot(0) + sf::frame, static_cast<std::uint16_t>(c.frame));
        EXPECT_EQ(v0(func_801416A0, {slot(0)}), c.result) << c.id << " @ " << c.frame;
    }
}

TEST_F(PlayAnimation, ALimitListOutsideGuestMemoryHoldsNoLimit) {
    // A zeroed table: both ranges hold animation 0 with a null byte list.
    write_u16(slot(0) + sf::animation, 0);
    write_u16(slot(0) + sf::frame, 0xFFFF);
    EXPECT_EQ(v0(func_801416A0, {slot(0)}), 0);
    // A wild list in the first range leaves the id to the second range.
    const std::uint32_t second = 0x80200200u;
    // Both ranges now run from 0 to 10 and contain animation 3. The unreadable first list must not
    // end the search, since the second one holds the matching limit 5 in byte 3.
    write_u16(animation_limit_table + 2, 10);
    write_u32(animation_limit_table + 4, 0xDEADBEE0u);
    write_u16(animation_limit_table + 10, 10);
    write_u32(animation_limit_table + 12, second);
    write_u8(second + 3, 5);
    write_u16(slot(0) + sf::animation, 3);
    write_u16(slot(0) + sf::frame, 5);
    EXPECT_EQ(v0(func_801416A0, {slot(0)}), 1);
}

// Base state for the choice of locomotion: slot 0 is the one asked about, slot 1 its partner, both
// reached through the pair record at +0x3C and +0x40. Slot 0 starts healthy and near, so a test
// changes just the condition it is about.
class PlayLocomotion : public PlayFixture {
protected:
    static constexpr std::uint32_t pair = 0x80200000u;
    void SetUp() override {
        PlayFixture::SetUp();
        write_u32(pair + 0x3C, slot(0).address());
        write_u32(pair + 0x40, slot(1).address());
        for (std::uint32_t i = 0; i < 5; ++i) {
            write_f32(slot(0) + sf::factors[i], 50.0f); // healthy
        }
        put_reference_point(0, 0, 0);
        put_reference_point(1, 0, 30); // near
    }
    std::int32_t id(std::int32_t mode, std::int32_t heading = 0) {
        return v0(func_8014173C, {pair, u(mode), u(heading)});
    }
    // Sets the style bits in the profile of participant 0, the one the choice reads here.
    void style(std::uint32_t flags) { tvn2::sw(rdram, participant_profile(0) + profile_field::style_flags, flags); }
};

// Bits 0x010 to 0x200 stand for styles 1 to 6 and the highest one set wins, so 0x210 gives 6. Bits
// outside that span, 0x008 and 0x400, leave style 0.
TEST_F(PlayLocomotion, StyleIndexAndRegisterResult) {
    const std::uint32_t cases[][2] = {{0, 0},     {0x008, 0}, {0x010, 1}, {0x020, 2}, {0x040, 3}, {0x080, 4},
                                      {0x100, 5}, {0x200, 6}, {0x210, 6}, {0x3F8, 6}, {0x400, 0}};
    for (const auto& c : cases) {
        style(c[0]);
        // The call object is kept because r5 is checked after the call: the routine leaves the
        // index there too, over the 77 passed in.
        quorix_testing::GuestCall call(rdram);
        const auto r = call.call(func_80141A5C, {slot(0).address(), 77});
        EXPECT_EQ(r.v0, c[1]) << std::hex << c[0];
        EXPECT_EQ(call.ctx().r5, c[1]) << std::hex << c[0];
    }
    // Modes outside the known range give 0 instead of an animation id, while mode 7 gives 6800.
    EXPECT_EQ(id(8), 0);
    EXPECT_EQ(id(-1), 0);
    EXPECT_EQ(id(7), 6800);
}

// The heading picks one of four ids from the base 6815: ahead up to 340 either way, then +1 on the
// positive side and +3 on the negative side from 341, and +2 from 1707, about 150 degrees.
TEST_F(PlayLocomotion, ModeZeroDirectionOffsetsAtTheirBoundaries) {
    const std::int32_t cases[][2] = {{-340, 6815},  {340, 6815},  {-341, 6818},  {341, 6816},
                                     {-1706, 6818}, {1706, 6816}, {-1707, 6817}, {1707, 6817}};
    for (const auto& c : cases) {
        EXPECT_EQ(id(0, c[0]), c[1]) << c[0];
    }
}

// Mode 0 has four ids per style, so style 2 starts at 6815 + 8 = 6823. The settings pile up
// through the test, which shows the precedence: hurt overrides distance, and carrying overrides
// hurt.
TEST_F(PlayLocomotion, ModeZeroAndOneBases) {
    style(0x020); // style 2
    EXPECT_EQ(id(0), 6823);
    EXPECT_EQ(id(1), 6802);
    put_reference_point(1, 0, 200); // far
    EXPECT_EQ(id(0), 6835);
    EXPECT_EQ(id(1), 6807);
    put_reference_point(1, 0, 100); // middle band: a running approach goes on
    EXPECT_EQ(id(0), 6823);
    EXPECT_EQ(id(1), 6802);
    // 6837 belongs to the far group starting at 6835. In the middle band the current animation
    // decides, so the choice does not flip at a single distance.
    write_u16(slot(0) + slot_field::animation, 6837);
    EXPECT_EQ(id(0), 6835);
    write_u16(slot(0) + slot_field::animation, 6807);
    EXPECT_EQ(id(1), 6807);
    // The index names which factor is looked at; at 10 that one counts as hurt, whereas the base
    // value of 50 does not.
    write_u8(slot(0) + slot_field::hurt_index, 2);
    write_f32(slot(0) + sf::factors[2], 10.0f); // hurt
    EXPECT_EQ(id(0), 6846 + 8);
    EXPECT_EQ(id(1), 6811);
    write_u8(slot(0) + slot_field::carrying, 1);
    EXPECT_EQ(id(0), 7781);
    EXPECT_EQ(id(1), 7780);
    write_u8(slot(0) + slot_field::carrying, 3);
    EXPECT_EQ(id(0), 7786);
    EXPECT_EQ(id(1), 7785);
}

// Earlier settings stay in force, so each later block also shows what overrides them: carrying
// beats the style, state flag 0x0010 beats carrying, and body flag 0x0004 beats that.
TEST_F(PlayLocomotion, ModesTwoToSix) {
    style(0x040); // style 3
    write_u16(hurt_style_table + 6, 6936);
    write_u16(guard_style_table + 6, 6946);
    // The style tables hold halfwords: style 3 is at +6, and style 6, chosen by 0x240 below, at
    // +12.
    write_u16(run_style_table + 6, 6890);
    write_u16(run_style_table + 12, 6891);
    EXPECT_EQ(id(2), 6936);
    EXPECT_EQ(id(3), 6946);
    write_f32(slot(0) + sf::factors[1], 5.0f); // factor 1 hurt
    write_u8(slot(0) + slot_field::hurt_index, 1);
    EXPECT_EQ(id(2), 6931);
    EXPECT_EQ(id(3), 6941);
    write_f32(slot(0) + sf::factors[1], 0.0f);
    EXPECT_EQ(id(4), 6865);
    EXPECT_EQ(id(5), 6890);
    EXPECT_EQ(id(6), 6902);
    style(0x240);
    EXPECT_EQ(id(4), 6866);
    EXPECT_EQ(id(5), 6891);
    write_u16(slot(0) + slot_field::move_flags, 0x20);
    EXPECT_EQ(id(5), 6895);
    EXPECT_EQ(id(6), 6903);
    // With 0x200 and 0x400 both set the result is that of 0x200; 0x400 has its effect when it
    // stands alone.
    style(0x600);
    EXPECT_EQ(id(6), 6903);
    style(0x400);
    EXPECT_EQ(id(6), 6901);
    write_u8(slot(0) + slot_field::carrying, 1);
    EXPECT_EQ(id(4), 7812);
    EXPECT_EQ(id(5), 7813);
    EXPECT_EQ(id(6), 7814);
    write_u8(slot(0) + slot_field::carrying, 3);
    EXPECT_EQ(id(4), 7815);
    EXPECT_EQ(id(5), 7816);
    EXPECT_EQ(id(6), 7817);
    write_u16(slot(0) + slot_field::state_flags, 0x0010);
    EXPECT_EQ(id(4), 6868);
    EXPECT_EQ(id(5), 6900);
    EXPECT_EQ(id(6), 6905);
    write_u16(slot(0) + slot_field::body_flags, 0x0004);
    EXPECT_EQ(id(4), 6867);
    EXPECT_EQ(id(5), 6899);
    EXPECT_EQ(id(6), 6904);
}

// Three conditions must hold together: ring quarter 0, match type 4 and an x less than 50 from the
// centre. The state bit 0x0010 is then exchanged for 0x0040, the bit of height class 7, and the
// other bit stays: 0x0011 becomes 0x0041.
TEST_F(PlayLocomotion, ModeSixNearTheCentreLineBecomesClassSeven) {
    write_u16(slot(0) + slot_field::state_flags, 0x0011);
    write_u8(match_type_byte, 4);
    write_f32(slot(0) + slot_field::position, -49.0f);
    EXPECT_EQ(id(6), 6902);
    EXPECT_EQ(read_u16(slot(0) + slot_field::state_flags), 0x0041);
    // Each row breaks one condition and keeps the other two, so mode 6 falls back to 6905. An x of
    // exactly 50 is already too far.
    for (const auto& [quarter, x, type] : {std::tuple{1, -49.0f, 4}, std::tuple{0, 50.0f, 4}, std::tuple{0, 0.0f, 3}}) {
        // Set again for each row, because the successful call above changed these flags.
        write_u16(slot(0) + slot_field::state_flags, 0x0011);
        write_u16(slot(0) + slot_field::ring_quarter, static_cast<std::uint16_t>(quarter));
        write_f32(slot(0) + slot_field::position, x);
        write_u8(match_type_byte, static_cast<std::uint8_t>(type));
        EXPECT_EQ(id(6), 6905) << quarter << ", " << x << ", " << type;
    }
}

TEST_F(PlayLocomotion, MoveAnimationIds) {
    write_u16(slot(0) + slot_field::move_animation, 3);
    write_u16(move_animation_base_table + 6, 12);
    quorix_testing::GuestCall call(rdram);
    // The index 3 reads the halfword at +6, so the id is 5 + 8278 + 12 = 8295. Register r5 is left
    // with the sum before the table value, 8283.
    EXPECT_EQ(call.call(func_80141E0C, {slot(0).address(), 5}).v0, 5 + 8278 + 12);
    EXPECT_EQ(call.ctx().r5, 5 + 8278);
}

} // namespace
