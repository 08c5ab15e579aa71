// The sub-overlays' and the 3D overlay's data images, written with the game tests' builders at the
// addresses the overlays read. Sub-overlay A, the first mode after power-on, gets the two-entry
// scene script of the front end's end-to-end run: two entries of no event with the tint kept, of
// 5 and 4 steps, the second the last.
#include "overlay_data.h"

#include "menu_pictures.h"
#include "static_lists.h"

#include "support/menu_fixture.h"
#include "support/section3_fixture.h"
#include "tvn2_cartridge/cartridge.h"
#include "tvn2_testing/play_data.h"

#include "tvn2/menu.h"
#include "tvn2/subovl_a.h"
#include "tvn2/text.h"

namespace tvn2_cartridge::detail {
namespace {

void put_sub_overlay_a_data(std::uint8_t* rdram) {
    tvn2_test::ScriptEntry first;
    first.duration = 5;
    tvn2_test::ScriptEntry second;
    second.duration = 4;
    second.flags = static_cast<std::uint16_t>(second.flags | tvn2::subovl_a::script_flag::last);
    tvn2_test::Section3Tables(rdram).script({first, second});
    put_power_on_picture(rdram);
}

// The number of records of each of the six attract demo groups.
constexpr std::uint32_t demo_group_counts = 0x80171085u;

// Sub-overlay B: screen 0 with two picture nodes (each the other's neighbour in every direction,
// so D-down plays the cursor sound), every other screen without nodes; each attract
// demo group with one record; the pose constants at their neutral values (fades of 8 a step).
void put_sub_overlay_b_data(std::uint8_t* rdram) {
    tvn2_test::MenuTables tables(rdram);
    put_menu_pictures(rdram);
    for (std::uint32_t s = 1; s < tvn2::menu::screen_count; ++s) {
        tables.screen_raw(s, 0, 0);
    }
    for (std::uint32_t d = 0; d < 6; ++d) {
        tvn2::sb(rdram, demo_group_counts + d, 1);
    }
    tvn2_test::put_pose_constants(rdram);
}

// The 3D play overlay: its constants at their nominal values (with the main segment's sine,
// cosine and arctangent tables), the ring motion's constants and the move-set build's empty lists.
// The play constants also point the settings streams' three slot descriptor lists at a list in
// this overlay's data; those words are left out of the image, since the main segment reads them
// while the front end, not this overlay, is mapped there.
void put_play_data(std::uint8_t* rdram) {
    tvn2_testing::put_play_constants(rdram);
    tvn2_testing::put_ring_motion_constants(rdram);
    tvn2_testing::put_empty_move_lists(rdram);
    guestos::fill_guest(rdram, guestos::sign_extend_addr(tvn2::slot_descriptor_lists), 0, 12);
}

} // namespace

OverlayData build_overlay_data(ScratchMemory& memory, std::uint32_t index) {
    memory.clear();
    std::uint8_t* rdram = memory.rdram();
    if (index == 1) {
        put_sub_overlay_a_data(rdram);
    } else if (index == 2) {
        put_sub_overlay_b_data(rdram);
    } else if (index == 3) {
        put_play_data(rdram);
    }
    put_overlay_static_lists(rdram, index);
    const OverlayLayout& o = overlay_layouts().at(index);
    memory.expect_only({{o.text_end, o.data_end}, {main_data_start, main_data_end}}, o.name);
    return {memory.take(o.text_end, o.data_end - o.text_end),
            memory.take(main_data_start, main_data_end - main_data_start)};
}

} // namespace tvn2_cartridge::detail
