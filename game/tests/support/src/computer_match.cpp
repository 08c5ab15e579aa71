// The headless computer match of the soak and the benchmark (tests/support).
#include "tvn2_testing/computer_match.h"

#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/ai_command_data.h"
#include "tvn2/play/ai_deciders.h"
#include "tvn2/play/ai_presses.h"
#include "tvn2/play/ai_stances.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"
#include "tvn2/play/ring_motion.h"
#include "tvn2/scene.h"
#include "tvn2_testing/ai_command_handlers.h"
#include "tvn2_testing/counted_functions.h"
#include "tvn2_testing/handler_fakes.h"
#include "tvn2_testing/match_move_data.h"
#include "tvn2_testing/play_data.h"
#include "tvn2_testing/play_mode_fakes.h"

#include "quorix/sections.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace tvn2_testing {
namespace {

using namespace tvn2;
using namespace tvn2::play;
namespace sf = tvn2::play::slot_field;
namespace af = tvn2::play::ai::field;

// The bare addresses here are the match's own: its stand-in handlers' vrams (from 0x81E00000 on,
// past the game's memory) and its records at 0x80200000 and above, where the game keeps no data.
constexpr std::uint32_t stand_in_base = 0x81F40000u;
constexpr int result_shown_frames = 60; // result display frames before the match starts again
// The ring's sides lie at x, z = +-265; the ring-edge actions snap a participant onto them, and
// every ring zone of the set-up lies within them (put_ring_zones). A standing participant's walking
// step ends in the motion step, which puts its body back inside its zone (divisor 1.0), so it never
// stands beyond the sides. Other actions correct by a part of the overshoot per step, and a
// positioning grapple walks to a spot 150 beyond its opponent, so any participant keeps within a
// grapple's reach of the sides.
constexpr float ring_side = 265.0f;
constexpr float grapple_reach = 265.0f + 150.0f + 85.0f;
constexpr std::int16_t standing = 1;
// MatchRuleFlags bit 10: a participant down on the ground is out.
constexpr std::uint32_t down_decides = 0x400;
// MatchRuleFlags bit 0: a landed strike whose move allows it may put the struck participant into
// the counted action, whose count ends the match when it runs out.
constexpr std::uint32_t follow_ups = 0x01;
// MatchRuleFlags bits 3 and 4: the give-up tests of holds run (a held participant may give up,
// and loses when it does); bit 5: a participant held in the counted hold is counted, and loses at
// the count of three.
constexpr std::uint32_t hold_rules = 0x08 | 0x10 | 0x20;
// The points each participant starts with where a match is played for points.
constexpr std::uint16_t match_points = 1;
// The countdown rule some matches play with, and the count it starts from.
constexpr std::uint8_t countdown_rule = 1, countdown_start = 1;
// MatchTypeFlags bits 0-3: slots 0-3 are computer-controlled.
constexpr std::uint32_t all_computer = 0x0F;
// The entrants of an elimination match: the four in the slots, and no more.
constexpr std::uint32_t elimination_entrants = 4;

// The synthetic animation table of the match, away from the memory the match flow clears: every
// id with 16 frames and the strike marks, but for the rest pose 8278 and 8279 (move 0's
// animations, which the reach probe poses from frame data this table does not hold): no frames
// and no marks, only the posture and height class they end in.
constexpr std::uint32_t animation_entries = 0x80600000u, animation_records = 0x80610000u;
constexpr std::uint8_t animation_frames = 16;
constexpr std::int16_t rest_pose = 8278;
// Moves other than 0 play the animations of entry 1 of the move animation bases: 8280, 8281.
constexpr std::uint16_t strike_animation_entry = 1, strike_animation_base = 2;
// The strikes that chain a second move bind their own index again (descriptor +0x04).
constexpr bool chains(std::uint32_t move) {
    return (move >= 186 && move <= 190) || (move >= 192 && move <= 204);
}
// A posed joint's model box: 45 wide in x and z about the joint, so its radius (the box's larger
// extent) is 45.
constexpr float joint_box_half = 22.5f;

// The model update: every joint at the participant's position, as pose_at_placement stands
// them, with the joint's model box about it.
void pose_with_boxes(std::uint8_t* rdram, GuestContext* ctx) {
    pose_at_placement(rdram, ctx);
    namespace ex = tvn2::play::exchange;
    const std::uint32_t k = static_cast<std::uint32_t>(ctx->r4) & 3u;
    for (std::uint32_t j = 1; j < 20; ++j) {
        const std::uint32_t e = ex::joint_shapes + ex::joint_shape_slot * k + ex::joint_shape_size * j;
        swf(rdram, e, -joint_box_half);
        swf(rdram, e + 0x08, -joint_box_half);
        swf(rdram, e + 0x0C, joint_box_half);
        swf(rdram, e + 0x14, joint_box_half);
    }
}
} // namespace

std::span<const HandlerAt> computer_match_action_handlers() {
    static const std::vector<HandlerAt> handlers = [] {
        std::vector<HandlerAt> h(real_action_handlers().begin(), real_action_handlers().end());
        // The ids the handlers set or test themselves, and those their starters give them.
        static const HandlerAt more[] = {
            {2, 0x80121070u, func_80121070},  // paired step that clears the hold count whose ninth frame starts 2
            // Bump: two walkers that touch (or one that bumps a guard or a roped participant) take 5 with
            // no link and no side; the one single move that reads neither, by elimination.
            {5, 0x800F7AA0u, func_800F7AA0},
            {6, 0x800F6674u, func_800F6674},  // turn while 0x10 is held: the walk starts 6 on a held 0x10
            {7, 0x8013614Cu, func_8013614C},  // strike from the walk; the exchange enters it at the chained-move step
            {8, 0x801375E4u, func_801375E4},  // element strike from the walk while carrying
            {9, 0x801366F0u, func_801366F0},  // guard in posture 0x10 (the AI sees 9, 79, 80, 116 alike)
            {10, 0x8014ACECu, func_8014ACEC},  // waiting placement: binds the move its starters store
            {11, 0x8012DDA0u, func_8012DDA0},  // drive, driver
            {12, 0x8012E694u, func_8012E694},  // drive, driven side
            {13, 0x8012F7C4u, func_8012F7C4},  // edge pair, driver
            {14, 0x8012F980u, func_8012F980},  // edge pair, driven side
            {15, 0x8012F7C4u, func_8012F7C4},  // edge pair, driver
            {16, 0x8012F980u, func_8012F980},  // edge pair, driven side
            {17, 0x8012FB44u, func_8012FB44},  // pair run, runner
            {18, 0x8012FE74u, func_8012FE74},  // pair run, taken participant
            {19, 0x8012FB44u, func_8012FB44},  // pair run, runner
            {20, 0x8012FE74u, func_8012FE74},  // pair run, taken participant
            {27, 0x800F45A0u, func_800F45A0},  // directed move: the idle step starts 27 on a deflected stick, by which it chooses its move
            {21, 0x801214E0u, func_801214E0},  // counter move with one timed press (it plays its other animations in 21)
            {22, 0x801214E0u, func_801214E0},  // as 21: the walk's rope test starts 21 or 22 with the side in +0x84
            {23, 0x801214E0u, func_801214E0},  // as 21 and 22, at a ring point (the AI counts and sees 21-23 alike)
            {24, 0x800F8C44u, func_800F8C44},  // rope move at the side its starters store in +0x84
            // Placed move at the ring point the walk stores before 25 (26's sibling, by +0x5A bit 11); it
            // reads +0x5A, as the walk's test does. 80121A04 places itself the same way: weaker.
            {25, 0x80121764u, func_80121764},
            {26, 0x80135F70u, func_80135F70},  // strike that squares up to the corner the walk stores
            {28, 0x800F4E44u, func_800F4E44},  // corner move: binds move 232, whose bits 0x18 the 28 approach reads
            {29, 0x800F4F2Cu, func_800F4F2C},  // strike at a runner: sends the walker it meets to 30
            // Struck runner: the 29 strike links it to the striker; it takes the striker's move, marks
            // +0x5A bit 7 and runs on (3 at phase 2), and the walk lets such a runner pass the one in 29.
            {30, 0x800F50E0u, func_800F50E0},
            {31, 0x8013649Cu, func_8013649C},  // side strikes
            {32, 0x8013649Cu, func_8013649C},
            {33, 0x8013649Cu, func_8013649C},
            {35, 0x80136D04u, func_80136D04},  // chained strikes 186-190; the exchange enters at the chain step
            {36, 0x80136E8Cu, func_80136E8C},  // strike; the strike handlers lie in id order (35-37, 40)
            {37, 0x80136FDCu, func_80136FDC},  // strike from the ring-side window (next after 36's)
            {38, 0x80137464u, func_80137464},  // strikes of the animations 7818-7823
            {39, 0x80137464u, func_80137464},
            {40, 0x8013711Cu, func_8013711C},  // seizing strike
            {41, 0x80137710u, func_80137710},  // strike at a holder: move 222 (223 is 42's); its search admits holders
            {42, 0x80137710u, func_80137710},  // strike that marks the struck pair
            {43, 0x80137930u, func_80137930},  // guard strike of strike class 21, between 42's 20 and 45-47's 23
            {44, 0x80137A84u, func_80137A84},  // guard strike of strike class 22
            {45, 0x80137BD8u, func_80137BD8},  // strikes of the animations 8174-8176
            {46, 0x80137BD8u, func_80137BD8},
            {47, 0x80137BD8u, func_80137BD8},
            {49, 0x800F51F8u, func_800F51F8},  // counted action (the end checks test 49 at its step 4)
            // Second follow-up: the follow-up start gives 50 in place of 49 when its flags get bit 1, and
            // with bit 8 as well (0x102) in its company case; rising is the one handler reading +0x66 bit 8.
            {50, 0x800F57ECu, func_800F57EC},
            {53, 0x800F60D8u, func_800F60D8},  // escape struggle: the slow turn returns to 53 while lying in its 7863
            {54, 0x800F62B4u, func_800F62B4},  // rest of posture 3 (entered unanimated); the taps mark 54
            // Rest of posture 10 and the end of 8012132C: the AI reads its press count (+0x30) in 55, and
            // a seize of one in 55 tests the corner mark (+0x6D bit 3) that only this handler sets.
            {55, 0x80121AA4u, func_80121AA4},
            {56, 0x800F6384u, func_800F6384},  // stagger: reads the +0x4C bits its starters write; the taps mark 56
            {57, 0x80146CB0u, func_80146CB0},  // positioning grapple, doer: the doer waits in 57/58
            {58, 0x80147414u, func_80147414},  // positioning grapple, receiver
            {59, 0x80145110u, func_80145110},  // circling pair, leader: it reads the held 0x10 that starts 59/60
            {60, 0x80145558u, func_80145558},  // circling pair, follower
            {61, 0x80121100u, func_80121100},  // paired step: animation by B's +0x60 bit 0, as the 61 approach
            {62, 0x80121198u, func_80121198},  // paired step, partner: the opponent's animation + 1
            {63, 0x80121208u, func_80121208},  // paired step: its animations by the bit the 63 approach reads
            {64, 0x80121198u, func_80121198},  // paired step, partner
            {65, 0x801385A0u, func_801385A0},  // paired hold, holder
            {66, 0x801388D8u, func_801388D8},  // paired hold, held participant
            {67, 0x8012145Cu, func_8012145C},  // paired step without that variant, as the 67 approach
            {68, 0x80121198u, func_80121198},  // paired step, partner
            {69, 0x80126820u, func_80126820},  // positioning pair, leader: it ends in 71/72
            {70, 0x80126B30u, func_80126B30},  // positioning pair, follower
            {71, 0x80126C90u, func_80126C90},  // hold after the positioning, holder
            {72, 0x8012705Cu, func_8012705C},  // hold after the positioning, held participant
            {77, 0x80126C90u, func_80126C90},  // hold, holder: the counter moves' other pair, holder of 78
            {78, 0x8012705Cu, func_8012705C},  // hold, held participant (the held handler tests 78)
            {80, 0x801366F0u, func_801366F0},  // guarded stance, bumped by a walker (entered at its hit step)
            {81, 0x800F6850u, func_800F6850},  // getting up from the settle: its phase 0 and phase 2 entries are 81's
            {84, 0x8013A80Cu, func_8013A80C},  // hold pair, holder
            {85, 0x8013AD34u, func_8013AD34},  // hold pair, held participant
            // Counter-seize, both seizing at once: the press contest whose two sides the AI sees alike
            // (86 and 87 one kind).
            {86, 0x8013C528u, func_8013C528},
            {87, 0x8013C888u, func_8013C888},  // counter-seize, partner
            {88, 0x800F69ACu, func_800F69AC},  // ring-edge paired move, attacker (moves 108-123, its reversal)
            {89, 0x800F6BF4u, func_800F6BF4},  // ring-edge paired move, defender
            {90, 0x8010AC90u, func_8010AC90},  // hold exchange, attacker
            {91, 0x8010B1B8u, func_8010B1B8},  // hold exchange, defender
            {92, 0x8010B698u, func_8010B698},  // long seize pair: its animation by the seizer's +0x50 bit 7 (behind)
            {93, 0x8010B750u, func_8010B750},  // long seize pair, partner: placed in front or behind by that bit
            {94, 0x8010B8D0u, func_8010B8D0},  // idle step's pair (style 0x4000, no seize word): steps to B's side
            {95, 0x8010BB2Cu, func_8010BB2C},  // idle step's pair, partner: waits for the leader's arrival mark
            // Struggle: its break-off test tells the first side by action 96; the second side is the
            // one the drift scales in 97 and whose +0x8A, which the first side clears, the computer
            // reads in 97.
            {96, 0x8010BC00u, func_8010BC00},
            {97, 0x8010C2DCu, func_8010C2DC},
            {98, 0x800F6E48u, func_800F6E48},  // paired move's follow-up: binds the move after the bound one
            {99, 0x800F6EE4u, func_800F6EE4},  // follow-up, defender: the attacker's second animation
            {100, 0x8013D764u, func_8013D764}, // proximity seize: its chain rule reads the seize's move, bit 7 clear
            {101, 0x8013D880u, func_8013D880}, // proximity seize, partner: B's animation + 1, by the 101 approach
            {102, 0x800F6F8Cu, func_800F6F8C}, // reversible paired move, attacker: its defender reverses into 102/103
            {103, 0x800F7030u, func_800F7030}, // reversible paired move, defender
            {104, 0x800F70C0u, func_800F70C0}, // paired move without reversal, attacker
            {105, 0x800F715Cu, func_800F715C}, // paired move without reversal, defender
            {106, 0x80138D30u, func_80138D30}, // seizing action (the standing B press near an open opponent)
            {107, 0x8013711Cu, func_8013711C}, // seizing strike from the walk
            {108, 0x800F71E4u, func_800F71E4}, // hit reaction: a stretched-out participant hit (or the seizing strike's target) gets the doer as holder, which it reads
            {109, 0x800F746Cu, func_800F746C}, // move choice by the +0x54 bits the exchange writes before 109/110
            {110, 0x800F765Cu, func_800F765C}, // defender of that move, placed 100 in front by the 110 approach
            {111, 0x800F77C0u, func_800F77C0}, // counter pair, attacker: animation by the +0x54 bits set before 111
            {112, 0x800F7950u, func_800F7950}, // counter pair, defender: its animation by the attacker's +0x54
            // Counter from behind: both starters start 113 only once the facing test has set +0x60 bit 1 on
            // the struck one, the bit by which this short action plays 6921 instead of its random stumble.
            {113, 0x80122800u, func_80122800},
            {114, 0x800F7B2Cu, func_800F7B2C}, // button contest, attacker (the reversal rebinds 114/115)
            {115, 0x800F7CF4u, func_800F7CF4}, // button contest, defender (placed by the 115 approach)
            {116, 0x801366F0u, func_801366F0}, // guard by button 0x20 (see 9)
            {117, 0x80125160u, func_80125160}, // the seized one's answer: it walks beside the seizer, whose follower goes down (52)
            {118, 0x80125404u, func_80125404}, // the seizer follows the answer's animation and ends in 52 at its step 1
            {119, 0x80131840u, func_80131840}, // zone change: the side walks end in 119
            {120, 0x80131E54u, func_80131E54}, // zone return; its approach reads the out mark it sets
            {121, 0x80131840u, func_80131840}, // zone change when knocked over (the flag word it reads)
            {122, 0x8014C1B4u, func_8014C1B4}, // bound move: the walk stores the run move 265-267 in +0x2E8, which it binds (267 skips ahead)
            {123, 0x8014B37Cu, func_8014B37C}, // placement move 268: the starter tests no profile bit, this handler tests 0x1000 itself
            {124, 0x8014B670u, func_8014B670}, // placement move 269
            {125, 0x8014B670u, func_8014B670}, // placement move 270: profile bit 0x4000, next to 124's 0x2000 for 269; the AI sees 124, 125 alike
            {126, 0x8014B928u, func_8014B928}, // placement moves 271, 272 and shared 87
            {127, 0x8014B928u, func_8014B928},
            {128, 0x8014BB98u, func_8014BB98}, // placement move that binds the move code its starter stores (273-281)
            {129, 0x8014BDFCu, func_8014BDFC}, // placement move 278: the walk starts 129 inside the side band that this handler's push holds
            {130, 0x8014C54Cu, func_8014C54C}, // bound move with a flying contact: it tests its own ids 130-134 (133, 134 fly; 131, 134 land high)
            {131, 0x8014C54Cu, func_8014C54C},
            {132, 0x8014C54Cu, func_8014C54C},
            {133, 0x8014C54Cu, func_8014C54C},
            {134, 0x8014C54Cu, func_8014C54C},
            {135, 0x80132E2Cu, func_80132E2C}, // return to play of a participant outside (postures 0x20 and 0x40)
            {136, 0x8012D470u, func_8012D470}, // carry hold, holder
            {137, 0x8012D6F4u, func_8012D6F4}, // carry hold, held participant
            {138, 0x8013CA9Cu, func_8013CA9C}, // side carry, carrier: the hold's C-up follow-up from behind; the AI walks 138 to the fixed point
            {139, 0x8013D09Cu, func_8013D09C}, // side carry, carried: the AI sets 139's step to 2, the carried step
            {140, 0x800F80E8u, func_800F80E8}, // group move lead: the three-way start marks the leader's +0x50 with the grip kind 0x1000-0x4000
            {141, 0x800F8240u, func_800F8240}, // group move partner: its third word names the leader, whose move it follows
            {142, 0x800F8378u, func_800F8378}, // group move's third participant: its holder word names the leader
            {143, 0x801447F4u, func_801447F4}, // glide-in: its set-up keys the leading side on 143 and 158
            {144, 0x801447F4u, func_801447F4}, // glide-in, the partner's side (its landing covers both sides)
            {145, 0x800F8458u, func_800F8458}, // side move on a downed opponent: takes its side, placed at that corner (no B), marks +0x50 bit 0x80 for 142
            {146, 0x800F8560u, func_800F8560}, // its defender, placed against the attacker (the 146 approach reads its +0x50 bit 0x80)
            {147, 0x8015134Cu, func_8015134C}, // fetch an object: an outside participant walks to the point out past the side (no B)
            // A waiting member off its spot past the wait limit: walked back toward the centre to the ring side,
            // then 120, whose end keeps a member of a pair (+0x6A bits 0-1) outside. By elimination: weak.
            {148, 0x801327C0u, func_801327C0},
            {149, 0x8014908Cu, func_8014908C}, // hand-over, incoming member
            {150, 0x801491ECu, func_801491EC}, // hand-over, outgoing member
            {151, 0x80148EA4u, func_80148EA4}, // reach of a waiting member
            {152, 0x801328ACu, func_801328AC}, // an out participant inside walks to the nearest side, then 119
            // Rising: the down action's rise leaves an out participant here in place of 82; it gets up,
            // and standing then walks it out by 152.
            {155, 0x800F57ECu, func_800F57EC},
            {153, 0x800F863Cu, func_800F863C}, // turn-around on an opponent in the escape struggle: it sets the opponent's +0x288 goal
            {154, 0x800F878Cu, func_800F878C}, // slow turn to that goal, back to 53 when still lying in the struggle's 7863
            {158, 0x801447F4u, func_801447F4}, // glide-in (see 143)
            {159, 0x801447F4u, func_801447F4}, // glide-in, the partner's side
            {160, 0x800F88BCu, func_800F88BC}, // lunge at the participant in the held direction
            {161, 0x800F8A20u, func_800F8A20}, // lunge from the walk at the participant met
            {162, 0x8013D764u, func_8013D764}, // short pair, leader: the seize's plain move-zone pair; reads its move 104 and +0x50 bit 0x80
            {163, 0x8013D880u, func_8013D880}, // short pair, partner: the 163 approach reads the leader's move 104 and bit 0x80
            {164, 0x8013D954u, func_8013D954}, // short pair with the hold approach (move 106/107): the seize's pressed move-zone pair
            {165, 0x8013DAC4u, func_8013DAC4}, // its held side: the held approach by the holder's hold kind, the grip turn
            {166, 0x800F8E18u, func_800F8E18}, // free id: the centre pose by the held buttons, which nothing starts
            {167, 0x80131048u, func_80131048}, // entry of a new participant: the partner and pool entries start 167 at step 10, the exchange's walk-in
            {168, 0x8013297Cu, func_8013297C}, // a pair member walks to a side of its half, then 119
            {169, 0x800F3F64u, func_800F3F64}, // standing after a move ending in posture 12: the AI presses L there for the pair 63/64 that standing starts
            {170, 0x80150238u, func_80150238}, // from class 7 down to the free ring-side spot (x +-170 by +0x60 bit 2, the 170 approach)
            {171, 0x801503B4u, func_801503B4}, // from class 3 up, walking along x by the +0x60 bit 2 its starter sets
            {172, 0x80137DD4u, func_80137DD4}, // strikes of the animations 8255, 8256
            {173, 0x80137DD4u, func_80137DD4},
            {174, 0x8014B928u, func_8014B928},
            {175, 0x8013DE6Cu, func_8013DE6C}, // grip pair, attacker: the defender's reversal rebinds 175/176 at step 2
            {176, 0x8013DFE0u, func_8013DFE0}, // grip pair, defender
            {177, 0x80132AA0u, func_80132AA0}, // turn about at the edge: high in class 7 along side 1 or 3, as its starters find
        };
        h.insert(h.end(), std::begin(more), std::end(more));
        return h;
    }();
    return handlers;
}

std::span<const PickList> computer_pick_lists() {
    namespace st = ai::stances;
    namespace cr = ai::close_range;
    namespace sn = ai::situation;
    namespace fr = ai::far_range;
    static constexpr PickList lists[] = {
        {st::general_list, 3},       {cr::list_close, 6},         {cr::list_far, 4},
        {cr::list_guard, 4},         {cr::list_meter, 2},         {ai::sectors::turn_list, 3},
        {st::low::tail_list, 3},     {st::middle::high_list, 2},  {st::middle::close_list, 3},
        {st::middle::meter_list, 5}, {ai::sectors::approach_list, 2}, {st::high::fail_list, 5},
        {st::high::near_list, 2},    {st::mode4::close_list, 3},  {sn::s11_lists[0], 5},
        {sn::s11_lists[1], 7},       {sn::s11_lists[2], 7},       {sn::s11_lists[3], 3},
        {sn::s11_lists[4], 3},       {sn::s11_lists[5], 3},       {sn::s8_list_a, 4},
        {sn::s8_list_b, 5},          {sn::s17_list_a, 2},         {sn::s17_list_b, 2},
        {sn::s18_list_a, 2},         {sn::s18_list_b, 2},         {sn::s25_list_rule, 3},
        {sn::s25_list_styled, 2},    {sn::s25_list_far, 3},       {sn::s25_list_near, 3},
        {fr::list_near, 2},          {fr::list_styled, 4},        {fr::list_low, 2},
        {fr::list_far, 2},           {fr::list_other, 4},         {fr::list_close, 3},
        {ai::sectors::sister_list, 3},
    };
    return lists;
}

void put_computer_decision_data(std::uint8_t* rdram, std::mt19937& draw) {
    for (std::uint32_t level = 0; level < 5; ++level) {
        sw(rdram, ai::skill_by_level + 4 * level, 200 + 150 * level);
    }
    // Every halfword a command id drawn from the whole table, so that each 6-byte list entry,
    // wherever a list starts, names a command of the table with a threshold below its size.
    std::uniform_int_distribution<int> command(0, ai::command_count - 1);
    for (std::uint32_t a = ai::stances::low::press_chances; a < ai::command_table; a += 2) {
        sh(rdram, a, static_cast<std::uint16_t>(command(draw)));
    }
    sdf(rdram, match::difference_scale, 2.0);
    // The slot step's two reaction lists (an opponent in action 27, 28 or 49), outside the fill:
    // cumulative per-mille thresholds ending in an end entry, so that a pick never walks on into
    // the watchdog's per-slot words after them. The reactions close in (50), strike (35) or grapple
    // (51); the second list also steps back (62).
    struct Reaction {
        std::int16_t threshold;
        std::uint16_t command;
    };
    const auto put_reactions = [rdram](std::uint32_t list, std::initializer_list<Reaction> entries) {
        std::uint32_t e = list;
        for (const Reaction& r : entries) {
            sh(rdram, e, static_cast<std::uint16_t>(r.threshold));
            sh(rdram, e + 2, r.command);
            sh(rdram, e + 4, 0); // no command flags
            e += 6;
        }
    };
    put_reactions(ai::pick_list_two, {{333, 50}, {666, 35}, {-1, 51}});
    put_reactions(ai::pick_list_other, {{250, 50}, {500, 35}, {750, 51}, {-1, 62}});
    // Every other pick list a decider walks (computer_pick_lists): the thresholds rising in even
    // steps over the draws 0-999, the last entry the end entry, each entry's command drawn from
    // the whole table (no command flags). The fill above carries no end entry, and a draw above
    // its thresholds (command ids, below 136) walked on through the lists after it.
    for (const PickList& list : computer_pick_lists()) {
        for (std::uint32_t e = 0; e < list.entries; ++e) {
            const std::uint32_t at = list.at + 6 * e;
            const bool last = e + 1 == list.entries;
            sh(rdram, at, last ? 0xFFFFu : static_cast<std::uint16_t>(1000 * (e + 1) / list.entries - 1));
            sh(rdram, at + 2, static_cast<std::uint16_t>(command(draw)));
            sh(rdram, at + 4, 0);
        }
    }
    // The weighted button table of the situation-38 hold and the timed responses (8-byte entries
    // {s32 threshold, u16 buttons}): its end entry first, so that a draw holds no buttons.
    sw(rdram, ai::button_table, 0xFFFFFFFFu);
    // The 8-direction tables the command handlers walk by: direction index k (the heading from
    // one point to another, k covering 512k +- 256 of the 4096-unit turn, 0 toward +z, 2 toward
    // +x) gives the D-pad bits that walk that way (the walking step moves up along +z, right along
    // +x, down along -z, left along -x) and its heading, a canonical angle in -2048..2047. Without
    // them every handler that walks toward, away from or past the opponent holds no direction, and
    // computer participants never close in.
    static constexpr std::uint16_t buttons[8] = {0x0800, 0x0900, 0x0100, 0x0500, 0x0400, 0x0600, 0x0200, 0x0A00};
    for (std::uint32_t k = 0; k < 8; ++k) {
        sh(rdram, ai::direction_buttons + 2 * k, buttons[k]);
        const auto angle = static_cast<std::int32_t>(512 * k) - (k >= 4 ? 4096 : 0);
        sw(rdram, ai::direction_angles + 4 * k, static_cast<std::uint32_t>(angle));
    }
    // The direction bits of each ring side 0-3 (side 0 at z = +265, 1 at x = +265, 2 at z = -265,
    // 3 at x = -265): the D-pad bits that walk toward that side, which are also the bits the
    // motion step reports for a body held back at that side's limit. The walks to a side hold
    // them and arrive on those bits; the standing steps, the swap and the ring-side moves test a
    // held direction toward a side against them; the computer presses them to go to a side.
    static constexpr std::uint16_t side_buttons[4] = {0x0800, 0x0100, 0x0400, 0x0200};
    // The main-direction buttons of each side 0-3: the bits from that side toward the centre,
    // which the motion step reports for a body held back on the ring side's inner line and for
    // one standing on that side's floor (put_ring_zones). Held there with C-up they start the zone
    // return (120), with A a strike at one in the ring (128). The computer holds them to run across
    // the ring away from a side and rebound (the rebound strikes, the run at one outside), to back
    // away from a side for room, and on the ring side toward one in the ring.
    for (std::uint32_t side = 0; side < 4; ++side) {
        sh(rdram, tvn2::play::zone_buttons + 2 * side, side_buttons[side]);
        sh(rdram, ai::main_buttons + 2 * side, toward_centre_bits[side]);
    }
    // The range the deciders tell near from far: 150, a little beyond the 120 at which the approach
    // stops, so that a participant that has closed in is near and chooses a close attack, and the
    // closing in from afar waits until the two are farther apart than that.
    constexpr double near_range = 150.0;
    sdf(rdram, ai::close_range::near, near_range);
    sdf(rdram, ai::far_range::first, near_range);
    // The close attack chooser's chance of a direct attack: the factor by the participant's rating
    // byte (0-4; the same in matches for points) times its skill (200-800), at scale 1.0, so that
    // one with the lowest rating and skill attacks directly one time in twenty and one with the
    // highest more than half the time; the other choices (the guard, the grapple, the step back)
    // keep the rest. Its adjustments for the meter states, the paired reaction, the postures and
    // facing are 1.0: the synthetic participants differ only by skill and rating (0.25, 0.3496,
    // 0.4492, 0.5469, 0.6992).
    static constexpr float attack_factors[5] = {0.25f, 0.349609375f, 0.44921875f, 0.546875f, 0.69921875f};
    for (std::uint32_t b = 0; b < 5; ++b) {
        swf(rdram, ai::close_range::attack_factors + 4 * b, attack_factors[b]);
        swf(rdram, ai::close_range::attack_factors_rule + 4 * b, attack_factors[b]);
    }
    for (std::uint32_t at = ai::close_range::attack_scale; at <= ai::close_range::attack_scale + 0x30; at += 8) {
        sdf(rdram, at, 1.0);
    }
    // The holder's press lists of a hold from behind (situation 13 with seize flag bit 7, with and
    // without the long-hold bit 2), the hold that the lock starts: {s16 move key, u16 buttons}.
    // L (0x20) asks the follow-up selection for the carry from behind (the pair 136/137) and R
    // (0x10) lets go at once; the key is move 0, which is neither a key move nor favoured, so the
    // entry is drawn: the holder carries three times in four. Without them the lists are cleared,
    // the holder presses nothing and every hold runs out.
    static constexpr std::uint16_t from_behind_presses[4] = {0x0020, 0x0020, 0x0010, 0x0020};
    for (const ai::button_list::KeyList& list : {ai::button_list::bit7, ai::button_list::bit7_bit2}) {
        for (std::uint32_t e = 0; e < list.count; ++e) {
            sh(rdram, list.at + 4 * e, 0);
            sh(rdram, list.at + 4 * e + 2, from_behind_presses[e % 4]);
        }
    }
}

namespace {
// Command handlers are registered through trampolines, one per vram, that count their runs.
struct CommandHandlerPool;
using CommandHandlers = CountedFunctions<CommandHandlerPool, 128>;

// Every row of the command table is bound, named and free ids alike, as the image binds them.
bool bound_in_computer_match(const CommandHandlerAt&) {
    return true;
}
} // namespace

void bind_named_command_handlers(std::uint8_t* rdram) {
    CommandHandlers::clear();
    put_ai_command_table(rdram, idle_command_handler);
    CommandHandlers::add(idle_command_handler, func_8010DF38);
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        if (bound_in_computer_match(h)) {
            sw(rdram, ai::command_table + 4u * static_cast<std::uint32_t>(h.command), h.vram);
            CommandHandlers::add(h.vram, h.fn);
        }
    }
}

std::uint32_t computer_match_command_vram(std::int32_t command) {
    for (const CommandHandlerAt& h : ai_command_handler_table()) {
        if (h.command == command && bound_in_computer_match(h)) {
            return h.vram;
        }
    }
    return idle_command_handler;
}

std::uint64_t command_handler_runs(std::uint32_t vram) {
    return CommandHandlers::runs(vram);
}

void ComputerMatch::start(std::uint32_t seed) {
    SetUp();
    display_frames_ = 0;
    decided_ = 0;
    std::fill(std::begin(standing_beyond_), std::end(standing_beyond_), 0);
    endings_.clear();
    fakes().install(play_mode_fake_table()); // the replay's engine services
    fakes().install(handler_fake_table());
    // The model update stands every joint at the participant's position, as a posed model would
    // (the play fakes' one leaves the skeletons, and so the joint points, at the origin).
    quorix::add_loaded_function(routine::update_model, pose_with_boxes);
    stand_in_ids().clear();
    set_stand_ins(stand_in_base, recording_stand_in);
    for (const HandlerAt& h : computer_match_action_handlers()) {
        set_handler(h.id, h.vram, h.fn);
    }
    set_handler(entrance_wait.id, entrance_wait.vram, entrance_wait.fn);
    bind_named_command_handlers(rdram);

    std::mt19937 draw(seed);
    stir_ = std::mt19937(seed ^ 0x5EEDu);
    play_frames_ = 0;
    const auto between = [&draw](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(draw); };
    put_ring_motion_constants(rdram);
    put_ring_zones(rdram);
    write_f32(speed_pair_table, 4.0f);
    write_f32(speed_pair_table + 4, 2.5f);
    write_u32(pool_state, static_cast<std::uint32_t>(between(1, 1 << 30)));
    write_u32(pool_increment, static_cast<std::uint32_t>(2 * between(0, 1000) + 1));

    // A placed pool match of four computer participants in one of the three pairings; in half the
    // matches one that goes down is out. A participant knocked out of the ring plays on outside:
    // every match counts it down there (the rule word without bit 0x04) and lets it fight there
    // (bit 0x100). Without the countdown, standing hands a participant outside to the return to
    // play, and without play outside, standing hands the winner outside at the match's end to it
    // too; the return hands it straight back where the match type has no pair rule (as these pool
    // matches have not), frame after frame.
    // The type word as the front end composes it: the format's bits and one bit for each slot that
    // a computer controls (all four), which the per-slot masks pick out.
    write_u32(match_rule_word, match::type_bit::pool_placed | all_computer);
    const bool down_out = between(0, 1) == 1;
    const std::uint32_t rule_flags =
        (down_out ? down_decides : 0u) | match::rule_bit::outside_play | follow_ups | hold_rules;
    write_u32(match_mode_word, rule_flags);
    write_u8(option_bytes, countdown_rule);
    write_u8(match::countdown_starts + countdown_rule, countdown_start);
    static constexpr std::uint8_t pairings[3][4] = {{1, 0, 3, 2}, {2, 3, 0, 1}, {3, 2, 1, 0}};
    const std::uint8_t* opponents = pairings[between(0, 2)];
    // Where a participant down is out, two face each other (slots 0 and 1), so that one down
    // leaves one standing and decides the match.
    const bool two = down_out;
    if (two) {
        opponents = pairings[0];
    }
    std::uint16_t ids[4];
    for (std::uint32_t k = 0; k < 4; ++k) {
        ids[k] = static_cast<std::uint16_t>(1 + between(0, 30));
        write_u16(match::selection_ids + 2 * k, two && k >= 2 ? 0xFFFFu : ids[k]);
        write_u32(match::computer_masks + 4 * k, 1u << k);
        write_f32(match::pool_places + 8 * k, static_cast<float>(between(-200, 200)));
        write_f32(match::pool_places + 8 * k + 4, static_cast<float>(between(-200, 200)));
        write_u8(match::pool_opponents + k, opponents[k]);
        write_u16(match::winner_bits + 2 * k, static_cast<std::uint16_t>(0x0001u << k));
        write_u16(match::loser_bits + 2 * k, static_cast<std::uint16_t>(0x0010u << k));
        write_u32(match::carried_result_bits + 4 * k, 0x10000000u << k);
        write_u16(slot_levels + 2 * k, static_cast<std::uint16_t>(between(0, 4)));
        const std::uint32_t c = slot_settings + slot_setting_bytes * k;
        write_u8(c, static_cast<std::uint8_t>(between(64, 255)));
        for (std::uint32_t i = 1; i < 6; ++i) {
            write_u8(c + i, static_cast<std::uint8_t>(between(10, 90)));
        }
        write_u8(c + 6, static_cast<std::uint8_t>(between(0, 3)));
        write_u8(c + 7, static_cast<std::uint8_t>(between(0, 3)));
    }
    for (std::uint32_t code = 0; code < 4; ++code) {
        write_u8(match::time_limits + code, static_cast<std::uint8_t>(code));
    }
    const auto limit_code = static_cast<std::uint8_t>(between(1, 3)); // as many minutes
    write_u8(time_limit_code, limit_code);
    put_computer_decision_data(rdram, draw);
    // A quarter of the matches are played for points (drawn last, so that the other matches keep
    // their set-up): one period as long as the time limit, every participant starting with
    // match_points, and a point taken each time one is counted in the counted action; one left
    // without points loses.
    if (between(0, 3) == 0) {
        write_u32(match_mode_word, rule_flags | match::rule_bit::periods);
        write_u8(period_length_code, 1);
        write_u8(match::period_lengths + 1, limit_code);
        write_u8(period_count_code, 1);
        write_u8(match::period_counts + 1, 1); // the first period is the last
        write_u8(points_deduction_on, 1);
        write_u16(match::rank_values + 2, match_points);
        write_u8(points_setting_1, 1);
        write_u8(deduction_table_1 + 1, 1);
    }
    // A quarter of the matches (drawn after the others' set-up, which they replace) are the
    // elimination match of four entrants: a pool match whose pool holds just the four, so that no
    // one replaces a participant that is out. An elimination leaves the others playing on until
    // one is left, and the participant that is out stays where it lost: one that lost inside the
    // ring gets up, walks to the nearest side and leaves the ring. As the front end sets this match
    // up, it has no time limit and no countdown, and by the rule choice one down on the floor
    // outside the ring is out (rule bit 10) or plays on there (bit 8).
    if (between(0, 3) == 0) {
        write_u32(match_rule_word, match::type_bit::pool | all_computer);
        const std::uint32_t outside = between(0, 1) == 0 ? down_decides : match::rule_bit::outside_play;
        write_u32(match_mode_word, outside | follow_ups | hold_rules);
        write_u8(time_limit_code, 0);
        write_u8(option_bytes, 0);
        write_u32(tvn2::menu::setup_side_word, elimination_entrants);
        for (std::uint32_t k = 0; k < 4; ++k) {
            write_u16(match::selection_ids + 2 * k, ids[k]);
        }
    }
    put_match_moves();
    write_u32(match::flow_state, 0);
    write_u32(tvn2::draw_record_pool_word, 0x80680000u); // the clock caption's digits
    put_reach_probe_pose(rdram);
}

void ComputerMatch::put_match_moves() {
    put_strike_constants(rdram);
    put_locomotion_animations(rdram);
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(moves_per_slot); ++i) {
            const auto d = strike_descriptor(i == 0 ? paired_move : chains(i) ? static_cast<std::uint16_t>(i) : 0);
            for (std::uint32_t b = 0; b < d.size(); ++b) {
                write_u8(slot_move(k, i) + b, d[b]);
            }
            if (i != 0) {
                write_u16(move_animation_index_table + 2 * move_entry(k, i), strike_animation_entry);
            }
        }
    }
    // The hold moves and their follow-ups, at the indexes and follow-up entries the image's
    // move-set build gives them, playing the strikes' animations.
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (const HoldMove& h : hold_moves()) {
            const std::uint32_t follow_up = hold_follow_up_first + h.follow_up;
            for (std::uint32_t b = 0; b < h.descriptor.size(); ++b) {
                write_u8(slot_move(k, h.move) + b, h.descriptor[b]);
                write_u8(slot_move(k, follow_up) + b, h.follow_up_descriptor[b]);
            }
            write_u8(follow_up_index_table + move_entry(k, h.move), h.follow_up);
            write_u16(move_animation_index_table + 2 * move_entry(k, follow_up), strike_animation_entry);
        }
    }
    // The lock move, on its own animation entry, at the index the image's move-set build gives it.
    const LockMove& lock = lock_move();
    for (std::uint32_t k = 0; k < 4; ++k) {
        for (std::uint32_t b = 0; b < lock.descriptor.size(); ++b) {
            write_u8(slot_move(k, lock.move) + b, lock.descriptor[b]);
        }
        write_u16(move_animation_index_table + 2 * move_entry(k, lock.move), lock.animation_entry);
    }
    write_u16(move_animation_base_table + 2 * lock.animation_entry, static_cast<std::uint16_t>(lock.animation_base));
    put_hold_data(rdram);
    write_u16(move_animation_base_table + 2 * strike_animation_entry, strike_animation_base);
    animations() = AnimationTableBuilder(rdram, animation_entries, animation_records);
    for (std::uint32_t n = 0; n < tvn2::animation_count; ++n) {
        const auto id = static_cast<std::int16_t>(tvn2::first_animation_id + static_cast<std::int32_t>(n));
        AnimationEntry e;
        e.id = id;
        const AnimationEnd end = animation_end(id);
        e.posture = end.posture;
        e.height_class = end.height_class;
        // The rest pose's entry has no frames and no marks, so that the reach probe poses nothing
        // from it; it holds only where the pose ends, which the grapple and the seize end in.
        if (id != rest_pose && id != rest_pose + 1) {
            e.length = animation_frames;
            put_strike_marks(e.raw.data(), id);
        } else {
            e.length = 0;
        }
        animations().add(e);
    }
}

void ComputerMatch::frame() {
    // Every 300th frame of play one participant drawn from the pool of the set-up is put into the
    // walk, a strike or the guarded stance, so that the commands meet those actions too.
    if (flow_state() == 2 && ++play_frames_ % 300 == 0) {
        static constexpr std::int16_t started[3] = {3, 34, 79};
        const std::uint32_t pick = stir_();
        set_action(pick & 3u, started[(pick >> 2) % 3]);
    }
    run(func_80127AA0);
    for (std::uint32_t k = 0; k < 4; ++k) {
        standing_beyond_[k] = standing_beyond_sides(k) ? standing_beyond_[k] + 1 : 0;
    }
    if (flow_state() != 4) {
        display_frames_ = 0;
        return;
    }
    if (++display_frames_ == 1) {
        const std::uint32_t e = match::result_entries;
        endings_.push_back({read_u32(match::result_flags), read_u16(match::result_entry_count),
                            static_cast<std::int16_t>(read_u16(e + match::entry_field::minutes)),
                            static_cast<std::int16_t>(read_u16(e + match::entry_field::seconds))});
    }
    if (display_frames_ == result_shown_frames) {
        ++decided_;
        display_frames_ = 0;
        write_u8(match::status, 0);
        write_u32(match::flow_state, 0);
    }
}

std::int32_t ComputerMatch::flow_state() const {
    return static_cast<std::int32_t>(read_u32(match::flow_state));
}

std::int32_t ComputerMatch::command_of(std::uint32_t k) const {
    return static_cast<std::int32_t>(read_u32(ai::record(k) + af::command));
}

float ComputerMatch::position_of(std::uint32_t k, std::uint32_t axis) const {
    return read_f32(slot(k) + sf::position + 4 * (axis % 3u));
}

// Standing's walking step puts the body back inside its zone, so a standing participant stays
// within the sides. One that has just been put into standing (+0x5C bit 0, cleared by its first
// step) may still stand where the action before left it, and a standing step that switches the
// target (on a press) returns before its walking step: for one frame a standing participant may
// stay where the action before left it, beyond the sides (as the fetch of an object leaves it).
bool ComputerMatch::standing_beyond_sides(std::uint32_t k) const {
    if (action_of(k) != standing || (read_u16(slot(k) + sf::state_flags) & 1u) != 0) {
        return false;
    }
    for (const std::uint32_t p : {slot(k) + sf::position, joint_point(slot(k), 1)}) {
        if (!(std::fabs(read_f32(p)) <= ring_side && std::fabs(read_f32(p + 8)) <= ring_side)) {
            return true;
        }
    }
    return false;
}

std::string ComputerMatch::breach() const {
    if (flow_state() < 0 || flow_state() > 10) {
        return "flow state " + std::to_string(flow_state());
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::string at = " of slot " + std::to_string(k);
        const auto meter2 = static_cast<std::int16_t>(read_u16(slot(k) + sf::meter2));
        if (meter2 < 0 || meter2 > 100) {
            return "meter 2 " + std::to_string(meter2) + at;
        }
        // A hit lowers the maximum after it changed meter 1 (capped at the maximum it had), so
        // meter 1 may stand above a maximum that a hit has just lowered; it stays a byte.
        const auto meter1 = static_cast<std::int16_t>(read_u16(slot(k) + sf::meter1));
        if (meter1 < 0 || meter1 > 255) {
            return "meter 1 " + std::to_string(meter1) + at;
        }
        for (const std::uint32_t w : {sf::holder, sf::faced, sf::pair_mate, sf::link_first, sf::link_second}) {
            const auto v = static_cast<std::int32_t>(read_u32(slot(k) + w));
            if (v < -1 || v > 3) {
                return "slot word +0x" + std::to_string(w) + " = " + std::to_string(v) + at;
            }
        }
        // Standing keeps a participant within the sides (standing_beyond_sides): beyond them on two
        // frames running is a breach.
        const bool stood = standing_beyond_[k] >= 2;
        for (const std::uint32_t p : {slot(k) + sf::position, joint_point(slot(k), 1)}) {
            const float x = read_f32(p), z = read_f32(p + 8);
            const float bound = stood ? ring_side : grapple_reach;
            if (!(std::fabs(x) <= bound && std::fabs(z) <= bound)) {
                return (p == slot(k) + sf::position ? "position (" : "joint point 1 (") + std::to_string(x) + ", " +
                       std::to_string(z) + ") off the ring in action " + std::to_string(action_of(k)) +
                       (stood ? " for two frames" : "") + at;
            }
        }
        const auto command = static_cast<std::int32_t>(read_u32(ai::record(k) + af::command));
        if (command < 0 || command >= ai::command_count) {
            return "command " + std::to_string(command) + at;
        }
        const std::uint32_t bound = read_u32(ai::command_table + 4u * static_cast<std::uint32_t>(command));
        if (bound != computer_match_command_vram(command)) {
            return "command " + std::to_string(command) + " runs the handler at " + std::to_string(bound) +
                   ", not the one its id names" + at;
        }
    }
    return {};
}

} // namespace tvn2_testing
