// The game's section table: ROM address, vram and size of each section, and the translated or
// runtime function at each offset. Sections 2 and 5 share a vram, as do 3 and 4; section 5 also
// covers 3 and 4.
#include "tvn2/section_table.h"

#include "quorix/pi.h"

namespace tvn2 {
namespace {

constexpr std::uint32_t section1_vram = 0x80000450u;

const quorix::FunctionTableEntry section0_funcs[] = {
    {func_80000400, 0x80000400u - 0x80000400u, 0x50},
};

// Runtime replacements of the guest OS routines (MIPS size 0).
const quorix::FunctionTableEntry section1_funcs[] = {
    {pi_start_dma_shim, 0x8002B4D0u - section1_vram, 0},
    {cart_rom_init_shim, 0x8002B5C0u - section1_vram, 0},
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
