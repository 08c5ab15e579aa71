// Stand-ins for the routines the character code reaches through the function lookup: the
// front-end overlay's card and profile routines, which only record their calls (FakeRoutines
// fakes). The text and character code call the real asset routines, which serve_asset_files()
// feeds from a synthetic ROM.
#pragma once

#include "tvn2/characters.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/registration.h"
#include "tvn2/section_table.h"
#include "tvn2/text.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix/sections.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/rom_builder.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_test {

using StandInCall = tvn2_testing::RecordedCall;

inline tvn2_testing::FakeRoutines& fakes() {
    return tvn2_testing::FakeRoutines::instance();
}
inline const std::vector<StandInCall>& calls() {
    return fakes().calls();
}
inline void clear_calls() {
    fakes().clear_calls();
}

// The asset files serve_asset_files() puts in the synthetic ROM, by file number.
inline std::map<std::uint32_t, std::vector<std::uint8_t>>& asset_files() {
    static std::map<std::uint32_t, std::vector<std::uint8_t>> files;
    return files;
}

// Puts asset_files() (stored, every number up to the highest; the others empty) into a synthetic
// ROM. Call again after changing a file's contents (its size kept).
inline void write_asset_rom() {
    tvn2_testing::AssetTableBuilder assets;
    const std::uint32_t last = asset_files().empty() ? 1 : asset_files().rbegin()->first;
    for (std::uint32_t number = 1; number <= last; ++number) {
        const auto it = asset_files().find(number);
        assets.add_stored(it == asset_files().end() ? std::vector<std::uint8_t>{} : it->second);
    }
    quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
    assets.write(rom);
    quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));
}

// Writes the synthetic ROM and starts the asset table as the boot does, so that the real asset
// routines serve asset_files(). The table start takes two heap blocks. Call on a game-side thread.
inline void serve_asset_files(std::uint8_t* rdram) {
    write_asset_rom();
    quorix_testing::GuestCall c(rdram);
    guestos::store_u32(rdram, guestos::sign_extend_addr(tvn2::cart_handle_pointer),
                       static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
    c.call(func_80003CB0);
}

// Registers the game's section table with an empty function map. With `main_segment` the main
// segment is mapped, so that the lookup finds its routines. With `front_end`, section 2 is mapped
// and the front-end routines are recording stand-ins.
inline void install_stand_ins(bool front_end, bool main_segment = false) {
    static std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
    const quorix::SectionTableData real = tvn2::section_table_data();
    std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
    quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    quorix::clear_loaded_sections();
    fakes().reset();
    asset_files().clear();
    if (main_segment) {
        quorix::map_sections_in_rom_range(0x1000, tvn2::entrypoint_vram, 0x100000);
    }
    if (front_end) {
        quorix::map_section_for_dma(0x4BF40, tvn2::overlay_entry_vram);
        fakes().install<tvn2::frontend_card_build>();
        fakes().install<tvn2::frontend_pack_fields172>();
        fakes().install<tvn2::frontend_unpack_fields172>();
        fakes().install<tvn2::frontend_read_field172>();
        fakes().install<tvn2::frontend_pack_fields50>();
        fakes().install<tvn2::frontend_read_field50>();
        fakes().install<tvn2::frontend_profile_build>();
        fakes().install<tvn2::frontend_slot_fields>();
    }
}

} // namespace tvn2_test
