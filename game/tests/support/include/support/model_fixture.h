// A fixture for the model services: guest memory, the game heap, and asset files from a
// synthetic ROM built by the test; calls go through GuestCall as translated code makes them.
#pragma once

#include "tvn2/assets.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"

#include "guestos/external_messages.h"
#include "guestos/runtime_exit.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace tvn2_test {

class ModelFixture : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        tvn2::reset_model_reports();
    }
    void TearDown() override {
        guestos::clear_exit_request();
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Puts the builder's files in a fresh ROM and runs the asset table start.
    void start(const tvn2_testing::AssetTableBuilder& assets) {
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
        quorix_testing::GuestCall c(rdram);
        write_u32(tvn2::cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
    }
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    std::uint32_t alloc(std::uint32_t bytes) { return call(func_80000898, {bytes}); }
    // Usable bytes of the heap block at p.
    std::uint32_t block_bytes(std::uint32_t p) const { return (read_u32(p - 16 + tvn2::heap_block::size) - 1) * 16; }
    bool allocated(std::uint32_t p) const {
        return read_u32(p - 16 + tvn2::heap_block::magic) == tvn2::heap_block::magic_allocated;
    }
    // Commands from `addr` as (w0, w1) pairs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> commands(std::uint32_t addr, std::size_t n) const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.emplace_back(read_u32(addr + 8 * static_cast<std::uint32_t>(i)),
                             read_u32(addr + 8 * static_cast<std::uint32_t>(i) + 4));
        }
        return out;
    }
    // Commands from `addr` up to and including the first end or branch (at most `limit`).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> list_at(std::uint32_t addr, std::size_t limit = 1000) const {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
        for (std::size_t i = 0; i < limit; ++i) {
            out.emplace_back(read_u32(addr + 8 * static_cast<std::uint32_t>(i)),
                             read_u32(addr + 8 * static_cast<std::uint32_t>(i) + 4));
            if (out.back().first == tvn2::gfx::end_list || out.back().first == tvn2::gfx::branch_list) {
                break;
            }
        }
        return out;
    }
};

} // namespace tvn2_test
