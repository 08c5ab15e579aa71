// Helpers that the menu system's subject files share: calls through the function lookup, checks
// of guest addresses taken from ROM tables and records before they are read, the node count of a
// screen as far as its nodes lie in the pool, the room checks of the display-list and vertex
// halves, and the one-time reports of what the menu drops.
#pragma once

#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/menu.h"
#include "tvn2/saved_registers.h"

#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <cstdint>

namespace tvn2::menu::detail {

using tvn2::call_vram;

// A guest word of all ones: -1, none.
inline constexpr std::uint32_t all_ones = 0xFFFFFFFFu;
// Primitive colours.
inline constexpr std::uint32_t white = 0xFFFFFFFFu;
inline constexpr std::uint32_t black = 0x000000FFu;

inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}

// The callee-saved registers s0-s7 of a routine that falls into a second entry.
using SavedRegisters = tvn2::CalleeSavedRegisters<8>;

// True when `len` bytes from guest address `addr` lie in readable guest memory.
inline bool readable(std::uint32_t addr, std::uint32_t len) {
    return guestos::guest_range_ok(guestos::sign_extend_addr(addr), len);
}

// True when `a` is the address of one of the pool's nodes.
bool node_ok(const std::uint8_t* rdram, std::uint32_t a);
// True when `a` is the address of one of the 96 display slots.
bool slot_ok(const std::uint8_t* rdram, std::uint32_t a);
// The number of nodes of screen record `r`: its ScreenInfoTable count, 0 when the screen has no
// nodes or its nodes would run past the pool.
std::uint32_t screen_node_count(const std::uint8_t* rdram, std::uint32_t r);
inline std::uint32_t screen_record(std::uint32_t s) {
    return screen_records + screen_record_bytes * s;
}

// Room that a display group's drawing is given at most, room a node's drawing may take from the
// vertex half, and the room kept for the overlay layer and the frame's closing vertices.
inline constexpr std::uint32_t node_dl_room = 0x800u;
inline constexpr std::uint32_t node_vertex_room = 128u * vertex_bytes;
inline constexpr std::uint32_t overlay_dl_room = 0x1000u;
inline constexpr std::uint32_t closing_vertex_room = 256u * vertex_bytes;
// True when the vertex half has room for one more node (the frame's closing vertices kept).
bool node_fits(const std::uint8_t* rdram);
// The display-list bytes that the two backdrop layers take this frame, by the backdrops they draw.
std::uint32_t backdrop_layers_room(const std::uint8_t* rdram);

enum class Drop { display_list, vertices, pool, descriptors, screen_id, count };
// Prints one line the first time the menu drops something (for want of room, or an answer that
// names no screen).
void report_drop(Drop what);

// The F3DEX2 vertex load of n vertices into slots first .. first + n - 1.
inline constexpr std::uint32_t vtx_command(std::uint32_t n, std::uint32_t first) {
    return 0x01000000u | ((n & 0xFFu) << 12) | (((first + n) * 2u) & 0xFFu);
}

// Writes one vertex's position and texture coordinates (z = 0; flag and colour untouched).
inline void put_vertex(std::uint8_t* rdram, std::uint32_t v, std::int32_t x, std::int32_t y, std::int32_t s,
                       std::int32_t t) {
    sh(rdram, v + 0, static_cast<std::uint16_t>(x));
    sh(rdram, v + 2, static_cast<std::uint16_t>(y));
    sh(rdram, v + 4, 0);
    sh(rdram, v + 8, static_cast<std::uint16_t>(s));
    sh(rdram, v + 10, static_cast<std::uint16_t>(t));
}
inline void put_colour(std::uint8_t* rdram, std::uint32_t v, std::uint32_t rgba) {
    sw(rdram, v + 12, rgba);
}

// The main segment's text palette set-up (func_80009628) writes these bytes knowing no bound.
inline constexpr std::uint32_t text_palette_bytes = 7u * 8u;
// True when the display-list bound in force leaves `bytes` of room at `at`; otherwise the drawing
// is marked refused, as an append that does not fit is. For the routines that write unbounded.
inline bool dl_fits(std::uint32_t at, std::uint32_t bytes) {
    if (frontend::dl_limit_room(at) >= bytes) {
        return true;
    }
    frontend::active_dl_limit->refused = true;
    return false;
}

// True when the vertex pool has room for n more vertices: a cursor before the menu's vertex block
// or past its end has none; without the block (no menu block set up) the pool is not bound.
bool pool_room(const std::uint8_t* rdram, std::uint32_t n);
// pool_room, reporting the drop once when there is no room: the caller then draws nothing.
bool vertex_room(const std::uint8_t* rdram, std::uint32_t n);

// Takes n vertices from the pool: v = their first address, the cursor moved on.
inline std::uint32_t take_vertices(std::uint8_t* rdram, std::uint32_t n) {
    const std::uint32_t v = lw(rdram, vtx_cursor);
    sw(rdram, vtx_cursor, v + n * vertex_bytes);
    return v;
}

// The physical address of a vertex, as the runtime's address shim gives it.
std::uint32_t physical_of(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t address);

// --- Screens and nodes as the screen logic, the handlers and the back step see them -----------
// Node k of screen s: its address, or 0 when the screen has no such node (s outside 0-33, k past
// the screen's count). Readers of an absent node see 0, writers skip it.
std::uint32_t node_at(const std::uint8_t* rdram, std::uint32_t s, std::int32_t k);
// The selected node of screen record r (its +0x04), or 0 when that index names no node.
std::uint32_t selected_of(const std::uint8_t* rdram, std::uint32_t r);
// The action code of node n (s16 +0x12 of its descriptor); -1 for an absent node or descriptor.
std::int32_t action_of(const std::uint8_t* rdram, std::uint32_t n);
inline std::uint16_t node_u16(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    return n == 0 ? std::uint16_t{0} : lhu(rdram, n + field);
}
inline std::uint8_t node_u8(const std::uint8_t* rdram, std::uint32_t n, std::uint32_t field) {
    return n == 0 ? std::uint8_t{0} : lbu(rdram, n + field);
}
inline void set_node_u16(std::uint8_t* rdram, std::uint32_t n, std::uint32_t field, std::uint16_t v) {
    if (n != 0) {
        sh(rdram, n + field, v);
    }
}
inline void set_node_u8(std::uint8_t* rdram, std::uint32_t n, std::uint32_t field, std::uint8_t v) {
    if (n != 0) {
        sb(rdram, n + field, v);
    }
}
inline void set_node_flags(std::uint8_t* rdram, std::uint32_t n, std::uint16_t set, std::uint16_t clear) {
    set_node_u16(rdram, n, node::flags, static_cast<std::uint16_t>((node_u16(rdram, n, node::flags) | set) & ~clear));
}
// MotionStyleTable: 2-byte entries {s8 speed, u8 step}.
// Node n's motion speed (+0x48) and step (+0x4F) from MotionStyleTable entry k; its flags as they
// are. An absent node is skipped.
inline void set_motion_style(std::uint8_t* rdram, std::uint32_t n, std::uint32_t k) {
    if (n != 0) {
        sh(rdram, n + node::bounce,
           static_cast<std::uint16_t>(static_cast<std::int8_t>(lbu(rdram, motion_style_table + 2 * k))));
        sb(rdram, n + node::bounce_step, lbu(rdram, motion_style_table + 2 * k + 1));
    }
}
// The status node of screen 31 (node 9).
inline std::uint32_t status_node(const std::uint8_t* rdram) {
    return node_at(rdram, overlay_screen, 9);
}
inline std::uint32_t current_id(const std::uint8_t* rdram) {
    return lhu(rdram, frontend::shell::current_screen);
}
// Makes screen `id` current when it is one of the 34 screens. Any other answer keeps screen
// `from` (screen 0 when `from` names none either) and is reported once, so the current screen
// word never leaves 0-33. The screen made current has its node data checked first
// (check_screen_nodes): a broken screen stops the program.
void set_current_screen(std::uint8_t* rdram, std::uint32_t id, std::uint32_t from);
// Stops the program, naming the screen, when the node data of screen `id` (0-33) as its
// ScreenInfoTable entry gives them are broken: the entry's NodeDescriptor array must lie in
// sub-overlay B's data (the data range of its ModeOverlayTable descriptor, from which the segment
// load copied it). A screen without nodes is sound whatever its descriptor word holds.
void check_screen_nodes(const std::uint8_t* rdram, std::uint32_t id);
// True when character code `code` has records of its own: it is listed, and its look-ups give
// neither the default card nor the default profile (a side whose block is not loaded gives them).
// The default records are read by every code without records, so nothing may be stored over them.
bool has_own_records(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code);
inline std::uint32_t menu_mode_kind(const std::uint8_t* rdram) {
    return lhu(rdram, tvn2::frontend::shell::mode_half) & 0xFu;
}
inline std::uint32_t setup_entry(std::int32_t i) {
    return tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * u32(i);
}
// The id of set-up entry i; 0 for an index outside 0-49.
std::int32_t entry_id(const std::uint8_t* rdram, std::int32_t i);
// Outside mode kind 1 and while bit 0x80 of the pick flags is clear a member may be picked once
// per slot 0-3 (the free-slot rule); otherwise once only, always in slot 0 (the fixed rule).
bool fixed_pick_rule(const std::uint8_t* rdram);
// True when some set-up entry holds member m in slot k (in any slot for k < 0).
bool entry_holds(const std::uint8_t* rdram, std::uint16_t m, std::int32_t k);
// The slot that member m can take next by the rule in force, -1 when none.
std::int32_t free_slot(const std::uint8_t* rdram, std::uint16_t m);
// The group key of set-up entry index i by the mode kind and bits.
std::int32_t group_key(std::uint8_t* rdram, GuestContext* ctx, std::int32_t i);
// Sets the four display slots' participants to v.
void set_participants(std::uint8_t* rdram, std::uint32_t v);
// Resets the 50 set-up entries to empty.
void reset_setup_entries(std::uint8_t* rdram, GuestContext* ctx);
// The position of node n (floats +0x40 and +0x44); a node that does not exist reads 0 and takes
// no write.
inline float node_x(const std::uint8_t* rdram, std::uint32_t n) {
    return n != 0 ? lwf(rdram, n + node::x) : 0.0f;
}
inline float node_y(const std::uint8_t* rdram, std::uint32_t n) {
    return n != 0 ? lwf(rdram, n + node::y) : 0.0f;
}
inline void set_x(std::uint8_t* rdram, std::uint32_t n, float x) {
    if (n != 0) {
        swf(rdram, n + node::x, x);
    }
}
inline void set_y(std::uint8_t* rdram, std::uint32_t n, float y) {
    if (n != 0) {
        swf(rdram, n + node::y, y);
    }
}
inline void request_sound(std::uint8_t* rdram, std::uint32_t id) {
    sw(rdram, sound_request, id);
}
// Calls with a fifth argument at sp+16.
std::uint32_t call5(std::uint8_t* rdram, GuestContext* ctx, NativeFunction fn, std::uint32_t a0, std::uint32_t a1,
                    std::uint32_t a2, std::uint32_t a3, std::uint32_t a4);
std::uint32_t call5_vram(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t vram, std::uint32_t a0, std::uint32_t a1,
                         std::uint32_t a2, std::uint32_t a3, std::uint32_t a4);

} // namespace tvn2::menu::detail
