#include "tvn2_testing/menu_fakes.h"

#include "tvn2/guest_abi.h"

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
// Nothing happened: v0 = -1.
std::uint32_t none(std::uint8_t*, GuestContext*) {
    return 0xFFFFFFFFu;
}
std::uint32_t name_cursor(std::uint8_t*, GuestContext*) {
    return fake_name_cursor;
}

// The drawers append nothing unless a test gives them an effect through a script of its own.
const std::array rows = {
    // The music step, which the shell's state dispatcher reaches through the function lookup.
    TVN2_FAKE_ROW(0x800164FCu, "music step", nullptr),
    // Screen, set-up and command steps of the menu's other parts.
    TVN2_FAKE_ROW(0x80149C04u, "enter hook of screen 17", nullptr),
    TVN2_FAKE_ROW(0x8014A234u, "input step of screen 17 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8014A348u, "START step of screen 17", nullptr),
    TVN2_FAKE_ROW(0x8014A4D8u, "enter hook of screen 16", nullptr),
    TVN2_FAKE_ROW(0x8014A55Cu, "input step of screen 16 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8014AE10u, "input step of screen 18 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8014AFBCu, "fill 18: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x8014B3C0u, "setup refill: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x8014C4A0u, "attract: (byte): next byte", first_argument),
    TVN2_FAKE_ROW(0x8014C81Cu, "slot fill: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x8014CD98u, "late step of screen 33", nullptr),
    TVN2_FAKE_ROW(0x8014CFF0u, "random pick: member accepted (0 rejects)", accept),
    TVN2_FAKE_ROW(0x8014D030u, "random pick: member usable (0 rejects)", accept),
    TVN2_FAKE_ROW(0x8014D0E0u, "name record can take a member", accept),
    TVN2_FAKE_ROW(0x8014E0F4u, "outcome step: (v)", nullptr),
    TVN2_FAKE_ROW(0x8014E994u, "outcome value of the last match", nullptr),
    TVN2_FAKE_ROW(0x8014EAD8u, "start check: non-zero when the match cannot start", nullptr),
    TVN2_FAKE_ROW(0x8014FE88u, "elimination screen: (v): screen id", nullptr),
    TVN2_FAKE_ROW(0x8014D1E4u, "cursor of the name screen for a record and member", name_cursor),
    TVN2_FAKE_ROW(0x8014D5E8u, "member screen: (19 or 20)", nullptr),
    TVN2_FAKE_ROW(0x8014D830u, "start members", nullptr),
    TVN2_FAKE_ROW(0x8014DC70u, "member step (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8014DE8Cu, "start other", nullptr),
    TVN2_FAKE_ROW(0x801504B4u, "list commands (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015137Cu, "input step of screen 12 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80151B10u, "enter hook of screen 12", nullptr),
    TVN2_FAKE_ROW(0x80151DCCu, "series screen (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80155710u, "series step: (word | 0x40)", nullptr),
    TVN2_FAKE_ROW(0x801577C4u, "look-up row of the first participant's glyph: row address, 0 none", nullptr),
    TVN2_FAKE_ROW(0x80157A34u, "sub menu: (a0-a3, sp+16): screen id", nullptr),
    TVN2_FAKE_ROW(0x80158FBCu, "series results: (v, 0 or -1): screen id", nullptr),
    TVN2_FAKE_ROW(0x80159678u, "resume 45", nullptr),
    TVN2_FAKE_ROW(0x80159874u, "list screens (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015ACE0u, "list 10 state (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015AD70u, "list 10 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015B7E8u, "mode 10 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015BC60u, "enter hook of screen 11", nullptr),
    TVN2_FAKE_ROW(0x8015BCFCu, "input step of screen 11 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015BF60u, "count byte of a 4-byte table entry", nullptr),
    TVN2_FAKE_ROW(0x8015BF78u, "slider level: (kind): byte 1 of its 4-byte table entry", nullptr),
    TVN2_FAKE_ROW(0x8015BF90u, "music flags: (word): flags byte", nullptr),
    TVN2_FAKE_ROW(0x8015C5D4u, "list cell text: the cursor cell's text, 0 none", nullptr),
    TVN2_FAKE_ROW(0x8015D8C4u, "input step of screen 23 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015F380u, "input step of screen 21 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015F544u, "member state: negative, zero or positive", nullptr),
    TVN2_FAKE_ROW(0x8015EEBCu, "member resume: (slot answer): screen id", nullptr),
    TVN2_FAKE_ROW(0x8015EFA8u, "other resume: (slot answer): screen id", nullptr),
    TVN2_FAKE_ROW(0x8015F9CCu, "turn member: (-1, 0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x8015FAF0u, "choice grid set-up of screen 15", nullptr),
    TVN2_FAKE_ROW(0x8015FB70u, "next pick: (previous index): screen id (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8015FE50u, "leave step of screen 24", nullptr),
    TVN2_FAKE_ROW(0x8015FEE0u, "member pick (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80160844u, "sound check: (0 or 1)", nullptr),
    TVN2_FAKE_ROW(0x801608E4u, "leave step of screen 25", nullptr),
    TVN2_FAKE_ROW(0x80160A48u, "input step of screen 25 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80160C94u, "sub screen: (code): result code (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80161264u, "late step of screen 26", nullptr),
    TVN2_FAKE_ROW(0x80161464u, "enter hook of screen 24", nullptr),
    TVN2_FAKE_ROW(0x80161564u, "B step of screen 26", nullptr),
    TVN2_FAKE_ROW(0x8016179Cu, "enter hook of screen 26", nullptr),
    TVN2_FAKE_ROW(0x80161B88u, "command step 0x429", nullptr),
    TVN2_FAKE_ROW(0x80162124u, "prompt answer", nullptr),
    TVN2_FAKE_ROW(0x801624E8u, "command step 0x42C", nullptr),
    TVN2_FAKE_ROW(0x80162A24u, "stay 42d", nullptr),
    TVN2_FAKE_ROW(0x80162BD0u, "input step of screen 26 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x8016309Cu, "command step 0x42E", nullptr),
    TVN2_FAKE_ROW(0x801634F4u, "enter hook of screen 27", nullptr),
    TVN2_FAKE_ROW(0x80163870u, "command step 0x430", nullptr),
    TVN2_FAKE_ROW(0x80164288u, "input step of screen 27 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x801645B8u, "state 79", nullptr),
    TVN2_FAKE_ROW(0x80164914u, "enter hook of screen 28", nullptr),
    TVN2_FAKE_ROW(0x80164A14u, "input step of screen 28 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80164CCCu, "command step 0x436", nullptr),
    TVN2_FAKE_ROW(0x80165838u, "enter hook of screen 29", nullptr),
    TVN2_FAKE_ROW(0x80165920u, "command step 0x43B (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80165C58u, "input step of screen 29 (v0 -1 unless scripted)", none),
    TVN2_FAKE_ROW(0x80165EE0u, "screen 32 state: (state)", nullptr),
    TVN2_FAKE_ROW(0x80165EF0u, "overlay reset: screen 31's first 16 nodes", nullptr),
    TVN2_FAKE_ROW(0x80165F30u, "presentation: (ScreenInfoTable byte +5)", nullptr),
    TVN2_FAKE_ROW(0x80166C34u, "update values: (selector, node)", nullptr),
    TVN2_FAKE_ROW(0x80166498u, "screen music step: (22)", nullptr),
    TVN2_FAKE_ROW(0x801671FCu, "mirror node: (node, 0 = nothing)", nullptr),
    TVN2_FAKE_ROW(0x8016777Cu, "row action: (node, row, code)", nullptr),
    // The post-match step's callees of other menu work.
    TVN2_FAKE_ROW(0x8015821Cu, "next match due: (byte): non-zero starts it", nullptr),
    TVN2_FAKE_ROW(0x80168110u, "league points (the dispatcher's score recount)", nullptr),
    TVN2_FAKE_ROW(0x801687BCu, "league settled: non-zero", nullptr),
    TVN2_FAKE_ROW(0x80168D40u, "bracket lines: (cursor word, vertex cursor word, PairingState)", nullptr),
    TVN2_FAKE_ROW(0x8016A0BCu, "marker points: (buffer, pairing, case) fills four s16", nullptr),
};

} // namespace

std::span<const FakeRow> menu_fake_table() {
    return rows;
}

} // namespace tvn2_testing
