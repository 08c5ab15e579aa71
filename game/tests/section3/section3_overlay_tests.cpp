// Sub-overlay A's overlay items: the node update from the overlay set (hidden nodes, the side of
// the scene, scrolling, the staggered captions of set 1 and when leaving becomes possible, the
// counters of the animated sets) and the set loader's clamped time.
#include "support/section3_fixture.h"

#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"
#include "tvn2_testing/display_list.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

// Records sit 16 bytes apart from here, so node k of a set points at record_area + 16 * k, which
// for node 2 is 0x80412020.
constexpr std::uint32_t record_area = 0x80412000u;

// Each test fills a set with set(), runs the node update through update() or the set loader, then
// reads the nodes back with half().
class Section3Overlay : public tvn2_test::Section3Test {
protected:
    // Set `i` with a record for every node given, node thresholds as given.
    void set(std::uint32_t i, std::initializer_list<bool> shown, std::initializer_list<std::uint16_t> thresholds = {}) {
        // A set starts with 4-byte record pointers and its 2-byte thresholds begin at offset 0x10,
        // so at most four nodes fit before a pointer would run into the thresholds.
        const std::uint32_t s = overlay_set_table + overlay_set_bytes * i;
        std::uint32_t k = 0;
        for (const bool b : shown) {
            // A zero pointer is how a set leaves a node without a record. The update answers it by
            // clearing that node's flags.
            write_u32(s + 4 * k, b ? record_area + 16 * k : 0u);
            ++k;
        }
        // The thresholds are indexed from node 0 again. Thresholds not given keep whatever memory
        // already holds.
        k = 0;
        for (const std::uint16_t th : thresholds) {
            write_u16(s + 0x10 + 2 * k++, th);
        }
        // The update receives just the time as an argument, so the set to apply has to be selected
        // here before update() is called.
        write_u32(overlay_set, i);
    }
    static std::uint32_t node(std::uint32_t k) { return overlay_nodes + overlay_node_bytes * k; }
    // The node fields are signed halfwords. Without the cast a y of -30 would read back as 65506.
    std::int16_t half(std::uint32_t k, std::uint32_t field) const {
        return static_cast<std::int16_t>(read_u16(node(k) + field));
    }
    void update(std::int32_t t) { call(func_80119F14, {static_cast<std::uint32_t>(t)}); }
};

TEST_F(Section3Overlay, NodesShowTheirRecordsOnTheirSideAndScrollWithTheTime) {
    set(5, {true, false, true, true}, {1, 0, 0, 9});
    // Against a threshold word of 0, nodes 0 and 3 (thresholds 1 and 9) land in front with flags
    // 2, while node 2 (threshold 0) lands behind with flags 1. Equality therefore counts as
    // behind.
    write_u32(overlay_threshold, 0);
    // Stale bits are planted so that the 0 expected below proves the update wrote the flags of a
    // node without a record.
    write_u16(node(1) + overlay_node::flags, 0x1F);
    update(30);
    EXPECT_EQ(read_u32(node(0) + overlay_node::record), record_area);
    EXPECT_EQ(half(0, overlay_node::flags), 2); // in front
    EXPECT_EQ(half(1, overlay_node::flags), 0); // no record: hidden
    EXPECT_EQ(half(2, overlay_node::flags), 1); // behind
    EXPECT_EQ(half(3, overlay_node::flags), 2);
    // In this set the time drives two fields: y moves up by one per time step, and value holds the
    // time itself.
    EXPECT_EQ(half(0, overlay_node::y), -30);
    EXPECT_EQ(half(0, overlay_node::value), 30);
    EXPECT_EQ(half(0, overlay_node::scale), 0x100);
}

TEST_F(Section3Overlay, Set1StaggersFourCaptionsAndAllowsLeavingFromTime60) {
    set(1, {true, true, true, true});
    struct Case {
        std::int32_t t;
        std::int16_t alpha[4];
    };
    // The rows fit a fade of 8 per time step, limited to 0-255. From 92 the first caption is 8 *
    // (123 - t) and the second 8 * (t - 92), so time 100 gives 8 * 23 = 184 and 8 * 8 = 64. The
    // later fades start 96 steps apart, at 188, 284 and 380, and the last one has no caption
    // coming in.
    const Case cases[] = {
        {0, {255, 0, 0, 0}},    {59, {255, 0, 0, 0}},  {60, {255, 0, 0, 0}},    {92, {248, 0, 0, 0}},
        {100, {184, 64, 0, 0}}, {124, {0, 255, 0, 0}}, {187, {0, 255, 0, 0}},   {188, {0, 248, 0, 0}},
        {200, {0, 152, 96, 0}}, {284, {0, 0, 248, 0}}, {300, {0, 0, 120, 128}}, {380, {0, 0, 0, 248}},
        {411, {0, 0, 0, 0}},    {412, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // Cleared for each case, because the 1 left by time 60 would otherwise let the later rows
        // pass without a write of their own.
        write_u32(leave_allowed, 0);
        update(c.t);
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(half(k, overlay_node::value), c.alpha[k]) << k;
            // Unlike set 5 above, this set does not scroll, whatever the time.
            EXPECT_EQ(half(k, overlay_node::y), 0);
        }
        EXPECT_EQ(read_u32(leave_allowed), c.t >= 60 ? 1u : 0u);
    }
}

TEST_F(Section3Overlay, AnimatedSetsCountTheirFrames) {
    for (const std::uint32_t i : {2u, 3u, 6u, 7u, 4u}) {
        SCOPED_TRACE(i);
        set(i, {true});
        // All the sets share node 0, so the counter is put back to 10 for each. Starting away from
        // 0 tells an untouched counter (10) from one that was restarted.
        write_u16(node(0) + overlay_node::counter, 10);
        update(50);
        update(51);
        // Sets 2, 3 and 6 add one per update, so two updates give 12. Set 7 reaches 46 by a rule
        // of its own, and set 4 is not animated and keeps 10.
        const std::int16_t expected = i == 7 ? 46 : i == 4 ? 10 : 12;
        EXPECT_EQ(half(0, overlay_node::counter), expected);
    }
}

TEST_F(Section3Overlay, TheSetLoaderClampsTheTime) {
    set(4, {true});
    // These are the limits of set 4: -5 is raised to 0, 25 is lowered to 20, and 7 passes
    // unchanged.
    tables.overlay_set(4, 0, 20);
    for (const auto& [in, out] : {std::pair{-5, 0}, std::pair{7, 7}, std::pair{25, 20}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(call(func_8011A508, {static_cast<std::uint32_t>(in)}).v0, out);
        // The loader applies the set as well as returning the time: the node's value has to carry
        // the clamped time, not the one passed in.
        EXPECT_EQ(half(0, overlay_node::value), out);
        EXPECT_EQ(read_u32(overlay_set_applied), 4u);
    }
}

TEST_F(Section3Overlay, ANodeListDrawsItsPictureOrOnlyTheClosingCall) {
    using tvn2_testing::DlCommand;
    // cursor_word holds the address of the next free command. The drawer advances it, so the
    // commands from list up to the cursor are what one call produced.
    constexpr std::uint32_t cursor_word = 0x80480000u, list = 0x80481000u, bundle = 0x80430000u;
    // 0xDE calls another display list and 0xDF ends the current one.
    const DlCommand closing[] = {{0xDE000000u, tvn2::frontend::stage::nothing_list}, {0xDF000000u, 0}};
    struct Case {
        const char* what;
        std::uint16_t flags, shown;
        std::int16_t alpha;
        std::uint32_t bundle;
        bool drawn;
    };
    // The second and third rows differ just in flag 0x8000, yet with alpha 0 the bundle picture is
    // still drawn and the keyed one is not. The fourth row takes the bundle address away, and the
    // last has flag 0x4000, which means no picture, with kind 9 in its low bits.
    const Case cases[] = {
        {"hidden", 0x0000, 0, 255, bundle, false},
        {"keyed, centred, alpha 0", 0x8200, 2, 0, bundle, false},
        {"bundle picture, centred, alpha 0", 0x0200, 2, 0, bundle, true},
        {"bundle picture without a bundle", 0x0000, 1, 255, 0, false},
        {"kind part only", 0x4009, 1, 255, bundle, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint32_t n = node(0);
        write_u32(n + overlay_node::record, record_area);
        write_u16(record_area + item::flags, c.flags);
        write_u16(record_area + item::drawn_width, 100);
        write_u16(n + overlay_node::flags, c.shown);
        write_u16(n + overlay_node::value, static_cast<std::uint16_t>(c.alpha));
        // Starting from 0 shows that the 0x80 bit or the 5 checked below was written by this call.
        write_u8(n + scene_node::kind, 0);
        write_u32(overlay_resource, c.bundle);
        write_u32(cursor_word, list);
        call(func_8011C3DC, {cursor_word, n});
        const auto cmds = tvn2_testing::decode_list(rdram, list, read_u32(cursor_word));
        EXPECT_EQ(read_u32(n + scene_node::display_list), list);
        // A hidden node gets a bare end command, without the call to nothing_list, and bit 0x80 of
        // its kind is set.
        if (c.shown == 0) {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0].w0, 0xDF000000u);
            EXPECT_EQ(read_u8(n + scene_node::kind) & 0x80u, 0x80u);
            continue;
        }
        ASSERT_GE(cmds.size(), 2u);
        EXPECT_EQ(cmds[cmds.size() - 2], closing[0]);
        EXPECT_EQ(cmds.back(), closing[1]);
        if (!c.drawn) {
            EXPECT_EQ(cmds.size(), 2u);
            continue;
        }
        EXPECT_EQ(cmds[0], (DlCommand{0xDE000000u, 0x001055B0u}));
        // The side picks the kind: shown 1 (behind) leaves 0 and shown 2 (in front) stores 5.
        EXPECT_EQ(read_u8(n + scene_node::kind), c.shown == 1 ? 0u : 5u);
        const bool has_picture = (c.flags & 0x4000) == 0;
        bool alpha_set = false;
        for (const DlCommand& d : cmds) {
            // The whole word is compared, so the colour bytes above the alpha must be zero too.
            alpha_set |= d.w0 == 0xFA000000u && d.w1 == static_cast<std::uint32_t>(c.alpha);
        }
        EXPECT_EQ(alpha_set, has_picture);
        if (!has_picture) {
            // Calls are not cleared between the cases, so a count of 1 also says that no earlier
            // row filled a shade. Another row of kind 9 would need clear_calls() first.
            EXPECT_EQ(fakes().calls_to(later::shade_fill).size(), 1u); // kind 9
        }
    }

    // A record at an odd address or outside guest memory draws only the closing call.
    for (const std::uint32_t bad : {record_area + 1, 0xBFFF0000u}) {
        // The node's flags and the bundle stay as the last case left them, a case that draws, so
        // the record address alone is what stops the drawing.
        write_u32(node(0) + overlay_node::record, bad);
        write_u32(cursor_word, list);
        call(func_8011C3DC, {cursor_word, node(0)});
        EXPECT_EQ(tvn2_testing::decode_list(rdram, list, read_u32(cursor_word)).size(), 2u) << std::hex << bad;
    }
}

} // namespace

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

// build() draws the whole front layer at a fade level. The fade bands are seen as recorded calls,
// and the groups as commands in the list.
class Section3FrontLayer : public tvn2_test::Section3Test {
protected:
    static constexpr std::uint32_t cursor_word = 0x80480000u, list = 0x80481000u, table = 0x80470000u;
    void build(std::int32_t level) {
        write_u32(cursor_word, list);
        call(func_8011CE98, {cursor_word, static_cast<std::uint32_t>(level)});
    }
    // Returns the levels of all band calls since the last clear_calls(), in call order. They are
    // cast back to signed because a level may be negative.
    std::vector<std::int32_t> bands() const {
        std::vector<std::int32_t> out;
        for (const auto& c : fakes().calls_to(later::fade_band)) {
            out.push_back(static_cast<std::int32_t>(c.args[1]));
        }
        return out;
    }
    // The alphas of the groups drawn into the last list.
    std::vector<std::uint32_t> prim_alphas() const {
        std::vector<std::uint32_t> out;
        for (const auto& c : tvn2_testing::decode_list(rdram, list, read_u32(cursor_word))) {
            if (c.w0 == 0xFA000000u) {
                out.push_back(c.w1);
            }
        }
        return out;
    }
};

TEST_F(Section3FrontLayer, FadeBandsByLevel) {
    struct Case {
        std::int32_t level;
        std::vector<std::int32_t> bands; // under the groups, then over them
    };
    // Positive levels are capped at 255. Down to -255 a single band takes the level as it is. From
    // -256 on, the band under the groups stays at -256 and a second one over them takes the rest:
    // -300 gives 300 - 256 = 44.
    const Case cases[] = {{0, {}},    {100, {100}},   {255, {255}},      {256, {255}},
                          {-1, {-1}}, {-255, {-255}}, {-256, {-256, 0}}, {-300, {-256, 44}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        fakes().clear_calls();
        build(c.level);
        EXPECT_EQ(bands(), c.bands);
        const auto cmds = tvn2_testing::decode_list(rdram, list, read_u32(cursor_word));
        // The band drawer is a fake that adds no commands, so the list has the same length with no
        // band, one or two.
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds.back().w0, 0xDF000000u);
    }
}

TEST_F(Section3FrontLayer, AGroupThatRunsOutIsReleasedOnTheSixthFrameAfter) {
    write_u32(frontend::group_table_word, table);
    // Entry 5 of the group table; group_bytes is the size of one entry.
    const std::uint32_t e = table + 5 * group_bytes;
    write_u32(e + group::list, 0x80490000u);
    write_u16(e + group::countdown, 10);
    write_u16(e + group::flags, 2); // counts down by 8 a frame
    write_u32(e + group::shown, 1);
    const std::uint32_t elements = 0x80490000u;
    // A group list is an element pointer followed by a count, both zero here.
    write_u32(elements, 0);
    write_u32(elements + 4, 0); // no elements: each drawing is its two colours
    build(0);
    // 10 - 8 leaves 2, and the shown word is already cleared on this first step.
    EXPECT_EQ(read_u16(e + group::countdown), 2u);
    EXPECT_EQ(read_u32(e + group::shown), 0u);
    build(0); // 2 - 8 goes negative: stored as 0
    EXPECT_EQ(read_u16(e + group::countdown), 0u);
    // The group is drawn with the countdown from before this frame's step, so the alpha is 2
    // although 0 is now stored.
    EXPECT_EQ(prim_alphas(), (std::vector<std::uint32_t>{2u}));
    // These five builds follow the one that stored 0. The entry must keep its list through all of
    // them, since it is released on the next.
    for (int k = 1; k <= 5; ++k) {
        build(0);
        EXPECT_NE(read_u32(e + group::list), 0u) << k;
    }
    build(0); // the sixth frame after: released
    EXPECT_EQ(read_u32(e + group::list), 0u);
    EXPECT_TRUE(prim_alphas().empty());
}

} // namespace

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;
using tvn2_testing::DlCommand;

// The group drawer's element kinds, the strip picture and the animated picture, on images the
// resource cache holds.
class Section3Groups : public tvn2_test::Section3Test {
protected:
    static constexpr std::uint32_t cursor_word = 0x80480000u, list = 0x80481000u, group = 0x80490000u,
                                   elements = 0x80490100u, image = 0x804A0000u, bundle = 0x804B0000u;
    // The host-side form of a 12-byte guest element: code at 0, x and y as halfwords at 4 and 6,
    // and w at 8.
    struct Element {
        std::uint32_t code;
        std::int16_t x, y;
        std::uint32_t w;
    };
    void elements_of(const std::vector<Element>& es) {
        write_u32(group, elements);
        write_u32(group + 4, static_cast<std::uint32_t>(es.size()));
        for (std::uint32_t i = 0; i < es.size(); ++i) {
            write_u32(elements + 12 * i, es[i].code);
            write_u16(elements + 12 * i + 4, static_cast<std::uint16_t>(es[i].x));
            write_u16(elements + 12 * i + 6, static_cast<std::uint16_t>(es[i].y));
            write_u32(elements + 12 * i + 8, es[i].w);
        }
    }
    // The cursor is rewound first, so the result holds this call's commands alone.
    std::vector<DlCommand> draw(std::uint32_t n, std::uint32_t flags) {
        write_u32(cursor_word, list);
        call(func_8011CC24, {cursor_word, group, n, flags});
        return drawn();
    }
    std::vector<DlCommand> drawn() const { return tvn2_testing::decode_list(rdram, list, read_u32(cursor_word)); }
    // Resource-cache entry `slot` holds `key` at `at`.
    void cache(std::uint32_t slot, std::uint32_t key, std::uint32_t at) {
        namespace re = tvn2::frontend::resource_entry;
        const std::uint32_t e = tvn2::frontend::resource_cache + tvn2::frontend::resource_entry_bytes * slot;
        write_u32(e + re::key, key);
        write_u32(e + re::address, at);
        write_u32(e + re::countdown, 2);
        write_u32(e + re::flags, 0);
    }
    // A 128 x 32 4-bit image with 16 colours at `image`, cached for `key`.
    void strip_image(std::uint32_t key) {
        write_u16(image + frontend::image_header::width, 128);
        write_u16(image + frontend::image_header::height, 32);
        write_u8(image + frontend::image_header::format, 4);
        write_u16(image + frontend::image_header::colours, 16);
        cache(0, key, image);
    }
};

TEST_F(Section3Groups, ColoursThenEachKindOfElement) {
    elements_of({});
    // The alpha is the low byte of n: 0x1FF gives 0xFF, and 0x100 below gives 0, where a cap would
    // have given 255.
    EXPECT_EQ(draw(0x1FF, 0), (std::vector<DlCommand>{{0xFA000000u, 0xFFu}, {0xFB000000u, 0xFFFFFF00u}}));
    EXPECT_EQ(draw(0x100, 0).front(), (DlCommand{0xFA000000u, 0u}));

    // Kinds with no drawer here, then a framed backdrop and one more kind with none.
    elements_of(
        {{0x00002105u, 1, 2, 0}, {0x00000100u, 1, 2, 0}, {0x10000A37u, -3, 40, 0x00120034u}, {0x00007C00u, 0, 0, 0}});
    // Still the two colours alone: kinds without a drawer are skipped without stopping the loop,
    // and the backdrop goes to a fake that adds no commands.
    EXPECT_EQ(draw(0x80, 0x41).size(), 2u);
    const auto calls = fakes().calls_to(later::backdrop_element);
    ASSERT_EQ(calls.size(), 1u);
    // x is sign-extended on its way from the halfword, so -3 arrives as 0xFFFFFFFD. The alpha and
    // the element's w word go on the stack.
    EXPECT_EQ(calls[0].args, (std::array<std::uint32_t, 4>{cursor_word, 7u, static_cast<std::uint32_t>(-3), 40u}));
    EXPECT_EQ(calls[0].stack, (std::array<std::uint32_t, 2>{0x80u, 0x00120034u}));
}

TEST_F(Section3Groups, StripElementDrawsItsKeyIntoTheStrip) {
    const std::uint32_t key = 0x1234;
    // The key is kept in the upper half of its 4-byte table entry.
    write_u32(strip_key_base + 4u * 0x7B03u, key << 16);
    // The element code is used as the index without taking 0x7B00 off, because the base already
    // lies 0x7B00 entries before the table. Code 0x7B03 is therefore entry 3.
    EXPECT_EQ(strip_key_base + 4u * 0x7B03u, strip_keys + 4u * 3u);
    elements_of({{0x00007B03u, 9, 9, 0}});

    // Not loaded: the set-up only.
    auto l = draw(255, 0);
    // The two colours and the strip's set-up call. A picture missing from the cache is passed
    // over, not waited for.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2], (DlCommand{0xDE000000u, 0x00105668u}));

    strip_image(key);
    l = draw(255, 0);
    ASSERT_GT(l.size(), 12u);
    EXPECT_EQ(l[2], (DlCommand{0xDE000000u, 0x00105668u}));
    // The quad's four corners: (176, 64), (304, 64), (176, 96), (304, 96), texels 0-127 by 0-31.
    const std::vector<DlCommand> quad(l.end() - 9, l.end());
    // Positions carry two fraction bits, with x in the upper half, hence the shifts by 18 and 2.
    // The element's own 9, 9 plays no part: the strip's place is fixed, and 176 + 128 = 304 and 64
    // + 32 = 96 follow from the image size.
    EXPECT_EQ(quad[0].w1, 176u << 18 | 64u << 2);
    EXPECT_EQ(quad[3].w1, 304u << 18 | 96u << 2);
    // Texel coordinates carry five fraction bits, so s is shifted by 16 + 5 and t by 5.
    EXPECT_EQ(quad[7].w1, 127u << 21 | 31u << 5);
    EXPECT_EQ(quad[8].opcode(), 0x07);
}

TEST_F(Section3Groups, StripLoopEnteredWithAKeyOutsideGuestMemoryDrawsNothing) {
    quorix_testing::GuestCall c(rdram, tvn2_test::section3_stack_top);
    write_u32(cursor_word, list);
    c.ctx().r16 = static_cast<std::int32_t>(cursor_word);
    // The loop is entered directly, so its registers are set by hand: r16 for the cursor word and
    // r18 for the key address, which here lies just below guest memory at 0x80000000.
    c.ctx().r18 = 0x7FFFFFF0;
    c.call(func_8011CAE8, {});
    EXPECT_EQ(read_u32(cursor_word), list);
}

TEST_F(Section3Groups, AnimatedPictureShowsEachFrameForFourDrawsAndRestarts) {
    // Bundle: palette, then frames 1 and 2; the frame list names 1, 2, then ends.
    write_u8(bundle, 3);
    for (std::uint32_t k = 0; k < 3; ++k) {
        // Offsets from the start of the bundle: the palette at 0x100, frame 1 at 0x200 and frame 2
        // at 0x300.
        write_u32(bundle + 4 + 4 * k, 0x100u * (k + 1));
    }
    cache(0, picture_file, bundle);
    write_u8(picture_frames, 1);
    write_u8(picture_frames + 1, 2);
    write_u8(picture_frames + 2, 0);
    write_u32(picture_counter, 0);
    elements_of({{0x00003000u, 0, 0, 0}});
    std::vector<std::uint32_t> frames;
    // Two frames of four draws make eight, so the ninth shows the restart.
    for (int draws = 0; draws < 9; ++draws) {
        const auto l = draw(255, 0);
        ASSERT_GT(l.size(), 9u);
        EXPECT_EQ(l[2], (DlCommand{0xFD100000u, bundle + 0x100u - guestos::rdram_base_vram}));
        const auto images = tvn2_testing::commands_named(l, 0xFD);
        ASSERT_GE(images.size(), 2u);
        // The first image command loads the palette and the second the frame. Dividing its offset
        // by 0x100 gives 2 for frame 1 and 3 for frame 2, because the palette takes the first
        // place.
        frames.push_back((images[1].w1 - (bundle & 0x1FFFFFFFu)) / 0x100u);
    }
    EXPECT_EQ(frames, (std::vector<std::uint32_t>{2, 2, 2, 2, 3, 3, 3, 3, 2}));
    // The ninth draw restarts the counter at 0 and then counts itself.
    EXPECT_EQ(read_u32(picture_counter), 1u);

    cache(0, 0xFFFFFFFFu, 0); // not loaded: nothing but the colours
    EXPECT_EQ(draw(255, 0).size(), 2u);
}

} // namespace
