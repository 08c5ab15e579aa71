// The sub-overlays' and the 3D overlay's data images, written with the game tests' builders at the
// addresses the overlays read (the 3D overlay's with the play mode's asset files). Sub-overlay A, the first mode after
// power-on, gets the two-entry scene script of the front end's end-to-end run: two entries of no event with the tint
// kept, of 5 and 4 steps, the second the last; and the introduction before a match (menu_screens.cpp).
#include "overlay_data.h"

#include "menu_pictures.h"
#include "menu_screens.h"
#include "play_data_image.h"
#include "play_screen_image.h"
#include "static_lists.h"

#include "tvn2_cartridge/cartridge.h"
#include "tvn2_cartridge_data/menu_tables.h"
#include "tvn2_cartridge_data/section3_tables.h"

#include "tvn2/menu.h"
#include "tvn2/menu_match.h"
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
    put_introduction(rdram);
}

// DemoGroupTable: for demo d, byte +d the first record and byte +d + 1 the count (the attract
// cycle reads d = 0, 2 and 4); DemoRecordTable: 5-byte records of list indexes and a format byte.
constexpr std::uint32_t demo_groups = tvn2::menu::match::demo_group_table;
constexpr std::uint32_t demo_records = tvn2::menu::match::demo_record_table;

// Sub-overlay B: the screens of the player's path (menu_screens.cpp), the others without nodes,
// drawn with the pictures' shape and camera; the attract demos (0 a singles match of list
// characters 1 and 2, 2 and 4 the same two the other way round); the pose constants at their
// neutral values (fades of 8 a step).
void put_sub_overlay_b_data(std::uint8_t* rdram) {
    put_menu_pictures(rdram);
    put_menu_screens(rdram);
    // Bytes demo_groups.. = {0, 1, 1, 1, 1, 1}: demo 0 is record 0, demos 2 and 4 record 1.
    for (std::uint32_t d = 0; d < 6; ++d) {
        tvn2::sb(rdram, demo_groups + d, d == 0 ? 0 : 1);
    }
    const std::uint8_t records[2][5] = {{1, 2, 0, 0, 0}, {2, 1, 0, 0, 0}};
    for (std::uint32_t r = 0; r < 2; ++r) {
        for (std::uint32_t b = 0; b < 5; ++b) {
            tvn2::sb(rdram, demo_records + 5 * r + b, records[r][b]);
        }
    }
    tvn2_test::put_pose_constants(rdram);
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
        put_play_screen(rdram);
    }
    put_overlay_static_lists(rdram, index);
    OverlayData out;
    if (index == 3) {
        add_play_files(out.asset_files);
        add_play_screen_files(out.asset_files);
    }
    const OverlayLayout& o = overlay_layouts().at(index);
    memory.expect_only({{o.text_end, o.data_end}, {main_data_start, main_data_end}}, o.name);
    out.data = memory.take(o.text_end, o.data_end - o.text_end);
    out.main_data = memory.take(main_data_start, main_data_end - main_data_start);
    return out;
}

} // namespace tvn2_cartridge::detail
