// The progression mode's rankings (start and rebuild, place look-ups, draws, tiers and the next
// stage), its stage match rows and participant lists, and the unlock matches, on a roster where
// CharacterCodeList index i is code 0x100 + i.
#include "support/progression_fixture.h"

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_screen12.h"
#include "tvn2/play/match_words.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

namespace pg = tvn2::menu::progress;
namespace play = tvn2::play;
using namespace tvn2::menu;
using Pair = std::pair<std::uint8_t, std::uint8_t>;

constexpr std::uint32_t row_area = 0x80510000u;

class Progression : public tvn2_test::ProgressionTest {
protected:
    // Singles place p holds index 1 + p, pair p holds (41 + 2p, 42 + 2p).
    void plain_rankings() {
        for (std::uint32_t p = 0; p < pg::singles_places; ++p) {
            write_u8(pg::singles + p, static_cast<std::uint8_t>(1 + p));
        }
        for (std::uint32_t p = 0; p < pg::pair_places; ++p) {
            set_pair(p, {static_cast<std::uint8_t>(41 + 2 * p), static_cast<std::uint8_t>(42 + 2 * p)});
        }
    }
    void set_pair(std::uint32_t p, Pair v) {
        write_u8(pg::pairs + 2 * p, v.first);
        write_u8(pg::pairs + 2 * p + 1, v.second);
    }
    Pair pair(std::uint32_t p) const { return {read_u8(pg::pairs + 2 * p), read_u8(pg::pairs + 2 * p + 1)}; }
    std::uint8_t single(std::uint32_t p) const { return read_u8(pg::singles + p); }
    void set_groups(std::initializer_list<std::array<std::uint8_t, 3>> groups) { // {k, count, first}
        for (const auto& g : groups) {
            write_u8(pg::rank_groups + 2 * g[0], g[1]);
            write_u8(pg::rank_groups + 2 * g[0] + 1, g[2]);
        }
    }
    void mark_single(std::uint32_t j) { set_bit(pg::singles_drawn, j); }
    void mark_pair_byte(std::uint32_t j) { set_bit(pg::pairs_drawn, j); }
    void set_bit(std::uint32_t bits, std::uint32_t j) {
        write_u32(bits + 4 * (j / 16), read_u32(bits + 4 * (j / 16)) | 1u << (j % 16));
    }
    bool single_marked(std::uint32_t j) const {
        return (read_u32(pg::singles_drawn + 4 * (j / 16)) >> (j % 16) & 1u) != 0;
    }
    bool pair_byte_marked(std::uint32_t j) const {
        return (read_u32(pg::pairs_drawn + 4 * (j / 16)) >> (j % 16) & 1u) != 0;
    }
    void character(std::uint8_t x, std::uint8_t partner = 0) {
        write_u16(pg::character, static_cast<std::uint16_t>(code(x)));
        write_u16(pg::partner, static_cast<std::uint16_t>(partner == 0 ? 0 : code(partner)));
    }
    std::uint32_t row(std::uint32_t r) const { return row_area + pg::row_bytes * r; }
    std::uint16_t row_code(std::uint32_t R, std::uint32_t k) const { return read_u16(R + pg::row::codes + 2 * k); }
    std::uint32_t seed() const { return read_u32(tvn2::random_seed); }
};

// --- Starting a progression -----------------------------------------------------------------------

class ProgressionStart : public Progression {
protected:
    // The game data the first start seeds from: the plain rankings and opponents 1-5.
    void SetUp() override {
        Progression::SetUp();
        for (std::uint32_t p = 0; p < pg::singles_places; ++p) {
            write_u8(pg::level_table + 4 * p, static_cast<std::uint8_t>(1 + p));
        }
        for (std::uint32_t p = 0; p < pg::pair_places; ++p) {
            write_u8(pg::pair_seeds + 4 * p, static_cast<std::uint8_t>(41 + 2 * p));
            write_u8(pg::pair_seeds + 4 * p + 1, static_cast<std::uint8_t>(42 + 2 * p));
        }
        write_bytes(pg::seed_opponents, {1, 2, 3, 4, 5});
        write_u8(tvn2::fesave::selected_slot, 2);
    }
    std::int32_t start(std::uint8_t P, std::uint8_t Q) {
        write_u16(tvn2::frontend::shell::setup_entry_table + entry::id, static_cast<std::uint16_t>(code(P)));
        write_u8(tvn2::frontend::shell::setup_entry_table + entry::variant, 3);
        write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes + entry::id,
                  static_cast<std::uint16_t>(code(Q)));
        write_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes + entry::variant, 1);
        return static_cast<std::int32_t>(v0(func_80151DCC));
    }
};

TEST_F(ProgressionStart, TheFirstStartSeedsTheRankingsAndSetsStageOne) {
    write_u8(pg::stage, 30);
    write_u8(pg::results + 2, 5);
    write_u8(pg::singles_results + 6 * 7, 9);
    ASSERT_EQ(start(3, 4), 12);
    // Slot node 2 of screen 12 activated with a chosen slot: the stage choice of stage 1, the
    // choice row focused.
    EXPECT_EQ(read_u16(tvn2::menu::list_flags), 0x0207u);
    EXPECT_EQ(read_u16(record(12) + tvn2::menu::screen::selected), 10u);
    EXPECT_EQ(read_u8(pg::stage), 1);
    EXPECT_EQ(read_u16(pg::stage_panel), 1);
    EXPECT_EQ(read_u8(pg::results + 2), 0);
    EXPECT_EQ(read_u8(pg::singles_results + 6 * 7), 0);
    EXPECT_EQ(read_u16(pg::character), code(3));
    EXPECT_EQ(read_u16(pg::partner), code(4));
    EXPECT_EQ(read_u8(pg::character_byte), 3);
    EXPECT_EQ(read_u8(pg::partner_byte), 1);
    EXPECT_EQ(read_u16(pg::side_a), 0);
    for (std::uint32_t p = 0; p < pg::singles_places; ++p) {
        EXPECT_EQ(single(p), 1 + p) << p;
    }
    EXPECT_EQ(pair(0), Pair(41, 42));
    EXPECT_EQ(pair(9), Pair(3, 4)); // neither in pairs 0-9
    EXPECT_EQ(read_u8(pg::opponents), 1);
    // All flags clear and no recent pick: a flag was picked, and the older picks are 0xFF.
    EXPECT_LT(read_u8(pg::recent_picks), 63);
    EXPECT_EQ(read_u8(pg::recent_picks + 7), 0xFF);
}

TEST_F(ProgressionStart, TheSinglesRankingPutsBothAmongTheFirstTwentyAndDropsTheLocked) {
    character(9); // a stored progression: the stored rankings are rebuilt, not seeded
    for (std::uint32_t p = 0; p < pg::singles_places; ++p) {
        write_u8(pg::singles + p, static_cast<std::uint8_t>(80 - p));
    }
    write_u8(pg::singles + 25, 26);
    lock(31 + 20, 12); // index 51 at place 29, locked
    start(26, 80);     // 26 at place 25; 80 at place 0
    EXPECT_EQ(single(0), 80);
    EXPECT_EQ(single(19), 26);
    EXPECT_EQ(single(18), 80 - 18);
    EXPECT_EQ(single(25), 0);
    EXPECT_EQ(single(29), 0);
    EXPECT_EQ(single(30), 50);
}

TEST_F(ProgressionStart, ThePairRankingIsRebuiltAroundTheCharacterAndPartner) {
    struct Case {
        const char* what;
        std::uint8_t P, Q;
        std::vector<std::pair<std::uint32_t, Pair>> want;
    };
    const Case cases[] = {
        {"pair 3 broken, partner elsewhere", 47, 90, {{3, {47, 90}}, {9, {48, 21}}}},
        {"pair 3 broken, the partner is 21", 47, 21, {{3, {47, 21}}, {9, {48, 26}}}},
        {"pair 3 broken by the partner", 90, 47, {{3, {48, 21}}, {9, {90, 47}}}},
        {"two broken pairs: the character's takes the pair", 44, 53, {{1, {44, 53}}, {6, {43, 54}}}},
        {"two broken pairs: the partner's first", 53, 44, {{1, {43, 54}}, {6, {53, 44}}}},
        {"already paired in either order", 52, 51, {{5, {52, 51}}, {9, {59, 60}}}},
        {"in neither pair", 90, 91, {{8, {57, 58}}, {9, {90, 91}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_u16(pg::character, 0); // a first start: seeded again
        start(c.P, c.Q);
        for (const auto& [p, v] : c.want) {
            EXPECT_EQ(pair(p), v) << p;
        }
        EXPECT_EQ(pair(0), Pair(41, 42));
    }
}

TEST_F(ProgressionStart, LowerPairsTakeAlternatingStandInsAndLoseLockedMembers) {
    lock(70, 20);  // pair 14's second member
    start(63, 66); // pair 11 first, pair 12 second; pair 15 holds (71, 72)
    EXPECT_EQ(pair(9), Pair(63, 66));
    EXPECT_EQ(pair(10), Pair(61, 62));
    EXPECT_EQ(pair(11), Pair(21, 64));
    EXPECT_EQ(pair(12), Pair(65, 26));
    EXPECT_EQ(pair(14), Pair(0, 0));
    EXPECT_EQ(pair(15), Pair(71, 72));
}

TEST_F(ProgressionStart, OpponentSlotsHoldingOneOfThePairTakeItsPair) {
    character(9);
    plain_rankings();
    write_bytes(pg::opponents, {1, 44, 77, 99, 90});
    // Slot 1 (44, 99): the character with another; slot 2 (77, 90): the partner with another.
    start(44, 90);
    EXPECT_EQ(pair(1), Pair(44, 90));
    EXPECT_EQ(read_u8(pg::opponents + 1), 44);
    EXPECT_EQ(read_u8(pg::opponents + 3), 90);
    EXPECT_EQ(read_u8(pg::opponents + 2), 41); // 77 holds no pair: pair 0
    EXPECT_EQ(read_u8(pg::opponents + 4), 42);
}

TEST_F(Progression, TheNewestPickIsALockedFlagNotPickedLately) {
    for (std::uint32_t n = 0; n < 63; ++n) {
        set_flag(n);
    }
    write_bytes(pg::recent_picks, {1, 2, 3, 4, 5, 6, 7, 8});
    call(func_80151B94);
    EXPECT_EQ(read_bytes(pg::recent_picks, 8), (std::vector<std::uint8_t>{0xFF, 1, 2, 3, 4, 5, 6, 7}));
    set_flag(30, false);
    set_flag(40, false);
    write_bytes(pg::recent_picks, {9, 40, 9, 9, 9, 9, 9, 9});
    call(func_80151B94);
    EXPECT_EQ(read_u8(pg::recent_picks), 30);
    EXPECT_EQ(read_u8(pg::recent_picks + 1), 9);
}

// --- Look-ups and draws -----------------------------------------------------------------------------

TEST_F(Progression, PlacesAreFlatOrGroupedAndTheUnrankedAreAtFortyOrEighteen) {
    plain_rankings();
    write_bytes(pg::singles_tiers, {4, 0, 10, 4, 26, 14});
    write_bytes(pg::pair_tiers, {2, 0, 5, 2, 5, 7, 6, 12});
    set_groups({{1, 10, 4}, {9, 5, 2}});
    struct Case {
        std::uint32_t code, flags, want;
    };
    const Case cases[] = {
        {code(1), 2, 0},   {code(4), 0, 3}, {code(5), 0, 0x10}, {code(20), 0, 0x25}, {code(40), 2, 39},
        {code(99), 2, 40}, {0x0777, 2, 40}, {code(48), 3, 3},   {code(47), 1, 0x11}, {code(99), 3, 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(v0(func_80151A08, {c.code, c.flags}), c.want) << std::hex << c.code << " " << c.flags;
    }
    const std::array<std::array<std::uint32_t, 3>, 6> groups = {{
        {5, 0x10, 1},  // place 4 in group 1 (places 4-13)
        {4, 0x10, 0},  // place 3
        {99, 0x10, 0}, // unranked: place 40
        {46, 0x90, 1}, // pair 2 in group 9 (pairs 2-6)
        {99, 0x90, 0}, // unranked: pair 18
        {5, 0x90, 0},  // not in the pair ranking
    }};
    for (const auto& [x, g, want] : groups) {
        EXPECT_EQ(v0(func_80153B7C, {x, g}), want) << x << " " << std::hex << g;
    }
}

TEST_F(Progression, DrawsTakeTheNextGroupOfTheirOwnTableOnly) {
    plain_rankings();
    set_groups({{1, 3, 0}, {2, 2, 3}, {3, 0, 0}, {7, 2, 30}, {8, 1, 10}, {15, 1, 16}});
    for (std::uint32_t j = 0; j < 3; ++j) {
        mark_single(j);
    }
    const std::uint32_t r = v0(func_80152530, {0x10});
    EXPECT_TRUE(r == 4 || r == 5) << r; // group 1 is used up: group 2's places 3 and 4
    mark_single(3);
    mark_single(4);
    EXPECT_EQ(v0(func_80152530, {0x10}), 0u); // then group 3, whose count is 0
    mark_single(30);
    mark_single(31);
    EXPECT_EQ(v0(func_80152530, {0x70}), 0u); // group 7 is the last singles group: not pair group 8
    mark_pair_byte(32);
    EXPECT_EQ(v0(func_80152530, {0xF0}), 0u); // group 15 ends the table
    EXPECT_EQ(v0(func_80152530, {0x80}), 62u << 8 | 61u);
}

TEST_F(Progression, ADrawnPairIsStoredFirstMemberFirstAndBothMarked) {
    plain_rankings();
    set_groups({{8, 1, 5}});
    const std::uint32_t dst = 0x80520000u;
    call(func_80152910, {dst, 0x80});
    EXPECT_EQ(read_u16(dst), code(51));
    EXPECT_EQ(read_u16(dst + 2), code(52));
    EXPECT_TRUE(pair_byte_marked(10));
    EXPECT_TRUE(pair_byte_marked(11));
    EXPECT_FALSE(single_marked(10));
    set_groups({{2, 1, 7}});
    call(func_80152910, {dst, 0x20});
    EXPECT_EQ(read_u16(dst), code(8));
    EXPECT_TRUE(single_marked(7));
}

TEST_F(Progression, ATopPlaceIsWeightedAndAcceptedOnlyWhenUndrawnAndNotTheSlotsOwn) {
    plain_rankings();
    // Weights 0, 0, 100: a draw of 0 gives place 0, any other place 2 (pairs alike).
    write_u16(pg::level_table + 4 * 2 + 2, 100);
    write_u16(pg::pair_seeds + 4 * 2 + 2, 100);
    mark_single(0);
    EXPECT_EQ(v0(func_80152C84, {0}), 2u);
    mark_pair_byte(0);
    write_u8(pg::opponents + 1, 45); // slot 1's own first member is pair 2's first
    const std::uint32_t before = seed();
    EXPECT_EQ(v0(func_80152C84, {1}), 0u); // nothing acceptable: 0, without a draw
    EXPECT_EQ(seed(), before);
    mark_single(2);
    EXPECT_EQ(v0(func_80152C84, {0}), 0u);
    // Weights 30 on places 2 and 4: the draws go on until one of them is accepted.
    write_u16(pg::level_table + 4 * 2 + 2, 30);
    write_u16(pg::level_table + 4 * 4 + 2, 30);
    mark_single(5); // the weights' remainder (draws above 60) goes to place 5
    EXPECT_EQ(v0(func_80152C84, {0}), 4u);
}

TEST_F(Progression, StageConditions) {
    struct Case {
        std::uint8_t stage;
        std::uint32_t kind;
        std::uint32_t result_index;
        std::uint16_t counter;
        std::uint32_t want;
    };
    character(45); // pair 2: place 2
    plain_rankings();
    const Case cases[] = {
        {40, 0, 3, 0, 1},  {43, 0, 0, 0, 1},  {40, 0, 0, 0, 0},  {21, 1, 4, 0, 1},  {39, 1, 9, 80, 1},
        {39, 1, 9, 79, 0}, {14, 2, 9, 70, 1}, {14, 2, 9, 69, 0}, {15, 2, 9, 99, 0},
    };
    for (const Case& c : cases) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            write_u8(pg::results + k, k == c.result_index ? 5 : 0);
        }
        write_u8(pg::stage, c.stage);
        write_u16(pg::counter, c.counter);
        EXPECT_EQ(v0(func_80152B84, {c.kind}), c.want) << int(c.stage) << " " << c.kind;
    }
    set_pair(2, {1, 2}); // the character's pair now at place 5
    set_pair(5, {45, 46});
    write_u8(pg::stage, 39);
    write_u16(pg::counter, 500);
    EXPECT_EQ(v0(func_80152B84, {1}), 0u);
}

// --- Stage rows ---------------------------------------------------------------------------------------

TEST_F(Progression, OpponentSlotRowsAndTheSlotNumberZero) {
    plain_rankings();
    character(9);
    write_u16(pg::level_table + 4 * 1 + 2, 100); // top place 1
    write_u16(pg::pair_seeds + 4 * 3 + 2, 100);  // top pair 3
    write_bytes(pg::opponents, {9, 43, 55, 44, 56});
    mark_single(0); // draws of 0 give the places 0: taken
    mark_pair_byte(0);
    // Slot 0 holds the character itself: a weighted top place.
    write_u8(row(0) + pg::row::flags, 0x10);
    call(func_80152FC0, {row(0), 0});
    EXPECT_EQ(row_code(row(0), 0), code(9));
    EXPECT_EQ(row_code(row(0), 1), code(2));
    EXPECT_TRUE(single_marked(1));
    // Pair slot 2: its members against top pair 3.
    write_u8(row(1) + pg::row::flags, 0x30);
    call(func_80152FC0, {row(1), 0});
    EXPECT_EQ(row_code(row(1), 0), code(55));
    EXPECT_EQ(row_code(row(1), 1), code(56));
    EXPECT_EQ(row_code(row(1), 2), code(47));
    EXPECT_EQ(row_code(row(1), 3), code(48));
    // Slot number 0 names no slot: the row stays as it is.
    write_u8(row(2) + pg::row::flags, 0x0F);
    write_u16(row(2) + pg::row::codes, 0x1234);
    const std::uint32_t before = seed();
    call(func_80152FC0, {row(2), 0});
    EXPECT_EQ(row_code(row(2), 0), 0x1234);
    EXPECT_EQ(row_code(row(2), 1), 0);
    EXPECT_EQ(seed(), before);
}

TEST_F(Progression, SidesOfTheCurrentMatchSkipAnUnrankedPair) {
    plain_rankings();
    write_u16(pg::side_a, static_cast<std::uint16_t>(code(46)));
    write_u16(pg::side_b, static_cast<std::uint16_t>(code(99)));
    write_u8(row(0) + pg::row::flags, 1);
    write_u16(row(0) + pg::row::codes + 4, 0x4444);
    call(func_80153670, {row(0)});
    EXPECT_EQ(row_code(row(0), 0), code(45));
    EXPECT_EQ(row_code(row(0), 1), code(46));
    EXPECT_EQ(row_code(row(0), 2), 0x4444); // the second side is in no pair: nothing for it
    EXPECT_TRUE(pair_byte_marked(4));
    EXPECT_TRUE(pair_byte_marked(5));
    EXPECT_EQ(read_u32(pg::pairs_drawn) & ~0x30u, 0u);
    write_u8(row(1) + pg::row::flags, 0);
    call(func_80153670, {row(1)});
    EXPECT_EQ(row_code(row(1), 0), code(46));
    EXPECT_EQ(row_code(row(1), 1), code(99));
}

TEST_F(Progression, TheCurrentMatchGoesToTheSetUpEntries) {
    plain_rankings();
    character(45, 46);
    write_u8(pg::character_byte, 2);
    write_u8(pg::partner_byte, 1);
    write_u16(pg::side_a, static_cast<std::uint16_t>(code(46)));
    write_u16(pg::side_b, static_cast<std::uint16_t>(code(50)));
    write_u16(tvn2::frontend::shell::mode_half, 0x21);
    call(func_801534FC);
    const std::array<std::pair<std::uint32_t, std::uint8_t>, 4> want = {
        {{code(45), 0x12}, {code(46), 0x21}, {code(49), 0}, {code(50), 0}}};
    for (std::uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i + entry::id), want[i].first)
            << i;
        EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * i + entry::variant),
                  want[i].second)
            << i;
    }
    // An unranked side is skipped: its entries keep what they hold.
    write_u16(pg::side_b, static_cast<std::uint16_t>(code(99)));
    write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 2 + entry::id, 0x777);
    call(func_801534FC);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 2 + entry::id), 0x777);
    write_u16(tvn2::frontend::shell::mode_half, 0x01);
    call(func_801534FC);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + entry::id), code(46));
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + entry::variant), 0x21);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes + entry::id), code(99));
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes + entry::variant), 0);
}

TEST_F(Progression, AGroupRowTakesTheCharacterAgainstADrawFromItsGroup) {
    plain_rankings();
    character(5, 6);
    write_u32(pg::stage_flags + 4 * 7, pg::singles_stage);
    write_u8(pg::stage, 7);
    set_groups({{0, 4, 0}, {1, 4, 4}, {5, 2, 20}});
    const std::uint32_t groups = 0x80520000u;
    for (std::uint32_t r = 0; r < 10; ++r) {
        write_u16(groups + 2 * r, 0xFFFF);
    }
    const auto row_at = [](std::uint32_t r) { return tvn2::fesave::entry_records + pg::row_bytes * r; };
    // Rows 3 (group 0) and 7 (group 1, which holds the character's place 4): row 7 first.
    write_u16(groups + 2 * 3, 0x00);
    write_u16(groups + 2 * 7, 0x10);
    EXPECT_EQ(v0(func_80153C80, {0, groups}), 7u);
    EXPECT_EQ(row_code(row_at(7), 0), code(5));
    const std::uint16_t drawn = row_code(row_at(7), 1);
    EXPECT_TRUE(drawn >= code(5) && drawn <= code(8)) << std::hex << drawn;
    // Row 7 used: no group holds the character, so the second pass takes row 3 (bit 7: group 5).
    write_u8(row_at(3) + pg::row::flags, 0x80);
    EXPECT_EQ(v0(func_80153C80, {1u << 7, groups}), 3u);
    const std::uint16_t fixed = row_code(row_at(3), 1);
    EXPECT_TRUE(fixed == code(21) || fixed == code(22)) << std::hex << fixed;
    // A pairs row or a row with its own condition does not fit a singles stage.
    write_u8(row_at(3) + pg::row::flags, 0x01);
    EXPECT_EQ(v0(func_80153C80, {1u << 7, groups}), 0xFFFFFFFFu);
    write_u8(row_at(3) + pg::row::flags, 0x08);
    EXPECT_EQ(v0(func_80153C80, {1u << 7, groups}), 0xFFFFFFFFu);
}

// A group row's first draw goes to the row's first participant (+0x12), as its second goes to
// the second (+0x14): the row's first bytes (its record kind and number) keep what they hold.
TEST_F(Progression, AStageRowsFirstDrawIsItsFirstParticipant) {
    namespace s12 = tvn2::menu::screen12;
    plain_rankings();
    set_groups({{2, 2, 7}});
    const std::uint32_t r0 = tvn2::fesave::entry_records;
    write_u16(s12::templates, 0x20); // row 0 draws from group 2; rows 1-9 empty
    for (std::uint32_t j = 1; j < 10; ++j) {
        write_u16(s12::templates + 2 * j, 0xFFFF);
    }
    // Only pass 7's criterion fits row 0's flags 0x02.
    for (std::uint32_t p = 0; p < 10; ++p) {
        write_u8(s12::pass_criteria + p, p == 7 ? 0x02 : p == 5 || p == 6 ? 0x81 : 0x78);
    }
    write_u8(r0 + pg::row::flags, 0x02);
    write_u8(r0, 0xAB);
    write_u8(r0 + 1, 0xCD);
    call(func_80154A3C, {0});
    EXPECT_EQ(read_u8(r0), 0xABu);
    EXPECT_EQ(read_u8(r0 + 1), 0xCDu);
    const std::set<std::uint16_t> drawn = {row_code(r0, 0), row_code(r0, 1)};
    EXPECT_EQ(drawn,
              (std::set<std::uint16_t>{static_cast<std::uint16_t>(code(8)), static_cast<std::uint16_t>(code(9))}));
}

TEST_F(Progression, ABracketTakesTheTopPlacesThenDrawnLowerOnesAndEmptyRowsHoldZero) {
    plain_rankings();
    write_u8(row(0) + pg::row::flags, 0x10);
    EXPECT_EQ(v0(func_801544B0, {row(0), 0}), 8u);
    for (std::uint32_t r = 0; r < 6; ++r) {
        EXPECT_EQ(row_code(row(r), 0), code(1 + r)) << r;
    }
    const std::uint16_t a = row_code(row(6), 0), b = row_code(row(7), 0);
    EXPECT_NE(a, b);
    for (const std::uint16_t c : {a, b}) {
        EXPECT_TRUE(c >= code(21) && c <= code(40)) << std::hex << c;
    }
    EXPECT_EQ(read_u32(pg::singles_drawn), 0u); // nothing is marked
    // Four top places and one lower place left: rows 5-7 hold 0.
    for (std::uint32_t p = 20; p < 40; ++p) {
        write_u8(pg::singles + p, p == 33 ? 34 : 0);
    }
    write_u8(row(0) + pg::row::flags, 0);
    call(func_801544B0, {row(0), 0});
    EXPECT_EQ(row_code(row(3), 0), code(4));
    EXPECT_EQ(row_code(row(4), 0), code(34));
    EXPECT_EQ(row_code(row(5), 0), 0);
    EXPECT_EQ(row_code(row(7), 0), 0);
    // The copy marks the character's entry.
    character(4);
    write_u8(row(3) + pg::row::controls, 2);
    call(func_801544B0, {row(0), 1});
    EXPECT_EQ(read_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 3 + entry::id), code(4));
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 3 + entry::variant), 2);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 3 + entry::byte3), 1);
    EXPECT_EQ(read_u8(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 2 + entry::byte3), 0);
}

TEST_F(Progression, TheCrowdMatchFillsItsSlotsAndTheGuestWhileLocked) {
    plain_rankings();
    character(19, 20); // places 18 and 19
    write_u8(pg::character_byte, 2);
    std::vector<std::uint8_t> slots;
    for (std::uint8_t k = 1; k <= 23; ++k) {
        if (k != 5 && (k < 1 || k > 4)) {
            slots.push_back(k);
        }
    }
    slots.push_back(0);
    write_bytes(pg::crowd_slots, slots); // W6-W23 from places 17 down to 0
    write_bytes(pg::crowd_drawn_slots, {1, 2, 3, 4});
    lock(90, 40);
    write_u16(roster_records + 0x20 * 90, pg::crowd_guest);
    call(func_80154184, {row(0), 1});
    EXPECT_EQ(read_u32(play::slot_codes), code(19));
    EXPECT_EQ(read_u16(tvn2::active_ids + 2 * 5), code(20));
    EXPECT_EQ(read_u16(tvn2::active_ids + 2 * 6), code(18)); // place 17
    EXPECT_EQ(read_u16(tvn2::active_ids + 2 * 23), code(1)); // place 0
    std::set<std::uint32_t> drawn;
    for (std::uint32_t k = 1; k <= 4; ++k) {
        drawn.insert(read_u16(tvn2::active_ids + 2 * k));
    }
    EXPECT_EQ(drawn.size(), 4u);
    for (const std::uint32_t c : drawn) {
        EXPECT_TRUE(c >= code(21) && c <= code(40)) << std::hex << c;
    }
    EXPECT_EQ(read_u16(tvn2::active_ids + 2 * 24), pg::crowd_guest);
    EXPECT_EQ(read_u8(tvn2::active_variants), 2);
    EXPECT_EQ(read_u32(play::slot_controllers), 1u);
    EXPECT_EQ(read_u32(play::slot_controllers + 4), 0u);
    EXPECT_EQ(row_code(row(0), 1), read_u16(tvn2::active_ids + 2));
    EXPECT_EQ(read_u8(row(0) + pg::row::controls), 0x12);
    EXPECT_EQ(read_u8(pg::results + 2), 3);
    set_flag(40); // the guest unlocked
    call(func_80154184, {row(0), 0});
    EXPECT_EQ(read_u16(tvn2::active_ids + 2 * 24), 0);
}

// --- Tiers and the next stage ----------------------------------------------------------------------

TEST_F(Progression, TiersSortByWinsThenTheOtherCountsAndMovesCrossThem) {
    plain_rankings();
    character(3);
    write_bytes(pg::singles_tiers, {2, 0, 2, 2, 36, 4});
    write_bytes(pg::pair_tiers, {1, 0, 17, 1, 0, 0, 0, 0});
    const auto result = [this](std::uint32_t base, std::uint32_t p, std::uint8_t w, std::uint8_t l, std::uint8_t d) {
        write_bytes(base + 6 * p, {w, l, d});
    };
    result(pg::singles_results, 0, 1, 0, 0);
    result(pg::singles_results, 1, 2, 0, 0); // more wins: before place 0
    result(pg::singles_results, 2, 1, 3, 0);
    result(pg::singles_results, 3, 0, 0, 0);
    write_bytes(pg::pairs + 2 * 1, {4, 99}); // index 4 (place 3) adds pair 1's three wins
    result(pg::pairs_results, 1, 3, 0, 0);
    write_bytes(pg::singles_moves, {0xFF});
    call(func_80155D68, {0});
    EXPECT_EQ(single(0), 2);
    EXPECT_EQ(single(1), 1);
    EXPECT_EQ(read_u8(pg::singles_results + 6 * 0), 2);
    EXPECT_EQ(single(2), 4);
    EXPECT_EQ(single(3), 3);
    EXPECT_EQ(read_u8(pg::singles_results + 6 * 2), 0); // the pair's wins are not copied in
    EXPECT_EQ(read_u8(pg::own_singles), 1);             // the character (index 3) is at place 3
    EXPECT_EQ(read_u8(pg::own_singles + 1), 3);
    // Moves exchange places across tiers; a move past the ranking is left out.
    write_bytes(pg::singles_moves, {0, 3, 41, 1, 0xFF});
    call(func_80155D68, {1});
    EXPECT_EQ(single(0), 3);
    EXPECT_EQ(single(3), 2);
    EXPECT_EQ(read_u8(pg::own_singles + 1), 3);
    EXPECT_EQ(read_u8(pg::singles_results + 6 * 0 + 1), 3);
}

TEST_F(Progression, ASinglesPlaceInNoPairAddsNoRecord) {
    plain_rankings(); // indexes 1 and 2 are in no pair
    write_bytes(pg::singles_tiers, {2, 0, 0, 0, 0, 0});
    write_bytes(pg::pair_tiers, {0, 0, 0, 0, 0, 0, 0, 0});
    write_bytes(pg::singles_results + 6, {0, 0, 1}); // place 1: a draw, so it goes first
    write_bytes(pg::own_singles, {3, 0, 0});         // the record past the 18 pairs
    call(func_80155D68, {0});
    EXPECT_EQ(single(0), 2); // with the own record added both would have wins and the ratio would decide
    EXPECT_EQ(single(1), 1);
}

TEST_F(Progression, TheNextStageSkipsWhereTheCharactersPlaceIsTooLow) {
    plain_rankings();
    character(5); // singles place 4; pairs: not ranked (18) until placed
    struct Case {
        std::uint8_t stage;
        Pair at_pair_4; // pair 4's members
        std::uint8_t flag_d6;
        std::uint32_t want;
        std::uint32_t flag; // the result byte set to 1, 5 none
    };
    const Case cases[] = {
        {18, {1, 2}, 0, 20, 4}, // not in the pair ranking: place 18
        {18, {5, 2}, 0, 20, 4}, // pair place 4
        {25, {5, 2}, 0, 26, 5}, // pair place 4 < 6
        {33, {1, 2}, 0, 35, 3}, // singles place 4
        {40, {1, 2}, 0, 41, 5}, // singles place 4 < 6
        {42, {1, 2}, 0, 44, 5}, // stage 43 passed over
        {42, {1, 2}, 5, 43, 5},
    };
    for (const Case& c : cases) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            write_u8(pg::results + k, 0);
        }
        write_u8(pg::results, c.flag_d6);
        set_pair(4, c.at_pair_4);
        write_u8(pg::stage, c.stage);
        EXPECT_EQ(v0(func_80157F30), c.want) << int(c.stage);
        for (std::uint32_t k = 1; k < 5; ++k) {
            EXPECT_EQ(read_u8(pg::results + k), k == c.flag ? 1 : 0) << int(c.stage) << " " << k;
        }
    }
    set_pair(0, {5, 6}); // pair place 0
    write_u8(pg::stage, 18);
    EXPECT_EQ(v0(func_80157F30), 19u);
}

// --- Unlock matches -----------------------------------------------------------------------------------

TEST_F(Progression, TheUnlockMatchEntryOfSlotZero) {
    EXPECT_EQ(v0(func_801577C4), 0u); // an empty table
    write_bytes(pg::unlock_matches, {3, 10, 11, 0, 4, 12, 0, 1, 0, 0, 0, 0});
    write_u32(play::slot_codes, code(12));
    EXPECT_EQ(v0(func_801577C4), pg::unlock_matches + 4);
    write_u32(play::slot_codes, code(13));
    EXPECT_EQ(v0(func_801577C4), 0u);
}

TEST_F(Progression, AnUnlockMatchSetsUpTheFormatAndTheSlots) {
    for (std::uint32_t l = 0; l < 5; ++l) { // screen 17's rule row lists, which the set-up lays out: empty
        write_u32(tvn2::menu::match::rule_list_pointers + 4 * l, 0x80520000u);
    }
    write_bytes(pg::unlock_matches, {3, 10, 11, 0x21, 4, 12, 0, 0x30, 0, 0, 0, 0});
    character(7, 8);
    write_u8(pg::character_byte, 6);
    write_u8(pg::partner_byte, 5);
    write_u16(tvn2::frontend::shell::mode_half, 0x0041);
    call(func_8015782C, {3});
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half) & 0x20F1u, 0x2021u);
    EXPECT_EQ(read_u32(play::slot_codes), code(10));
    EXPECT_EQ(read_u32(play::slot_codes + 4), code(11));
    EXPECT_EQ(read_u32(play::slot_codes + 8), code(7));
    EXPECT_EQ(read_u32(play::slot_codes + 12), code(8));
    EXPECT_EQ(read_u32(play::slot_variants + 8), 2u);
    EXPECT_EQ(read_u32(play::slot_variants + 12), 1u);
    EXPECT_EQ(read_u32(play::slot_controllers), 0u);
    EXPECT_EQ(read_u32(play::slot_controllers + 8), 1u);
    write_u16(tvn2::frontend::shell::mode_half, 0x0021);
    call(func_8015782C, {4});
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half) & 0x20F0u, 0x2010u);
    EXPECT_EQ(read_u32(play::slot_codes), code(12));
    EXPECT_EQ(read_u32(play::slot_codes + 4), code(7));
    EXPECT_EQ(read_u32(play::slot_controllers + 4), 1u);
    // A flag the table does not name sets nothing up.
    write_u16(tvn2::frontend::shell::mode_half, 0x0001);
    call(func_8015782C, {5});
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x0001);
}

TEST_F(Progression, RowFlagTests) {
    character(9);
    struct Case {
        std::uint32_t flag;
        std::uint32_t met; // the result byte at 5, or 9 none
        std::uint32_t want;
    };
    const Case cases[] = {
        {0x00, 9, 0}, {0x02, 2, 0x02}, {0x02, 9, 0}, {0x09, 1, 0x09}, {0x08, 1, 0},        {0x41, 4, 0x41},
        {0x40, 4, 0}, {0x60, 9, 0},    {0x20, 9, 0}, {0x10, 9, 0},    {0x20 | 0x04, 9, 0}, {0x30 | 0x04, 9, 0x34},
    };
    write_bytes(pg::opponents, {1, 2, 9, 4, 5}); // slot 2's first member is the character
    for (const Case& c : cases) {
        for (std::uint32_t k = 0; k < 5; ++k) {
            write_u8(pg::results + k, k == c.met ? 5 : 0);
        }
        EXPECT_EQ(v0(func_8015821C, {c.flag}), c.want) << std::hex << c.flag;
    }
    EXPECT_EQ(v0(func_8015821C, {0x30}), 0x30u);
}

TEST_F(Progression, ANewProgressionClearsTheRecordAndTheRows) {
    write_u8(pg::stage, 12);
    write_u8(pg::recent_picks + 7, 9);
    write_u8(tvn2::fesave::entry_records + pg::rows_bytes - 1, 7);
    write_u8(tvn2::fesave::entry_records + pg::rows_bytes, 7);
    write_u16(pg::stage_panel, 2);
    write_u16(tvn2::menu::list_flags, 0x0207);
    EXPECT_EQ(v0(func_80157EEC), 0xFFFFFFFFu); // the stage panel closed (code 0x638): no answer
    EXPECT_EQ(read_u16(pg::stage_panel), 0u);
    EXPECT_EQ(read_u16(tvn2::menu::list_flags), 0u);
    EXPECT_EQ(read_u8(pg::stage), 0);
    EXPECT_EQ(read_u8(pg::recent_picks + 7), 0);
    EXPECT_EQ(read_u8(tvn2::fesave::entry_records + pg::rows_bytes - 1), 0);
    EXPECT_EQ(read_u8(tvn2::fesave::entry_records + pg::rows_bytes), 7);
}

} // namespace
