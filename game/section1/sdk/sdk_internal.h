// Helpers shared by the SDK's serial, pak and motor routines of the main segment: one exchange
// with the serial device, calls of the block layer with the guest calling convention, page
// references and the fatal end of the routines that reach unmapped device registers.
//
// Every helper that passes a stack argument writes it into the caller's outgoing area, so the
// calling routine must have opened a StackFrame of at least 0x28 bytes.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/sdk.h"

#include "guestos/os_thread_routines.h"

#include <cstdint>

namespace tvn2::sdk_detail {

// The outgoing-argument area of a routine's frame: a0-a3 homes and four stack words.
inline constexpr std::uint32_t out_args = 0x28u;

// Ends the program for a routine that would touch a device register window, which this
// system does not map.
[[noreturn]] void device_register_fatal(const char* routine, std::uint32_t address);

// Ends the program for a routine of the console's own interrupt, thread or device-manager
// machinery that the runtime replaces and that cannot run here.
[[noreturn]] void replaced_machinery_fatal(const char* routine, const char* what);

// One exchange: the buffer to the device, one SI event message from `queue`, the buffer back
// and one more message. Returns the result of the transfer back.
inline std::uint32_t exchange(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t queue, std::uint32_t buffer) {
    call(rdram, ctx, serial_device(), 1, buffer);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
    const std::uint32_t result = call(rdram, ctx, serial_device(), 0, buffer);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
    return result;
}

inline bool port_ok(std::uint32_t channel) {
    return channel < si_ports;
}

// An accessory record is guest data: one that does not lie whole in guest memory is never read,
// and the routines refuse it as they refuse an unmounted pak.
inline bool record_in_memory(std::uint32_t rec) {
    return (rec & 3u) == 0 && guestos::guest_range_ok(guestos::sign_extend_addr(rec), accessory::size);
}

inline std::uint32_t rec_queue(const std::uint8_t* rdram, std::uint32_t rec) {
    return lw(rdram, rec + accessory::queue);
}
inline std::uint32_t rec_channel(const std::uint8_t* rdram, std::uint32_t rec) {
    return lw(rdram, rec + accessory::channel);
}
inline std::uint32_t rec_banks(const std::uint8_t* rdram, std::uint32_t rec) {
    return lbu(rdram, rec + accessory::banks);
}
inline std::uint32_t rec_first_page(const std::uint8_t* rdram, std::uint32_t rec) {
    return lw(rdram, rec + accessory::first_data_page);
}
// First data page of `bank`: the record's for bank 0, page 1 for the others.
inline std::uint32_t bank_first_page(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t bank) {
    return bank == 0 ? rec_first_page(rdram, rec) : 1u;
}

// A page reference that names a data page of this pak.
inline bool page_ref_valid(const std::uint8_t* rdram, std::uint32_t rec, std::uint32_t ref) {
    const std::uint32_t page = ref & 0xFFu;
    return ref >= rec_first_page(rdram, rec) && (ref >> 8) < rec_banks(rdram, rec) && page >= 1 &&
           page < pak_pages_per_bank;
}

inline std::uint32_t read_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t block,
                                std::uint32_t dst) {
    return call(rdram, ctx, func_80036D40, rec_queue(rdram, rec), rec_channel(rdram, rec), block, dst);
}
inline std::uint32_t write_block(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t block,
                                 std::uint32_t src, bool force) {
    set_stack_arg(rdram, ctx, 4, force ? 1u : 0u);
    return call(rdram, ctx, func_80036F30, rec_queue(rdram, rec), rec_channel(rdram, rec), block, src);
}
inline std::uint32_t select_bank(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t bank) {
    return call(rdram, ctx, func_80036240, rec, bank);
}
// Selects bank 0 unless it is the active bank already.
inline std::uint32_t select_bank0(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec) {
    return lbu(rdram, rec + accessory::active_bank) != 0 ? select_bank(rdram, ctx, rec, 0) : 0u;
}
inline std::uint32_t probe(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec) {
    return call(rdram, ctx, func_80036030, rec_queue(rdram, rec), rec_channel(rdram, rec));
}
inline std::uint32_t identity_check(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec) {
    return call(rdram, ctx, func_80036944, rec);
}
inline std::uint32_t index_read(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t buffer,
                                std::uint32_t bank) {
    return call(rdram, ctx, func_800369FC, rec, buffer, 0, bank);
}
inline std::uint32_t index_write(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t rec, std::uint32_t buffer,
                                 std::uint32_t bank) {
    return call(rdram, ctx, func_800369FC, rec, buffer, 1, bank);
}
inline bool bytes_differ(std::uint8_t* rdram, GuestContext* ctx, std::uint32_t a, std::uint32_t b, std::uint32_t n) {
    return call(rdram, ctx, func_80038350, a, b, n) != 0;
}
inline void fill_bytes(std::uint8_t* rdram, std::uint32_t addr, std::uint8_t value, std::uint32_t n) {
    guestos::fill_guest(rdram, guestos::sign_extend_addr(addr), value, n);
}
inline void copy_bytes(std::uint8_t* rdram, std::uint32_t dst, std::uint32_t src, std::uint32_t n) {
    guestos::copy_guest_to_guest(rdram, guestos::sign_extend_addr(dst), guestos::sign_extend_addr(src), n);
}
inline std::uint16_t page_entry(const std::uint8_t* rdram, std::uint32_t index, std::uint32_t page) {
    return lhu(rdram, index + 2u * page);
}
inline void set_page_entry(std::uint8_t* rdram, std::uint32_t index, std::uint32_t page, std::uint32_t value) {
    sh(rdram, index + 2u * page, static_cast<std::uint16_t>(value));
}
// Entries a walk over page chains may visit: every page of every bank once.
inline std::uint32_t walk_limit(const std::uint8_t* rdram, std::uint32_t rec) {
    return pak_pages_per_bank * rec_banks(rdram, rec);
}

} // namespace tvn2::sdk_detail
