// The menu's backdrops and layers: the tiled backdrop with its wipe, word for word; the kind map
// and the cross-fade's levels over the frames of a change; the overlay layer's fade bands, shade,
// display groups (countdown, shown mark, release), panel and effect layer; the backdrop layers.
#include "support/menu_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_dl.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/mode_loop.h"
#include "tvn2/scene.h"
#include "tvn2/text.h"
#include "tvn2_testing/display_list.h"

#include "quorix/sections.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::menu::display;
using tvn2_testing::DlCommand;

constexpr std::uint32_t cursor = 0x80600000u;
constexpr std::uint32_t list = 0x80601000u;
constexpr std::uint32_t files = 0x80680000u; // asset file b's tile i at files + 0x10000 b + 0x400 i

// First asset file of backdrop b in the synthetic table.
std::uint32_t first_file(std::uint32_t b) {
    return 100u + 40u * b;
}
std::uint32_t tile_file(std::uint32_t b, std::uint32_t i) {
    return files + 0x10000u * b + 0x400u * i;
}

class MenuLayers : public tvn2_test::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        write_u32(cursor, list);
        next_entry_ = 0;
    }
    std::vector<DlCommand> appended() const { return tvn2_testing::decode_list(rdram, list, read_u32(cursor)); }
    void reset_list() { write_u32(cursor, list); }

    // Backdrop b's table entry and its 40 tile files held by the resource cache (tiles in
    // `missing` are not).
    void backdrop(std::uint32_t b, std::initializer_list<std::uint32_t> missing = {}) {
        write_u16(backdrop_assets + 2 * b, static_cast<std::uint16_t>(first_file(b)));
        for (std::uint32_t i = 0; i < backdrop_tiles; ++i) {
            if (std::find(missing.begin(), missing.end(), i) != missing.end()) {
                continue;
            }
            const std::uint32_t e = frontend::resource_cache + frontend::resource_entry_bytes * next_entry_++;
            write_u32(e + frontend::resource_entry::key, first_file(b) + i);
            write_u32(e + frontend::resource_entry::address, tile_file(b, i));
            write_u32(e + frontend::resource_entry::countdown, 2);
            write_u32(e + frontend::resource_entry::flags, 0);
        }
    }
    void draw(std::uint32_t b, std::int32_t level, std::uint32_t direction) {
        call(func_8012AE40, {cursor, b, static_cast<std::uint32_t>(level), direction});
    }

    std::uint32_t next_entry_ = 0;
};

// One drawn backdrop as the list shows it: which one (by its palette) and the alpha of each tile
// (0 = not drawn).
struct Drawn {
    std::uint32_t backdrop = 0;
    std::vector<std::uint32_t> alpha = std::vector<std::uint32_t>(40, 0);
    bool operator==(const Drawn&) const = default;
};

// The backdrops of a list, in order: each header's palette names the backdrop; each tile is
// found by its texel address.
std::vector<Drawn> backdrops_of(const std::vector<DlCommand>& l) {
    std::vector<Drawn> out;
    for (std::size_t k = 0; k < l.size(); ++k) {
        if (l[k].w0 == 0xFD100000u) {
            Drawn d;
            d.backdrop = ((l[k].w1 | guestos::rdram_base_vram) - files) / 0x10000u;
            out.push_back(d);
        } else if (l[k].w0 == 0xFD500000u && !out.empty() && k > 0) {
            const std::uint32_t a = (l[k].w1 | guestos::rdram_base_vram) - files - 0x10000u * out.back().backdrop;
            const std::uint32_t i = a == 32 ? 0 : a / 0x400u;
            out.back().alpha.at(i) = l[k - 1].w1;
        }
    }
    return out;
}

TEST_F(MenuLayers, ABackdropAtLevelZeroEmitsItsHeaderAndWithoutItsFirstFileNothing) {
    backdrop(2);
    draw(2, 0, 0);
    const std::uint32_t palette = tile_file(2, 0) ^ guestos::rdram_base_vram;
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xDE000000u, 0x00105668u},
                                                  {0xDE000000u, 0x0016B160u},
                                                  {0xFD100000u, palette},
                                                  {0xE8000000u, 0},
                                                  {0xF5000100u, 0x07000000u},
                                                  {0xE6000000u, 0},
                                                  {0xF0000000u, 0x0703C000u},
                                                  {0xE7000000u, 0}}));
    reset_list();
    backdrop(3, {0});
    draw(3, 1023, 0);
    EXPECT_TRUE(appended().empty());
    EXPECT_EQ(read_u32(cursor), list);
}

TEST_F(MenuLayers, EachTileIsFourteenCommandsOverItsOwnNinetySixByThirtyRectangle) {
    backdrop(1);
    draw(1, 1023, 0);
    const std::vector<DlCommand> l = appended();
    ASSERT_EQ(l.size(), 8u + 14u * 40u);
    for (std::uint32_t i = 0; i < 40; ++i) {
        const std::uint32_t r = i / 5, c = i % 5;
        const DlCommand* t = &l[8 + 14 * i];
        const std::uint32_t texels = i == 0 ? tile_file(1, 0) + 32 : tile_file(1, i);
        EXPECT_EQ(t[0], (DlCommand{0xFA000000u, 255})) << i;
        EXPECT_EQ(t[1], (DlCommand{0xFD500000u, texels ^ guestos::rdram_base_vram})) << i;
        EXPECT_EQ(t[2], (DlCommand{0xF5500000u, 0x07000000u}));
        EXPECT_EQ(t[4], (DlCommand{0xF3000000u, 0x071DF200u}));
        EXPECT_EQ(t[6], (DlCommand{0xF5400800u, 0}));
        EXPECT_EQ(t[7], (DlCommand{0xF2000000u, 0x000FC074u}));
        const std::uint32_t x0 = 96 * c * 4, x1 = 96 * (c + 1) * 4, y0 = 30 * r * 4, y1 = 30 * (r + 1) * 4;
        EXPECT_EQ(t[8], (DlCommand{0x02180000u, x0 << 16 | y0})) << i;
        EXPECT_EQ(t[9], (DlCommand{0x02180002u, x1 << 16 | y0})) << i;
        EXPECT_EQ(t[10], (DlCommand{0x02180004u, x0 << 16 | y1})) << i;
        EXPECT_EQ(t[11], (DlCommand{0x02180006u, x1 << 16 | y1})) << i;
        EXPECT_EQ(t[12], (DlCommand{0x07000206u, 0x00000604u}));
        EXPECT_EQ(t[13].opcode(), 0xE7);
    }
}

TEST_F(MenuLayers, TheWipeDelaysEachTileByRowAndColumnInBothDirections) {
    backdrop(4, {7});
    struct Case {
        std::int32_t level;
        std::uint32_t direction;
        std::uint32_t tile;
        std::uint32_t alpha; // 0: not drawn
    };
    const Case cases[] = {
        {100, 0, 0, 100}, {100, 0, 1, 87},   {100, 0, 5, 75},   {100, 0, 39, 0},   {13, 0, 1, 0},
        {14, 0, 1, 1},    {400, 0, 39, 173}, {600, 0, 39, 255}, {1023, 1, 0, 255}, {1023, 1, 1, 255},
        {768, 1, 0, 0},   {768, 1, 39, 227}, {1023, 0, 7, 0}, // tile 7's file is missing
    };
    for (const Case& k : cases) {
        reset_list();
        draw(4, k.level, k.direction);
        const std::vector<Drawn> d = backdrops_of(appended());
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].alpha[k.tile], k.alpha)
            << "level " << k.level << " direction " << k.direction << " tile " << k.tile;
    }
}

// A backdrop that does not fit in what is left of the menu's display-list half is dropped; the
// cross-fade's closing call still goes in.
TEST_F(MenuLayers, ABackdropThatDoesNotFitTheFramesHalfIsLeftOut) {
    namespace m = tvn2::menu;
    backdrop(3);
    constexpr std::uint32_t block = 0x80700000u;
    write_u32(m::dl_block_word, block);
    write_u32(m::half_in_use, 1);
    const std::uint32_t near_end = block + 2 * m::dl_half_bytes - 0x200;
    write_u32(cursor, near_end);
    draw(3, 1023, 0);
    EXPECT_EQ(read_u32(cursor), near_end);
    write_u32(current_kind, 1);
    call(func_8012B1E4, {cursor, 1});
    EXPECT_EQ(read_u32(cursor), near_end + 8);
    // With room in the half it is drawn.
    write_u32(cursor, block + m::dl_half_bytes);
    draw(3, 1023, 0);
    EXPECT_EQ(read_u32(cursor), block + m::dl_half_bytes + 8 * (8 + 14 * 40));
}

// A busy screen whose nodes leave less than a backdrop's room still gets its backdrop: the nodes
// leave room for what the layers draw this frame.
TEST_F(MenuLayers, ABusyScreenKeepsItsBackdrop) {
    static std::uint32_t per_node = 0;
    static constexpr tvn2_testing::FakeContract drawer = [](std::uint8_t* rdram, GuestContext* ctx) {
        frontend::DlCursor dl(rdram, static_cast<std::uint32_t>(ctx->r4));
        for (std::uint32_t k = 0; k < per_node; k += 8) {
            dl.pipe_sync();
        }
        dl.store();
        return 0u;
    };
    for (const std::uint32_t bytes : {0x400u, 0x600u, 0x700u, 0x7C0u}) {
        SCOPED_TRACE(bytes);
        restart();
        next_entry_ = 0;
        per_node = bytes;
        const tvn2_testing::FakeRow row = TVN2_FAKE_ROW(0x80136B90u, "busy drawer", drawer); // func_80136B90
        fakes().install({&row, 1});
        tables.shape(0, {{0, 0}});
        tables.screen(0, std::vector<tvn2_test::NodeSpec>(40, tvn2_test::NodeSpec{.kind = 0x1000}));
        init();
        backdrop(1);
        write_u32(requested_kind, 2); // backdrop 1, shown
        write_u32(current_kind, 2);
        step();
        const std::vector<Drawn> drawn = backdrops_of(half_list());
        ASSERT_EQ(drawn.size(), 1u);
        EXPECT_EQ(drawn[0].backdrop, 1u);
        EXPECT_EQ(read_u32(read_u32(node_of(0, 39) + menu::node::slot) + scene_node::display_list),
                  menu::undrawn_model); // the nodes gave way
        exit();
    }
}

// The kind map, read through the second layer's backdrop, which follows the negated kind.
TEST_F(MenuLayers, KindsMapToTheirBackdropsAndKindsOutsideTheMapToNone) {
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        {-21, 4}, {-20, 0}, {-19, 2}, {-17, 3}, {-16, 5}, {-13, 0}, {-10, 3}, {-8, 0}, {-6, 6},  {-3, 0},
        {0, 0},   {1, 3},   {2, 1},   {3, 6},   {4, 0},   {5, 6},   {7, 3},   {8, 5},  {9, 3},   {11, 7},
        {12, 7},  {14, 8},  {15, 5},  {16, 0},  {18, 2},  {19, 0},  {20, 4},  {21, 0}, {-22, 0},
    };
    for (const auto& [kind, b] : cases) {
        write_u32(current_kind, static_cast<std::uint32_t>(-kind));
        call(func_8012B1E4, {cursor, static_cast<std::uint32_t>(-kind)});
        EXPECT_EQ(read_u32(second_backdrop), b) << "kind " << kind;
    }
}

TEST_F(MenuLayers, AChangeRunsItsAcceleratingLevelsAndCompletesOnTheSeventeenthFrame) {
    backdrop(3); // kind 1
    backdrop(1); // kind 2
    write_u32(current_kind, 1);
    std::vector<std::uint32_t> levels;
    std::vector<std::vector<Drawn>> frames;
    for (int f = 0; f < 18; ++f) {
        reset_list();
        call(func_8012B1E4, {cursor, 2});
        levels.push_back(read_u32(crossfade_level));
        frames.push_back(backdrops_of(appended()));
        EXPECT_EQ(appended().back(), (DlCommand{0xDE000000u, tvn2::frontend::stage::empty_scene_list}));
    }
    const std::vector<std::uint32_t> expected = {128, 127, 125, 122, 118, 113, 107, 100, 92,
                                                 83,  73,  62,  50,  37,  23,  8,   0,   0};
    EXPECT_EQ(levels, expected);
    EXPECT_EQ(read_u32(current_kind), 2u);
    // During the change the new backdrop lies fully under the old one, which wipes off.
    ASSERT_EQ(frames[0].size(), 2u);
    EXPECT_EQ(frames[0][0].backdrop, 1u);
    EXPECT_EQ(frames[0][0].alpha, std::vector<std::uint32_t>(40, 255));
    EXPECT_EQ(frames[0][1].backdrop, 3u);
    EXPECT_EQ(frames[0][1].alpha[0], 255u); // s = 1023
    ASSERT_EQ(frames[15].size(), 2u);       // level 8: s = 63
    EXPECT_EQ(frames[15][1].alpha, std::vector<std::uint32_t>(40, 0));
    // From the seventeenth frame on only the new one, in full.
    ASSERT_EQ(frames[16].size(), 1u);
    EXPECT_EQ(frames[16][0].backdrop, 1u);
    EXPECT_EQ(frames[16][0].alpha, std::vector<std::uint32_t>(40, 255));
}

TEST_F(MenuLayers, WithoutAnOldBackdropTheNewOneWipesOnAsTheLevelFalls) {
    backdrop(6); // kind 3
    write_u32(current_kind, 0);
    call(func_8012B1E4, {cursor, 3}); // level 128: s = 1023, drawn at 0
    std::vector<Drawn> d = backdrops_of(appended());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].alpha, std::vector<std::uint32_t>(40, 0));
    for (int f = 0; f < 5; ++f) { // level 113: s = 903, drawn at 120
        reset_list();
        call(func_8012B1E4, {cursor, 3});
    }
    d = backdrops_of(appended());
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].alpha[0], 120u);
    EXPECT_EQ(d[0].alpha[5], 95u);
    EXPECT_EQ(d[0].alpha[39], 0u);
}

TEST_F(MenuLayers, AChangeBetweenKindsOfTheSameBackdropStillTakesSixteenFramesDrawingOnlyTheNewOne) {
    backdrop(3);
    write_u32(current_kind, 1);
    int frames = 0;
    do {
        reset_list();
        call(func_8012B1E4, {cursor, 9});
        ++frames;
        const std::vector<Drawn> d = backdrops_of(appended());
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].alpha, std::vector<std::uint32_t>(40, 255));
    } while (read_u32(current_kind) != 9u && frames < 40);
    EXPECT_EQ(frames, 17);
    EXPECT_EQ(read_u32(crossfade_level), 0u);
}

TEST_F(MenuLayers, KindZeroShowsNothingButTheClosingCall) {
    call(func_8012B1E4, {cursor, 0});
    EXPECT_EQ(appended(), (std::vector<DlCommand>{{0xDE000000u, tvn2::frontend::stage::empty_scene_list}}));
    EXPECT_EQ(read_u32(second_backdrop), 0u);
    EXPECT_EQ(read_u32(crossfade_level), 0u);
}

// --- Layers -------------------------------------------------------------------------------------

constexpr std::uint32_t groups = 0x806A0000u;
constexpr std::uint32_t elements = 0x806B0000u; // group i's ElementList at elements + 0x100 i

struct GroupState {
    std::uint32_t list;
    std::int16_t countdown;
    bool operator==(const GroupState&) const = default;
};

class MenuOverlay : public MenuLayers {
protected:
    void SetUp() override {
        MenuLayers::SetUp();
        write_u32(frontend::group_table_word, groups);
    }
    std::uint32_t entry(std::uint32_t i) const { return groups + group_bytes * i; }
    void group(std::uint32_t i, std::int16_t countdown, std::uint16_t flags, std::uint32_t shown = 0) {
        write_u32(entry(i) + group::list, elements + 0x100 * i);
        write_u16(entry(i) + group::countdown, static_cast<std::uint16_t>(countdown));
        write_u16(entry(i) + group::flags, flags);
        write_u32(entry(i) + group::shown, shown);
    }
    GroupState state(std::uint32_t i) const {
        return {read_u32(entry(i) + group::list), static_cast<std::int16_t>(read_u16(entry(i) + group::countdown))};
    }
    std::vector<DlCommand> overlay(std::int32_t level) {
        reset_list();
        call(func_8012AB68, {cursor, static_cast<std::uint32_t>(level)});
        return appended();
    }
    // Where the group drawer began a group: its black at alpha n & 0xFF over a white environment.
    static bool group_at(const std::vector<DlCommand>& l, std::size_t k) {
        return k + 1 < l.size() && l[k].w0 == 0xFA000000u && l[k + 1] == DlCommand{0xFB000000u, 0xFFFFFF00u};
    }
    // The countdowns (low bytes) that the group drawer was handed, by the groups' opening colours.
    static std::vector<std::int16_t> drawn(const std::vector<DlCommand>& l) {
        std::vector<std::int16_t> out;
        for (std::size_t k = 0; k < l.size(); ++k) {
            if (group_at(l, k)) {
                out.push_back(static_cast<std::int16_t>(l[k].w1));
            }
        }
        return out;
    }
    // The primitive colours of the fade bands before and after the first group.
    static std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> bands(const std::vector<DlCommand>& l) {
        std::pair<std::vector<std::uint32_t>, std::vector<std::uint32_t>> out;
        bool after = false;
        for (std::size_t k = 0; k < l.size(); ++k) {
            if (group_at(l, k)) {
                after = true;
                ++k;
            } else if (l[k].opcode() == 0xFA) {
                (after ? out.second : out.first).push_back(l[k].w1);
            }
        }
        return out;
    }
};

TEST_F(MenuOverlay, WithoutPanelAndEffectTheListIsTheOpeningCallTheGroupsAndTheEnd) {
    write_u32(frontend::packed_key_serial, 7);
    group(4, 0x40, 3);
    const std::vector<DlCommand> l = overlay(0);
    // Group 4's list holds no element: the group drawer appends its colours alone.
    EXPECT_EQ(l, (std::vector<DlCommand>{
                     {0xDE000000u, 0x001055B0u}, {0xFA000000u, 0x40u}, {0xFB000000u, 0xFFFFFF00u}, {0xDF000000u, 0}}));
    EXPECT_EQ(read_u32(overlay_node + scene_node::display_list), list);
    EXPECT_EQ(read_u32(cursor), list + 32);
    EXPECT_EQ(read_u32(frontend::packed_key_serial), 0u);
    // Without a group table the groups are left out.
    write_u32(frontend::group_table_word, 0);
    EXPECT_EQ(overlay(0), (std::vector<DlCommand>{{0xDE000000u, 0x001055B0u}, {0xDF000000u, 0}}));
}

TEST_F(MenuOverlay, EachFadeLevelDrawsItsBandsUnderAndOverTheGroups) {
    group(0, 0x7FFF, 1);
    struct Case {
        std::int32_t level;
        std::vector<std::uint32_t> under, over;
    };
    const Case cases[] = {
        {300, {}, {0xFFFFFFFFu}},
        {255, {}, {0xFFFFFFFFu}},
        {1, {}, {0xFFFFFF01u}},
        {0, {}, {}},
        {-1, {0x00000001u}, {}},
        {-255, {0x000000FFu}, {}},
        {-256, {0x000000FFu}, {0xFFFFFF00u}},
        {-300, {0x000000FFu}, {0xFFFFFF2Cu}},
    };
    for (const Case& k : cases) {
        write_u16(entry(0) + group::countdown, 0x7FFF);
        const auto [under, over] = bands(overlay(k.level));
        EXPECT_EQ(under, k.under) << "level " << k.level;
        EXPECT_EQ(over, k.over) << "level " << k.level;
    }
}

TEST_F(MenuOverlay, GroupsCountDownBySpeedAndAreReleasedOnTheSixthBuildAfterZero) {
    group(0, 1, 2);         // drawn once at 1, then holds 0
    group(1, 100, 1);       // loses 255
    group(2, 50, 8 | 3);    // not marked shown: drawn at 0
    group(3, 50, 8 | 3, 1); // marked shown: drawn at 50
    group(4, 100, 0);       // loses 32
    // Group 1's ElementList: two elements, the first with a code of bits 28-31; their third words
    // (0x80123456, 0x80123458) are values of the test's own.
    constexpr std::uint32_t items = 0x806C0000u;
    write_u32(elements + 0x100 + frontend::texture_slot::items, items);
    write_u32(elements + 0x100 + frontend::texture_slot::item_count, 2);
    write_words(items, {0x10000005u, 0, 0x80123456u, 0x00000007u, 0, 0x80123458u});
    std::vector<std::vector<std::int16_t>> draws;
    std::vector<std::vector<GroupState>> states;
    for (int f = 0; f < 7; ++f) {
        draws.push_back(drawn(overlay(0)));
        states.push_back({state(0), state(1), state(2), state(3), state(4)});
    }
    EXPECT_EQ(draws[0], (std::vector<std::int16_t>{1, 100, 0, 50, 100}));
    EXPECT_EQ(draws[1], (std::vector<std::int16_t>{0, 68})); // group 3's mark lasted one build
    EXPECT_EQ(states[0][0], (GroupState{elements, 0}));
    EXPECT_EQ(states[1][0], (GroupState{elements, -1}));
    EXPECT_EQ(states[0][3].countdown, 34);
    EXPECT_EQ(read_u32(entry(3) + group::shown), 0u); // the mark lasts one build
    for (int f = 1; f < 6; ++f) {
        EXPECT_EQ(states[f][1], (GroupState{elements + 0x100, static_cast<std::int16_t>(-f)})) << f;
        EXPECT_EQ(states[f][2].list, elements + 0x200) << f;
    }
    // The seventh build (the sixth after reaching 0) releases, and clears the element.
    EXPECT_EQ(states[6][1], (GroupState{0, -1}));
    EXPECT_EQ(states[6][2].list, 0u);
    EXPECT_EQ(states[6][0].list, 0u);
    EXPECT_EQ(read_u32(items), 0u);
    EXPECT_EQ(read_u32(items + 8), 0u);
    EXPECT_EQ(read_u32(items + 12), 7u);
    EXPECT_EQ(read_u32(items + 20), 0x80123458u);
    EXPECT_EQ(states[3][4].countdown, 0); // 100, 68, 36, 4, 0
}

TEST_F(MenuOverlay, ThePanelShadeAndEffectLayerFollowTheirWords) {
    // The panel's texts are built in text slots; none of them has an image.
    write_u32(text_slot_table_pointer, 0x80620000u);
    write_u32(text_image_budget, text_image_budget_limit);
    write_u32(frontend::shell::panel_flag, 1);
    std::vector<DlCommand> l = overlay(0);
    const std::vector<DlCommand> head = {
        {0xDE000000u, 0x001055B0u}, {0xFA000000u, 0x000000FFu}, {0xFB000000u, 0x00000000u}, {0xDE000000u, 0x00105668u}};
    ASSERT_GE(l.size(), 6u);
    EXPECT_EQ(std::vector<DlCommand>(l.begin(), l.begin() + 4), head);
    EXPECT_EQ(l[l.size() - 2], (DlCommand{0xDE000000u, 0x00105698u}));
    EXPECT_EQ(l.back(), (DlCommand{0xDF000000u, 0}));
    // Between its lists the panel is the title at (240, 54), the bracketed label drawn at (240, 76)
    // no wider than 344 in style 3, the name list and the frame at (240, 160), as those drawers
    // append them on their own.
    constexpr std::uint32_t word = cursor + 0x10, own = 0x80610000u;
    write_u32(word, own);
    call(func_80009628, {word});
    call(func_801288B4, {word, 240, 54});
    call(func_80128620, {word, v0(func_801277AC), 240, 76, 344, 3});
    call(func_80128C00, {word, 240, 160});
    call(func_800E8B6C, {word, read_u16(menu::groups::panel_frame_image), 240, 160, 255, 0, 0xC00});
    const std::vector<DlCommand> panel = tvn2_testing::decode_list(rdram, own, read_u32(word));
    ASSERT_GT(panel.size(), 1u);
    EXPECT_EQ(std::vector<DlCommand>(l.begin() + 4, l.end() - 2), panel);

    write_u32(frontend::shell::panel_flag, 0);
    const std::size_t plain = overlay(0).size();
    write_u32(frontend::stage::letterbox_word, 0x0140);
    l = overlay(0);
    EXPECT_GT(l.size(), plain);
    EXPECT_EQ(tvn2_testing::commands_named(l, 0xFA).at(0).w1, 0x40u);
    write_u32(frontend::stage::letterbox_word, 0);
    write_u32(frontend::stage::flash_alpha, 0x80);
    l = overlay(0);
    EXPECT_GT(l.size(), plain);
    EXPECT_EQ(l.back(), (DlCommand{0xDF000000u, 0}));
}

TEST_F(MenuLayers, TheThreeLayerNodesAreLinkedRegisteredAndDepthOrdered) {
    const std::uint32_t parent = tvn2::frontend::second_tree,
                        next = tvn2::menu::screen_records + tvn2::menu::screen::scene; // record 0's SceneNode
    EXPECT_EQ(v0(func_80128230, {parent, next}), second_backdrop_node);
    const struct {
        std::uint32_t node, kind, next, depth;
    } nodes[] = {{second_backdrop_node, 0, backdrop_node, 0x46800000u},
                 {backdrop_node, 3, overlay_node, 0x46800000u},
                 {overlay_node, 5, next, 0xC6800000u}};
    for (const auto& n : nodes) {
        EXPECT_EQ(read_u8(n.node + scene_node::kind), n.kind);
        EXPECT_EQ(read_u32(n.node + scene_node::parent), parent);
        EXPECT_EQ(read_u32(n.node + scene_node::next_sibling), n.next);
        EXPECT_EQ(read_u32(n.node + scene_node::vertices), tvn2::frontend::layer_vertices);
        EXPECT_EQ(read_u32(n.node + scene_node::display_list), tvn2::frontend::layer_open_list);
        const std::uint32_t r = read_u32(n.node + scene_node::first_record);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(read_u32(r + draw_record::depth_bias), n.depth);
    }
    EXPECT_EQ(read_u16(draw_table_count), 3u);
}

TEST_F(MenuLayers, TheBackdropLayersCarryTheCrossFadeAndTheSecondBackdrop) {
    write_u32(requested_kind, 0);
    call(func_8012B514, {cursor});
    const std::vector<DlCommand> close = {
        {0xE3001201u, 0x00002000u}, {0xDE000000u, tvn2::frontend::stage::empty_scene_list}, {0xDF000000u, 0}};
    std::vector<DlCommand> expected = {{0xDE000000u, 0x001055B0u},
                                       {0xDE000000u, tvn2::frontend::stage::empty_scene_list}};
    expected.insert(expected.end(), close.begin(), close.end());
    expected.push_back({0xDE000000u, 0x001055B0u});
    expected.push_back({0xFB000000u, 0xFFFFFF00u});
    expected.insert(expected.end(), close.begin(), close.end());
    EXPECT_EQ(appended(), expected);
    EXPECT_EQ(read_u32(backdrop_node + scene_node::display_list), list);
    EXPECT_EQ(read_u32(second_backdrop_node + scene_node::display_list), list + 5 * 8);

    // Kind 17 shows no backdrop of its own; its mirror -17 puts backdrop 3 in the second layer.
    backdrop(3);
    write_u32(requested_kind, 17);
    write_u32(current_kind, 17);
    reset_list();
    call(func_8012B514, {cursor});
    const std::vector<DlCommand> l = appended();
    const std::vector<Drawn> d = backdrops_of(l);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].backdrop, 3u);
    EXPECT_EQ(d[0].alpha, std::vector<std::uint32_t>(40, 255));
    EXPECT_EQ(l.size(), expected.size() + 8 + 14 * 40);
}

// --- The menus end to end -----------------------------------------------------------------------

// The real frame step with the real layers on a three-screen menu: screen 1 (presentation kind 1,
// backdrop 3) is current; D-right on frame 35 and A on frame 50 enter screen 2 (kind 2, backdrop
// 1), whose presentation step asks for its kind; one display group is shown from the start; after
// 90 frames ExitCodeWord 1 starts the exit countdown. Each frame's display-list half is decoded.
constexpr std::uint32_t texture_table = 0x80478000u;
constexpr std::uint32_t text_slots = 0x8047C000u;

class MenuEndToEnd : public MenuOverlay {};

TEST_F(MenuEndToEnd, NinetyFramesCrossFadeReleaseTheGroupAndTheExitRaisesTheWhiteBand) {
    namespace m = tvn2::menu;
    tvn2_test::three_screen_menu(tables);
    const std::uint32_t live = read_u32(heap_live_count);
    init();
    EXPECT_EQ(read_u32(tvn2::frontend::second_tree + scene_node::first_child), second_backdrop_node);
    write_u16(frontend::shell::current_screen, 1);
    write_u32(m::sound_request, 0xFFFFFFFFu);
    write_u32(frontend::texture_slot_table_word, texture_table);
    write_u32(text_slot_table_pointer, text_slots);
    write_u32(game_mode_word, 5);
    write_u32(requested_kind, 1);
    write_u32(current_kind, 1);
    backdrop(3);
    backdrop(1);
    group(0, 60, 2);

    std::vector<std::vector<std::uint32_t>> shown; // the backdrops of each frame, in drawing order
    std::vector<bool> group_drawn, group_held;
    std::vector<std::int32_t> white; // the band over the groups, -1 none
    int frame = 0;
    std::int32_t result = 0;
    for (; frame < 200 && result == 0; ++frame) {
        const std::uint16_t buttons = frame == 35 ? m::button::d_right : frame == 50 ? m::button::a : 0;
        write_u16(frontend::pad_pressed, buttons);
        write_u16(m::pad_repeat, buttons);
        if (frame == 90) {
            write_u32(frontend::shell::exit_code_word, 1);
        }
        // The tiles stay loaded: the cache's ageing would drop the unused backdrop's files.
        for (std::uint32_t e = 0; e < next_entry_; ++e) {
            write_u32(
                frontend::resource_cache + frontend::resource_entry_bytes * e + frontend::resource_entry::countdown, 2);
        }
        result = step();
        const std::vector<DlCommand> backdrop_list =
            tvn2_testing::decode_list(rdram, read_u32(backdrop_node + scene_node::display_list),
                                      read_u32(second_backdrop_node + scene_node::display_list));
        std::vector<std::uint32_t> ids;
        for (const Drawn& d : backdrops_of(backdrop_list)) {
            ids.push_back(d.backdrop);
        }
        shown.push_back(ids);
        const std::vector<DlCommand> overlay_list =
            tvn2_testing::decode_list(rdram, read_u32(overlay_node + scene_node::display_list),
                                      read_u32(backdrop_node + scene_node::display_list));
        ASSERT_FALSE(overlay_list.empty());
        EXPECT_EQ(overlay_list.back(), (DlCommand{0xDF000000u, 0}));
        group_drawn.push_back(!drawn(overlay_list).empty());
        group_held.push_back(read_u32(entry(0) + group::list) != 0);
        std::int32_t band = -1;
        for (const DlCommand& c : tvn2_testing::commands_named(overlay_list, 0xFA)) {
            if ((c.w1 & 0xFFFFFF00u) == 0xFFFFFF00u) {
                band = static_cast<std::int32_t>(c.w1 & 0xFFu);
            }
        }
        white.push_back(band);
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(frame, 91 + 32);
    EXPECT_EQ(read_u16(frontend::shell::current_screen), 2u);

    // Backdrop 3 alone until screen 2 is entered; then 1 under 3 while 3 wipes off, 1 alone from
    // the seventeenth frame of the change.
    const int change = 50;
    for (int f = 0; f < change; ++f) {
        EXPECT_EQ(shown[f], (std::vector<std::uint32_t>{3})) << f;
    }
    for (int f = change; f < change + 16; ++f) {
        EXPECT_EQ(shown[f].size(), 2u) << f;
        EXPECT_EQ(shown[f].front(), 1u) << f;
    }
    for (int f = change + 16; f < frame; ++f) {
        EXPECT_EQ(shown[f], (std::vector<std::uint32_t>{1})) << f;
    }

    // The group (60, losing 8 a frame) is drawn on its first eight builds and released on the
    // fourteenth.
    for (int f = 0; f < 20; ++f) {
        EXPECT_EQ(group_drawn[f], f < 8) << f;
        EXPECT_EQ(group_held[f], f < 13) << f;
    }

    // The menus fade in from white over their first frames; then no band until the exit
    // countdown's last frames, where the white band rises to 255.
    EXPECT_EQ(std::vector<std::int32_t>(white.begin(), white.begin() + 7),
              (std::vector<std::int32_t>{223, 191, 159, 127, 95, 63, 31}));
    for (int f = 7; f < frame - 9; ++f) {
        EXPECT_EQ(white[f], -1) << f;
    }
    EXPECT_EQ(std::vector<std::int32_t>(white.end() - 9, white.end()),
              (std::vector<std::int32_t>{1, 33, 65, 97, 129, 161, 193, 225, 255}));
    EXPECT_EQ(read_u32(game_mode_word), 5u);

    exit();
    EXPECT_EQ(read_u32(heap_live_count), live);
}

} // namespace
