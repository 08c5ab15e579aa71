// Sub-overlay B: the attract demo of the idle start screen and the participant images prepared
// before a match. The demo takes a shuffled record of its demo group whose characters are all
// available and fills the slots, the selection, the format and the options from it; the image
// preparation fills the first image-list codes from the slots (with two accompanying characters in
// the singles format), builds their image records and sets the level of every cached code.
// A demo group without records starts no demo, an image count past the 40 records stops at 40, and
// the random pick of an accompanying character gives up once every list index was tried.
#include "../core/menu_steps.h"
#include "../menu_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
#include "tvn2/menu_progression.h"
#include "tvn2/menu_results.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t first_demo_selection = 16u;
constexpr std::uint32_t progress_level_count = 40u;
constexpr std::uint32_t default_level_class = 2u;
constexpr std::uint32_t last_random_index = 98u;
// Draws of the accompanying pick before it gives up whatever indexes it has tried.
constexpr std::uint32_t accompany_draw_limit = 98u * 64u;
constexpr std::uint16_t empty_code = play::no_glyph_code;
constexpr std::uint8_t empty_variant = play::no_glyph_variant;

std::uint32_t slot_word(std::uint32_t table, std::uint32_t k) {
    return table + 4u * k;
}
std::uint32_t glyph_record(std::uint32_t i) {
    return tvn2::active_slots + play::glyph_record_bytes * i;
}
void set_glyph(std::uint8_t* rdram, std::uint32_t i, std::uint32_t code, std::uint8_t variant) {
    sh(rdram, tvn2::active_ids + 2u * i, static_cast<std::uint16_t>(code));
    sb(rdram, tvn2::active_variants + i, variant);
}
std::uint16_t glyph_code(const std::uint8_t* rdram, std::uint32_t i) {
    return lhu(rdram, tvn2::active_ids + 2u * i);
}
std::uint32_t draw(std::uint8_t* rdram, GuestContext* ctx) {
    return call(rdram, ctx, func_80032050);
}
bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return call(rdram, ctx, func_8014D030, code) != 0;
}
bool in_slots(const std::uint8_t* rdram, std::uint32_t code) {
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        if (lw(rdram, slot_word(play::slot_codes, k)) == code) {
            return true;
        }
    }
    return false;
}
// Slot 2 + k takes the accompanying code in variant v, with its image.
void accompany(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k, std::uint32_t code, std::uint8_t v) {
    set_glyph(rdram, 2 + k, code, v);
    sw(rdram, slot_word(play::slot_codes, 2 + k), code & 0xFFFFu);
    sw(rdram, slot_word(play::slot_variants, 2 + k), v);
    call(rdram, ctx, func_8000B748, code, v, glyph_record(2 + k));
}
bool acceptable(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t code) {
    return code != 0 && available(rdram, ctx, code) && !in_slots(rdram, code);
}

// The level class of image-list entry i in mode kind 1: that of the ProgressLevelTable entry
// whose list index is the code's, 2 when none is.
std::uint32_t progress_class(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t i) {
    const std::uint32_t x = call(rdram, ctx, func_8000A2B0, glyph_code(rdram, i));
    for (std::uint32_t j = 0; j < progress_level_count; ++j) {
        const std::uint32_t entry = progress::level_table + 4u * j;
        const std::uint32_t index = j < 20 ? lbu(rdram, progress::singles + j) : lbu(rdram, entry);
        if (index == x) {
            return lbu(rdram, entry + 1);
        }
    }
    return default_level_class;
}

} // namespace

// True when demo group d has no record, so that the idle start screen starts no demo.
bool tvn2::menu::detail::demo_group_empty(const std::uint8_t* rdram, std::uint32_t d) {
    return lbu(rdram, match::demo_group_table + 1 + (d < match::demo_count ? d : 0u)) == 0;
}

// The level of every image-list entry and of the four slots: the unlock match's class while one
// is under way, the progression's class of the code in mode kind 1, else the level option.
void func_8014BCC8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    std::uint32_t fixed = lbu(rdram, setup::option_level);
    if ((mode & 0x2000u) != 0) {
        // No entry for slot 0's character: the level option, as in the other kinds.
        const std::uint32_t entry = call(rdram, ctx, func_801577C4);
        if (entry != 0 && readable(entry + 3, 1)) {
            fixed = lbu(rdram, entry + 3) >> 4;
        }
    }
    for (std::uint32_t i = 0; i < play::glyph_count; ++i) {
        const std::uint32_t s = (mode & 0x2000u) == 0 && kind == 1 ? progress_class(rdram, ctx, i) : fixed;
        const std::uint8_t level = lbu(rdram, match::level_class_table + s);
        sb(rdram, play::glyph_levels + i, level);
        if (i < play::match_slots) {
            sh(rdram, play::slot_levels + 2u * i, level);
        }
    }
}

// The attract demo for counter a0: a shuffled record of the demo group with all its characters
// available (else the last one tried) fills the slots as computer participants, the selection,
// the format and the options, then the match words and images. v0 = the demo number used.
void func_8014C4A0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a0 = reg32(ctx->r4);
    const std::uint32_t d = a0 < match::demo_count ? a0 : 0u;
    const std::uint32_t first = lbu(rdram, match::demo_group_table + d);
    const std::uint32_t n = lbu(rdram, match::demo_group_table + d + 1);
    if (n == 0) {
        set_result32(ctx, d);
        return;
    }
    std::array<std::uint32_t, 256> order{};
    for (std::uint32_t j = 0; j < n; ++j) {
        order[j] = first + j;
    }
    for (std::uint32_t s = 0; s < n; ++s) {
        const std::uint32_t a = draw(rdram, ctx) % n;
        const std::uint32_t b = draw(rdram, ctx) % n;
        std::swap(order[a], order[b]);
    }
    std::uint32_t record = 0;
    for (std::uint32_t j = 0; j < n; ++j) {
        record = match::demo_record_table + match::demo_record_bytes * order[j];
        bool ok = true;
        for (std::uint32_t k = 0; k < 4 && ok; ++k) {
            const std::uint8_t b = lbu(rdram, record + match::demo_record::members + k);
            if (b == 0) {
                break;
            }
            const std::uint32_t code = call(rdram, ctx, func_8000A270, b);
            ok = code != 0 && available(rdram, ctx, code);
        }
        if (ok) {
            break;
        }
    }
    static constexpr std::uint8_t demo_settings[] = {100, 50, 50, 50, 50, 50, 0, 0};
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        const std::uint8_t b = lbu(rdram, record + match::demo_record::members + k);
        sw(rdram, slot_word(play::slot_codes, k), b != 0 ? call(rdram, ctx, func_8000A270, b) : all_ones);
        sw(rdram, slot_word(play::slot_variants, k), 0);
        sw(rdram, slot_word(play::slot_controllers, k), 0);
        if (b != 0) {
            for (std::uint32_t i = 0; i < play::slot_setting_bytes; ++i) {
                sb(rdram, play::slot_settings + play::slot_setting_bytes * k + i, demo_settings[i]);
            }
            draw(rdram, ctx); // drawn and not used
        }
    }
    const std::uint8_t form = lbu(rdram, record + match::demo_record::form);
    const std::uint32_t selection = form & 0xFu;
    sh(rdram, frontend::shell::mode_half, selection == 1 ? 0x20 : 0x10);
    call_vram(rdram, ctx, fesave::routine::builtin_selection, first_demo_selection + selection);
    call(rdram, ctx, func_8014BE08);
    call(rdram, ctx, func_8014CD98, 0);
    sb(rdram, tvn2::play::match_type_byte, static_cast<std::uint8_t>(form >> 4));
    sb(rdram, tvn2::play::default_music, static_cast<std::uint8_t>(draw(rdram, ctx) % 6u + 1u));
    set_result32(ctx, d);
}

// The two accompanying characters of a singles match in slots 2 and 3: each participant's partner
// when it is available and not in the match, else, with rule bit 0x200, a character drawn from
// the opponent's candidate fields or from the list at random.
void func_8014CA04(std::uint8_t* rdram, GuestContext* ctx) {
    set_glyph(rdram, 2, 0, 0);
    set_glyph(rdram, 3, 0, 0);
    for (std::uint32_t k = 0; k < 2; ++k) {
        const std::uint32_t self = lw(rdram, slot_word(play::slot_codes, k));
        const std::uint32_t code =
            call(rdram, ctx, func_8000A270, call(rdram, ctx, func_8000A014, self, simulation::partner_field));
        if (acceptable(rdram, ctx, code)) {
            accompany(rdram, ctx, k, code, 3);
        }
    }
    if ((lw(rdram, play::match_mode_word) & 0x200u) == 0) {
        return;
    }
    for (std::uint32_t k = 0; k < 2; ++k) {
        if (glyph_code(rdram, 2 + k) != 0) {
            continue;
        }
        const std::uint32_t opponent = lw(rdram, slot_word(play::slot_codes, 1 - k));
        std::array<bool, 3> field_tried{};
        std::bitset<last_random_index + 1> index_tried;
        for (std::uint32_t draws = 0; draws < accompany_draw_limit; ++draws) {
            const std::uint32_t r = draw(rdram, ctx) % 100u;
            const std::uint32_t from = r < 50 ? 0u : r < 80 ? 1u : 2u; // fields 31 + from .. 33
            std::uint32_t index = 0;
            bool from_field = false;
            for (std::uint32_t f = from; f < 3 && !from_field; ++f) {
                if (!field_tried[f]) {
                    field_tried[f] = true;
                    index = call(rdram, ctx, func_8000A014, opponent, 31 + f);
                    from_field = true;
                }
            }
            if (!from_field) {
                index = draw(rdram, ctx) % last_random_index + 1u;
                index_tried.set(index);
            }
            const std::uint32_t code = call(rdram, ctx, func_8000A270, index);
            if (acceptable(rdram, ctx, code)) {
                accompany(rdram, ctx, k, code, 0);
                break;
            }
            if (index_tried.count() == last_random_index) {
                break; // no list index gives an available character that is not in the match
            }
        }
    }
}

// The participant images before a match: the image-list codes from the slots (all codes of the
// list in format 0x40, up to the 40 records), their image records, and the levels. No result.
void func_8014CD98(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    call(rdram, ctx, func_80032540, tvn2::active_slots, play::glyph_record_bytes * play::glyph_count);
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    std::uint32_t c = play::match_slots;
    const auto from_slot = [&](std::uint32_t k) {
        const std::uint32_t code = lw(rdram, slot_word(play::slot_codes, k)) & 0xFFFFu;
        const std::uint8_t variant = static_cast<std::uint8_t>(lw(rdram, slot_word(play::slot_variants, k)));
        set_glyph(rdram, k, code, variant);
        call(rdram, ctx, func_8000B748, code, variant, glyph_record(k));
    };
    if ((mode & 0x40u) != 0) {
        c = u32(std::clamp<std::int32_t>(s32(lw(rdram, setup_side_word)), 0, s32(play::glyph_count)));
        for (std::uint32_t i = 0; i < c; ++i) {
            call(rdram, ctx, func_8000B748, glyph_code(rdram, i), lbu(rdram, tvn2::active_variants + i),
                 glyph_record(i));
        }
    } else if ((mode & 0x10u) != 0) {
        from_slot(0);
        from_slot(1);
        sw(rdram, slot_word(play::slot_codes, 2), all_ones);
        sw(rdram, slot_word(play::slot_codes, 3), all_ones);
        if (kind != 1) {
            call(rdram, ctx, func_8014CA04);
        }
    } else {
        for (std::uint32_t k = 0; k < play::match_slots; ++k) {
            if (s32(lw(rdram, slot_word(play::slot_codes, k))) > 0) {
                from_slot(k);
            } else {
                set_glyph(rdram, k, empty_code, empty_variant);
            }
        }
    }
    for (std::uint32_t i = c; i < play::glyph_count; ++i) {
        set_glyph(rdram, i, empty_code, empty_variant);
    }
    call(rdram, ctx, func_8014BCC8);
}
