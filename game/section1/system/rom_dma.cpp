// Main segment: ROM reads in 256-byte chunks, segment loading from an OverlayDescriptor, the
// mode-overlay entry and the save-RAM PI handle.
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/jump_tables.h"
#include "tvn2/main_segment.h"
#include "tvn2/sdk.h"

#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"

#include <cstdint>
#include <cstdio>

using namespace tvn2;

namespace {

constexpr std::uint32_t frame_size = 0x38;
constexpr std::uint32_t queue_offset = 0x10;  // the one-message queue in the frame
constexpr std::uint32_t buffer_offset = 0x28; // and its buffer

// Copies `len` bytes (signed) from ROM offset `rom` to `ram` through the shared request block,
// one chunk of at most 256 bytes at a time, waiting on `queue` for each completion.
void copy_in_chunks(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t rom, std::uint32_t ram,
                    std::int32_t len) {
    while (len > 0) {
        const std::uint32_t chunk =
            len <= static_cast<std::int32_t>(rom_dma_chunk) ? static_cast<std::uint32_t>(len) : rom_dma_chunk;
        sw(rdram, rom_dma_request + io_message::queue, queue);
        sb(rdram, rom_dma_request + io_message::priority, 0);
        sw(rdram, rom_dma_request + io_message::ram, ram);
        sw(rdram, rom_dma_request + io_message::rom, rom);
        sw(rdram, rom_dma_request + io_message::length, chunk);
        // The runtime carries the copy out at once; it refuses only a handle or request outside
        // guest memory, which would refuse every retry as well.
        if (call(rdram, ctx, pi_start_dma_shim, lw(rdram, cart_handle_pointer), rom_dma_request, 0) != 0) {
            std::fprintf(stderr, "[jtn] ROM read from 0x%08X refused: no usable cartridge handle\n", rom);
            return;
        }
        call(rdram, ctx, receive_message_shim, queue, 0, 1);
        rom += chunk;
        ram += chunk;
        len -= static_cast<std::int32_t>(chunk);
    }
}

// Every chunk past the ROM's end would be refused one by one, with a message each: a length
// read from hostile data (up to 2 GiB) would keep the thread busy for minutes. A plain read goes
// up to the end and says so once. (Segment loads keep every chunk: their first one maps the
// segment's functions whatever the ROM holds.)
std::int32_t clamp_to_rom(std::uint32_t rom, std::int32_t len) {
    const std::size_t rom_size = quorix::get_rom().size();
    if (len > 0 && static_cast<std::uint64_t>(rom) + static_cast<std::uint64_t>(len) > rom_size) {
        const std::uint64_t available = rom < rom_size ? rom_size - rom : 0;
        std::fprintf(stderr, "[jtn] ROM read from 0x%08X of %d bytes passes the ROM's end (0x%zX); %llu bytes read\n",
                     rom, len, rom_size, static_cast<unsigned long long>(available));
        return static_cast<std::int32_t>(available);
    }
    return len;
}

} // namespace

// ROM read (a0 ROM offset, a1 RAM address, a2 signed length): returns when every chunk has
// arrived. A length of 0 or below copies nothing.
void func_80000660(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t rom = reg32(ctx->r4);
    const std::uint32_t ram = reg32(ctx->r5);
    const std::int32_t len = static_cast<std::int32_t>(reg32(ctx->r6));
    StackFrame frame(ctx, frame_size);
    const std::uint32_t queue = frame.at(queue_offset);
    call(rdram, ctx, osCreateMesgQueue, queue, frame.at(buffer_offset), 1);
    call(rdram, ctx, func_80030250, ram, static_cast<std::uint32_t>(len));
    copy_in_chunks(rdram, ctx, queue, rom, ram, clamp_to_rom(rom, len));
}

// Segment load from the nine words of an OverlayDescriptor (a0 ROM start, a1 ROM end, a2 RAM
// address, a3 text start, stack: text end, data start, data end, BSS start, BSS end). The first
// chunk, read from the segment's ROM start to its vram, maps the segment's functions; once the copy
// is in, the jump tables it placed of the overlay it mapped are checked (a broken one stops the
// program).
void func_80000744(std::uint8_t* rdram, GuestContext* ctx) {
    std::uint32_t d[9];
    for (int i = 0; i < 9; ++i) {
        d[i] = arg(rdram, ctx, i);
    }
    const std::uint32_t rom_start = d[0], rom_end = d[1], ram = d[2];
    const std::uint32_t text_start = d[3], text_end = d[4], data_start = d[5], data_end = d[6];
    const std::uint32_t bss_begin = d[7], bss_end = d[8];
    StackFrame frame(ctx, frame_size);
    call(rdram, ctx, func_80030300, text_start, text_end - text_start);
    call(rdram, ctx, func_80030250, data_start, data_end - data_start);
    const std::uint32_t queue = frame.at(queue_offset);
    call(rdram, ctx, osCreateMesgQueue, queue, frame.at(buffer_offset), 1);
    call(rdram, ctx, func_80030250, ram, rom_end - rom_start);
    const std::int32_t len = static_cast<std::int32_t>(rom_end - rom_start);
    copy_in_chunks(rdram, ctx, queue, rom_start, ram, len);
    check_loaded_overlay_jump_tables(rdram, rom_start, ram, len > 0 ? static_cast<std::uint32_t>(len) : 0);
    call(rdram, ctx, func_80032540, bss_begin, bss_end - bss_begin);
}

// Overlay entry: calls whichever mode overlay is mapped at 0x800E6AF0 with a0-a3 unchanged;
// with none mapped the lookup ends the program.
void func_80000870(std::uint8_t* rdram, GuestContext* ctx) {
    const std::uint32_t sp = reg32(ctx->r29);
    for (std::uint32_t i = 0; i < 4; ++i) {
        sw(rdram, sp + 4u * i, reg32(ctx->r[4 + i]));
    }
    StackFrame frame(ctx, 0x18);
    get_function(overlay_entry_vram)(rdram, ctx); // the mapped overlay
}

// v0 = the save-RAM PI handle, set up and linked on the first call after boot.
void func_80000B4C(std::uint8_t* rdram, GuestContext* ctx) {
    if (lw(rdram, save_ram_handle_base) != save_ram_base_value) {
        StackFrame frame(ctx, 0x18);
        const std::uint32_t h = save_ram_handle;
        sb(rdram, h + 0x04, 3);    // device type
        sb(rdram, h + 0x05, 5);    // latency
        sb(rdram, h + 0x06, 0x0D); // page size
        sb(rdram, h + 0x07, 2);    // release duration
        sb(rdram, h + 0x08, 0x0C); // pulse width
        sb(rdram, h + 0x09, 1);    // domain
        sw(rdram, h + 0x0C, save_ram_base_value);
        sw(rdram, h + 0x10, 0); // speed
        call(rdram, ctx, func_80032540, h + 0x14, 0x60);
        call(rdram, ctx, func_8002B570, h);
    }
    set_result32(ctx, save_ram_handle);
}
