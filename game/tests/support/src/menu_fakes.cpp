#include "tvn2_testing/menu_fakes.h"

#include "tvn2/guest_abi.h"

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
    TVN2_FAKE_ROW(0x800164FCu, "music step", nullptr),
    // Section-2 save routines the set-up steps reach.
    TVN2_FAKE_ROW(0x800F461Cu, "control layout k (a0) reset to the default", nullptr),
    TVN2_FAKE_ROW(0x800F7834u, "selection record into save slot a0, settings written", nullptr),
    TVN2_FAKE_ROW(0x800F8E90u, "control layout record a0 of controller a1 into the save image", nullptr),
    TVN2_FAKE_ROW(0x800F7B0Cu, "mask of the available built-in records (bit i record i)", nullptr),
    TVN2_FAKE_ROW(0x800F8110u, "user records 0-7 restored from the save image", nullptr),
    TVN2_FAKE_ROW(0x800F8144u, "user records 0-7 into the save image, written", nullptr),
    TVN2_FAKE_ROW(0x800F459Cu, "selection record from a built-in (<= 22) or user record", nullptr),
    TVN2_FAKE_ROW(0x800F6F9Cu, "member group table into the save image, written", nullptr),
    TVN2_FAKE_ROW(0x800F6B7Cu, "the five short names into the save image, written", nullptr),
    TVN2_FAKE_ROW(0x800F677Cu, "record close: (word)", nullptr),
    TVN2_FAKE_ROW(0x800FB190u, "outcome counters (block) and history rows from the save image", nullptr),
    TVN2_FAKE_ROW(0x800FB324u, "outcome counters (block) and history rows into the save, written", nullptr),
    // Section-2 packers that the edited character reaches through the lookup (tests that check the
    // packed bytes register section 2's own).
    TVN2_FAKE_ROW(0x800FE188u, "entry table packed: (172 u16, 161-byte area)", nullptr),
    TVN2_FAKE_ROW(0x800FE224u, "entry table unpacked: (172 u16, 161-byte area)", nullptr),
    TVN2_FAKE_ROW(0x800FE33Cu, "fields packed: (50 u16, 19-byte area)", nullptr),
    // Screen, set-up and command steps of the menu's other parts.
    // The post-match step's callees of other menu work.
};

} // namespace

std::span<const FakeRow> menu_fake_table() {
    return rows;
}

} // namespace tvn2_testing
