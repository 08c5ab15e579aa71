// Front end: the SaveImage, the RAM copy of the cartridge save RAM. Block checksums, range
// writes and reads over the PI, the locked save sequence, start-up, the load with its validation
// and repair, the format and every block's default, teardown, the idle thread and the scene slot
// block.
//
// Save RAM is outside input: every block is checked before use and rebuilt when its checksum
// fails. The SaveBlockTable comes with the overlay; an entry whose range does not fit the image
// is left alone, so the checksum loops never write outside the image block. A failed allocation
// of the image leaves its pointer 0, and every routine that would write through it does nothing.
#include "../save_internal.h"

#include "tvn2/controllers.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"
#include "quorix/saves.h"

#include <atomic>
#include <cstdio>
#include <filesystem>

using namespace tvn2;
using namespace tvn2::fesave;

namespace tvn2::fesave {

std::uint32_t allocate(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t bytes, const char* what) {
    StackFrame frame(ctx, 0x18);
    const std::uint32_t block = call(rdram, ctx, func_80000898, bytes);
    if (block == 0) {
        std::fprintf(stderr, "[tvn2] the save system could not allocate %u bytes for %s\n", bytes, what);
    }
    return block;
}

void release(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t block) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_80000A00, block);
}

} // namespace tvn2::fesave

namespace {

constexpr std::uint32_t last_default_block = 10;

// Whether this start-up has kept the save file before a repair wrote over it; the load clears it.
std::atomic<bool> g_repair_copy_kept{false};

// Keeps the save file as the player left it beside it before the first repair of a start-up
// writes over it: a block can fail its checksum while the player's data in it is intact.
void keep_before_first_repair() {
    if (g_repair_copy_kept.exchange(true)) {
        return;
    }
    const std::filesystem::path kept = quorix::keep_save_file_copy();
    if (!kept.empty()) {
        std::fprintf(stderr,
                     "[tvn2] save blocks failed their checksums and are rebuilt; the save as it was is "
                     "kept as %s\n",
                     kept.string().c_str());
    }
}

// Offset and covered length of block i, false when its data and checksum do not fit the image.
bool block_range(const std::uint8_t* rdram, std::uint32_t i, std::uint32_t& offset, std::uint32_t& covered) {
    offset = lhu(rdram, entry(i) + block_entry::offset);
    covered = lhu(rdram, entry(i) + block_entry::covered);
    return offset + covered + 4u <= image_bytes;
}

void refresh_checksum(std::uint8_t* rdram, std::uint32_t img, std::uint32_t i) {
    std::uint32_t offset = 0;
    std::uint32_t covered = 0;
    if (block_range(rdram, i, offset, covered)) {
        store_be32(rdram, img + offset + covered, checksum(rdram, img + offset, static_cast<std::int32_t>(covered)));
    }
}

// One PI transfer of the I/O message, submitted until the PI layer takes it, then waited for.
// A layer that never takes it (a handle word overwritten) is given up after a bounded number of
// submissions, as no reply would come.
void transfer(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t ram, std::uint32_t device, std::uint32_t length,
              std::uint32_t direction) {
    sb(rdram, fesave::io_message + io::priority, 0);
    sw(rdram, fesave::io_message + io::queue, reply_queue);
    sw(rdram, fesave::io_message + io::ram, ram);
    sw(rdram, fesave::io_message + io::device, device);
    sw(rdram, fesave::io_message + io::length, length);
    StackFrame frame(ctx, 0x18);
    for (std::uint32_t tries = 0;; ++tries) {
        if (tries == max_submissions) {
            std::fprintf(stderr, "[tvn2] save RAM transfer at 0x%X refused %u times; given up\n", device, tries);
            return;
        }
        if (call(rdram, ctx, pi_start_dma_shim, lw(rdram, handle_word), fesave::io_message, direction) == 0) {
            break;
        }
    }
    call(rdram, ctx, receive_message_shim, reply_queue, 0, 1);
}

// Reads the 32-byte header into the scratch block; true when it is the SaveHeader pattern.
bool header_ok(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t scratch) {
    transfer(rdram, ctx, scratch, 0, header_bytes, 0);
    for (std::uint32_t i = 0; i < header_bytes; ++i) {
        if (lbu(rdram, scratch + i) != header_pattern[i & 3u]) {
            return false;
        }
    }
    return true;
}

// Packs an empty name (every 12-bit code 0xFFF) of `length` text bytes at `at`.
void pack_empty_name(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, std::uint32_t length) {
    StackFrame frame(ctx, 0x40);
    clear(rdram, frame.at(0x18), 0x20);
    call(rdram, ctx, func_8000721C, at, frame.at(0x18), length);
}

void pack_builtin(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t at, std::uint32_t number, std::uint32_t kind) {
    StackFrame frame(ctx, 0x18);
    call(rdram, ctx, func_800F7648, at, builtin_selections + selection_bytes * number, kind);
}

void default_settings(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t img) {
    StackFrame frame(ctx, 0x30);
    call(rdram, ctx, func_8000A8EC);
    sb(rdram, img + power_on_copy, 0);
    clear(rdram, img + unlock_copy, unlock_flag_bytes);
    sb(rdram, img + value16_low, 60);
    sb(rdram, img + value16_high, 100);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t local = frame.at(0x18);
        copy(rdram, local, builtin_selections + selection_bytes * k, selection_bytes);
        call(rdram, ctx, func_800F7648, img + user_selections + 4 * k, local, k);
    }
    copy(rdram, option_bytes, option_defaults, 10);
    pack_option_bits(rdram, img);
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::uint32_t rec = tvn2::fesave::control_layout_records + 9 * k;
        call(rdram, ctx, func_800F44E8, rec);
        call(rdram, ctx, func_800F8E90, rec, k);
    }
    clear(rdram, short_name_slots, 85);
    for (std::uint32_t k = 0; k < 5; ++k) {
        call(rdram, ctx, func_8000A534, short_name_slots + 17 * k, lhu(rdram, short_name_messages + 2 * k));
    }
    call(rdram, ctx, func_800F6B00);
    const std::uint32_t scratch = allocate(rdram, ctx, default_scratch_bytes, "the default strings");
    if (scratch != 0) {
        clear(rdram, scratch, default_scratch_bytes);
        for (std::uint32_t k = 0; k < 8; ++k) {
            for (std::uint32_t j = 0; j < 2; ++j) {
                call(rdram, ctx, func_8000A534, scratch + 33 * (2 * k + j),
                     lhu(rdram, string_pair_messages + 2 * k) + j);
            }
        }
        call(rdram, ctx, func_800F6CBC, scratch);
        release(rdram, ctx, scratch);
    }
    call(rdram, ctx, func_8000A564);
    call(rdram, ctx, func_800F6F04);
    call(rdram, ctx, func_8000A940);
}

} // namespace

// Repairs block 0: every 215-byte record and every 184-byte tail record whose own checksum is
// wrong is rebuilt from the current character data; good records stay as they are.
void func_800F4338(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    for (std::uint32_t c = 1; c <= record_count; ++c) {
        const std::uint32_t r = img + record_bytes * (c - 1);
        if (checksum(rdram, r, record_checked_bytes) != load_be32(rdram, r + record_checked_bytes)) {
            build_character_record(rdram, ctx, c, call(rdram, ctx, func_8000AD80, c), r);
        }
    }
    for (std::uint32_t k = 0; k < 16; ++k) {
        const std::uint32_t t = img + tail_records + tail_bytes * k;
        if (checksum(rdram, t, tail_checked_bytes) != load_be32(rdram, t + tail_checked_bytes)) {
            build_tail_record(rdram, call(rdram, ctx, func_8000AD80, first_tail_index + k), t);
        }
    }
}

// Fills block a0 (0-10) of the image with its default content; no checksum, no write. Other
// numbers do nothing.
void func_800F46F0(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t b = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t img = image(rdram);
    if (img == 0 || b < 0 || b > 10) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    switch (b) {
    case 0:
        for (std::uint32_t c = 1; c <= record_count; ++c) {
            build_character_record(rdram, ctx, c, call(rdram, ctx, func_8000AD80, c), img + record_bytes * (c - 1));
        }
        for (std::uint32_t k = 0; k < 16; ++k) {
            build_tail_record(rdram, call(rdram, ctx, func_8000AD80, first_tail_index + k),
                              img + tail_records + tail_bytes * k);
        }
        break;
    case 1: default_settings(rdram, ctx, img); break;
    case 2:
        clear(rdram, img + group_records, 0x360);
        for (std::uint32_t r = 0; r < 8; ++r) {
            const std::uint32_t rec = img + group_records + 108 * r;
            pack_empty_name(rdram, ctx, rec + 0x5A, 16);
            for (std::uint32_t j = 0; j < 6; ++j) {
                pack_empty_name(rdram, ctx, rec + 15 * j, 12);
            }
        }
        break;
    case 3: clear(rdram, img + 0x7240, 0x140); break;
    case 4:
        clear(rdram, img + 0x7390, 0x336);
        for (std::uint32_t s = 0; s < 3; ++s) {
            const std::uint32_t slot = img + 0x7390 + 274 * s;
            sh(rdram, slot, 0x8000);
            pack_empty_name(rdram, ctx, slot + 2, 12);
            sb(rdram, slot + 0x110, 0xFF);
        }
        break;
    case 5:
        clear(rdram, img + 0x76D0, 0x157);
        pack_builtin(rdram, ctx, img + 0x77D3, 0, 0);
        break;
    case 6:
        clear(rdram, img + 0x7830, 0x167);
        pack_builtin(rdram, ctx, img + 0x7943, 2, 2);
        break;
    case 7:
        clear(rdram, img + first_setup, first_setup_bytes);
        copy(rdram, selection_record, builtin_selections + selection_bytes * 2, selection_bytes);
        call(rdram, ctx, func_800F7648, img + first_setup + 2, selection_record, 2);
        break;
    case 8:
        clear(rdram, img + second_setup, second_setup_bytes);
        pack_builtin(rdram, ctx, img + second_setup + 2, 2, 2);
        break;
    case 9: clear(rdram, img + 0x7B70, 0x20F); break;
    default: clear(rdram, img + copy_block, 0x40); break;
    }
}

// v0 = the save checksum of a1 bytes at a0 (0 when a1 < 1).
void func_800F4EF8(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, checksum(rdram, reg32(ctx->r4), static_cast<std::int32_t>(reg32(ctx->r5))));
}

// Recalculates and stores the checksum of block a0, or of blocks 0-10 when a0 < 0; no write.
void func_800F4F38(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t b = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    if (b >= 0) {
        refresh_checksum(rdram, img, static_cast<std::uint32_t>(b));
        return;
    }
    for (std::uint32_t i = 0; i < block_count; ++i) {
        refresh_checksum(rdram, img, i);
    }
}

// Stores the checksum of a2 bytes at a1 big-endian at a0; v0 = the checksum.
void func_800F5000(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t dst = reg32(ctx->r4);
    const std::uint32_t g = checksum(rdram, reg32(ctx->r5), static_cast<std::int32_t>(reg32(ctx->r6)));
    store_be32(rdram, dst, g);
    set_result32(ctx, g);
}

// v0 = the big-endian word at a0, read byte by byte (any alignment).
void func_800F505C(std::uint8_t* rdram, GuestContext* ctx) {
    set_result32(ctx, load_be32(rdram, reg32(ctx->r4)));
}

// Validates block a0 (blocks 0-10 when a0 < 0): a block whose checksum is wrong is rebuilt from
// its defaults (block 0 record by record); then, when any was, the whole cartridge part is
// written once, the save file as it was kept beside it first (once per start-up). Entries
// without defaults (11-13, 15 and above) are not rebuilt and not written. v0 = the number of
// blocks rebuilt, -1 when a0 = 14 and the extra block is bad.
void func_800F5088(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int32_t a0 = static_cast<std::int32_t>(reg32(ctx->r4));
    const std::uint32_t img = image(rdram);
    set_result32(ctx, 0);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t first = a0 < 0 ? 0 : static_cast<std::uint32_t>(a0);
    const std::uint32_t end = a0 < 0 ? block_count : first + 1;
    std::int32_t repaired = 0;
    for (std::uint32_t b = first; b < end; ++b) {
        std::uint32_t offset = 0;
        std::uint32_t covered = 0;
        if (!block_range(rdram, b, offset, covered)) {
            continue;
        }
        if (checksum(rdram, img + offset, static_cast<std::int32_t>(covered)) ==
            load_be32(rdram, img + offset + covered)) {
            continue;
        }
        if (b == extra_block_entry) {
            set_result32(ctx, 0xFFFFFFFFu);
            return;
        }
        if (b > last_default_block) {
            continue; // no default to rebuild it from: nothing changes, so nothing is written
        }
        call(rdram, ctx, b == 0 ? func_800F4338 : func_800F46F0, b);
        ++repaired;
    }
    if (repaired != 0) {
        keep_before_first_repair();
        call(rdram, ctx, func_800F5CF4, whole_part_entry);
    }
    set_result32(ctx, static_cast<std::uint32_t>(repaired));
}

// Writes image bytes a0 .. a0+a1 to save RAM at a0 + 0x20, after recalculating every block
// checksum, and waits for the transfer. v0 = 0. The caller holds the SI access lock.
void func_800F5AE8(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t offset = reg32(ctx->r4);
    const std::uint32_t length = reg32(ctx->r5);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    call(rdram, ctx, func_800F4F38, 0xFFFFFFFFu);
    transfer(rdram, ctx, img + offset, offset + save_ram_image_offset, length, 1);
    set_result32(ctx, 0);
}

// Reads the range of table entry a0 from save RAM into the image and waits; no lock. v0 = 0.
void func_800F5C2C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    set_result32(ctx, 0);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    const std::uint32_t offset = lhu(rdram, entry(i) + block_entry::offset);
    const std::uint32_t length = lhu(rdram, entry(i) + block_entry::write_length);
    if (offset + length > image_bytes) {
        return;
    }
    transfer(rdram, ctx, img + offset, offset + save_ram_image_offset, length, 0);
    set_result32(ctx, 0);
}

namespace {

// The locked save sequence: takes the SI access lock unless the lock word says it is held,
// writes the range, keeps the result, releases the lock and clears the lock word.
std::uint32_t locked_write(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t offset, std::uint32_t length) {
    StackFrame frame(ctx, 0x20);
    if (lw(rdram, lock_word) == 0) {
        sw(rdram, lock_word, call(rdram, ctx, func_800049F4));
    }
    sw(rdram, result_word, call(rdram, ctx, func_800F5AE8, offset, length));
    call(rdram, ctx, func_80004A38);
    sw(rdram, lock_word, 0);
    return lw(rdram, result_word);
}

} // namespace

// The locked write of table entry a0 (11: the whole cartridge part). v0 = the result word.
void func_800F5CF4(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t i = reg32(ctx->r4);
    set_result32(ctx, locked_write(rdram, ctx, lhu(rdram, entry(i) + block_entry::offset),
                                   lhu(rdram, entry(i) + block_entry::write_length)));
}

// The locked write of image bytes a0 .. a0+a1. v0 = the result word.
void func_800F5D6C(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t offset = reg32(ctx->r4);
    const std::uint32_t length = reg32(ctx->r5);
    set_result32(ctx, locked_write(rdram, ctx, offset, length));
}

// The load: reads the header; a wrong one formats the save, a right one reads the cartridge part
// into the image and validates every block.
void func_800FBE70(std::uint8_t* rdram, GuestContext* ctx) {
    g_repair_copy_kept.store(false);
    const std::uint32_t img = image(rdram);
    if (img == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t scratch = allocate(rdram, ctx, scratch_bytes, "the save header");
    if (scratch == 0) {
        return;
    }
    if (!header_ok(rdram, ctx, scratch)) {
        call(rdram, ctx, func_800FC054);
    } else {
        transfer(rdram, ctx, img, save_ram_image_offset, cart_part_bytes, 0);
        call(rdram, ctx, func_800F5088, 0xFFFFFFFFu);
    }
    release(rdram, ctx, scratch);
}

// The second half of start-up: the save RAM handle, the reply queue and the load.
void func_800FC010(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, handle_word, call(rdram, ctx, func_80000B4C));
    call(rdram, ctx, osCreateMesgQueue, reply_queue, reply_buffer, 1);
    call(rdram, ctx, func_800FBE70);
}

// Format: writes the SaveHeader and the default image, every checksum valid. The save file as it
// was is kept beside it first, as the format replaces all of it.
void func_800FC054(std::uint8_t* rdram, GuestContext* ctx) {
    if (image(rdram) == 0) {
        return;
    }
    StackFrame frame(ctx, 0x20);
    const std::uint32_t scratch = allocate(rdram, ctx, scratch_bytes, "the save header");
    if (scratch == 0) {
        return;
    }
    clear(rdram, scratch, header_bytes);
    for (std::uint32_t i = 0; i < header_bytes; ++i) {
        sb(rdram, scratch + i, header_pattern[i & 3u]);
    }
    const std::filesystem::path kept = quorix::keep_save_file_copy();
    if (!kept.empty()) {
        std::fprintf(stderr, "[tvn2] the save was not recognised or is erased; the old one is kept as %s\n",
                     kept.string().c_str());
    }
    transfer(rdram, ctx, scratch, 0, header_bytes, 1);
    call(rdram, ctx, func_8000B3E4);
    for (std::uint32_t b = 0; b < block_count; ++b) {
        call(rdram, ctx, func_800F46F0, b);
    }
    call(rdram, ctx, func_800F4F38, 0xFFFFFFFFu);
    call(rdram, ctx, func_800F5CF4, whole_part_entry);
    release(rdram, ctx, scratch);
}

// Start-up of the save system for one front-end run: the image, the character data, the handle,
// the reply queue and the load.
void func_800FC1B0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    sw(rdram, pak_file_number, 0);
    sb(rdram, pak_port_byte, 0xFF);
    const std::uint32_t img = allocate(rdram, ctx, image_bytes, "the save image");
    sw(rdram, image_pointer_copy, img);
    sw(rdram, image_pointer, img);
    sw(rdram, extra_block_pointer, img == 0 ? 0 : img + cart_part_bytes);
    call(rdram, ctx, func_8000B3E4);
    const std::uint32_t list = lw(rdram, pak_directory_list);
    if (list != 0) {
        release(rdram, ctx, list);
        sw(rdram, pak_directory_list, 0);
    }
    call(rdram, ctx, func_800FC010);
}

// Teardown: frees the image and the pak directory list.
void func_800FC254(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    release(rdram, ctx, lw(rdram, image_pointer_copy));
    sw(rdram, image_pointer_copy, 0);
    const std::uint32_t list = lw(rdram, pak_directory_list);
    if (list != 0) {
        release(rdram, ctx, list);
        sw(rdram, pak_directory_list, 0);
    }
}

// Creates and starts the (empty) idle thread of the save system.
void func_800FC348(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    set_stack_arg(rdram, ctx, 4, idle_thread_stack_top);
    set_stack_arg(rdram, ctx, 5, idle_thread_priority);
    call(rdram, ctx, osCreateThread, idle_thread_record, 0, idle_thread_entry, 0);
    call(rdram, ctx, start_thread_shim, idle_thread_record);
}

// The idle thread's entry: returns at once.
void func_800FC3A0(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {}

// Allocates the scene slot block and resets its four records.
void func_800FC3B0(std::uint8_t* rdram, GuestContext* ctx) {
    StackFrame frame(ctx, 0x20);
    const std::uint32_t block = allocate(rdram, ctx, scene_slot_block_bytes, "the scene slots");
    sw(rdram, frontend::shell::slots_word, block);
    if (block == 0) {
        return;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        namespace sl = frontend::shell::slot;
        const RecordAt<frontend::shell::DisplaySlot> r{block + scene_slot_bytes * k};
        for (const Field<frontend::shell::DisplaySlot, 2> h :
             {sl::shown, sl::built, sl::pending, sl::variant, sl::built_variant, sl::pending_variant, sl::requested}) {
            sh(rdram, r + h, 0xFFFF);
        }
        for (const Field<frontend::shell::DisplaySlot, 2> h :
             {sl::request, sl::animation, sl::frame, sl::drawn_frame, sl::countdown, sl::motion}) {
            sh(rdram, r + h, 0);
        }
        for (const Field<frontend::shell::DisplaySlot, 4> w : {sl::x, sl::y, sl::z}) {
            sw(rdram, r + w, 0); // 0.0f
        }
        sw(rdram, r + sl::heading, 0x800);
        sw(rdram, r + sl::draw_state, sl::hidden);
        sw(rdram, frontend::shell::prop_slots + 4 * k, 0xFFFFFFFFu);
    }
}

// Frees the scene slot block.
void func_800FC454(std::uint8_t* rdram, GuestContext* ctx) {
    release(rdram, ctx, lw(rdram, frontend::shell::slots_word));
}
