// The header nodes of screen 31 on screens built by the real menu init: the launch of each
// command's header from the focused item, the header set of the mode in force, the retire table
// and the reset at the sub-overlay's entry.
#include "support/menu_fixture.h"

#include "tvn2/frontend_shell.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/menu.h"
#include "tvn2/menu_drawers.h"
#include "tvn2/menu_edit_character.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2::menu;
using tvn2_test::NodeSpec;

// SetUp makes this the current screen, and item() places the focused item on it, so a launch that
// takes its start from another screen (-1027 from screen 1, -1098 from screen 9) can be told
// apart.
constexpr std::uint32_t item_screen = 5u;
// Both bytes are non-zero, to show which half of the flags a launch keeps: the high byte 0xAB must
// survive while the low byte 0x0F is replaced.
constexpr std::uint16_t old_flags = 0xAB0Fu;
// Negative, because the style table holds it as one byte (0xFA) and the node's bounce is read as a
// signed halfword. It must arrive as -6, not as 250.
constexpr std::int8_t style_speed = -6;
constexpr std::uint8_t style_step = 9;
// Halfword table of kinds. SetUp fills entry 0x23 only, and the launches 0x426 from kind 0x62A3
// and 0x453 from kind 0x0723 both expect that entry's 0x0671; the low seven bits of either kind
// are 0x23.
constexpr std::uint32_t panel_kinds = tvn2::menu::drawers::value_cell::panels;

// Builds every screen through the real init, then drives two routines: launch() starts a header
// from the focused item and retire() takes headers away again. The tests compare node fields in
// guest memory before and after.
class Headers : public tvn2_test::MenuTest {
protected:
    // The node specs have to be in the tables before init() builds the nodes from them. The values
    // written straight to guest memory come after it.
    void SetUp() override {
        MenuTest::SetUp();
        std::vector<NodeSpec> headers(17);
        for (std::size_t k = 0; k < headers.size(); ++k) {
            // Each header gets a home of its own, for example (107, -27) for header 7, so a header
            // that ends up with another one's home or with a fixed place shows in the comparison.
            headers[k].x = static_cast<std::int16_t>(100 + k); // each header's home
            headers[k].y = static_cast<std::int16_t>(-20 - static_cast<int>(k));
        }
        // Every other screen gets six nodes of scale 0x44. The headers are built without that
        // scale, so finding 0x44 in a launched header shows that it came from the item.
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            if (s != overlay_screen) {
                tables.screen(s, std::vector<NodeSpec>(6, NodeSpec{.scale = 0x44}));
            }
        }
        tables.screen(overlay_screen, headers);
        init();
        empty_character_files(); // command 0x425 shows its member from the asset files
        write_u8(tvn2::menu::motion_style(5), static_cast<std::uint8_t>(style_speed));
        write_u8(tvn2::menu::motion_style(5) + 1, style_step);
        write_u16(tvn2::frontend::shell::current_screen, item_screen);
        // All ones is -1, which stands for no user record. Tests that need a record write its
        // index themselves.
        write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
        write_u16(panel_kinds + 2 * 0x23, 0x0671);
        write_u16(tvn2::frontend::shell::setup_entry_table + setup_entry_bytes * 3,
                  0x2A); // screen 24's entry 3 holds 0x2A
        // Selects entry 3 of the table above. With menu_mode_word 4, command 0x417 must therefore
        // show 0x2A and not the focused item's own value.
        write_u16(tvn2::frontend::shell::menu_member_half, 3);
    }
    std::uint32_t header(std::uint32_t k) const { return node_of(overlay_screen, k); }
    // The focused item of the current screen: node 2 at (12.5, -7.25) with this kind and value.
    std::uint32_t item(std::uint16_t kind, std::uint16_t value = 0, std::int8_t row = 0) {
        // The launch finds its item through the screen's selected index, so node 2 has to be
        // selected as well as filled in.
        write_u16(record(item_screen) + screen::selected, 2);
        const std::uint32_t f = node_of(item_screen, 2);
        write_u16(f + node::kind, kind);
        write_u16(f + node::state, value);
        write_u8(f + node::edited, static_cast<std::uint8_t>(row));
        // Cleared on every call, so a hold left by an earlier case cannot pass for one made by the
        // next launch.
        write_u16(f + node::flags, 0);
        // Both coordinates are exact in binary and differ from every header's home, so a header
        // found here must have been placed at the item.
        tvn2::swf(rdram, f + node::x, 12.5f);
        tvn2::swf(rdram, f + node::y, -7.25f);
        return f;
    }
    // Negative codes are commands of their own and travel as 32-bit two's complement: -1055 is
    // passed as 0xFFFFFBE1.
    void launch(std::int32_t code) { call(func_80166498, {static_cast<std::uint32_t>(code)}); }
    void retire(std::int32_t code) { call(func_80166C34, {static_cast<std::uint32_t>(code)}); }
    // Homes, bounce and the row field can be negative, so they are compared as signed halfwords.
    std::int16_t s16(std::uint32_t a) const { return static_cast<std::int16_t>(read_u16(a)); }
    float f32(std::uint32_t a) const { return tvn2::lwf(rdram, a); }
    // Screen 31's nodes and every screen's focused node, to tell a call that changes nothing.
    std::vector<std::uint8_t> snapshot() const {
        std::vector<std::uint8_t> bytes;
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            // These counts must match the node counts given in SetUp. The loop below also relies
            // on a screen's nodes lying one after another, node_bytes apart.
            const std::uint32_t n = s == overlay_screen ? 17u : 6u;
            for (std::uint32_t a = node_of(s, 0); a < node_of(s, 0) + node_bytes * n; ++a) {
                bytes.push_back(read_u8(a));
            }
        }
        return bytes;
    }
};

TEST_F(Headers, ALaunchedHeaderStartsAtItsItemAndHeadsHomeOrToTheCasesPlace) {
    // A marker and not a coordinate: the checks below turn it into the home SetUp gave the
    // launched header, which is (109, -29) for header 9.
    constexpr std::int16_t home = 0x7FFF; // the header's own home
    struct Case {
        const char* what;
        std::int32_t code;
        std::uint16_t mode;
        std::uint32_t use;    // menu_mode_word
        std::int32_t record;  // user_record_index
        std::uint16_t fk, fv; // the item's kind and value
        std::int8_t row;
        std::uint32_t k;    // the header launched
        std::uint16_t kind; // its kind afterwards
        std::int16_t x, y;  // its destination
        bool held;          // the item held
    };
    // Many rows differ from a neighbour in one input, to pin down what decides the result. 0x40C
    // launches header 1 in mode 0 and header 2 in mode 11; 0x435 gives kind 0x0698 for row 4 and
    // 0x0696 for row 1; 0x44D heads for (-52, -62) except in mode 9, where it goes home.
    const Case cases[] = {
        {"0x401", 0x401, 0, 0, -1, 0x0705, 0, 0, 0, 0x0705, home, home, true},
        {"0x40A", 0x40A, 0, 0, -1, 0x0705, 0, 0, 0, 0x0705, home, home, true},
        {"0x40C", 0x40C, 0, 0, -1, 0x0612, 0, 0, 1, 0x0612, home, home, true},
        {"0x40C mode 11", 0x40C, 11, 0, -1, 0x0612, 0, 0, 2, 0x0612, home, home, true},
        {"0x40D", 0x40D, 0, 0, -1, 0x0705, 0, 0, 9, 0x82FF, home, home, true},
        {"0x411 record", 0x411, 0, 0, 3, 0x0612, 0, 0, 3, 0x0612, 0, -62, true},
        {"0x412 none", 0x412, 0, 0, -1, 0x0612, 0, 0, 3, 0x0612, home, home, true},
        {"0x416", 0x416, 0, 0, -1, 0x0612, 0, 0, 2, 0x0692, home, home, true},
        {"0x417 singles", 0x417, 0, 1, -1, 0x3206, 0x77, 0, 10, 0x8402, home, home, false},
        {"0x417 pairs", 0x417, 0, 2, -1, 0x3207, 0x77, 0, 11, 0x8413, -65, -23, false},
        {"0x417 entry", 0x417, 0, 4, -1, 0x3207, 0x77, 0, 10, 0x8400, -78, -62, false},
        {"0x417 0x81", 0x417, 0, 0x81, -1, 0x3205, 0x77, 0, 10, 0x8415, 26, -75, false},
        {"0x418 member", 0x418, 0, 1, -1, 0x3201, 0, 0, 6, 0x06AE, home, home, false},
        {"0x418 other", 0x418, 0, 1, -1, 0x0700, 0x55, 0, 6, 0x0700, home, home, true},
        {"0x422", 0x422, 0, 0, -1, 0x0700, 0, 0, 8, 0x0700, 52, -75, true},
        {"0x424 entry", 0x424, 0, 4, -1, 0x0700, 0, 0, 8, 0x0700, 0, -62, true},
        {"0x425", 0x425, 0, 1, -1, 0x0700, 0, 0, 8, 0x0700, 52, -75, true},
        {"0x426", 0x426, 0, 0, -1, 0x62A3, 0, 0, 7, 0x0671, 104, -75, true},
        {"0x435 four", 0x435, 0, 0, -1, 0x0700, 2, 4, 7, 0x0698, 104, -75, false},
        {"0x435 one", 0x435, 0, 0, -1, 0x0700, 2, 1, 7, 0x0696, 104, -75, false},
        {"0x43B", 0x43B, 0, 0, -1, 0x623A, 0, 0, 7, 0x06A2, 104, -75, true},
        {"0x44D", 0x44D, 0, 0, -1, 0x0700, 0, 0, 5, 0x0700, -52, -62, true},
        {"0x44D mode 9", 0x44D, 9, 0, -1, 0x0700, 0, 0, 5, 0x0700, home, home, true},
        {"0x453", 0x453, 0, 0, -1, 0x0723, 0, 0, 6, 0x0671, home, home, true},
        {"0x454", 0x454, 0, 0, -1, 0x0610, 0, 3, 1, 0x0693, home, home, false},
        {"0x455", 0x455, 0, 0, -1, 0x0700, 0, 0, 4, 0x0700, -104, -62, true},
        {"0x455 mode 9", 0x455, 9, 0, -1, 0x0700, 0, 0, 4, 0x0700, home, home, true},
        {"-1055", -1055, 0, 0, -1, 0x0700, 0, 0, 6, 0x0700, -65, -75, true},
        {"-1099", -1099, 0, 0, -1, 0x0700, 0, 0, 4, 0x06B2, -104, -62, false},
    };
    for (const Case& c : cases) {
        // Mode, use and record are written for each case because guest memory carries over from
        // one case to the next.
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::frontend::shell::menu_mode_word, c.use);
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(c.record));
        const std::uint32_t f = item(c.fk, c.fv, c.row);
        const std::uint32_t t = header(c.k);
        // The header starts hidden and with stale flags, so the checks cannot pass on what an
        // earlier case left in the same node.
        write_u16(t + node::flags, old_flags);
        write_u8(t + node::alpha, 0);
        launch(c.code);
        EXPECT_EQ(read_u16(t + node::kind), c.kind) << c.what;
        // The low byte is replaced, not merged: 0xAB0F becomes 0xAB50, while merging would give
        // 0xAB5F.
        EXPECT_EQ(read_u16(t + node::flags), (old_flags & 0xFF00u) | 0x50u) << c.what;
        EXPECT_EQ(read_u8(t + node::alpha), 255u) << c.what;
        EXPECT_FLOAT_EQ(f32(t + node::x), 12.5f) << c.what;
        EXPECT_FLOAT_EQ(f32(t + node::y), -7.25f) << c.what;
        EXPECT_EQ(s16(t + node::home_x), c.x == home ? 100 + static_cast<int>(c.k) : c.x) << c.what;
        EXPECT_EQ(s16(t + node::home_y), c.y == home ? -20 - static_cast<int>(c.k) : c.y) << c.what;
        EXPECT_EQ(s16(t + node::bounce), style_speed) << c.what;
        EXPECT_EQ(read_u8(t + node::bounce_step), style_step) << c.what;
        EXPECT_EQ(read_u16(t + node::scale_base), 0x44u) << c.what;
        // The whole halfword is compared: a held item has the off bit and nothing else, and an
        // item that is not held keeps the zero from item().
        EXPECT_EQ(read_u16(f + node::flags), c.held ? node::off : 0u) << c.what;
    }
}

TEST_F(Headers, EachCaseCarriesItsValues) {
    write_u16(tvn2::frontend::shell::mode_half, 0);
    // 0x40D: the value by the item's kind, 5 in mode kind 6.
    const std::pair<std::uint16_t, std::uint16_t> kinds[] = {{0x0703, 0}, {0x0704, 3}, {0x070B, 3}, {0x070C, 1}};
    // The kinds sit on both sides of two changes: from 0x0703 to 0x0704 the value goes from 0 to
    // 3, and from 0x070B to 0x070C it goes from 3 to 1.
    for (const auto& [fk, value] : kinds) {
        item(fk);
        launch(0x40D);
        EXPECT_EQ(read_u16(header(9) + node::state), value) << fk;
    }
    write_u16(tvn2::frontend::shell::mode_half, 6);
    // The item still has kind 0x070C from the loop, which gave 1 in mode 0. The 5 shows that the
    // mode takes precedence over the kind.
    launch(0x40D);
    EXPECT_EQ(read_u16(header(9) + node::state), 5u);
    // 0x417 in the pairs use: node 10 only starts its motion toward (65, -23), node 11 carries
    // the member.
    write_u32(tvn2::frontend::shell::menu_mode_word, 2);
    item(0x3207, 0x77);
    // Seeds for the fields that must stay as they are. The kind and alpha survive, and the flags
    // are merged here (0x0F becomes 0x5F), unlike those of a fully launched header.
    write_u16(header(10) + node::kind, 0x1234);
    write_u16(header(10) + node::flags, 0x0F);
    write_u8(header(10) + node::alpha, 7);
    launch(0x417);
    EXPECT_EQ(read_u16(header(10) + node::kind), 0x1234u);
    EXPECT_EQ(read_u16(header(10) + node::flags), 0x5Fu);
    EXPECT_EQ(read_u8(header(10) + node::alpha), 7u);
    EXPECT_EQ(s16(header(10) + node::home_x), 65);
    EXPECT_EQ(read_u16(header(11) + node::state), 0x77u);
    // 0x417 for an entry: the member of screen 24's set-up entry.
    write_u32(tvn2::frontend::shell::menu_mode_word, 4);
    // The item still carries 0x77, so reading 0x2A proves that the member comes from the set-up
    // entry.
    launch(0x417);
    EXPECT_EQ(read_u16(header(10) + node::state), 0x2Au);
    // 0x435 records the row in the item; -1098 launches the record header from record 2's node.
    const std::uint32_t f = item(0x0700, 2, 1);
    launch(0x435);
    // The row was put in the item's edited byte by item(); the launch copies it into home_x, so
    // that field is no coordinate for this item.
    EXPECT_EQ(s16(f + node::home_x), 1);
    write_u32(tvn2::frontend::shell::user_record_index, 2);
    // Record n is node n of screen 9, although screen 5 is the current one. The x of 44.0 differs
    // from the item's 12.5 and shows which node was used.
    const std::uint32_t r = node_of(9, 2);
    tvn2::swf(rdram, r + node::x, 44.0f);
    write_u16(r + node::flags, 0);
    launch(-1098);
    EXPECT_EQ(read_u16(header(12) + node::kind), 0x8302u);
    EXPECT_FLOAT_EQ(f32(header(12) + node::x), 44.0f);
    EXPECT_EQ(read_u16(r + node::flags), node::off);
    // -1058 holds header 8 and lets the item be drawn again; 24 leaves the set-up's headers.
    write_u16(f + node::flags, 0x0F);
    launch(-1058);
    EXPECT_EQ(read_u16(header(8) + node::flags) & node::off, node::off);
    EXPECT_EQ(read_u16(f + node::flags), 0u);
    write_u16(header(1) + node::flags, 0x3F);
    write_u16(header(9) + node::flags, 0x06);
    // The two seeded headers are treated differently: header 1 loses its whole low nibble (0x3F to
    // 0x30), header 9 only bit 0x02 (0x06 to 0x04).
    launch(24);
    EXPECT_EQ(read_u16(header(0) + node::kind), 0x0600u);
    EXPECT_EQ(read_u8(header(0) + node::alpha), 0u);
    EXPECT_EQ(read_u16(header(1) + node::flags), 0x30u);
    EXPECT_EQ(read_u16(header(9) + node::flags), 0x04u);
}

TEST_F(Headers, CodesWithoutAHeaderChangeNothing) {
    struct Case {
        std::int32_t code;
        std::uint32_t use;
        std::uint16_t fk, fv;
        std::int32_t record;
    };
    // Several rows are near misses of a real launch: 0x435 needs value 2 and gets 1, 0x43B needs
    // kind 0x623A and gets 0x6239, and 0x418 runs with use 2 or with kind 0x3281. Record 40 must
    // be refused because screen 9 has only nodes 0 to 5.
    const Case cases[] = {
        {0x423, 0, 0x0700, 0, -1}, {0x400, 0, 0x0700, 0, -1}, {0x40B, 0, 0x0700, 0, -1}, {0x459, 0, 0x0700, 0, -1},
        {23, 0, 0x0700, 0, -1},    {-1, 0, 0x0700, 0, -1},    {0x418, 2, 0x0700, 0, -1}, {0x418, 1, 0x3281, 0, -1},
        {0x417, 3, 0x3201, 0, -1}, {0x435, 0, 0x0700, 1, -1}, {0x43B, 0, 0x6239, 0, -1}, {-1098, 0, 0x0700, 0, -1},
        {-1098, 0, 0x0700, 0, 40}, // a record past screen 9's nodes
    };
    for (const Case& c : cases) {
        write_u32(tvn2::frontend::shell::menu_mode_word, c.use);
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(c.record));
        item(c.fk, c.fv);
        // Taken after item(), whose own writes would otherwise count as changes.
        const std::vector<std::uint8_t> before = snapshot();
        launch(c.code);
        EXPECT_EQ(snapshot(), before) << c.code;
    }
    // A code that launches a header need not retire one: 0x401 and -1099 both launch in the first
    // test and do nothing here.
    for (const std::int32_t code : {0, 6, 8, 0x401, -1099, 0x459}) {
        const std::vector<std::uint8_t> before = snapshot();
        retire(code);
        EXPECT_EQ(snapshot(), before) << code;
    }
}

TEST_F(Headers, TheHeaderSetFollowsTheModeAndTheFormat) {
    struct Case {
        std::uint16_t mode;
        std::int32_t record;
        std::uint16_t k0, k1, k3, k12; // 0: left as it was
    };
    // The low nibble of the mode chooses header 0 and the bits above it take part in header 1:
    // 0x0024 gives 0x0604 and 0x060B, 0x0087 gives 0x0605 and 0x060E. A record adds headers 3 and
    // 12, but not in mode 11, where record 3 is ignored.
    const Case cases[] = {
        {1, -1, 0x0602, 0, 0, 0},
        {11, 3, 0x0606, 0, 0, 0},
        {6, -1, 0x0600, 0x060D, 0, 0},
        {0x0024, -1, 0x0604, 0x060B, 0, 0},
        {0x0140, 3, 0x0600, 0x060C, 0x0620, 0x8303},
        {0x0042, 2, 0x0600, 0x060C, 0x0621, 0x8302},
        {0x0087, -1, 0x0605, 0x060E, 0, 0},
        {0x0003, -1, 0x060C, 0x060A, 0, 0},
    };
    write_u8(option_cursor, 4);
    for (const Case& c : cases) {
        // 0x1111 marks a header as untouched. All five are seeded again for each mode, so a kind
        // set by the previous case cannot satisfy this one.
        for (const std::uint32_t k : {0u, 1u, 2u, 3u, 12u}) {
            write_u16(header(k) + node::kind, 0x1111);
            write_u16(header(k) + node::flags, 0x000F);
            write_u8(header(k) + node::alpha, 0);
        }
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(c.record));
        launch(22);
        // In these two modes header 0 is the only one shown: header 1 has its kind cleared to 0,
        // and headers 2, 3 and 12 keep the seed.
        const bool only_first = (c.mode & 0xF) == 1 || (c.mode & 0xF) == 11;
        EXPECT_EQ(read_u16(header(0) + node::kind), c.k0) << c.mode;
        EXPECT_EQ(read_u8(header(0) + node::alpha), 255u) << c.mode;
        // Zero and not 0x50, unlike a header launched from an item.
        EXPECT_EQ(read_u16(header(0) + node::flags), 0u) << c.mode;
        EXPECT_EQ(read_u16(header(1) + node::kind), c.k1) << c.mode; // cleared in modes 1 and 11
        EXPECT_EQ(read_u16(header(2) + node::kind), only_first ? 0x1111u : 0x6584u) << c.mode;
        EXPECT_EQ(read_u16(header(3) + node::kind), c.k3 != 0 ? c.k3 : 0x1111u) << c.mode;
        EXPECT_EQ(read_u16(header(12) + node::kind), c.k12 != 0 ? c.k12 : 0x1111u) << c.mode;
        if (c.k12 != 0) {
            EXPECT_EQ(read_u16(header(12) + node::flags), 0u) << c.mode;
            EXPECT_FLOAT_EQ(f32(header(3) + node::x), 0.0f);
            // Compared as bits because -62.4 has no exact float; the stored constant has to be
            // this very one.
            EXPECT_EQ(read_u32(header(3) + node::y), 0xC279999Au); // -62.4 over the record
        }
    }
    // From the mode choice's focus (-1027): the format headers start there, header 0 as it was,
    // and the item is not held.
    write_u16(tvn2::frontend::shell::mode_half, 0x0040);
    write_u32(tvn2::frontend::shell::user_record_index, 0xFFFFFFFFu);
    write_u16(header(0) + node::kind, 0x1111);
    // The source is screen 1's focused node even though screen 5 is current, so both its selection
    // and its position are set here.
    write_u16(record(1) + screen::selected, 3);
    const std::uint32_t s = node_of(1, 3);
    write_u16(s + node::kind, 0x0607);
    write_u16(s + node::flags, 0);
    tvn2::swf(rdram, s + node::x, -30.0f);
    launch(-1027);
    EXPECT_EQ(read_u16(header(0) + node::kind), 0x1111u);
    // Only the start comes from the chosen node. The destination stays each header's own home, so
    // header 2 travels from x -30 to 102.
    for (const std::uint32_t k : {1u, 2u, 3u}) {
        EXPECT_FLOAT_EQ(f32(header(k) + node::x), -30.0f) << k;
        EXPECT_EQ(s16(header(k) + node::home_x), 100 + static_cast<int>(k)) << k;
        EXPECT_EQ(read_u16(header(k) + node::flags), 0x50u) << k;
    }
    // The same kind that mode 0x0140 gave header 1 above; both modes have bit 0x40 set.
    EXPECT_EQ(read_u16(header(1) + node::kind), 0x060Cu);
    EXPECT_EQ(read_u16(s + node::flags), 0u);
}

TEST_F(Headers, RetiringFadesTheHeadersAndRestoresTheItemOfItsScreen) {
    struct Case {
        std::int32_t code;
        std::uint16_t mode;
        std::uint32_t use;
        std::vector<std::uint32_t> faded, held;
        std::int32_t restored; // the screen whose focused node is restored, -1 none
    };
    // A small code usually restores the screen of its own number, while command codes name theirs
    // separately: 0x44D restores screen 10. Negative codes such as -30 and -1101 (minus 0x44D)
    // fade the same header as their positive twin and also hold it. The mode can choose the
    // header: code 4 fades header 1 in mode 0 and header 2 in mode 11.
    const Case cases[] = {
        {1, 0, 0, {0}, {}, 1},
        {2, 0, 0, {2}, {}, 2},
        {3, 0, 0, {9}, {}, 3},
        {4, 0, 0, {1}, {}, 4},
        {4, 11, 0, {2}, {}, 4},
        {5, 0, 0, {3}, {}, 5},
        {7, 4, 0, {9}, {}, -1},
        {7, 6, 0, {}, {}, -1},
        {10, 0, 0, {10}, {}, -1},
        {0x417, 0, 0, {10}, {}, -1},
        {12, 0, 0, {6, 1}, {}, 12},
        {14, 0, 0, {6}, {}, 14},
        {19, 0, 1, {10, 6}, {}, -1},
        {20, 0, 2, {6}, {}, -1},
        {24, 0, 0, {8}, {}, 24},
        {25, 0, 0, {7}, {}, 25},
        {29, 0, 0, {7}, {}, 29},
        {30, 0, 0, {4}, {}, 30},
        {-30, 0, 0, {4}, {4}, 30},
        {0x418, 0, 0, {6}, {}, -1},
        {0x444, 0, 0, {9}, {}, 18},
        {0x44D, 0, 0, {5}, {}, 10},
        {-1101, 0, 0, {5}, {5}, 10},
        {-1062, 0, 0, {7}, {7}, 25},
        {-1058, 0, 0, {11, 8}, {}, -1},
        {-1108, 0, 0, {2, 12, 9, 1}, {}, 12},
        {-1030, 0, 0, {2, 12}, {}, -1},
        {-1027, 0, 0, {1, 2, 12}, {}, -1},
        {-1028, 0, 0, {1, 2, 12}, {}, -1},
    };
    for (const Case& c : cases) {
        write_u16(tvn2::frontend::shell::mode_half, c.mode);
        write_u32(tvn2::frontend::shell::menu_mode_word, c.use);
        for (std::uint32_t k = 0; k < 17; ++k) {
            write_u16(header(k) + node::flags, 0x0050);
        }
        // Every screen gets a focused node with the same flags, so restoring the wrong screen, or
        // more than one, is caught.
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            if (s != overlay_screen) {
                write_u16(record(s) + screen::selected, 1);
                write_u16(node_of(s, 1) + node::flags, 0x004F);
            }
        }
        retire(c.code);
        for (std::uint32_t k = 0; k < 17; ++k) {
            // Built up by OR because a header can be in both lists: for -30, header 4 must carry
            // the fade-out and the off bit together.
            std::uint16_t expect = 0x0050;
            for (const std::uint32_t f : c.faded) {
                expect |= f == k ? node::fade_out : 0;
            }
            for (const std::uint32_t h : c.held) {
                expect |= h == k ? node::off : 0;
            }
            EXPECT_EQ(read_u16(header(k) + node::flags), expect) << c.code << " header " << k;
        }
        for (std::uint32_t s = 0; s < screen_count; ++s) {
            if (s != overlay_screen) {
                // Restoring clears the low nibble only: 0x4F becomes 0x40, and the bit above it
                // stays.
                EXPECT_EQ(read_u16(node_of(s, 1) + node::flags),
                          static_cast<std::int32_t>(s) == c.restored ? 0x0040u : 0x004Fu)
                    << c.code << " screen " << s;
            }
        }
    }
}

TEST_F(Headers, RetireCasesWithEffectsOfTheirOwnAndTheReset) {
    // -1058 puts header 10 back at its member place.
    retire(-1058);
    // The position itself is set, as floats and at once; the bits are compared because -75.4 is
    // not exact.
    EXPECT_EQ(read_u32(header(10) + node::x), 0xC1D00000u); // -26.0
    EXPECT_EQ(read_u32(header(10) + node::y), 0xC296CCCDu); // -75.4
    // -2 hides header 2 at once.
    write_u8(header(2) + node::alpha, 200);
    retire(-2);
    EXPECT_EQ(read_u8(header(2) + node::alpha), 0u);
    EXPECT_NE(read_u16(header(2) + node::flags) & node::fade_out, 0u);
    // 28 marks screen 28's focused node as having no row.
    write_u16(record(28) + screen::selected, 4);
    retire(28);
    // This is the field in which 0x435 stores an item's row, so -1 cannot be mistaken for row 0.
    EXPECT_EQ(s16(node_of(28, 4) + node::home_x), -1);
    // 9 restores the current record's node of screen 9, not its focused one; no record, no node.
    write_u16(record(9) + screen::selected, 1);
    for (const std::int32_t record : {3, -1}) {
        for (std::uint32_t k = 0; k < 6; ++k) {
            write_u16(node_of(9, k) + node::flags, 0x000F);
        }
        write_u32(tvn2::frontend::shell::user_record_index, static_cast<std::uint32_t>(record));
        retire(9);
        for (std::uint32_t k = 0; k < 6; ++k) {
            EXPECT_EQ(read_u16(node_of(9, k) + node::flags), record == 3 && k == 3 ? 0u : 0x000Fu) << record << k;
        }
        EXPECT_NE(read_u16(header(4) + node::flags) & node::fade_out, 0u);
        EXPECT_NE(read_u16(header(12) + node::flags) & node::fade_out, 0u);
    }
    // -1 fades all sixteen headers; the reset does too and hides the cursor.
    for (const NativeFunction fn : {func_80166C34, func_80165EF0}) {
        for (std::uint32_t k = 0; k < 17; ++k) {
            write_u16(header(k) + node::flags, 0x0050);
        }
        // Made visible before each call. Node 16 is the cursor: neither routine may change its
        // flags, and only the reset brings its alpha to 0.
        write_u8(header(16) + node::alpha, 255);
        call(fn, {0xFFFFFFFFu});
        for (std::uint32_t k = 0; k < 16; ++k) {
            EXPECT_EQ(read_u16(header(k) + node::flags), 0x0052u) << k;
        }
        EXPECT_EQ(read_u16(header(16) + node::flags), 0x0050u);
        EXPECT_EQ(read_u8(header(16) + node::alpha), fn == func_80165EF0 ? 0u : 255u);
    }
}

} // namespace
