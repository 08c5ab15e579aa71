// The strikes of the 3D play overlay: the strike-target search with its candidate list and class
// tests; the landed-strike resolution with the facing test and the counter test.
#include "tvn2/game_functions.h"
#include "tvn2/play/actions.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/strikes.h"
#include "tvn2_testing/play_fixture.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace mf = tvn2::play::move_field;
namespace st = tvn2::play::strike;

class PlayStrikes : public tvn2_testing::PlayFixture {
protected:
    static constexpr std::uint32_t descriptors = 0x80600000u;
    void SetUp() override {
        PlayFixture::SetUp();
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u32(slot(k) + mf::descriptor, descriptor(k));
            write_u16(slot(k) + sf::action, 1);
        }
    }
    static std::uint32_t descriptor(std::uint32_t k) { return descriptors + 0x40u * k; }
    std::int16_t s16(std::uint32_t k, SlotField<2> f) const { return static_cast<std::int16_t>(read_u16(slot(k) + f)); }
    std::uint16_t u16(std::uint32_t k, SlotField<2> f) const { return read_u16(slot(k) + f); }
    void put16(std::uint32_t k, SlotField<2> f, std::int32_t v) {
        write_u16(slot(k) + f, static_cast<std::uint16_t>(v));
    }
    std::int16_t action_of(std::uint32_t k) const { return s16(k, sf::action); }
    void window(std::uint32_t k, std::int16_t frame, std::uint8_t first, std::uint8_t last) {
        put16(k, sf::frame, frame);
        write_u8(slot(k) + sf::animation_record + animation_field::mark_start, first);
        write_u8(slot(k) + sf::animation_record + animation_field::mark_end, last);
    }
    std::int32_t search(std::uint32_t k, std::int32_t klass) { return v0(func_80133D2C, {slot(k), u(klass)}); }
    std::vector<std::int32_t> candidates(std::uint32_t k, std::int32_t klass) {
        const std::uint32_t list = 0x80610000u;
        run(func_80134850, {slot(k), u(klass), list});
        std::vector<std::int32_t> out;
        for (std::uint32_t i = 0; i < 4; ++i) {
            out.push_back(static_cast<std::int32_t>(read_u32(list + 4 * i)));
        }
        return out;
    }
    void land(std::uint32_t s, std::uint32_t t, std::uint32_t flags) { run(func_80134BB0, {slot(s), slot(t), flags}); }
    void put_weights(std::uint32_t row, std::initializer_list<std::int16_t> w) {
        std::uint32_t i = 0;
        for (const std::int16_t v : w) {
            write_u16(row + 2 * i++, static_cast<std::uint16_t>(v));
        }
    }
};

// --- Strike search ---------------------------------------------------------------------------------

TEST_F(PlayStrikes, OutsideItsWindowAStrikeFindsNothing) {
    put16(1, sf::state_flags, 0x0208); // a candidate of class 4
    for (const std::int16_t frame : {4, 5, 9, 10}) {
        window(0, frame, 5, 9);
        EXPECT_EQ(search(0, 4), frame == 4 || frame == 10 ? -1 : 1) << frame;
    }
}

TEST_F(PlayStrikes, CandidatesPutTheOpponentFirstAndNeverTheStrikerOrAnEmptySlot) {
    for (const std::uint32_t k : {0u, 1u, 2u, 3u}) {
        put16(k, sf::state_flags, 0x08);
    }
    write_u32(slot(0) + sf::faced, 3);
    EXPECT_EQ(candidates(0, 1), (std::vector<std::int32_t>{3, 2, 1, -1}));
    for (const std::uint32_t k : {1u, 2u, 3u}) {
        put16(k, sf::state_flags, 0x0208); // class 4 wants +0x5C bit 9
    }
    window(0, 0, 0, 5);
    EXPECT_EQ(search(0, 4), 3);
    EXPECT_EQ(search(0, 20), -1); // class 20 wants +0x72 bit 2
    write_u8(slot(2) + sf::hold_bits, 0x04);
    EXPECT_EQ(search(0, 20), 2);
    for (const std::uint32_t k : {1u, 2u}) {
        put16(k, sf::state_flags, 0x08);
    }
    empty_slot(3);
    EXPECT_EQ(candidates(0, 1), (std::vector<std::int32_t>{1, 2, -1, -1}));
    // Class 0 lists candidates (not the related slot) but never yields one.
    write_u32(slot(0) + sf::pair_mate, 2);
    EXPECT_EQ(candidates(0, 0), (std::vector<std::int32_t>{1, -1, -1, -1}));
    EXPECT_EQ(search(0, 0), -1);
    // Action 85 admits a candidate of class 0 whatever its bits.
    put16(1, sf::state_flags, 0x01);
    EXPECT_EQ(candidates(0, 0), (std::vector<std::int32_t>{-1, -1, -1, -1}));
    put16(1, sf::action, 85);
    EXPECT_EQ(candidates(0, 0), (std::vector<std::int32_t>{1, -1, -1, -1}));
}

TEST_F(PlayStrikes, WindowClassesListByTheFrame) {
    // Classes 5, 8, 9, 12: inside the window 0x205 excludes; at its end class 9 (or +0x2CE = 2)
    // wants bit 9; past it nothing is listed.
    put16(1, sf::state_flags, 0x0208);
    put16(2, sf::state_flags, 0x0008);
    window(0, 3, 2, 6);
    EXPECT_EQ(candidates(0, 8), (std::vector<std::int32_t>{2, -1, -1, -1}));
    window(0, 6, 2, 6);
    EXPECT_EQ(candidates(0, 8), (std::vector<std::int32_t>{2, -1, -1, -1}));
    EXPECT_EQ(candidates(0, 9), (std::vector<std::int32_t>{1, -1, -1, -1}));
    window(0, 7, 2, 6);
    EXPECT_EQ(candidates(0, 9), (std::vector<std::int32_t>{-1, -1, -1, -1}));
}

TEST_F(PlayStrikes, ZoneListsReachThroughRuleX) {
    make_reachable(0, 1);
    EXPECT_EQ(search(0, 10), 1);
    // Classes 5, 8, 9, 12 compare heights: a striking joint far above point 1 and point 5 misses.
    write_f32(slot(0) + sf::joints[4 * 1 + 1], 100.0f);
    EXPECT_EQ(search(0, 10), 1);
    EXPECT_EQ(search(0, 5), -1);
    // ... unless the frame is the window's end and the candidate has +0x5C bit 9.
    window(0, 10, 0, 10);
    write_u8(slot(0) + sf::posture_code, 2); // at the window's end: candidates with bit 9
    put16(1, sf::state_flags, 0x0208);
    EXPECT_EQ(search(0, 5), 1);
    // Classes 15, 16 refuse a candidate in action 138 outside the window's end.
    window(0, 3, 0, 10);
    put16(1, sf::state_flags, 0x0008);
    put16(1, sf::action, 138);
    EXPECT_EQ(search(0, 15), -1);
    window(0, 10, 0, 10);
    EXPECT_EQ(search(0, 15), 1);
}

// The zone lists' data the search skips, one guard a case: zone numbers outside the tables, a list
// outside guest memory, joint numbers above 19, and joints past a list's twentieth.
enum class ListGuard { zone_number, list_in_memory, joint_number, list_length };

class PlayStrikeLists : public PlayStrikes, public ::testing::WithParamInterface<ListGuard> {};

TEST_P(PlayStrikeLists, DataOutsideTheTablesIsSkipped) {
    make_reachable(0, 1);
    const std::uint32_t d = descriptor(0);
    constexpr std::uint32_t reaching_list = 0x80600100u; // joint 1, which reaches
    write_u8(reaching_list, 1);
    write_u8(reaching_list + 1, 0xFF);
    switch (GetParam()) {
    case ListGuard::zone_number:
        // Zones -1 and 25 name no radius or list of the tables (the words before and after the
        // zone-list table name a list that would reach); the third zone (0) still reaches.
        write_u32(st::zone_lists - 4, reaching_list);
        write_u32(st::zone_lists + 4 * st::zone_count, reaching_list);
        write_u8(d + 0x0D, 0xFF);
        write_u8(d + 0x0E, 25);
        EXPECT_EQ(search(0, 10), 1);
        write_u8(d + 0x0F, 0x80);
        EXPECT_EQ(search(0, 10), -1);
        break;
    case ListGuard::list_in_memory: {
        // A list anywhere in guest memory is followed; a list pointer outside it is not, and a list
        // running into the end of guest memory stops there.
        write_u32(st::zone_lists, reaching_list);
        EXPECT_EQ(search(0, 10), 1);
        for (const std::uint32_t at : {0u, 0x00001000u, 0xFFFFFFF0u}) {
            write_u32(st::zone_lists, at);
            EXPECT_EQ(search(0, 10), -1) << std::hex << at;
        }
        const std::uint32_t last = guestos::rdram_base_vram + static_cast<std::uint32_t>(guestos::rdram_rw_size - 1);
        write_u32(st::zone_lists, last);
        write_u8(last, 21);
        EXPECT_EQ(search(0, 10), -1);
        break;
    }
    case ListGuard::joint_number: {
        // Joint numbers above 19 name no joint point or radius of the tables and are skipped, though
        // the memory where joint 25's point would lie holds the striker's point.
        put_point(joint_point(slot(0), 25), read_f32(slot(0) + sf::reference_point[0]),
                  read_f32(slot(0) + sf::reference_point[1]), read_f32(slot(0) + sf::reference_point[2]));
        write_f32(st::joint_radius(0, 25), 10.0f);
        write_u8(strike_joint_list, 25);
        write_u8(strike_joint_list + 1, 0xFF);
        EXPECT_EQ(search(0, 10), -1);
        break;
    }
    case ListGuard::list_length:
        // A list is read for 20 joints at most: joint 1 as its twentieth reaches, as its
        // twenty-first it is not read.
        for (std::uint32_t i = 0; i < 19; ++i) {
            write_u8(strike_joint_list + i, static_cast<std::uint8_t>(20 + i));
        }
        write_u8(strike_joint_list + 19, 1);
        write_u8(strike_joint_list + 20, 0xFF);
        EXPECT_EQ(search(0, 10), 1);
        write_u8(strike_joint_list + 19, 21);
        write_u8(strike_joint_list + 20, 1);
        EXPECT_EQ(search(0, 10), -1);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Guards, PlayStrikeLists,
                         ::testing::Values(ListGuard::zone_number, ListGuard::list_in_memory, ListGuard::joint_number,
                                           ListGuard::list_length),
                         [](const ::testing::TestParamInfo<ListGuard>& info) {
                             switch (info.param) {
                             case ListGuard::zone_number: return std::string("ZoneNumberOutsideTheTables");
                             case ListGuard::list_in_memory: return std::string("ListOutsideGuestMemory");
                             case ListGuard::joint_number: return std::string("JointNumberAboveNineteen");
                             case ListGuard::list_length: return std::string("JointsPastTheTwentieth");
                             }
                             return std::string("Unknown");
                         });

// A move word need not be aligned: the bytes it names are the move's, as the game reads them.
TEST_F(PlayStrikes, AMoveWordThatIsNotAlignedNamesTheMoveAtIt) {
    make_reachable(0, 1);
    const std::uint32_t d = descriptors + 0x301u;
    for (std::uint32_t b = 0; b < 32; ++b) {
        write_u8(d + b, 0);
    }
    write_u8(d + 0x0D, 25); // zones 25, 0, 0: zone 0's list reaches
    write_u8(d + 0x0E, 0x80);
    write_u8(d + 0x0F, 0x80);
    write_u32(slot(0) + mf::descriptor, d);
    EXPECT_EQ(search(0, 10), -1);
    write_u8(d + 0x0F, 0);
    EXPECT_EQ(search(0, 10), 1);
}

// A move word that names no descriptor in guest memory (guest data) reads the empty move: the
// striker's zones are those of a move of zeros, and nothing is read outside guest memory.
TEST_F(PlayStrikes, AMoveWordOutsideGuestMemoryReadsTheEmptyMove) {
    make_reachable(0, 1);
    const std::uint32_t zeros = descriptors + 0x200u; // a descriptor of zeros, for comparison
    for (const std::int32_t klass : {1, 10, 23}) {
        write_u32(slot(0) + mf::descriptor, zeros);
        const std::int32_t expected = search(0, klass);
        // 0x00001000 is a physical address and 0xFFFFFFF0 lies past the end of guest memory:
        // neither is a move the game could have bound.
        for (const std::uint32_t word : {0x00001000u, 0xFFFFFFF0u}) {
            write_u32(slot(0) + mf::descriptor, word);
            EXPECT_EQ(search(0, klass), expected) << klass << " " << std::hex << word;
        }
    }
}

TEST_F(PlayStrikes, LimbClassesTestTheZoneSegmentsAgainstPoints1And5) {
    make_reachable(0, 1);
    const std::uint32_t d = descriptor(0);
    // Zone 0 has no points of its own and none were set before: nothing is tested.
    EXPECT_EQ(search(0, 1), -1);
    // Zones 6, 0, 0: zone 6 takes points 6 and 8 of the pose array, zone 0 keeps them with its
    // own radius.
    write_u8(d + 0x0D, 6);
    write_f32(st::joint_radius(0, 6), 1.0f);
    write_f32(st::joint_radius(0, 0), 20.0f);
    const std::uint32_t m = read_u32(slot(0) + sf::pose_array);
    put_point(m + 16 * 6, 500.0f, 0.0f, 0.0f);
    put_point(m + 16 * 8, 500.0f, 0.0f, 0.0f);
    put_point(joint_point(slot(1), 5), 505.0f, 0.0f, 0.0f); // within 1 + 10 of zone 6
    EXPECT_EQ(search(0, 1), 1);
    put_point(joint_point(slot(1), 5), 525.0f, 0.0f, 0.0f); // within 20 + 10 only
    EXPECT_EQ(search(0, 1), 1);
    write_f32(st::joint_radius(0, 0), 1.0f);
    EXPECT_EQ(search(0, 1), -1);
    // Posture match 1: a striker in 0x20 reaches only a candidate in 0x20.
    put_point(joint_point(slot(1), 5), 505.0f, 0.0f, 0.0f);
    put16(0, sf::state_flags, 0x20);
    EXPECT_EQ(search(0, 1), -1);
    put16(1, sf::state_flags, 0x20);
    EXPECT_EQ(search(0, 1), 1);
}

// --- Landed strikes ----------------------------------------------------------------------------------

TEST_F(PlayStrikes, AHeldParticipantIsUntouchedUnlessBit4) {
    for (const std::uint8_t hold : {0x01, 0x02, 0x03}) {
        write_u8(slot(1) + sf::hold_bits, hold);
        std::vector<std::uint8_t> before(actor_slot_size);
        for (std::uint32_t i = 0; i < before.size(); ++i) {
            before[i] = read_u8(slot(1).address() + i);
        }
        write_u8(slot(0) + sf::hit_chain, 3);
        land(0, 1, 0x10);
        for (std::uint32_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(read_u8(slot(1).address() + i), before[i]) << hold << " at +" << i;
        }
        EXPECT_EQ(read_u8(slot(0) + sf::hit_chain), 3u);
    }
    write_u8(slot(1) + sf::hold_bits, 0x11);
    land(0, 1, 0x10);
    EXPECT_EQ(action_of(1), 48);
    EXPECT_EQ(read_u32(slot(1) + sf::holder), 0u);
    EXPECT_EQ(read_u32(slot(1) + sf::hit_flags) & ~0x10000u, 0x10u); // the facing test may add bit 16
}

TEST_F(PlayStrikes, InPosture10TheStruckAlwaysTakesAction48WithOneLevel) {
    struct Case {
        std::uint32_t flags;
        std::int16_t draw; // for the chance of bit 0 or 0x1000E0
        std::uint16_t striker_state;
        std::uint32_t level;
        int draws;
    };
    const Case cases[] = {
        {0x000000, 0, 0, 1024, 0},   {0x000001, 700, 0, 512, 1},   {0x000001, 701, 0, 1024, 1},
        {0x000020, 800, 0, 512, 1},  {0x000020, 801, 0, 1024, 1},  {0x000004, 0, 0, 1024, 0},
        {0x000008, 0, 0, 2048, 0},   {0x000008, 0, 0x20, 1024, 0}, {0x200008, 0, 0, 4096, 0},
        {0x000021, 700, 0, 1024, 2},
    };
    for (const Case& c : cases) {
        put16(1, sf::state_flags, 0x10);
        put16(1, sf::action, 1);
        put16(0, sf::state_flags, c.striker_state);
        write_u32(slot(1) + sf::hit_animation, 0);
        ASSERT_TRUE(script_pool({c.draw, 801}));
        land(0, 1, c.flags);
        EXPECT_EQ(action_of(1), 48) << std::hex << c.flags;
        EXPECT_EQ(read_u32(slot(1) + sf::hit_animation) & 0xFFFFu, c.level) << std::hex << c.flags;
        EXPECT_EQ(pool_draws(), c.draws) << std::hex << c.flags;
    }
}

TEST_F(PlayStrikes, WeightedReactionWalksTheRowOfTheMeterBand) {
    // Meter bands 100, 200, 300, 400; meter 1 of 250 reaches two: band 2 of the row by the hit
    // chain (1 after this strike).
    put_weights(st::meter_bands, {100, 200, 300, 400});
    put16(1, sf::meter1, 250);
    const std::uint32_t row = st::row::by_chain + 4 * 2 + 16;
    put_weights(row, {100, 100, 100, 100});
    put_weights(st::row::struck + 4 * 2, {100, 100, 100, 100}); // the row of H bit 9
    struct Case {
        std::int16_t draw;
        std::uint32_t flags;
        std::int16_t action;
        std::uint32_t bits;
    };
    for (const Case c : {Case{100, 1, 48, 0x40000}, Case{101, 1, 56, 0x10000}, Case{250, 1, 48, 0x20000},
                         Case{350, 1, 48, 0}, Case{999, 1, 48, 0}, Case{50, 0x201, 56, 0x10000}}) {
        put16(1, sf::action, 1);
        write_u8(slot(1) + sf::hit_chain, 0);
        write_u32(slot(1) + sf::hit_animation, 0);
        ASSERT_TRUE(script_pool({c.draw}));
        land(0, 1, c.flags);
        EXPECT_EQ(action_of(1), c.action) << c.draw;
        EXPECT_EQ(read_u32(slot(1) + sf::hit_animation) & 0x70000u, c.bits) << c.draw;
        EXPECT_EQ(pool_draws(), 1) << c.draw;
    }
}

TEST_F(PlayStrikes, ReactionFlagsDrawTheirChancesInTurn) {
    // 0x20010 draws the 300 chance, then 0x8000 the 500 chance; each passing one means action 56.
    struct Case {
        std::int16_t first, second;
        std::int16_t action;
    };
    for (const Case c : {Case{300, 999, 56}, Case{301, 500, 56}, Case{301, 501, 48}}) {
        put16(1, sf::action, 1);
        write_u32(slot(1) + sf::hit_animation, 0);
        ASSERT_TRUE(script_pool({c.first, c.second}));
        land(0, 1, 0x28010);
        EXPECT_EQ(action_of(1), c.action) << c.first << " " << c.second;
        EXPECT_EQ(pool_draws(), 2);
    }
    // H bit 19 low in the ring: only a new frame counter, the action is kept.
    write_f64(st::low_joint_limit, 10.0);
    put16(1, sf::action, 1);
    put16(1, sf::phase, 0);
    write_u32(slot(1) + sf::hit_animation, 0);
    land(0, 1, 0x80001);
    EXPECT_EQ(action_of(1), 1);
    EXPECT_EQ(s16(1, sf::phase), 4);
    EXPECT_EQ(read_u32(slot(1) + sf::hit_animation) & 0x6000u, 0x2000u);
}

TEST_F(PlayStrikes, InAction79APassingCounterTestStartsThePairedCounter) {
    struct Case {
        std::int16_t move;
        std::int16_t struck, striker;
    };
    // S in action 32 strikes T, who faces it (the facing test leaves T's +0x60 bit 1 clear).
    for (const Case c :
         {Case{20, 111, 112}, Case{219, 143, 144}, Case{85, 143, 144}, Case{174, 114, 115}, Case{5, 109, 110}}) {
        put16(1, sf::action, 79);
        put16(1, sf::work_counter, 2);
        put16(0, sf::action, 32);
        put16(0, mf::index, c.move);
        put_reference_point(0, 0.0f, 0.0f);
        put_reference_point(1, 0.0f, 50.0f);
        put_heading(0, 0);
        put_heading(1, 2048);
        land(0, 1, 0x10);
        EXPECT_EQ(action_of(1), c.struck) << c.move;
        EXPECT_EQ(action_of(0), c.striker) << c.move;
    }
    // A counter count of 3 passes no counter: a strike that is not 0x600 gives action 80.
    put16(1, sf::action, 79);
    put16(1, sf::work_counter, 3);
    put16(0, sf::action, 32);
    land(0, 1, 0x10);
    EXPECT_EQ(action_of(1), 80);
}

TEST_F(PlayStrikes, StruckFacingAwayCountersAloneWithAction113) {
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 0.0f, 50.0f);
    put_heading(0, 0);
    put_heading(1, 0); // T turns its back to S
    put16(0, sf::action, 7);
    put16(1, sf::action, 53);
    run(func_80135A34, {slot(0), slot(1)});
    EXPECT_EQ(u16(1, sf::body_flags) & 2u, 2u);
    EXPECT_EQ(read_u32(slot(1) + sf::hit_flags), 0x10000u);
    EXPECT_EQ(read_u32(slot(1) + sf::hit_animation), 0x800000u);
    // Posture shared (0x08): counter; not shared: no counter.
    put16(0, sf::state_flags, 0x08);
    put16(1, sf::state_flags, 0x10);
    EXPECT_EQ(v0(func_80135504, {slot(1), slot(0)}), 0);
    put16(1, sf::state_flags, 0x08);
    EXPECT_EQ(v0(func_80135504, {slot(1), slot(0)}), 1);
    EXPECT_EQ(action_of(1), 113);
    // The striker named in T's +0x10 is never countered.
    put16(1, sf::action, 53);
    write_u32(slot(1) + sf::pair_mate, 0);
    EXPECT_EQ(v0(func_80135504, {slot(1), slot(0)}), 0);
}

TEST_F(PlayStrikes, FacingTestTurnsTheReferenceHalfRoundForBackwardMoves) {
    // T behind S (at -z) turned away from S: within a quarter turn of the half-turned reference
    // of move 219 and of move 207 with descriptor bit 20, outside it for other moves.
    put_reference_point(0, 0.0f, 0.0f);
    put_reference_point(1, 0.0f, -50.0f);
    put_heading(0, 0);
    put_heading(1, 2048);
    struct Case {
        std::int16_t move;
        std::uint32_t flags;
        bool faces;
    };
    for (const Case c : {Case{219, 0, true}, Case{278, 0, true}, Case{207, 0x100000, true}, Case{207, 0, false},
                         Case{5, 0x100000, false}}) {
        put16(1, sf::body_flags, 0);
        put16(0, mf::index, c.move);
        write_u32(descriptor(0) + 0x1C, c.flags);
        run(func_80135A34, {slot(0), slot(1)});
        EXPECT_EQ((u16(1, sf::body_flags) & 2u) != 0, c.faces) << c.move;
    }
}

} // namespace
