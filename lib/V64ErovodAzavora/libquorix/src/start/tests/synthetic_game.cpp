/*
 * Plays a small guest program written as native functions and records what it observed in one
 * shared Progress object. The entry function starts the idle thread, which starts the main thread,
 * and the main thread does the rest in a fixed order, blocking on a message queue after each
 * request. The functions are reached by guest address through the section table, so register_game
 * has to run before a start. Tests read the atomic counters from outside while the guest threads
 * fill them.
 */
#include "synthetic_game.h"

#include "guestos/audio_interface.h"
#include "guestos/events.h"
#include "guestos/guest_memory.h"
#include "guestos/message_queue.h"
#include "guestos/os_thread_routines.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix/pi.h"
#include "quorix/sections.h"
#include "quorix_testing/rom_builder.h"

#include <xxhash.h>

namespace synthetic {
namespace {

// These addresses must agree with the offsets in main_funcs: the section begins at entry_vram, so
// offset 0x100 is 0x80000500, the address of main_func.
constexpr std::uint32_t entry_vram = 0x80000400u;
constexpr std::uint32_t idle_vram = 0x80000480u;
constexpr std::uint32_t main_vram = 0x80000500u;
constexpr std::uint32_t worker_vram = 0x80000600u;

// Guest records, above the 1 MiB boot copy.
constexpr std::uint32_t idle_thread = 0x80200000u;
constexpr std::uint32_t main_thread = 0x80200200u;
constexpr std::uint32_t worker_thread = 0x80200400u;
// The queues lie 0x20 bytes apart in this order, because main_func creates all five in a loop from
// q_worker.
constexpr std::uint32_t q_worker = 0x80201000u, q_vi = 0x80201020u, q_sp = 0x80201040u, q_dp = 0x80201060u,
                        q_dma = 0x80201080u;
// Eight words of 4 bytes make 0x20 bytes per ring, so the five rings end at 0x802011A0, below
// message_word.
constexpr std::uint32_t rings = 0x80201100u; // 8 words per queue
constexpr std::uint32_t message_word = 0x80201400u;
constexpr std::uint32_t audio_task = 0x80202000u;
constexpr std::uint32_t graphics_task = 0x80202040u;
constexpr std::uint32_t audio_output = 0x80203000u;
constexpr std::uint32_t save_source = 0x80204000u;
constexpr std::uint32_t audio_samples = 16;

// Blocks until a message arrives. All calls share message_word, which works because main_func
// alone receives; a second receiving thread would need its own word.
std::uint32_t receive(std::uint8_t* rdram, std::uint32_t queue) {
    guestos::recv_message(rdram, queue, message_word, guestos::mesg_block);
    return guestos::load_u32(rdram, message_word);
}

void write_task(std::uint8_t* rdram, std::uint32_t vram, std::uint32_t type) {
    // Clears the whole 64-byte task first, so fields not set below read as zero whatever was there
    // before.
    for (std::uint32_t i = 0; i < 64; i += 4) {
        guestos::store_u32(rdram, vram + i, 0);
    }
    guestos::store_u32(rdram, vram + 0x00, type);
    guestos::store_u32(rdram, vram + 0x10, 0x80205000u); // ucode
    guestos::store_u32(rdram, vram + 0x18, 0x80205800u); // ucode data
    guestos::store_u32(rdram, vram + 0x30, 0x80206000u); // data
}

// Writes the samples 100 to 115 as 16-bit values, 32 bytes in all, a pattern that can be
// recognised at the audio output.
RspExitReason audio_ucode(std::uint8_t* rdram, std::uint32_t) {
    for (std::uint32_t i = 0; i < audio_samples; ++i) {
        guestos::store_u16(rdram, audio_output + 2 * i, static_cast<std::uint16_t>(100 + i));
    }
    ++progress().audio_tasks;
    return RspExitReason::Finished;
}

// Only audio tasks have a native function here; other types get null.
RspUcodeFunc choose_ucode(const OSTask* task) {
    return task->type == os_task_type_audio ? &audio_ucode : nullptr;
}

void worker_func(std::uint8_t* rdram, GuestContext* ctx) {
    // r4 holds the thread's argument, so the main thread should receive worker_argument, 0x1234.
    guestos::send_message(rdram, q_worker, static_cast<std::uint32_t>(ctx->r4), guestos::mesg_block);
}

void main_func(std::uint8_t* rdram, GuestContext* ctx) {
    Progress& p = progress();
    // All queues exist before the worker starts or an event is registered, since each of those
    // sends to one of them.
    for (std::uint32_t i = 0; i < 5; ++i) {
        guestos::create_message_queue(rdram, q_worker + 0x20 * i, rings + 0x20 * i, 8);
    }
    guestos::create_thread(rdram, worker_thread, 7, worker_vram, worker_argument, 0x80280000u, 20);
    guestos::start_thread(rdram, worker_thread);
    p.worker_message = receive(rdram, q_worker);

    guestos::set_vi_event(q_vi, 0x111, 1);
    for (int i = 0; i < 3; ++i) {
        if (receive(rdram, q_vi) == 0x111) {
            ++p.retraces;
        }
    }
    // Nothing reads q_vi after the three retraces, so the event is detached from it.
    guestos::set_vi_event(0, 0, 1);

    // Both events are registered before the first task is submitted; a completion that came
    // earlier would have no queue to go to, and the receive below would wait forever.
    guestos::set_os_event_message(guestos::event_sp, q_sp, 0x222);
    guestos::set_os_event_message(guestos::event_dp, q_dp, 0x333);
    write_task(rdram, audio_task, os_task_type_audio);
    guestos::submit_rsp_task(rdram, audio_task);
    p.sp_message = receive(rdram, q_sp);
    // Submitted after the SP message, when the microcode has written its samples.
    guestos::submit_audio_buffer(rdram, audio_output, audio_samples * 2);

    write_task(rdram, graphics_task, os_task_type_graphics);
    guestos::submit_rsp_task(rdram, graphics_task);
    // A graphics task is counted once both its messages are in: first SP with 0x222, then DP.
    if (receive(rdram, q_sp) == 0x222) {
        p.dp_message = receive(rdram, q_dp);
        ++p.graphics_tasks_done;
    }

    // Source, destination and length match the overlay's row in the section table, which is what
    // lets the lookup below find overlay_func.
    do_dma(rdram, q_dma, overlay_vram, quorix::pi_rom_base + overlay_rom, 0x100, 0);
    // The copy may be relied on only after its reply, so the wait comes before the load and the
    // call.
    receive(rdram, q_dma);
    p.overlay_first_word = guestos::load_u32(rdram, overlay_vram);
    get_function(overlay_vram)(rdram, ctx);
    // overlay_func leaves its result in r2, so this should equal overlay_marker.
    p.overlay_result = static_cast<std::uint32_t>(ctx->r2);

    for (std::uint32_t i = 0; i < sizeof(save_bytes); ++i) {
        guestos::store_u8(rdram, save_source + i, static_cast<std::uint8_t>(save_bytes[i]));
    }
    do_dma(rdram, q_dma, save_source, quorix::pi_sram_base, sizeof(save_bytes), 1);
    receive(rdram, q_dma);
    // Set after the save write is answered, so whoever sees it true finds the fields above already
    // filled.
    p.done = true;
    receive(rdram, q_worker); // nothing comes: waits until the program quits
}

void idle_func(std::uint8_t* rdram, GuestContext* ctx) {
    guestos::create_thread(rdram, main_thread, 6, main_vram, 0, 0x80290000u, 10);
    guestos::start_thread(rdram, main_thread);
    // Drops the idle thread to the lowest priority once main is started, so its endless loop does
    // not hold back the others.
    guestos::set_thread_priority(rdram, 0, 0);
    idle_loop_shim(rdram, ctx);
}

void entry_func(std::uint8_t* rdram, GuestContext*) {
    ++progress().entry_calls;
    guestos::create_thread(rdram, idle_thread, 1, idle_vram, 0, 0x802A0000u, 8);
    guestos::start_thread(rdram, idle_thread);
}

void overlay_func(std::uint8_t*, GuestContext* ctx) {
    ctx->r2 = overlay_marker;
}

void init_hook(std::uint8_t*, GuestContext*) {
    ++progress().boot_copies;
}

void thread_hook(std::uint8_t*, GuestContext*) {
    ++progress().thread_hooks;
}

const quorix::FunctionTableEntry main_funcs[] = {
    {&entry_func, 0x000, 0x80},
    {&idle_func, 0x080, 0x80},
    {&main_func, 0x100, 0x100},
    {&worker_func, 0x200, 0x80},
};
const quorix::FunctionTableEntry overlay_funcs[] = {{&overlay_func, 0, 0x40}};
// The overlay at ROM 0x102000 lies beyond the 1 MiB boot copy, which ends at 0x101000, so its
// bytes reach guest memory only through the DMA in main_func.
quorix::SectionTableEntry sections[] = {
    {0x1000, entry_vram, 0x1000, main_funcs, 4, nullptr, 0, 0},
    {overlay_rom, overlay_vram, 0x100, overlay_funcs, 1, nullptr, 0, 1},
};

} // namespace

Progress& progress() {
    static Progress p;
    return p;
}

// Gives the same bytes on each call, so an image built by a test matches the hash taken in
// register_game. The size 0x110000 leaves room for the overlay, which ends at 0x102100.
std::vector<std::uint8_t> rom_image() {
    quorix_testing::RomBuilder rom(0x110000);
    rom.set_header_name("SYNTHETIC");
    rom.put_u32(overlay_rom, overlay_rom_word);
    return rom.big_endian();
}

void reset_progress() {
    // Atomics cannot be assigned from a fresh Progress, so each field is cleared by hand; a new
    // field needs a line here too.
    Progress& p = progress();
    p.boot_copies = 0;
    p.entry_calls = 0;
    p.thread_hooks = 0;
    p.worker_message = 0;
    p.retraces = 0;
    p.sp_message = 0;
    p.dp_message = 0;
    p.audio_tasks = 0;
    p.graphics_tasks_done = 0;
    p.overlay_first_word = 0;
    p.overlay_result = 0;
    p.done = false;
}

void register_game() {
    static bool registered = false;
    if (registered) {
        return;
    }
    registered = true;
    quorix::register_section_table({sections, 2, 2});
    const std::vector<std::uint8_t> rom = rom_image();
    quorix::GameEntry entry;
    entry.rom_hash = XXH3_64bits(rom.data(), rom.size());
    entry.internal_name = "SYNTHETIC";
    entry.display_name = "Synthetic";
    entry.game_id = game_id;
    entry.mod_game_id = "synthetic";
    entry.save_type = save_type;
    // The cast makes the address negative, the sign-extended form in which guest registers hold
    // it.
    entry.entrypoint_address = static_cast<std::int32_t>(entry_vram);
    entry.entrypoint = &entry_func;
    entry.init_hook = &init_hook;
    entry.thread_start_hook = &thread_hook;
    quorix::register_game(entry);
}

RspCallbackTable rsp_callbacks() {
    RspCallbackTable t;
    t.get_ucode_for_task = &choose_ucode;
    return t;
}

} // namespace synthetic
