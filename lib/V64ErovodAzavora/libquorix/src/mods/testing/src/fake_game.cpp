/*
 * Supplies native functions, the tables that describe them and a matching ROM image, and registers
 * them through install(). Each function leaves its own values in r2, r3 and r8, so a test can tell
 * from the context which body ran. The tables tie native pointers to section offsets, and the ROM
 * holds MIPS words for game_seven alone.
 */
#include "fake_game.h"

#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/rom_builder.h"

namespace fake_game {

#define FAKE_GAME_FUNCTION __attribute__((noinline, aligned(16)))

// Each body differs and is longer than the 16 bytes a redirection may overwrite.
FAKE_GAME_FUNCTION void game_seven(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 7;
    ctx->r3 = 0x7777;
    ctx->r8 = ctx->r4 + 7;
}
FAKE_GAME_FUNCTION void game_replaceable(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 1;
    ctx->r3 = 0x1111;
    ctx->r8 = ctx->r4 + 1;
}
FAKE_GAME_FUNCTION void game_os_routine(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 2;
    ctx->r3 = 0x2222;
    ctx->r8 = ctx->r4 + 2;
}
FAKE_GAME_FUNCTION void game_with_relocs(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 3;
    ctx->r3 = 0x3333;
    ctx->r8 = ctx->r4 + 3;
}
FAKE_GAME_FUNCTION void overlay_a(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 4;
    ctx->r3 = 0x4444;
    ctx->r8 = ctx->r4 + 4;
}
FAKE_GAME_FUNCTION void overlay_b(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = 5;
    ctx->r3 = 0x5555;
    ctx->r8 = ctx->r4 + 5;
}

namespace {

// Each row gives the native function, its section offset and its MIPS size. game_seven's 0x0C
// bytes are the three words that rom() writes.
const quorix::FunctionTableEntry main_funcs[] = {
    {&game_seven, 0x00, 0x0C},
    {&game_replaceable, 0x10, 0x10},
    {&game_os_routine, 0x20, 0},
    {&game_with_relocs, 0x40, 0x40},
};
// Placed before, at the start of and just past game_with_relocs (0x40 to 0x80), so only the middle
// one belongs to it.
const quorix::RelocEntry main_relocs[] = {
    {0x10, 0x100, 0, 4},
    {0x40, 0x104, 0, 4},
    {0x80, 0x108, 0, 4},
};
const quorix::FunctionTableEntry overlay_a_funcs[] = {{&overlay_a, 0, 0x10}};
const quorix::FunctionTableEntry overlay_b_funcs[] = {{&overlay_b, 0, 0x10}};

// The overlays have equal vrams and differ by ROM address.
quorix::SectionTableEntry sections[] = {
    {main_rom, main_vram, 0x1000, main_funcs, 4, main_relocs, 3, 0},
    {overlay_a_rom, overlay_vram, 0x100, overlay_a_funcs, 1, nullptr, 0, 1},
    {overlay_b_rom, overlay_vram, 0x100, overlay_b_funcs, 1, nullptr, 0, 2},
};

} // namespace

std::vector<std::uint8_t> rom() {
    quorix_testing::RomBuilder builder(0x30000);
    builder.put_words(main_rom, {0x24020007u, 0x03E00008u, 0x00000000u}); // addiu v0, zero, 7; jr ra; nop
    return builder.big_endian();
}

void install() {
    // The tables have static storage, so the registered pointers stay valid after this returns.
    quorix::register_section_table({sections, 3, 3});
    quorix::clear_loaded_sections();
    quorix::set_rom_contents(rom());
}

} // namespace fake_game
