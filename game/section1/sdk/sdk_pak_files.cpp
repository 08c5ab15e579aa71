// Main segment: the Controller Pak file operations. Files are named by company code, game code,
// name and extension in a 16-entry directory and occupy whole pages chained through the page
// index of each bank: create claims and links pages bank by bank, delete frees a chain, read
// and write walk it block by block; file state, free space and file count report.
//
// Chains come from the pak and are outside input: every walk visits at most every page of every
// bank once and ends with PakInconsistent when a chain runs longer or leaves the valid pages.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint32_t no_bank = 0xFFFFFFFFu;
constexpr std::uint32_t not_found = 0xFFFFFFFFu;

bool mounted(const std::uint8_t* rdram, std::uint32_t rec) {
    return record_in_memory(rec) && (lw(rdram, rec + accessory::status) & accessory::status_mounted) != 0;
}

std::uint32_t dir_block(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t entry) {
    return lw(rdram, rec + accessory::dir_start) + entry;
}

bool file_number_ok(const std::uint8_t* rdram, std::uint32_t rec, std::int32_t file) {
    return record_in_memory(rec) && file >= 0 && file < static_cast<std::int32_t>(lw(rdram, rec + accessory::dir_size));
}

bool entry_in_use(const std::uint8_t* rdram, std::uint32_t entry) {
    return lw(rdram, entry + pak_dir::game_code) != 0 && lhu(rdram, entry + pak_dir::company) != 0;
}

// Calls find with its two stack arguments.
std::uint32_t find(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t company, std::uint32_t game,
                   std::uint32_t name, std::uint32_t extension, std::uint32_t file_out) {
    set_stack_arg(rdram, ctx, 4, extension);
    set_stack_arg(rdram, ctx, 5, file_out);
    return call(rdram, ctx, func_80035650, rec, company, game, name);
}

// The result of leaving a chain at `ref`: the end mark gives PakInvalid, anything else
// PakInconsistent.
std::uint32_t chain_end_result(std::uint32_t ref) {
    return ref == pak_page_end ? PakInvalid : PakInconsistent;
}

} // namespace

// Create (a0 record, a1 company code, a2 game code, a3 16-byte name, sp+16 4-byte extension,
// sp+20 size in bytes, sp+24 address of the s32 file number): v0 = PakOk with the new file's
// number stored, or PakInvalid, PakFileExists, PakDataFull, PakDirectoryFull, PakInconsistent or
// a transfer result.
void func_80034A20(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t company = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t game = reg32(ctx->r6);
    const std::uint32_t name = reg32(ctx->r7);
    const std::uint32_t extension = arg(rdram, ctx, 4);
    const auto size = static_cast<std::int32_t>(arg(rdram, ctx, 5));
    const std::uint32_t file_out = arg(rdram, ctx, 6);
    StackFrame frame(ctx, out_args + 0x240);
    const std::uint32_t file = frame.at(out_args);
    const std::uint32_t free_bytes = frame.at(out_args + 4);
    const std::uint32_t first_out = frame.at(out_args + 8);
    const std::uint32_t claimed_out = frame.at(out_args + 12);
    const std::uint32_t last_out = frame.at(out_args + 16);
    const std::uint32_t entry = frame.at(out_args + 0x20);
    const std::uint32_t work = frame.at(out_args + 0x40);
    const std::uint32_t saved = frame.at(out_args + 0x140);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };

    // An unmounted record has no directory to search and no free count: refused at once.
    if (!mounted(rdram, rec) || company == 0 || game == 0) {
        return finish(PakInvalid);
    }
    const std::int64_t pages_wanted = (static_cast<std::int64_t>(size) + 255) / 256;
    std::uint32_t r = find(rdram, ctx, rec, company, game, name, extension, file);
    if (r != PakOk && r != PakInvalid) {
        return finish(r);
    }
    if (r == PakOk) {
        return finish(PakFileExists);
    }
    if ((r = call(rdram, ctx, func_80035AF0, rec, free_bytes)) != PakOk) {
        return finish(r);
    }
    if (static_cast<std::int32_t>(lw(rdram, free_bytes)) < size) {
        return finish(PakDataFull);
    }
    if (pages_wanted <= 0) {
        return finish(PakInvalid);
    }
    r = find(rdram, ctx, rec, 0, 0, 0, 0, file);
    if (r != PakOk && r != PakInvalid) {
        return finish(r);
    }
    if (lw(rdram, file) == not_found) {
        return finish(PakDirectoryFull);
    }
    const std::uint32_t slot = lw(rdram, file);

    auto remaining = static_cast<std::uint32_t>(pages_wanted);
    std::uint32_t start = 0;
    bool found_any = false;
    std::uint32_t saved_bank = no_bank;
    std::uint32_t saved_last = 0;
    const std::uint32_t banks = rec_banks(rdram, rec);
    for (std::uint32_t b = 0; b < banks && remaining > 0; ++b) {
        if ((r = index_read(rdram, ctx, rec, work, b)) != PakOk) {
            return finish(r);
        }
        set_stack_arg(rdram, ctx, 4, b);
        set_stack_arg(rdram, ctx, 5, claimed_out);
        set_stack_arg(rdram, ctx, 6, last_out);
        call(rdram, ctx, func_80034D2C, rec, work, remaining, first_out);
        const std::uint32_t first = lw(rdram, first_out);
        if (first == not_found) {
            continue;
        }
        const std::uint32_t ref = (b << 8) | first;
        if (found_any) {
            set_page_entry(rdram, saved, saved_last, ref);
            if ((r = index_write(rdram, ctx, rec, saved, saved_bank)) != PakOk) {
                return finish(r);
            }
        } else {
            start = ref;
        }
        found_any = true;
        const std::uint32_t claimed = lw(rdram, claimed_out);
        if (claimed < remaining) {
            copy_bytes(rdram, saved, work, 256);
            saved_last = lw(rdram, last_out) & 0x7Fu;
            saved_bank = b;
            remaining -= claimed;
        } else {
            if ((r = index_write(rdram, ctx, rec, work, b)) != PakOk) {
                return finish(r);
            }
            remaining = 0;
        }
    }
    if (remaining > 0 || !found_any) {
        return finish(PakInconsistent);
    }
    fill_bytes(rdram, entry, 0, pak_block_size);
    sw(rdram, entry + pak_dir::game_code, game);
    sh(rdram, entry + pak_dir::company, static_cast<std::uint16_t>(company));
    sh(rdram, entry + pak_dir::start_page, static_cast<std::uint16_t>(start));
    copy_bytes(rdram, entry + pak_dir::extension, extension, 4);
    copy_bytes(rdram, entry + pak_dir::name, name, 16);
    r = write_block(rdram, ctx, rec, dir_block(rdram, rec, slot), entry, false);
    if (r == PakOk) {
        sw(rdram, file_out, slot);
    }
    finish(r);
}

// Claims free pages of one bank's index (a0 record, a1 index, a2 pages wanted, a3 address of
// the first page, sp+16 bank, sp+20 address of the pages claimed, sp+24 address of the last
// page): links the claimed pages, ending them with the end mark when the bank had enough, else
// leaving the last one for the next bank. The first page is -1 when the bank has none free.
void func_80034D2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t index = reg32(ctx->r5);
    const auto wanted = static_cast<std::int32_t>(reg32(ctx->r6));
    const std::uint32_t first_out = reg32(ctx->r7);
    const std::uint32_t bank = arg(rdram, ctx, 4) & 0xFFu;
    const std::uint32_t claimed_out = arg(rdram, ctx, 5);
    const std::uint32_t last_out = arg(rdram, ctx, 6);
    set_result32(ctx, 0);
    std::uint32_t page = bank_first_page(rdram, rec, bank);
    while (page < pak_pages_per_bank && page_entry(rdram, index, page) != pak_page_free) {
        ++page;
    }
    if (page >= pak_pages_per_bank) {
        sw(rdram, first_out, not_found);
        return;
    }
    const std::uint32_t first = page;
    std::int32_t claimed = 1;
    std::uint32_t previous = page;
    for (++page; claimed < wanted && page < pak_pages_per_bank; ++page) {
        if (page_entry(rdram, index, page) == pak_page_free) {
            set_page_entry(rdram, index, previous, (bank << 8) | page);
            previous = page;
            ++claimed;
        }
    }
    std::uint32_t last = 0;
    if (claimed < wanted) {
        last = previous;
    } else {
        set_page_entry(rdram, index, previous, pak_page_end);
    }
    sw(rdram, first_out, first);
    sw(rdram, claimed_out, static_cast<std::uint32_t>(claimed));
    sw(rdram, last_out, last);
}

// Delete (a0 record, a1 company code, a2 game code, a3 name or 0, sp+16 extension or 0): frees
// the file's pages bank by bank and clears its entry. v0 = the entry write's result, PakInvalid,
// PakInconsistent for a broken chain, or a transfer result.
void func_80034E50(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t company = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t game = reg32(ctx->r6);
    const std::uint32_t name = reg32(ctx->r7);
    const std::uint32_t extension = arg(rdram, ctx, 4);
    StackFrame frame(ctx, out_args + 0x130);
    const std::uint32_t file = frame.at(out_args);
    const std::uint32_t leave = frame.at(out_args + 4);
    const std::uint32_t entry = frame.at(out_args + 0x10);
    const std::uint32_t index = frame.at(out_args + 0x30);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (company == 0 || game == 0) {
        return finish(PakInvalid);
    }
    std::uint32_t r = find(rdram, ctx, rec, company, game, name, extension, file);
    if (r != PakOk) {
        return finish(r);
    }
    const std::uint32_t slot = lw(rdram, file);
    if ((r = select_bank0(rdram, ctx, rec)) != PakOk ||
        (r = read_block(rdram, ctx, rec, dir_block(rdram, rec, slot), entry)) != PakOk) {
        return finish(r);
    }
    const std::uint32_t start = lhu(rdram, entry + pak_dir::start_page);
    std::uint32_t bank = start >> 8;
    std::uint32_t page = start & 0xFFu;
    if (bank >= rec_banks(rdram, rec) || !page_ref_valid(rdram, rec, start)) {
        return finish(PakInconsistent);
    }
    const std::uint32_t limit = walk_limit(rdram, rec);
    for (std::uint32_t step = 0;; ++step) {
        if (step >= limit) {
            return finish(PakInconsistent);
        }
        if ((r = index_read(rdram, ctx, rec, index, bank)) != PakOk) {
            return finish(r);
        }
        set_stack_arg(rdram, ctx, 4, leave);
        call(rdram, ctx, func_80034FFC, rec, index, page, bank);
        if ((r = index_write(rdram, ctx, rec, index, bank)) != PakOk) {
            return finish(r);
        }
        const std::uint32_t ref = lw(rdram, leave);
        if (ref == pak_page_end) {
            break;
        }
        if (!page_ref_valid(rdram, rec, ref)) {
            return finish(PakInconsistent);
        }
        bank = ref >> 8;
        page = ref & 0xFFu;
    }
    fill_bytes(rdram, entry, 0, pak_block_size);
    finish(write_block(rdram, ctx, rec, dir_block(rdram, rec, slot), entry, false));
}

// Releases the pages of a chain within one bank's index (a0 record, a1 index, a2 page, a3 bank,
// sp+16 address of the reference where the chain leaves the bank): v0 = 0. At most one bank's
// pages are freed; a chain that stays longer in the bank leaves at the page it reached.
void func_80034FFC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t index = reg32(ctx->r5);
    std::uint32_t page = reg32(ctx->r6) & 0xFFu;
    const std::uint32_t bank = reg32(ctx->r7);
    const std::uint32_t leave_out = arg(rdram, ctx, 4);
    const std::uint32_t first = rec_first_page(rdram, rec);
    std::uint32_t taken = pak_page_end;
    for (std::uint32_t step = 0; step < pak_pages_per_bank && page < pak_pages_per_bank; ++step) {
        taken = page_entry(rdram, index, page);
        set_page_entry(rdram, index, page, pak_page_free);
        if (taken < first || (taken >> 8) != bank) {
            break;
        }
        page = taken & 0xFFu;
    }
    sw(rdram, leave_out, taken);
    set_result32(ctx, 0);
}

// Read or write (a0 record, a1 file number, a2 0 read or 1 write, a3 byte offset, sp+16 size,
// sp+20 buffer): offset and size in whole 32-byte blocks. v0 = the closing status probe's
// result, or PakInvalid, PakBadData (reading a file never written), PakInconsistent, the
// identity check's failure or a transfer result.
void func_80035070(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const auto file = static_cast<std::int32_t>(reg32(ctx->r5));
    const bool write = reg32(ctx->r6) != 0;
    const auto offset = static_cast<std::int32_t>(reg32(ctx->r7));
    const auto size = static_cast<std::int32_t>(arg(rdram, ctx, 4));
    std::uint32_t buffer = arg(rdram, ctx, 5);
    StackFrame frame(ctx, out_args + 0x120);
    const std::uint32_t entry = frame.at(out_args);
    const std::uint32_t index = frame.at(out_args + 0x20);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (!file_number_ok(rdram, rec, file) || size <= 0 || size % 32 != 0 || offset < 0 || offset % 32 != 0 ||
        !mounted(rdram, rec)) {
        return finish(PakInvalid);
    }
    // Every failure of the identity check is reported, not only a changed pak.
    std::uint32_t r = identity_check(rdram, ctx, rec);
    if (r != PakOk) {
        return finish(r);
    }
    const std::uint32_t slot = static_cast<std::uint32_t>(file);
    if ((r = select_bank0(rdram, ctx, rec)) != PakOk ||
        (r = read_block(rdram, ctx, rec, dir_block(rdram, rec, slot), entry)) != PakOk) {
        return finish(r);
    }
    if (!entry_in_use(rdram, entry)) {
        return finish(PakInvalid);
    }
    std::uint32_t page = lhu(rdram, entry + pak_dir::start_page);
    if (!page_ref_valid(rdram, rec, page)) {
        return finish(chain_end_result(page));
    }
    if (!write && (lbu(rdram, entry + pak_dir::status) & pak_dir::status_written) == 0) {
        return finish(PakBadData);
    }
    std::uint32_t index_bank = no_bank;
    std::uint32_t moves = 0;
    const std::uint32_t limit = walk_limit(rdram, rec);
    // Moves `page` to the next page of the chain; 0 or the result that ends the operation.
    const auto next_page = [&]() -> std::uint32_t {
        if (++moves > limit) {
            return PakInconsistent;
        }
        const std::uint32_t bank = page >> 8;
        if (bank != index_bank) {
            const std::uint32_t result = index_read(rdram, ctx, rec, index, bank);
            if (result != PakOk) {
                return result;
            }
            index_bank = bank;
        }
        const std::uint32_t next = page_entry(rdram, index, page & 0xFFu);
        if (!page_ref_valid(rdram, rec, next)) {
            return chain_end_result(next);
        }
        page = next;
        return PakOk;
    };
    auto within = static_cast<std::uint32_t>(offset / 32);
    while (within >= 8) {
        if ((r = next_page()) != PakOk) {
            return finish(r);
        }
        within -= 8;
    }
    const auto blocks = static_cast<std::uint32_t>(size / 32);
    for (std::uint32_t k = 0; k < blocks; ++k) {
        if (within == 8) {
            if ((r = next_page()) != PakOk) {
                return finish(r);
            }
            within = 0;
        }
        const std::uint32_t bank = page >> 8;
        if (bank != lbu(rdram, rec + accessory::active_bank) && (r = select_bank(rdram, ctx, rec, bank)) != PakOk) {
            return finish(r);
        }
        const std::uint32_t block = (page & 0xFFu) * 8 + within;
        r = write ? write_block(rdram, ctx, rec, block, buffer, false) : read_block(rdram, ctx, rec, block, buffer);
        if (r != PakOk) {
            return finish(r);
        }
        buffer += 32;
        ++within;
    }
    if (write && (lbu(rdram, entry + pak_dir::status) & pak_dir::status_written) == 0) {
        sb(rdram, entry + pak_dir::status, lbu(rdram, entry + pak_dir::status) | pak_dir::status_written);
        if ((r = select_bank0(rdram, ctx, rec)) != PakOk ||
            (r = write_block(rdram, ctx, rec, dir_block(rdram, rec, slot), entry, false)) != PakOk) {
            return finish(r);
        }
    }
    finish(probe(rdram, ctx, rec));
}

// File state (a0 record, a1 file number, a2 PakFileState): size (pages x 256), codes, name and
// extension. v0 = the closing status probe's result, or PakInvalid, PakInconsistent when the
// chain does not end on the end mark, or a transfer result.
void func_800354B0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const auto file = static_cast<std::int32_t>(reg32(ctx->r5));
    const std::uint32_t state = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 0x120);
    const std::uint32_t entry = frame.at(out_args);
    const std::uint32_t index = frame.at(out_args + 0x20);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (!file_number_ok(rdram, rec, file) || !mounted(rdram, rec)) {
        return finish(PakInvalid);
    }
    std::uint32_t r;
    if ((r = identity_check(rdram, ctx, rec)) != PakOk || (r = select_bank0(rdram, ctx, rec)) != PakOk ||
        (r = read_block(rdram, ctx, rec, dir_block(rdram, rec, static_cast<std::uint32_t>(file)), entry)) != PakOk) {
        return finish(r);
    }
    if (!entry_in_use(rdram, entry)) {
        return finish(PakInvalid);
    }
    std::uint32_t ref = lhu(rdram, entry + pak_dir::start_page);
    std::uint32_t pages = 0;
    std::uint32_t index_bank = no_bank;
    const std::uint32_t limit = walk_limit(rdram, rec);
    while (ref >= rec_first_page(rdram, rec)) {
        if (!page_ref_valid(rdram, rec, ref) || pages >= limit) {
            return finish(PakInconsistent);
        }
        const std::uint32_t bank = ref >> 8;
        if (bank != index_bank) {
            if ((r = index_read(rdram, ctx, rec, index, bank)) != PakOk) {
                return finish(r);
            }
            index_bank = bank;
        }
        ++pages;
        ref = page_entry(rdram, index, ref & 0xFFu);
    }
    if (ref != pak_page_end) {
        return finish(PakInconsistent);
    }
    sw(rdram, state + pak_state::size, pages * 256);
    sw(rdram, state + pak_state::game_code, lw(rdram, entry + pak_dir::game_code));
    sh(rdram, state + pak_state::company, lhu(rdram, entry + pak_dir::company));
    copy_bytes(rdram, state + pak_state::extension, entry + pak_dir::extension, 4);
    copy_bytes(rdram, state + pak_state::name, entry + pak_dir::name, 16);
    finish(probe(rdram, ctx, rec));
}

// Find (a0 record, a1 company code, a2 game code, a3 name or 0, sp+16 extension or 0, sp+20
// address of the s32 file number): v0 = PakOk with the number stored, PakInvalid with -1 stored
// when no entry matches, PakInvalid without a store when the pak is not mounted, or a transfer
// result.
void func_80035650(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t company = reg32(ctx->r5) & 0xFFFFu;
    const std::uint32_t game = reg32(ctx->r6);
    const std::uint32_t name = reg32(ctx->r7);
    const std::uint32_t extension = arg(rdram, ctx, 4);
    const std::uint32_t file_out = arg(rdram, ctx, 5);
    StackFrame frame(ctx, out_args + pak_block_size);
    const std::uint32_t entry = frame.at(out_args);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (!mounted(rdram, rec)) {
        return finish(PakInvalid);
    }
    std::uint32_t r = identity_check(rdram, ctx, rec);
    if (r != PakOk) {
        return finish(r);
    }
    for (std::uint32_t j = 0; j < pak_directory_entries; ++j) {
        if ((r = read_block(rdram, ctx, rec, dir_block(rdram, rec, j), entry)) != PakOk ||
            (r = probe(rdram, ctx, rec)) != PakOk) {
            return finish(r);
        }
        if (lhu(rdram, entry + pak_dir::company) == company && lw(rdram, entry + pak_dir::game_code) == game &&
            (name == 0 || !bytes_differ(rdram, ctx, entry + pak_dir::name, name, 16)) &&
            (extension == 0 || !bytes_differ(rdram, ctx, entry + pak_dir::extension, extension, 4))) {
            sw(rdram, file_out, j);
            return finish(PakOk);
        }
    }
    sw(rdram, file_out, not_found);
    finish(PakInvalid);
}

// Free space (a0 record, a1 address of an s32): v0 = PakOk with the free bytes stored (free
// pages x 256), PakInvalid when not mounted, or a transfer result.
void func_80035AF0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t out = reg32(ctx->r5);
    StackFrame frame(ctx, out_args + 0x100);
    const std::uint32_t index = frame.at(out_args);
    if (!mounted(rdram, rec)) {
        set_result32(ctx, PakInvalid);
        return;
    }
    std::uint32_t r = identity_check(rdram, ctx, rec);
    std::uint32_t free_pages = 0;
    const std::uint32_t banks = rec_banks(rdram, rec);
    for (std::uint32_t b = 0; b < banks && r == PakOk; ++b) {
        if ((r = index_read(rdram, ctx, rec, index, b)) == PakOk) {
            for (std::uint32_t p = bank_first_page(rdram, rec, b); p < pak_pages_per_bank; ++p) {
                free_pages += page_entry(rdram, index, p) == pak_page_free ? 1 : 0;
            }
        }
    }
    if (r == PakOk) {
        sw(rdram, out, free_pages * 256);
    }
    set_result32(ctx, r);
}

// File count (a0 record, a1 address of an s32 for the directory size, a2 address of an s32 for
// the entries in use): v0 = the closing status probe's result, PakInvalid when not mounted, or
// a transfer result.
void func_80035C00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t size_out = reg32(ctx->r5);
    const std::uint32_t count_out = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + pak_block_size);
    const std::uint32_t entry = frame.at(out_args);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (!mounted(rdram, rec)) {
        return finish(PakInvalid);
    }
    std::uint32_t r;
    if ((r = identity_check(rdram, ctx, rec)) != PakOk || (r = select_bank0(rdram, ctx, rec)) != PakOk) {
        return finish(r);
    }
    std::uint32_t used = 0;
    for (std::uint32_t j = 0; j < pak_directory_entries; ++j) {
        if ((r = read_block(rdram, ctx, rec, dir_block(rdram, rec, j), entry)) != PakOk) {
            return finish(r);
        }
        used += entry_in_use(rdram, entry) ? 1 : 0;
    }
    sw(rdram, count_out, used);
    sw(rdram, size_out, lw(rdram, rec + accessory::dir_size));
    finish(probe(rdram, ctx, rec));
}
