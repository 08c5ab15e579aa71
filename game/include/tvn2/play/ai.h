// The computer opponents of the 3D play overlay: the `AiRecord` of each computer-controlled slot
// (its command, virtual pad and perception), the AI globals that the slot step sets for the
// deciders and command handlers, the per-slot tables of the step (command history, stance clock,
// watchdog, key move, move lists), and the section-5 data the computer logic reads (command
// table, pick lists, skill and chance tables, constants): game data loaded with the overlay.
//
// Index: AiRecord; AI globals; per-slot tables; move lists and key move; command table and
// lists; tables and constants; button bits.
#pragma once

#include "tvn2/controllers.h"

#include <cstdint>

namespace tvn2::play::ai {

// --- AiRecord -----------------------------------------------------------------------------------
inline constexpr std::uint32_t records = 0x8016C1E0u; // AiRecord[4]
inline constexpr std::uint32_t record_size = 152;

constexpr std::uint32_t record(std::uint32_t slot) {
    return records + record_size * slot;
}

namespace field {
inline constexpr std::uint32_t command = 0x00;                    // s32 index into the command table, 0 idle
inline constexpr std::uint32_t phase = 0x04;                      // s32 step of the running handler, 0 on a new command
inline constexpr std::uint32_t step2 = 0x08;                      // s32 second step word, 0 on a new command
inline constexpr std::uint32_t buttons_held = 0x0C;               // u16 virtual pad, 0 at every step
inline constexpr std::uint32_t buttons_pressed = 0x0E;            // u16 virtual pad, 0 at every step
inline constexpr std::uint32_t prepared_buttons = 0x10;           // u16 kept across steps
inline constexpr std::uint32_t stick_x = 0x12;                    // s8 virtual stick, 0 at every step
inline constexpr std::uint32_t stick_y = 0x13;                    // s8
inline constexpr std::uint32_t prepared_stick_y = 0x14;           // s8 kept across steps
inline constexpr std::uint32_t timer = 0x18;                      // s32 countdown of the running handler
inline constexpr std::uint32_t level = 0x1C;                      // s32 computer level (3 and 4 become 5 and 6)
inline constexpr std::uint32_t skill = 0x20;                      // s32 per mille, 10..990 after set-up
inline constexpr std::uint32_t self_situation = 0x24;             // s32 situation code 0..65
inline constexpr std::uint32_t perceived_factors = 0x28;          // 5 x f32
inline constexpr std::uint32_t perceived_self_value26 = 0x3C;     // s16
inline constexpr std::uint32_t perceived_self_meter = 0x3E;       // s16
inline constexpr std::uint32_t self_quarter = 0x40;               // u16 ring quarter 0-3
inline constexpr std::uint32_t self_zone = 0x42;                  // u16 direction index 0-3
inline constexpr std::uint32_t last_self_action = 0x44;           // s16
inline constexpr std::uint32_t opponent_situation = 0x48;         // s32 situation code 0..65
inline constexpr std::uint32_t perceived_opponent_value26 = 0x4C; // s16
inline constexpr std::uint32_t perceived_opponent_meter = 0x4E;   // s16
inline constexpr std::uint32_t opponent_state_value = 0x50;       // s16
inline constexpr std::uint32_t opponent_quarter = 0x52;           // u16 ring quarter 0-3
inline constexpr std::uint32_t opponent_zone = 0x54;              // u16 direction index 0-3
inline constexpr std::uint32_t opponent_action_at_command = 0x56; // u16
inline constexpr std::uint32_t hold_counter = 0x58;               // s32 frames of +0x6A bit 3 with +0x5C bit 4
inline constexpr std::uint32_t stuck_counter = 0x5C;              // u16 frames held down (action 4, or 3)
inline constexpr std::uint32_t partner_countdown = 0x5E;          // s16
inline constexpr std::uint32_t perceived_distance = 0x60;         // f32
inline constexpr std::uint32_t dx = 0x64;                         // f32 opponent minus self
inline constexpr std::uint32_t distance = 0x68;                   // f32 true ground distance
inline constexpr std::uint32_t dz = 0x6C;                         // f32
inline constexpr std::uint32_t heading = 0x70;                    // s32 self to opponent, 4096 units
inline constexpr std::uint32_t point_distances = 0x74;            // 4 x f32
inline constexpr std::uint32_t edge_distance = 0x84;              // f32 the opponent's reach toward the self
inline constexpr std::uint32_t command_flags = 0x88;              // u8 bits 0-1 how set, 2-3 partner, 4-6 perception
inline constexpr std::uint32_t reaction_flags = 0x8A;             // u16 one-hot relative posture
inline constexpr std::uint32_t behaviour_flags = 0x8C;            // u16
inline constexpr std::uint32_t command_argument = 0x8E;           // s16
inline constexpr std::uint32_t move_table = 0x90;                 // u32 the slot's MoveDescriptor table
inline constexpr std::uint32_t slot_record120 = 0x94;             // u32 the slot's 120-byte record
} // namespace field

// commandFlags bits 0-1: how the current command was set.
namespace set_by {
inline constexpr std::uint8_t mask = 0x03;
inline constexpr std::uint8_t argument = 0x00;
inline constexpr std::uint8_t plain = 0x01;
inline constexpr std::uint8_t marked = 0x02;
} // namespace set_by

// --- AI globals (BSS), set by every slot step ----------------------------------------------------
inline constexpr std::uint32_t self_actor = 0x80175A70u;       // ptr AiSelfActor
inline constexpr std::uint32_t opponent_actor = 0x8016C144u;   // ptr AiOpponentActor
inline constexpr std::uint32_t current_record = 0x8016D0A0u;   // ptr the current AiRecord
inline constexpr std::uint32_t first_actor = 0x80175A74u;      // ptr ActorSlot 0
inline constexpr std::uint32_t second_actor = 0x80175AA8u;     // ptr AiSecondActor (self word +0x10)
inline constexpr std::uint32_t second_target = 0x801758D4u;    // ptr named by the second actor's +0x0C
inline constexpr std::uint32_t opponent_partner = 0x801758D8u; // ptr named by the opponent's +0x10
inline constexpr std::uint32_t self_point = 0x8016C190u;       // 4 words: self joint point +0xC8
inline constexpr std::uint32_t opponent_point = 0x80175B40u;   // 4 words: opponent joint point +0xC8
inline constexpr std::uint32_t self_point_z = self_point + 8;  // f32
inline constexpr std::uint32_t opponent_point_y = opponent_point + 4, opponent_point_z = opponent_point + 8; // f32

// Rating bytes (signed) copied from the self's ParticipantDefinition at every step, named by the
// definition byte they come from; the deciders index tables with them.
namespace rating {
inline constexpr std::uint32_t b25 = 0x8016C148u, b26 = 0x8016C050u, b30 = 0x80174EF0u, b31 = 0x8016D0A4u,
                               level = 0x8016C440u, b35 = 0x80175140u, b36 = 0x80175B69u, b37 = 0x80175AB8u,
                               b38 = 0x80175B68u, b39 = 0x80175B52u;
} // namespace rating
// The rating bytes in the order of the copy.
struct RatingByte {
    std::uint32_t source; // offset in the definition
    std::uint32_t at;     // guest byte
};
inline constexpr RatingByte rating_bytes[10] = {
    {0x19, rating::b25}, {0x1A, rating::b26}, {0x1E, rating::b30}, {0x1F, rating::b31}, {0x22, rating::level},
    {0x23, rating::b35}, {0x24, rating::b36}, {0x25, rating::b37}, {0x26, rating::b38}, {0x27, rating::b39},
};

// --- Per-slot tables --------------------------------------------------------------------------------
inline constexpr std::uint32_t command_history = 0x8015252Cu; // 10 x s16 per slot, newest first
inline constexpr std::uint32_t command_history_size = 20;
inline constexpr std::uint32_t command_history_length = 10;
inline constexpr std::uint32_t stance_clocks = 0x80152520u;     // 3 x u8 per slot {60s, 30s, frames}
inline constexpr std::uint32_t watchdog_commands = 0x80152684u; // s16 per slot
inline constexpr std::uint32_t watchdog_frames = 0x8015268Cu;   // s16 per slot
inline constexpr std::int32_t watchdog_limit = 300;
inline constexpr std::uint32_t move_table_size = 17536;
inline constexpr std::uint32_t move_entries = 548;
inline constexpr std::uint32_t descriptor_size = 32;
inline constexpr std::uint32_t descriptor_flags = 0x1C; // u32, bit 15 marks a preferred (ready) move
inline constexpr std::uint32_t marked_move = 0x8000u;

// --- Move lists and key move ----------------------------------------------------------------------
inline constexpr std::uint32_t key_moves = 0x80175130u;        // s32 per slot, 0 none
inline constexpr std::uint32_t key_move_flags = 0x801758D0u;   // u8 per slot
inline constexpr std::uint32_t move_list_counts = 0x8016C020u; // 6 x s16 per slot
inline constexpr std::uint32_t move_list_counts_size = 12;

struct MoveList {
    std::uint32_t capacity;
    std::uint32_t entries;   // first slot's entries (4 bytes each)
    std::uint32_t slot_size; // bytes per slot
    std::uint32_t source;    // 8-byte source entries {u32 mask, u32 move}
};
inline constexpr MoveList move_lists[6] = {
    {8, 0x80175850u, 32, 0x80153400u}, {8, 0x80175AC0u, 32, 0x80153440u}, {4, 0x8016C150u, 16, 0x80153480u},
    {3, 0x80175818u, 12, 0x801534A0u}, {4, 0x80174F00u, 16, 0x801534B8u}, {4, 0x8016C1A0u, 16, 0x801534D8u},
};
inline constexpr std::uint32_t key_move_conditions = 0x80152CE8u; // 17 x {u32 move, u32 mask, u32 kind}
inline constexpr std::uint32_t key_move_condition_count = 17;
inline constexpr std::uint32_t behaviour_table = 0x80152DB4u; // u16 by behaviour class 0-26
inline constexpr std::uint32_t side_table_size = 1096;
inline constexpr std::int32_t special_entry = 236; // the entry, and the key move it gives
inline constexpr std::int16_t special_value = 3322;

// --- Command table and lists --------------------------------------------------------------------------
inline constexpr std::uint32_t command_table = 0x80152E20u; // u32 handler vram per command
inline constexpr std::uint32_t button_table = 0x80153040u;  // the next table: the command table ends here
inline constexpr std::int32_t command_count = static_cast<std::int32_t>((button_table - command_table) / 4);
inline constexpr std::uint32_t pick_list_two = 0x80152658u; // the slot step's pick when the list choice is 2
inline constexpr std::uint32_t pick_list_other = 0x8015266Cu;
inline constexpr std::uint32_t pick_limit = 64; // entries a pick reads at most

// --- Tables and constants ---------------------------------------------------------------------------
inline constexpr std::uint32_t skill_by_option = 0x801525E0u;       // s32 [option byte][5 levels]
inline constexpr std::uint32_t skill_by_level = 0x80152644u;        // s32 by level
inline constexpr std::uint32_t reach_margin = 0x80154E50u;          // double added to the body radius
inline constexpr std::uint32_t estimate_scale = 0x801562F0u;        // double C1, per-mille draw to fraction
inline constexpr std::uint32_t estimate_base = 0x801562F8u;         // double C2
inline constexpr std::uint32_t estimate_centre = 0x80156300u;       // double C3
inline constexpr std::uint32_t reaction_moves_first = 0x8015278Cu;  // 4 x s16 move indexes
inline constexpr std::uint32_t reaction_moves_second = 0x80152794u; // 2 x s16 move indexes
inline constexpr std::uint32_t reaction_chances = 0x80152798u;      // s16 by level byte
inline constexpr std::uint32_t move_button_lists = 0x80153088u;     // 8 lists of 8-byte entries
inline constexpr std::uint32_t stick_moves = 0x80153394u;           // 4 x s16 move indexes
inline constexpr std::uint32_t direction_buttons = 0x80153C90u;     // u16 x 8 AiDirectionButtons
inline constexpr std::uint32_t press_reach_long = 0x801564C0u;      // double, command 20
inline constexpr std::uint32_t press_reach_short = 0x801564C8u;     // double, commands 19 and 21

// --- Button bits ---------------------------------------------------------------------------------------
// The button bits the deciders and the command handlers press, and the stick push.
namespace pad = controllers::button;
inline constexpr std::int8_t stick_push = 80;

} // namespace tvn2::play::ai
