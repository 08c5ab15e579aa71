// Fixed guest addresses of a participant's moves in the 3D play overlay: the MoveDescriptor
// record and its tables, the statistic counters and the reach probe, the move-set build's
// sources, the exchange resolver and the landing, move placement and contact. Tables of the
// main segment are filled by the match set-up; those of the overlay are game data loaded with it.
//
// Index: MoveDescriptor; move tables; current move in ActorSlot; counters and reach probe;
// move-set build; landing; placement and contact; outcome tests; routines reached through the
// lookup.
#pragma once

#include "tvn2/play/actions.h"
#include "tvn2/play/actor_records.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2::play {

// --- MoveDescriptor (32 bytes) --------------------------------------------------------------------
inline constexpr std::uint32_t move_descriptor_size = 32;
struct MoveDescriptor;
namespace descriptor_field {
inline constexpr Field<MoveDescriptor, 2> reach{0x02};             // s16 reach length
inline constexpr Field<MoveDescriptor, 2> kind{0x04};              // s16 exchange kind, 0 none
inline constexpr Field<MoveDescriptor, 1> power{0x06};             // s8 base amount taken from the receiver's meter 1
inline constexpr Field<MoveDescriptor, 1> doer_meter2{0x07};       // s8 change to the doer's meter 2
inline constexpr Field<MoveDescriptor, 1> receiver_meter2{0x08};   // s8 change to the receiver's meter 2
inline constexpr Field<MoveDescriptor, 1> result_flag{0x09};       // u8 (flag 1 of the move choice)
inline constexpr Field<MoveDescriptor, 1> follow_flag{0x0A};       // u8 (flag 0 of the move choice)
inline constexpr Field<MoveDescriptor, 1> performer_factor{0x0B};  // s8 factor of the doer the move draws on
inline constexpr Field<MoveDescriptor, 1> worn_factor{0x0C};       // s8 factor of the receiver the move wears down
inline constexpr Field<MoveDescriptor, 1> strike_joint{0x0D};      // s8 joint of the striking body part
inline constexpr FieldArray<MoveDescriptor, 1> strike_bytes{0x0D}; // s8 from strike_joint on, read in order
inline constexpr Field<MoveDescriptor, 1> target_joint{0x10};      // s8 joint of the receiver that is the target
inline constexpr Field<MoveDescriptor, 1> reaction_class{0x11};    // u8 0-5, the counted action's row
inline constexpr FieldArray<MoveDescriptor, 1> damage{0x12};       // 5 x s8 damage by factor index
inline constexpr Field<MoveDescriptor, 1> side_variant{0x17};      // s8 0-2
inline constexpr Field<MoveDescriptor, 1> self_damage{0x18};       // u8 meter change to the doer itself
inline constexpr Field<MoveDescriptor, 1> spare_19{0x19};          // u8 no routine reads; cleared with the move
inline constexpr Field<MoveDescriptor, 1> spare_1a{0x1A};          // u8 no routine reads; cleared with the move
inline constexpr Field<MoveDescriptor, 4> flags{0x1C};             // move flags
} // namespace descriptor_field
namespace move_flag {
inline constexpr std::uint32_t reversible = 0x00000001u;
inline constexpr std::uint32_t face_away = 0x00000008u;
inline constexpr std::uint32_t counter_alternate = 0x00000200u;
inline constexpr std::uint32_t counter = 0x00001E00u;
inline constexpr std::uint32_t follow_up = 0x00001800u;
inline constexpr std::uint32_t keep_on_reversal = 0x00002000u;
inline constexpr std::uint32_t bound_mark = 0x00008000u;
inline constexpr std::uint32_t probed = 0x02000000u;
inline constexpr std::uint32_t hit_reported = 0x04000000u;
} // namespace move_flag

// --- Move tables ----------------------------------------------------------------------------------
inline constexpr std::uint32_t moves_per_slot = 548;
inline constexpr std::uint32_t slot_move_table = 0x800A4AC0u;             // MoveDescriptor[4][548]
inline constexpr std::uint32_t move_animation_index_table = 0x800906B0u;  // u16[4][548]
inline constexpr std::uint32_t move_variant_selector_table = 0x8009C4A0u; // u16[4][548]
inline constexpr std::uint32_t follow_up_index_table = 0x800A1BA0u;       // u8[4][548]
inline constexpr std::uint32_t shared_move_table = 0x800A24C0u;           // MoveDescriptor by index
inline constexpr std::uint32_t shared_move_count = 281;                   // entries 0..280
inline constexpr std::uint32_t move_variant_table = 0x800917D0u;          // 6 rows of 720 bytes
inline constexpr std::uint32_t move_variant_row_size = 720;
inline constexpr std::int32_t move_variant_rows = 6;

constexpr std::uint32_t move_entry(std::uint32_t slot, std::uint32_t index) {
    return slot * moves_per_slot + index;
}
constexpr RecordAt<MoveDescriptor> slot_move(std::uint32_t slot, std::uint32_t index) {
    return RecordAt<MoveDescriptor>{slot_move_table + move_descriptor_size * move_entry(slot, index)};
}

// --- Current move in ActorSlot ----------------------------------------------------------------------
// True when an ActorSlot's descriptor word (guest data) names a whole 32-byte descriptor in guest
// memory. A word that is not aligned names one too: the accessors read its halfwords and words
// within the words that hold them, so the range from the first of those words to the last is
// what must lie in guest memory.
inline bool descriptor_in_memory(std::uint32_t word) {
    const std::uint32_t first = word & ~3u;
    return guestos::guest_range_ok(guestos::sign_extend_addr(first), ((word + 31u) | 3u) - first + 1u);
}
// The descriptor a descriptor word names, for reading through: a word that names none in guest
// memory names the scratch descriptor, the empty move, instead.
inline RecordAt<MoveDescriptor> readable_descriptor(std::uint32_t word) {
    return RecordAt<MoveDescriptor>{descriptor_in_memory(word) ? word : scratch_descriptor};
}
// True when a write through the descriptor word goes to a move: a word that names no descriptor in
// guest memory, or names the empty move that reads fall back on, takes no write, so that the empty
// move stays empty for every reader.
inline bool writable_descriptor(std::uint32_t word) {
    return descriptor_in_memory(word) && word != scratch_descriptor;
}

// ActorSlot fields under the names the moves give them.
namespace move_field {
inline constexpr auto table_slot = slot_field::move_table_slot;
inline constexpr auto index = slot_field::move_index;
inline constexpr auto animation = slot_field::move_animation;
inline constexpr auto selector = slot_field::move_selector;
inline constexpr auto descriptor = slot_field::move_descriptor;
} // namespace move_field

// ParticipantProfile fields (profile_field) under the words the moves use for them.
namespace move_profile {
inline constexpr auto style = profile_field::style_flags;
inline constexpr auto availability = profile_field::move_flags;
inline constexpr auto special = profile_field::special_flags;
inline constexpr std::uint32_t may_reverse = 0x1000u; // style bit
} // namespace move_profile

// --- Counters and reach probe ---------------------------------------------------------------------
inline constexpr std::uint32_t move_stat_counters = 0x8009C1A8u;  // 3 kinds x 4 slots of u16
inline constexpr std::uint32_t reach_probe_moves = 0x801524D8u;   // s16 x 17
inline constexpr std::uint32_t reach_probe_step = 0x801524FCu;    // s32 0..16
inline constexpr std::uint32_t reach_class_factors = 0x80154520u; // f32 by reach class
inline constexpr std::uint32_t reach_class_count = 8;             // classes 0..7 (3-bit field)
inline constexpr std::uint32_t reach_table = 0x80174F40u;         // ReachTable: a slotRecord120 per slot
inline constexpr std::uint32_t reach_record_size = 120;
inline constexpr std::int32_t reach_probe_steps = 17;
inline constexpr std::int32_t probe_rest_animation = 6807;
// slotRecord120, a slot's record of the ReachTable: 15 entries of 8 bytes, entry k (a step of the
// reach probe, a move's reach key) at +8k; bytes +6 and +7 of an entry are not written.
namespace slot_record120 {
inline constexpr std::uint32_t entry_bytes = 8;
namespace entry {
inline constexpr std::uint32_t reach = 0x0;       // f32
inline constexpr std::uint32_t use_counter = 0x4; // s16
} // namespace entry
constexpr std::uint32_t entry_at(std::uint32_t k) {
    return entry_bytes * k;
}
} // namespace slot_record120

// --- Move-set build ----------------------------------------------------------------------------------
inline constexpr std::uint32_t descriptor_pool_file = 631;
inline constexpr std::uint32_t descriptor_pool_bytes = 0x11FE0u; // 2303 descriptors
inline constexpr std::uint32_t descriptor_pool_count = descriptor_pool_bytes / move_descriptor_size;
inline constexpr std::uint32_t pool_index_file = 633;
inline constexpr std::uint32_t pool_index_bytes = 0x7E42u; // s16 entries
inline constexpr std::uint32_t pool_index_count = pool_index_bytes / 2;
inline constexpr std::uint32_t candidate_list_count = 0x3A0;    // candidate lists named by the tables
inline constexpr std::uint32_t fixed_move_list = 0x80154540u;   // {m, c, k}, m = -1 ends
inline constexpr std::uint32_t fixed_move_styled = 0x801545A6u; // entries from here need style 0x4
inline constexpr std::uint32_t derived_move_list = 0x801545B8u; // {m, t, step}, m = -1 ends
inline constexpr std::uint32_t special_flag_list = 0x801546A8u; // {m, 2 bytes, u32}, 8 bytes
inline constexpr std::uint32_t availability_flag_list = 0x80154720u;
inline constexpr std::uint32_t follow_up_first = 292;             // entries 292..547
inline constexpr std::uint32_t follow_up_scan = 292;              // moves 0..291 are scanned
inline constexpr std::uint32_t profile_stream_size = 256;         // stack buffer of an asset stream
inline constexpr std::uint32_t participant_records = 0x800980D4u; // 305-byte edited participants
inline constexpr std::uint32_t participant_record_size = 305;
inline constexpr std::uint32_t participant_profile_stream = 200; // offset of the profile stream

// --- Landing and exchange ----------------------------------------------------------------------------
inline constexpr std::uint32_t shared_descriptor_indexes = 0x80154340u; // u8 x 64

// --- Placement and contact ---------------------------------------------------------------------------
namespace placement_constant {
inline constexpr std::uint32_t rise_131 = 0x801580F0u;
inline constexpr std::uint32_t lying_z = 0x80158160u;
inline constexpr std::uint32_t lying_x = 0x80158168u;
inline constexpr std::uint32_t lying_rise = 0x80158170u;
inline constexpr std::uint32_t special_z = 0x80158178u;
inline constexpr std::uint32_t special_x = 0x80158180u;
inline constexpr std::uint32_t limb_fraction = 0x80158188u;
} // namespace placement_constant
inline constexpr std::uint32_t corner_length_bits = 0x43F06A93u; // f32 480.8326

// --- Outcome tests ------------------------------------------------------------------------------------
namespace outcome_table {
// A chance table: its address, entry size (4: {s16 threshold, s16 chance}; 8: {s16 threshold,
// 2 bytes, f32 value}) and the entries before the next table.
struct ChanceTable {
    std::uint32_t at, size, entries;
};
inline constexpr ChanceTable meter2_table{0x801535F8u, 4, 6};    // kind 0
inline constexpr ChanceTable weight_table{0x80153610u, 4, 6};    // kind 1
inline constexpr ChanceTable recovery_table{0x80153628u, 8, 5};  // kind 2
inline constexpr ChanceTable resist_table{0x80153650u, 4, 6};    // kind 3
inline constexpr ChanceTable low_meter_table{0x80153668u, 8, 4}; // kind 8
inline constexpr ChanceTable divisor_table{0x80153688u, 8, 1};   // kind 9
inline constexpr std::uint32_t reach_floats = 0x80153694u;       // f32 by descriptor +0x0A (kind 6)
inline constexpr std::uint32_t chance_bytes = 0x801536ACu;       // s8 by profile +0x07 (kind 7)
inline constexpr std::uint32_t weight_rows = 0x801536B0u;        // five rows of five 4-byte entries (kind 12)
inline constexpr std::uint32_t weight_row_count = 5;
inline constexpr ChanceTable kind13_table{0x80153714u, 4, 5};
inline constexpr ChanceTable press_table{0x80153728u, 4, 6}; // kind 15
} // namespace outcome_table

} // namespace tvn2::play
