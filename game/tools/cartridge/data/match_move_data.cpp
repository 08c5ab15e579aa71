// Move and strike data of the synthetic cartridge and the headless computer match.
#include "tvn2_cartridge_data/match_move_data.h"

#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/play/handlers.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/pair_actions.h"

#include <initializer_list>

namespace tvn2_testing {

namespace {
constexpr std::uint32_t first_bone = 1, last_bone = 19;
constexpr std::uint8_t lying_first = 46; // 46 and 47: the two sides of lying
// The posture a participant on its feet is in: every animation but the falls, the lying and the
// ring-side ones ends in it. The resting action stands posture 5 straight in the standing action
// (as it does 6, 9 and 11-19), and the posture settle, which some actions end in, plays its
// animation 7826 in place and then stands the participant. The postures around it mean more than standing:
// 0 and 1 are the ring side's (the resting action settles them, and the settle snaps the
// participant onto the side line at 265 of its ring quarter), 2-4, 7, 8 and 10 have resting actions
// of their own, 6 locks a pair in the exchange, 9 settles into action 10, 16 and 17 pair the
// exchange into actions 96/97, 18-47 set the posture flags and 20-47 rest in action 52.
constexpr std::uint8_t standing_posture = 5;
// The ring side's posture, which the settle snaps onto the side line: the end of the animations
// the locomotion and the entrance wait play for a participant at the ring side (height class 3):
// its rest 6808, and the locomotion's modes 4, 5 and 6 in that height class (6867/6868, 6899/6900,
// 6904/6905). Nothing in this data puts a participant at the ring side, so the snap stays unused.
constexpr std::uint8_t ring_side_posture = 0;
constexpr std::int32_t ring_side_animations[] = {6808, 6867, 6868, 6899, 6900, 6904, 6905};
// The height class every animation of this data ends in: 0, which leaves the participant's
// height and posture bits (its zone: the ring, the ring side, the floor outside) as they are. No
// animation here moves a participant from one zone into another; the zone changes and the
// placements set the posture bits themselves. So one that falls lies where it fell and gets up
// there, in the ring or outside it (where a participant down is counted out, or plays on). With
// the ring's class 1 a fall or a rise outside the ring put the participant back into the ring's
// posture where it stood, and the zone change's landing outside (the getting up 7561/7562) put an
// out participant that had just left the ring back into it, to walk out again.
constexpr std::uint8_t keeps_height = 0;
// The ring's height class, which the zone return's animations that bring a participant back in
// end in: from the ring side, 7483; from outside, the second animation of each climb (7465, 7468,
// 7471, 7485), the one the return moves in with the ring's class. The return's other animations
// (its first, and the stay outside of one that is out, the first + 2) keep the class, as every
// other animation does. With none ending in the ring, one that returned stood where it was in its
// outside class, and the held direction that started the return started it again, frame after
// frame.
constexpr std::uint8_t ring_height = 1;
constexpr std::int32_t ring_return_animations[] = {7483, 7465, 7468, 7471, 7485};
// The standing and walking animations (6800..6899): a participant that has stood for four frames is
// open (past its threshold frame) until its action changes, so that a grapple can take hold of it.
constexpr std::int32_t first_standing_animation = 6800, last_standing_animation = 6899;
constexpr std::uint8_t standing_open_frame = 4;
// The locomotion's animations by style index 0-6: the run (mode 5) 6888-6894, beside the walking
// animations; the hurt walk (mode 2) 6930-6936 and the guarded walk (mode 3) 6940-6946, the first
// of the ids the same modes give by the hurt index.
constexpr std::uint32_t style_count = 7;
constexpr std::uint32_t first_run_animation = 6888, first_hurt_animation = 6930, first_guard_animation = 6940;
// The rest animation by posture: the standing rest 6807 for the postures 0-19 (the table's own
// entries, below the turning list, which the image leaves empty), and for the two lying postures
// (whose entries lie past that list's end marker) the down action's lying animations 8139, 8140.
constexpr std::uint32_t standing_postures = 20;
constexpr std::uint32_t standing_rest = 6807, lying_rest = 8139;
constexpr std::uint32_t follow_up_chances = tvn2::play::outcome_table::reach_floats; // f32 per mille by follow-up class
constexpr std::uint32_t give_up_table =
    tvn2::play::outcome_table::low_meter_table.at; // 4 x {s16, 2 bytes, f32} by meter
constexpr std::uint32_t give_up_entries = tvn2::play::outcome_table::low_meter_table.entries;
constexpr std::uint32_t reversal_table = tvn2::play::outcome_table::meter2_table.at; // 6 x {s16, s16} by meter 2
constexpr std::uint32_t reversal_entries = tvn2::play::outcome_table::meter2_table.entries;
constexpr std::int32_t lock_animation_base_id = 8278; // a move's animation is 8278 + role + its entry's base
} // namespace

std::array<std::uint8_t, 32> strike_descriptor(std::uint16_t chained) {
    std::array<std::uint8_t, 32> d{};
    d[0x04] = static_cast<std::uint8_t>(chained >> 8);
    d[0x05] = static_cast<std::uint8_t>(chained);
    d[0x06] = 10; // damage factor
    // Meter 2, the one the HUD's bars show (it idles at 50): a landed strike lifts the striker's
    // by 4 and takes 6 from the struck participant's, so that each landed strike moves both bars.
    // With both left 0 only the idle drift moved meter 2, and it rests at 50.
    d[0x07] = static_cast<std::uint8_t>(strike_meter2_gain);
    d[0x08] = static_cast<std::uint8_t>(strike_meter2_loss);
    d[0x0A] = 1; // a landed strike may be followed up by the counted action (with its rule)
    d[0x0B] = 0; // the performer's factor
    d[0x0C] = 0; // the receiver's value
    d[0x0D] = 1; // zones: joint points 1, 5, 1
    d[0x0E] = 5;
    d[0x0F] = 1;
    return d;
}

namespace {
// A descriptor's move flags, the big-endian word +0x1C.
void put_move_flags(std::array<std::uint8_t, 32>& d, std::uint32_t flags) {
    d[0x1C] = static_cast<std::uint8_t>(flags >> 24);
    d[0x1D] = static_cast<std::uint8_t>(flags >> 16);
    d[0x1E] = static_cast<std::uint8_t>(flags >> 8);
    d[0x1F] = static_cast<std::uint8_t>(flags);
}

HoldMove hold_move(std::uint16_t move, std::uint8_t follow_up, std::uint32_t flags, std::uint32_t follow_up_flags) {
    HoldMove h;
    h.move = move;
    h.follow_up = follow_up;
    // Both keep the strike's zones and damage factor: the held participant's damage ticks apply
    // the holder's bound move, which hurts only through a damage factor and zones that reach.
    h.descriptor = strike_descriptor();
    h.follow_up_descriptor = strike_descriptor();
    put_move_flags(h.descriptor, flags);
    put_move_flags(h.follow_up_descriptor, follow_up_flags);
    // A hold's damage ticks apply its move every few frames: they leave meter 2 alone, so that a
    // long hold does not empty the held participant's meter 2 tick by tick.
    for (auto* d : {&h.descriptor, &h.follow_up_descriptor}) {
        (*d)[0x07] = 0;
        (*d)[0x08] = 0;
    }
    return h;
}
} // namespace

const std::array<HoldMove, 2>& hold_moves() {
    namespace mf = tvn2::play::move_flag;
    static const std::array<HoldMove, 2> holds = {
        // Move 240 (no routine names it): kind 0 with counter bit 9 (0x200), which the exchange
        // resolver turns into the pair 77/78, the hold whose held participant is counted while the
        // match rules count holds; its follow-up (292, the first entry, since no other move has
        // counter bits) carries no flags: the holder lets go into the standing action and the
        // held participant rests by its posture.
        hold_move(240, 0, mf::counter_alternate, 0),
        // Move 241, the next index, which a reversed grapple on 240 binds on the receiver: counter
        // bit 10 (0x400) without bit 9, the pair 75/76, the hold the held participant may give up;
        // its follow-up (293) has bit 0x80, which lets the give-up tests run (where the match
        // rules allow them) and posts the hold's message.
        hold_move(241, 1, 0x0400u, 0x80u),
    };
    static_assert(mf::counter_alternate == 0x200u && (mf::counter & 0x0400u) != 0);
    return holds;
}

const LockMove& lock_move() {
    static const LockMove lock = [] {
        LockMove m;
        // Move 242, the next free index after the hold moves (no routine names it). A reversed
        // grapple binds the receiver the doer's move + 1, 243, a plain strike move, which decides
        // no exchange: a reversed lock comes to nothing, as any reversed strike.
        m.move = 242;
        // Animation entry 6, the image's next free animation index after the hold moves' (2-5),
        // with base 4: the doer plays 8282 and the receiver 8283, past the rest pose (8278/8279)
        // and the strikes' animations of the headless match (8280/8281).
        m.animation_entry = 6;
        m.animation_base = 4;
        // The strike's descriptor (kind 0, no move flags): kind 0 in the locking posture is the
        // lock, and its zones and damage factor keep it a strike wherever it lands otherwise.
        m.descriptor = strike_descriptor();
        return m;
    }();
    return lock;
}

void put_hold_data(std::uint8_t* rdram) {
    // The positioning grapple's move table, by 4 x behind + 2 x the opponent lying + mirrored:
    // entry 0, the grapple from the front on a standing opponent (nearly every grapple the
    // computer makes), binds the counted hold (240); the grapples from the front on a lying
    // opponent or mirrored bind the hold that may be given up (241), as every reversed grapple on
    // 240 does; the grapples from behind (entries 4-7) bind the lock, so that each of the three
    // kinds of hold occurs.
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::uint16_t m = k == 0 ? hold_moves()[0].move : k < 4 ? hold_moves()[1].move : lock_move().move;
        tvn2::sh(rdram, tvn2::play::positioned_move_table + 2 * k, m);
    }
    // The grapple reversal's table ({s16 threshold, s16 per mille}, the first entry whose
    // threshold the receiver's meter 2 is not below): a receiver that presses in time reverses
    // the grapple one time in three at a middle meter, more often the fuller its meter. A reversed
    // grapple binds the receiver the next move of the doer's (the hold that may be given up).
    struct Reversal {
        std::int16_t threshold, per_mille;
    };
    static constexpr Reversal reversal[reversal_entries] = {{100, 500}, {80, 450}, {60, 400},
                                                            {40, 330},  {20, 250}, {0, 150}};
    for (std::uint32_t e = 0; e < reversal_entries; ++e) {
        tvn2::sh(rdram, reversal_table + 4 * e, static_cast<std::uint16_t>(reversal[e].threshold));
        tvn2::sh(rdram, reversal_table + 4 * e + 2, static_cast<std::uint16_t>(reversal[e].per_mille));
    }
    // The give-up test's table ({s16 threshold, 2 bytes, f32 per mille}, the first entry whose
    // threshold the held participant's meter is not below): one with a meter of 192 or more never
    // gives up, and the lower its meter the likelier it is to: 15%, 35%, then 60% below 64. The
    // counted hold's held participant that would give up is held on for as long again.
    struct GiveUp {
        std::int16_t threshold;
        float per_mille;
    };
    static constexpr GiveUp give_up[give_up_entries] = {{192, 0.0f}, {128, 150.0f}, {64, 350.0f}, {0, 600.0f}};
    for (std::uint32_t e = 0; e < give_up_entries; ++e) {
        tvn2::sh(rdram, give_up_table + 8 * e, static_cast<std::uint16_t>(give_up[e].threshold));
        tvn2::sh(rdram, give_up_table + 8 * e + 2, 0);
        tvn2::swf(rdram, give_up_table + 8 * e + 4, give_up[e].per_mille);
    }
}

void put_strike_marks(std::uint8_t* info, std::int32_t id) {
    info[3] = strike_window_first;
    info[4] = strike_window_last;
    info[17] = id >= first_standing_animation && id <= last_standing_animation ? standing_open_frame : 255;
}

AnimationEnd animation_end(std::int32_t id) {
    // The struck reaction's falls: 7872-7877 by the reaction flags and their +8 variants
    // 7880-7885; the down action lies in 8139 (posture 46) or 8140 (47).
    const bool falls = (id >= 7872 && id <= 7877) || (id >= 7880 && id <= 7885);
    if (falls) {
        return {static_cast<std::uint8_t>(lying_first + (id & 1)), keeps_height};
    }
    if (id == 8139 || id == 8140) {
        return {static_cast<std::uint8_t>(lying_first + (id - 8139)), keeps_height};
    }
    // The counted action's end when its count ran out before the participant broke free (7912,
    // or 7913 mirrored): it stays lying, and rests in the down action, from which it gets up.
    // Its escape by presses (7914/7915) ends on the feet.
    if (id == 7912 || id == 7913) {
        return {static_cast<std::uint8_t>(lying_first + (id - 7912)), keeps_height};
    }
    // The lock move's doer animation ends in the locking posture (see lock_move).
    if (id == lock_animation_base_id + lock_move().animation_base) {
        return {lock_posture, keeps_height};
    }
    for (const std::int32_t side : ring_side_animations) {
        if (id == side) {
            return {ring_side_posture, keeps_height};
        }
    }
    for (const std::int32_t back : ring_return_animations) {
        if (id == back) {
            return {standing_posture, ring_height};
        }
    }
    // Every other animation, the rises among them (the rising action's 7916-7919, the down
    // action's getting up 7561/7562, which is also the zone change's landing outside, and the
    // held-button window's rise of action 82), ends on the feet where the participant is.
    return {standing_posture, keeps_height};
}

void put_locomotion_animations(std::uint8_t* rdram) {
    namespace hd = tvn2::play;
    for (std::uint32_t posture = 0; posture < standing_postures; ++posture) {
        tvn2::sh(rdram, hd::posture_animation_table + 2 * posture, static_cast<std::uint16_t>(standing_rest));
    }
    for (std::uint32_t side = 0; side < 2; ++side) {
        tvn2::sh(rdram, hd::posture_animation_table + 2 * (lying_first + side),
                 static_cast<std::uint16_t>(lying_rest + side));
    }
    for (std::uint32_t style = 0; style < style_count; ++style) {
        tvn2::sh(rdram, hd::run_style_table + 2 * style, static_cast<std::uint16_t>(first_run_animation + style));
        tvn2::sh(rdram, hd::hurt_style_table + 2 * style, static_cast<std::uint16_t>(first_hurt_animation + style));
        tvn2::sh(rdram, hd::guard_style_table + 2 * style, static_cast<std::uint16_t>(first_guard_animation + style));
    }
}

void put_strike_constants(std::uint8_t* rdram) {
    namespace ex = tvn2::play::exchange;
    // A joint's radius is its model box's larger extent: the image's box figure, whose torso is 64
    // wide, then reaches 128 torso to torso, beyond the 120 at which the computer's approach stops,
    // so that two participants that have closed in can strike each other.
    tvn2::sdf(rdram, ex::radius_factor, 1.0);
    // The per-mille chance that a strike of follow-up class 1 (descriptor +0x0A) puts a weakened
    // participant, or any in a match for points, into the counted action.
    tvn2::swf(rdram, follow_up_chances + 4 * 1, 200.0f);
    for (std::uint32_t j = first_bone; j <= last_bone; ++j) {
        tvn2::swf(rdram, ex::joint_factors + 4 * j, 1.0f);
    }
    tvn2::sdf(rdram, tvn2::play::match::effect_k1, 1.0);
    tvn2::sdf(rdram, tvn2::play::match::effect_k2, 0.02);
    tvn2::sdf(rdram, tvn2::play::match::effect_k3, 1.0);
}

} // namespace tvn2_testing
