// Sub-overlay B: the participant slots of a match filled from the set-up. The format-0x40 fill
// with its random completion of the participant image list, the fill by the mode kind (a saved
// row, the competition's members, the first entries with fixed controllers) with its check that
// enough controllers are present, and the fill by format that ends in the copy-out of the match
// words. The image list holds 40 codes and a group 8 items, so the completion stops there; a
// completion that finds nothing new in 17 groups in a row leaves the rest of the list empty.
#include "../menu_internal.h"
#include "menu_member_groups_internal.h"

#include "tvn2/characters.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"

#include <algorithm>
#include <array>
#include <cstdint>

using namespace tvn2;
using namespace tvn2::menu;
using namespace tvn2::menu::detail;

namespace {

constexpr std::uint32_t group_count = member_groups;
constexpr std::uint32_t group_items = member_group_items;

std::uint32_t slot_word(std::uint32_t table, std::uint32_t k) {
    return table + 4u * k;
}
std::int32_t entry_code(const std::uint8_t* rdram, std::int32_t e) {
    return lh(rdram, setup_entry(e) + entry::id);
}
std::uint8_t entry_variant(const std::uint8_t* rdram, std::int32_t e) {
    return lbu(rdram, setup_entry(e) + entry::variant);
}
std::uint8_t entry_controller(const std::uint8_t* rdram, std::int32_t e) {
    return lbu(rdram, setup_entry(e) + entry::byte3);
}
void set_glyph(std::uint8_t* rdram, std::uint32_t i, std::uint32_t code, std::uint8_t variant) {
    sh(rdram, tvn2::active_ids + 2u * i, static_cast<std::uint16_t>(code));
    sb(rdram, tvn2::active_variants + i, variant);
}
std::uint16_t glyph_code(const std::uint8_t* rdram, std::uint32_t i) {
    return lhu(rdram, tvn2::active_ids + 2u * i);
}

// Slot k from entry e: its code and its variant masked to 0-3 (the controller by the caller).
void take_masked(std::uint8_t* rdram, std::uint32_t k, std::int32_t e) {
    sw(rdram, slot_word(play::slot_codes, k), u32(entry_code(rdram, e)));
    sw(rdram, slot_word(play::slot_variants, k), entry_variant(rdram, e) & 3u);
}
// Slot k from entry e with its controller byte and its variant byte as they are.
void take_whole(std::uint8_t* rdram, std::uint32_t k, std::int32_t e) {
    sw(rdram, slot_word(play::slot_codes, k), u32(entry_code(rdram, e)));
    sw(rdram, slot_word(play::slot_controllers, k), entry_controller(rdram, e));
    sw(rdram, slot_word(play::slot_variants, k), entry_variant(rdram, e));
}
void set_controller(std::uint8_t* rdram, std::uint32_t k, std::uint32_t n) {
    sw(rdram, slot_word(play::slot_controllers, k), n);
}

void reset_settings(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        call(rdram, ctx, func_8011BB60, play::slot_settings + play::slot_setting_bytes * k);
    }
}
void clear_slots(std::uint8_t* rdram, GuestContext* ctx) {
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        sw(rdram, slot_word(play::slot_controllers, k), all_ones);
        sw(rdram, slot_word(play::slot_variants, k), all_ones);
        sw(rdram, slot_word(play::slot_codes, k), all_ones);
        call(rdram, ctx, func_8011BB60, play::slot_settings + play::slot_setting_bytes * k);
    }
}

// Screen 18 shows that `needed` controllers are needed: node 1 holds the number and has the focus.
void warn_controllers(std::uint8_t* rdram, std::uint32_t needed) {
    set_node_u16(rdram, node_at(rdram, shared_screen::player_confirm, 1), node::state,
                 static_cast<std::uint16_t>(needed));
    sh(rdram, screen_record(shared_screen::player_confirm) + screen::selected, 1);
}
std::int32_t controllers_present(const std::uint8_t* rdram) {
    return s32(lw(rdram, tvn2::frontend::shell_pad_count));
}

// The slots of a saved row (mode kinds 1 and 11): slots 0 and 1, slot 2 in the formats 0x20,
// 0x40 and 0x80, slot 3 in 0x20 and 0x40; each driven by controller 1.
void fill_from_row(std::uint8_t* rdram, std::uint16_t mode) {
    const std::uint32_t row =
        fesave::entry_records +
        entry_list_bytes * u32(static_cast<std::int8_t>(lbu(rdram, frontend::shell::user_record_choice)));
    const bool third = (mode & 0xE0u) != 0;
    const bool fourth = third && (mode & 0x60u) != 0;
    for (std::uint32_t k = 0; k < play::match_slots; ++k) {
        if ((k == 2 && !third) || (k == 3 && !fourth)) {
            sw(rdram, slot_word(play::slot_codes, k), all_ones);
            continue;
        }
        const std::int16_t code = lh(rdram, row + entry_list::codes + 2u * k);
        const std::uint8_t variant = lbu(rdram, row + entry_list::variants + k) & 3u;
        sw(rdram, slot_word(play::slot_codes, k), u32(code));
        sw(rdram, slot_word(play::slot_variants, k), variant);
        sb(rdram, tvn2::active_variants + k, variant);
        sh(rdram, tvn2::active_ids + 2u * k, static_cast<std::uint16_t>(code));
        set_controller(rdram, k, 1);
    }
}

// The slots of the competition's current match: singles in format 0x10, pairs otherwise, each
// human slot numbered from controller 1 on; then the check that enough controllers are present.
void fill_from_members(std::uint8_t* rdram, std::uint16_t mode) {
    sw(rdram, setup_side_word, lw(rdram, frontend::shell::pair_index_word));
    std::uint32_t n = 1;
    const bool linked_pair = (mode & 0x1000u) != 0 && lhu(rdram, frontend::shell::member_count) == 2;
    std::int32_t m0 = lh(rdram, frontend::shell::pair_first);
    std::int32_t m1 = lh(rdram, frontend::shell::pair_second);
    if (!linked_pair && lw(rdram, setup::pairing_state + setup::state::kind) == 1) {
        const std::uint32_t match =
            frontend::shell::pairing_table + setup::pairing_bytes * lw(rdram, frontend::shell::pair_index_word);
        m0 = static_cast<std::int8_t>(lbu(rdram, match + setup::pairing::first_member));
        m1 = static_cast<std::int8_t>(lbu(rdram, match + setup::pairing::second_member));
    }
    if ((mode & 0x10u) != 0) {
        const std::int32_t members[] = {m0, m1};
        for (std::uint32_t k = 0; k < 2; ++k) {
            take_masked(rdram, k, members[k]);
            if (entry_controller(rdram, members[k]) != 0) {
                set_controller(rdram, k, n++);
            } else {
                set_controller(rdram, k, 0);
            }
        }
    } else {
        const std::int32_t members[] = {m0, m1};
        for (std::uint32_t p = 0; p < 2; ++p) {
            const std::int32_t e = 2 * members[p];
            take_masked(rdram, 2 * p, e);
            take_masked(rdram, 2 * p + 1, e + 1);
            const std::uint8_t c = entry_controller(rdram, e);
            if (c == 0) {
                set_controller(rdram, 2 * p, 0);
                set_controller(rdram, 2 * p + 1, 0);
            } else {
                const std::uint32_t second = c == 2 ? n + 1 : n;
                set_controller(rdram, 2 * p, n);
                set_controller(rdram, 2 * p + 1, second);
                n = second + 1;
            }
        }
    }
    if (s32(n - 1) > controllers_present(rdram) ||
        ((mode & 0x1000u) != 0 && n == 1 && lhu(rdram, frontend::shell::member_count) == 2)) {
        warn_controllers(rdram, n - 1);
    }
}

// The random completion of the image list from position 4 up to `target` - 1: one new available
// code per group at most, groups taken in turn.
void complete_glyphs(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t target) {
    std::uint32_t c = 4;
    std::uint32_t g = 0;
    std::uint32_t idle_groups = 0;
    while (c < target && idle_groups < group_count) {
        std::array<std::uint32_t, group_items> candidates{};
        std::uint32_t m = 0;
        const std::uint32_t items = group_size(rdram, g);
        for (std::uint32_t i = 0; i < items; ++i) {
            const std::uint32_t code = call(rdram, ctx, func_8000A2FC, g, i) & 0xFFFFu;
            if (call(rdram, ctx, func_8014D030, code) == 0 || call(rdram, ctx, func_8000A49C, code) != 0) {
                continue;
            }
            bool in_slots = false;
            for (std::uint32_t k = 0; k < 4; ++k) {
                in_slots = in_slots || glyph_code(rdram, k) == code;
            }
            if (!in_slots) {
                candidates[m++] = code;
            }
        }
        bool added = false;
        if (m > 0) {
            for (std::uint32_t s = 0; s < m; ++s) {
                const std::uint32_t a = call(rdram, ctx, func_80032050) % m;
                const std::uint32_t b = call(rdram, ctx, func_80032050) % m;
                std::swap(candidates[a], candidates[b]);
            }
            for (std::uint32_t j = 0; j < m && !added; ++j) {
                bool listed = false;
                for (std::uint32_t i = 0; i < c; ++i) {
                    listed = listed || glyph_code(rdram, i) == candidates[j];
                }
                if (!listed) {
                    set_glyph(rdram, c, candidates[j], static_cast<std::uint8_t>(call(rdram, ctx, func_80032050) & 1u));
                    ++c;
                    added = true;
                }
            }
        }
        idle_groups = added ? 0 : idle_groups + 1;
        g = (g + 1) % group_count;
    }
    for (; c < target; ++c) {
        set_glyph(rdram, c, play::no_glyph_code, play::no_glyph_variant);
    }
}

} // namespace

// The format-0x40 fill: four entries straight into the slots and the image list; with teams the
// slots take each team's first member and the image list every entry up to the code count; else
// the image list is completed at random up to the code count (at most 40). No arguments, no result.
void func_8014A818(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint16_t members = lhu(rdram, frontend::shell::member_count);
    const std::int32_t target = std::min<std::int32_t>(lh(rdram, fesave::roster_member_count), s32(play::glyph_count));
    if (members == 4) {
        for (std::uint32_t k = 0; k < 4; ++k) {
            take_whole(rdram, k, s32(k));
            set_glyph(rdram, k, u32(entry_code(rdram, s32(k))), entry_variant(rdram, s32(k)));
        }
        return;
    }
    if ((lhu(rdram, frontend::shell::mode_half) & 0x100u) != 0) {
        if (members > 0) {
            std::int32_t i = 0;
            do {
                set_glyph(rdram, u32(i), u32(entry_code(rdram, i)), entry_variant(rdram, i));
                ++i;
            } while (i < target);
        }
        std::int32_t s = 0;
        for (std::uint32_t k = 0; k < 4; ++k) {
            sw(rdram, slot_word(play::slot_codes, k), u32(entry_code(rdram, s)));
            sw(rdram, slot_word(play::slot_variants, k), entry_variant(rdram, s) & 3u);
            sw(rdram, slot_word(play::slot_controllers, k), entry_controller(rdram, s32(k)));
            s += lbu(rdram, tvn2::play::match::group_sizes + k);
        }
        return;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        set_glyph(rdram, k, u32(entry_code(rdram, s32(k))), entry_variant(rdram, s32(k)));
        take_whole(rdram, k, s32(k));
    }
    if (target >= 5) {
        complete_glyphs(rdram, ctx, u32(target));
    }
}

// Fills the slots by the mode kind (a0 non-zero: cleared first, else the setting records reset or,
// in kind 6, taken from the two current members) and checks that enough controllers are present.
// No result.
void func_8014B3C0(std::uint8_t* rdram, GuestContext* ctx) {
    const bool clear = reg32(ctx->r4) != 0;
    std::uint32_t kind = call(rdram, ctx, func_8011BB50_s4);
    const std::uint32_t rec18 = screen_record(shared_screen::player_confirm);
    sh(rdram, rec18 + screen::state, 0);
    sh(rdram, rec18 + screen::selected, 0);
    if (clear) {
        clear_slots(rdram, ctx);
    } else if (kind == 6) {
        const std::int32_t firsts[] = {lh(rdram, frontend::shell::pair_first), lh(rdram, frontend::shell::pair_second)};
        for (std::uint32_t k = 0; k < 2; ++k) {
            call(rdram, ctx, func_80032220, setup_entry(firsts[k]) + entry::reset_bytes,
                 play::slot_settings + play::slot_setting_bytes * k, play::slot_setting_bytes);
        }
    } else {
        reset_settings(rdram, ctx);
    }
    const std::uint16_t mode = lhu(rdram, frontend::shell::mode_half);
    if ((mode & 0x2000u) != 0) {
        return;
    }
    if (kind == 1 && ((mode & 0x1000u) != 0 || lhu(rdram, frontend::shell::member_count) == 8)) {
        kind = 5;
    }
    switch (kind) {
    case 11:
        sh(rdram, rec18 + screen::selected, 1);
        fill_from_row(rdram, mode);
        return;
    case 1: fill_from_row(rdram, mode); return;
    case 2:
    case 3:
        if (call(rdram, ctx, func_8011D920) == 0) {
            const std::uint32_t f = mode & 0xF0u;
            sh(rdram, tvn2::menu::setup::slot_count, f == 0x20u || f == 0x40u ? 4 : f == 0x10u ? 2 : 1);
        }
        return;
    case 7:
        if ((mode & 0x20u) == 0) {
            for (std::uint32_t k = 0; k < 2; ++k) {
                take_masked(rdram, k, s32(k));
                set_controller(rdram, k, k + 1);
            }
        } else {
            for (std::uint32_t k = 0; k < 4; ++k) {
                take_masked(rdram, k, s32(k));
                set_controller(rdram, k, k / 2 + 1);
            }
        }
        if (controllers_present(rdram) < 2) {
            warn_controllers(rdram, 2);
        }
        return;
    default: fill_from_members(rdram, mode); return;
    }
}

// Fills the slots from the first set-up entries by format (a0 <= 0; a0 > 0 keeps them), records
// the current screen, resets the setting records and composes the match words. v0 = 0.
void func_8014C81C(std::uint8_t* rdram, GuestContext* ctx) {
    if (s32(reg32(ctx->r4)) <= 0) {
        clear_slots(rdram, ctx);
        const std::uint32_t f = lhu(rdram, frontend::shell::mode_half) & 0xF0u;
        if (f == 0x40u) {
            call(rdram, ctx, func_8014A818);
        } else {
            const std::uint32_t n = f == 0x20u ? 4u : f == 0x80u ? 3u : 2u;
            for (std::uint32_t k = 0; k < n; ++k) {
                take_whole(rdram, k, s32(k));
            }
        }
    }
    call(rdram, ctx, func_8011CBEC);
    reset_settings(rdram, ctx);
    call(rdram, ctx, func_8014BE08);
    set_result32(ctx, 0);
}
