#include "tvn2_testing/menu_fakes.h"

#include <array>

namespace tvn2_testing {
namespace {

// Accepts: v0 = 1.
std::uint32_t accept(std::uint8_t*, GuestContext*) {
    return 1;
}
// v0 = a0.
std::uint32_t first_argument(std::uint8_t*, GuestContext* ctx) {
    return static_cast<std::uint32_t>(ctx->r4);
}
// v0 = a1.
std::uint32_t second_argument(std::uint8_t*, GuestContext* ctx) {
    return static_cast<std::uint32_t>(ctx->r5);
}
std::uint32_t name_cursor(std::uint8_t*, GuestContext*) {
    return fake_name_cursor;
}

// The drawers append nothing unless a test gives them an effect through a script of its own.
const std::array rows = {
    // Section 2: save areas, camera path and list tables.
    TVN2_FAKE_ROW(0x800F2F80u, "camera path start", nullptr),
    TVN2_FAKE_ROW(0x800F3594u, "camera path move (0 idle, -1 moving)", nullptr),
    TVN2_FAKE_ROW(0x800F8110u, "restore the 1184-byte records block", nullptr),
    TVN2_FAKE_ROW(0x800FDF20u, "pair text of a source entry (0: none)", nullptr),
    // Later menu work.
    TVN2_FAKE_ROW(0x8011CFFCu, "menu start", nullptr),
    TVN2_FAKE_ROW(0x80124810u, "screen logic", nullptr),
    TVN2_FAKE_ROW(0x801265B0u, "joined glyph texts: v0 = text A", first_argument),
    TVN2_FAKE_ROW(0x80128230u, "layer scene node: v0 = the screen nodes' first", second_argument),
    TVN2_FAKE_ROW(0x8012AB68u, "fade layer", nullptr),
    TVN2_FAKE_ROW(0x8012B514u, "frame layer lists", nullptr),
    // Node drawers.
    TVN2_FAKE_ROW(0x8012EF90u, "drawer 0x09", nullptr),
    TVN2_FAKE_ROW(0x8012F51Cu, "drawer 0x32", nullptr),
    TVN2_FAKE_ROW(0x8012FB1Cu, "drawer 0x21", nullptr),
    TVN2_FAKE_ROW(0x8012FBE4u, "drawer 0x24", nullptr),
    TVN2_FAKE_ROW(0x80130128u, "drawer 0x73", nullptr),
    TVN2_FAKE_ROW(0x801308E8u, "drawer 0x74", nullptr),
    TVN2_FAKE_ROW(0x80130BF4u, "drawer 0x75", nullptr),
    TVN2_FAKE_ROW(0x80131030u, "drawer 0x79", nullptr),
    TVN2_FAKE_ROW(0x801318C0u, "drawer 0x78", nullptr),
    TVN2_FAKE_ROW(0x801318FCu, "drawer 0x7A", nullptr),
    TVN2_FAKE_ROW(0x80132308u, "drawer 0x7B", nullptr),
    TVN2_FAKE_ROW(0x8013242Cu, "drawer 0x83", nullptr),
    TVN2_FAKE_ROW(0x801325C0u, "drawer 0x84", nullptr),
    TVN2_FAKE_ROW(0x80132B24u, "drawer 0x31", nullptr),
    TVN2_FAKE_ROW(0x80132B68u, "drawer 0x33", nullptr),
    TVN2_FAKE_ROW(0x80132C78u, "drawer 0x34", nullptr),
    TVN2_FAKE_ROW(0x80132D9Cu, "drawer 0x7C (a2 = the node)", nullptr),
    TVN2_FAKE_ROW(0x8013394Cu, "drawer 0x7D", nullptr),
    TVN2_FAKE_ROW(0x801344E8u, "drawer 0x64", nullptr),
    TVN2_FAKE_ROW(0x80134E94u, "text drawer (a2 points, a3 and sp+16 text, sp+20 highlight)", nullptr),
    TVN2_FAKE_ROW(0x801351ECu, "drawer 0x06", nullptr),
    TVN2_FAKE_ROW(0x80135694u, "drawer 0x62 (ends its list)", nullptr),
    TVN2_FAKE_ROW(0x80135CFCu, "drawer 0x65 (ends its list)", nullptr),
    TVN2_FAKE_ROW(0x80136540u, "drawer 0x13", nullptr),
    TVN2_FAKE_ROW(0x80136B90u, "drawer 0x10", nullptr),
    TVN2_FAKE_ROW(0x80137174u, "drawer 0x14", nullptr),
    TVN2_FAKE_ROW(0x8013772Cu, "drawer 0x15", nullptr),
    TVN2_FAKE_ROW(0x80137E64u, "drawer 0x12", nullptr),
    TVN2_FAKE_ROW(0x80138288u, "drawer 0x11", nullptr),
    TVN2_FAKE_ROW(0x80138D28u, "drawer 0x66", nullptr),
    TVN2_FAKE_ROW(0x80138ED0u, "drawer 0x67", nullptr),
    TVN2_FAKE_ROW(0x8013A278u, "drawer 0x51", nullptr),
    TVN2_FAKE_ROW(0x8013B540u, "drawer 0x54", nullptr),
    TVN2_FAKE_ROW(0x8013B9B4u, "drawer 0x55", nullptr),
    TVN2_FAKE_ROW(0x8013BE18u, "drawer 0x57", nullptr),
    TVN2_FAKE_ROW(0x8013D0CCu, "drawer 0x58-0x5B", nullptr),
    TVN2_FAKE_ROW(0x8013DBA8u, "drawer 0x5C (ends its list)", nullptr),
    TVN2_FAKE_ROW(0x8013DEC8u, "drawer 0x82", nullptr),
    TVN2_FAKE_ROW(0x8013EC84u, "drawer 0x07", nullptr),
    TVN2_FAKE_ROW(0x8013F368u, "drawer 0x6A", nullptr),
    TVN2_FAKE_ROW(0x8013FE10u, "drawer 0x68", nullptr),
    TVN2_FAKE_ROW(0x801414E4u, "drawer 0x69 and 0x6C", nullptr),
    TVN2_FAKE_ROW(0x80142544u, "drawer 0x6D", nullptr),
    TVN2_FAKE_ROW(0x80142654u, "drawer 0x6B", nullptr),
    TVN2_FAKE_ROW(0x80142848u, "drawer 0x0B", nullptr),
    // Set-up steps of the member pages.
    TVN2_FAKE_ROW(0x8014CFF0u, "random pick: member accepted (0 rejects)", accept),
    TVN2_FAKE_ROW(0x8014D030u, "random pick: member usable (0 rejects)", accept),
    TVN2_FAKE_ROW(0x8014D0E0u, "name record can take a member", accept),
    TVN2_FAKE_ROW(0x8014D1E4u, "cursor of the name screen for a record and member", name_cursor),
    TVN2_FAKE_ROW(0x8015BF60u, "count byte of a 4-byte table entry", nullptr),
};

} // namespace

std::span<const FakeRow> menu_fake_table() {
    return rows;
}

} // namespace tvn2_testing
