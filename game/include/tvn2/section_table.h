// The game's six code sections and their function tables.
#pragma once

#include "quorix/sections.h"

#include "guestos/guest_context.h"

#include <cstddef>

namespace tvn2 {

inline constexpr std::size_t num_sections = 6;

// The table to register (the runtime sorts it in place).
quorix::SectionTableData section_table_data();

} // namespace tvn2

// The game's entry function, the boot code at 0x80000400.
void func_80000400(std::uint8_t* rdram, GuestContext* ctx);
