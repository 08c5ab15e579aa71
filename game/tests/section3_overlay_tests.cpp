// Sub-overlay A's overlay items: the node update from the overlay set (hidden nodes, the side of
// the scene, scrolling, the staggered captions of set 1 and when leaving becomes possible, the
// counters of the animated sets) and the set loader's clamped time.
#include "support/section3_fixture.h"

#include "tvn2/game_functions.h"
#include "tvn2/scene.h"
#include "tvn2/subovl_a.h"
#include "tvn2_testing/display_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::subovl_a;

// Record pointer handed to node k is this plus 16 * k, so every record given is non-zero and
// distinct; the drawing test also fills in the fields of the record at the base itself.
constexpr std::uint32_t record_area = 0x80412000u;

// Tests first write a set into guest memory with set(), then run the guest routine through
// update() and read the node fields back. Nothing is returned by the update itself, so every check
// goes through half() or a direct read.
class Section3Overlay : public tvn2_test::Section3Test {
protected:
    // Set `i` with a record for every node given, node thresholds as given.
    void set(std::uint32_t i, std::initializer_list<bool> shown, std::initializer_list<std::uint16_t> thresholds = {}) {
        // Set i's record starts with one word per node for the record pointer, with the node
        // thresholds as halfwords from 0x10. Nodes or thresholds left out of the lists are not
        // written, so they keep what memory held.
        const std::uint32_t s = overlay_set_table + overlay_set_bytes * i;
        std::uint32_t k = 0;
        for (const bool b : shown) {
            write_u32(s + 4 * k, b ? record_area + 16 * k : 0u);
            ++k;
        }
        k = 0;
        for (const std::uint16_t th : thresholds) {
            write_u16(s + 0x10 + 2 * k++, th);
        }
        write_u32(overlay_set, i);
    }
    static std::uint32_t node(std::uint32_t k) { return overlay_nodes + overlay_node_bytes * k; }
    // Reads the halfword as signed, so that a position scrolled upwards compares as -30 and not as
    // 65506.
    std::int16_t half(std::uint32_t k, std::uint32_t field) const {
        return static_cast<std::int16_t>(read_u16(node(k) + field));
    }
    void update(std::int32_t t) { call(func_80119F14, {static_cast<std::uint32_t>(t)}); }
};

TEST_F(Section3Overlay, NodesShowTheirRecordsOnTheirSideAndScrollWithTheTime) {
    set(5, {true, false, true, true}, {1, 0, 0, 9});
    write_u32(overlay_threshold, 0);
    // Stale flags on the node without a record: the expected 0 then proves that the update clears
    // them.
    write_u16(node(1) + overlay_node::flags, 0x1F);
    update(30);
    EXPECT_EQ(read_u32(node(0) + overlay_node::record), record_area);
    // Nodes 0 and 3 have thresholds 1 and 9, above the word's 0, and go in front; node 2's equal
    // threshold of 0 stays behind.
    EXPECT_EQ(half(0, overlay_node::flags), 2); // in front
    EXPECT_EQ(half(1, overlay_node::flags), 0); // no record: hidden
    EXPECT_EQ(half(2, overlay_node::flags), 1); // behind
    EXPECT_EQ(half(3, overlay_node::flags), 2);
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
    // Captions change over at 92, 188 and 284, and the last one fades from 380, 96 apart. With n
    // steps since the change the old caption has 248 - 8n and the next 8n, capped at 255: at time
    // 100, n is 8, giving 184 and 64; at 124, 256 is stored as 255.
    const Case cases[] = {
        {0, {255, 0, 0, 0}},    {59, {255, 0, 0, 0}},  {60, {255, 0, 0, 0}},    {92, {248, 0, 0, 0}},
        {100, {184, 64, 0, 0}}, {124, {0, 255, 0, 0}}, {187, {0, 255, 0, 0}},   {188, {0, 248, 0, 0}},
        {200, {0, 152, 96, 0}}, {284, {0, 0, 248, 0}}, {300, {0, 0, 120, 128}}, {380, {0, 0, 0, 248}},
        {411, {0, 0, 0, 0}},    {412, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // Cleared for every case, so each time from 60 on must set the word itself and not inherit
        // it from an earlier case.
        write_u32(leave_allowed, 0);
        update(c.t);
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(half(k, overlay_node::value), c.alpha[k]) << k;
            // Set 1 does not scroll: y stays 0 at times where set 5's nodes move with the time.
            EXPECT_EQ(half(k, overlay_node::y), 0);
        }
        EXPECT_EQ(read_u32(leave_allowed), c.t >= 60 ? 1u : 0u);
    }
}

TEST_F(Section3Overlay, AnimatedSetsCountTheirFrames) {
    for (const std::uint32_t i : {2u, 3u, 6u, 7u, 4u}) {
        SCOPED_TRACE(i);
        set(i, {true});
        write_u16(node(0) + overlay_node::counter, 10);
        update(50);
        update(51);
        // Over two updates from 10, sets 2, 3 and 6 gain 1 each time, set 7 gains 36 in all, and
        // set 4 leaves its counter alone.
        const std::int16_t expected = i == 7 ? 46 : i == 4 ? 10 : 12;
        EXPECT_EQ(half(0, overlay_node::counter), expected);
    }
}

TEST_F(Section3Overlay, TheSetLoaderClampsTheTime) {
    set(4, {true});
    tables.overlay_set(4, 0, 20);
    // With the bounds 0 and 20, the inputs lie below, inside and above the range.
    for (const auto& [in, out] : {std::pair{-5, 0}, std::pair{7, 7}, std::pair{25, 20}}) {
        SCOPED_TRACE(in);
        EXPECT_EQ(call(func_8011A508, {static_cast<std::uint32_t>(in)}).v0, out);
        // The node's value follows the time, so this shows that the clamped time reached the nodes
        // as well as v0.
        EXPECT_EQ(half(0, overlay_node::value), out);
        EXPECT_EQ(read_u32(overlay_set_applied), 4u);
    }
}

TEST_F(Section3Overlay, ANodeListDrawsItsPictureOrOnlyTheClosingCall) {
    using tvn2_testing::DlCommand;
    // The cursor word holds the address where the next command goes. The routine moves it on, so
    // the words from list up to its new value are what one call wrote.
    constexpr std::uint32_t cursor_word = 0x80480000u, list = 0x80481000u, bundle = 0x80430000u;
    const DlCommand closing[] = {{0xDE000000u, 0x80105E60u}, {0xDF000000u, 0}};
    struct Case {
        const char* what;
        std::uint16_t flags, shown;
        std::int16_t alpha;
        std::uint32_t bundle;
        bool drawn;
    };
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
        // Starts from 0 so that the hidden bit 0x80, or the 5 of a centred node, can only come
        // from this call.
        write_u8(n + scene_node::kind, 0);
        write_u32(overlay_resource, c.bundle);
        write_u32(cursor_word, list);
        call(func_8011C3DC, {cursor_word, n});
        const auto cmds = tvn2_testing::decode_list(rdram, list, read_u32(cursor_word));
        EXPECT_EQ(read_u32(n + scene_node::display_list), list);
        // A hidden node gets a list with just the end command, without the closing call before it,
        // and its display list pointer is still set.
        if (c.shown == 0) {
            ASSERT_EQ(cmds.size(), 1u);
            EXPECT_EQ(cmds[0].w0, 0xDF000000u);
            EXPECT_EQ(read_u8(n + scene_node::kind) & 0x80u, 0x80u);
            continue;
        }
        // Stops the test before the index size - 2 below could wrap round on a shorter list.
        ASSERT_GE(cmds.size(), 2u);
        EXPECT_EQ(cmds[cmds.size() - 2], closing[0]);
        EXPECT_EQ(cmds.back(), closing[1]);
        if (!c.drawn) {
            EXPECT_EQ(cmds.size(), 2u);
            continue;
        }
        EXPECT_EQ(cmds[0], (DlCommand{0xDE000000u, 0x001055B0u}));
        EXPECT_EQ(read_u8(n + scene_node::kind), c.shown == 1 ? 0u : 5u);
        // Record bit 0x4000 leaves the picture out. The alpha command must then be absent, and the
        // comparison below checks both directions.
        const bool has_picture = (c.flags & 0x4000) == 0;
        bool alpha_set = false;
        for (const DlCommand& d : cmds) {
            alpha_set |= d.w0 == 0xFA000000u && d.w1 == static_cast<std::uint32_t>(c.alpha);
        }
        EXPECT_EQ(alpha_set, has_picture);
        if (!has_picture) {
            // Calls are not cleared between cases, so a count of one also says that no earlier
            // case filled a shade. Another case with a kind part would raise it.
            EXPECT_EQ(fakes().calls_to(later::shade_fill).size(), 1u); // kind 9
        }
    }

    // A record at an odd address or outside guest memory draws only the closing call.
    for (const std::uint32_t bad : {record_area + 1, 0xBFFF0000u}) {
        // The node is still shown and the bundle still set from the last case, so only the bad
        // address can stop the picture, and two commands are expected instead of a hidden node's
        // one.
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

class Section3FrontLayer : public tvn2_test::Section3Test {
protected:
    static constexpr std::uint32_t cursor_word = 0x80480000u, list = 0x80481000u, table = 0x80470000u;
    // Rewinds the cursor before each build, so every frame's list starts at the same address and
    // can be decoded alone.
    void build(std::int32_t level) {
        write_u32(cursor_word, list);
        call(func_8011CE98, {cursor_word, static_cast<std::uint32_t>(level)});
    }
    // Levels of the recorded band calls in call order, read as signed. They pile up across builds
    // until the fakes are cleared.
    std::vector<std::int32_t> bands() const {
        std::vector<std::int32_t> out;
        for (const auto& c : fakes().calls_to(later::fade_band)) {
            out.push_back(static_cast<std::int32_t>(c.args[1]));
        }
        return out;
    }
};

TEST_F(Section3FrontLayer, FadeBandsByLevel) {
    struct Case {
        std::int32_t level;
        std::vector<std::int32_t> bands; // under the groups, then over them
    };
    // Positive levels give one band capped at 255. Negative ones give one band down to -255; from
    // -256 the first band stays at -256 and a second takes the rest, so -300 gives -256 and 300 -
    // 256 = 44. At exactly -256 the second band is still called, with 0.
    const Case cases[] = {{0, {}},    {100, {100}},   {255, {255}},      {256, {255}},
                          {-1, {-1}}, {-255, {-255}}, {-256, {-256, 0}}, {-300, {-256, 44}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        fakes().clear_calls();
        build(c.level);
        EXPECT_EQ(bands(), c.bands);
        const auto cmds = tvn2_testing::decode_list(rdram, list, read_u32(cursor_word));
        // The band routine is a fake that adds nothing to the list, so the length is the same at
        // every level.
        ASSERT_EQ(cmds.size(), 2u);
        EXPECT_EQ(cmds.back().w0, 0xDF000000u);
    }
}

TEST_F(Section3FrontLayer, AGroupThatRunsOutIsReleasedOnTheSixthFrameAfter) {
    write_u32(group_table_word, table);
    const std::uint32_t e = table + 5 * group_bytes;
    write_u32(e + group::list, 0x80490000u);
    write_u16(e + group::countdown, 10);
    write_u16(e + group::flags, 2); // counts down by 8 a frame
    write_u32(e + group::shown, 1);
    build(0);
    EXPECT_EQ(read_u16(e + group::countdown), 2u);
    EXPECT_EQ(read_u32(e + group::shown), 0u);
    build(0); // 2 - 8 goes negative: stored as 0
    EXPECT_EQ(read_u16(e + group::countdown), 0u);
    // Two builds, two calls: the group is still drawn on the frame where its countdown reaches 0.
    EXPECT_EQ(fakes().calls_to(later::group_drawer).size(), 2u);
    // The list pointer has to outlast the countdown by five more builds; releasing it on any of
    // them fails here.
    for (int k = 1; k <= 5; ++k) {
        build(0);
        EXPECT_NE(read_u32(e + group::list), 0u) << k;
    }
    build(0); // the sixth frame after: released
    EXPECT_EQ(read_u32(e + group::list), 0u);
    // Still two calls: none of the six waiting frames drew the group.
    EXPECT_EQ(fakes().calls_to(later::group_drawer).size(), 2u);
}

} // namespace
