// Fixed guest addresses of the main segment's system layer: boot and idle thread, scheduler,
// ROM DMA and the game heap. The game's own data lives at these addresses; translated code and
// tests reach it only through them.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- Boot and idle thread ---------------------------------------------------------------------
inline constexpr std::uint32_t tv_type_word = 0x80000300u;     // 0 PAL, 1 NTSC, 2 MPAL
inline constexpr std::uint32_t rom_base_word = 0x80000308u;    // the cartridge ROM's base, 64-bit
inline constexpr std::uint32_t memory_size_word = 0x80000318u; // the memory size in bytes
inline constexpr std::uint32_t bss_start = 0x8004B2A0u;        // zeroed by the boot entry
inline constexpr std::uint32_t bss_size = 0x6B050u;
inline constexpr std::uint32_t main_stack_top = 0x8009C190u;
// The idle thread's record is the first thing in the BSS.
inline constexpr std::uint32_t idle_thread_record = tvn2::bss_start;
inline constexpr std::uint32_t idle_stack_top = 0x8004BC50u; // also the PI manager's buffer
inline constexpr std::uint32_t main_routine = 0x80000460u;   // the boot entry jumps to it
inline constexpr std::uint32_t idle_routine = 0x800004D0u;   // the idle thread's entry
inline constexpr std::uint32_t pi_manager_queue = 0x8004BD50u;
inline constexpr std::uint32_t cart_handle_pointer = 0x8004BD68u;
inline constexpr std::uint32_t vi_mode_table = 0x800486F0u; // 56 records of 80 bytes
inline constexpr std::uint32_t vi_mode_record_size = 80u;

// --- Game thread --------------------------------------------------------------------------------
inline constexpr std::uint32_t game_thread_record = 0x80089C80u;
inline constexpr std::uint32_t game_thread_stack_top = 0x8008DE30u;
inline constexpr std::uint32_t game_thread_entry = 0x800230A8u;

// --- Scheduler ----------------------------------------------------------------------------------
inline constexpr std::uint32_t scheduler_record = 0x8004BE00u; // SchedulerRecord, 0x280 bytes
namespace sched {
inline constexpr std::uint32_t retrace_message = 0x000u; // SchedulerMessage, type 1
inline constexpr std::uint32_t prenmi_message = 0x020u;  // SchedulerMessage, type 4
inline constexpr std::uint32_t interrupt_queue = 0x040u; // 8 messages, buffer at +0x058
inline constexpr std::uint32_t interrupt_buffer = 0x058u;
inline constexpr std::uint32_t retrace_thread = 0x0B0u; // thread record of id 4
inline constexpr std::uint32_t client_list = 0x260u;    // first SchedulerClient, 0 = none
inline constexpr std::uint32_t frame_counter = 0x27Cu;
} // namespace sched
inline constexpr std::uint32_t retrace_stack_top = 0x8004E090u;
// Entries of the scheduler's threads.
inline constexpr std::uint32_t retrace_thread_entry = 0x80000F9Cu;
inline constexpr std::uint32_t audio_task_thread_entry = 0x800010E4u;
inline constexpr std::uint32_t gfx_task_thread_entry = 0x80001240u;
inline constexpr std::uint32_t running_gfx_task = 0x80052540u;
inline constexpr std::uint32_t running_audio_task = 0x80052544u;
inline constexpr std::uint32_t waiting_gfx_task = 0x80052548u;
inline constexpr std::uint32_t scheduler_record_word = 0x80052550u;
inline constexpr std::uint32_t prenmi_flag = 0x80052554u;      // s16
inline constexpr std::uint32_t prenmi_countdown = 0x80052556u; // s16
inline constexpr std::uint32_t audio_task_queue = 0x80052090u;
inline constexpr std::uint32_t gfx_task_queue = 0x800520C8u;
inline constexpr std::uint32_t sp_done_queue = 0x80052100u;
inline constexpr std::uint32_t dp_done_queue = 0x80052138u;
inline constexpr std::uint32_t audio_done_queue = 0x80052170u;
inline constexpr std::uint32_t gfx_retrace_queue = 0x800521A8u;
inline constexpr std::uint32_t queue_buffer_offset = 0x18u; // each queue's buffer follows it
inline constexpr std::uint32_t audio_thread_record = 0x800521E0u;
inline constexpr std::uint32_t audio_stack_top = 0x80050090u;
inline constexpr std::uint32_t gfx_thread_record = 0x80052390u;
// The graphics thread's stack ends where the audio task queue begins.
inline constexpr std::uint32_t gfx_stack_top = tvn2::audio_task_queue;
inline constexpr std::uint32_t unblank_pending_word = 0x8003C8A0u;
inline constexpr std::uint32_t retrace_event_message = 666;
inline constexpr std::uint32_t sp_done_message = 667;
inline constexpr std::uint32_t dp_done_message = 668;
inline constexpr std::uint32_t prenmi_event_message = 669;
namespace task {                              // SchedulerTask, 0x58 bytes
inline constexpr std::uint32_t flags = 0x08u; // bit 0x40: swap to the framebuffer after it
inline constexpr std::uint32_t framebuffer = 0x0Cu;
inline constexpr std::uint32_t os_task = 0x10u; // the OSTask, 64 bytes
inline constexpr std::uint32_t reply_queue = 0x50u;
inline constexpr std::uint32_t reply_message = 0x54u;
inline constexpr std::uint32_t swap_flag = 0x40u;
} // namespace task

// --- ROM DMA and save RAM -----------------------------------------------------------------------
inline constexpr std::uint32_t rom_dma_request = 0x8004BD70u; // the shared I/O message
inline constexpr std::uint32_t rom_dma_chunk = 256u;
inline constexpr std::uint32_t save_ram_handle = 0x8004BD88u;
inline constexpr std::uint32_t save_ram_handle_base = 0x8004BD94u;
inline constexpr std::uint32_t save_ram_base_value = 0xA8000000u;
inline constexpr std::uint32_t pi_handle_list_head = 0x8004832Cu;
inline constexpr std::uint32_t overlay_entry_vram = 0x800E6AF0u;

// --- Game heap ----------------------------------------------------------------------------------
inline constexpr std::uint32_t heap_arena = 0x80179200u;
inline constexpr std::uint32_t heap_arena_units = 0x21660u; // 16-byte units
inline constexpr std::uint32_t heap_arena_end = heap_arena + heap_arena_units * 16u;
inline constexpr std::uint32_t heap_rover = 0x8003C890u; // 0 before first use
inline constexpr std::uint32_t heap_live_count = 0x800A404Cu;
// Rover value of an empty free list (every block taken). Never a block address: blocks are
// 16-byte aligned.
inline constexpr std::uint32_t heap_rover_empty = 0x00000001u;
namespace heap_block { // HeapBlockHeader, 16 bytes
inline constexpr std::uint32_t link = 0x0u;
inline constexpr std::uint32_t size = 0x4u; // units, header included
inline constexpr std::uint32_t lock = 0x8u;
inline constexpr std::uint32_t magic = 0xCu;
inline constexpr std::uint32_t magic_allocated = 0xCAFE4ABEu;
inline constexpr std::uint32_t magic_free = 0xBABEFACEu;
inline constexpr std::uint32_t magic_absorbed = 0xBABEBACAu;
} // namespace heap_block

// --- SDK data -----------------------------------------------------------------------------------
inline constexpr std::uint32_t random_seed = 0x80048670u;

} // namespace tvn2
