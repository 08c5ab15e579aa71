// PI DMA from cartridge ROM and save RAM, the overlay mapping of each ROM copy, and the PI
// handle records.
#include "quorix/pi.h"

#include "quorix/game_state.h"
#include "quorix/rom_store.h"
#include "quorix/saves.h"
#include "quorix/sections.h"

#include "guestos/errors.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "platform/switches.h"
#include "switches.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quorix {
namespace {

// Posts the reply on the external-message path, which game threads deliver into the ring.
void post_external_reply(std::uint8_t*, std::uint32_t queue, std::uint32_t message) {
    if (!guestos::enqueue_external_message(queue, message, false, true)) {
        std::fprintf(stderr, "[WARN] PI DMA reply to queue 0x%08X could not be queued\n", queue);
    }
}

std::atomic<DmaReplySender> reply_sender{post_external_reply};
std::atomic<int> rom_read_calls{0};

bool trace_enabled() {
    static const bool on = platform::switch_set(switches::trace);
    return on;
}

void send_reply(std::uint8_t* rdram, std::uint32_t queue) {
    reply_sender.load()(rdram, queue, 0);
}

[[noreturn]] void sram_with_other_save_type() {
    guestos::error_message_box("Attempted to use SRAM saving with other save type");
    GUESTOS_FATAL_EXIT(1);
}

enum class SaveTransfer { read, write }; // from save RAM into guest memory, or back

// Bytes of a save RAM transfer that lie inside the save image; only those are moved, and the rest
// of guest memory is left alone. A read that runs past the image's end is a normal one and is not
// reported: nothing is lost, and the game's save load asks at every start for a constant 0x8000
// bytes after its 32-byte header, 32 bytes more than the save RAM holds. A write that runs past the
// end drops the bytes behind it, and a transfer that starts outside the image moves nothing: both
// are reported each time.
std::size_t save_part_inside(std::uint32_t offset, std::size_t length, SaveTransfer kind) {
    const std::size_t size = current_save_image_size();
    if (offset >= size) {
        if (length > 0) {
            std::fprintf(stderr, "[WARN] PI DMA outside the save image, offset 0x%X length 0x%zX\n", offset, length);
        }
        return 0;
    }
    if (length <= size - offset) {
        return length;
    }
    if (kind == SaveTransfer::write) {
        std::fprintf(stderr,
                     "[WARN] PI DMA write at save offset 0x%X length 0x%zX runs past the 0x%zX-byte save image; "
                     "only the part inside it is stored\n",
                     offset, length, size);
    }
    return size - offset;
}

} // namespace

void set_dma_reply_sender(DmaReplySender sender) {
    reply_sender.store(sender != nullptr ? sender : post_external_reply);
}

} // namespace quorix

void rom_read(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t phys, std::size_t length) {
    const std::span<const std::uint8_t> rom = quorix::get_rom();
    const std::size_t offset = static_cast<std::size_t>(phys) - quorix::pi_rom_base;
    const bool below_base = phys < quorix::pi_rom_base;
    const bool past_end = !below_base && (offset > rom.size() || length > rom.size() - offset);
    const bool out_of_range = below_base || past_end;
    const int call = quorix::rom_read_calls.fetch_add(1) + 1;
    if (call <= 30 || out_of_range) {
        // Guest addresses and ROM offsets only: host addresses would tell where the process lies.
        std::fprintf(stderr,
                     "[jtn][rom_read#%d] ram=0x%08X phys=0x%08X off=0x%zX nbytes=0x%zX rom.size=0x%zX "
                     "rom_base=0x%X%s\n",
                     call, vram, phys, offset, length, rom.size(), quorix::pi_rom_base,
                     out_of_range ? "  <<< OUT OF RANGE" : "");
    }
    if (out_of_range) {
        std::fprintf(stderr, "[jtn][rom_read] refusing out-of-range read\n");
        return;
    }
    if (quorix::trace_enabled() && ((offset >= 0xD2720 && offset <= 0x144A9F) || vram == 0x800E1B90u)) {
        std::fprintf(stderr, "[jtn2k][ovl?] rom_read rom=0x%zX -> ram=0x%08X len=0x%zX\n", offset, vram, length);
    }
    if (!guestos::copy_to_guest(rdram, guestos::sign_extend_addr(vram), rom.data() + offset, length)) {
        std::fprintf(stderr, "[jtn][rom_read] refusing read into 0x%08X (0x%zX bytes): outside guest memory\n", vram,
                     length);
    }
}

void do_dma(std::uint8_t* rdram, std::uint32_t queue, std::uint32_t vram, std::uint32_t phys, std::size_t length,
            std::uint32_t direction) {
    const bool is_rom = phys >= quorix::pi_rom_base;
    const bool is_sram = !is_rom && phys >= quorix::pi_sram_base;
    const std::uint32_t sram_offset = phys - quorix::pi_sram_base;
    if (direction != 0) {
        if (is_rom) {
            guestos::error_message_box("ROM DMA write unimplemented");
            GUESTOS_FATAL_EXIT(1);
        }
        if (!is_sram) {
            std::fprintf(stderr, "[WARN] PI DMA write to unknown region, phys address 0x%08X\n", phys);
        } else if (!quorix::sram_allowed()) {
            quorix::sram_with_other_save_type();
        } else {
            const std::size_t inside = quorix::save_part_inside(sram_offset, length, quorix::SaveTransfer::write);
            if ((inside > 0 || length == 0) && !quorix::store_save_from_rdram(rdram, vram, sram_offset, inside)) {
                std::fprintf(stderr, "[WARN] PI DMA write from outside guest memory, vram 0x%08X\n", vram);
            }
        }
    } else if (is_rom) {
        const std::uint32_t rom_offset = phys - quorix::pi_rom_base;
        rom_read(rdram, vram, phys, length);
        if (quorix::map_section_for_dma(rom_offset, vram)) {
            std::fprintf(stderr, "[jtn][ovl] map overlay rom=0x%06X -> 0x%08X\n", rom_offset, vram);
        } else if (quorix::trace_enabled() &&
                   (vram == 0x800E1B90u || vram == 0x8011C900u || (rom_offset >= 0xD2720 && rom_offset <= 0x13D1CF))) {
            std::fprintf(stderr, "[jtn2k][ovl?] unmatched DMA rom=0x%06X -> 0x%08X\n", rom_offset, vram);
        }
    } else if (!is_sram) {
        std::fprintf(stderr, "[WARN] PI DMA read from unknown region, phys address 0x%08X\n", phys);
    } else if (!quorix::sram_allowed()) {
        quorix::sram_with_other_save_type();
    } else {
        const std::size_t inside = quorix::save_part_inside(sram_offset, length, quorix::SaveTransfer::read);
        if ((inside > 0 || length == 0) && !quorix::fetch_save_to_rdram(rdram, vram, sram_offset, inside)) {
            std::fprintf(stderr, "[WARN] PI DMA read into outside guest memory, vram 0x%08X\n", vram);
        }
    }
    quorix::send_reply(rdram, queue);
}

void pi_start_dma_shim(std::uint8_t* rdram, GuestContext* ctx) {
    const std::int64_t handle = guestos::sign_extend_addr(static_cast<std::uint32_t>(ctx->r4));
    const std::int64_t message = guestos::sign_extend_addr(static_cast<std::uint32_t>(ctx->r5));
    if ((handle & 3) != 0 || (message & 3) != 0 || !guestos::guest_range_ok(handle, 16) ||
        !guestos::guest_range_ok(message, 20)) {
        std::fprintf(stderr, "[WARN] PI DMA with a handle or message outside guest memory (0x%08X, 0x%08X)\n",
                     static_cast<std::uint32_t>(handle), static_cast<std::uint32_t>(message));
        set_result32(ctx, 0xFFFFFFFFu);
        return;
    }
    const std::uint32_t base = guestos::load_u32(rdram, handle + 12);
    const std::uint32_t queue = guestos::load_u32(rdram, message + 4);
    const std::uint32_t vram = guestos::load_u32(rdram, message + 8);
    const std::uint32_t device = guestos::load_u32(rdram, message + 12);
    const std::uint32_t length = guestos::load_u32(rdram, message + 16);
    do_dma(rdram, queue, vram, (device | base) & 0x1FFFFFFFu, length, static_cast<std::uint32_t>(ctx->r6));
    set_result32(ctx, 0);
}

namespace {

void fill_handle(std::uint8_t* rdram, std::uint32_t handle, std::uint8_t type, std::uint32_t base) {
    const std::int64_t h = guestos::sign_extend_addr(handle);
    guestos::store_u8(rdram, h + 4, type);
    guestos::store_u8(rdram, h + 9, 0);
    guestos::store_u32(rdram, h + 12, base);
}

} // namespace

void cart_rom_init_shim(std::uint8_t* rdram, GuestContext* ctx) {
    fill_handle(rdram, quorix::cart_handle_vram, 0, 0xB0000000u);
    set_result32(ctx, quorix::cart_handle_vram);
}

void secondary_rom_init_shim(std::uint8_t* rdram, GuestContext* ctx) {
    fill_handle(rdram, quorix::secondary_handle_vram, 1, 0xA6000000u);
    set_result32(ctx, quorix::secondary_handle_vram);
}
