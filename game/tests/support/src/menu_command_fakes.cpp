#include "tvn2_testing/menu_command_fakes.h"

#include "tvn2/frontend_save.h"
#include "tvn2/guest_abi.h"

#include <array>

namespace tvn2_testing {
namespace {

// A Controller Pak routine: the status the test scripted (0, done, unless scripted) in the save
// routines' status word and in v0.
std::uint32_t pak_status(std::uint8_t* rdram, GuestContext*) {
    const std::uint32_t status = TableFakes::instance().pending_v0().value_or(0);
    tvn2::sw(rdram, tvn2::fesave::result_word, status);
    return status;
}

const std::array rows = {
    // The shell's save and message routines.
    TVN2_FAKE_ROW(0x800F53D8u, "Controller Pak check: (port): status", pak_status),
    TVN2_FAKE_ROW(0x800F67F0u, "settings to the save", nullptr),
    TVN2_FAKE_ROW(0x800F6970u, "settings from the save", nullptr),
    TVN2_FAKE_ROW(0x800F826Cu, "area 1 set-up values: non-zero when one is stored (0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(0x800F8428u, "area 1 restore", nullptr),
    TVN2_FAKE_ROW(0x800F85ACu, "area 1 store", nullptr),
    TVN2_FAKE_ROW(0x800F887Cu, "area 2 set-up values: non-zero when one is stored (0 unless scripted)", nullptr),
    TVN2_FAKE_ROW(0x800F8A38u, "area 2 restore", nullptr),
    TVN2_FAKE_ROW(0x800F8BC0u, "area 2 store", nullptr),
    TVN2_FAKE_ROW(0x800FAB28u, "save-area packer: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x800FAF14u, "roster store: (0: block 5, else block 6)", nullptr),
    TVN2_FAKE_ROW(0x800FB458u, "pak side characters read: (port): status", pak_status),
    TVN2_FAKE_ROW(0x800FB7F0u, "pak side characters written: status", pak_status),
    TVN2_FAKE_ROW(0x800FBBE8u, "pak records 8-15 read: (port): status", pak_status),
    TVN2_FAKE_ROW(0x800FBC9Cu, "pak records 8-15 written: (port): status", pak_status),
    TVN2_FAKE_ROW(0x8010128Cu, "message box: (message code, argument)", nullptr),
    // Command steps of the menu's other parts.
};

} // namespace

std::span<const FakeRow> menu_command_fake_table() {
    return rows;
}

} // namespace tvn2_testing
