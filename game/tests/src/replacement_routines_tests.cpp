// The runtime's replacement routines sit in the main segment's function table at their vrams
// with a MIPS size of 0, and the empty ones leave the registers as they were.
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include "guestos/os_device_routines.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"
#include "quorix/sections.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

// The routines are listed by their vrams, which are what is checked: 0x8002B020 is func_8002B020,
// and the replacements of the guest system's routines sit at the vrams of the routines they replace.

const std::map<std::uint32_t, NativeFunction> expected = {
    {0x8002B020u, func_8002B020},
    {0x8002B090u, func_8002B090},
    {0x8002B0B0u, func_8002B0B0},
    {0x8002B150u, func_8002B150},
    {0x8002B4D0u, pi_start_dma_shim},
    {0x8002B5C0u, cart_rom_init_shim},
    {0x8002C650u, osAiGetLength},
    {0x8002C660u, osAiGetStatus},
    {0x8002C670u, osAiSetFrequency},
    {0x8002C790u, osAiSetNextBuffer},
    {0x800306B0u, controller_init_shim},
    {0x80030A20u, virtual_to_physical_shim},
    {0x80032610u, osCreateMesgQueue},
    {0x80032640u, jam_message_shim},
    {0x80032780u, receive_message_shim},
    {0x800328B0u, send_message_shim},
    {0x800329E0u, osSetEventMesg},
    {0x80032A90u, func_80032A90},
    {0x80032C9Cu, sp_task_start_shim},
    {0x80032CD0u, func_80032CD0},
    {0x80032CF0u, func_80032CF0},
    {0x80032FD0u, osCreateThread},
    {0x800330A0u, get_thread_priority_shim},
    {0x800330C0u, set_thread_priority_shim},
    {0x80033190u, start_thread_shim},
    {0x80033340u, get_time_shim},
    {0x800338E0u, vi_get_framebuffer_shim},
    {0x80033920u, vi_get_next_framebuffer_shim},
    {0x80033960u, func_80033960},
    {0x80033CA0u, osViSetEvent},
    {0x80033D00u, vi_set_mode_shim},
    {0x80033D50u, vi_set_special_features_shim},
    {0x80033EC0u, vi_scale_shim},
    {0x80033F10u, vi_swap_buffer_shim},
    {0x80034270u, vi_black_shim},
    {0x80037278u, func_80037278},
    {0x80038470u, get_count_shim},
    {0x80038670u, destroy_thread_shim},
};

// Walks the segment's table once, gathers the entries at expected vrams and compares the two maps
// whole at the end, so a routine that is absent and one bound to another function both fail.
TEST(ReplacementRoutines, AllThirtyEightAreInTheMainSegmentTableWithSizeZero) {
    // A map silently drops a second entry with the same key, so a vram listed twice above would
    // show up here as a count below 38.
    ASSERT_EQ(expected.size(), 38u);
    const quorix::SectionTableData data = tvn2::section_table_data();
    const quorix::SectionTableEntry& main_segment = data.code_sections[1];
    std::map<std::uint32_t, NativeFunction> found;
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < main_segment.num_funcs; ++i) {
        const quorix::FunctionTableEntry& f = main_segment.funcs[i];
        // Table offsets count from the segment's start. With the segment at 0x80000450,
        // func_8002B020 has offset 0x2ABD0.
        const std::uint32_t vram = main_segment.ram_addr + f.offset;
        // The comparison is strict, so a repeated vram fails as well as one out of order. The
        // first entry has no predecessor and is exempt.
        EXPECT_TRUE(i == 0 || vram > previous) << std::hex << vram; // one entry per vram, in order
        previous = vram;
        const auto it = expected.find(vram);
        if (it != expected.end()) {
            EXPECT_EQ(f.size, 0u) << std::hex << vram;
            found[vram] = f.func;
        } else {
            // Translated routines share the table; none of them is a runtime routine.
            for (const auto& [routine_vram, routine] : expected) {
                // The final map comparison looks only at expected vrams. A routine that was also
                // bound to some other vram would pass it, and this loop catches that case.
                EXPECT_NE(f.func, routine) << std::hex << vram << " also holds the routine of " << routine_vram;
            }
        }
    }
    EXPECT_EQ(found, expected);
}

// Checks the same bindings through the runtime's lookup instead of the raw table: register, clear
// what earlier tests loaded, map as at boot, then look up each vram.
TEST(ReplacementRoutines, EveryOneIsFoundByVramOnceTheBootSegmentIsMapped) {
    std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
    const quorix::SectionTableData data = tvn2::section_table_data();
    // Registration sorts the array it is given, so the test hands over its own copy of the table.
    std::copy(data.code_sections, data.code_sections + tvn2::num_sections, table.begin());
    quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    quorix::clear_loaded_sections();
    quorix::map_sections_in_rom_range(0x1000, tvn2::entrypoint_vram, 0x100000);
    quorix::map_boot_resident_sections(0x1000, tvn2::entrypoint_vram, 0x100000);
    for (const auto& [vram, func] : expected) {
        // A miss in get_function ends the process with status 1, so an unmapped routine stops the
        // whole test run here and does not count as one failed expectation.
        EXPECT_EQ(get_function(vram), func) << std::hex << vram;
    }
}

// Compares the whole context before and after each call. The null memory pointer is part of the
// test's contract: a routine that begins to use guest memory no longer belongs in this list.
TEST(ReplacementRoutines, EmptyRoutinesLeaveTheRegistersAlone) {
    for (NativeFunction f : {func_8002B020, func_8002B090, func_8002B0B0, func_8002B150, func_80032A90, func_80032CD0,
                             func_80033960, func_80037278, vi_scale_shim}) {
        GuestContext ctx{};
        // Nonzero values make a routine that clears a register visible, since the rest of the
        // context is zero already.
        ctx.r2 = 0x1234;
        ctx.r4 = 254;
        GuestContext before = ctx;
        f(nullptr, &ctx);
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof ctx), 0);
    }
    GuestContext ctx{};
    // These two routines do write a register: they return zero. The result register starts nonzero
    // before each call, 0x1234 and then 7, so the zero must come from the routine.
    ctx.r2 = 0x1234;
    func_80032CF0(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 0);
    ctx.r2 = 7;
    return_zero_shim(nullptr, &ctx);
    EXPECT_EQ(ctx.r2, 0);
}

} // namespace
