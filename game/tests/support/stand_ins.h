// Recording stand-ins for routines that other work builds (the asset routines, the front-end
// overlay's card and profile routines), put in the function map for a test with
// quorix::add_loaded_function. They live only in test sources.
//
// Every stand-in appends {vram, a0..a3} to calls(). The asset stand-ins serve files from
// asset_files(): the look-up writes the file's size at info +8, the load copies the file to its
// destination and fills the info record.
#pragma once

#include "tvn2/game_functions.h"
#include "tvn2/section_table.h"
#include "tvn2/text.h"

#include "guestos/guest_context.h"
#include "guestos/guest_memory.h"
#include "quorix/sections.h"

#include <array>
#include <cstdint>
#include <map>
#include <vector>

namespace tvn2_test {

struct StandInCall {
    std::uint32_t vram;
    std::array<std::uint32_t, 4> args;
    bool operator==(const StandInCall&) const = default;
};

inline std::vector<StandInCall>& calls() {
    static std::vector<StandInCall> list;
    return list;
}

inline std::map<std::uint32_t, std::vector<std::uint8_t>>& asset_files() {
    static std::map<std::uint32_t, std::vector<std::uint8_t>> files;
    return files;
}

inline void record_call(std::uint32_t vram, const GuestContext* ctx) {
    calls().push_back({vram,
                       {static_cast<std::uint32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5),
                        static_cast<std::uint32_t>(ctx->r6), static_cast<std::uint32_t>(ctx->r7)}});
}

template <std::uint32_t Vram>
void recording_stand_in(std::uint8_t* /*rdram*/, GuestContext* ctx) {
    record_call(Vram, ctx);
    ctx->r2 = 0;
}

inline void fill_asset_info(std::uint8_t* rdram, std::uint32_t info, std::uint32_t number) {
    const auto it = asset_files().find(number & 0xFFFFu);
    const std::uint32_t size = it == asset_files().end() ? 0 : static_cast<std::uint32_t>(it->second.size());
    const std::uint32_t words[4] = {0x152DF0u + 0x100u * number, 0x152DF0u + 0x100u * number + size, size, 0};
    for (std::uint32_t i = 0; i < 4; ++i) {
        guestos::store_u32(rdram, guestos::sign_extend_addr(info + 4 * i), words[i]);
    }
}

inline void asset_lookup_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    record_call(tvn2::asset_lookup_vram, ctx);
    fill_asset_info(rdram, static_cast<std::uint32_t>(ctx->r4), static_cast<std::uint32_t>(ctx->r5));
}

inline void asset_load_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    record_call(tvn2::asset_load_vram, ctx);
    const std::uint32_t info = static_cast<std::uint32_t>(ctx->r4);
    const std::uint32_t number = static_cast<std::uint32_t>(ctx->r5) & 0xFFFFu;
    const std::uint32_t dst = static_cast<std::uint32_t>(ctx->r6);
    fill_asset_info(rdram, info, number);
    const auto it = asset_files().find(number);
    if (it != asset_files().end()) {
        guestos::copy_to_guest(rdram, guestos::sign_extend_addr(dst), it->second.data(), it->second.size());
    }
    ctx->r2 = ctx->r4;
}

// Registers the game's section table with an empty function map and the asset stand-ins; with
// `front_end`, maps section 2 and puts recording stand-ins at the front-end routines. With
// `real_assets` the main segment is mapped instead of the asset stand-ins, so that the lookup
// finds the real asset routines.
inline void install_stand_ins(bool front_end, bool real_assets = false) {
    static std::array<quorix::SectionTableEntry, tvn2::num_sections> table{};
    const quorix::SectionTableData real = tvn2::section_table_data();
    std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
    quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
    quorix::clear_loaded_sections();
    calls().clear();
    asset_files().clear();
    if (real_assets) {
        quorix::map_sections_in_rom_range(0x1000, 0x80000400u, 0x100000);
    } else {
        quorix::add_loaded_function(tvn2::asset_lookup_vram, asset_lookup_stand_in);
        quorix::add_loaded_function(tvn2::asset_load_vram, asset_load_stand_in);
    }
    if (front_end) {
        quorix::map_section_for_dma(0x4BF40, 0x800E6AF0);
        quorix::add_loaded_function(0x800FDC40u, recording_stand_in<0x800FDC40u>);
        quorix::add_loaded_function(0x800FE188u, recording_stand_in<0x800FE188u>);
        quorix::add_loaded_function(0x800FE224u, recording_stand_in<0x800FE224u>);
        quorix::add_loaded_function(0x800FE2C4u, recording_stand_in<0x800FE2C4u>);
        quorix::add_loaded_function(0x800FE33Cu, recording_stand_in<0x800FE33Cu>);
        quorix::add_loaded_function(0x800FE424u, recording_stand_in<0x800FE424u>);
        quorix::add_loaded_function(0x800FE490u, recording_stand_in<0x800FE490u>);
        quorix::add_loaded_function(0x800FE884u, recording_stand_in<0x800FE884u>);
    }
}

} // namespace tvn2_test
