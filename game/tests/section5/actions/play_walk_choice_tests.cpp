// The choices of a walking participant in the 3D play overlay: action 107 from the walk, the
// input-driven choice and the edge test, called directly on the ActionContext.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace xf = tvn2::play::context_field;

class PlayWalkChoices : public tvn2_testing::PlayFixture {
protected:
    static constexpr std::uint32_t heading_word = 0x80610000u;
    void SetUp() override {
        PlayFixture::SetUp();
        write_u32(action_context + xf::actor, slot(0).address());
        write_u32(action_context + xf::opponent_actor, slot(1).address());
        for (std::uint32_t k = 0; k < 2; ++k) {
            write_u16(slot(k) + sf::action, 1);
        }
    }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::int16_t action_of(std::uint32_t k) const { return static_cast<std::int16_t>(read_u16(slot(k) + sf::action)); }
    void hold(std::uint16_t held, std::uint16_t pressed = 0) {
        write_u16(action_context + xf::held, held);
        write_u16(action_context + xf::pressed, pressed);
    }
    // B's whole body at (x, z); the heading from A's joint point to it, as the reach test finds it.
    std::int32_t place_opponent(float x, float z) {
        put16(1, sf::state_flags, 0x220); // the body fitted to the pose, as both tests see it
        for (std::uint32_t j = 0; j < 20; ++j) {
            put_point(joint_point(slot(1), j), x, 0.0f, z);
        }
        run(func_800F937C, {slot(0), slot(1), bits(130.0f), heading_word});
        return static_cast<std::int32_t>(read_u32(heading_word));
    }
    // A heading of A whose difference from `toward`, as the game measures it, is `want`.
    std::int32_t heading_off(std::int32_t toward, std::int32_t want) {
        for (std::int32_t h = 0; h < 4096; ++h) {
            if (v0(func_8013F67C, {u(toward), u(h)}) == want) {
                return h;
            }
        }
        ADD_FAILURE() << "no heading " << want << " off " << toward;
        return 0;
    }
};

TEST_F(PlayWalkChoices, Action107AcceptsATurnOf511AndRefuses512) {
    put_reference_point(0, 0.0f, 0.0f);
    const std::int32_t toward = place_opponent(40.0f, 20.0f);
    struct Case {
        std::int32_t off;
        std::uint16_t opponent_posture;
        std::uint16_t held;
        bool taken;
    };
    for (const Case c : {Case{511, 0x220, 0x4000, true}, Case{-511, 0x220, 0x4000, true},
                         Case{512, 0x220, 0x4000, false}, Case{-512, 0x220, 0x4000, false},
                         Case{0, 0x020, 0x4000, false}, Case{0, 0x220, 0x8000, false}, Case{0, 0x210, 0x4000, false}}) {
        put16(0, sf::action, 1);
        put16(0, sf::state_flags, 0x20);
        put16(1, sf::state_flags, c.opponent_posture);
        put_heading(0, heading_off(toward, c.off));
        hold(c.held);
        EXPECT_EQ(v0(func_801238A8, {action_context}), c.taken ? 1 : 0) << c.off << " " << c.opponent_posture;
        EXPECT_EQ(action_of(0), c.taken ? 107 : 1) << c.off;
    }
    // Out of reach: nothing, whatever the heading.
    const std::int32_t far = place_opponent(400.0f, 200.0f);
    put_heading(0, far);
    hold(0x4000);
    EXPECT_EQ(v0(func_801238A8, {action_context}), 0);
}

TEST_F(PlayWalkChoices, Action42TakesAHeldOpponentWithinATurnOf511) {
    put_reference_point(0, 0.0f, 0.0f);
    const std::int32_t toward = place_opponent(-30.0f, 30.0f);
    for (const std::int32_t off : {511, 512}) {
        for (const std::uint8_t held_by : {std::uint8_t{0x01}, std::uint8_t{0x11}}) {
            put16(0, sf::action, 1);
            put16(0, sf::state_flags, 0x20);
            put16(1, sf::state_flags, 0x20);
            write_u8(slot(1) + sf::hold_bits, held_by);
            put_heading(0, heading_off(toward, off));
            hold(0x4000);
            run(func_80123174, {action_context});
            // Refused, the walk takes the short action 7 of bit 14 instead.
            EXPECT_EQ(action_of(0), off == 511 && held_by == 0x01 ? 42 : 7) << off << " " << int{held_by};
        }
    }
}

TEST_F(PlayWalkChoices, ANewDirectionOutsideTheWalkingPosturesEndsTheWalkButGivesZero) {
    put16(0, sf::state_flags, 0x10);
    put16(1, sf::state_flags, 0x10);
    put16(0, sf::phase, 2);
    hold(0, 0x0400);
    EXPECT_EQ(v0(func_80123174, {action_context}), 0);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::phase)), 3);
    // The run bit moves the walk to step 4 and gives 1.
    put16(0, sf::state_flags, 0x20);
    hold(0x0020);
    EXPECT_EQ(v0(func_80123174, {action_context}), 1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::phase)), 4);
}

TEST_F(PlayWalkChoices, EdgeTestReturnsAtOnceAfterACornerOrBlockedStepAndClearsBit14) {
    put16(0, sf::state_flags, 0x20);
    write_u8(match_type_byte, 4);
    put16(0, sf::ring_quarter, 0);
    hold(0x0004);
    // x inside both bands of E7: the later test (k = 3) wins; the heading faces side 3.
    write_f64(walk_constant::cd(0xB0), -300.0);
    write_f64(walk_constant::cd(0xB8), 300.0);
    write_f64(walk_constant::cd(0xC8), -300.0);
    write_f64(walk_constant::cd(0xC0), 300.0);
    write_u32(ring_side_headings + 12, 3072);
    write_f32(slot(0) + sf::position, 10.0f);
    for (const std::uint16_t flags : {0x4008, 0x4020, 0x4000}) {
        put16(0, sf::move_flags, flags);
        put16(0, sf::action, 1);
        const std::int32_t r = v0(func_8012396C, {action_context, 3072});
        EXPECT_EQ(read_u16(slot(0) + sf::move_flags) & 0x4000u, 0u) << flags;
        EXPECT_EQ(r, flags == 0x4000 ? 1 : 0) << flags;
        EXPECT_EQ(action_of(0), flags == 0x4000 ? 157 : 1) << flags;
    }
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(slot(0) + sf::target_code)), 3);
    EXPECT_EQ(read_u16(slot(0) + sf::action_options) & 0x01u, 0x01u);
    // Facing another way: no edge action.
    put16(0, sf::action, 1);
    EXPECT_EQ(v0(func_8012396C, {action_context, 1024}), 0);
}

} // namespace
