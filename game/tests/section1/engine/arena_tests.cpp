// The arena: showing and hiding, the per-variant value, the glare sprites, the fixed nodes'
// model flip and corner choice, the oscillation, and the builder, rebuild and release on real
// part lists from a synthetic asset ROM (the heap as it was after a release, a rebuild back to
// the built variant giving the built scene).
#include "support/model_fixture.h"
#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/arena_tables.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
namespace at = tvn2::arena_table;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

constexpr std::uint32_t record_pool = 0x80480000u;
// The arena routines read their limits and factors from guest memory, so the fixture writes the
// ones shared between tests. Assets and tables are started only by tests that need them.
class Arena : public tvn2_test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        write_u32(draw_record_pool_word, record_pool);
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(angle_to_radians, static_cast<float>(3.14159265358979 / 180.0));
        write_f64(at::corner_turn_step, 90.0);
        write_f64(at::corner_turn_base, 45.0);
        // The corner limits on the eye position; the corner test places its eyes just inside, on
        // and beyond them.
        write_f64(at::corner_limit_x, 300.0);
        write_f64(at::corner_limit_z, 400.0);
    }

    void start_assets() { start(tvn2_test::arena_assets()); }
    void put_tables() { tvn2_test::put_arena_tables(rdram); }

    void set_eye(float x, float y, float z) {
        write_f32(camera_eye, x);
        write_f32(camera_eye + 4, y);
        write_f32(camera_eye + 8, z);
    }
    void set_target(float x, float y, float z) {
        write_f32(camera_target, x);
        write_f32(camera_target + 4, y);
        write_f32(camera_target + 8, z);
    }
    // Hiding shows in the top bit of the kind byte.
    bool hidden(std::uint32_t node) const { return (read_u8(node + sn::kind) & 0x80u) != 0; }

    // What a scene node shows: its links, kind byte, local matrix, and whether it and its
    // record have a list and how many vertices the record draws.
    std::vector<std::uint32_t> node_state(std::uint32_t n) const {
        std::vector<std::uint32_t> out = {read_u32(n + sn::parent), read_u32(n + sn::first_child),
                                          read_u32(n + sn::next_sibling), read_u8(n + sn::kind),
                                          read_u32(n + sn::display_list) != 0 ? 1u : 0u};
        for (std::uint32_t i = 0; i < 16; ++i) {
            // Adding 0.0f turns -0.0 into +0.0; without it, equal matrices could differ in their
            // bits.
            out.push_back(bits_of(read_f32(n + sn::local_matrix + 4 * i) + 0.0f)); // a turn by 0 may leave -0.0
        }
        if (const std::uint32_t r = read_u32(n + sn::first_record); r != 0) {
            out.push_back(read_u32(r + dr::display_list) != 0 ? 1u : 0u);
            out.push_back(read_u16(r + dr::vertex_count));
        }
        return out;
    }
    // Takes in every variant node, including those the current variant doesn't use, so anything
    // left behind by another variant shows up. The last row holds the variant and its node count.
    std::vector<std::vector<std::uint32_t>> scene() const {
        std::vector<std::vector<std::uint32_t>> out;
        for (std::uint32_t i = 0; i < arena_variant_node_total; ++i) {
            out.push_back(node_state(variant_node(i)));
        }
        for (std::uint32_t i = 0; i < 9; ++i) {
            out.push_back(node_state(fixed_node(i)));
        }
        out.push_back({read_u16(arena_variant), read_u16(arena_node_count)});
        return out;
    }
};

TEST_F(Arena, HidingAndShowingReachesFixedNodesVariantNodesAndRopes) {
    // With a count of 3 the call reaches variant nodes 0 to 2 and stops before node 3; with 0 it
    // reaches none of them, while fixed nodes and ropes are hidden in both cases.
    for (const std::int16_t n : {0, 3}) {
        write_u16(arena_node_count, static_cast<std::uint16_t>(n));
        call(func_8001E5E4, {0});
        EXPECT_EQ(call(func_8001E6E8), 0u);
        EXPECT_TRUE(hidden(fixed_node(8)));
        EXPECT_TRUE(hidden(rope_object(3)));
        EXPECT_EQ(hidden(variant_node(2)), n == 3) << n;
        EXPECT_FALSE(hidden(variant_node(3)));
        call(func_8001E5E4, {1});
        EXPECT_EQ(call(func_8001E6E8), 1u);
        EXPECT_FALSE(hidden(fixed_node(8)) || hidden(rope_object(3)) || hidden(variant_node(2)));
    }
}

TEST_F(Arena, TheGlareIsNotMadeForVariantTwoAndHidesWhenTheTargetIsNotAboveTheEye) {
    write_u16(arena_variant, 2);
    // A nonzero leftover, to show that the call clears the word itself when it makes no glare.
    write_u32(glare_exists, 7);
    call(func_8001E718);
    EXPECT_EQ(read_u32(glare_exists), 0u);
    EXPECT_EQ(read_u32(heap_live_count), 0u);
    write_u8(glare_nodes + sn::kind, 5);
    call(func_8001E93C);
    EXPECT_EQ(read_u8(glare_nodes + sn::kind), 5u); // nothing exists: nothing to hide
    write_u32(glare_exists, 1);
    call(func_8001E93C);
    // Hiding replaces the whole kind byte: setting only the top bit of 5 would have left 0x85.
    EXPECT_EQ(read_u8(glare_nodes + sn::kind), 0x80u);

    write_u16(arena_variant, 0);
    write_f64(glare_angle_window, 10.0);
    write_f64(glare_scale, 0.1);
    write_f64(glare_alpha_scale, 255.0);
    write_f64(glare_unsigned_bound, 2147483648.0);
    set_eye(0.0f, 50.0f, -500.0f);
    // A target level with the eye (50) hides the glare just as a lower one (20) does; it has to be
    // strictly higher.
    for (const float target_y : {50.0f, 20.0f}) {
        for (std::uint32_t k = 0; k < glare_count; ++k) {
            // Set back to shown on each pass, so that both passes have something to hide.
            write_u8(glare_nodes + 220 * k + sn::kind, 5);
        }
        set_target(0.0f, target_y, 0.0f);
        call(func_8001E93C);
        for (std::uint32_t k = 0; k < glare_count; ++k) {
            EXPECT_EQ(read_u8(glare_nodes + 220 * k + sn::kind), 0x80u) << target_y;
        }
    }
    // Above the eye, looking along the line to the centre: full alpha and every sprite shown.
    set_target(0.0f, 80.0f, 0.0f);
    // The height of sprite 3; it should come out in the vertical translation of its matrix, at
    // byte 52 (row 3, column 1).
    write_f32(glare_heights + 4 * 3, 120.0f);
    call(func_8001E93C);
    EXPECT_EQ(read_u32(glare_list), 0xFA000000u);
    // Full alpha: a factor of 1 times the scale of 255.
    EXPECT_EQ(read_u32(glare_list + 4), 255u);
    // The loop above left this at 0x80, so the 5 was written by the call.
    EXPECT_EQ(read_u8(glare_nodes + 220 * 11 + sn::kind), 5u);
    EXPECT_EQ(read_f32(glare_nodes + 220 * 3 + sn::local_matrix + 52), 120.0f);
}

TEST_F(Arena, TheVariantValueAndNegativeCodesStayInsideTheTables) {
    put_tables();
    write_u16(arena_variant, 5);
    EXPECT_EQ(call(func_8001E6FC), 105u);
    // Stored as 0xFFFD and read back as signed. The result has to be a table value, not a word
    // from in front of the table.
    write_u16(arena_variant, static_cast<std::uint16_t>(-3)); // as a negative code would leave it
    EXPECT_EQ(call(func_8001E6FC), 104u);
}

TEST_F(Arena, TheModelPhaseFlipsEveryEighthStepAndTheCornerChoiceRunsEveryStep) {
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The high digit tells the two sets apart and the low digit the index, so 0xA1 is entry 1
        // of the first set.
        write_u32(part_result_a + 4 * i, 0xA0 + i);
        write_u32(part_result_b + 4 * i, 0xB0 + i);
    }
    write_u32(part_result_c, 0xC0);
    write_u32(part_result_d, 0xD0);
    // Nodes 5 and 7 depend on x, 6 and 8 on z, each on its own side. The fifth eye lies exactly on
    // both limits and shows two nodes, so the limits are inclusive; the last is one unit inside
    // and shows none.
    struct Eye {
        float x, z;
        std::vector<std::uint32_t> shown; // corner nodes 5..8 shown
    } eyes[] = {{-350.0f, 0.0f, {5}}, {350.0f, 0.0f, {7}},        {0.0f, 450.0f, {6}},
                {0.0f, -450.0f, {8}}, {-300.0f, -400.0f, {5, 8}}, {299.0f, 399.0f, {}}};
    std::vector<std::uint32_t> part_words;
    // Seventeen steps cover both flips: steps 0 to 7 use the first set, 8 to 15 the second, and
    // step 16 is back on the first.
    for (int step = 0; step < 17; ++step) {
        const Eye& e = eyes[static_cast<std::size_t>(step) % std::size(eyes)];
        set_eye(e.x, 0.0f, e.z);
        call(func_8001DF48);
        part_words.push_back(read_u32(fixed_node(2) + sn::display_list));
        for (std::uint32_t i = 5; i <= 8; ++i) {
            const bool want = std::find(e.shown.begin(), e.shown.end(), i) != e.shown.end();
            EXPECT_EQ(!hidden(fixed_node(i)), want) << "step " << step << " node " << i;
        }
    }
    std::vector<std::uint32_t> want;
    for (int step = 0; step < 17; ++step) {
        want.push_back(step < 8 ? 0xA1u : (step < 16 ? 0xB1u : 0xA1u));
    }
    EXPECT_EQ(part_words, want);
    EXPECT_EQ(read_u32(fixed_node(6) + sn::display_list), 0xC0u);
    EXPECT_EQ(read_u16(flip_counter), 17u);

    // Variant 4 makes no corner choice: the last one stays.
    write_u16(arena_variant, 4);
    // Step 16 used the fifth eye and left nodes 5 and 8 shown. This eye alone would show only node
    // 5, so node 8 staying visible proves that no choice was made.
    set_eye(-350.0f, 0.0f, 0.0f);
    call(func_8001DF48);
    EXPECT_FALSE(hidden(fixed_node(8)));
}

TEST_F(Arena, KicksFourAndFiveStartTheSameOscillationWhichSettlesAtHeightZero) {
    // Two kicks share an entry: 4 / 2 and 5 / 2 are both 2, which is byte offset 8.
    write_f32(kick_table + 8, 12.0f);
    write_f64(kick_offset_factor, 0.25);
    write_f64(kick_step_factor, 0.5);
    write_f64(oscillation_threshold, 1.0);
    write_f64(oscillation_rebound, 0.5);
    write_f64(oscillation_pull, 0.5);
    auto state = [&] {
        return std::vector<float>{read_f32(oscillation_amplitude), read_f32(oscillation_offset),
                                  read_f32(oscillation_step)};
    };
    call(func_8001D280, {4});
    const std::vector<float> four = state();
    call(func_8001D280, {5});
    EXPECT_EQ(state(), four);
    // The offset is 12 * 0.25 = 3 and the step is (12 - 3) * 0.5 = 4.5.
    EXPECT_EQ(four, (std::vector<float>{12.0f, 3.0f, 4.5f}));
    call(func_8001D2F0);
    // The first update adds the step to the offset, 3 + 4.5 = 7.5, and writes that as the height
    // of the first variant node.
    EXPECT_EQ(state(), (std::vector<float>{12.0f, 7.5f, 4.5f}));
    EXPECT_EQ(read_f32(tvn2::arena_variant_nodes + sn::local_matrix + 52), 7.5f);
    std::vector<float> heights;
    // Forty updates are enough to settle with the factors above; slower ones could need more.
    for (int i = 0; i < 40; ++i) {
        call(func_8001D2F0);
        heights.push_back(read_f32(tvn2::arena_variant_nodes + sn::local_matrix + 52));
    }
    EXPECT_EQ(state(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_LT(*std::min_element(heights.begin(), heights.end()), 0.0f); // it swung below its rest
    call(func_8001D2F0);                                                // at rest it stays there
    EXPECT_EQ(state(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(read_f32(tvn2::arena_variant_nodes + sn::local_matrix + 52), 0.0f);
}

TEST_F(Arena, BuildRebuildAndReleaseGiveTheBuiltSceneAndLeaveTheHeapAsItWas) {
    start_assets();
    put_tables();
    // Counted after the assets and tables are in place, so it covers just what the build, the
    // rebuilds and the release do.
    const std::uint32_t live = read_u32(heap_live_count);
    call(func_8001CAD0, {0, 3}); // variant 3, with extra parts
    EXPECT_EQ(read_u16(arena_variant), 3u);
    EXPECT_EQ(read_u32(glare_exists), 1u);
    // With extra parts the first variant node is followed by arena_node_1; without them, as in
    // variant 4 below, the middle node comes next.
    EXPECT_EQ(read_u32(tvn2::arena_variant_nodes + sn::next_sibling), arena_node_1);
    EXPECT_NE(read_u32(extra_result_2), 0u);
    // The scene that the rebuild back to variant 3 has to match, after passing through a variant
    // with a different node layout.
    const auto built = scene();

    call(func_8001D5A4, {7}); // code 18: variant 4, without extra parts
    EXPECT_EQ(read_u16(arena_variant), 4u);
    EXPECT_EQ(read_u32(tvn2::arena_variant_nodes + sn::next_sibling), arena_middle_node);
    EXPECT_EQ(read_u32(extra_result_1), 0u);
    for (const std::uint32_t n : {tvn2::arena_variant_nodes, arena_middle_node, fixed_node(0)}) {
        // The first matrix element is the cosine of the turn, -1 at 180 degrees, with a tolerance
        // for float rounding.
        EXPECT_NEAR(read_f32(n + sn::local_matrix), -1.0f, 1e-6f) << std::hex << n; // turned by 180
    }
    call(func_8001D5A4, {3});
    EXPECT_EQ(scene(), built);

    call(func_8001D408);
    // One release follows two rebuilds, so the count only matches if each rebuild gave back what
    // it replaced.
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u32(loaded_model_list), 0u);
}

TEST_F(Arena, ASelectorAboveFiveGivesVariantZeroAndANegativeCodeAVariantInRange) {
    start_assets();
    put_tables();
    const std::uint32_t live = read_u32(heap_live_count);
    // The selector is the first argument. With 6 the 5 beside it is not used as the variant,
    // whereas selector 0 with 3 gave variant 3 in the test above.
    call(func_8001CAD0, {6, 5});
    EXPECT_EQ(read_u16(arena_variant), 0u);
    // Entry 8 of the code table holds the negative code. The rebuild has to end in a usable
    // variant, and the release must still find everything it built.
    call(func_8001D5A4, {8}); // code -3 is variant 4
    EXPECT_EQ(read_u16(arena_variant), 4u);
    call(func_8001D408);
    EXPECT_EQ(read_u32(heap_live_count), live);
}

} // namespace
