// Sub-overlay B: the three writers of a participant and its appearance word into a display slot
// of the front end's scene (SceneSlotArrays), from the arguments, from a SetupEntryTable entry or
// from the match set-up words. The shell's screen states reach them through the function lookup.
// Under the single-slot edit layout the edited slot also claims its participant's glyph image,
// and an appearance that asks for its part value to be looked up gets it from the saved records.
// Slot, entry and match-slot numbers come from records: one outside its table (4 slots, 50
// entries, 4 match slots) writes nothing and answers the count as a refused write does.
#include "menu_display_internal.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_display.h"
#include "tvn2/play/match_words.h"
#include "tvn2/text.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu::detail;
using namespace tvn2::menu::display;

namespace {

constexpr std::uint32_t display_slot_count = 4u;
constexpr std::uint32_t match_slot_count = 4u;

// Writes slot s from (p, a) unless the count c is below 6 or the slots are not shown: v0 = 6
// after a write, else c.
void write_slot(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t s, std::uint32_t p, std::uint32_t a,
                std::int32_t c) {
    StackFrame frame(ctx, 0x28);
    const std::int32_t layout = s32(lw(rdram, frontend::shell::scene_layout));
    if (c < written_count || layout == -1 || s >= display_slot_count) {
        set_result32(ctx, u32(c));
        return;
    }
    if (layout == -2 && lw(rdram, frontend::edited_slot) == s) {
        const std::uint32_t g = call(rdram, ctx, func_8000A2B0, p);
        call_args(rdram, ctx, func_800E9C74, ((a & 3u) << 16) | g | 0x3100u, 0, 0, 0, {0});
    }
    if ((a & part_bits) == part_bits) {
        a &= ~part_bits;
        const std::uint32_t r =
            call(rdram, ctx, func_800F7A14, p, a & 3u, lw(rdram, frontend::shell::user_record_index));
        a |= ((r + 1u) << 8) & part_bits;
    }
    sw(rdram, frontend::scene_participants + 4u * s, p);
    sw(rdram, frontend::scene_appearances + 4u * s, a);
    set_result32(ctx, u32(written_count));
}

} // namespace

// Slot writer (a0 slot, a1 participant, a2 appearance, a3 count): v0 = 6 after a write, else a3.
// @size 0xF8
void func_8011DE94_s4(std::uint8_t* rdram, GuestContext* ctx) {
    write_slot(rdram, ctx, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6), s32(reg32(ctx->r7)));
}

// Slot writer from set-up entry a1 (a0 slot, a2 extra appearance bits, a3 count): the entry's id
// and its appearance byte OR a2.
// @size 0x118
void func_8011DF8C_s4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r5);
    if (n >= tvn2::menu::setup_entry_count) {
        set_result32(ctx, reg32(ctx->r7));
        return;
    }
    const std::uint32_t e = frontend::shell::setup_entry_table + 12u * n;
    write_slot(rdram, ctx, reg32(ctx->r4), u32(lh(rdram, e)), lbu(rdram, e + 2) | reg32(ctx->r6), s32(reg32(ctx->r7)));
}

// Slot writer from match slot a1 (a0 slot, a2 extra appearance bits, a3 count): the match
// set-up's participant and appearance words, the appearance OR a2.
// @size 0x110
void func_8011E0A4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t n = reg32(ctx->r5);
    if (n >= match_slot_count) {
        set_result32(ctx, reg32(ctx->r7));
        return;
    }
    write_slot(rdram, ctx, reg32(ctx->r4), lw(rdram, tvn2::play::slot_codes + 4u * n),
               lw(rdram, tvn2::play::slot_variants + 4u * n) | reg32(ctx->r6), s32(reg32(ctx->r7)));
}
