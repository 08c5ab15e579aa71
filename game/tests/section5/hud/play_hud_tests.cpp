// The 3D play mode's HUD: its elements and their quad layout, the count animations, the
// commentary panels and their script player, the match HUD's panels, meters and signs, and the
// HUD's set-up and release.
#include "support/play_screen_fixture.h"

#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/replay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tvn2_test {
namespace {

// The bare addresses here are the test's own: its records at 0x80200000 and above, where the
// game keeps no data, and its stand-in routines' vrams at 0x81E00000 and above.

namespace he = hud_element;
namespace cp = commentary_panel;

constexpr std::uint32_t layer_a = 0x80600000u;
constexpr std::uint32_t layer_b = 0x80600100u;
constexpr std::uint32_t element_a = 0x80600200u;
constexpr std::uint32_t element_b = 0x80600240u;
constexpr std::uint32_t pair = 0x80600280u;

// --- HUD elements ---------------------------------------------------------------------------------

using HudElements = ScreenFixture;

TEST_F(HudElements, ListsCarryTheExactWordsOfEachKind) {
    struct Case {
        std::int16_t kind;
        std::vector<Command> before, after;
    };
    const std::vector<Case> cases = {
        {0, {}, {}},
        {1, {{0xE3001201u, 0}}, {{0xE3001201u, 0x00002000u}}},
        {2, {{0xE3001001u, 0x0000C000u}}, {{0xE3001001u, 0x00008000u}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        make_element(element_a, c.kind);
        const std::uint32_t vertices = read_u32(element_a + he::vertices);
        const std::uint32_t geometry = read_u32(element_a + he::geometry_list);
        std::vector<Command> expected = c.before;
        expected.insert(expected.end(), {{0xD9DFFFFFu, 0},
                                         {0x01004008u, vertices & 0x1FFFFFFFu},
                                         {0x06000204u, 0x00040206u},
                                         {0xE7000000u, 0},
                                         {0xD9FFFFFFu, 0x00200000u}});
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        expected.push_back({0xDF000000u, 0});
        EXPECT_EQ(list_at(geometry), expected);
        EXPECT_EQ(list_at(read_u32(element_a + he::material_list)),
                  (std::vector<Command>{{0xE200001Cu, 0x0F0A4000u},
                                        {0xFCFFFFFFu, 0xFFFE793Cu},
                                        {0xE3000A01u, 0},
                                        {0xDE010000u, geometry - guestos::rdram_base_vram}}));
        EXPECT_EQ(read_u8(element_a + he::prepared), 1);
        EXPECT_EQ(read_u8(element_a + he::lists), 2);
        EXPECT_EQ(read_u8(element_a + he::vertex_count), 4);
        EXPECT_EQ(read_u16(element_a + he::width), 1);
        EXPECT_EQ(read_u16(element_a + he::height), 1);
    }
}

TEST_F(HudElements, QuadLayoutPlacesSizesAndColoursTheFourCorners) {
    make_layer(layer_a);
    make_element(element_a, 1, 4, 2);
    lay_out_at(layer_a, element_a, 100, 50, 0.5f, 0.0f, 2.0f, 3.0f, {1, 2, 3, 4});
    // W = 8, H = 6: x 96..104, y 50..56; s 48..112, t 48..48 (height 2: 32 x 2 - 16).
    EXPECT_EQ(vertex(element_a, 0), (Vertex{96, 50, 48, 48, 1, 2, 3, 4}));
    EXPECT_EQ(vertex(element_a, 1), (Vertex{96, 56, 48, 48, 1, 2, 3, 4}));
    EXPECT_EQ(vertex(element_a, 2), (Vertex{104, 50, 112, 48, 1, 2, 3, 4}));
    EXPECT_EQ(vertex(element_a, 3), (Vertex{104, 56, 112, 48, 1, 2, 3, 4}));
    EXPECT_EQ(read_u32(layer_a + layer_list), read_u32(element_a + he::material_list));
}

TEST_F(HudElements, WidthOnePutsTheFarEdgeBeforeTheNearAndLayerZeroRewritesOnlyVertices) {
    make_layer(layer_a);
    make_element(element_a, 0);
    write_u32(layer_a + layer_list, 0x80623450u);
    lay_out_at(0, element_a, 10, 10, 0.0f, 0.0f, 1.0f, 1.0f, {9, 9, 9, 9});
    EXPECT_EQ(vertex(element_a, 0).s, 48);
    EXPECT_EQ(vertex(element_a, 3).s, 16); // 32 x 1 - 16
    EXPECT_EQ(vertex(element_a, 3).x, 11);
    EXPECT_EQ(read_u32(layer_a + layer_list), 0x80623450u);
}

// --- Count animations -------------------------------------------------------------------------

class CountAnimations : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        make_layer(layer_a);
        make_layer(layer_b);
        make_element(element_a, 2, 8, 8);
        make_element(element_b, 2, 8, 8);
        write_u32(pair + 0, layer_a);
        write_u32(pair + 4, element_a);
        write_u32(pair + 8, layer_b);
        write_u32(pair + 12, element_b);
    }
    std::int32_t numbered(std::int16_t t, std::int16_t n) {
        return v0(func_800EA370, {pair, bits(200.0f), u(t), u(n)});
    }
    // Frames until the numbered count n reports its end, from frame 0.
    std::int32_t frames_to_end(std::int16_t n) {
        set_hidden(layer_a, false);
        for (std::int16_t t = 0; t < 400; ++t) {
            if (numbered(t, n) == 1) {
                return t;
            }
        }
        return -1;
    }
};

TEST_F(CountAnimations, NumberedCountWithLimitTenFadesByItsValue) {
    write_u16(message_display_flag, 1);
    EXPECT_EQ(frames_to_end(10), 30 + 28);
    EXPECT_EQ(frames_to_end(9), 30 + 88);
    EXPECT_EQ(frames_to_end(8), 30 + 88);
    EXPECT_EQ(frames_to_end(6), 30 + 58);
    EXPECT_EQ(frames_to_end(4), 30 + 28);
    EXPECT_TRUE(hidden(layer_a));
    EXPECT_TRUE(hidden(layer_b));
    struct Case {
        std::int16_t n;
        Vertex colour;
    };
    for (const Case& c : {Case{9, {0, 0, 0, 0, 255, 0, 0, 0}}, Case{8, {0, 0, 0, 0, 255, 255, 0, 0}},
                          Case{6, {0, 0, 0, 0, 255, 255, 0, 0}}, Case{5, {0, 0, 0, 0, 0, 255, 175, 0}}}) {
        SCOPED_TRACE(c.n);
        set_hidden(layer_a, false);
        numbered(40, c.n);
        const Vertex v = vertex(element_b, 0);
        EXPECT_EQ((std::vector<int>{v.r, v.g, v.b, v.a}), (std::vector<int>{c.colour.r, c.colour.g, c.colour.b, 0}));
    }
}

TEST_F(CountAnimations, NumberedCountRampWrapsAsTheGameDoes) {
    write_u16(message_display_flag, 1);
    set_hidden(layer_a, false);
    std::vector<int> reds;
    for (std::int16_t t = 3; t <= 11; ++t) {
        numbered(t, 3); // target (0, 255, 175): the red channel steps by 42
        reds.push_back(vertex(element_b, 0).r);
    }
    EXPECT_EQ(reds, (std::vector<int>{255, 213, 171, 129, 87, 45, 3, 217, 175}));
    EXPECT_EQ(vertex(element_b, 0).a, 255 - 9 * 8);
    EXPECT_EQ(vertex(element_a, 0).x, 200 - 6); // 8 texels at 1.5, anchored in the middle
    EXPECT_EQ(vertex(element_a, 0).y, 52);
}

TEST_F(CountAnimations, NumberedCountWithoutMessagesMovesUpAndLeft) {
    set_hidden(layer_a, false);
    numbered(5, 3);
    EXPECT_EQ(vertex(element_a, 0).x, 40 - 6);
    EXPECT_EQ(vertex(element_a, 0).y, 16);
}

TEST_F(CountAnimations, OneTwoThreeWithBothLayersHiddenEndsAtOnceWithoutDrawing) {
    const Vertex before = vertex(element_a, 0);
    EXPECT_EQ(v0(func_800EA0BC, {pair, bits(10.0f), 3}), 1);
    EXPECT_EQ(vertex(element_a, 0), before);
}

TEST_F(CountAnimations, OneTwoThreeRunsItsPhases) {
    set_hidden(layer_b, false);
    struct Case {
        std::int16_t t;
        int alpha_a, alpha_b;
        bool hidden_a, hidden_b;
        std::int32_t result;
    };
    for (const Case& c :
         {Case{0, 95, 95, true, false, 0}, Case{7, 255, 255, false, true, 0}, Case{10, 255, 225, false, true, 0},
          Case{25, 165, 0, false, true, 0}, Case{27, 0, 0, true, true, 1}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(v0(func_800EA0BC, {pair, bits(10.0f), u(c.t)}), c.result);
        EXPECT_EQ(vertex(element_a, 0).a, c.alpha_a);
        EXPECT_EQ(vertex(element_b, 0).a, c.alpha_b);
        EXPECT_EQ(vertex(element_b, 0).g, 0);
        EXPECT_EQ(hidden(layer_a), c.hidden_a);
        EXPECT_EQ(hidden(layer_b), c.hidden_b);
    }
    // Frame 0 draws at the horizontal scale K2 - 0 = 7: 56 pixels around x 240.
    set_hidden(layer_b, false);
    v0(func_800EA0BC, {pair, bits(10.0f), 0});
    EXPECT_EQ(vertex(element_a, 0).x, 240 - 28);
    EXPECT_EQ(vertex(element_a, 2).x, 240 + 28);
}

TEST_F(CountAnimations, TimedCallTurnsRedTwiceAndEnds) {
    set_hidden(layer_a, false);
    struct Case {
        std::int16_t t;
        int alpha, green_b;
        std::int32_t result;
    };
    for (const Case& c : {Case{0, 95, 255, 0}, Case{10, 255, 225, 0}, Case{50, 255, 0, 0}, Case{79, 255, 255, 0},
                          Case{85, 255, 135, 0}, Case{121, 165, 0, 0}, Case{123, 0, 0, 1}}) {
        SCOPED_TRACE(c.t);
        EXPECT_EQ(v0(func_800EA7F4, {pair, u(c.t)}), c.result);
        EXPECT_EQ(vertex(element_a, 0).a, c.alpha);
        EXPECT_EQ(vertex(element_a, 0).g, 255);
        EXPECT_EQ(vertex(element_b, 0).g, c.green_b);
        EXPECT_EQ(vertex(element_b, 0).r, 255);
    }
    EXPECT_TRUE(hidden(layer_a));
    EXPECT_TRUE(hidden(layer_b));
    EXPECT_EQ(v0(func_800EA7F4, {pair, 5}), 1);
}

// --- Commentary panels ------------------------------------------------------------------------

class Commentary : public ScreenFixture {
protected:
    static constexpr std::uint32_t script = 0x80610000u;
    void SetUp() override {
        ScreenFixture::SetUp();
        run(func_800E97CC);
    }
    static std::uint32_t panel(std::uint32_t k) { return commentary_panels + commentary_panel_size * k; }
    static std::uint32_t layer(std::uint32_t k) { return commentary_layers + layer_size * k; }
    static std::uint32_t element(std::uint32_t k) { return commentary_elements + he::size * k; }
    static std::uint32_t move(std::uint32_t k, std::uint32_t n, std::uint32_t x2, std::uint32_t y, std::uint32_t a) {
        return k << 30 | n << 24 | x2 << 16 | y << 8 | a;
    }
    static std::uint32_t sound(std::uint32_t k, std::uint32_t id) { return k << 30 | 0x38000000u | id << 8; }
    void play(const std::vector<std::uint32_t>& ws) {
        for (std::size_t i = 0; i < ws.size(); ++i) {
            write_u32(script + 4 * static_cast<std::uint32_t>(i), ws[i]);
        }
        write_u32(script + 4 * static_cast<std::uint32_t>(ws.size()), 0);
        write_u32(commentary_pointer, script);
    }
    std::uint32_t pointer() const { return read_u32(commentary_pointer); }
    void frame() { run(func_800E9A18); }
};

TEST_F(Commentary, SetUpLeavesFourHiddenPanelsAtRest) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        EXPECT_TRUE(hidden(layer(k)));
        EXPECT_EQ(read_f32(panel(k) + cp::x), 240.0f);
        EXPECT_EQ(read_f32(panel(k) + cp::scale_x), 2.4f);
        EXPECT_EQ(read_u8(panel(k) + cp::colour), 255);
        EXPECT_EQ(list_at(read_u32(element(k) + he::geometry_list)).front(), (Command{0xE3001001u, 0x0000C000u}));
    }
}

TEST_F(Commentary, AWordForAMovingPanelHoldsBackEveryLaterWord) {
    play({move(0, 2, 50, 60, 200), sound(0, 7), move(1, 0, 10, 20, 30)});
    for (int i = 0; i < 5; ++i) {
        frame();
        EXPECT_EQ(pointer(), script + 4);
    }
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(read_f32(panel(1) + cp::x), 240.0f); // the later word for panel 1 waits too
    frame();                                       // the last easing frame of panel 0 (f = 1) frees the script
    EXPECT_EQ(read_f32(panel(0) + cp::x), 100.0f);
    EXPECT_EQ(read_f32(panel(0) + cp::y), 60.0f);
    EXPECT_FALSE(hidden(layer(0)));
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].args[0], 7u);
    EXPECT_EQ(read_f32(panel(1) + cp::x), 20.0f);
    EXPECT_EQ(pointer(), script + 12); // a panel moved this frame: the end word is kept
    frame();
    EXPECT_EQ(pointer(), 0u);
}

TEST_F(Commentary, SoundWordWithPanSetsItsPanTo30) {
    play({sound(2, 0x123) | 0x00400000u});
    frame();
    const auto pans = fakes().calls_to(sound_pan_routine);
    ASSERT_EQ(pans.size(), 1u);
    EXPECT_EQ(pans[0].args[0], tvn2_testing::fake_sound_handle(0x123));
    EXPECT_EQ(pans[0].args[1], 30u);
    EXPECT_EQ(pointer(), 0u);
}

TEST_F(Commentary, AMoveWithNZeroPlacesThePanelWithoutShowingIt) {
    play({move(1, 0, 30, 40, 128) | 0x30000000u});
    frame();
    EXPECT_EQ(read_f32(panel(1) + cp::x), 60.0f);
    EXPECT_EQ(read_f32(panel(1) + cp::y), 40.0f);
    EXPECT_EQ(read_f32(panel(1) + cp::alpha), 128.0f);
    EXPECT_EQ(read_f32(panel(1) + cp::scale_x), 4.0f);
    EXPECT_EQ(read_f32(panel(1) + cp::scale_y), 3.0f);
    EXPECT_TRUE(hidden(layer(1)));
    EXPECT_EQ(pointer(), 0u);
}

TEST_F(Commentary, AnAlphaThatEasesToExactlyZeroHidesThePanel) {
    play({move(3, 2, 120, 120, 100), move(3, 1, 120, 120, 0)});
    for (int i = 0; i < 6; ++i) {
        frame();
    }
    EXPECT_FALSE(hidden(layer(3)));
    frame(); // one frame of f = 1: alpha becomes exactly 0.0
    EXPECT_EQ(read_f32(panel(3) + cp::alpha), 0.0f);
    EXPECT_TRUE(hidden(layer(3)));
}

TEST_F(Commentary, APictureWordForAVisiblePanelCostsOneFrame) {
    tvn2_testing::AssetTableBuilder assets;
    // Palette 1 (entry 3 the brightest: pure green 0x07C0) and image 2.
    std::vector<std::uint16_t> colours(16, 0x0842);
    colours[3] = 0x07C1;
    colours[5] = 0xFFFF;
    assets.add_stored(tvn2_testing::palette_file(colours));
    tvn2_testing::ImageFileFields image;
    image.eight_bit = false;
    image.width = 16;
    image.height = 4;
    assets.add_stored(image.bytes());
    start_assets(assets);
    set_hidden(layer(0), false);
    write_u16(commentary_offset, 0);
    play({0x00000100u /* picture 1, panel 0 */});
    frame();
    EXPECT_TRUE(hidden(layer(0)));
    EXPECT_EQ(pointer(), script);
    EXPECT_EQ(read_u16(panel(0) + cp::picture), 0);
    write_u16(tvn2::greyscale_flag, 1);
    frame();
    EXPECT_EQ(read_u16(panel(0) + cp::picture), 1);
    EXPECT_EQ(read_u16(tvn2::greyscale_flag), 1); // kept across the load
    EXPECT_TRUE(hidden(layer(0)));                // shown only by a later move
    EXPECT_EQ(pointer(), 0u);
    // Tint: entry 3 holds the largest channel value (green 31).
    EXPECT_EQ(read_u8(panel(0) + cp::colour + 0), 0);
    EXPECT_EQ(read_u8(panel(0) + cp::colour + 1), 0xF8 + 7);
    EXPECT_EQ(read_u8(panel(0) + cp::colour + 2), 0);
    EXPECT_EQ(list_at(read_u32(element(0) + he::material_list), 3),
              (std::vector<Command>{{0xE200001Cu, 0x00504240u}, {0xFC121824u, 0xFF33FFFFu}, {0xE3000A01u, 0}}));
}

TEST_F(Commentary, AScriptThatLeavesGuestMemoryEndsTheCommentary) {
    write_u32(commentary_pointer, 0x9FFFFFFCu + 4);
    frame();
    EXPECT_EQ(pointer(), 0u);
}

// --- Match HUD ---------------------------------------------------------------------------------------

class MatchHud : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        namespace mh = match_hud;
        write_f64(mh::k_a, 1.0 / 60.0);
        write_f64(mh::k_b, 1.0 / 60.0);
        write_f64(mh::k_c, 1.0 / 40.0);
        write_f64(mh::k_d, 1.0 / 40.0);
        write_f64(mh::k_flash_u, 1.0 / 6.0);
        write_f64(mh::k_flash_w, 1.0);
        write_f64(mh::k_e, 0.1);
        write_f64(mh::k_f, 1.0);
        write_f64(mh::k_bar_scale_x, 0.5);
        write_f64(mh::k_bar_scale_y, 1.0);
        for (std::uint32_t i = 0; i < 4; ++i) {
            for (const std::uint32_t base :
                 {mh::body_layers, mh::full_layers, mh::points_layers, mh::meter_layers, mh::marker_layers}) {
                make_layer(base + layer_size * i);
            }
            make_element(bar(i), 1, 2, 2);
            write_u8(mh::panels + mh::panel_size * i, static_cast<std::uint8_t>(i));
            write_u8(mh::styles + i, 20);
            set_meter(i, 50, false);
        }
        write_u16(mh::count, 2);
    }
    static std::uint32_t bar(std::uint32_t i) { return match_hud::bar_elements + hud_element::size * i; }
    static std::uint32_t panel(std::uint32_t i) { return match_hud::panels + match_hud::panel_size * i; }
    void set_meter(std::uint32_t i, std::int16_t v, bool changing) {
        write_u16(slot(i) + tvn2::play::slot_field::meter2, static_cast<std::uint16_t>(v));
        write_u8(slot(i) + tvn2::play::slot_field::meter_state, changing ? 0x10 : 0);
    }
    std::vector<int> colour(std::uint32_t i) const {
        const Vertex v = vertex(bar(i), 0);
        return {v.r, v.g, v.b};
    }
    void panels() { run(func_800ED020, {0}); }
    static int c255(double x) { return static_cast<int>(255.0 * std::sqrt(x)); }
};

TEST_F(MatchHud, MeterColourChangesRampsAtForty) {
    set_meter(0, 39, false);
    panels();
    EXPECT_EQ(colour(0), (std::vector<int>{0, c255(39.0 / 40.0), c255(1.0 / 40.0)}));
    set_meter(0, 40, false);
    panels();
    EXPECT_EQ(colour(0), (std::vector<int>{0, c255(60.0 / 60.0), 0}));
    set_meter(0, 41, false);
    panels();
    EXPECT_EQ(colour(0), (std::vector<int>{c255(1.0 / 60.0), c255(59.0 / 60.0), 0}));
    EXPECT_EQ(read_u8(tvn2::slot_first_use_bytes), 41);
    EXPECT_EQ(read_u8(panel(0) + hud_panel::flags) & 0xC0, 0); // no change flash without bit 4
}

TEST_F(MatchHud, TwoChangesWithinSixFramesRestartTheFlash) {
    set_meter(1, 40, true);
    panels();
    set_meter(1, 60, true);
    panels(); // rose: flash drawn at 6 and counted to 5
    EXPECT_EQ(read_u8(panel(1) + hud_panel::flags) & 0xC0, 0x40);
    EXPECT_EQ(read_u8(panel(1) + hud_panel::flash), 5);
    panels();
    set_meter(1, 55, true);
    panels(); // fell within the flash: restarted at 6, both bits set, the rising colour wins
    EXPECT_EQ(read_u8(panel(1) + hud_panel::flags) & 0xC0, 0xC0);
    EXPECT_EQ(read_u8(panel(1) + hud_panel::flash), 5);
    const int r = c255(15.0 / 60.0), g = c255(45.0 / 60.0);
    EXPECT_EQ(colour(1), (std::vector<int>{static_cast<int>(255.0 + 0.0 * r), static_cast<int>(223.0 + 0.0 * g), 191}));
    for (int i = 0; i < 5; ++i) {
        panels();
    }
    EXPECT_EQ(read_u8(panel(1) + hud_panel::flags) & 0xC0, 0);
    panels();
    EXPECT_EQ(colour(1), (std::vector<int>{r, g, 0}));
}

TEST_F(MatchHud, APanelThatLeavesTheFourPanelLayoutIsDrawnAtHalfBrightness) {
    write_u16(match_hud::count, 4);
    for (std::uint32_t i = 0; i < 4; ++i) {
        set_meter(i, 30, false);
    }
    for (const std::uint32_t i : {0u, 2u, 3u}) { // the participant-state mask 0xD: slots 0, 2, 3 active
        write_u8(slot(i) + tvn2::play::slot_field::control, 0x08);
    }
    panels();
    const std::vector<int> full = {0, c255(30.0 / 40.0), c255(10.0 / 40.0)};
    EXPECT_EQ(colour(0), full);
    EXPECT_EQ(colour(1), (std::vector<int>{0, (full[1] / 2) & 127, full[2] / 2}));
    EXPECT_EQ(read_u16(match_hud::present_mask), 0xD);
}

TEST_F(MatchHud, PointsOfMinusOneKeepTheLastFigureHidden) {
    write_u32(match_mode_word, 0x10000u);
    write_u32(slot(0) + tvn2::play::slot_field::points, 3);
    write_u8(match_hud::cached_points, 0xFF);
    panels();
    EXPECT_EQ(read_u8(match_hud::cached_points), 3);
    EXPECT_EQ(read_u8(match_hud::pop_timers), 59); // the figure pops, blinking on timer bit 3
    EXPECT_TRUE(hidden(match_hud::points_layers));
    for (int f = 0; f < 59; ++f) {
        panels();
    }
    EXPECT_EQ(read_u8(match_hud::pop_timers), 0);
    EXPECT_FALSE(hidden(match_hud::points_layers));
    empty_slot(0);
    panels();
    EXPECT_TRUE(hidden(match_hud::points_layers));
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(match_hud::cached_points)), -1);
    panels();
    EXPECT_TRUE(hidden(match_hud::points_layers));
}

TEST_F(MatchHud, FrameStepHidesPanelsUnderPlaybackAndDemonstrationBlinksTheSign) {
    make_layer(match_hud::sign_layer);
    write_u16(hud_shown_flag, 1);
    set_hidden(match_hud::body_layers, false);
    write_u32(match_rule_word, 0x8000u);
    std::vector<bool> sign;
    for (int f = 0; f < 16; ++f) {
        run(func_800EC684, {1});
        sign.push_back(!hidden(match_hud::sign_layer));
    }
    EXPECT_TRUE(hidden(match_hud::body_layers));
    EXPECT_EQ(std::count(sign.begin(), sign.end(), true), 12);
    write_u32(match_rule_word, 0);
    run(func_800EC684, {1});
    EXPECT_FALSE(hidden(match_hud::body_layers)); // a pause frame shows the bodies without updating
    EXPECT_TRUE(hidden(match_hud::sign_layer));
}

// --- HUD set-up and release -----------------------------------------------------------------------

TEST_F(MatchHud, SetUpAndReleaseLeaveTheHeapAsItWas) {
    tvn2_testing::AssetTableBuilder assets;
    std::vector<std::uint16_t> colours(16, 0x0842);
    assets.add_stored(tvn2_testing::palette_file(colours));
    start_assets(assets); // files 2 and up are empty
    write_u32(match_mode_word, 0x10000u);
    write_u8(match_hud::counts_by_participants + 2, 2);
    write_u8(option_bytes + 3, 1);
    write_u32(commentary_pointer, 0x80630000u);
    const std::uint32_t before = live_blocks();
    run(func_800EAA28, {2});
    EXPECT_GT(live_blocks(), before);
    EXPECT_EQ(read_u16(match_hud::count), 2);
    EXPECT_EQ(read_u16(message_display_flag), 1);
    EXPECT_EQ(read_u16(result_kind), 0xFFFFu);
    EXPECT_EQ(read_u8(match_hud::panels), 1);
    EXPECT_EQ(read_u8(match_hud::panels + match_hud::panel_size), 3);
    EXPECT_TRUE(hidden(count123::layer_a));
    run(func_800EC85C);
    EXPECT_EQ(live_blocks(), before);
    EXPECT_EQ(read_u32(commentary_pointer), 0u); // a restart never resumes a stale script
    EXPECT_EQ(read_u16(commentary_offset), 0u);
}

// Panel 1's picture takes the texels of image 970 or 971 by its flags, past the blocks' 8-byte
// heads, as many words as asset 970 holds past its own head; a panel or flags outside their
// tables and a block that leaves guest memory copy nothing.
TEST_F(MatchHud, PanelPictureSwapCopiesTheSpareImageTexelsByFlags) {
    tvn2_testing::AssetTableBuilder assets;
    for (int f = 1; f < 970; ++f) {
        assets.add_stored({});
    }
    ASSERT_EQ(assets.add_stored(std::vector<std::uint8_t>(8 + 4 * 3)), 970u); // three words
    start_assets(assets);
    constexpr std::uint32_t spare = match_hud::extra_images;
    const std::uint32_t blocks[3] = {0x80400000u, 0x80400100u, 0x80400200u}; // 970, 971, panel 1
    write_u32(spare, blocks[0]);
    write_u32(spare + 8, blocks[1]);
    write_u32(match_hud::panel_images + 8, blocks[2]);
    const auto fill = [&] {
        for (std::uint32_t w = 0; w < 6; ++w) {
            write_u32(blocks[0] + 4 * w, 0x97000000u + w);
            write_u32(blocks[1] + 4 * w, 0x97100000u + w);
            write_u32(blocks[2] + 4 * w, 0xAAAAAAAAu);
        }
    };
    struct Case {
        std::uint32_t panel;
        std::uint8_t flags;
        std::uint32_t from; // 0: nothing copied
    };
    // An index outside the panels finds flags that name an image and a picture block where the
    // table would put them: panel -1's before both tables, panel 4's past them, where the picture
    // word is image 970's own (so flags 2, image 971 over it).
    for (const Case c : {Case{1, 0, 0x97000000u}, Case{1, 1, 0x97000000u}, Case{1, 2, 0x97100000u},
                         Case{1, 3, 0x97100000u}, Case{1, 4, 0}, Case{1, 0x80, 0}, Case{4, 0, 0}, Case{4, 2, 0},
                         Case{0xFFFFFFFFu, 0, 0}, Case{0xFFFFFFFFu, 2, 0}}) {
        SCOPED_TRACE(testing::Message() << c.panel << " " << int(c.flags));
        fill();
        write_u8(panel(c.panel), c.flags);
        if (c.panel != 4) {
            write_u32(match_hud::panel_images + 8 * c.panel, blocks[2]);
        }
        run(func_800ECC58, {c.panel});
        for (std::uint32_t w = 0; w < 6; ++w) {
            const bool copied = c.from != 0 && w >= 2 && w < 5;
            EXPECT_EQ(read_u32(blocks[2] + 4 * w), copied ? c.from + w : 0xAAAAAAAAu) << w;
            EXPECT_EQ(read_u32(blocks[0] + 4 * w), 0x97000000u + w) << w; // the spare images stay
            EXPECT_EQ(read_u32(blocks[1] + 4 * w), 0x97100000u + w) << w;
        }
    }
    fill();
    write_u8(panel(1), 0);
    write_u32(spare, 0x9FFFFFF4u); // the copy would run past the end of guest memory
    run(func_800ECC58, {1});
    EXPECT_EQ(read_u32(blocks[2] + 8), 0xAAAAAAAAu);
}

TEST_F(MatchHud, AFullMeterDrawsItsPreparedFrameElementPlainAndBoosted) {
    tvn2_testing::AssetTableBuilder assets;
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x0842)));
    start_assets(assets);
    write_u8(match_hud::counts_by_participants + 2, 2);
    run(func_800EAA28, {2});
    const std::uint32_t layer = match_hud::full_layers;
    for (const bool boosted : {false, true}) {
        SCOPED_TRACE(boosted);
        write_u16(slot(0) + tvn2::play::slot_field::meter2, 100);
        write_u8(slot(0) + tvn2::play::slot_field::meter_state,
                 boosted ? 0x0C : 0x04);                                // bit 2: the timer counts, bit 3: boosted
        write_u16(slot(0) + tvn2::play::slot_field::meter2_timer, 200); // the state timer: past the blinking
        panels();
        EXPECT_FALSE(hidden(layer));
        const std::uint32_t element = (boosted ? match_hud::full_elements : match_hud::plain_full_elements);
        EXPECT_EQ(read_u8(element + hud_element::prepared), 1);
        const std::uint32_t list = read_u32(layer + layer_list);
        ASSERT_EQ(list, read_u32(element + hud_element::material_list));
        const std::vector<Command> material = list_at(list);
        ASSERT_FALSE(material.empty());
        const std::uint32_t geometry = read_u32(element + hud_element::geometry_list);
        EXPECT_EQ(material.back(), (Command{0xDE010000u, geometry - guestos::rdram_base_vram}));
        const std::vector<Command> quad = list_at(geometry);
        ASSERT_GE(quad.size(), 2u);
        EXPECT_EQ(quad[1], (Command{0x01004008u, read_u32(element + hud_element::vertices) & 0x1FFFFFFFu}));
    }
    run(func_800EC85C);
}

} // namespace
} // namespace tvn2_test
