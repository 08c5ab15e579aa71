// Main segment: the Controller Pak consistency check that ends every mount. Directory entries
// whose chains are broken, shared with another chain or not ended are removed, and every bank's
// page index is rebuilt so that exactly the pages of the surviving chains are in use.
//
// A damaged index (PakInconsistent) does not stop the check: its bytes are used as read. Chains
// are walked at most once over every page of every bank, so a looping chain cannot hang it.
// Before the check first changes the pak (an entry removed, a damaged index or one whose pages
// change rewritten) the pak image is kept in a copy beside its file, once per check, and the log
// says where.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/si.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

namespace cm = checker_map;
constexpr std::uint32_t no_bank = 254;

bool tolerated(std::uint32_t result) {
    return result == PakOk || result == PakInconsistent;
}

// Byte of the cross-bank map for the group of four pages that `ref` lies in, or -1 for a page
// beyond the index.
std::int32_t group_of(std::uint32_t ref) {
    const std::uint32_t page = ref & 0xFFu;
    if (page >= pak_pages_per_bank) {
        return -1;
    }
    return static_cast<std::int32_t>(32u * ((ref >> 8) % 8u) + page / 4u);
}

struct RefCount {
    std::uint32_t count = 0; // 0, 1, or 2 for two or more
    std::uint32_t error = PakOk;
};

RefCount count_references(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t ref,
                          std::uint32_t map) {
    RefCount out;
    ref &= 0xFFFFu;
    const std::int32_t group = group_of(ref);
    const std::uint32_t group_bits = group >= 0 ? lbu(rdram, map + cm::groups + static_cast<std::uint32_t>(group)) : 0u;
    const std::uint32_t banks = rec_banks(rdram, rec);
    for (std::uint32_t b = 0; b < banks; ++b) {
        if (b != (ref >> 8) && (group_bits & (1u << (b % 8))) == 0) {
            continue;
        }
        if (lbu(rdram, map + cm::cached_bank) != b) {
            const std::uint32_t r = index_read(rdram, ctx, rec, map + cm::index, b);
            if (!tolerated(r)) {
                out.error = r;
                return out;
            }
            sb(rdram, map + cm::cached_bank, static_cast<std::uint8_t>(b));
        }
        for (std::uint32_t p = bank_first_page(rdram, rec, b); p < pak_pages_per_bank && out.count < 2; ++p) {
            out.count += page_entry(rdram, map + cm::index, p) == ref ? 1 : 0;
        }
        if (out.count >= 2) {
            return out;
        }
    }
    return out;
}

// An entry in use whose chain starts at a data page.
bool entry_in_use_start(const std::uint8_t* rdram, std::uint32_t entry, std::uint32_t start, std::uint32_t first0) {
    return lw(rdram, entry + pak_dir::game_code) != 0 && lhu(rdram, entry + pak_dir::company) != 0 && start >= first0;
}

// Keeps the pak image as it is before the check's first change to it, once per `kept` flag.
void keep_before_repair(bool& kept) {
    if (kept) {
        return;
    }
    kept = true;
    const std::filesystem::path copy = guestos::keep_pak_image_copy();
    if (!copy.empty()) {
        std::fprintf(stderr,
                     "[tvn2] the Controller Pak's directory or page index is repaired; the pak as it was is "
                     "kept as %s\n",
                     copy.string().c_str());
    }
}

// Removes directory entry j: zeroes it and writes it back.
std::uint32_t remove_entry(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t entry,
                           std::uint32_t j) {
    fill_bytes(rdram, entry, 0, pak_block_size);
    std::uint32_t r = select_bank0(rdram, ctx, rec);
    if (r == PakOk) {
        r = write_block(rdram, ctx, rec, lw(rdram, rec + accessory::dir_start) + j, entry, false);
    }
    return r;
}

} // namespace

// Consistency check (a0 mounted or mounting record): v0 = PakOk when the check ran to the end
// (status bit 0x02 then tells whether an entry was removed), else the first failing transfer
// or identity result.
void func_80038920(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, out_args + 0x440);
    const std::uint32_t map = frame.at(out_args);
    const std::uint32_t entry = frame.at(out_args + 0x208);
    const std::uint32_t index = frame.at(out_args + 0x228);
    const std::uint32_t rebuilt = frame.at(out_args + 0x328);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    static_assert(cm::size <= 0x208);

    std::uint32_t r = identity_check(rdram, ctx, rec);
    if (r == PakChanged) {
        r = call(rdram, ctx, func_80036778, rec);
    }
    if (r != PakOk || (r = call(rdram, ctx, func_80038D80, rec, map)) != PakOk) {
        return finish(r);
    }
    const std::uint32_t dir_start = lw(rdram, rec + accessory::dir_start);
    const std::uint32_t banks = rec_banks(rdram, rec);
    const std::uint32_t limit = walk_limit(rdram, rec);

    // First pass: remove the entries whose chains are broken or shared.
    bool kept = false;
    std::uint32_t repairs = 0;
    std::uint32_t index_bank = no_bank;
    for (std::uint32_t j = 0; j < pak_directory_entries; ++j) {
        if ((r = read_block(rdram, ctx, rec, dir_start + j, entry)) != PakOk) {
            return finish(r);
        }
        const bool has_game = lw(rdram, entry + pak_dir::game_code) != 0;
        const bool has_company = lhu(rdram, entry + pak_dir::company) != 0;
        if (!has_game && !has_company) {
            continue;
        }
        bool remove = !has_game || !has_company;
        std::uint32_t ref = lhu(rdram, entry + pak_dir::start_page);
        std::uint32_t chain_bank = no_bank;
        for (std::uint32_t pages = 0; !remove && page_ref_valid(rdram, rec, ref); ++pages) {
            const std::uint32_t bank = ref >> 8;
            if (pages >= limit) {
                remove = true;
                break;
            }
            if (bank != chain_bank && bank != index_bank) {
                if (!tolerated(r = index_read(rdram, ctx, rec, index, bank))) {
                    return finish(r);
                }
                index_bank = bank;
            }
            chain_bank = bank;
            const RefCount c = count_references(rdram, ctx, rec, ref, map);
            if (c.error != PakOk) {
                return finish(c.error);
            }
            if (c.count != (pages == 0 ? 0u : 1u)) {
                remove = true;
                break;
            }
            ref = page_entry(rdram, index, ref & 0xFFu);
        }
        if (!remove && ref != pak_page_end) {
            remove = true;
        }
        if (remove) {
            keep_before_repair(kept);
            if ((r = remove_entry(rdram, ctx, rec, entry, j)) != PakOk) {
                return finish(r);
            }
            ++repairs;
        }
    }

    // Second pass: the start page of every surviving entry.
    std::array<std::uint32_t, pak_directory_entries> chains{};
    for (std::uint32_t j = 0; j < pak_directory_entries; ++j) {
        if ((r = read_block(rdram, ctx, rec, dir_start + j, entry)) != PakOk) {
            return finish(r);
        }
        const std::uint32_t start = lhu(rdram, entry + pak_dir::start_page);
        chains[j] = entry_in_use_start(rdram, entry, start, rec_first_page(rdram, rec)) ? start : 0u;
    }

    // Third pass: every bank's index is read, the pages that a surviving chain reaches are
    // marked over all banks (a chain may return to a bank it left), and each index is rewritten
    // with exactly those pages in use.
    std::vector<std::uint16_t> old(static_cast<std::size_t>(banks) * pak_pages_per_bank);
    std::vector<bool> reached(old.size(), false);
    std::vector<bool> damaged(banks, false);
    for (std::uint32_t b = 0; b < banks; ++b) {
        if (!tolerated(r = index_read(rdram, ctx, rec, index, b))) {
            return finish(r);
        }
        damaged[b] = r == PakInconsistent;
        for (std::uint32_t p = 0; p < pak_pages_per_bank; ++p) {
            old[b * pak_pages_per_bank + p] = page_entry(rdram, index, p);
        }
    }
    for (const std::uint32_t start : chains) {
        std::uint32_t ref = start;
        for (std::uint32_t pages = 0; ref != 0 && page_ref_valid(rdram, rec, ref) && pages < limit; ++pages) {
            const std::size_t at = (ref >> 8) * pak_pages_per_bank + (ref & 0xFFu);
            if (reached[at]) {
                break;
            }
            reached[at] = true;
            ref = old[at];
        }
    }
    for (std::uint32_t b = 0; b < banks; ++b) {
        const std::uint32_t first = bank_first_page(rdram, rec, b);
        bool changes = damaged[b];
        for (std::uint32_t p = 0; p < pak_pages_per_bank; ++p) {
            const std::size_t at = b * pak_pages_per_bank + p;
            const std::uint32_t value = p < first || reached[at] ? old[at] : pak_page_free;
            changes = changes || value != old[at];
            set_page_entry(rdram, rebuilt, p, value);
        }
        if (changes) {
            keep_before_repair(kept);
        }
        if ((r = index_write(rdram, ctx, rec, rebuilt, b)) != PakOk) {
            return finish(r);
        }
    }

    std::uint32_t status = lw(rdram, rec + accessory::status) & ~accessory::status_repaired;
    if (repairs > 0) {
        status |= accessory::status_repaired;
    }
    sw(rdram, rec + accessory::status, status);
    finish(PakOk);
}

// Builds the cross-bank reference map (a0 record, a1 PakCheckerMap): for every index entry that
// refers into another bank, the bit of the referring bank in the group of the referred page.
// v0 = PakOk or an index-read result other than PakInconsistent.
void func_80038D80(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t map = reg32(ctx->r5);
    StackFrame frame(ctx, out_args);
    fill_bytes(rdram, map + cm::groups, 0, 256);
    sb(rdram, map + cm::cached_bank, cm::none_cached);
    const std::uint32_t first0 = rec_first_page(rdram, rec);
    const std::uint32_t banks = rec_banks(rdram, rec);
    for (std::uint32_t b = 0; b < banks; ++b) {
        const std::uint32_t r = index_read(rdram, ctx, rec, map + cm::index, b);
        if (!tolerated(r)) {
            set_result32(ctx, r);
            return;
        }
        sb(rdram, map + cm::cached_bank, static_cast<std::uint8_t>(b));
        for (std::uint32_t p = bank_first_page(rdram, rec, b); p < pak_pages_per_bank; ++p) {
            const std::uint32_t v = page_entry(rdram, map + cm::index, p);
            const std::int32_t group = group_of(v);
            if (v >= first0 && (v >> 8) != b && group >= 0) {
                const std::uint32_t at = map + cm::groups + static_cast<std::uint32_t>(group);
                sb(rdram, at, static_cast<std::uint8_t>(lbu(rdram, at) | (1u << (b % 8))));
            }
        }
    }
    set_result32(ctx, PakOk);
}

// Reference count (a0 record, a1 page reference, a2 PakCheckerMap): v0 = the number of index
// entries over all banks that hold the reference (0, 1, or 2 for two or more), or an
// index-read result other than PakOk and PakInconsistent.
void func_80038ED8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t ref = reg32(ctx->r5);
    const std::uint32_t map = reg32(ctx->r6);
    StackFrame frame(ctx, out_args);
    const RefCount c = count_references(rdram, ctx, rec, ref, map);
    set_result32(ctx, c.error != PakOk ? c.error : c.count);
}
