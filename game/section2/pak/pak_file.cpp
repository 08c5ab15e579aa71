// Front end: the game's file on the Controller Pak and the small routines beside it. The pak
// write test, the accessory check (a Controller Pak, or another accessory that answers the
// rumble probe), the open with its one re-initialisation after an exchanged pak, the default
// ExtraSaveBlock and its create, the read with its checksum check and repair, the directory
// list of the open pak with its queries, the delete of a listed file and the identity repair.
//
// Every operation that reaches the pak holds the SI access lock, taken unless the lock word says
// a caller holds it, and releases it with the lock word cleared at the end in every case; the
// open and the read rely on their caller. The pak's answers are outside input: the directory
// walk visits at most the pak's sixteen entries and writes only into a list block large enough
// for the files it holds. The write test never writes to the pak, whose first blocks hold its
// identity, and a file that fails its check is kept in a copy of the pak image before the
// default is written over it.
#include "../save_internal.h"

#include "tvn2/frontend_save_areas.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/sdk.h"

#include "guestos/si.h"

#include <cstdio>

using namespace tvn2;
using namespace tvn2::fesave;

namespace {

constexpr std::uint32_t write_test_blocks = write_test_bytes / pak_block_size;

std::uint32_t queue(const std::uint8_t* rdram) {
    return lw(rdram, lock_word);
}

// Initialises the PakRecord for `port`; a port whose accessory is not a Controller Pak is
// probed for a rumble accessory, which gives 64. Any failure forgets the open port.
std::uint32_t accessory_check(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t port) {
    StackFrame frame(ctx, 0x18 + pak_record_bytes);
    std::uint32_t r = call(rdram, ctx, func_80035D00, queue(rdram), pak_record, port);
    if (r == PakWrongDevice) {
        const std::uint32_t probe = call(rdram, ctx, func_800347D4, queue(rdram), frame.at(0x18), port);
        r = probe == 0 ? pak_rumble_accessory : probe;
    }
    if (r != 0) {
        sb(rdram, pak_port_byte, 0xFF);
    }
    return r;
}

std::uint32_t find_file(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, pak_extension);
    set_stack_arg(rdram, ctx, 5, pak_file_number);
    return call(rdram, ctx, func_80035650, pak_record, pak_company_code, pak_game_code, pak_game_name);
}

std::uint32_t finish(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t result) {
    sw(rdram, result_word, result);
    release_lock(rdram, ctx);
    return result;
}

// Packs an empty name (every 12-bit code 0xFFF) of `length` text bytes at `at`.
void pack_empty_name(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, std::uint32_t length) {
    StackFrame frame(ctx, 0x40);
    clear(rdram, frame.at(0x18), 0x20);
    call(rdram, ctx, func_8000721C, at, frame.at(0x18), length);
}

void store_checksum(std::uint8_t* rdram, std::uint32_t at, std::uint32_t data, std::uint32_t n) {
    store_be32(rdram, at, checksum(rdram, data, static_cast<std::int32_t>(n)));
}

// The list entries the block at `list` can hold, from its heap header; 0 for anything that is
// not an allocated heap block.
std::uint32_t list_capacity(const std::uint8_t* rdram, std::uint32_t list) {
    const std::uint32_t header = list - 16;
    if (list == 0 || !word_ok(header + heap_block::size) || !word_ok(header + heap_block::magic) ||
        lw(rdram, header + heap_block::magic) != heap_block::magic_allocated) {
        return 0;
    }
    const std::uint32_t units = lw(rdram, header + heap_block::size);
    return units == 0 ? 0 : (units - 1) * 16 / pak_list_entry_bytes;
}

// Converts `n` pak characters at `src` into two-byte codes at `dst`.
void convert_name(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t c = lbu(rdram, src + i);
        sb(rdram, dst + 2 * i, lbu(rdram, pak_charset + 2 * c));
        sb(rdram, dst + 2 * i + 1, lbu(rdram, pak_charset + 2 * c + 1));
    }
}

// Entry `a0` of the directory list, or 0 when it is not below the number of files in use.
std::uint32_t list_entry(const std::uint8_t* rdram, std::uint32_t a0) {
    const std::int32_t e = static_cast<std::int32_t>(a0);
    const std::uint32_t list = lw(rdram, pak_directory_list);
    if (list == 0 || e < 0 || e >= static_cast<std::int32_t>(lw(rdram, pak_files_used))) {
        return 0;
    }
    return list + pak_list_entry_bytes * static_cast<std::uint32_t>(e);
}

} // namespace

// Sets the three words at a0 to a1, a2 and a3.
void func_800F3F00(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_8000E5B0, reg32(ctx->r4), reg32(ctx->r5), reg32(ctx->r6), reg32(ctx->r7));
}

// Returns at once.
void func_800F3F20(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// The Controller Pak write test on port 0: reads the pak's first 256 bytes three times, the
// second copy with every byte increased by one. The changed copy is never written back, as it
// would replace the pak's identity blocks.
void func_800F3F28(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    take_lock(rdram, ctx);
    const auto read_copy = [&](bool change) {
        const std::uint32_t block = allocate(rdram, ctx, write_test_bytes, "the pak write test");
        if (block == 0) {
            return false;
        }
        call(rdram, ctx, func_80030250, block, write_test_bytes);
        for (std::uint32_t i = 0; i < write_test_blocks; ++i) {
            call(rdram, ctx, func_80036D40, queue(rdram), 0, i, block + pak_block_size * i);
        }
        if (change) {
            for (std::uint32_t i = 0; i < write_test_bytes; ++i) {
                sb(rdram, block + i, static_cast<std::uint8_t>(lbu(rdram, block + i) + 1));
            }
            call(rdram, ctx, func_80030380, block, write_test_bytes);
        }
        release(rdram, ctx, block);
        return true;
    };
    if (read_copy(false) && read_copy(true)) {
        call(rdram, ctx, func_800F51D4);
        read_copy(false);
    }
    release_lock(rdram, ctx);
}

// Returns at once.
void func_800F51D4(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Opens the pak in port a0 and finds the game's file; the caller holds the lock. A port other
// than the open one is initialised first; a pak found exchanged (2) is initialised once more and
// searched again. v0 = the result word.
void func_800F51DC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t port = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    sw(rdram, pak_exchanged, 0);
    std::uint32_t r = 0;
    if (lbu(rdram, pak_port_byte) != port) {
        r = accessory_check(rdram, ctx, port);
        if (r != 0) {
            sw(rdram, result_word, r);
            set_result32(ctx, r);
            return;
        }
        sb(rdram, pak_port_byte, static_cast<std::uint8_t>(port));
    }
    r = find_file(rdram, ctx);
    if (r == PakChanged) {
        sw(rdram, pak_exchanged, lw(rdram, pak_exchanged) | 1u);
        sb(rdram, pak_port_byte, 0xFF);
        r = accessory_check(rdram, ctx, port);
        if (r == 0) {
            sb(rdram, pak_port_byte, static_cast<std::uint8_t>(port));
            r = find_file(rdram, ctx);
        }
    }
    sw(rdram, result_word, r);
    set_result32(ctx, r);
}

// The open of port a0 under the lock. v0 = the result word.
void func_800F53D8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t port = reg32(ctx->r4);
    take_lock(rdram, ctx);
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F51DC, port);
    set_result32(ctx, finish(rdram, ctx, lw(rdram, result_word)));
}

// Builds the default ExtraSaveBlock: empty group records, the sixteen participants of the codes
// 0xC01-0xC10 from the character data, and every checksum. No pak access.
void func_800F5438(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t x = lw(rdram, extra_block_pointer);
    if (image(rdram) == 0 || x == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20 + 0x40 + 0xC0);
    const std::uint32_t cell = frame.at(0x20);
    const std::uint32_t data = frame.at(0x60);
    clear(rdram, x, pak_file_bytes);
    for (std::uint32_t r = 0; r < group_count; ++r) {
        const std::uint32_t rec = x + extra::groups + packed_group_bytes * r;
        pack_empty_name(rdram, ctx, rec + packed_group::name, 16);
        for (std::uint32_t j = 0; j < 6; ++j) {
            pack_empty_name(rdram, ctx, rec + packed_group::part_bytes * j, 12);
        }
    }
    store_checksum(rdram, x + extra::groups_checksum, x + extra::groups, packed_groups_bytes);
    call(rdram, ctx, func_8000A858);
    for (std::uint32_t k = 0; k < extra::participant_count; ++k) {
        const std::uint32_t code = extra::first_code + k;
        const std::uint32_t rec = x + extra::participants + record_bytes * k;
        const std::uint32_t tail = x + extra::data_records + tail_bytes * k;
        for (std::uint32_t j = 0; j < 4; ++j) {
            call(rdram, ctx, func_8000B06C, code, j, cell);
            pack_cell_part(rdram, ctx, cell, rec + head_bytes + part_bytes * j);
        }
        call(rdram, ctx, func_8000B1A4, code, data);
        call(rdram, ctx, func_800F4210, rec, data);
        copy(rdram, tail, data + 12, tail_checked_bytes);
        store_checksum(rdram, rec + record_checked_bytes, rec, record_checked_bytes);
        store_checksum(rdram, tail + tail_checked_bytes, tail, tail_checked_bytes);
    }
    store_checksum(rdram, x + extra::head_checksum, x, extra::head_checksum);
    call(rdram, ctx, func_8000A8B4);
    call(rdram, ctx, func_800F4F38, extra_block_entry);
}

// Builds the default ExtraSaveBlock and creates the game's file with it on the pak in port 0.
// v0 = the result word.
void func_800F5808(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x28);
    call(rdram, ctx, func_800F5438);
    take_lock(rdram, ctx);
    if (lbu(rdram, pak_port_byte) != 0) {
        const std::uint32_t r = accessory_check(rdram, ctx, 0);
        if (r != 0) {
            set_result32(ctx, finish(rdram, ctx, r));
            return;
        }
        sb(rdram, pak_port_byte, 0);
    }
    set_stack_arg(rdram, ctx, 4, pak_extension);
    set_stack_arg(rdram, ctx, 5, pak_file_bytes);
    set_stack_arg(rdram, ctx, 6, pak_file_number);
    std::uint32_t r = call(rdram, ctx, func_80034A20, pak_record, pak_company_code, pak_game_code, pak_game_name);
    if (r == 0) {
        r = pak_file_transfer(rdram, ctx, 1);
    }
    set_result32(ctx, finish(rdram, ctx, r));
}

// Reads the game's file into the ExtraSaveBlock and checks it; a file whose check fails is kept
// in a copy of the pak image, then replaced by the default block. The caller holds the lock and
// has opened the pak. v0 = the result word; a read that fails returns its code and rewrites
// nothing.
void func_800F5990(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    if (image(rdram) == 0 || lw(rdram, extra_block_pointer) == 0) {
        set_result32(ctx, pak_refused);
        return;
    }
    std::uint32_t r = pak_file_transfer(rdram, ctx, 0);
    sw(rdram, result_word, r);
    if (r == 0 && call(rdram, ctx, func_800F5088, extra_block_entry) == pak_refused) {
        const std::filesystem::path kept = guestos::keep_pak_image_copy();
        if (!kept.empty()) {
            std::fprintf(stderr, "[tvn2] the Controller Pak save was damaged and is reset; the old pak is kept as %s\n",
                         kept.string().c_str());
        }
        call(rdram, ctx, func_800F5438);
        call(rdram, ctx, func_800F4F38, extra_block_entry);
        r = pak_file_transfer(rdram, ctx, 1);
        sw(rdram, result_word, r);
    }
    set_result32(ctx, lw(rdram, result_word));
}

// Opens the pak in port a0 and lists its files: free space, file counts and, per file in use,
// its state with the game name (and extension) converted to a display name. v0 = the result
// word; a failed open leaves no files listed.
void func_800F5DDC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t port = reg32(ctx->r4);
    StackFrame frame(ctx, 0x20);
    take_lock(rdram, ctx);
    const std::uint32_t opened = call(rdram, ctx, func_800F51DC, port);
    if (opened != 0 && opened != PakInvalid) {
        sw(rdram, pak_files_used, 0);
        set_result32(ctx, finish(rdram, ctx, opened));
        return;
    }
    sw(rdram, result_word, call(rdram, ctx, func_80035AF0, pak_record, pak_free_space));
    const std::uint32_t counted = call(rdram, ctx, func_80035C00, pak_record, pak_files_max, pak_files_used);
    sw(rdram, result_word, counted);
    std::int32_t used = static_cast<std::int32_t>(lw(rdram, pak_files_used));
    if (used < 0 || used > static_cast<std::int32_t>(pak_directory_entries)) {
        used = used < 0 ? 0 : static_cast<std::int32_t>(pak_directory_entries);
        sw(rdram, pak_files_used, static_cast<std::uint32_t>(used));
    }
    const std::uint32_t wanted = static_cast<std::uint32_t>(used);
    std::uint32_t list = lw(rdram, pak_directory_list);
    if (list == 0 || wanted > list_capacity(rdram, list)) {
        release(rdram, ctx, list);
        list = allocate(rdram, ctx, wanted * pak_list_entry_bytes, "the pak directory list");
        sw(rdram, pak_directory_list, list);
        if (list == 0) {
            sw(rdram, pak_files_used, 0);
        }
    }
    const std::int32_t max = static_cast<std::int32_t>(lw(rdram, pak_files_max));
    std::uint32_t e = 0;
    for (std::uint32_t n = 0;
         list != 0 && e < wanted && static_cast<std::int32_t>(n) < max && n < pak_directory_entries; ++n) {
        const std::uint32_t entry = list + pak_list_entry_bytes * e;
        if (call(rdram, ctx, func_800354B0, pak_record, n, entry) != 0) {
            continue;
        }
        const std::uint32_t name = entry + pak_list_name;
        clear(rdram, name, 48);
        convert_name(rdram, name, entry + pak_state::name, 16);
        if (lbu(rdram, entry + pak_state::extension) != 0) {
            sb(rdram, name + 32, lbu(rdram, pak_separator));
            sb(rdram, name + 33, lbu(rdram, pak_separator + 1));
            convert_name(rdram, name + 34, entry + pak_state::extension, 4);
        }
        ++e;
    }
    set_result32(ctx, finish(rdram, ctx, counted));
}

// Frees the directory list and clears its pointer.
void func_800F603C(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    release(rdram, ctx, lw(rdram, pak_directory_list));
    sw(rdram, pak_directory_list, 0);
}

// v0 = the display name of list entry a0, or the empty text when a0 is not a listed file.
void func_800F606C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = list_entry(rdram, reg32(ctx->r4));
    set_result32(ctx, e == 0 ? pak_empty_text : e + pak_list_name);
}

// v0 = the file size of list entry a0, or 0 when a0 is not a listed file.
void func_800F60AC(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = list_entry(rdram, reg32(ctx->r4));
    set_result32(ctx, e == 0 ? 0 : lw(rdram, e + pak_state::size));
}

// v0 = the number of files in use.
void func_800F60E8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, pak_files_used));
}

// v0 = the maximum number of files.
void func_800F60F4(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, pak_files_max));
}

// v0 = the free space of the pak.
void func_800F6100(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, lw(rdram, pak_free_space));
}

// Deletes the file of list entry a0 from the open pak. v0 = the result word, or -1 (nothing
// deleted) when a0 is not a listed file.
void func_800F610C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t e = list_entry(rdram, reg32(ctx->r4));
    StackFrame frame(ctx, 0x20);
    take_lock(rdram, ctx);
    if (e == 0) {
        release_lock(rdram, ctx);
        set_result32(ctx, pak_refused);
        return;
    }
    set_stack_arg(rdram, ctx, 4, e + pak_state::extension);
    const std::uint32_t r = call(rdram, ctx, func_80034E50, pak_record, lhu(rdram, e + pak_state::company),
                                 lw(rdram, e + pak_state::game_code), e + pak_state::name);
    set_result32(ctx, finish(rdram, ctx, r));
}

// Repairs the identity of the open pak under the lock and forgets the open port. v0 = the
// repair's result.
void func_800F61BC(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x18);
    take_lock(rdram, ctx);
    const std::uint32_t r = call(rdram, ctx, func_80035FD0, pak_record);
    sb(rdram, pak_port_byte, 0xFF);
    release_lock(rdram, ctx);
    set_result32(ctx, r);
}

// Checks the accessory in port a0 under the lock: 0 for a Controller Pak, 64 for a rumble
// accessory, else the pak code. v0 = the result word.
void func_800FC29C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t port = reg32(ctx->r4);
    take_lock(rdram, ctx);
    set_result32(ctx, finish(rdram, ctx, accessory_check(rdram, ctx, port)));
}
