// 3D play overlay: the pause screen. A translucent panel opens in six frames in the middle of the
// screen, a six-entry menu (resume, restart, quit and three settings, each entry possibly locked)
// with a yes/no confirmation is drawn on it from pictures 1300-1340, and the music is muted while
// it is shown. Three list buffers rotate so the list drawn is never the one being written.
//
// Guest data is distrusted: a picture whose block is not loaded is skipped, and the cursor's
// search for an unlocked entry stops after one round even when every entry is locked.
#include "../screen_draw.h"

#include "tvn2/controllers.h"
#include "tvn2/play/match_records.h"
#include "tvn2/sound_effects.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::play;

namespace {

std::uint32_t picture_block(const std::uint8_t* rdram, std::uint32_t id) {
    return lw(rdram, pause::pictures + 4u * (id - pause::first_picture));
}

// Plays effect `id` with its pan at 0, as every pause sound.
void pause_sound(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id) {
    const std::uint32_t handle = play_sound(rdram, ctx, id);
    call(rdram, ctx, get_function(sound_pan_routine), handle, 0);
}

// Picture `id` with palette file `palette` at (x, y), by default its own table position.
void draw_picture(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t id, std::uint32_t palette,
                  float x, float y) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, bits_of(y));
    call(rdram, ctx, func_800E8544, cursor, picture_block(rdram, id), picture_block(rdram, palette), bits_of(x));
}
float table_x(const std::uint8_t* rdram, std::uint32_t id) {
    return static_cast<float>(lhu(rdram, pause::picture_x + 2u * (id - pause::first_picture)));
}
float table_y(const std::uint8_t* rdram, std::uint32_t id) {
    return static_cast<float>(lhu(rdram, pause::picture_y + 2u * (id - pause::first_picture)));
}
void draw_at_own(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t id,
                 std::uint32_t palette) {
    draw_picture(rdram, ctx, cursor, id, palette, table_x(rdram, id), table_y(rdram, id));
}
// The arrow picture 1311 16 pixels left of picture `at`.
void draw_arrow(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t cursor, std::uint32_t at) {
    draw_picture(rdram, ctx, cursor, 1311, 1300, table_x(rdram, at) - 16.0f, table_y(rdram, at));
}
bool entry_locked(const std::uint8_t* rdram, std::int32_t entry) {
    return lbu(rdram, pause::locks + static_cast<std::uint32_t>(entry)) == 0xFF;
}
// An id read from the overlay's tables, kept inside the picture range.
std::uint32_t table_id(const std::uint8_t* rdram, std::uint32_t at) {
    const std::int32_t id = lh(rdram, at);
    const auto first = static_cast<std::int32_t>(pause::first_picture);
    return id >= first && id < first + static_cast<std::int32_t>(pause::picture_count) ? static_cast<std::uint32_t>(id)
                                                                                       : 1311u;
}
} // namespace

// Panel (a0 address of the list cursor word, a1 1 to open, other to close): emits the translucent
// black panel and its two bars for the current step, then steps toward open or closed; v0 = 1
// once it was already fully open (or closed) before this step.
void func_800E7050(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t cursor_word = reg32(ctx->r4);
    const auto open = static_cast<std::int16_t>(ctx->r5);
    const std::int32_t n = s8_at(rdram, pause::panel_step);
    const std::uint32_t t = static_cast<std::uint32_t>(
        static_cast<std::int32_t>(s8_at(rdram, pause::panel_table + static_cast<std::uint32_t>(n))));
    ListWriter out(rdram, lw(rdram, cursor_word));
    out.put(0xFA000000u, 0x00000080u);
    out.put(0xE200001Cu, 0x00504240u);
    out.put(0xFCFFFFFFu, 0xFFFDF6FBu);
    out.put(0xE3000A01u, 0x00000000u);
    out.put(0xF63C01E0u, 0x0026C000u | ((4u * (115u - t)) & 0xFFCu));
    out.put(0xF65141E0u, 0x003C0000u | (4u * ((115u - t) & 0x3FFu)));
    out.put(0xF63C0000u | ((4u * t + 500u) & 0xFFCu), 0x0026C1E0u);
    out.put(0xF6514000u | ((4u * t + 500u) & 0xFFCu), 0x003C01E0u);
    out.put(0xF6000320u | ((((3u * t) << 14) + 0x3E8000u) & 0xFFC000u),
            ((0x398000u - ((3u * t) << 14)) & 0xFFC000u) | 0x2DCu);
    out.put(0xF60000E8u | (((t << 15) + 0x3C0000u) & 0xFF8000u), ((0x3C0000u - (t << 15)) & 0xFF8000u) | 0xA4u);
    out.put(0xE7000000u, 0x00000000u);
    out.put(0xE200001Cu, 0x0F0A7008u);
    sw(rdram, cursor_word, out.at());
    std::uint32_t result = 0;
    std::int32_t next = open == 1 ? n + 1 : n - 1;
    if (next > 6) {
        next = 6;
        result = 1;
    } else if (next < 0) {
        next = 0;
        result = 1;
    }
    sb(rdram, pause::panel_step, static_cast<std::uint8_t>(next));
    set_result32(ctx, result);
}

// Menu (a0 address of the list cursor word, a1 1): the confirmation or the six entries with their
// lock colours, the highlight and the arrow, the settings' pictures and the pausing player's
// number in that player's colour; v0 = 1. With a1 other than 1 nothing is emitted.
void func_800E7374(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const auto mode = static_cast<std::int16_t>(ctx->r5);
    StackFrame frame(ctx, 0x28);
    set_result32(ctx, 1);
    if (mode != 1) {
        return;
    }
    const auto emit = [&](std::uint32_t w0, std::uint32_t w1) {
        ListWriter out(rdram, lw(rdram, c));
        out.put(w0, w1);
        sw(rdram, c, out.at());
    };
    emit(0xE200001Cu, 0x0F0A7008u);
    emit(0xFCFFFFFFu, 0xFFFCF279u);
    emit(0xE3000A01u, 0x00000000u);
    emit(0xE3001201u, 0x00000000u);
    emit(0xE3000C00u, 0x00000000u);
    const std::uint32_t rule = lw(rdram, match_rule_word);
    const std::int32_t state = lh(rdram, pause::confirmation);
    const std::int32_t entry = lh(rdram, pause::cursor);
    if (state != 0) {
        draw_at_own(rdram, ctx, c, 1329, 1300);
        draw_at_own(rdram, ctx, c, 1330, 1300);
        std::uint32_t question = 1328;
        if (entry == 1) {
            question = (rule & 0x1000u) != 0 ? 1326u : 1327u;
        }
        draw_at_own(rdram, ctx, c, question, 1300);
        draw_arrow(rdram, ctx, c, state == 1 ? 1329u : 1330u);
        draw_at_own(rdram, ctx, c, 1324, 1300);
    } else {
        draw_at_own(rdram, ctx, c, 1312, 1300);
        if ((rule & 0x1000u) == 0) {
            draw_at_own(rdram, ctx, c, 1315, 1300);
        } else if ((call(rdram, ctx, func_80128660) & 0xFFu) != 0) {
            draw_at_own(rdram, ctx, c, 1314, 1301);
        } else {
            draw_at_own(rdram, ctx, c, 1314, 1300);
            sb(rdram, pause::locks + 1, 0);
        }
        draw_at_own(rdram, ctx, c, 1313, (rule & 0x2000u) != 0 ? 1301u : 1300u);
        draw_at_own(rdram, ctx, c, lbu(rdram, pause::sound_toggle) != 0 ? 1318u : 1319u, 1300);
        if ((rule & 0x20100u) == 0x100u) {
            draw_at_own(rdram, ctx, c, lh(rdram, message_display_flag) != 0 ? 1317u : 1316u, 1300);
        } else {
            draw_at_own(rdram, ctx, c, 1316, 1301);
        }
        if ((rule & 0x200u) != 0) {
            draw_at_own(rdram, ctx, c, 1320, 1301);
        } else {
            draw_at_own(rdram, ctx, c, lbu(rdram, pause::third_toggle) != 0 ? 1320u : 1321u, 1300);
        }
        const auto e = static_cast<std::uint32_t>(entry >= 0 && entry < 6 ? entry : 0);
        draw_at_own(rdram, ctx, c, table_id(rdram, pause::highlights + 2 * e), 1300);
        draw_arrow(rdram, ctx, c, table_id(rdram, pause::cursor_pictures + 2 * e));
    }
    const std::uint32_t pad = static_cast<std::uint32_t>(lh(rdram, pause::pad)) & 3u;
    draw_at_own(rdram, ctx, c, 1334, 1333);
    draw_at_own(rdram, ctx, c, 1336, 1335);
    draw_at_own(rdram, ctx, c, 1332, 1331);
    draw_at_own(rdram, ctx, c, 1322, 1300);
    draw_at_own(rdram, ctx, c, 1323, 1300);
    draw_at_own(rdram, ctx, c, 1306, 1302 + pad);
    draw_at_own(rdram, ctx, c, 1307 + pad, 1302 + pad);
    emit(0xE3000C00u, 0x00080000u);
    emit(0xE3001201u, 0x00002000u);
}

// Set-up of the pause view (hidden, a 480 x 240 screen), its three list buffers, the 41 pictures
// and palettes (assets 1300-1340) and the entry locks of the match's rules.
void func_800E7D20(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x40);
    set_up_screen_layer(rdram, ctx, pause::view);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t block = call(rdram, ctx, func_80000898, pause::list_bytes);
        sw(rdram, pause::list_buffers + 4 * i, block);
        if (block != 0) {
            sw(rdram, block, 0xDF000000u);
            sw(rdram, block + 4, 0);
        }
    }
    const std::uint32_t info = frame.at(0x18);
    const std::uint32_t record = frame.at(0x28);
    for (std::uint32_t i = 0; i < pause::picture_count; ++i) {
        call(rdram, ctx, func_80003DC4, info, pause::first_picture + i);
        const std::uint32_t block = call(rdram, ctx, func_80000898, lw(rdram, info + 8));
        sw(rdram, pause::pictures + 4 * i, block);
        if (block != 0) {
            call(rdram, ctx, func_80003E88, record, pause::first_picture + i, block);
        }
    }
    const std::uint32_t rule = lw(rdram, match_rule_word);
    for (std::uint32_t e = 0; e < 6; ++e) {
        sb(rdram, pause::locks + e, 0);
    }
    if ((rule & 0x1000u) != 0) {
        sb(rdram, pause::locks + 1, 0xFF);
    }
    if ((rule & 0x2000u) != 0) {
        sb(rdram, pause::locks + 2, 0xFF);
    }
    if ((rule & 0x20100u) != 0x100u) {
        sb(rdram, pause::locks + 4, 0xFF);
    }
    if ((rule & 0x200u) != 0) {
        sb(rdram, pause::locks + 5, 0xFF);
    }
}

// Release: the view draws nothing; the list buffers and pictures go back to the heap.
void func_800E7FFC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, pause::view + layer_list, 0);
    for (std::uint32_t i = 0; i < 3 + pause::picture_count; ++i) {
        const std::uint32_t word = i < 3 ? pause::list_buffers + 4 * i : pause::pictures + 4 * (i - 3);
        const std::uint32_t block = lw(rdram, word);
        if (block != 0) {
            call(rdram, ctx, func_80000A00, block);
        }
        sw(rdram, word, 0);
    }
}

// Pause step (a0 pausing player 1-4, 0 none): opens or closes the panel, reads the pausing pad
// once it is open (cursor, confirmation, choices), draws the menu, mutes the music on the first
// shown frame and restores it once closed; v0 = the pause result (1 while the panel is not fully
// closed and nothing was chosen).
void func_800E8078(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t player = static_cast<std::int16_t>(ctx->r4);
    StackFrame frame(ctx, 0x28);
    const std::uint32_t cursor = frame.at(0x18);
    const std::int32_t b = s8_at(rdram, pause::buffer_index);
    const std::uint32_t start = lw(rdram, pause::list_buffers + 4u * static_cast<std::uint32_t>(b % 3));
    sw(rdram, cursor, start);
    std::int32_t result = 0;
    std::uint32_t closed = 0;
    if (player == 0) {
        if (s8_at(rdram, pause::close_switch) != 0) {
            closed = call(rdram, ctx, func_800E7050, cursor, 0);
        } else {
            call(rdram, ctx, func_800E7050, cursor, 1);
        }
    } else {
        const auto pad = static_cast<std::uint32_t>(player - 1) & 3u;
        sh(rdram, pause::pad, static_cast<std::uint16_t>(pad));
        if (call(rdram, ctx, func_800E7050, cursor, 1) == 0) {
            sh(rdram, pause::confirmation, 0);
            sh(rdram, pause::cursor, 0);
        } else {
            const std::uint16_t pressed =
                lhu(rdram, tvn2::controllers::pad_state_of(pad) + tvn2::controllers::pad::pressed);
            const std::uint32_t rule = lw(rdram, match_rule_word);
            std::int32_t state = lh(rdram, pause::confirmation);
            std::int32_t entry = lh(rdram, pause::cursor);
            if (state != 0) {
                if ((pressed & 0x0C00u) != 0) {
                    state = state == 1 ? 2 : 1;
                    pause_sound(rdram, ctx, 0x409);
                }
                if ((pressed & 0x8000u) != 0) {
                    if (state == 1) {
                        if (entry == 1 && (rule & 0x1000u) != 0) {
                            result = 5;
                        } else {
                            result = entry + 2;
                            call(rdram, ctx, func_80128708);
                            sw(rdram, match::result_flags, 0);
                        }
                        call(rdram, ctx, func_80003BD4, static_cast<std::uint32_t>(s8_at(rdram, pause::saved_volume)));
                    } else if (state == 2) {
                        state = 0;
                    }
                    pause_sound(rdram, ctx, 0x408);
                }
            } else {
                const auto move = [&](std::int32_t step) {
                    for (int tries = 0; tries < 6; ++tries) {
                        entry = (entry + step + 6) % 6;
                        if (!entry_locked(rdram, entry)) {
                            break;
                        }
                    }
                    pause_sound(rdram, ctx, 0x409);
                };
                if (entry < 0 || entry > 5) {
                    entry = 0;
                }
                if ((pressed & 0x0800u) != 0) {
                    move(-1);
                }
                if ((pressed & 0x0400u) != 0) {
                    move(1);
                }
                if ((pressed & 0x8000u) != 0) {
                    switch (entry) {
                    case 0: result = 2; break;
                    case 1:
                    case 2: state = 2; break;
                    case 3: sb(rdram, pause::sound_toggle, lbu(rdram, pause::sound_toggle) ^ 1u); break;
                    case 4: sh(rdram, message_display_flag, lhu(rdram, message_display_flag) ^ 1u); break;
                    default: sb(rdram, pause::third_toggle, lbu(rdram, pause::third_toggle) ^ 1u); break;
                    }
                    pause_sound(rdram, ctx, 0x408);
                }
            }
            sh(rdram, pause::confirmation, static_cast<std::uint16_t>(state));
            sh(rdram, pause::cursor, static_cast<std::uint16_t>(entry));
            call(rdram, ctx, func_800E7374, cursor, 1);
        }
    }
    ListWriter end(rdram, lw(rdram, cursor));
    end.put(0xDF000000u, 0x00000000u);
    sb(rdram, pause::buffer_index, static_cast<std::uint8_t>((b + 1) % 3));
    sw(rdram, pause::view + layer_list, start);

    const std::uint32_t node = draw_node(rdram, pause::view);
    const bool hidden = node != 0 && (lw(rdram, node) & node_hidden) != 0;
    if (closed != 0) {
        if (!hidden) {
            call(rdram, ctx, func_80003BD4, static_cast<std::uint32_t>(s8_at(rdram, pause::saved_volume)));
        }
        node_set_hidden(rdram, node, true);
        set_result32(ctx, static_cast<std::uint32_t>(result));
        return;
    }
    if (hidden) {
        sb(rdram, pause::saved_volume, static_cast<std::uint8_t>(call(rdram, ctx, func_80003C20)));
        call(rdram, ctx, func_80003BD4, 0);
        call(rdram, ctx, get_function(tvn2::sfx::stop_ambient_routine), 0);
        pause_sound(rdram, ctx, 0x40D);
        node_set_hidden(rdram, node, false);
    }
    set_result32(ctx, static_cast<std::uint32_t>(result == 0 ? 1 : result));
}

// Picture (a0 address of the list cursor word, a1 picture, a2 palette, a3 x and sp+16 y as float
// bits): loads the 16-colour palette and emits the picture's 4-bit texture rectangles.
void func_800E8544(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t c = reg32(ctx->r4);
    const std::uint32_t pic = reg32(ctx->r5);
    const std::uint32_t pal = reg32(ctx->r6);
    const std::uint32_t x = reg32(ctx->r7);
    const std::uint32_t y = arg(rdram, ctx, 4);
    if (!word_ok(pic)) {
        return; // the picture was never loaded
    }
    StackFrame frame(ctx, 0x48);
    ListWriter out(rdram, lw(rdram, c));
    out.put(0xFD100000u, pal & 0x7FFFFFFFu);
    out.put(0xE8000000u, 0);
    out.put(0xF5000100u, 0x07000000u);
    out.put(0xE6000000u, 0);
    out.put(0xF0000000u, 0x0703C000u);
    out.put(0xE7000000u, 0);
    sw(rdram, c, out.at());
    const std::uint32_t w1 = lbu(rdram, pic);
    const std::uint32_t h1 = lbu(rdram, pic + 1);
    const std::uint32_t stack[] = {w1 + 1, h1 + 1, 128, 16, 0, 0, w1, h1 + 1, x, y};
    for (int i = 0; i < 10; ++i) {
        set_stack_arg(rdram, ctx, 4 + i, stack[i]);
    }
    call(rdram, ctx, func_8000F22C, c, (pic + 8) & 0x7FFFFFFFu, 2, 0);
    out.set(lw(rdram, c));
    out.put(0xE7000000u, 0);
    sw(rdram, c, out.at());
}
