// The game's 64-byte RSP task record, as it lies in guest memory (host-order words).
#pragma once

#include <cstdint>

struct OSTask {
    std::uint32_t type; // 1 graphics, 2 audio
    std::uint32_t flags;
    std::uint32_t ucode_boot;
    std::uint32_t ucode_boot_size;
    std::uint32_t ucode;
    std::uint32_t ucode_size;
    std::uint32_t ucode_data;
    std::uint32_t ucode_data_size;
    std::uint32_t dram_stack;
    std::uint32_t dram_stack_size;
    std::uint32_t output_buff;
    std::uint32_t output_buff_size;
    std::uint32_t data_ptr;
    std::uint32_t data_size;
    std::uint32_t yield_data_ptr;
    std::uint32_t yield_data_size;
};
static_assert(sizeof(OSTask) == 64);

inline constexpr std::uint32_t os_task_type_graphics = 1;
inline constexpr std::uint32_t os_task_type_audio = 2;
