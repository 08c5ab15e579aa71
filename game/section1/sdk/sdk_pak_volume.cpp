// Main segment: the Controller Pak volume. Mounting a pak into a PortAccessoryRecord (memory
// test, identity check with restore from the backup copies or a rebuild from a fresh bank
// count, geometry, label, consistency check), the check that the mounted pak is still in the
// port, and the page index of a bank with its mirror copy and one-bank cache.
//
// The pak's bytes are outside input: bank counts and geometry derived from them only ever
// select block numbers, and every buffer the routines fill is one of their own or the caller's.
#include "sdk_internal.h"

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/os_thread_routines.h"

#include <cstdint>

using namespace tvn2;
using namespace tvn2::sdk_detail;

namespace {

constexpr std::uint32_t id_copies[4] = {1, 3, 4, 6};
constexpr std::uint32_t max_counted_banks = 62;

// Both sums of a PakIdBlock, computed through the game's routine.
bool sums_match(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t id, std::uint32_t scratch) {
    call(rdram, ctx, func_800362E4, id, scratch, scratch + 2);
    return lhu(rdram, scratch) == lhu(rdram, id + pak_id::sum) &&
           lhu(rdram, scratch + 2) == lhu(rdram, id + pak_id::complement);
}

bool device_usable(const std::uint8_t* rdram, std::uint32_t id) {
    return (lhu(rdram, id + pak_id::device_id) & 1u) != 0;
}

// The record's copy of the identity and the geometry it gives.
void fill_geometry(std::uint8_t* rdram, std::uint32_t rec, std::uint32_t id) {
    copy_bytes(rdram, rec + accessory::id_block, id, pak_block_size);
    const std::uint32_t banks = lbu(rdram, id + pak_id::banks);
    sw(rdram, rec + accessory::version, lbu(rdram, id + pak_id::version));
    sb(rdram, rec + accessory::banks, static_cast<std::uint8_t>(banks));
    sw(rdram, rec + accessory::dir_size, pak_directory_entries);
    sw(rdram, rec + accessory::index_start, 8);
    sw(rdram, rec + accessory::first_data_page, 3 + 2 * banks);
    sw(rdram, rec + accessory::mirror_start, 8 + 8 * banks);
    sw(rdram, rec + accessory::dir_start, 8 + 16 * banks);
}

std::uint32_t index_sum(const std::uint8_t* rdram, std::uint32_t index, std::uint32_t first_page) {
    std::uint32_t sum = 0;
    for (std::uint32_t i = 2 * first_page; i < 256; ++i) {
        sum += lbu(rdram, index + i);
    }
    return sum & 0xFFu;
}

} // namespace

// Mount (a0 SI event queue, a1 PortAccessoryRecord, a2 channel): v0 = the consistency check's
// result once the pak is usable (the mounted bit is then set), or the first failure.
void func_80035D00(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t queue = reg32(ctx->r4);
    const std::uint32_t rec = reg32(ctx->r5);
    const std::uint32_t channel = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 0x48);
    const std::uint32_t id = frame.at(out_args);
    const std::uint32_t rebuilt = frame.at(out_args + 0x20);
    const std::uint32_t scratch = frame.at(out_args + 0x40);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    if (!record_in_memory(rec)) {
        return finish(PakInvalid);
    }

    call(rdram, ctx, func_80032E44);
    std::uint32_t r = call(rdram, ctx, func_80036030, queue, channel);
    call(rdram, ctx, func_80032EB0);
    if (r != PakOk) {
        return finish(r);
    }
    sw(rdram, rec + accessory::queue, queue);
    sw(rdram, rec + accessory::channel, channel);
    sw(rdram, rec + accessory::status, 0);
    if ((r = call(rdram, ctx, func_80035EF8, rec)) != PakOk) {
        return finish(r);
    }
    if ((r = select_bank0(rdram, ctx, rec)) != PakOk || (r = read_block(rdram, ctx, rec, pak_id_block, id)) != PakOk) {
        return finish(r);
    }
    const auto mark_broken = [&] { sw(rdram, rec, lw(rdram, rec) | accessory::status_id_broken); };
    if (!sums_match(rdram, ctx, id, scratch)) {
        if ((r = call(rdram, ctx, func_80036614, rec, id)) != PakOk) {
            mark_broken();
            return finish(r);
        }
    }
    std::uint32_t use = id;
    if (!device_usable(rdram, id)) {
        r = call(rdram, ctx, func_80036328, rec, id, rebuilt);
        if (r == PakIdUnrecoverable) {
            mark_broken();
            return finish(r);
        }
        if (r != PakOk) {
            return finish(r);
        }
        if (!device_usable(rdram, rebuilt)) {
            return finish(PakWrongDevice);
        }
        use = rebuilt;
    }
    fill_geometry(rdram, rec, use);
    if ((r = read_block(rdram, ctx, rec, pak_label_block, rec + accessory::label)) != PakOk) {
        return finish(r);
    }
    r = call(rdram, ctx, func_80038920, rec);
    sw(rdram, rec, lw(rdram, rec) | accessory::status_mounted);
    finish(r);
}

// Memory test of block 0 (a0 record): writes 0..31, reads them back and restores the block.
// v0 = PakOk, PakWrongDevice when the bytes do not read back, or a transfer result.
void func_80035EF8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, out_args + 0x60);
    const std::uint32_t saved = frame.at(out_args);
    const std::uint32_t pattern = frame.at(out_args + 0x20);
    const std::uint32_t back = frame.at(out_args + 0x40);
    std::uint32_t r = select_bank(rdram, ctx, rec, 0);
    if (r == PakOk) {
        r = read_block(rdram, ctx, rec, 0, saved);
    }
    if (r == PakOk) {
        for (std::uint32_t i = 0; i < pak_block_size; ++i) {
            sb(rdram, pattern + i, static_cast<std::uint8_t>(i));
        }
        r = write_block(rdram, ctx, rec, 0, pattern, false);
    }
    if (r == PakOk) {
        r = read_block(rdram, ctx, rec, 0, back);
    }
    if (r == PakOk) {
        r = bytes_differ(rdram, ctx, pattern, back, pak_block_size) ? PakWrongDevice
                                                                    : write_block(rdram, ctx, rec, 0, saved, false);
    }
    set_result32(ctx, r);
}

// Identity repair of a mounted or broken pak (a0 record): PakInvalid when neither status bit
// is set; otherwise the identity re-read's result, clearing the broken bit on success.
void func_80035FD0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    if (!record_in_memory(rec)) {
        set_result32(ctx, PakInvalid);
        return;
    }
    const std::uint32_t status = lw(rdram, rec + accessory::status);
    if ((status & (accessory::status_mounted | accessory::status_id_broken)) == 0) {
        set_result32(ctx, PakInvalid);
        return;
    }
    StackFrame frame(ctx, out_args);
    const std::uint32_t r = call(rdram, ctx, func_80036778, rec);
    if (r == PakOk) {
        sw(rdram, rec, lw(rdram, rec) & ~accessory::status_id_broken);
    }
    set_result32(ctx, r);
}

// Sums of the identity block a0: the sum of its 14 halfwords to a1 and the sum of their
// complements to a2, both 16 bits.
void func_800362E4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t id = reg32(ctx->r4);
    std::uint32_t sum = 0;
    std::uint32_t complement = 0;
    for (std::uint32_t i = 0; i < 14; ++i) {
        const std::uint32_t h = lhu(rdram, id + 2 * i);
        sum += h;
        complement += ~h & 0xFFFFu;
    }
    sh(rdram, reg32(ctx->r5), static_cast<std::uint16_t>(sum));
    sh(rdram, reg32(ctx->r6), static_cast<std::uint16_t>(complement));
}

// Rebuild of the identity (a0 record, a1 damaged PakIdBlock, a2 new PakIdBlock): counts the
// banks, writes the new block to all four copies and reads it back. v0 = PakOk, PakWrongDevice
// when the copy does not read back, or a transfer result.
void func_80036328(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t damaged = reg32(ctx->r5);
    const std::uint32_t fresh = reg32(ctx->r6);
    StackFrame frame(ctx, out_args + 0x48);
    const std::uint32_t work = frame.at(out_args);
    const std::uint32_t back = frame.at(out_args + 0x20);
    const std::uint32_t scratch = frame.at(out_args + 0x40);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };

    // Everything read from the damaged block is taken before the new one is written, which may
    // be the same buffer.
    const std::uint32_t device_id = lhu(rdram, damaged + pak_id::device_id);
    const std::uint8_t version = lbu(rdram, damaged + pak_id::version);
    copy_bytes(rdram, fresh + pak_id::serial, damaged + pak_id::serial, 16);
    sw(rdram, fresh + pak_id::repair_marker, 0xFFFFFFFFu);
    sw(rdram, fresh + pak_id::random, call(rdram, ctx, get_count_shim));
    std::uint32_t r = select_bank0(rdram, ctx, rec);
    if (r != PakOk) {
        return finish(r);
    }
    std::uint32_t banks = 0;
    for (; banks < max_counted_banks; ++banks) {
        if ((r = select_bank(rdram, ctx, rec, banks)) != PakOk || (r = read_block(rdram, ctx, rec, 0, work)) != PakOk) {
            return finish(r);
        }
        sb(rdram, work, static_cast<std::uint8_t>(banks | 0x80u));
        for (std::uint32_t i = 1; i < pak_block_size; ++i) {
            sb(rdram, work + i, static_cast<std::uint8_t>(~lbu(rdram, work + i)));
        }
        if ((r = write_block(rdram, ctx, rec, 0, work, false)) != PakOk ||
            (r = read_block(rdram, ctx, rec, 0, back)) != PakOk) {
            return finish(r);
        }
        if (bytes_differ(rdram, ctx, work, back, pak_block_size)) {
            break;
        }
        if (banks > 0) {
            if ((r = select_bank(rdram, ctx, rec, 0)) != PakOk || (r = read_block(rdram, ctx, rec, 0, back)) != PakOk) {
                return finish(r);
            }
            if (lbu(rdram, back) != 0x80) {
                break; // bank `banks` is bank 0 again
            }
        }
    }
    if ((r = select_bank0(rdram, ctx, rec)) != PakOk) {
        return finish(r);
    }
    sb(rdram, fresh + pak_id::banks, static_cast<std::uint8_t>(banks));
    sh(rdram, fresh + pak_id::device_id, static_cast<std::uint16_t>(banks > 0 ? (device_id | 1u) : (device_id & ~1u)));
    sb(rdram, fresh + pak_id::version, version);
    call(rdram, ctx, func_800362E4, fresh, scratch, scratch + 2);
    sh(rdram, fresh + pak_id::sum, lhu(rdram, scratch));
    sh(rdram, fresh + pak_id::complement, lhu(rdram, scratch + 2));
    for (const std::uint32_t copy : id_copies) {
        if ((r = write_block(rdram, ctx, rec, copy, fresh, true)) != PakOk) {
            return finish(r);
        }
    }
    if ((r = read_block(rdram, ctx, rec, pak_id_block, back)) != PakOk) {
        return finish(r);
    }
    finish(bytes_differ(rdram, ctx, fresh, back, pak_block_size) ? PakWrongDevice : PakOk);
}

// Restore of the identity from the first backup copy whose sums match (a0 record, a1 32-byte
// buffer that receives it): the other three copies are rewritten from it. v0 = PakOk,
// PakIdUnrecoverable when no copy is good, or a transfer result.
void func_80036614(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t buffer = reg32(ctx->r5);
    StackFrame frame(ctx, out_args + 8);
    const std::uint32_t scratch = frame.at(out_args);
    std::uint32_t r = select_bank0(rdram, ctx, rec);
    if (r != PakOk) {
        set_result32(ctx, r);
        return;
    }
    std::uint32_t good = 0;
    for (std::uint32_t k = 1; k < 4 && good == 0; ++k) {
        if ((r = read_block(rdram, ctx, rec, id_copies[k], buffer)) != PakOk) {
            set_result32(ctx, r);
            return;
        }
        if (sums_match(rdram, ctx, buffer, scratch)) {
            good = k;
        }
    }
    if (good == 0) {
        set_result32(ctx, PakIdUnrecoverable);
        return;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (k != good && (r = write_block(rdram, ctx, rec, id_copies[k], buffer, true)) != PakOk) {
            set_result32(ctx, r);
            return;
        }
    }
    set_result32(ctx, PakOk);
}

// Identity re-read (a0 record): reads block 1, restores or rebuilds it where needed, refills
// the record's geometry and label. v0 = the label read's result or the first failure.
void func_80036778(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, out_args + 0x68);
    const std::uint32_t id = frame.at(out_args);
    const std::uint32_t rebuilt = frame.at(out_args + 0x20);
    const std::uint32_t second = frame.at(out_args + 0x40);
    const std::uint32_t scratch = frame.at(out_args + 0x60);
    const auto finish = [&](std::uint32_t result) { set_result32(ctx, result); };
    std::uint32_t r;
    if ((r = select_bank0(rdram, ctx, rec)) != PakOk || (r = read_block(rdram, ctx, rec, pak_id_block, id)) != PakOk) {
        return finish(r);
    }
    std::uint32_t use = id;
    if (!sums_match(rdram, ctx, id, scratch)) {
        r = call(rdram, ctx, func_80036614, rec, id);
        if (r == PakIdUnrecoverable) {
            if ((r = call(rdram, ctx, func_80036328, rec, id, rebuilt)) != PakOk) {
                return finish(r);
            }
            use = rebuilt;
        } else if (r != PakOk) {
            return finish(r);
        }
    }
    if (!device_usable(rdram, use)) {
        if ((r = call(rdram, ctx, func_80036328, rec, use, second)) != PakOk) {
            return finish(r);
        }
        if (!device_usable(rdram, second)) {
            return finish(PakWrongDevice);
        }
        use = second;
    }
    fill_geometry(rdram, rec, use);
    finish(read_block(rdram, ctx, rec, pak_label_block, rec + accessory::label));
}

// Identity check (a0 record): v0 = PakOk when block 1 equals the record's copy, PakChanged when
// it differs, or a transfer result.
void func_80036944(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    StackFrame frame(ctx, out_args + pak_block_size);
    const std::uint32_t id = frame.at(out_args);
    std::uint32_t r = PakOk;
    if (lbu(rdram, rec + accessory::active_bank) != 0) {
        r = select_bank(rdram, ctx, rec, 0);
        if (r == PakChanged) {
            r = select_bank(rdram, ctx, rec, 0);
        }
    }
    if (r == PakOk) {
        r = read_block(rdram, ctx, rec, pak_id_block, id);
        if (r == PakChanged) {
            r = read_block(rdram, ctx, rec, pak_id_block, id);
        }
    }
    if (r == PakOk && bytes_differ(rdram, ctx, id, rec + accessory::id_block, pak_block_size)) {
        r = PakChanged;
    }
    set_result32(ctx, r);
}

// Page index access (a0 record, a1 256-byte buffer, a2 0 read or 1 write, a3 bank). A write
// stores the check sum and both copies; a read falls back to the mirror when the main copy's
// sum is wrong and rewrites the main copy from it. v0 = PakOk, PakInconsistent when both copies
// are bad (the buffer then holds the mirror), or a transfer result.
void func_800369FC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rec = reg32(ctx->r4);
    const std::uint32_t buffer = reg32(ctx->r5);
    const bool write = reg32(ctx->r6) != 0;
    const std::uint32_t bank = reg32(ctx->r7);
    if (!write && bank == lbu(rdram, pak_index_cache_bank) &&
        rec_channel(rdram, rec) == lw(rdram, pak_index_cache_channel)) {
        copy_bytes(rdram, buffer, pak_index_cache, 256);
        set_result32(ctx, PakOk);
        return;
    }
    StackFrame frame(ctx, out_args);
    std::uint32_t r = select_bank0(rdram, ctx, rec);
    if (r != PakOk) {
        set_result32(ctx, r);
        return;
    }
    const std::uint32_t first = bank_first_page(rdram, rec, bank);
    const std::uint32_t main_block = lw(rdram, rec + accessory::index_start) + 8 * bank;
    const std::uint32_t mirror_block = lw(rdram, rec + accessory::mirror_start) + 8 * bank;
    if (write) {
        sb(rdram, buffer + 1, static_cast<std::uint8_t>(index_sum(rdram, buffer, first)));
        for (std::uint32_t j = 0; j < 8; ++j) {
            if ((r = write_block(rdram, ctx, rec, main_block + j, buffer + 32 * j, false)) != PakOk ||
                (r = write_block(rdram, ctx, rec, mirror_block + j, buffer + 32 * j, false)) != PakOk) {
                set_result32(ctx, r);
                return;
            }
        }
    } else {
        for (std::uint32_t j = 0; j < 8; ++j) {
            if ((r = read_block(rdram, ctx, rec, main_block + j, buffer + 32 * j)) != PakOk) {
                set_result32(ctx, r);
                return;
            }
        }
        if (index_sum(rdram, buffer, first) != lbu(rdram, buffer + 1)) {
            for (std::uint32_t j = 0; j < 8; ++j) {
                read_block(rdram, ctx, rec, mirror_block + j, buffer + 32 * j);
            }
            if (index_sum(rdram, buffer, first) != lbu(rdram, buffer + 1)) {
                set_result32(ctx, PakInconsistent);
                return;
            }
            for (std::uint32_t j = 0; j < 8; ++j) {
                write_block(rdram, ctx, rec, main_block + j, buffer + 32 * j, false);
            }
        }
    }
    sb(rdram, pak_index_cache_bank, static_cast<std::uint8_t>(bank));
    copy_bytes(rdram, pak_index_cache, buffer, 256);
    sw(rdram, pak_index_cache_channel, rec_channel(rdram, rec));
    set_result32(ctx, PakOk);
}

// Compares a2 bytes at a0 and a1: v0 = 0 when they are equal (also for a length of 0 or
// less), else 1. Ranges outside guest memory compare as different.
void func_80038350(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t a = reg32(ctx->r4);
    const std::uint32_t b = reg32(ctx->r5);
    const auto length = static_cast<std::int32_t>(reg32(ctx->r6));
    if (length <= 0) {
        set_result32(ctx, 0);
        return;
    }
    const auto n = static_cast<std::uint32_t>(length);
    if (!guestos::guest_range_ok(guestos::sign_extend_addr(a), n) ||
        !guestos::guest_range_ok(guestos::sign_extend_addr(b), n)) {
        set_result32(ctx, 1);
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        if (lbu(rdram, a + i) != lbu(rdram, b + i)) {
            set_result32(ctx, 1);
            return;
        }
    }
    set_result32(ctx, 0);
}
