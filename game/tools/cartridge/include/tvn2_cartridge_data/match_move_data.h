// The move and strike data that lets a computer match be decided, shared by the synthetic
// cartridge and the headless computer match: one move descriptor for the strikes, the frame
// marks of every animation, and the overlay's reach and damage constants. Values are synthetic,
// chosen for what the routines read:
// - the descriptor's zones are joints 1, 5, 1 (the striker's body points the strike search tests
//   against the struck participant's points 1 and 5), its damage factor 10 on the performer's first
//   factor and the receiver's first value;
// - every animation's strike window is frames 2..6 (inside the image's 8-frame animations), and
//   its threshold frame 255, past any frame, but for the standing and walking animations
//   (6800..6899), whose threshold is frame 4: a participant that has stood for four frames is
//   open to a grapple (and off the candidate list of the plain strikes) until its action changes;
//   one that strikes, reels or has just stood can be struck;
// - a joint's radius is its model box's larger extent (factor 1.0, joint factors 1.0), and a hit takes
//   0.02 x (1 + the performer's factor) x 10 from meter 1, about ten for a factor of 50, and
//   moves meter 2 (the HUD's bars) by +4 for the striker and -6 for the struck participant;
// - the falling reactions a struck participant plays, the down action's lying animations and the
//   counted action's end when its count ran out end lying (postures 46/47), so that a fall or a
//   count that ran out leads to the down action; the ring side's stance, walk and run end in the
//   ring side's posture 0, which the posture settle snaps onto the side line; the lock move's doer
//   animation ends in the locking posture 6; every other animation, the rises among them, ends in
//   the standing posture 5, which rests in the standing action; every animation leaves the height
//   and the zone as they were, so that a participant down lies where it fell and gets up there (the
//   reasons for each posture are beside the values in match_move_data.cpp).
#pragma once

#include <array>
#include <cstdint>

namespace tvn2_testing {

inline constexpr std::uint8_t strike_window_first = 2, strike_window_last = 6;
// The strike descriptor's meter-2 changes (+0x07 for the striker, +0x08 for the struck one).
inline constexpr std::int8_t strike_meter2_gain = 4, strike_meter2_loss = -6;

// The hold moves: two slot moves whose descriptors carry the counter-exchange bits, so that a
// grapple that lands with one of them (the positioning grapple binds them from its move table)
// turns into a hold, and the follow-up move the move-set build gives each. `follow_up` is the
// follow-up entry (the hold's index among the moves with counter bits), whose move is 292 +
// `follow_up`; the holder binds it at the hold's start, so its descriptor is the one the hold's
// handlers read while the hold runs. The values and their reasons are beside them in
// match_move_data.cpp.
struct HoldMove {
    std::uint16_t move = 0;
    std::uint8_t follow_up = 0;
    std::array<std::uint8_t, 32> descriptor{}, follow_up_descriptor{};
};
inline constexpr std::uint16_t hold_follow_up_first = 292;
const std::array<HoldMove, 2>& hold_moves();

// The lock move: a slot move of kind 0 without counter bits whose doer animation ends in the
// posture that locks a pair in the exchange (6), so that a grapple that lands with it turns into
// the hold pair 84/85 (the holder's hold with its follow-up selection) instead of the counter
// exchange of the hold moves. `animation_entry` is the move animation entry it plays (the image's
// animation index) and `animation_base` that entry's base: its doer plays 8278 + base, which no
// other move or routine plays, and its receiver the next id.
struct LockMove {
    std::uint16_t move = 0;
    std::uint16_t animation_entry = 0;
    std::int16_t animation_base = 0;
    std::array<std::uint8_t, 32> descriptor{};
};
inline constexpr std::uint8_t lock_posture = 6;
const LockMove& lock_move();

// The overlay's data the holds read: the positioning grapple's move table (8 s16 by 4 x behind +
// 2 x the opponent lying + mirrored), a hold move or the lock move for every approach, and the give-up test's
// chances by the held participant's meter.
void put_hold_data(std::uint8_t* rdram);

// The paired move: the kind of move 0, the move of a participant that has bound none since its
// set-up, which is the move a leader of the paired approaches (92/93 and 94/95, whose starts bind
// nothing) lands with. The exchange then binds the leader this move (30, a strike like the others,
// which the short pair also names as a paired move's kind) and puts both into the paired move
// 104/105 (or 102/103 against one that may reverse): the partner's wait ends with the leader's.
// With a move of no kind the leader went to rest alone and its partner waited on for ever.
inline constexpr std::uint16_t paired_move = 30;

// The 32 bytes of the strike descriptor; `chained` is its halfword +0x04 (the move a chained
// strike binds next, and the kind the exchange resolver reads).
std::array<std::uint8_t, 32> strike_descriptor(std::uint16_t chained = 0);

// Writes the frame marks of animation `id` into a 36-byte AnimationInfo record (bytes 3 and 4: the
// strike window; 17: the threshold frame).
void put_strike_marks(std::uint8_t* info, std::int32_t id);

// What an animation ends in: its posture (the table entry's bits 10-15) and height class (the
// AnimationInfo byte 0's low nibble).
struct AnimationEnd {
    std::uint8_t posture = 0, height_class = 0;
};
AnimationEnd animation_end(std::int32_t id);

// The rest animation of each posture and the locomotion's style tables (run, hurt walk, guarded
// walk by style index): animation ids of the image's files, so that a participant that runs or
// lies down plays one (a cleared table names animation 0, which has no file, and the program stops).
void put_locomotion_animations(std::uint8_t* rdram);

// The joint-radius factors and the damage constants of the overlay.
void put_strike_constants(std::uint8_t* rdram);

} // namespace tvn2_testing
