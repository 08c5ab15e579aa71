// A test fixture that boots the game's real code on the runtime from a synthetic ROM, as the
// program's game start does: the runtime's state reset and the fake callback tables installed
// before each test, the real section table registered, and the boot segment mapped, copied and
// started by `start_runtime`. TearDown ends the runtime's threads and puts every hook back.
#pragma once

#include "tvn2/main_segment.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/events.h"
#include "guestos/external_messages.h"
#include "guestos/guest_memory.h"
#include "guestos/os_task.h"
#include "guestos/renderer_context.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "guestos/vi.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/fake_callbacks.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace tvn2_test {

class RuntimeBootTest : public quorix_testing::GuestMemoryTest {
protected:
    static constexpr std::uint32_t boot_rom = 0x1000;    // ROM offset of the main segment
    static constexpr std::uint32_t boot_size = 0x100000; // what the game start copies

    // The ROM offset at which the boot segment holds `vram`.
    static std::uint32_t rom_offset(std::uint32_t vram) { return boot_rom + (vram - tvn2::entrypoint_vram); }

    // Runs a game thread's guest function as the runtime start does: a fresh context with the
    // initial sp and the argument in a0, the function found by vram.
    static void run_thread_entry(std::uint8_t* rdram, std::uint32_t entry, std::uint32_t sp, std::uint32_t argument) {
        GuestContext ctx;
        init_guest_context(&ctx);
        ctx.r29 = sign_extend32(sp);
        ctx.r4 = sign_extend32(argument);
        get_function(entry)(rdram, &ctx);
    }

    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::clear_exit_request();
        guestos::reset_scheduler_state();
        guestos::reset_external_messages();
        guestos::reset_events();
        guestos::reset_vi_state();
        quorix_testing::reset_callback_log();
        const RendererCallbackTable renderer = quorix_testing::fake_renderer_callbacks();
        guestos::renderer::set_renderer_callbacks(&renderer);
        const ErrorCallbackTable errors = quorix_testing::fake_error_callbacks();
        guestos::set_error_callbacks(&errors);
        const EventCallbackTable events = quorix_testing::fake_event_callbacks();
        guestos::set_event_callbacks(&events);
    }

    void TearDown() override {
        guestos::request_exit();
        guestos::signal_renderer_shutdown();
        guestos::join_event_threads();
        guestos::join_thread_cleanup();
        guestos::clear_exit_request();
        guestos::unmark_game_side_thread();
        guestos::reset_scheduler_state();
        guestos::reset_external_messages();
        guestos::reset_events();
        guestos::reset_vi_state();
        guestos::set_game_started_query(nullptr);
        set_rsp_runtime_callbacks(nullptr);
        set_rsp_ucode_lookup(nullptr);
        guestos::set_event_callbacks(nullptr);
        guestos::set_error_callbacks(nullptr);
        quorix_testing::callback_log().renderer_factory = nullptr;
        GuestMemoryTest::TearDown();
    }

    // Makes `rom` the cartridge and registers the game's own section table.
    void use_rom(const quorix_testing::RomBuilder& rom) {
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        const quorix::SectionTableData real = tvn2::section_table_data();
        std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    }

    // What the game start does before it enters the game: map and copy the boot segment, write
    // the boot variables, start the runtime's threads.
    void start_runtime(std::uint32_t tv_type) {
        quorix::clear_loaded_sections();
        quorix::map_sections_in_rom_range(boot_rom, tvn2::entrypoint_vram, boot_size);
        quorix::map_boot_resident_sections(boot_rom, tvn2::entrypoint_vram, boot_size);
        rom_read(rdram, tvn2::entrypoint_vram, quorix::pi_rom_base + boot_rom, boot_size);
        write_u32(tvn2::tv_type_word, tv_type);
        write_u32(tvn2::rom_base_word, 0xB0000000u);    // the ROM's base as the boot leaves it
        write_u32(tvn2::memory_size_word, 0x00800000u); // the memory size
        guestos::set_thread_entry_runner(run_thread_entry);
        guestos::set_game_started_query([] { return true; }); // the VI shows the game's own mode
        guestos::init_thread_cleanup();
        guestos::mark_game_side_thread();
        guestos::init_events(rdram, WindowHandle{});
    }

    std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
};

} // namespace tvn2_test
