// ActionHandlerTable's rows of the synthetic cartridge and the headless computer match.
#include "tvn2_cartridge_data/action_handlers.h"

#include <vector>

namespace tvn2_testing {

std::span<const HandlerAt> real_action_handlers() {
    static const HandlerAt handlers[] = {
        {1, 0x800F3F64u, func_800F3F64},  // standing
        {3, 0x80121CE0u, func_80121CE0},  // the walk
        {4, 0x80122328u, func_80122328},  // side change
        {34, 0x8013614Cu, func_8013614C}, // strike
        {48, 0x80137F50u, func_80137F50}, // struck reaction
        {51, 0x800F597Cu, func_800F597C}, // posture settle
        {52, 0x800F5C34u, func_800F5C34}, // down
        {73, 0x80146CB0u, func_80146CB0}, // positioning grapple, doer
        {74, 0x80147414u, func_80147414}, // positioning grapple, receiver
        {75, 0x80147830u, func_80147830}, // counter hold, holder
        {76, 0x80147B20u, func_80147B20}, // counter hold, held
        {79, 0x801366F0u, func_801366F0}, // guarded stance
        // Getting up with the held-button window: the down action's rise starts 82, the settle
        // starts 82 with the window count (60) this handler counts down, its first animation adds
        // the rise's offset in action 82 alone, and the computer's command in 82 presses on its
        // frame 2.
        {82, 0x8014FDB0u, func_8014FDB0},
        // Seizing action: the guard's A starts 83 at its step 1, the held-button window's A at its
        // step 7 (the entry its step 7 is), the deflected stick with the special move at step 3
        // with +0x50 bit 22 (which its reach choice reads), and the counter-seize reads 83 at
        // step 4, its active reach.
        {83, 0x80138D30u, func_80138D30},
        {156, 0x80132428u, func_80132428}, // ring edge
        {157, 0x801333C4u, func_801333C4}, // ring edge, turned or moved
    };
    return handlers;
}

std::span<const HandlerAt> computer_match_action_handlers() {
    static const std::vector<HandlerAt> handlers = [] {
        std::vector<HandlerAt> h(real_action_handlers().begin(), real_action_handlers().end());
        // The ids the handlers set or test themselves, and those their starters give them.
        static const HandlerAt more[] = {
            {2, 0x80121070u, func_80121070}, // paired step that clears the hold count whose ninth frame starts 2
            // Bump: two walkers that touch (or one that bumps a guard or a roped participant) take 5 with
            // no link and no side; the one single move that reads neither, by elimination.
            {5, 0x800F7AA0u, func_800F7AA0},
            {6, 0x800F6674u, func_800F6674},  // turn while 0x10 is held: the walk starts 6 on a held 0x10
            {7, 0x8013614Cu, func_8013614C},  // strike from the walk; the exchange enters it at the chained-move step
            {8, 0x801375E4u, func_801375E4},  // element strike from the walk while carrying
            {9, 0x801366F0u, func_801366F0},  // guard in posture 0x10 (the AI sees 9, 79, 80, 116 alike)
            {10, 0x8014ACECu, func_8014ACEC}, // waiting placement: binds the move its starters store
            {11, 0x8012DDA0u, func_8012DDA0}, // drive, driver
            {12, 0x8012E694u, func_8012E694}, // drive, driven side
            {13, 0x8012F7C4u, func_8012F7C4}, // edge pair, driver
            {14, 0x8012F980u, func_8012F980}, // edge pair, driven side
            {15, 0x8012F7C4u, func_8012F7C4}, // edge pair, driver
            {16, 0x8012F980u, func_8012F980}, // edge pair, driven side
            {17, 0x8012FB44u, func_8012FB44}, // pair run, runner
            {18, 0x8012FE74u, func_8012FE74}, // pair run, taken participant
            {19, 0x8012FB44u, func_8012FB44}, // pair run, runner
            {20, 0x8012FE74u, func_8012FE74}, // pair run, taken participant
            {27, 0x800F45A0u, func_800F45A0}, // directed move: the idle step starts 27 on a deflected stick, by which
                                              // it chooses its move
            {21, 0x801214E0u, func_801214E0}, // counter move with one timed press (it plays its other animations in 21)
            {22, 0x801214E0u, func_801214E0}, // as 21: the walk's rope test starts 21 or 22 with the side in +0x84
            {23, 0x801214E0u, func_801214E0}, // as 21 and 22, at a ring point (the AI counts and sees 21-23 alike)
            {24, 0x800F8C44u, func_800F8C44}, // rope move at the side its starters store in +0x84
            // Placed move at the ring point the walk stores before 25 (26's sibling, by +0x5A bit 11); it
            // reads +0x5A, as the walk's test does. 80121A04 places itself the same way: weaker.
            {25, 0x80121764u, func_80121764},
            {26, 0x80135F70u, func_80135F70}, // strike that squares up to the corner the walk stores
            {28, 0x800F4E44u, func_800F4E44}, // corner move: binds move 232, whose bits 0x18 the 28 approach reads
            {29, 0x800F4F2Cu, func_800F4F2C}, // strike at a runner: sends the walker it meets to 30
            // Struck runner: the 29 strike links it to the striker; it takes the striker's move, marks
            // +0x5A bit 7 and runs on (3 at phase 2), and the walk lets such a runner pass the one in 29.
            {30, 0x800F50E0u, func_800F50E0},
            {31, 0x8013649Cu, func_8013649C}, // side strikes
            {32, 0x8013649Cu, func_8013649C},
            {33, 0x8013649Cu, func_8013649C},
            {35, 0x80136D04u, func_80136D04}, // chained strikes 186-190; the exchange enters at the chain step
            {36, 0x80136E8Cu, func_80136E8C}, // strike; the strike handlers lie in id order (35-37, 40)
            {37, 0x80136FDCu, func_80136FDC}, // strike from the ring-side window (next after 36's)
            {38, 0x80137464u, func_80137464}, // strikes of the animations 7818-7823
            {39, 0x80137464u, func_80137464},
            {40, 0x8013711Cu, func_8013711C}, // seizing strike
            {41, 0x80137710u, func_80137710}, // strike at a holder: move 222 (223 is 42's); its search admits holders
            {42, 0x80137710u, func_80137710}, // strike that marks the struck pair
            {43, 0x80137930u, func_80137930}, // guard strike of strike class 21, between 42's 20 and 45-47's 23
            {44, 0x80137A84u, func_80137A84}, // guard strike of strike class 22
            {45, 0x80137BD8u, func_80137BD8}, // strikes of the animations 8174-8176
            {46, 0x80137BD8u, func_80137BD8},
            {47, 0x80137BD8u, func_80137BD8},
            {49, 0x800F51F8u, func_800F51F8}, // counted action (the end checks test 49 at its step 4)
            // Second follow-up: the follow-up start gives 50 in place of 49 when its flags get bit 1, and
            // with bit 8 as well (0x102) in its company case; rising is the one handler reading +0x66 bit 8.
            {50, 0x800F57ECu, func_800F57EC},
            {53, 0x800F60D8u, func_800F60D8}, // escape struggle: the slow turn returns to 53 while lying in its 7863
            {54, 0x800F62B4u, func_800F62B4}, // rest of posture 3 (entered unanimated); the taps mark 54
            // Rest of posture 10 and the end of 8012132C: the AI reads its press count (+0x30) in 55, and
            // a seize of one in 55 tests the corner mark (+0x6D bit 3) that only this handler sets.
            {55, 0x80121AA4u, func_80121AA4},
            {56, 0x800F6384u, func_800F6384}, // stagger: reads the +0x4C bits its starters write; the taps mark 56
            {57, 0x80146CB0u, func_80146CB0}, // positioning grapple, doer: the doer waits in 57/58
            {58, 0x80147414u, func_80147414}, // positioning grapple, receiver
            {59, 0x80145110u, func_80145110}, // circling pair, leader: it reads the held 0x10 that starts 59/60
            {60, 0x80145558u, func_80145558}, // circling pair, follower
            {61, 0x80121100u, func_80121100}, // paired step: animation by B's +0x60 bit 0, as the 61 approach
            {62, 0x80121198u, func_80121198}, // paired step, partner: the opponent's animation + 1
            {63, 0x80121208u, func_80121208}, // paired step: its animations by the bit the 63 approach reads
            {64, 0x80121198u, func_80121198}, // paired step, partner
            {65, 0x801385A0u, func_801385A0}, // paired hold, holder
            {66, 0x801388D8u, func_801388D8}, // paired hold, held participant
            {67, 0x8012145Cu, func_8012145C}, // paired step without that variant, as the 67 approach
            {68, 0x80121198u, func_80121198}, // paired step, partner
            {69, 0x80126820u, func_80126820}, // positioning pair, leader: it ends in 71/72
            {70, 0x80126B30u, func_80126B30}, // positioning pair, follower
            {71, 0x80126C90u, func_80126C90}, // hold after the positioning, holder
            {72, 0x8012705Cu, func_8012705C}, // hold after the positioning, held participant
            {77, 0x80126C90u, func_80126C90}, // hold, holder: the counter moves' other pair, holder of 78
            {78, 0x8012705Cu, func_8012705C}, // hold, held participant (the held handler tests 78)
            {80, 0x801366F0u, func_801366F0}, // guarded stance, bumped by a walker (entered at its hit step)
            {81, 0x800F6850u, func_800F6850}, // getting up from the settle: its phase 0 and phase 2 entries are 81's
            {84, 0x8013A80Cu, func_8013A80C}, // hold pair, holder
            {85, 0x8013AD34u, func_8013AD34}, // hold pair, held participant
            // Counter-seize, both seizing at once: the press contest whose two sides the AI sees alike
            // (86 and 87 one kind).
            {86, 0x8013C528u, func_8013C528},
            {87, 0x8013C888u, func_8013C888}, // counter-seize, partner
            {88, 0x800F69ACu, func_800F69AC}, // ring-edge paired move, attacker (moves 108-123, its reversal)
            {89, 0x800F6BF4u, func_800F6BF4}, // ring-edge paired move, defender
            {90, 0x8010AC90u, func_8010AC90}, // hold exchange, attacker
            {91, 0x8010B1B8u, func_8010B1B8}, // hold exchange, defender
            {92, 0x8010B698u, func_8010B698}, // long seize pair: its animation by the seizer's +0x50 bit 7 (behind)
            {93, 0x8010B750u, func_8010B750}, // long seize pair, partner: placed in front or behind by that bit
            {94, 0x8010B8D0u, func_8010B8D0}, // idle step's pair (style 0x4000, no seize word): steps to B's side
            {95, 0x8010BB2Cu, func_8010BB2C}, // idle step's pair, partner: waits for the leader's arrival mark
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
            {108, 0x800F71E4u, func_800F71E4}, // hit reaction: a stretched-out participant hit (or the seizing strike's
                                               // target) gets the doer as holder, which it reads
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
            {117, 0x80125160u,
             func_80125160}, // the seized one's answer: it walks beside the seizer, whose follower goes down (52)
            {118, 0x80125404u, func_80125404}, // the seizer follows the answer's animation and ends in 52 at its step 1
            {119, 0x80131840u, func_80131840}, // zone change: the side walks end in 119
            {120, 0x80131E54u, func_80131E54}, // zone return; its approach reads the out mark it sets
            {121, 0x80131840u, func_80131840}, // zone change when knocked over (the flag word it reads)
            {122, 0x8014C1B4u, func_8014C1B4}, // bound move: the walk stores the run move 265-267 in +0x2E8, which it
                                               // binds (267 skips ahead)
            {123, 0x8014B37Cu,
             func_8014B37C}, // placement move 268: the starter tests no profile bit, this handler tests 0x1000 itself
            {124, 0x8014B670u, func_8014B670}, // placement move 269
            {125, 0x8014B670u, func_8014B670}, // placement move 270: profile bit 0x4000, next to 124's 0x2000 for 269;
                                               // the AI sees 124, 125 alike
            {126, 0x8014B928u, func_8014B928}, // placement moves 271, 272 and shared 87
            {127, 0x8014B928u, func_8014B928},
            {128, 0x8014BB98u, func_8014BB98}, // placement move that binds the move code its starter stores (273-281)
            {129, 0x8014BDFCu, func_8014BDFC}, // placement move 278: the walk starts 129 inside the side band that this
                                               // handler's push holds
            {130, 0x8014C54Cu, func_8014C54C}, // bound move with a flying contact: it tests its own ids 130-134 (133,
                                               // 134 fly; 131, 134 land high)
            {131, 0x8014C54Cu, func_8014C54C},
            {132, 0x8014C54Cu, func_8014C54C},
            {133, 0x8014C54Cu, func_8014C54C},
            {134, 0x8014C54Cu, func_8014C54C},
            // A participant outside that standing sends back to the ring (the winner standing on the
            // floor once the match is decided, one outside in a match without the countdown): walked
            // toward the centre to the ring side, then 120, which climbs back, as 148 walks a waiting
            // member. Standing sends one there that may take part (no pair rule, or the active member
            // of a pair), and the return to play (80132E2C) hands such a one straight back to
            // standing, which sends it again at once: the two turned for the rest of the frame, every
            // frame. The return to play takes no id here.
            {135, 0x801327C0u, func_801327C0},
            {136, 0x8012D470u, func_8012D470}, // carry hold, holder
            {137, 0x8012D6F4u, func_8012D6F4}, // carry hold, held participant
            {138, 0x8013CA9Cu, func_8013CA9C}, // side carry, carrier: the hold's C-up follow-up from behind; the AI
                                               // walks 138 to the fixed point
            {139, 0x8013D09Cu, func_8013D09C}, // side carry, carried: the AI sets 139's step to 2, the carried step
            {140, 0x800F80E8u, func_800F80E8}, // group move lead: the three-way start marks the leader's +0x50 with the
                                               // grip kind 0x1000-0x4000
            {141, 0x800F8240u,
             func_800F8240}, // group move partner: its third word names the leader, whose move it follows
            {142, 0x800F8378u, func_800F8378}, // group move's third participant: its holder word names the leader
            {143, 0x801447F4u, func_801447F4}, // glide-in: its set-up keys the leading side on 143 and 158
            {144, 0x801447F4u, func_801447F4}, // glide-in, the partner's side (its landing covers both sides)
            {145, 0x800F8458u, func_800F8458}, // side move on a downed opponent: takes its side, placed at that corner
                                               // (no B), marks +0x50 bit 0x80 for 142
            {146, 0x800F8560u,
             func_800F8560}, // its defender, placed against the attacker (the 146 approach reads its +0x50 bit 0x80)
            {147, 0x8015134Cu,
             func_8015134C}, // fetch an object: an outside participant walks to the point out past the side (no B)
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
            {153, 0x800F863Cu,
             func_800F863C}, // turn-around on an opponent in the escape struggle: it sets the opponent's +0x288 goal
            {154, 0x800F878Cu,
             func_800F878C}, // slow turn to that goal, back to 53 when still lying in the struggle's 7863
            {158, 0x801447F4u, func_801447F4}, // glide-in (see 143)
            {159, 0x801447F4u, func_801447F4}, // glide-in, the partner's side
            {160, 0x800F88BCu, func_800F88BC}, // lunge at the participant in the held direction
            {161, 0x800F8A20u, func_800F8A20}, // lunge from the walk at the participant met
            {162, 0x8013D764u, func_8013D764}, // short pair, leader: the seize's plain move-zone pair; reads its move
                                               // 104 and +0x50 bit 0x80
            {163, 0x8013D880u,
             func_8013D880}, // short pair, partner: the 163 approach reads the leader's move 104 and bit 0x80
            {164, 0x8013D954u,
             func_8013D954}, // short pair with the hold approach (move 106/107): the seize's pressed move-zone pair
            {165, 0x8013DAC4u,
             func_8013DAC4}, // its held side: the held approach by the holder's hold kind, the grip turn
            {166, 0x800F8E18u, func_800F8E18}, // free id: the centre pose by the held buttons, which nothing starts
            {167, 0x80131048u, func_80131048}, // entry of a new participant: the partner and pool entries start 167 at
                                               // step 10, the exchange's walk-in
            {168, 0x8013297Cu, func_8013297C}, // a pair member walks to a side of its half, then 119
            {169, 0x800F3F64u, func_800F3F64}, // standing after a move ending in posture 12: the AI presses L there for
                                               // the pair 63/64 that standing starts
            {170, 0x80150238u,
             func_80150238}, // from class 7 down to the free ring-side spot (x +-170 by +0x60 bit 2, the 170 approach)
            {171, 0x801503B4u, func_801503B4}, // from class 3 up, walking along x by the +0x60 bit 2 its starter sets
            {172, 0x80137DD4u, func_80137DD4}, // strikes of the animations 8255, 8256
            {173, 0x80137DD4u, func_80137DD4},
            {174, 0x8014B928u, func_8014B928},
            {175, 0x8013DE6Cu, func_8013DE6C}, // grip pair, attacker: the defender's reversal rebinds 175/176 at step 2
            {176, 0x8013DFE0u, func_8013DFE0}, // grip pair, defender
            {177, 0x80132AA0u,
             func_80132AA0}, // turn about at the edge: high in class 7 along side 1 or 3, as its starters find
        };
        h.insert(h.end(), std::begin(more), std::end(more));
        return h;
    }();
    return handlers;
}

} // namespace tvn2_testing
