// The sub-overlays' and the 3D overlay's data images, written with the game tests' builders at the
// addresses the overlays read. Sub-overlay A, the first mode after power-on, gets the two-entry
// scene script of the front end's end-to-end run: two entries of no event with the tint kept, of
// 5 and 4 steps, the second the last.
#include "overlay_data.h"

#include "support/menu_fixture.h"
#include "support/section3_fixture.h"
#include "tvn2_cartridge/cartridge.h"

#include "tvn2/menu.h"
#include "tvn2/subovl_a.h"

namespace tvn2_cartridge::detail {
namespace {

void put_sub_overlay_a_data(std::uint8_t* rdram) {
    tvn2_test::ScriptEntry first;
    first.duration = 5;
    tvn2_test::ScriptEntry second;
    second.duration = 4;
    second.flags = static_cast<std::uint16_t>(second.flags | tvn2::subovl_a::script_flag::last);
    tvn2_test::Section3Tables(rdram).script({first, second});
}

// Where sub-overlay B's synthetic node descriptors go: data between the node shape table and the
// ScreenInfoTable that the menus' code names nothing in.
constexpr std::uint32_t menu_descriptors_at = 0x8016D000u;
// The number of records of each of the six attract demo groups.
constexpr std::uint32_t demo_group_counts = 0x80171085u;

// Sub-overlay B: screen 0 with two plain nodes, every other screen without nodes; each attract
// demo group with one record; the pose constants at their neutral values (fades of 8 a step).
void put_sub_overlay_b_data(std::uint8_t* rdram) {
    tvn2_test::MenuTables tables(rdram);
    for (std::uint32_t i = 0; i < 2; ++i) {
        tvn2_test::MenuTables::put_descriptor(rdram, menu_descriptors_at + tvn2::menu::descriptor_bytes * i,
                                              tvn2_test::NodeSpec{});
    }
    tables.screen_raw(0, menu_descriptors_at, 2);
    for (std::uint32_t s = 1; s < tvn2::menu::screen_count; ++s) {
        tables.screen_raw(s, 0, 0);
    }
    for (std::uint32_t d = 0; d < 6; ++d) {
        tvn2::sb(rdram, demo_group_counts + d, 1);
    }
    tvn2_test::put_pose_constants(rdram);
}

} // namespace

std::vector<std::uint8_t> build_overlay_data(ScratchMemory& memory, std::uint32_t index) {
    memory.clear();
    if (index == 1) {
        put_sub_overlay_a_data(memory.rdram());
    } else if (index == 2) {
        put_sub_overlay_b_data(memory.rdram());
    }
    const OverlayLayout& o = overlay_layouts().at(index);
    memory.expect_only({{o.text_end, o.data_end}}, o.name);
    return memory.take(o.text_end, o.data_end - o.text_end);
}

} // namespace tvn2_cartridge::detail
