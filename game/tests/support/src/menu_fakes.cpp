#include "tvn2_testing/menu_fakes.h"

#include "tvn2/characters.h"
#include "tvn2/frontend_save.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_results.h"
#include "tvn2/menu_value_editor.h"
#include "tvn2/subovl_a.h"

#include <array>

namespace tvn2_testing {
namespace {

// Nothing happened: v0 = -1.
std::uint32_t none(std::uint8_t*, GuestContext*) {
    return 0xFFFFFFFFu;
}

// The drawers append nothing unless a test gives them an effect through a script of its own.
const std::array rows = {
    // The music step, which the shell's state dispatcher reaches through the function lookup.
    TVN2_FAKE_ROW(tvn2::subovl_a::later::music, "music step", nullptr),
    // Section-2 save routines the set-up steps reach.
    TVN2_FAKE_ROW(tvn2::fesave::routine::reset_layout, "control layout k (a0) reset to the default", nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::store_selection, "selection record into save slot a0, settings written",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::store_layout, "control layout record a0 of controller a1 into the save image",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::builtin_available, "mask of the available built-in records (bit i record i)",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::records_restore, "user records 0-7 restored from the save image", nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::records_write, "user records 0-7 into the save image, written", nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::builtin_selection, "selection record from a built-in (<= 22) or user record",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::menu::value_editor::via::save_groups, "member group table into the save image, written",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::menu::value_editor::via::save_short_names, "the five short names into the save image, written",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::menu::value_editor::via::save_date, "record close: (word)", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::outcomes::load_counters, "outcome counters (block) and history rows from the save image",
                  nullptr),
    TVN2_FAKE_ROW(tvn2::menu::outcomes::store_counters,
                  "outcome counters (block) and history rows into the save, written", nullptr),
    // Section-2 packers that the edited character reaches through the lookup (tests that check the
    // packed bytes register section 2's own).
    TVN2_FAKE_ROW(tvn2::frontend_pack_fields172, "entry table packed: (172 u16, 161-byte area)", nullptr),
    TVN2_FAKE_ROW(tvn2::frontend_unpack_fields172, "entry table unpacked: (172 u16, 161-byte area)", nullptr),
    TVN2_FAKE_ROW(tvn2::frontend_pack_fields50, "fields packed: (50 u16, 19-byte area)", nullptr),
    // Screen, set-up and command steps of the menu's other parts.
    // The post-match step's callees of other menu work.
};

} // namespace

std::span<const FakeRow> menu_fake_table() {
    return rows;
}

} // namespace tvn2_testing
