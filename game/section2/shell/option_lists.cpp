// Front-end shell: the option value lists (how many values an option has and which of them the
// player may choose, some gated by unlock flags), the value an unlock flag grants for a move
// entry, the texts of bank 106, the 21-byte participant record glue and the name-text banks.
//
// The option tables are ROM data: the unlock list is read up to its end entry or
// `unlock_walk_limit` entries, and the value list stops at its 128 bytes.
#include "../shell_internal.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/guest_memory.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::shell;
using namespace tvn2::frontend::shell::detail;
namespace op = tvn2::frontend::shell::options;

namespace {

constexpr std::uint32_t unlock_walk_limit = 1024;

std::uint32_t selection(const std::uint8_t* rdram, int i) {
    return u32(static_cast<std::int8_t>(lbu(rdram, op::selection_bytes[i])));
}
enum Sel { CB0, CB1, CB3, CBD, CBE, CBF, B15B };

// Whether value v of list k may be chosen: the first unlock entry for (k, v) names its flag.
bool available(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t k, std::int32_t v) {
    for (std::uint32_t i = 0; i < unlock_walk_limit; ++i) {
        const std::uint32_t e = op::unlock_list + 4 * i;
        const std::int16_t value = lh(rdram, e + 2);
        if (value < 0) {
            return true;
        }
        if (lbu(rdram, e + 1) == k && value == v) {
            return call(rdram, ctx, func_800F4668, lbu(rdram, e)) != 0;
        }
    }
    return true;
}

} // namespace

// v0 = the value the unlock flag a1 grants for move entry a0: the first unlock entry of that flag
// whose list supplies that entry (0x100 added for list 21); 0 when there is none.
// @size 0x90
void func_800FD5F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t entry = reg32(ctx->r4);
    const std::uint32_t flag = reg32(ctx->r5);
    for (std::uint32_t i = 0; i < unlock_walk_limit; ++i) {
        const std::uint32_t e = op::unlock_list + 4 * i;
        const std::int16_t value = lh(rdram, e + 2);
        if (value < 0) {
            break;
        }
        const std::uint32_t list = lbu(rdram, e + 1);
        if (lbu(rdram, e) == flag && lbu(rdram, op::list_table + op::list_record_bytes * list + 8) == entry) {
            set_result32(ctx, u32(value + (list == op::granted_list ? 0x100 : 0)));
            return;
        }
    }
    set_result32(ctx, 0);
}

// v0 = the limit of option list a0 (the sign-extended low byte of its getter); 0 for a0 >= 26.
// @size 0x274
void func_800FD680(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    const std::uint32_t cb0 = selection(rdram, CB0), cb1 = selection(rdram, CB1), cb3 = selection(rdram, CB3);
    const std::uint32_t cbd = selection(rdram, CBD), cbe = selection(rdram, CBE), cbf = selection(rdram, CBF);
    std::uint32_t r = 0;
    switch (k) {
    case 0: r = call(rdram, ctx, func_8001C240); break;
    case 1: r = call(rdram, ctx, func_8001C248, cb0); break;
    case 2: r = call(rdram, ctx, func_8001C2F0); break;
    case 3: r = call(rdram, ctx, func_8001C250, cb0, cb1); break;
    case 4: r = call(rdram, ctx, func_8001C284, selection(rdram, B15B), cb1); break;
    case 5: r = 7; break;
    case 6: r = call(rdram, ctx, func_8001C2C8, cb0, cb1, cb3); break;
    case 7: r = call(rdram, ctx, func_8001C2D8, cb0, cb1, cb3); break;
    case 8:
    case 9: r = call(rdram, ctx, func_8001C2D0, cb0, cb1, cb3); break;
    case 10:
    case 11: r = call(rdram, ctx, func_8001C2E0, cb0, cb1, cb3); break;
    case 12: r = call(rdram, ctx, func_8001C2E8, cb0, cb1, cb3); break;
    case 13: r = call(rdram, ctx, func_8001C2F8); break;
    case 14: r = call(rdram, ctx, func_8001C300, cbd); break;
    case 15: r = call(rdram, ctx, func_8001C308, cbd, cbe); break;
    case 16: r = call(rdram, ctx, func_8001C310, cbd, cbe, cbf); break;
    case 17: r = call(rdram, ctx, func_8001C33C, cbd, cbe); break;
    case 18: r = call(rdram, ctx, func_8001C344, cbd, cbe); break;
    case 19: r = call(rdram, ctx, func_8001C34C, cbd, cbe); break;
    case 20: r = call(rdram, ctx, func_8001C354); break;
    case 21: r = call(rdram, ctx, func_8001C35C); break;
    case 22: r = call(rdram, ctx, func_8001C364); break;
    case 23: r = call(rdram, ctx, func_8001C36C); break;
    case 24: r = call(rdram, ctx, func_8001C374); break;
    case 25: r = 12; break;
    default: r = 0; break;
    }
    set_result32(ctx, u32(static_cast<std::int8_t>(r & 0xFFu)));
}

// Value list of option list a0 around the current value a1 (a negative a1 = -(g + 1) asks for
// group g): fills OptionValueList with the chosen group's available values, zero after them;
// v0 = (position of a1) << 16 | group << 8 | count, each a byte.
// @size 0x2C0
void func_800FD8F4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    const std::int32_t c = s32(reg32(ctx->r5));
    StackFrame frame(ctx, 0x28);
    const std::int32_t limit = s32(call(rdram, ctx, func_800FD680, k));
    const std::uint32_t rec = op::list_table + op::list_record_bytes * k;
    const std::uint32_t first = lhu(rdram, rec + 2);
    const std::int32_t n = static_cast<std::int8_t>(lbu(rdram, rec + 4));
    std::int32_t found = -1;
    std::uint32_t count = 0;
    std::int32_t group = n - 1;
    auto append = [&](std::int32_t v) {
        if (count < op::value_list_bytes) {
            sb(rdram, op::value_list + count++, static_cast<std::uint8_t>(v));
        }
    };
    for (std::int32_t g = 0; g < n; ++g) {
        const std::uint32_t grp = op::group_table + 8 * (first + u32(g));
        const std::uint32_t items = lw(rdram, grp);
        const std::uint32_t item_count = lhu(rdram, grp + 6);
        count = 0;
        if (item_count > 0) {
            for (std::uint32_t i = 0; i < item_count; ++i) {
                if (!guestos::guest_range_ok(guestos::sign_extend_addr(items + 6 * i), 2)) {
                    break;
                }
                const std::int32_t v = lhu(rdram, items + 6 * i);
                if (v == c) {
                    found = s32(count);
                }
                if (v < limit && available(rdram, ctx, k, v)) {
                    append(v);
                }
            }
        } else {
            found = c;
            for (std::int32_t v = 0; v < limit; ++v) {
                if (available(rdram, ctx, k, v)) {
                    append(v);
                }
            }
        }
        if ((c < 0 && g == -(c + 1)) || found >= 0) {
            group = g;
            break;
        }
    }
    if (count < op::value_list_bytes) {
        fill(rdram, op::value_list + count, 0, op::value_list_bytes - count);
    }
    const std::uint32_t position = found > 0 ? u32(found) : 0u;
    set_result32(ctx, (position & 0xFFu) << 16 | (u32(group) & 0xFFu) << 8 | count);
}

// v0 = text a0 of the text bank in asset file 106, or the default text when the bank (or that
// text's offset) is not available.
// @size 0x50
void func_800FDBB4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t k = reg32(ctx->r4);
    StackFrame frame(ctx, 0x18);
    const std::uint32_t bank = call(rdram, ctx, func_800F0C80, op::text_bank_file, 0);
    if (bank == 0 || !guestos::guest_range_ok(guestos::sign_extend_addr(bank + 2 * k), 2)) {
        set_result32(ctx, op::default_text);
        return;
    }
    set_result32(ctx, bank + lhu(rdram, bank + 2 * k));
}

// Expands the 21-byte block of stored record a0 (+41) into work record a1; a1 +57 = a0 +40.
// @size 0x3C
void func_800FDC04(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t stored = reg32(ctx->r4);
    const std::uint32_t work = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8001C770, stored + 41, work);
    sb(rdram, work + 57, lbu(rdram, stored + 40));
}

// Packs work record a0 into the 21-byte block of stored record a1 (+41); a1 +40 = a0 +57.
// @size 0x3C
void func_800FDC40_s2(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t work = reg32(ctx->r4);
    const std::uint32_t stored = reg32(ctx->r5);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8001C42C, work, stored + 41);
    sb(rdram, stored + 40, lbu(rdram, work + 57));
}

// Looks the six name-text banks (asset files 99-104) up again, stopping at the first missing
// one; v0 = -1 when all six are available, else 0.
// @size 0xB0
void func_800FDC7C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t i = 0; i < name_banks; ++i) {
        const std::uint32_t bank = call(rdram, ctx, func_800F0C80, first_name_bank_file + i, 0);
        sw(rdram, name_bank_words + 4 * i, bank);
        if (bank == 0) {
            set_result32(ctx, 0);
            return;
        }
    }
    set_result32(ctx, 0xFFFFFFFFu);
}
