// Fixed guest addresses of the frame system: the frame thread and its queues, the two
// display-list buffers with their scheduler tasks, the two colour framebuffers, the background
// band colours, the game's VI mode and the ProjectionRecord that a frame is submitted with.
//
// Sections: state words; thread and queues; buffers; records; task values.
#pragma once

#include <cstdint>

namespace tvn2 {

// --- State words --------------------------------------------------------------------------------
inline constexpr std::uint32_t frame_first_start_flag = 0x8003C8B4u;  // u8, 1 in the loaded image
inline constexpr std::uint32_t current_dl_buffer_index = 0x8003C8B0u; // s16, 0 or 1
inline constexpr std::uint32_t reset_pending_flag = 0x8003C8B2u;      // s16
inline constexpr std::uint32_t segment_one_block_word = 0x800B62ECu;  // heap block of 160 bytes
inline constexpr std::uint32_t segment_one_rom = 0x4BEA0u;
inline constexpr std::uint32_t segment_one_size = 160u;
inline constexpr std::uint32_t frame_request_word = 0x800557BCu; // ProjectionRecord or 0

// --- Thread and queues --------------------------------------------------------------------------
inline constexpr std::uint32_t frame_thread_record = 0x80053570u;
inline constexpr std::uint32_t frame_thread_stack_top = 0x80055720u;
inline constexpr std::uint32_t frame_thread_entry = 0x800033D4u;
// The frame thread's client record sits just above its stack.
inline constexpr std::uint32_t frame_client = tvn2::frame_thread_stack_top; // SchedulerClient, 8 bytes
inline constexpr std::uint32_t frame_client_queue = 0x80055728u;            // 16 messages
inline constexpr std::uint32_t frame_client_buffer = 0x80055740u;
inline constexpr std::uint32_t frame_request_queue = 0x80055780u; // 1 message
inline constexpr std::uint32_t frame_request_buffer = 0x80055798u;
inline constexpr std::uint32_t frame_answer_queue = 0x800557A0u; // 1 message
inline constexpr std::uint32_t frame_answer_buffer = 0x800557B8u;

// --- Buffers ------------------------------------------------------------------------------------
inline constexpr std::uint32_t display_list_buffers = 0x80052560u; // 2 words: heap blocks
inline constexpr std::uint32_t display_list_buffer_size = 11320u;
namespace dl_buffer {
inline constexpr std::uint32_t list_bytes = 11200u; // 1400 commands
inline constexpr std::uint32_t task = 0x2BC0u;      // SchedulerTask
inline constexpr std::uint32_t os_task = 0x2BD0u;
inline constexpr std::uint32_t done_message = 0x2C18u; // SchedulerMessage, type 2
} // namespace dl_buffer
inline constexpr std::uint32_t frame_buffer_a = 0x8038F800u;
inline constexpr std::uint32_t frame_buffer_b = 0x803C7C00u;
inline constexpr std::uint32_t frame_buffer_words = 0xE100u;          // 480 x 240 x 2 bytes / 4
inline constexpr std::uint32_t background_band_colours = 0x800557C0u; // 120 words
inline constexpr std::uint32_t game_vi_mode = 0x800559A0u;            // 80 bytes
inline constexpr std::uint32_t vi_mode_ntsc = 0x80049870u;
inline constexpr std::uint32_t vi_mode_mpal = 0x800498C0u;
inline constexpr std::uint32_t vi_mode_pal = 0x80049910u;

// --- Records ------------------------------------------------------------------------------------
namespace projection { // ProjectionRecord
inline constexpr std::uint32_t framebuffer = 0x0u;
inline constexpr std::uint32_t perspective_norm = 0x4u; // u16
inline constexpr std::uint32_t bands = 0x6u;            // u8: 0 one fill colour, else bands
inline constexpr std::uint32_t first_band = 0x7u;       // u8
} // namespace projection

// --- Task values --------------------------------------------------------------------------------
inline constexpr std::uint32_t boot_ucode = 0x80039620u;
inline constexpr std::uint32_t gfx_ucode_text[2] = {0x8003A350u, 0x8003B6F0u};
inline constexpr std::uint32_t gfx_ucode_data[2] = {0x80049DE0u, 0x8004A200u};
inline constexpr std::uint32_t gfx_dram_stack = 0x80052570u;
inline constexpr std::uint32_t gfx_yield_buffer = 0x80052970u;
inline constexpr std::uint32_t frame_task_flags = 3u;
inline constexpr std::uint32_t frame_last_task_flags = 99u; // includes the swap bit

// Scheduler message types the frame thread reads.
inline constexpr std::int16_t message_retrace = 1;
inline constexpr std::int16_t message_task_done = 2;
inline constexpr std::int16_t message_pre_reset = 4;

} // namespace tvn2
