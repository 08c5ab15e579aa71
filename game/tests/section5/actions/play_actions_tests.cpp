// The set-action functions of the 3D play overlay: the marked and plain forms and their
// variants, the phase set, pair binding, link removal and the answer chance.
#include "tvn2/game_functions.h"
#include "tvn2_testing/play_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::play;
using tvn2_testing::PlayFixture;
namespace sf = tvn2::play::slot_field;

// Halfwords are read unsigned, so whole flag words compare directly with hex values. Words are
// read signed, so a link or holder that names no slot shows as -1.
class PlayActions : public PlayFixture {
protected:
    std::uint16_t h(std::uint32_t k, tvn2::play::SlotField<2> field) const { return read_u16(slot(k) + field); }
    std::int32_t w(std::uint32_t k, tvn2::play::SlotField<4> field) const {
        return static_cast<std::int32_t>(read_u32(slot(k) + field));
    }
    // Gives the fields a set-action call touches values that differ from the expected results, so
    // a skipped clear shows. The words filled with 0xFFFF reveal exactly which bits a call drops,
    // and bit 0x8000 in the two other flag words must survive.
    void busy(std::uint32_t k) {
        write_u16(slot(k) + sf::action, 5);
        write_u16(slot(k) + sf::phase, 3);
        write_u16(slot(k) + sf::action_steps, 9);
        write_u16(slot(k) + sf::action_options, 0xFFFF);
        write_u16(slot(k) + sf::action_work, 0xFFFF);
        write_u16(slot(k) + sf::state_flags, 0x8000);
        write_u16(slot(k) + sf::update_flags, 0x8005);
        write_u16(slot(k) + sf::body_flags, 0xFFFF);
        write_u16(slot(k) + sf::handler_flags, 0xFFFF);
        write_u32(slot(k) + sf::link_first, 2);
        write_u32(slot(k) + sf::link_second, 3);
    }
    // Copies the whole slot record, so comparing two copies catches a write to a field no test
    // names.
    std::vector<std::uint8_t> bytes(std::uint32_t k) const { return read_bytes(slot(k).address(), actor_slot_size); }
};

TEST_F(PlayActions, MarkedAndPlainFormsRestartTheAction) {
    struct Case {
        NativeFunction fn;
        std::uint16_t update_flags;
        bool links_cleared;
    };
    // From 0x8005 all four forms add 0x10. They differ in bit 0x0001, which two of them leave
    // clear, and in bit 0x0004, which goes together with the links: 0x8005 becomes 0x8014 when the
    // links stay and 0x8010 when they are cleared.
    for (const Case& c : {Case{func_800F8F34, 0x8015, false}, Case{func_800F8EE0, 0x8014, false},
                          Case{func_800F8F88, 0x8010, true}, Case{func_800F8FF0, 0x8011, true}}) {
        // Refilled for each form, since the call before has already cleared these fields.
        busy(0);
        run(c.fn, {slot(0), 0x10005}); // the same action, passed with high bits
        EXPECT_EQ(h(0, sf::action), 5);
        EXPECT_EQ(h(0, sf::phase), 0);
        EXPECT_EQ(h(0, sf::action_steps), 0);
        EXPECT_EQ(h(0, sf::action_options), 0);
        EXPECT_EQ(h(0, sf::action_work), 0);
        EXPECT_EQ(h(0, sf::state_flags), 0x8001);
        EXPECT_EQ(h(0, sf::update_flags), c.update_flags);
        // Bit 0x20 alone is dropped here, and bit 0x10 alone in the handler flags below.
        EXPECT_EQ(h(0, sf::body_flags), 0xFFDF);
        EXPECT_EQ(h(0, sf::handler_flags), 0xFFEF);
        EXPECT_EQ(w(0, sf::link_first), c.links_cleared ? -1 : 2);
        EXPECT_EQ(w(0, sf::link_second), c.links_cleared ? -1 : 3);
    }
}

TEST_F(PlayActions, PhaseSetWrapsAndMarksTheRerun) {
    // A full 32-bit -1 means one phase on, and 0x7FFF + 1 wraps to 0x8000. 0x0000FFFF is not -1 in
    // 32 bits, so it is stored as a plain phase.
    const std::uint32_t cases[][2] = {{0xFFFFFFFFu, 0x8000}, {0x0000FFFFu, 0xFFFF}, {7, 7}};
    for (const auto& c : cases) {
        write_u16(slot(0) + sf::phase, 0x7FFF);
        write_u16(slot(0) + sf::update_flags, 0x0010);
        run(func_800F92F8, {slot(0), c[0]});
        EXPECT_EQ(h(0, sf::phase), c[1]) << std::hex << c[0];
        EXPECT_EQ(h(0, sf::update_flags), 0x0011);
    }
}

TEST_F(PlayActions, PairBindingRebindsBoth) {
    // Before: slot 1 held slot 0, and slot 2 links slot 1 as its second link.
    write_u32(slot(1) + sf::link_first, 0);
    write_u16(slot(1) + sf::update_flags, 0x0004);
    write_u32(slot(0) + sf::holder, 1);
    write_u32(slot(2) + sf::link_second, 1);
    write_u16(slot(2) + sf::update_flags, 0x0004);
    run(func_800F9138, {slot(0), 40, slot(1), 41});
    EXPECT_EQ(h(0, sf::action), 40);
    EXPECT_EQ(h(1, sf::action), 41);
    EXPECT_EQ(w(0, sf::link_first), 1);
    EXPECT_EQ(w(0, sf::link_second), -1);
    EXPECT_EQ(w(0, sf::holder), -1);
    EXPECT_EQ(w(0, sf::faced), 1);
    // 0x10 comes from the new action and 0x0004 from the new link. Slot 1 ends with 0x10 alone,
    // because its old link to slot 0 is gone.
    EXPECT_EQ(h(0, sf::update_flags), 0x0014);
    EXPECT_EQ(w(1, sf::link_first), -1);
    EXPECT_EQ(w(1, sf::link_second), -1);
    EXPECT_EQ(w(1, sf::holder), 0);
    EXPECT_EQ(w(1, sf::faced), 0);
    EXPECT_EQ(h(1, sf::update_flags), 0x0010);
    // Binding slot 1 anew also takes it out of a third slot's links. That was slot 2's last link,
    // so its bit 0x0004 goes too, and with no new action it gets no 0x10.
    EXPECT_EQ(w(2, sf::link_second), -1);
    EXPECT_EQ(h(2, sf::update_flags), 0x0000);

    run(func_800F9090, {slot(2), 50, slot(3), 51});
    for (const std::uint32_t k : {2u, 3u}) {
        EXPECT_EQ(h(k, sf::state_flags) & 1, 1) << k;
        EXPECT_EQ(h(k, sf::update_flags) & 0x0003, 0x0002) << k;
    }
    // The roles are swapped against the call before: slot 3 comes first and becomes the holder, so
    // it alone is checked for bit 0x0004. Both slots get bit 0x0001, which the previous form left
    // clear.
    run(func_800F90F0, {slot(3), 60, slot(2), 61});
    EXPECT_EQ(w(3, sf::link_first), 2);
    EXPECT_EQ(w(2, sf::holder), 3);
    EXPECT_EQ(h(2, sf::update_flags) & 0x0001, 1);
    EXPECT_EQ(h(3, sf::update_flags) & 0x0005, 0x0005);
}

TEST_F(PlayActions, LinkRemovalClearsBit2OfEveryUnlinkedSlot) {
    write_u32(slot(1) + sf::link_first, 0);
    write_u32(slot(1) + sf::link_second, 2);
    write_u32(slot(0) + sf::link_first, 0); // links to itself
    write_u32(slot(2) + sf::holder, 0);
    // Bit 0x0100 is a witness: it must remain when 0x0004 is cleared.
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(slot(k) + sf::update_flags, 0x0104);
    }
    empty_slot(3);
    write_u32(slot(3) + sf::link_first, 0);
    run(func_800F9260, {slot(0)});
    EXPECT_EQ(w(0, sf::link_first), -1);
    EXPECT_EQ(h(0, sf::update_flags), 0x0100);
    EXPECT_EQ(w(1, sf::link_first), -1);
    EXPECT_EQ(w(1, sf::link_second), 2);
    EXPECT_EQ(h(1, sf::update_flags), 0x0104); // still holds slot 2
    EXPECT_EQ(h(2, sf::update_flags), 0x0100); // nobody linked, bit 2 still cleared
    EXPECT_EQ(w(2, sf::holder), 0);            // holder untouched
    EXPECT_EQ(w(3, sf::link_first), 0);        // empty slot skipped
    EXPECT_EQ(h(3, sf::update_flags), 0x0104);
}

TEST_F(PlayActions, AnswerChance) {
    struct Case {
        std::uint16_t a_flags, b_flags;
        std::int32_t result;
    };
    // With no class bit in common the result is B's bit 0x0001. Sharing 0x08 with that bit set
    // gives B's bit 0x200, and sharing 0x20 gives B's bit 0x400, even when 0x200 is set as well
    // (0x0620).
    for (const Case& c :
         {Case{0x0008, 0x0021, 1}, Case{0x0008, 0x0020, 0}, Case{0x0008, 0x0209, 0x200}, Case{0x0008, 0x0009, 0},
          Case{0x0028, 0x0428, 0x400}, Case{0x0020, 0x0620, 0x400}, Case{0x0020, 0x0020, 0}}) {
        write_u16(slot(0) + sf::state_flags, c.a_flags);
        write_u16(slot(1) + sf::state_flags, c.b_flags);
        EXPECT_EQ(v0(func_800F9DC0, {slot(0), slot(1)}), c.result) << std::hex << c.a_flags << " " << c.b_flags;
    }
    // Shared class, B plainly upright with bit 0x200 only: a per-mille chance of 300.
    write_u16(slot(0) + sf::state_flags, 0x0008);
    write_u16(slot(1) + sf::state_flags, 0x0208);
    write_u16(slot(1) + sf::action, 3);
    // The whole pool holds one value, so the draw is the same wherever in the pool it is taken.
    // 999 lies above the chance of 300 and fails, leaving B's action alone.
    for (std::uint32_t i = 0; i < pool_size; ++i) {
        write_u16(pool_values + 2 * i, 999);
    }
    // Taken before both draws, so the last check covers the refused answer and the given one: A
    // must not change in either.
    const std::vector<std::uint8_t> a_before = bytes(0);
    EXPECT_EQ(v0(func_800F9DC0, {slot(0), slot(1)}), 0);
    EXPECT_EQ(h(1, sf::action), 3);
    for (std::uint32_t i = 0; i < pool_size; ++i) {
        // A draw equal to the chance still succeeds, which pins the comparison at its limit.
        write_u16(pool_values + 2 * i, 300);
    }
    EXPECT_EQ(v0(func_800F9DC0, {slot(0), slot(1)}), 4);
    EXPECT_EQ(h(1, sf::action), 52);
    EXPECT_EQ(h(1, sf::phase), 4);
    EXPECT_EQ(h(1, sf::update_flags) & 0x0011, 0x0011);
    EXPECT_EQ(bytes(0), a_before);
}

} // namespace
