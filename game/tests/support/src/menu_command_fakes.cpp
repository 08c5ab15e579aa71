/*
 * Supplies the table of routines that the menu commands call, with simple results in place of
 * their real work. Rows with a null contract write no guest memory and return the scripted v0, or
 * 0. The Controller Pak rows share one contract that also stores the status in memory. The table
 * does nothing until it is installed through TableFakes, whose handler provides the scripted
 * value.
 */
#include "tvn2_testing/menu_command_fakes.h"

#include "tvn2/frontend_save.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu_commands.h"

#include <array>

namespace tvn2_testing {
namespace {

// A Controller Pak routine: the status the test scripted (0, done, unless scripted) in the save
// routines' status word and in v0.
std::uint32_t pak_status(std::uint8_t* rdram, GuestContext*) {
    // pending_v0 holds a value only while TableFakes is handling the call, so this function works
    // only as a contract in its table. Scripting 5 puts 5 both in the status word and in v0, so a
    // caller sees the same status whichever of the two it reads.
    const std::uint32_t status = TableFakes::instance().pending_v0().value_or(0);
    tvn2::sw(rdram, tvn2::fesave::result_word, status);
    return status;
}

// A new pak routine that reports through the status word needs pak_status here. With nullptr a
// scripted status would reach v0 alone, and the word would keep the status of an earlier call.
const std::array rows = {
    // The shell's save and message routines.
    TVN2_FAKE_ROW(tvn2::fesave::routine::pak_check, "Controller Pak check: (port): status", pak_status),
    TVN2_FAKE_ROW(tvn2::menu::commands::settings_store, "settings to the save", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::settings_load, "settings from the save", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area1_values,
                  "area 1 set-up values: non-zero when one is stored (0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area1_restore, "area 1 restore", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area1_store, "area 1 store", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area2_values,
                  "area 2 set-up values: non-zero when one is stored (0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area2_restore, "area 2 restore", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::area2_store, "area 2 store", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::save_area_pack, "save-area packer: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(tvn2::menu::commands::roster_store, "roster store: (0: block 5, else block 6)", nullptr),
    TVN2_FAKE_ROW(tvn2::fesave::routine::pak_characters_read, "pak side characters read: (port): status", pak_status),
    TVN2_FAKE_ROW(tvn2::fesave::routine::pak_characters_write, "pak side characters written: status", pak_status),
    TVN2_FAKE_ROW(tvn2::fesave::routine::pak_records_read, "pak records 8-15 read: (port): status", pak_status),
    TVN2_FAKE_ROW(tvn2::fesave::routine::pak_records_write, "pak records 8-15 written: (port): status", pak_status),
    TVN2_FAKE_ROW(tvn2::menu::commands::open_message, "message box: (message code, argument)", nullptr),
    // Command steps of the menu's other parts.
};

} // namespace

// The span points at an array with static storage, so it stays valid for the whole run.
std::span<const FakeRow> menu_command_fake_table() {
    return rows;
}

} // namespace tvn2_testing
