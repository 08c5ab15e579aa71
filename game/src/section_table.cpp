// The game's section table: ROM address, vram and size of each section, and the translated or
// runtime function at each offset. Sections 2 and 5 share a vram, as do 3 and 4; section 5 also
// covers 3 and 4.
#include "tvn2/section_table.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"

namespace tvn2 {
namespace {

constexpr std::uint32_t section1_vram = 0x80000450u;

const quorix::FunctionTableEntry section0_funcs[] = {
    {func_80000400, 0x80000400u - 0x80000400u, 0x50},
};

// Runtime replacements of the guest OS routines (MIPS size 0), in vram order.
const quorix::FunctionTableEntry section1_funcs[] = {
    {func_8002B020, 0x8002B020u - section1_vram, 0},
    {func_8002B090, 0x8002B090u - section1_vram, 0},
    {func_8002B0B0, 0x8002B0B0u - section1_vram, 0},
    {func_8002B150, 0x8002B150u - section1_vram, 0},
    {pi_start_dma_shim, 0x8002B4D0u - section1_vram, 0},
    {cart_rom_init_shim, 0x8002B5C0u - section1_vram, 0},
    {osAiGetLength, 0x8002C650u - section1_vram, 0},
    {osAiGetStatus, 0x8002C660u - section1_vram, 0},
    {osAiSetFrequency, 0x8002C670u - section1_vram, 0},
    {osAiSetNextBuffer, 0x8002C790u - section1_vram, 0},
    {controller_init_shim, 0x800306B0u - section1_vram, 0},
    {virtual_to_physical_shim, 0x80030A20u - section1_vram, 0},
    {osCreateMesgQueue, 0x80032610u - section1_vram, 0},
    {jam_message_shim, 0x80032640u - section1_vram, 0},
    {receive_message_shim, 0x80032780u - section1_vram, 0},
    {send_message_shim, 0x800328B0u - section1_vram, 0},
    {osSetEventMesg, 0x800329E0u - section1_vram, 0},
    {func_80032A90, 0x80032A90u - section1_vram, 0},
    {sp_task_start_shim, 0x80032C9Cu - section1_vram, 0},
    {func_80032CD0, 0x80032CD0u - section1_vram, 0},
    {func_80032CF0, 0x80032CF0u - section1_vram, 0},
    {osCreateThread, 0x80032FD0u - section1_vram, 0},
    {get_thread_priority_shim, 0x800330A0u - section1_vram, 0},
    {set_thread_priority_shim, 0x800330C0u - section1_vram, 0},
    {start_thread_shim, 0x80033190u - section1_vram, 0},
    {get_time_shim, 0x80033340u - section1_vram, 0},
    {vi_get_framebuffer_shim, 0x800338E0u - section1_vram, 0},
    {vi_get_next_framebuffer_shim, 0x80033920u - section1_vram, 0},
    {func_80033960, 0x80033960u - section1_vram, 0},
    {osViSetEvent, 0x80033CA0u - section1_vram, 0},
    {vi_set_mode_shim, 0x80033D00u - section1_vram, 0},
    {vi_set_special_features_shim, 0x80033D50u - section1_vram, 0},
    {vi_scale_shim, 0x80033EC0u - section1_vram, 0},
    {vi_swap_buffer_shim, 0x80033F10u - section1_vram, 0},
    {vi_black_shim, 0x80034270u - section1_vram, 0},
    {func_80037278, 0x80037278u - section1_vram, 0},
    {get_count_shim, 0x80038470u - section1_vram, 0},
    {destroy_thread_shim, 0x80038670u - section1_vram, 0},
};

quorix::SectionTableEntry sections[num_sections] = {
    {0x1000, 0x80000400u, 0x50, section0_funcs, std::size(section0_funcs), nullptr, 0, 0},
    {0x1050, section1_vram, 0x391D0, section1_funcs, std::size(section1_funcs), nullptr, 0, 1},
    {0x4BF40, 0x800E6AF0u, 0x1D6A0, nullptr, 0, nullptr, 0, 2},
    {0x71A90, 0x80119450u, 0xAC80, nullptr, 0, nullptr, 0, 3},
    {0x84710, 0x80119450u, 0x51130, nullptr, 0, nullptr, 0, 4},
    {0xE11A0, 0x800E6AF0u, 0x6AB00, nullptr, 0, nullptr, 0, 5},
};

} // namespace

quorix::SectionTableData section_table_data() {
    return {sections, num_sections, num_sections};
}

} // namespace tvn2
