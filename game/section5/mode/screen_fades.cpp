// 3D play overlay: the two screen fades. One full-screen rectangle (the drawing record
// PlayFadeRectangle) is drawn over the picture with the fade level as its alpha; each call moves
// the level by 8 and rebuilds the rectangle's list through the main segment's fill routine.
#include "../screen_draw.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {

void draw_fade(std::uint8_t* rdram, GuestContext* ctx, std::int16_t level) {
    StackFrame frame(ctx, 0x18);
    set_stack_arg(rdram, ctx, 4, static_cast<std::uint32_t>(level) & 0xFFu);
    call(rdram, ctx, func_8000FCC8, fade_rectangle, reg32(ctx->r4) & 0xFFu, reg32(ctx->r5) & 0xFFu,
         reg32(ctx->r6) & 0xFFu);
}
} // namespace

// Fade toward covered (a0-a2 red, green, blue, low bytes): v0 = 1 when the level stepped by 8
// (clamped to 255) and the rectangle was drawn and shown, 0 when it was already above 254.
void func_800F38D4(std::uint8_t* rdram, GuestContext* ctx) {
    std::int16_t level = lh(rdram, fade_level);
    if (level > 254) {
        set_result32(ctx, 0);
        return;
    }
    level = static_cast<std::int16_t>(level + 8);
    if (level >= 256) {
        level = 255;
    }
    sh(rdram, fade_level, static_cast<std::uint16_t>(level));
    draw_fade(rdram, ctx, level);
    node_set_hidden(rdram, lw(rdram, fade_rectangle_node), false);
    set_result32(ctx, 1);
}

// Fade toward clear (a0-a2 red, green, blue, low bytes): v0 = 1 when the level dropped by 8 and
// the rectangle was drawn; at 16 or less the rectangle is hidden, the level kept, and v0 = 0.
void func_800F3978(std::uint8_t* rdram, GuestContext* ctx) {
    std::int16_t level = lh(rdram, fade_level);
    if (level < 17) {
        node_set_hidden(rdram, lw(rdram, fade_rectangle_node), true);
        set_result32(ctx, 0);
        return;
    }
    level = static_cast<std::int16_t>(level - 8);
    sh(rdram, fade_level, static_cast<std::uint16_t>(level));
    draw_fade(rdram, ctx, level);
    set_result32(ctx, 1);
}
