// The participant records of the 3D play mode, which the match flow owns and every helper and
// action handler of the overlay reads and writes: `ActorSlot` (one per slot), `ActorControl`
// (the slot's control input), the `ParticipantProfile` each slot points to, and the
// engine routines the helpers reach through the function lookup.
//
// The fields of these records are typed (`tvn2/guest_record.h`): `actor_slot(k)` gives a view of
// slot k (a `SlotView`), and a view takes only its record's fields, each with its width; a field
// is no number, so a bare offset on a slot does not compile.
//
// Index: slot records; AnimationRecord fields; ActorSlot fields; ActorControl fields;
// ParticipantProfile; match-flow words; engine routines.
#pragma once

#include "tvn2/guest_record.h"

#include <cstdint>

namespace tvn2::play {

struct ActorSlot;       // 0x314 bytes, one per slot
struct AnimationRecord; // 27 bytes, inside the ActorSlot
struct ActorControl;    // 0x38 bytes, one per slot

template <unsigned Width> using SlotField = Field<ActorSlot, Width>;
template <unsigned Width> using SlotTable = FieldArray<ActorSlot, Width>;
template <unsigned Width> using AnimationField = Field<AnimationRecord, Width>;
template <unsigned Width> using ControlField = Field<ActorControl, Width>;
template <unsigned Width> using ControlTable = FieldArray<ActorControl, Width>;

// The guest address of one ActorSlot.
using SlotView = RecordAt<ActorSlot>;

// --- Slot records -------------------------------------------------------------------------------

inline constexpr int slot_count = 4;
inline constexpr std::uint32_t actor_slots = 0x8016C450u; // ActorSlot[4]
inline constexpr std::uint32_t actor_slot_size = 0x314u;
inline constexpr std::uint32_t actor_controls = 0x8016C058u; // ActorControl[4]
inline constexpr std::uint32_t actor_control_size = 0x38u;
inline constexpr std::uint32_t participant_profiles = 0x8009C3B0u; // ParticipantProfile[4]
inline constexpr std::uint32_t participant_profile_size = 60u;
inline constexpr std::uint32_t pose_blocks = 0x80175150u; // 400-byte point block per slot (+0x248)
inline constexpr std::uint32_t pose_block_size = 400u;

constexpr SlotView actor_slot(std::uint32_t slot) {
    return SlotView{actor_slots + actor_slot_size * slot};
}
// The slot number of a slot record of the array (what `actor_slot` was given).
constexpr std::uint32_t slot_index(SlotView slot) {
    return (slot.address() - actor_slots) / actor_slot_size;
}
constexpr RecordAt<ActorControl> actor_control(std::uint32_t slot) {
    return RecordAt<ActorControl>{actor_controls + actor_control_size * slot};
}
struct ParticipantProfile;
constexpr RecordAt<ParticipantProfile> participant_profile(std::uint32_t slot) {
    return RecordAt<ParticipantProfile>{participant_profiles + participant_profile_size * slot};
}

// AnimationRecord fields, offsets from the record (ActorSlot + 0x2C8).
namespace animation_field {
inline constexpr AnimationField<4> turn{0x00};         // u32 turn applied at the end, 0..4092
inline constexpr AnimationField<1> length{0x04};       // u8 frames
inline constexpr AnimationField<1> loops{0x05};        // u8
inline constexpr AnimationField<1> height_class{0x06}; // u8
inline constexpr AnimationField<1> posture{0x07};      // u8 0..63
inline constexpr AnimationField<1> mark_start{0x08};   // u8, 0 becomes 1, 255 the length
inline constexpr AnimationField<1> mark_end{0x09};     // u8, 0 becomes 1, 255 the length
inline constexpr AnimationField<1> effect_kind{0x0C};  // u8 effect element kind of the animation
inline constexpr AnimationField<1> effect_frame{0x0D}; // u8 frame the effect element starts
inline constexpr AnimationField<1> range_first{0x0E};  // u8 first frame of the range test
inline constexpr AnimationField<1> range_last{0x0F};   // u8 last frame of the range test
inline constexpr AnimationField<1> mark_10{0x10};      // u8, 0 becomes 1
inline constexpr AnimationField<1> mark_11{0x11};      // u8 frame mark, the last frame of a contact lock
inline constexpr AnimationField<1> mark_12{0x12};      // u8
inline constexpr AnimationField<1> mark_13{0x13};      // u8, 255 becomes the length
inline constexpr AnimationField<1> mark_14{0x14};      // u8, 0 becomes 1
inline constexpr AnimationField<1> mark_15{0x15};      // u8 frame mark
inline constexpr AnimationField<1> second_class{0x17}; // u8 the upper nibble of the record's class byte
inline constexpr AnimationField<1> mark_1a{0x1A};      // u8, 0 becomes the length
inline constexpr std::uint32_t size = 27;
} // namespace animation_field

// --- ActorSlot fields (offsets) ------------------------------------------------------------------
namespace slot_field {
inline constexpr SlotField<2> slot_number{0x00};     // s16 0-3
inline constexpr SlotField<1> slot_byte{0x01};       // u8 low byte of slot_number
inline constexpr SlotField<4> holder{0x04};          // s32 slot holding this one, -1 none
inline constexpr SlotField<4> third{0x08};           // s32
inline constexpr SlotField<4> faced{0x0C};           // s32 slot faced (opponent, partner)
inline constexpr SlotField<4> pair_mate{0x10};       // s32
inline constexpr SlotField<4> aim{0x14};             // s32
inline constexpr SlotField<2> in_use{0x18};          // s16, -1 = slot empty
inline constexpr SlotField<2> frames_left{0x1A};     // s16 frames left of the animation
inline constexpr SlotField<2> frame{0x1C};           // s16 frame of the animation
inline constexpr SlotField<2> animation{0x1E};       // s16 animation id, -1 forces a reload
inline constexpr SlotField<2> action{0x20};          // s16 action id
inline constexpr SlotField<2> phase{0x22};           // s16 handler's phase counter
inline constexpr SlotField<2> action_steps{0x24};    // s16 steps run in the action
inline constexpr SlotField<2> meter1{0x26};          // s16 meter 1 (low byte carried)
inline constexpr SlotField<2> meter1_max{0x28};      // s16 its maximum, not below 64 after damage
inline constexpr SlotField<2> meter2{0x2A};          // s16 0..100
inline constexpr SlotField<2> meter2_timer{0x2C};    // s16 frames of the meter-2 state
inline constexpr SlotField<2> work_counter{0x2E};    // s16
inline constexpr SlotField<2> press_counter{0x30};   // s16 counted down by presses
inline constexpr SlotField<2> side_changes{0x32};    // s16
inline constexpr SlotField<2> repeat_count{0x34};    // s16 counted by a single move, cleared on standing and downs
inline constexpr SlotField<2> contests{0x36};        // s16
inline constexpr SlotField<2> countdown{0x38};       // s16, -1 at reset
inline constexpr SlotField<2> last_change{0x3A};     // s16 size of the last meter-1 change
inline constexpr SlotField<2> flash_counter{0x3C};   // s16 frames
inline constexpr SlotField<4> leader_list{0x40};     // u32 next entry of the circling leader's animation list
inline constexpr SlotField<2> regeneration{0x44};    // s16 frames
inline constexpr SlotField<4> hit_flags{0x48};       // u32
inline constexpr SlotField<4> hit_animation{0x4C};   // u32
inline constexpr SlotField<4> flag_word{0x50};       // u32 grip, seize and state flags
inline constexpr SlotField<4> hit_mask{0x54};        // u32 one bit, set by the exchange resolver
inline constexpr SlotField<2> action_options{0x58};  // u16, cleared by every action change
inline constexpr SlotField<2> move_flags{0x5A};      // u16
inline constexpr SlotField<2> state_flags{0x5C};     // u16 (height class bits 0x78, ...)
inline constexpr SlotField<2> update_flags{0x5E};    // u16 (bit 0 run again, 1 pair, 2 link)
inline constexpr SlotField<2> body_flags{0x60};      // u16
inline constexpr SlotField<2> handler_flags{0x62};   // u16
inline constexpr SlotField<2> reason_copy{0x64};     // u16 +0x68 when a reason bit was consumed
inline constexpr SlotField<2> follow_up_flags{0x66}; // u16
inline constexpr SlotField<2> result_flags{0x68};    // u16 bit 0 out, bit 2 winner, reason bits
inline constexpr SlotField<1> control{0x6A};         // u8 bit 0/1 partner waiting/away, 2 computer, 3 active, 4 team
inline constexpr SlotField<1> contact_bits{0x6B};    // u8 of the flying contact and the placements
inline constexpr SlotField<1> grapple_bits{0x6C};    // u8 grapple-start bits
inline constexpr SlotField<1> press_bits{0x6D};      // u8
inline constexpr SlotField<1> control_byte{0x6E};    // u8 hold and release analysis of the input
inline constexpr SlotField<1> meter_state{0x6F};     // u8 meter-2 states (bits 0-3), 4 effect, 5 flash
inline constexpr SlotField<1> carrying{0x70};        // u8
inline constexpr SlotField<1> escape_bits{0x71};     // u8 exchange marks (bits 0-2; 2 = reversed)
inline constexpr SlotField<1> hold_bits{0x72};       // u8
inline constexpr SlotField<1> pool_bits{
    0x73}; // u8 bit 0 replacement due, 1 partner outside, 2 last of group, 3 partner in
inline constexpr SlotField<1> marker_bits{0x74};    // u8
inline constexpr SlotField<1> carried_flags{0x75};  // u8 bits 0-1 carried over, 2 boost used
inline constexpr SlotField<1> step_bits{0x76};      // u8 cleared by the action step every step
inline constexpr SlotField<1> posture_copy{0x77};   // u8
inline constexpr SlotField<1> hit_chain{0x78};      // u8 0..4
inline constexpr SlotField<1> placed_count{0x79};   // s8
inline constexpr SlotField<1> handler_count{0x7A};  // u8
inline constexpr SlotField<1> exchange_index{0x7B}; // u8 of the hold exchange; the ring point 0-3 of a pair's entry
inline constexpr SlotField<1> hurt_index{0x7C};     // u8 weakest factor (carried)
inline constexpr SlotField<1> record_index{0x7D};   // u8 305-byte data record (pool index, group start)
inline constexpr SlotField<1> record_end{0x7E};     // u8 end of the slot's group, exclusive
inline constexpr SlotField<2> reset_word{0x80};     // s16
inline constexpr SlotField<2> ring_quarter{0x82};   // s16 0-3
inline constexpr SlotField<2> target_code{0x84};    // s16
inline constexpr SlotField<2> escape_step{0x86};    // s16
inline constexpr SlotField<2> glide_counter{0x88};  // s16
inline constexpr SlotField<2> turn_frames{0x8A};    // s16 frames of the grip turn
inline constexpr SlotField<2> finishing_move{0x8E}; // s16 side value of the last move received, -1 none
inline constexpr SlotField<2> kept_id{0x90};        // s16 selection id kept for an entry
inline constexpr SlotField<2> side_select{0x92};    // u16 bit 0 selects the motion step's direction mask 0xC00
inline constexpr SlotField<2> partner_frames{0x94}; // s16
inline constexpr SlotField<2> meter1_start{0x96};   // s16 +0x26 at reset
inline constexpr SlotField<4> target_heading{0x9C}; // s32 heading the walk turns toward
inline constexpr SlotField<4> goal_heading{0xA0};   // s32 heading at the end of a glide, grip turn or placement
inline constexpr SlotField<4> motion_result{0xA4};  // s32 ring-zone flags of the last walking step
inline constexpr SlotTable<4> position{0xA8};       // 3 x f32
inline constexpr SlotField<4> heading{0xB4};        // s32, 4096-unit turn
inline constexpr SlotTable<4> joints{0xB8};         // 20 x 16-byte points
inline constexpr std::uint32_t joint_size = 16;
inline constexpr std::uint32_t joint_count = 20;
inline constexpr SlotTable<4> reference_point{0xC8}; // joint 1
inline constexpr SlotTable<4> look_point{0x108};     // joint 5
inline constexpr SlotField<4> pose_array{0x248};     // u32 address of 20 x 16-byte entries
inline constexpr SlotTable<4> path_p0{0x24C};        // control points of a curved path (x at +0, z at +8)
inline constexpr SlotTable<4> path_p1{0x25C};
inline constexpr SlotTable<4> path_p2{0x26C};
inline constexpr SlotTable<4> step_vector{0x27C};  // 3 x f32
inline constexpr SlotField<4> turn_step{0x288};    // s32 turn per frame
inline constexpr SlotTable<4> grip_point{0x28C};   // 3 x f32 grip offset point
inline constexpr SlotField<4> grip_heading{0x298}; // s32 heading at the end of the grip glide
inline constexpr SlotField<4> path_t{0x29C};       // f32 path parameter
inline constexpr SlotField<4> path_step{0x2A0};    // f32 path step
inline constexpr SlotTable<4> factors{0x2A4};      // 5 x f32, carried, never below 0.0
inline constexpr std::uint32_t factor_count = 5;
inline constexpr SlotField<1> mate_hold_bits{0x2B8}; // u8 copy of the pair-mate's hold bits (+0x72)
inline constexpr SlotField<2> action_work{0x2BA};    // u16, cleared by every action change
inline constexpr auto pair_flags = action_work;      // as the paired moves use it: the pair's flags
inline constexpr auto marks = action_work;           // or the marks of a hold
inline constexpr SlotField<4> link_first{0x2BC};     // s32 slot held, -1 none
inline constexpr SlotField<4> link_second{0x2C0};    // s32 slot held, -1 none
inline constexpr SlotField<4> profile{0x2C4};        // u32 address of the ParticipantProfile
inline constexpr Nested<ActorSlot, AnimationRecord> animation_record{0x2C8}; // 27 bytes; its bytes as the slot's:
inline constexpr SlotField<1> posture_code{animation_record + animation_field::height_class};
inline constexpr SlotField<1> animation_length{animation_record + animation_field::length};
inline constexpr SlotField<1> window_first{animation_record +
                                           animation_field::mark_start}; // first frame of the move's window
inline constexpr SlotField<1> window_last{animation_record +
                                          animation_field::mark_end}; // last frame of the move's window
inline constexpr SlotField<1> effect_kind{animation_record + animation_field::effect_kind};
inline constexpr SlotField<1> effect_frame{animation_record + animation_field::effect_frame};
inline constexpr SlotField<1> range_first{animation_record + animation_field::range_first};
inline constexpr SlotField<1> range_last{animation_record + animation_field::range_last};
inline constexpr SlotField<1> threshold_frame{animation_record +
                                              animation_field::mark_14}; // frame of the threshold test
inline constexpr SlotField<1> move_table_slot{0x2E4};                    // s8 move table slot
inline constexpr SlotField<2> move_index{0x2E8};                         // s16 current move index
inline constexpr SlotField<2> move_animation{0x2EA};  // s16 MoveAnimationIndexTable entry of the move
inline constexpr SlotField<2> move_selector{0x2EC};   // s16 MoveVariantSelectorTable entry
inline constexpr SlotField<4> move_descriptor{0x2F0}; // u32 address of the current MoveDescriptor
inline constexpr SlotField<4> tally_position{0x2F4};  // s32 0..29
inline constexpr SlotField<4> tally_ring{0x2F8};      // u32 address of 30 x {count, total}
inline constexpr SlotField<4> element_index{0x2FC};   // s32 held or last started EffectElement
inline constexpr SlotField<4> held_frames{0x300};     // s32 frames in a row the idle step's direction was held
inline constexpr SlotField<4> reached_slot{0x304};    // s32 slot reached by the flying contact, -1 none
inline constexpr SlotField<4> wait_counter{0x308};    // s32 of the pair rule
inline constexpr SlotField<4> points{0x30C};          // s32
inline constexpr SlotField<4> counted_actions{0x310}; // s32, last field

// Words as one state reads them, under names of their own; where a field above holds the same
// bytes, the name is an alias of it.
// The two sides of a struggle.
inline constexpr auto pushed_directions = reason_copy; // u16 first side: a bit per direction index pushed
inline constexpr auto stick_state = reason_copy;       // u16 second side: its last stick-pushed state
inline constexpr auto struggle_pushes = glide_counter; // s16 first side: its direction presses
inline constexpr auto struggle_resisted = turn_frames; // s16 second side: the answers it resisted
inline constexpr SlotField<2> struggle_cycles{0x8C};   // s16 first side: presses short of all four directions
inline constexpr auto steer_buttons = motion_result;   // u32 second side: the buttons that last steered
// The side carry.
inline constexpr auto skip_last_motion = effect_kind; // u8 1: the carry's last step makes no pair motion
// The frame the carrier tests whether the carried one got free.
inline constexpr SlotField<1> release_frame{animation_record + animation_field::mark_10};
// The hold exchange's defender keeps a context word in the grip point's second coordinate.
inline constexpr SlotField<4> kept_context{0x290}; // u32
// The low half of the element index, read as a halfword of its own.
inline constexpr SlotField<2> element_index_low{0x2FE}; // s16
// The upper halfword of the motion result, as the computer's handlers test it alone.
inline constexpr SlotField<2> motion_result_high{0xA4}; // u16
// The action id (high half) and the phase (low half) tested as one word.
inline constexpr SlotField<4> action_and_phase{action.offset};
// The action options (high half) and the move flags (low half) tested as one word.
inline constexpr SlotField<4> options_and_move_flags{action_options.offset};
} // namespace slot_field
// The ParticipantProfile a slot points to (its `profile` word).
inline RecordAt<ParticipantProfile> slot_profile(const std::uint8_t* rdram, SlotView slot) {
    return RecordAt<ParticipantProfile>{lw(rdram, slot + slot_field::profile)};
}
// The guest address of joint `joint`'s point (x, y, z words) of a slot.
constexpr std::uint32_t joint_point(SlotView slot, std::uint32_t joint) {
    return (slot + slot_field::joints[slot_field::joint_size / 4 * joint]).address();
}

// --- ActorControl fields ------------------------------------------------------------------------
namespace control_field {
inline constexpr ControlTable<2> held_history{0x00};    // 10 x u16, entry 0 newest
inline constexpr ControlTable<2> pressed_history{0x14}; // 10 x u16, entry 0 newest
inline constexpr std::uint32_t history_length = 10;
inline constexpr ControlField<2> held{0x28};            // u16 command buttons held now
inline constexpr ControlField<2> pressed{0x2A};         // u16 command buttons newly pressed
inline constexpr ControlField<2> stick_x{0x2C};         // s16
inline constexpr ControlField<2> stick_y{0x2E};         // s16
inline constexpr ControlField<1> stick_deflected{0x30}; // u8
inline constexpr ControlField<2> held_recent{0x32};     // u16 held entries 0 OR 1
inline constexpr ControlField<2> pressed_recent{0x34};  // u16 pressed entries 0 OR 1
inline constexpr ControlField<2> held_previous{0x36};   // u16, last field
} // namespace control_field

// --- ParticipantProfile -------------------------------------------------------------------------
// The landed ParticipantProfile is the match's participant definition; bytes are signed.
namespace profile_field {
inline constexpr Field<ParticipantProfile, 1> variant_row{0x01};           // s8 row of the move variant table
inline constexpr Field<ParticipantProfile, 1> divisor_term{0x02};          // s8 (outcome kind 4, follow-up start)
inline constexpr Field<ParticipantProfile, 1> regen_short{0x03};           // s8 meter-1 regeneration every 60 frames
inline constexpr Field<ParticipantProfile, 1> regen_long{0x04};            // s8 every 90 frames
inline constexpr Field<ParticipantProfile, 1> adjustment{0x05};            // s8 index of the meter-2 adjustment table
inline constexpr Field<ParticipantProfile, 1> class_value{0x06};           // s8
inline constexpr Field<ParticipantProfile, 1> chance_index{0x07};          // s8
inline constexpr FieldArray<ParticipantProfile, 1> performer_values{0x0A}; // 5 x s8 by factor index
inline constexpr FieldArray<ParticipantProfile, 1> receiver_values{0x0F};  // 5 x s8 by factor index
inline constexpr Field<ParticipantProfile, 1> reach_class{0x14};           // s8
inline constexpr Field<ParticipantProfile, 1> weight{0x15};                // s8, compared in thirds
inline constexpr Field<ParticipantProfile, 1> bonus_index{0x16};           // s8 row or column of the factor-bonus table
inline constexpr Field<ParticipantProfile, 1> hand_grade{0x18};            // u8, 2 raises the computer's hand chance
inline constexpr Field<ParticipantProfile, 2> marked_first{0x1C};          // s16
inline constexpr Field<ParticipantProfile, 2> marked_second{0x20};         // s16
inline constexpr Field<ParticipantProfile, 1> level{0x22};                 // s8
inline constexpr Field<ParticipantProfile, 2> partner_id{0x2E};            // s16 partner starting at the ring side
inline constexpr Field<ParticipantProfile, 4> style_flags{0x30};
inline constexpr Field<ParticipantProfile, 1> style_byte_0{0x30}; // bits 24-31 of style_flags
inline constexpr Field<ParticipantProfile, 1> style_byte_2{0x32}; // bits 8-15 of style_flags
inline constexpr Field<ParticipantProfile, 4> move_flags{0x34};
inline constexpr Field<ParticipantProfile, 2> special_flags{0x38};
inline constexpr Field<ParticipantProfile, 4> special_word{0x38}; // special_flags and the halfword after it
} // namespace profile_field

// --- Match-flow words ---------------------------------------------------------------------------
inline constexpr std::uint32_t hit_chain_timers = 0x8015DC10u;  // s32 per slot
inline constexpr std::uint32_t match_state_flags = 0x80175790u; // u16 MatchStateFlags

// --- Engine routines of the main segment (reached through the function lookup) ------------------
namespace routine {
inline constexpr std::uint32_t load_animation_record = 0x8001178Cu; // (record, id)
inline constexpr std::uint32_t update_model = 0x80011CFCu;          // (slot, id, frame, position; look, option)
} // namespace routine

} // namespace tvn2::play
