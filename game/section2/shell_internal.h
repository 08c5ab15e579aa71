// Helpers that the screen-state subjects of section 2 share: the state words, drawing of images,
// packed numbers and image lists through the texture-slot table, the fade step, the sound
// request and the two-choice prompt.
//
// Image lists are ROM data read from guest memory: a list is drawn up to its end entry or
// `image_list_limit` entries, whichever comes first, so a list without an end cannot hang a frame.
#pragma once

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_screen_ids.h"

#include "guestos/guest_memory.h"

#include <cstdint>

namespace tvn2::frontend::shell::detail {

using tvn2::call_vram;

inline std::int32_t s32(std::uint32_t v) {
    return static_cast<std::int32_t>(v);
}
inline std::uint32_t u32(std::int32_t v) {
    return static_cast<std::uint32_t>(v);
}
inline std::int32_t load_s32(const std::uint8_t* rdram, std::uint32_t addr) {
    return s32(lw(rdram, addr));
}
inline void store_s32(std::uint8_t* rdram, std::uint32_t addr, std::int32_t v) {
    sw(rdram, addr, u32(v));
}

// Fills `bytes` guest bytes at `addr` with `value`; a range outside guest memory is refused.
inline void fill(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::uint32_t bytes) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), value, bytes);
}

inline std::int32_t state(const std::uint8_t* rdram) {
    return load_s32(rdram, state_word);
}
inline std::int32_t frames(const std::uint8_t* rdram) {
    return load_s32(rdram, state_frames);
}
// state := n and the frame counter := 0.
inline void go_to(std::uint8_t* rdram, std::int32_t n) {
    store_s32(rdram, state_word, n);
    store_s32(rdram, state_frames, 0);
}
// state := n, frames kept.
inline void go_to_kept(std::uint8_t* rdram, std::int32_t n) {
    store_s32(rdram, state_word, n);
}
inline void request_sound(std::uint8_t* rdram, std::uint32_t id) {
    sw(rdram, sound_request, id);
}
inline std::uint16_t pressed(const std::uint8_t* rdram) {
    return lhu(rdram, pad_copy + controllers::pad::pressed);
}
inline std::uint16_t held(const std::uint8_t* rdram) {
    return lhu(rdram, pad_copy + controllers::pad::held);
}
inline std::uint16_t fired(const std::uint8_t* rdram) {
    return lhu(rdram, pad_copy + controllers::pad::fire);
}
// The current screen := id. An id outside the menus' 34 screens (an overlay's answer or an argument
// word) keeps the screen the word holds, by the menus' own rule.
inline void set_screen(std::uint8_t* rdram, std::uint32_t id) {
    sh(rdram, current_screen, static_cast<std::uint16_t>(tvn2::kept_screen(id, lhu(rdram, current_screen))));
}

// The presentation kind of screen `screen` (the signed byte +5 of its ScreenInfoTable entry); a
// screen past the table's 34 entries has none (-1).
inline std::uint32_t presentation_of(const std::uint8_t* rdram, std::uint32_t screen) {
    if (screen >= tvn2::menu_screen_count) {
        return 0xFFFFFFFFu;
    }
    return u32(static_cast<std::int8_t>(lbu(rdram, presentation_table + 8 * screen)));
}

// One image or text request: func_800E9B68(key, x, y, flags, extra). The caller's frame must
// hold the outgoing stack word.
inline void image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t key, std::int32_t x, std::int32_t y,
                  std::uint32_t flags, std::uint32_t extra) {
    set_stack_arg(rdram, ctx, 4, extra);
    call(rdram, ctx, func_800E9B68, key, u32(x), u32(y), flags);
}
// A packed number image (func_800E9D80); only the low 22 bits of `id` reach the key.
inline void number_image(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::int32_t x, std::int32_t y,
                         std::uint32_t flags, std::uint32_t extra) {
    set_stack_arg(rdram, ctx, 4, extra);
    call(rdram, ctx, func_800E9D80, id, u32(x), u32(y), flags);
}

// Draws the zero-terminated image list whose address is the word at `pointer_word`: 10-byte
// entries {u16 id, s16 x, s16 y, u16 flags, u16 extra}.
inline void image_list(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t pointer_word) {
    const std::uint32_t list = lw(rdram, pointer_word);
    for (std::uint32_t k = 0; k < image_list_limit; ++k) {
        const std::uint32_t e = list + 10 * k;
        if (!word_ok((e & ~3u)) || !word_ok(((e + 9) & ~3u))) {
            return;
        }
        const std::uint16_t id = lhu(rdram, e);
        if (id == 0) {
            return;
        }
        image(rdram, ctx, id, lh(rdram, e + 2), lh(rdram, e + 4), lhu(rdram, e + 6), lhu(rdram, e + 8));
    }
}

// Moves FadeLevel one step of `step` toward `target`, clamped at it; true only when the level
// already equalled the target on entry.
inline bool fade_step(std::uint8_t* rdram, std::int32_t target, std::int32_t step) {
    const std::int64_t level = load_s32(rdram, fade_level);
    if (level == target) {
        return true;
    }
    std::int64_t next = level < target ? level + step : level - step;
    if ((level < target && next > target) || (level > target && next < target)) {
        next = target;
    }
    store_s32(rdram, fade_level, static_cast<std::int32_t>(next));
    return false;
}

// The two-choice prompt: the choice image at (224, y) and the cursor beside the chosen line.
// Returns +1 yes, -1 no, 0 undecided; requests the prompt's sounds.
inline std::int32_t two_choice(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t choice, std::int32_t y) {
    const std::uint16_t p = pressed(rdram);
    std::int32_t cursor = load_s32(rdram, message_cursor);
    std::int32_t answer = 0;
    if ((p & (button::up | button::down)) != 0) {
        cursor = cursor == 0 ? 1 : 0;
        request_sound(rdram, sound::flip);
    } else if ((p & button::a) != 0) {
        answer = cursor == 0 ? 1 : -1;
        request_sound(rdram, cursor == 0 ? sound::yes : sound::back);
    } else if ((p & button::b) != 0) {
        if (cursor == 0) {
            cursor = 1;
            request_sound(rdram, sound::flip);
        } else {
            answer = -1;
            request_sound(rdram, sound::back);
        }
    }
    store_s32(rdram, message_cursor, cursor);
    image(rdram, ctx, choice, 224, y, 48, 0);
    image(rdram, ctx, cursor_image, 224, y + 14 * cursor, 48, 0x101);
    return answer;
}

// Reads the pak's file table again: the old table freed, the table of `pak_check_port` read.
inline void reload_pak_table(std::uint8_t* rdram, GuestContext* ctx) {
    call(rdram, ctx, func_800F603C);
    call(rdram, ctx, func_800F5DDC, lw(rdram, pak_check_port));
}
inline std::int32_t pak_files(std::uint8_t* rdram, GuestContext* ctx) {
    return s32(call(rdram, ctx, func_800F60E8));
}

} // namespace tvn2::frontend::shell::detail
