// The headless computer match, a few seeds through the real match flow from its reset: every
// frame keeps each participant's meters, related slot words and position in range and each slot's
// command on the handler its id names, and no participant moves farther than its steps take it;
// every match that reaches its result display has been
// ended by an end-of-match rule and recorded. The long run of many seeds is tvn2_ai_match_soak.
#include "tvn2_testing/computer_match.h"

#include "tvn2/game_functions.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>

namespace {

namespace mr = tvn2::play::match;

// The action handlers are counted by their routines' vrams: 0x800F3F64 is func_800F3F64.

// The kinds an end check records, and the decision on time.
constexpr std::uint32_t decisive_kinds = 0x400u | 0x1000u | 0x2000u | 0x8000u | 0x10000u | 0x800000u;
constexpr std::uint32_t time_decision = 0x4000u;

// A limit of three minutes at 30 frames a second, with the placement, the opening and the result
// display around it: every seed sees at least one match end.
constexpr int frames_per_seed = 6400;
// Farther than a participant's own steps take it in one frame (a run moves it 8, a strike's push
// about 30).
constexpr float jump_limit = 40.0f;

class ComputerMatchSoak : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(ComputerMatchSoak, MatchesStayInTheRingAndEndByARecordedRule) {
    tvn2_testing::ComputerMatch match;
    match.start(GetParam());
    float x[4] = {}, z[4] = {};
    bool was_in_play = false;
    for (int f = 1; f <= frames_per_seed; ++f) {
        match.frame();
        const std::string breach = match.breach();
        ASSERT_TRUE(breach.empty()) << "frame " << f << ": " << breach;
        // From frame to frame of play a participant moves by its steps, the curved approaches of
        // the grapples and the positioning pairs among them: never as far as from the middle of
        // the ring to its side.
        const bool in_play = match.flow_state() == 2;
        for (std::uint32_t k = 0; k < 4; ++k) {
            const float nx = match.position_of(k, 0), nz = match.position_of(k, 2);
            const std::int16_t action = match.action_of(k);
            if (was_in_play && in_play) {
                ASSERT_LE(std::hypot(nx - x[k], nz - z[k]), jump_limit)
                    << "frame " << f << ": slot " << k << " in action " << action << " to (" << nx << ", " << nz << ")";
            }
            x[k] = nx;
            z[k] = nz;
        }
        was_in_play = in_play;
    }
    ASSERT_FALSE(match.endings().empty()) << "no match reached its result";
    for (const tvn2_testing::MatchEnding& e : match.endings()) {
        EXPECT_NE(e.result_flags & (decisive_kinds | time_decision), 0u) << std::hex << e.result_flags;
        EXPECT_GE(e.entries, 1u);
        EXPECT_LE(60 * e.minutes + e.seconds, 180) << "past the longest time limit";
    }
    // The commands' handlers and the bound action handlers ran: standing (1) and the idle
    // command's decision at the least; strikes landed (the struck reaction ran).
    EXPECT_GT(match.handler_runs(0x800F3F64u), 0u);
    EXPECT_GT(match.handler_runs(0x80137F50u), 0u) << "no strike landed";
    EXPECT_GT(tvn2_testing::command_handler_runs(tvn2_testing::idle_command_handler), 0u);
    match.finish();
}

INSTANTIATE_TEST_SUITE_P(Seeds, ComputerMatchSoak, ::testing::Values(1u, 7u, 12u));

// A strike that makes its target fall ends the reaction lying: the participant goes into the down
// action and gets up through action 82, the held-button window (seed 11 is a match in which a fall
// happens within the frames).
TEST(ComputerMatchFalls, AFallenParticipantGoesDownAndRises) {
    tvn2_testing::ComputerMatch match;
    match.start(11);
    for (int f = 1; f <= frames_per_seed; ++f) {
        match.frame();
    }
    EXPECT_GT(match.handler_runs(0x800F5C34u), 0u) << "nobody went down";
    EXPECT_GT(match.handler_runs(0x8014FDB0u), 0u) << "nobody rose";
    match.finish();
}

// Matches that a rule decides before time: the action that leaves the reason runs, and the end
// check records a decided result of that kind. Seed 17 plays matches of two in which one down is
// out (the down action, 800F5C34); seed 5 a match whose counted action (800F51F8) runs out; seed
// 7 one for points, in which the counted action takes the last point (such an ending records
// 0x8000 beside 0x800000). Seeds 10 and 1 play grapples that turn into holds: in the hold that may
// be given up (held side 80147B20) a held participant gives up (0x1000, seed 10), and in the
// counted hold (held side 8012705C) one is held to the count of three (0x2000, seed 1).
struct DecidedBy {
    std::uint32_t seed;
    std::uint32_t kind;
    std::uint32_t absent; // a kind that must not be recorded with it
    std::uint32_t handler;
};

class ComputerMatchDecided : public ::testing::TestWithParam<DecidedBy> {};

TEST_P(ComputerMatchDecided, ARuleDecidesTheMatch) {
    const DecidedBy c = GetParam();
    tvn2_testing::ComputerMatch match;
    match.start(c.seed);
    bool decided = false;
    for (int f = 1; f <= 20000 && !decided; ++f) {
        match.frame();
        ASSERT_TRUE(match.breach().empty()) << "frame " << f << ": " << match.breach();
        for (const tvn2_testing::MatchEnding& e : match.endings()) {
            if ((e.result_flags & c.kind) != 0 && (e.result_flags & c.absent) == 0) {
                EXPECT_NE(e.result_flags & 0x100000u, 0u) << std::hex << e.result_flags << ": not decided";
                EXPECT_GE(e.entries, 1u);
                decided = true;
            }
        }
    }
    EXPECT_TRUE(decided) << std::hex << c.kind;
    EXPECT_GT(match.handler_runs(c.handler), 0u);
    match.finish();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ComputerMatchDecided,
                         ::testing::Values(DecidedBy{17, 0x10000u, 0, 0x800F5C34u},
                                           DecidedBy{5, 0x8000u, 0x800000u, 0x800F51F8u},
                                           DecidedBy{7, 0x800000u, 0, 0x800F51F8u},
                                           DecidedBy{10, 0x1000u, 0, 0x80147B20u},
                                           DecidedBy{1, 0x2000u, 0, 0x8012705Cu}));

// A grapple from behind binds the lock move, whose doer animation ends in the locking posture: the
// grapple's landing locks the pair, so that the doer goes straight from the grapple (57, or 73 on
// the same handler) into the holder's action 84 and its opponent into the held action 85, and
// both hold handlers run. Before the lock move no synthetic animation ended in that posture and
// 84/85 never ran in computer play. The holder then carries the held participant (136/137), the
// follow-up its press list asks for, which no computer participant reached before either.
using Actions = std::array<std::int32_t, 4>;

// Plays up to 20,000 frames until `found(k, before, frame)` holds for a participant k, `before`
// the actions before that frame; false when none does (or a frame breaches the match's bounds).
template <typename Found> bool play_until(tvn2_testing::ComputerMatch& match, Found found) {
    Actions before{};
    for (int f = 1; f <= 20000; ++f) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            before[k] = match.action_of(k);
        }
        match.frame();
        if (!match.breach().empty()) {
            ADD_FAILURE() << "frame " << f << ": " << match.breach();
            return false;
        }
        for (std::uint32_t k = 0; k < 4; ++k) {
            if (found(k, before, f)) {
                return true;
            }
        }
    }
    return false;
}

TEST(ComputerMatchLock, AGrappleFromBehindLocksThePairIntoTheHoldAndTheHolderCarries) {
    tvn2_testing::ComputerMatch match;
    match.start(6); // a seed whose grapples from behind come within its first matches
    const bool locked = play_until(match, [&](std::uint32_t k, const Actions& before, int f) {
        if (match.action_of(k) != 84 || before[k] == 84) {
            return false;
        }
        EXPECT_TRUE(before[k] == 57 || before[k] == 73) << "frame " << f << ": from action " << before[k];
        bool held = false;
        for (std::uint32_t j = 0; j < 4; ++j) {
            held = held || (j != k && match.action_of(j) == 85);
        }
        EXPECT_TRUE(held) << "frame " << f;
        return true;
    });
    ASSERT_TRUE(locked);
    for (int f = 0; f < 10; ++f) {
        match.frame();
    }
    EXPECT_GT(match.handler_runs(0x8013A80Cu), 0u); // holder
    EXPECT_GT(match.handler_runs(0x8013AD34u), 0u); // held participant
    // The holder from behind presses L from its press list, and the follow-up selection carries
    // the held participant: the holder goes from 84 into the carry 136, the held one into 137.
    const bool carried = play_until(match, [&](std::uint32_t k, const Actions& before, int f) {
        if (before[k] != 84 || match.action_of(k) != 136) {
            return false;
        }
        bool held = false;
        for (std::uint32_t j = 0; j < 4; ++j) {
            held = held || (j != k && before[j] == 85 && match.action_of(j) == 137);
        }
        EXPECT_TRUE(held) << "frame " << f;
        return true;
    });
    EXPECT_TRUE(carried);
    match.finish();
}

// A computer match under way into which a test starts actions as their starters do.
class StartedMatch : public tvn2_testing::ComputerMatch {
public:
    tvn2::play::SlotView at(std::uint32_t k) const { return slot(k); }
    void put16(std::uint32_t k, tvn2::play::SlotField<2> field, std::uint32_t v) {
        write_u16(slot(k) + field, static_cast<std::uint16_t>(v));
    }
    void put32(std::uint32_t k, tvn2::play::SlotField<4> field, std::uint32_t v) { write_u32(slot(k) + field, v); }
    std::uint32_t get16(std::uint32_t k, tvn2::play::SlotField<2> field) { return read_u16(slot(k) + field); }
    void call(NativeFunction fn, std::initializer_list<tvn2::ArgWord> args) { run(fn, args); }
    void enter(std::uint32_t k, std::uint32_t id) { call(func_800F8F34, {slot(k), id}); }
    // Slot a leads the pair id / id + 1 against slot b, with `seize` added to its seize word.
    void pair(std::uint32_t id, std::uint32_t seize = 0) {
        write_u32(slot(0) + tvn2::play::slot_field::flag_word,
                  read_u32(slot(0) + tvn2::play::slot_field::flag_word) | seize);
        call(func_800F9090, {slot(0), id, slot(1), id + 1});
    }
    using ActionHarness::handler_runs;
};

// Actions that computer play seldom or never starts, started in a match in play the way their
// starters start them: a pair bound by the pair routine, or one participant with the side its
// starter stores in +0x84 (and, for 30, the striker it was linked to). Each ends within a few
// hundred frames, and no frame breaches the match's bounds.
struct Forced {
    std::int16_t first, second; // second -1: the first participant alone
    std::int16_t side;          // +0x84 of the first (23: a code left there by another action)
};

class ComputerMatchForced : public ::testing::TestWithParam<Forced> {};

TEST_P(ComputerMatchForced, AStartedActionEndsInsideTheRing) {
    const Forced c = GetParam();
    namespace sf = tvn2::play::slot_field;
    for (const std::uint32_t seed : {1u, 6u}) {
        StartedMatch match;
        match.start(seed);
        // Into play, until both stand.
        for (int f = 0; f < 20000 && !(match.flow_state() == 2 && match.action_of(0) == 1 && match.action_of(1) == 1);
             ++f) {
            match.frame();
        }
        ASSERT_EQ(match.flow_state(), 2) << "seed " << seed;
        match.put16(0, sf::target_code, static_cast<std::uint16_t>(c.side));
        if (c.second >= 0) {
            match.call(func_800F9090, {match.at(0), static_cast<std::uint32_t>(c.first), match.at(1),
                                       static_cast<std::uint32_t>(c.second)});
        } else {
            match.put32(0, sf::faced, 1);
            match.put32(0, sf::holder, 1);
            match.call(func_800F8EE0, {match.at(0), static_cast<std::uint32_t>(c.first)});
        }
        int left = -1;
        for (int g = 1; g <= 900 && left < 0; ++g) {
            match.frame();
            ASSERT_TRUE(match.breach().empty()) << "seed " << seed << " frame " << g << ": " << match.breach();
            const bool in = match.action_of(0) == c.first || (c.second >= 0 && match.action_of(1) == c.second);
            if (!in) {
                left = g;
            }
        }
        EXPECT_GT(left, 0) << "seed " << seed << ": still in " << match.action_of(0) << "/" << match.action_of(1);
        match.finish();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ComputerMatchForced,
                         ::testing::Values(Forced{2, -1, 1}, Forced{22, -1, 2}, Forced{23, -1, 0x2001},
                                           Forced{25, -1, 3}, Forced{28, -1, 1}, Forced{29, -1, 0}, Forced{30, -1, 0},
                                           Forced{54, -1, 0}, Forced{55, -1, 2}, Forced{56, -1, 0}, Forced{81, -1, 0},
                                           Forced{86, 87, 0}, Forced{92, 93, 0}, Forced{94, 95, 0}, Forced{98, 99, 0},
                                           Forced{100, 101, 0}));

// The paired approaches bind nothing: their leader lands the move it holds, which for one that has
// bound none is move 0, whose kind names the paired move. The landing puts both into the paired
// move (104/105, or 102/103 against one that may reverse), so the partner's wait ends with its
// leader's approach.
TEST(ComputerMatchPairedApproach, TheLeadersLandingTakesItsWaitingPartnerIntoThePairedMove) {
    for (const std::int16_t leader : {92, 94}) {
        for (const std::uint32_t seed : {1u, 6u}) {
            StartedMatch match;
            match.start(seed);
            for (int f = 0;
                 f < 20000 && !(match.flow_state() == 2 && match.action_of(0) == 1 && match.action_of(1) == 1); ++f) {
                match.frame();
            }
            match.call(func_800F9090, {match.at(0), static_cast<std::uint32_t>(leader), match.at(1),
                                       static_cast<std::uint32_t>(leader + 1)});
            int g = 0;
            while (g < 300 && match.action_of(0) == leader) {
                match.frame();
                ++g;
            }
            const bool paired = (match.action_of(0) == 104 && match.action_of(1) == 105) ||
                                (match.action_of(0) == 102 && match.action_of(1) == 103);
            EXPECT_TRUE(paired) << leader << " seed " << seed << ": " << match.action_of(0) << "/" << match.action_of(1)
                                << " after " << g << " frames";
            match.finish();
        }
    }
}

// An out participant standing in the ring walks to the nearest side (152), holding that side's
// direction bits, and arrives on them: the zone change (119) takes it out of the ring.
TEST(ComputerMatchOutParticipant, WalksToTheNearestSideAndArrives) {
    namespace sf = tvn2::play::slot_field;
    for (const std::uint32_t seed : {1u, 6u}) {
        StartedMatch match;
        match.start(seed);
        for (int f = 0; f < 20000 && !(match.flow_state() == 2 && match.action_of(1) == 1); ++f) {
            match.frame();
        }
        match.put16(1, sf::result_flags, 0x01);
        int walked = 0;
        bool arrived = false;
        for (int g = 0; g < 300 && !arrived; ++g) {
            match.frame();
            walked += match.action_of(1) == 152 ? 1 : 0;
            arrived = walked > 0 && match.action_of(1) == 119;
            ASSERT_TRUE(match.action_of(1) == 1 || match.action_of(1) == 152 || match.action_of(1) == 119)
                << "seed " << seed << ": action " << match.action_of(1);
        }
        EXPECT_GT(walked, 0) << "seed " << seed;
        EXPECT_TRUE(arrived) << "seed " << seed << ": still in " << match.action_of(1);
        match.finish();
    }
}

// The elimination match of four plays on after an elimination: the one that is out stays in play
// where it lost, and one counted out in the ring lies there (the down action), gets up (155),
// walks to the nearest side (152) and arrives there (119) while the others play on. Seed 6 is an
// elimination match whose second participant out goes that way within its first 2,000 frames.
TEST(ComputerMatchElimination, AnOutParticipantGetsUpAndLeavesTheRingWhileTheOthersPlayOn) {
    namespace sf = tvn2::play::slot_field;
    StartedMatch match;
    match.start(6);
    int rose = -1;
    const bool left = play_until(match, [&](std::uint32_t k, const Actions& before, int) {
        rose = match.action_of(k) == 155 ? static_cast<int>(k) : rose;
        return static_cast<int>(k) == rose && before[k] == 152 && match.action_of(k) == 119;
    });
    ASSERT_TRUE(left) << "no participant rose out and walked out of the ring";
    EXPECT_EQ(match.flow_state(), 2) << "the match ended with it";
    int in_play = 0;
    for (std::uint32_t k = 0; k < 4; ++k) {
        in_play += (match.get16(k, sf::result_flags) & 1u) == 0 ? 1 : 0;
    }
    EXPECT_NE(match.get16(static_cast<std::uint32_t>(rose), sf::result_flags) & 1u, 0u);
    EXPECT_GE(in_play, 2);
    match.finish();
}

// The one action table: every row names an id inside the game's table of 179 handlers (0-178,
// 0 being the entrance wait's own), and no id is bound twice, where the later row would quietly
// take the place of the earlier one.
TEST(ComputerMatchActionTable, EveryIdIsBoundOnceInsideTheTable) {
    std::array<int, 179> rows{};
    for (const tvn2_testing::HandlerAt& h : tvn2_testing::computer_match_action_handlers()) {
        ASSERT_GT(h.id, 0) << "vram " << std::hex << h.vram;
        ASSERT_LT(h.id, static_cast<int>(rows.size())) << "vram " << std::hex << h.vram;
        EXPECT_EQ(++rows[static_cast<std::size_t>(h.id)], 1)
            << "id " << h.id << " bound again to " << std::hex << h.vram;
    }
}

// Actions the computers never start in play, entered in a match under way the way their starters
// enter them (the action or pair start with what the starter stores first, the three-way start,
// the shared move of a placement, the seize's kind bits): the handler bound at the id runs, and for
// 900 frames every participant stays in the ring with the match's state in range.

struct Entered {
    const char* name;
    std::uint32_t vram; // the handler that must run
    void (*start)(StartedMatch&);
};

namespace sf = tvn2::play::slot_field;

const Entered entered_cases[] = {
    {"50 second follow-up", 0x800F57ECu,
     [](StartedMatch& m) {
         // The follow-up start's company case: flags 0x102 and the move's side value, then 50.
         m.put16(1, sf::follow_up_flags, 0x102);
         m.put16(1, sf::finishing_move, 0);
         m.put32(1, sf::holder, 0);
         m.put32(1, sf::faced, 0);
         m.call(func_800F8FF0, {m.at(1), 50});
     }},
    {"108 hit reaction", 0x800F71E4u,
     [](StartedMatch& m) {
         m.put32(1, sf::holder, 0);
         m.put32(1, sf::faced, 0);
         m.enter(1, 108);
     }},
    {"113 counter from behind", 0x80122800u,
     [](StartedMatch& m) {
         // The facing test's from-behind bit, and the striker as holder and faced, as the landed strike
         // leaves them.
         m.put16(1, sf::body_flags, m.get16(1, sf::body_flags) | 0x2u);
         m.put32(1, sf::holder, 0);
         m.put32(1, sf::faced, 0);
         m.enter(1, 113);
     }},
    {"117/118 answer", 0x80125404u,
     [](StartedMatch& m) {
         m.call(func_800F9090, {m.at(1), 117, m.at(0), 118});
     }},
    {"122 bound move 265", 0x8014C1B4u,
     [](StartedMatch& m) {
         m.put16(0, tvn2::play::move_field::index, 265);
         m.enter(0, 122);
     }},
    {"123 placement 268", 0x8014B37Cu,
     [](StartedMatch& m) {
         m.put16(0, sf::target_code, 1);
         m.enter(0, 123);
     }},
    {"125 placement 270", 0x8014B670u,
     [](StartedMatch& m) {
         m.put16(0, sf::target_code, 2);
         m.enter(0, 125);
     }},
    {"129 placement 278", 0x8014BDFCu,
     [](StartedMatch& m) {
         m.put16(0, sf::target_code, 0);
         m.enter(0, 129);
     }},
    {"130 flying move 257", 0x8014C54Cu,
     [](StartedMatch& m) {
         m.call(func_800FA2D8, {m.at(0), 257});
         m.enter(0, 130);
     }},
    {"133 flying move 279", 0x8014C54Cu,
     [](StartedMatch& m) {
         m.call(func_800FA2D8, {m.at(0), 279});
         m.enter(0, 133);
     }},
    {"134 flying move 280", 0x8014C54Cu,
     [](StartedMatch& m) {
         m.call(func_800FA2D8, {m.at(0), 280});
         m.enter(0, 134);
     }},
    {"138/139 side carry", 0x8013D09Cu, [](StartedMatch& m) { m.pair(138, 0x80); }},
    {"140-142 group move", 0x800F80E8u,
     [](StartedMatch& m) {
         m.call(func_8013A690, {m.at(0), m.at(1), m.at(2), 0x1000});
     }},
    {"145/146 side move", 0x800F8560u, [](StartedMatch& m) { m.pair(145); }},
    {"147 fetch", 0x8015134Cu,
     [](StartedMatch& m) {
         m.put16(0, sf::target_code, 0x2001);
         m.enter(0, 147);
     }},
    {"148 waiting member off its spot", 0x801327C0u, [](StartedMatch& m) { m.enter(1, 148); }},
    {"155 an out participant rises", 0x800F57ECu,
     [](StartedMatch& m) {
         m.put16(1, sf::result_flags, 0x01); // out, as the down action's rise finds it
         m.enter(1, 155);
     }},
    {"153/154 turn-around", 0x800F878Cu,
     [](StartedMatch& m) {
         m.enter(1, 53);
         m.pair(153);
     }},
    {"162/163 short pair", 0x8013D880u, [](StartedMatch& m) { m.pair(162, 0x840); }},
    {"164/165 short pair, pressed", 0x8013DAC4u, [](StartedMatch& m) { m.pair(164, 0x1C0); }},
    {"167 entry of a new participant", 0x80131048u,
     [](StartedMatch& m) {
         m.enter(1, 167);
         m.put16(1, sf::phase, 10); // the partner entry's start: straight into the walk-in
     }},
    {"170 ring-side spot", 0x80150238u, [](StartedMatch& m) { m.enter(0, 170); }},
    {"171 class-7 walk", 0x801503B4u, [](StartedMatch& m) { m.enter(0, 171); }},
    {"177 turn at the edge", 0x80132AA0u,
     [](StartedMatch& m) {
         m.put16(0, sf::target_code, 1);
         m.enter(0, 177);
     }},
};

class ComputerMatchEntered : public ::testing::TestWithParam<int> {};

TEST_P(ComputerMatchEntered, TheBoundHandlerRunsAndKeepsEveryoneInTheRing) {
    const Entered& c = entered_cases[GetParam()];
    for (const std::uint32_t seed : {3u, 203u, 303u}) {
        StartedMatch m;
        m.start(seed);
        for (int f = 0; f < 4000 && m.flow_state() != 2; ++f) {
            m.frame();
        }
        for (int f = 0; f < 200; ++f) {
            m.frame();
        }
        c.start(m);
        for (int f = 1; f <= 900; ++f) {
            m.frame();
            const std::string breach = m.breach();
            ASSERT_TRUE(breach.empty()) << c.name << ", seed " << seed << ", frame " << f << ": " << breach;
        }
        EXPECT_GT(m.handler_runs(c.vram), 0u) << c.name << ", seed " << seed;
        m.finish();
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ComputerMatchEntered, ::testing::Range(0, static_cast<int>(std::size(entered_cases))));

} // namespace
