// Fixtures of the front-end library's tests: the asset files of a synthetic ROM read by the real
// asset routines (image resources, bundles and text banks made here) and PadState records.
#pragma once

#include "tvn2/controllers.h"
#include "tvn2/frontend.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/sdk.h"
#include "tvn2/section_table.h"
#include "tvn2_cartridge_data/asset_files.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"
#include "guestos/os_thread_routines.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/rom_builder.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tvn2_test {

// Puts `files` (file number -> contents, stored) into a synthetic ROM and starts the asset table
// as the boot does, so that the real asset routines serve them. Call on a game-side thread.
inline void install_asset_rom(std::uint8_t* rdram, const std::map<std::uint32_t, Bytes>& files) {
    tvn2_testing::AssetTableBuilder assets;
    const std::uint32_t last = files.empty() ? 1 : files.rbegin()->first;
    for (std::uint32_t number = 1; number <= last; ++number) {
        const auto it = files.find(number);
        assets.add_stored(it == files.end() ? Bytes{} : it->second);
    }
    quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
    assets.write(rom);
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
    quorix_testing::GuestCall c(rdram);
    guestos::store_u32(rdram, guestos::sign_extend_addr(tvn2::cart_handle_pointer),
                       static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
    c.call(func_80003CB0);
}

// PadState records of the four ports: a present port links its status record with error 0, an
// absent one with error 1 (the controller start links every port).
class PadStates {
public:
    PadStates& present(std::uint32_t port, bool yes = true) {
        ports_[port].present = yes;
        return *this;
    }
    PadStates& held(std::uint32_t port, std::uint16_t bits) {
        ports_[port].held = bits;
        return *this;
    }
    PadStates& pressed(std::uint32_t port, std::uint16_t bits) {
        ports_[port].pressed = bits;
        return *this;
    }
    PadStates& stick(std::uint32_t port, std::int8_t x, std::int8_t y) {
        ports_[port].x = x;
        ports_[port].y = y;
        return *this;
    }
    void write(std::uint8_t* rdram) const {
        namespace c = tvn2::controllers;
        for (std::uint32_t i = 0; i < c::port_count; ++i) {
            const auto p = c::pad_state_of(i);
            const std::uint32_t status = tvn2::controller_status_records + c::status_size * i;
            tvn2::sw(rdram, p + c::pad::status_entry, status);
            tvn2::sb(rdram, status + 3, ports_[i].present ? 0 : 1);
            tvn2::sh(rdram, p + c::pad::held, ports_[i].held);
            tvn2::sh(rdram, p + c::pad::pressed, ports_[i].pressed);
            tvn2::sh(rdram, p + c::pad::released, 0);
            tvn2::sb(rdram, p + c::pad::stick_x, static_cast<std::uint8_t>(ports_[i].x));
            tvn2::sb(rdram, p + c::pad::stick_y, static_cast<std::uint8_t>(ports_[i].y));
        }
    }

private:
    struct Port {
        bool present = false;
        std::uint16_t held = 0;
        std::uint16_t pressed = 0;
        std::int8_t x = 0;
        std::int8_t y = 0;
    };
    std::array<Port, 4> ports_{};
};

} // namespace tvn2_test
