// The front-end stage on a synthetic scene served by the real asset routines: the scene load
// (group lists, the texture load and its palette choice, placements, hidden pool nodes, scene
// 11), the frame step (growth and shrink, retried loads, tint excess, picture sequence,
// layering), the effect kinds and element commands, the sparkles, and the tint routines,
// combiner, pictures and screen fills.
#include "support/frontend_fixtures.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"
#include "tvn2_cartridge_data/stage_fixtures.h"

#include "tvn2/frame_system.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"
#include "tvn2_testing/display_list.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <vector>

namespace {

using namespace tvn2;
using namespace tvn2::frontend;
using namespace tvn2::frontend::stage;
using tvn2_test::Placement;
using tvn2_testing::DlCommand;
namespace sn = tvn2::scene_node;
namespace ss = tvn2_test::synthetic_scene;
namespace sk = tvn2::frontend::stage::sparkle;
namespace el = tvn2::frontend::stage::element;

// Guest address of the word in which a drawer finds its list cursor. drawn() points it at list_at,
// 0x1000 bytes further on, and reads it back to learn where the drawer stopped.
constexpr std::uint32_t cursor_word = 0x80480000u;
constexpr std::uint32_t list_at = 0x80481000u;

// Fixture that runs the stage's routines on simulated guest memory. SetUp leaves the stage started
// with its node pool hung but no scene loaded; a test then installs scene data and drives it with
// load(), step() or a direct routine call.
class Stage : public quorix_testing::GuestMemoryTest {
protected:
    // The order matters: constants, sound table and draw record pool have to be in memory before
    // func_800EED7C builds the nodes, since each pool node looked at later reaches its depth
    // values through a draw record.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        tvn2_test::put_sdk_math_constants(rdram);
        tvn2_test::put_camera_constants(rdram);
        // The overlay's doubles at values that show their meaning.
        const std::pair<std::uint32_t, double> doubles[] = {
            {growth_step, 0.25},      {growth_limit, 0.9},        {shrink_step, 0.4},
            {size_per_mode, 0.5},     {pitch_drift, 0.1},         {fade_low, 0.3},
            {fade_offset, 0.1},       {fade_high, 0.7},           {fade_tail, 0.3},
            {fade_scale, 300.0},      {spin_scale, 1.0 / 1024},   {phase_scale, 1.0},
            {phase_base, 0.1},        {sparkle_size_scale, 0.01}, {line_spread, 0.01},
            {ellipse_angle3, 0.0245}, {ellipse_angle, 0.0245},    {quad_deg_to_rad, tvn2_test::test_pi / 180},
            {quad_radius, 10.0}};
        for (const auto& [at, v] : doubles) {
            write_f64(at, v);
        }
        for (std::uint32_t i = 0; i < 28; ++i) { // effect sounds start nothing
            write_u16(sfx::remap_table + 2 * i, 0x7FFF);
        }
        // A fixed seed makes whatever the sparkle spawns draw at random the same in each run.
        write_u32(random_seed, 12345);
        // The record pool comes from the guest heap through func_80000898, so it counts among the
        // live blocks that the release test compares.
        write_u32(draw_record_pool_word, run(func_80000898, {draw_record_capacity * draw_record::size}));
        run(func_800F0C40);
        run(func_800EED7C, {stage_node, stage_root});
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Each call gets a fresh GuestCall, and v0 is read as signed so that results such as -1
    // compare directly. For routines without a result the value is meaningless and callers drop
    // it.
    std::int32_t run(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::int32_t>(c.call(fn, args).v0);
    }
    // Puts the scene's tables into guest memory and its files behind the asset routines, but loads
    // nothing: load() or step() has to follow. Called again within a test, it replaces the data
    // for the next load.
    void install_scene(const std::vector<Placement>& ps, std::uint32_t scene = 0) {
        tvn2_test::install_asset_rom(rdram, tvn2_test::write_synthetic_scene(rdram, scene, ps));
    }
    // Node k of the 64 pool nodes. The base is read from guest memory on each call; after SetUp it
    // is the node right behind stage_node.
    std::uint32_t pool(std::uint32_t k) const { return read_u32(first_pool_node_word) + sn::size * k; }
    std::uint32_t slot(std::uint32_t k) const { return read_u32(texture_bundle_slots + 4 * k); }
    // Follows a finished list up to and including its end command 0xDF. The limit stops the walk
    // if no end command turns up. Use drawn() for output that is still open, as that one is
    // bounded by the cursor instead.
    std::vector<DlCommand> list(std::uint32_t at, std::size_t max = 64) const {
        std::vector<DlCommand> out;
        for (std::size_t i = 0; i < max; ++i) {
            const DlCommand c{read_u32(at + 8 * static_cast<std::uint32_t>(i)),
                              read_u32(at + 8 * static_cast<std::uint32_t>(i) + 4)};
            // Stored before the test for the end, so an expected list has to include the closing
            // 0xDF.
            out.push_back(c);
            if (c.opcode() == 0xDF) {
                break;
            }
        }
        return out;
    }
    // Commands a drawer appends at a fresh cursor.
    template <typename Fn> std::vector<DlCommand> drawn(Fn&& fn) {
        // Resetting the cursor for each call means the result holds this drawer's commands alone,
        // even when a test draws several times.
        write_u32(cursor_word, list_at);
        fn();
        return tvn2_testing::decode_list(rdram, list_at, read_u32(cursor_word));
    }
    std::uint32_t sparkle(std::uint32_t i) const { return read_u32(sparkle_table_word) + sparkle_bytes * i; }
    std::int16_t sparkle_half(std::uint32_t i, std::uint32_t off) const {
        return static_cast<std::int16_t>(read_u16(sparkle(i) + off));
    }
    // A sparkle counts as live while its age is zero or more; a free entry holds a negative age,
    // 0xFFFF when written as a halfword.
    int live_sparkles() const {
        int n = 0;
        for (std::uint32_t i = 0; i < sparkle_count; ++i) {
            n += sparkle_half(i, sk::age) >= 0 ? 1 : 0;
        }
        return n;
    }
    // The three channels are consecutive signed halfwords: red, green, blue.
    std::vector<std::int16_t> tint_now() const {
        return {static_cast<std::int16_t>(read_u16(tint)), static_cast<std::int16_t>(read_u16(tint + 2)),
                static_cast<std::int16_t>(read_u16(tint + 4))};
    }
    // Asset files the resource cache was asked for since the last call (then forgotten).
    std::set<std::uint32_t> requested_files() {
        // A set, so the keys come out in ascending order and a file held in two entries shows
        // once. Entries with key 0xFFFFFFFF are free.
        std::set<std::uint32_t> out;
        for (std::uint32_t i = 0; i < resource_entries; ++i) {
            const std::uint32_t key = read_u32(resource_cache + resource_entry_bytes * i + resource_entry::key);
            if (key != 0xFFFFFFFFu) {
                out.insert(key);
            }
        }
        // Empties the cache again. Without it an image asked for earlier would still be listed,
        // and the next call could not tell which request was new.
        run(func_800F0C40);
        return out;
    }
    // A load outside the frame step, into the list half the step would use.
    std::int32_t load(std::uint32_t scene) {
        // The list block has two halves and bit 0 of the parity word picks one. func_800EE63C
        // appends model and group lists at this cursor, so it must be set before each direct load.
        write_u32(dl_cursor, read_u32(dl_block) + (read_u32(parity) & 1u) * dl_half_bytes);
        return run(func_800EE63C, {scene});
    }
    void step(std::uint32_t counter = 0) { run(func_800EFCE8, {stage_node, stage_root, counter}); }
};

// --- Scene load -----------------------------------------------------------------------------------

TEST_F(Stage, TheGroupListHasTwoBatchesAndTheColourIndexedLoad) {
    // One placement of group 0 at (10, 20, 30) with 4 as its second halfword, which comes back
    // below as the depth bias.
    install_scene({{0, 1, 0, 4, 10, 20, 30, 0, 90}});
    ASSERT_EQ(load(0), -1);
    const std::uint32_t vertices = read_u32(vertex_pool_base);
    const std::uint32_t group_list = read_u32(group_slots + group_slot::list);
    EXPECT_EQ(read_u32(group_slots + group_slot::vertices), vertices);
    const std::vector<DlCommand> l = list(group_list);
    // 13 commands load the texture; the other five are two vertex batches with a triangle each and
    // the end command.
    ASSERT_EQ(l.size(), 18u);
    const std::uint32_t palette = static_cast<std::uint32_t>(run(func_800F1190, {slot(2), 1})); // palette 25
    // The texels begin 8 bytes into the bundle entry, and the load command must point past that
    // header.
    const std::uint32_t texels = static_cast<std::uint32_t>(run(func_800F1190, {slot(0), 0})) + 8;
    // Tile wrap bits for a 32 x 16 texture: t is clamped with mask 4 (2^4 = 16 rows), s is
    // mirrored with mask 5 (2^5 = 32 columns). The same bits go into the load tile and the render
    // tile.
    const std::uint32_t bits = 2u << 18 | 4u << 14 | 1u << 8 | 5u << 4;
    // The 256-colour palette goes to the upper half of texture memory before the texels. 32 x 16
    // one-byte texels are 512 bytes, loaded as 256 halfwords, hence 256 - 1. A row is four 64-bit
    // words, so the row step is (0x7FF + 4) / 4 = 512. Addresses are masked to physical ones.
    const std::vector<DlCommand> load = {{0xFD100000u, palette & 0x1FFFFFFFu},
                                         {0xE8000000u, 0},
                                         {0xF5000100u, 0x07000000u},
                                         {0xE6000000u, 0},
                                         {0xF0000000u, 0x073FC000u},
                                         {0xE7000000u, 0},
                                         {0xFD500000u, texels & 0x1FFFFFFFu},
                                         {0xF5500000u, 0x07000000u | bits},
                                         {0xE6000000u, 0},
                                         {0xF3000000u, 0x07000000u + ((256u - 1) << 12) + (0x7FFu + 4) / 4},
                                         {0xE7000000u, 0},
                                         {0xF5480000u + (4u << 9), bits},
                                         {0xF2000000u, (31u * 4) << 12 | 15u * 4}};
    EXPECT_EQ(std::vector<DlCommand>(l.begin(), l.begin() + 13), load);
    // Each batch loads three 16-byte vertices into slots 0 to 2, so the second starts 48 bytes on
    // and its triangle counts from slot 0 again. Indices are stored doubled: the 4 in the first
    // triangle is vertex 2.
    const std::vector<DlCommand> triangles = {{0x01003006u, vertices & 0x1FFFFFFFu},
                                              {0x05000000u | 0u << 17 | 1u << 9 | 4u, 0},
                                              {0x01003006u, (vertices + 48) & 0x1FFFFFFFu},
                                              {0x05000000u | 1u << 17 | 2u << 9 | 0u, 0},
                                              {0xDF000000u, 0}};
    EXPECT_EQ(std::vector<DlCommand>(l.begin() + 13, l.end()), triangles);
    EXPECT_EQ(read_bytes(vertices, 96)[95], 95u); // the vertices copied from the bundle

    // The placement's node: visible, its model list, the depth bias 4 x 1024, its position.
    const std::uint32_t node = pool(0);
    EXPECT_EQ(read_u8(node + sn::kind) & 0x80u, 0u);
    EXPECT_EQ(read_u8(node + sn::vertex_count), 6u);
    EXPECT_EQ(read_f32(read_u32(node + sn::first_record) + draw_record::depth_bias), 4096.0f);
    // Elements 12 to 14 of a node matrix are its translation, so element 13 is the y of 20.
    EXPECT_FLOAT_EQ(read_f32(node + sn::local_matrix + 4 * 13), 20.0f);
    const std::vector<DlCommand> model = list(read_u32(node + sn::display_list));
    EXPECT_EQ(model.front(), (DlCommand{0xDE000000u, model_setup_list}));
    // Clears no geometry flag and sets 0x400, back-face culling. A placement marked no_culling
    // lacks this command, as the sprite test checks.
    EXPECT_EQ(model[1], (DlCommand{0xD9FFFFFFu, 0x00000400u}));
    EXPECT_EQ(model[4], (DlCommand{0xDE000000u, group_list}));
    // There is one placement, so the second pool node has nothing to show and carries the hidden
    // bit 0x80.
    EXPECT_EQ(read_u8(pool(1) + sn::kind) & 0x80u, 0x80u);
    EXPECT_EQ(read_u32(scene_bundle), 0u); // freed after the load
}

TEST_F(Stage, TheAlternativeColouringTakesTheNextPalette) {
    install_scene({{0, 1}});
    // Has to be set before the load, because the palette address is written into the group list at
    // that point. Entry 2 of the palette bundle is taken where the plain colouring takes entry 1.
    write_u8(variant_byte, 1);
    ASSERT_EQ(load(0), -1);
    const std::uint32_t palette = static_cast<std::uint32_t>(run(func_800F1190, {slot(2), 2})); // palette 26
    EXPECT_EQ(list(read_u32(group_slots + group_slot::list))[0], (DlCommand{0xFD100000u, palette & 0x1FFFFFFFu}));
}

TEST_F(Stage, PlacementsMakeSpritesAndAnEmptyListHidesThePool) {
    // Three kinds in one list: a plain sprite, a sprite whose second halfword has 0x2000
    // (switchable) with 3 in its low bits, and a group drawn in front without culling. The first
    // two become elements, the third does not, so element_count is 2.
    install_scene({{ss::sprite, 1, placement::sprite, 0},
                   {ss::effect_sprite, 1, placement::sprite, 0x2003},
                   {0, 1, placement::bias_front | placement::no_culling}});
    ASSERT_EQ(load(0), -1);
    EXPECT_EQ(read_u32(element_count), 2u);
    const std::uint32_t e1 = elements + element_bytes;
    EXPECT_EQ(read_u32(elements + el::node), pool(0));
    EXPECT_EQ(read_u16(elements + el::frame), 0u);
    EXPECT_EQ(read_u16(e1 + el::frame), 0xFFFFu); // switchable: starts stopped
    EXPECT_EQ(read_u32(e1 + el::sprite), sprites + sprite_bytes * ss::effect_sprite);
    EXPECT_EQ(read_u32(pool(1) + sn::vertices), ss::effect_vertices);
    const auto bias = [&](std::uint32_t k) {
        // The bias sits in the node's draw record, not in the node, so it is reached through
        // first_record.
        return read_f32(read_u32(pool(k) + sn::first_record) + draw_record::depth_bias);
    };
    EXPECT_EQ(bias(0), -256.0f);
    EXPECT_EQ(bias(1), 0.0f);
    EXPECT_EQ(bias(2), 20000.0f);
    EXPECT_NE(list(read_u32(pool(2) + sn::display_list))[1].opcode(), 0xD9); // no culling command

    // Byte 1 of a placement is its in-use mark. Clearing the first one ends the list there, so the
    // two valid placements behind it must be ignored and their nodes from the first load hidden
    // again.
    write_u8(ss::placements + 1, 0); // the first placement ends the list
    ASSERT_EQ(load(0), -1);
    for (std::uint32_t k = 0; k < pool_nodes; ++k) {
        EXPECT_EQ(read_u8(pool(k) + sn::kind) & 0x80u, 0x80u) << k;
    }
}

TEST_F(Stage, SceneTenHangsRunsOfEqualKeysUnderTheirHeads) {
    // The third field holds the keys 1, 1, 2, 2, 2, 3, giving the runs 0-1, 2-4 and 5. Nodes 0, 2
    // and 5 head them and are siblings under the stage node; the rest of a run hangs below its
    // head, as 3 and 4 do below 2.
    install_scene({{0, 1, 1}, {0, 1, 1}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 3}}, 10);
    ASSERT_EQ(load(10), -1);
    const std::uint32_t none = 0;
    struct Link {
        std::uint32_t parent, child, sibling;
    } expected[] = {{stage_node, pool(1), pool(2)}, {pool(0), none, none}, {stage_node, pool(3), pool(5)},
                    {pool(2), none, pool(4)},       {pool(2), none, none}, {stage_node, none, none}};
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(read_u32(pool(k) + sn::parent), expected[k].parent) << k;
        EXPECT_EQ(read_u32(pool(k) + sn::next_sibling), expected[k].sibling) << k;
        // The child link is compared for heads only; for the other nodes the table's child column
        // is not looked at.
        if (expected[k].parent == stage_node) {
            EXPECT_EQ(read_u32(pool(k) + sn::first_child), expected[k].child) << k;
        }
    }
    // Any other scene chains them in order under the stage node.
    install_scene({{0, 1, 1}, {0, 1, 1}, {0, 1, 2}});
    ASSERT_EQ(load(0), -1);
    EXPECT_EQ(read_u32(pool(1) + sn::parent), stage_node);
    EXPECT_EQ(read_u32(pool(1) + sn::next_sibling), pool(2));
    EXPECT_EQ(read_u32(pool(2) + sn::next_sibling), 0u);
}

TEST_F(Stage, TheSwingTiltsItsGroupByATriangleWave) {
    // Nodes 0 and 1 swing in group 1, node 1 with a base pitch of 10. Node 2 swings in group 0,
    // and node 3 does not swing.
    install_scene({{0, 1, placement::swinging | 1, 0, 5, 6, 7},
                   {0, 1, placement::swinging | 1, 0, 0, 0, 0, 10},
                   {0, 1, placement::swinging | 0, 0, 0, 0, 0, 10},
                   {0, 1, 0}});
    ASSERT_EQ(load(0), -1);
    write_u16(swing_amplitudes + 2, 64); // group 1
    // With no heading, element 2 of the matrix is minus the sine of the pitch, so negating it
    // gives a value to compare with sin().
    const auto pitch_sine = [&](std::uint32_t k) { return -read_f32(pool(k) + sn::local_matrix + 4 * 2); };
    struct Case {
        // The bits from 7 up name the group and the low seven place the wave. With amplitude 64,
        // 0x20 tilts by 32; 0x50 is past the turn at 0x40 and tilts by 0x80 - 0x50 = 48. Node 0
        // tilts down and node 1 up from its 10, giving -48 and 58. Phase 0x20 picks group 0, and
        // nodes 0 and 1 return to their base pitch, so tilts do not add up over frames.
        std::uint32_t phase;
        double p0, p1, p2;
    } cases[] = {{1u << 7 | 0x20, -32, 42, 10}, {1u << 7 | 0x40 | 0x10, -48, 58, 10}, {0x20, 0, 10, 10}};
    for (const Case& c : cases) {
        run(func_800EFB88, {c.phase});
        EXPECT_NEAR(pitch_sine(0), std::sin(c.p0 * tvn2_test::test_pi / 180), 1e-5) << c.phase;
        EXPECT_NEAR(pitch_sine(1), std::sin(c.p1 * tvn2_test::test_pi / 180), 1e-5) << c.phase;
        EXPECT_NEAR(pitch_sine(2), std::sin(c.p2 * tvn2_test::test_pi / 180), 1e-5) << c.phase;
    }
    // The swing rebuilds the whole local matrix, so the placement's position has to survive it.
    EXPECT_FLOAT_EQ(read_f32(pool(0) + sn::local_matrix + 4 * 12), 5.0f);
}

TEST_F(Stage, SceneElevenOnlySelectsItsRecord) {
    install_scene({{0, 1}}, 11);
    // A marker that a real load would overwrite, as the copied vertices move this cursor. Together
    // with the node snapshot it shows that choosing scene 11 touches neither vertices nor nodes.
    write_u32(vertex_pool_cursor, 0x1234);
    const std::vector<std::uint8_t> nodes = read_bytes(pool(0), sn::size * pool_nodes);
    EXPECT_EQ(load(11), -1);
    EXPECT_EQ(read_u32(current_scene), scene_table + scene_bytes * 11);
    EXPECT_EQ(read_u32(current_placements), ss::placements);
    EXPECT_EQ(read_u32(vertex_pool_cursor), 0x1234u);
    EXPECT_EQ(slot(0), 0u);
    EXPECT_EQ(read_bytes(pool(0), sn::size * pool_nodes), nodes);
    // 12 is answered with -1 as well but changes nothing: the current scene stays on record 11.
    EXPECT_EQ(load(12), -1);
    EXPECT_EQ(read_u32(current_scene), scene_table + scene_bytes * 11);
}

TEST_F(Stage, SceneDataBeyondThePoolsAndTablesIsLeftOut) {
    // 70 placements against 64 pool nodes, each of them asking for an element too, so the node
    // limit and the element limit are both passed.
    std::vector<Placement> many(70, Placement{ss::sprite, 1, placement::sprite, 0});
    install_scene(many);
    write_u16(scene_table + scene::group_count, 40); // more groups than slots
    write_u16(ss::group + group::vertices, 0x300);   // more vertices than the pool holds
    // Counting stage_node as 0, the pool nodes are 1 to 64, so node 65 is the first one a runaway
    // loop over the placements would write into.
    const std::uint32_t after_pool = stage_node + sn::size * 65;
    ASSERT_EQ(load(0), -1);
    EXPECT_EQ(read_u32(element_count), element_capacity);
    // The group's vertices do not fit, so its slot gets the shared nothing list. Models that call
    // the slot still have a valid list to run.
    EXPECT_EQ(read_u32(group_slots + group_slot::list), nothing_list);
    EXPECT_EQ(read_bytes(after_pool, sn::size), std::vector<std::uint8_t>(sn::size, 0));
    EXPECT_EQ(read_u32(dl_cursor + 4), read_u32(dl_block)); // the next word (StageDlBlock) is intact
    // Nothing is compared after these steps; the rebuild has to get through three frames with the
    // tables filled to their limits.
    for (int f = 0; f < 3; ++f) {
        step(f); // rebuilds within the list block's half
    }
}

// --- Frame step -----------------------------------------------------------------------------------

TEST_F(Stage, GrowthModesAndTheShrinkBeforeANewScene) {
    install_scene({{0, 1}});
    write_u32(scene_request, 0);
    // The first step loads the scene and leaves growth at 0. Growing starts with the following
    // step.
    step();
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(scene_index)), 0);
    EXPECT_EQ(read_f32(growth), 0.0f);
    std::vector<float> grown;
    for (int i = 0; i < 5; ++i) {
        step();
        grown.push_back(read_f32(growth));
    }
    // 0.75 is still under the limit of 0.9 and gets another 0.25; from there on the value is held
    // at 1.0.
    EXPECT_EQ(grown, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f})); // 1.0 past 0.9 exactly

    write_u32(scene_request, 1);
    // -2 stands for a scene on its way out and -1 for no scene, so the new scene is loaded one
    // frame after the old one has shrunk away, not in the same frame.
    std::vector<std::int32_t> index;
    for (int i = 0; i < 5; ++i) {
        step();
        index.push_back(static_cast<std::int32_t>(read_u32(scene_index)));
    }
    // Marked, shrunk by 0.4 twice (0.6, 0.2), below zero, then the load of scene 1.
    EXPECT_EQ(index, (std::vector<std::int32_t>{-2, -2, -2, -1, 1}));

    write_u32(growth_mode, 2);
    write_u32(scene_request, 0);
    // In mode 2 the change from scene 1 skips the shrinking frames: the index goes straight to -1
    // in one step, and the next step loads scene 0 at full size.
    step(); // shrink at once
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(scene_index)), -1);
    step();
    EXPECT_EQ(read_f32(growth), 1.0f); // 0.5 x 2
    step();
    EXPECT_EQ(read_f32(growth), 1.0f);
    write_u32(growth_mode, 0xFFFFFFFFu);
    // A value that neither a growth step nor the mode's own size would give, so any change would
    // show.
    write_f32(growth, 0.3f);
    step();
    EXPECT_EQ(read_f32(growth), 0.3f); // kept: it grows only in mode 0
}

TEST_F(Stage, AFailedLoadIsTriedAgainNextFrame) {
    install_scene({{0, 1}});
    std::vector<std::uint32_t> taken;
    // Fills the heap: blocks of 1 MB until one fails, then half the size, and so on down to 16
    // bytes, so that no gap is left for the load. The cap of 4096 blocks bounds the loop.
    for (std::uint32_t size = 0x100000; size >= 16 && taken.size() < 4096;) {
        const std::uint32_t b = static_cast<std::uint32_t>(run(func_80000898, {size}));
        if (b == 0) {
            size /= 2;
        } else {
            taken.push_back(b);
        }
    }
    write_u32(scene_request, 0);
    step();
    // The failed load leaves the index at -1 and the request in place, which is what makes the
    // next step try again without a new request.
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(scene_index)), -1);
    // Each block has to be given back, or the second attempt would find the heap as full as the
    // first did.
    for (const std::uint32_t b : taken) {
        run(func_80000A00, {b});
    }
    step();
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(scene_index)), 0);
}

TEST_F(Stage, TintExcessAndThePictureSequence) {
    write_u16(tint, 0xFF);
    write_u16(tint + 2, 0xFF);
    write_u16(tint + 4, 0x80);
    step();
    // Agrees with the excess over 0x80 summed over the channels, doubled and divided by three:
    // (0x7F + 0x7F + 0) x 2 / 3 = 508 / 3 = 169, which is 0xA9.
    EXPECT_EQ(read_u16(tint_excess), 0xA9u);

    // Pairs: (key 7, 2 frames), (key 8, 0 frames), jump to pair 0.
    const std::uint32_t seq = 0x80490000u;
    const std::uint16_t pairs[] = {7, 2, 8, 0, 0xFFFF, 0};
    for (std::uint32_t i = 0; i < 6; ++i) {
        write_u16(seq + 2 * i, pairs[i]);
    }
    write_u32(sequence_pointer, seq);
    std::vector<std::uint32_t> index;
    for (int i = 0; i < 5; ++i) {
        step();
        index.push_back(read_u32(sequence_index));
    }
    // The index counts halfwords, so 2 is the second pair. Pair 0 lasts steps 1 and 2, and the
    // second sets the index to 2. In step 3 the pair with 0 frames is over at once and 0xFFFF
    // jumps back to 0, after which pair 0 takes steps 4 and 5.
    EXPECT_EQ(index, (std::vector<std::uint32_t>{0, 2, 0, 0, 2}));
}

TEST_F(Stage, LayeringByViewDepth) {
    install_scene({{0, 1}, {0, 1, placement::bias_front}, {0, 1, placement::switch_member | 3}});
    ASSERT_EQ(load(0), -1);
    // Depths as the drawing would have left them: nodes 0 and 2 are nearer than the threshold of
    // 100, node 1 lies beyond it.
    const float depths[] = {10.0f, 500.0f, 10.0f};
    for (std::uint32_t k = 0; k < 3; ++k) {
        write_f32(read_u32(pool(k) + sn::first_record) + draw_record::depth, depths[k]);
    }
    const auto passes = [&] {
        return std::vector<std::uint8_t>{read_u8(pool(0) + sn::kind), read_u8(pool(1) + sn::kind),
                                         read_u8(pool(2) + sn::kind)};
    };
    // The expected bytes are the nodes' kind: pass number in the low bits, 0x80 for hidden. Scene
    // 7 uses passes 4 and 3 where scene 0 uses 6 and 0, and there the switch member 3 shows when
    // the phase is 3 and is hidden at 0. With no scene all three are hidden, with the pass numbers
    // of the row before.
    struct Case {
        std::int32_t scene, threshold, swing;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {0, 100, 0, {6, 0, 6}},
        {0, -1, 0, {6, 0, 6}},
        {7, 100, 0, {4, 3, 0x84}},
        {7, 100, 3, {4, 3, 4}},
        {-1, 100, 0, {0x80 | 4, 0x80 | 3, 0x80 | 4}},
    };
    for (const Case& c : cases) {
        write_u32(scene_index, static_cast<std::uint32_t>(c.scene));
        write_u32(swing_phase, static_cast<std::uint32_t>(c.swing));
        run(func_800F0548, {static_cast<std::uint32_t>(c.threshold)});
        EXPECT_EQ(passes(), c.expected) << c.scene << " " << c.threshold;
    }
    EXPECT_EQ(read_u32(pool(0) + sn::display_list), nothing_list);
}

// --- Effects and element commands -----------------------------------------------------------------

// One switchable or free-running element of `kind` on placement 0 (byte +5 = b, low bits n).
class StageEffects : public Stage {
protected:
    // The empty scene is installed for its tables and image files and is not loaded; element()
    // writes the one element by hand.
    void SetUp() override {
        Stage::SetUp();
        install_scene({});
    }
    // Sets up element 0 as a load would, tied to pool node 0. `kind` serves as placement number,
    // sprite number and effect kind alike. `second` carries 0x2000 for switchable and the delay in
    // its low bits; `frame` is the starting frame, -1 for stopped.
    void element(std::uint16_t kind, std::uint16_t second, std::int16_t frame) {
        tvn2_test::write_placements(rdram, ss::placements,
                                    {{static_cast<std::uint8_t>(kind), 1, placement::sprite, second}});
        tvn2_test::write_synthetic_scene(rdram, 0, {{static_cast<std::uint8_t>(kind), 1, placement::sprite, second}});
        write_u32(current_placements, ss::placements);
        write_u32(current_scene, scene_table);
        write_u32(elements + el::placement, ss::placements);
        write_u32(elements + el::node, pool(0));
        write_u32(elements + el::sprite, sprites + sprite_bytes * kind);
        write_u16(elements + el::kind, kind);
        write_u16(elements + el::frame, static_cast<std::uint16_t>(frame));
        write_u32(element_count, 1);
        write_u32(dl_cursor, read_u32(dl_block));
    }
    // Signed, so the stored 0xFFFF of a stopped effect reads as -1.
    std::int16_t frame() const { return static_cast<std::int16_t>(read_u16(elements + el::frame)); }
    // The effect frame drawn by one rebuild: the image number asked for, -1 for none.
    std::int32_t rebuild() {
        // Starting again at the head of the list block keeps long runs of rebuilds, 60 in one
        // test, from walking out of it.
        write_u32(dl_cursor, read_u32(dl_block));
        run(func_800EF234, {0, 0});
        // The image is recognised by the file the cache was asked for, not by drawn commands. As
        // requested_files() empties the cache, the same image in two successive rebuilds is seen
        // both times.
        const std::set<std::uint32_t> files = requested_files();
        return files.empty() ? -1 : static_cast<std::int32_t>(*files.begin() - ss::image_files);
    }
};

TEST_F(StageEffects, KindFourDelaysByItsByteAndFiresItsEvents) {
    struct Case {
        std::uint16_t second;
        std::int32_t first_drawn, last_drawn;
        bool start_events;
    } cases[] = {{0x0003, 13, 58, false}, {0x0000, 1, 46, true}};
    // Low bits of 3 delay the effect by 12 frames, so it shows from frame 13 to 58; with 0 it
    // shows from 1 to 46. In both cases that is 46 pictures.
    for (const Case& c : cases) {
        element(4, c.second, 0);
        // Back to the neutral tint for each case, so that the lifts of 0x20 and 0x10 stay clear of
        // the cap at 0xFF.
        write_u16(tint, 0x80);
        write_u16(tint + 2, 0x80);
        write_u16(tint + 4, 0x80);
        const std::int32_t delay = c.first_drawn - 1;
        for (std::int32_t f = 0; f <= c.last_drawn + 1; ++f) {
            const std::vector<std::int16_t> before = tint_now();
            const std::int32_t image = rebuild();
            // d counts from the end of the delay. With the delay of 12, frame 13 is d = 1 and
            // image 201, frame 31 is d = 19 and image 600, and frame 58 is d = 46 and image 627.
            const std::int32_t d = f - delay;
            if (d >= 1 && d <= 46) {
                EXPECT_EQ(image, d < 19 ? 200 + d : 600 + d - 19) << "f " << f;
            } else {
                EXPECT_EQ(image, -1) << "f " << f;
            }
            const std::int32_t sound = static_cast<std::int32_t>(read_u32(sound_request));
            const std::int32_t lift = tint_now()[0] - before[0];
            // The opening sound and lift belong to the undelayed effect alone. The events at d =
            // 19 come in both cases, and on the remaining frames the request must read -1, so a
            // sound is asked for on a single frame.
            if (f == 1 && c.start_events) {
                EXPECT_EQ(sound, 0x413);
                EXPECT_EQ(lift, 0x20);
            } else if (d == 19) {
                EXPECT_EQ(sound, 0x411) << "f " << f;
                EXPECT_EQ(lift, 0x10);
            } else {
                EXPECT_EQ(sound, -1) << "f " << f;
            }
        }
        // The loop goes one frame past the last picture, and by then the effect must have stopped
        // itself.
        EXPECT_EQ(frame(), -1);
    }
}

TEST_F(StageEffects, KindFiveLoopsUntilCommandFourRunsItOut) {
    element(5, 0x2000, -1);
    EXPECT_EQ(rebuild(), -1); // stopped
    run(func_800EF588, {3});
    EXPECT_EQ(frame(), 0);
    std::vector<std::int32_t> shown;
    // 32 rebuilds cover the blank frame 0, the 19 pictures 301 to 319 and one full turn of the
    // 12-picture loop, 308 to 319.
    for (int i = 0; i < 32; ++i) {
        shown.push_back(rebuild());
    }
    std::vector<std::int32_t> expected = {-1};
    for (int d = 1; d <= 19; ++d) {
        expected.push_back(300 + d);
    }
    for (int d = 8; d <= 19; ++d) {
        expected.push_back(300 + d);
    }
    EXPECT_EQ(shown, expected);
    run(func_800EF588, {5}); // already running: nothing
    run(func_800EF588, {4});
    // 0x100 starts the closing part, which is counted separately from the loop: eight pictures,
    // 320 to 327, and then the effect stops.
    EXPECT_EQ(frame(), 0x100);
    shown.clear();
    for (int i = 0; i < 10; ++i) {
        shown.push_back(rebuild());
    }
    EXPECT_EQ(shown, (std::vector<std::int32_t>{320, 321, 322, 323, 324, 325, 326, 327, -1, -1}));
    EXPECT_EQ(frame(), -1);
    run(func_800EF588, {4}); // on a stopped one: nothing
    EXPECT_EQ(frame(), -1);
    // Frame 8 is where the loop begins, so command 5 leaves out the lead-in that command 3 plays
    // from frame 0.
    run(func_800EF588, {5}); // enters the loop directly
    EXPECT_EQ(frame(), 8);

    element(5, 0x2003, 0); // n = 3: seven frames without a picture
    shown.clear();
    for (int i = 0; i < 8; ++i) {
        shown.push_back(rebuild());
    }
    EXPECT_EQ(shown, (std::vector<std::int32_t>{-1, -1, -1, -1, -1, -1, -1, 301}));
}

TEST_F(StageEffects, CommandsZeroAndNegative) {
    element(5, 0x2000, 12);
    write_u32(command_word, 3);
    // Command 0 leaves the running effect and the command word alone and only sets the restart
    // word. The negative command below stops the effect and clears both words.
    run(func_800EF588, {0});
    EXPECT_EQ(frame(), 12);
    EXPECT_EQ(read_u32(restart_word), 1u);
    EXPECT_EQ(read_u32(command_word), 3u);
    run(func_800EF588, {0xFFFFFFFFu});
    EXPECT_EQ(frame(), -1);
    EXPECT_EQ(read_u32(command_word), 0u);
    EXPECT_EQ(read_u32(restart_word), 0u);
    // Written straight to the word, since the command call has just left it at 0; the rebuild is
    // what reads it and hides the sprite.
    write_u32(command_word, 0xFFFFFFFFu); // a negative word hides the switchable sprite
    rebuild();
    EXPECT_EQ(read_u32(pool(0) + sn::display_list), nothing_list);
    EXPECT_EQ(read_u16(elements + el::hidden), 1u);
    element(2, 0, 0);
    run(func_800EF588, {0xFFFFFFFFu}); // not switchable: untouched
    EXPECT_EQ(frame(), 0);
}

TEST_F(StageEffects, AnImageNumberAtTheTableEndEmitsNothing) {
    element(2, 0, 0);
    // Writes the second halfword of entries 1 to 5, the first image number of each range. Entry 0
    // keeps its start, so numbers from 0 to 49 lie in a range and 50 is the first one past the
    // table.
    for (std::uint32_t k = 1; k < 6; ++k) { // ranges from 0, 10, ..., the table ending at 50
        write_u16(image_ranges + 4 * k + 2, static_cast<std::uint16_t>(10 * k));
    }
    const std::uint32_t sprite = sprites + sprite_bytes * ss::sprite;
    write_u16(sprite + tvn2::frontend::stage::sprite::first_image, 5);
    EXPECT_EQ(rebuild(), 5);
    // Sets the effect back to its starting frame so that both rebuilds differ in nothing but the
    // sprite's first image.
    write_u16(elements + el::frame, 0);
    write_u16(sprite + tvn2::frontend::stage::sprite::first_image, 50);
    EXPECT_EQ(rebuild(), -1);
    const std::vector<DlCommand> l = list(read_u32(pool(0) + sn::display_list));
    // No image commands, but the list is still complete: a call that draws nothing, the closing
    // sprite list and the end command.
    EXPECT_EQ(l,
              (std::vector<DlCommand>{{0xDE000000u, nothing_list}, {0xDE000000u, sprite_end_list}, {0xDF000000u, 0}}));
}

// --- Sparkles -------------------------------------------------------------------------------------

TEST_F(Stage, ModeTwoSpawnsOnAThirdOfThePeriod) {
    install_scene({});
    write_u32(current_scene, scene_table);
    write_u32(sparkle_mode, 2);
    std::vector<std::int32_t> spawned;
    // 31 ticks, so that the spawn at 30 is included: a third of the scene's period comes to 10.
    for (std::int32_t t = 0; t < 31; ++t) {
        const int before = live_sparkles();
        run(func_800EF774, {static_cast<std::uint32_t>(t)});
        // Spawning is seen as a rise in the live count. No movement routine runs in this loop, so
        // no sparkle grows older in between.
        if (live_sparkles() > before) {
            spawned.push_back(t);
        }
    }
    EXPECT_EQ(spawned, (std::vector<std::int32_t>{0, 10, 20, 30}));
    // Mode 2 starts 0x100 lower than mode 3 and without rise: (40 - 256) x 6 = -1296, against 40 x
    // 6 = 240 with a rise of 0x50 in the test with all sparkles busy.
    EXPECT_EQ(sparkle_half(0, sk::height), (40 - 0x100) * 6);
    EXPECT_EQ(sparkle_half(0, sk::rise), 0);
    for (const std::int16_t period : {1, 2}) { // a third of it is 0: nothing, and no trap
        write_u16(scene_table + scene::sparkle_period, static_cast<std::uint16_t>(period));
        const int before = live_sparkles();
        run(func_800EF774, {0});
        EXPECT_EQ(live_sparkles(), before);
    }
}

TEST_F(Stage, SparklesMoveByDirectionRiseAndFloor) {
    // Writes an entry directly instead of spawning it, so its movement has no random part. Four
    // frames at an age step of 10 stay far below the life of 800.
    const auto spawn_at = [&](std::uint32_t i, std::int16_t direction, std::int16_t rise, std::int16_t spread) {
        const std::uint32_t s = sparkle(i);
        write_u16(s + sk::age, 0);
        write_u16(s + sk::age_step, 10);
        write_u16(s + sk::life, 800);
        write_u16(s + sk::spread, static_cast<std::uint16_t>(spread));
        write_u16(s + sk::x, 100);
        write_u16(s + sk::z, 200);
        write_u16(s + sk::height, 600);
        write_u16(s + sk::rise, static_cast<std::uint16_t>(rise));
        write_u16(s + sk::direction, static_cast<std::uint16_t>(direction));
    };
    // Directions are angles with 2048 to the turn: 0 is +z and 512, a quarter, is +x. 0x800 lies
    // outside that range and marks a sparkle that climbs on the spot.
    spawn_at(0, 0x800, 0x50, 0);
    spawn_at(1, 0, 0, 80);
    spawn_at(2, 512, 0, 80);
    spawn_at(3, 1, 0, 8000); // a floor far above, but bit 0: not held up
    spawn_at(4, 0, 0, 8000); // a high floor holds it
    std::vector<std::int16_t> climb;
    std::vector<std::int16_t> sink;
    for (int f = 0; f < 4; ++f) {
        const std::int16_t h0 = sparkle_half(0, sk::height);
        const std::int16_t h3 = sparkle_half(3, sk::height);
        // The first argument picks which of a sparkle's two lists is written. The last frame
        // passes 1, so the node ends up pointing at list1, as checked below.
        run(func_800EBB5C, {static_cast<std::uint32_t>(f & 1), 0, 0});
        climb.push_back(static_cast<std::int16_t>(sparkle_half(0, sk::height) - h0));
        sink.push_back(static_cast<std::int16_t>(sparkle_half(3, sk::height) - h3));
    }
    // The rise drops by one before it is halved: 80 gives 79 / 2 = 39, then 78 / 2 = 39, 77 / 2 =
    // 38 and 76 / 2 = 38. From 0 it runs -1, -2, -3, -4 and gives 0, -1, -1, -2, the halves being
    // cut toward zero.
    EXPECT_EQ(climb, (std::vector<std::int16_t>{39, 39, 38, 38}));
    EXPECT_EQ(sink, (std::vector<std::int16_t>{0, -1, -1, -2})); // rise / 2 toward zero
    // It has no rise of its own, yet it ends above its starting height: the floor that goes with
    // its large spread lifts it.
    EXPECT_GT(sparkle_half(4, sk::height), 600);
    const auto position = [&](std::uint32_t i, int axis) {
        return read_f32(sparkle(i) + sn::local_matrix + 4 * (12 + axis));
    };
    EXPECT_FLOAT_EQ(position(0, 0), 100.0f); // straight above its spawn point
    EXPECT_FLOAT_EQ(position(0, 2), 200.0f);
    EXPECT_FLOAT_EQ(position(1, 0), 100.0f); // along +z
    EXPECT_GT(position(1, 2), 200.0f);
    EXPECT_NEAR(position(2, 2), 200.0f, 1e-3); // along +x
    EXPECT_GT(position(2, 0), 100.0f);
    EXPECT_EQ(read_u32(sparkle(0) + sn::display_list), sparkle(0) + sk::list1);
    EXPECT_EQ(read_u32(sparkle(0) + sk::list1 + 8), 0xFA000000u);
}

TEST_F(Stage, TheColourFadesWithThePhaseOverTheLiftedTint) {
    // Each channel is raised by 0x80 and capped: 0x10 becomes 0x90, while 0x80 and 0xF0 both reach
    // 0xFF. That is the 90FFFF in the expected colour.
    write_u16(tint, 0x10);
    write_u16(tint + 2, 0x80);
    write_u16(tint + 4, 0xF0);
    const std::uint32_t command = 0x80490000u;
    struct Case {
        float phase;
        std::uint32_t alpha;
    } cases[] = {{0.2f, static_cast<std::uint32_t>(600.0 * (static_cast<double>(0.2f) - 0.1))},
                 {0.5f, 0xC4},
                 {0.8f, static_cast<std::uint32_t>(600.0 * (0.3 - (static_cast<double>(0.8f) - 0.7)))}};
    for (const Case& c : cases) {
        write_f32(sparkle(0) + sk::phase, c.phase);
        run(func_800EBA58, {command, sparkle(0)});
        EXPECT_EQ(read_u32(command), 0xFA000000u);
        EXPECT_EQ(read_u32(command + 4), 0x90FFFF00u | (c.alpha & 0xFF)) << c.phase;
    }
}

TEST_F(Stage, BillboardsTurnLiveSparklesAndSpritesToTheCamera) {
    write_u16(sparkle(0) + sk::age, 0); // not yet aged: hidden
    write_u16(sparkle(1) + sk::age, 40);
    write_u16(sparkle(1) + sk::size, 0x100);
    write_f32(sparkle(1) + sk::phase, 0.5f);
    write_f32(growth, 0.5f);
    write_f32(sparkle(1) + sn::local_matrix + 4 * 12, 30.0f); // world origin x after the walk
    // The camera looks with heading 90: the billboard's rows are the camera's turn.
    write_f32(camera_published + 20, 90.0f);
    run(func_800EBF6C, {0});
    EXPECT_EQ(read_u8(sparkle(0) + sn::kind) & 0x80u, 0x80u);
    EXPECT_EQ(read_u8(sparkle(1) + sn::kind) & 0x80u, 0u);
    // The product is 0.32. 0.01 is sparkle_size_scale as SetUp wrote it, and 256 is the size 0x100
    // given above.
    const float scale = static_cast<float>(0.5 * 0.5 * 0.01 * 256.0 * 0.5);
    const std::uint32_t m = sparkle(1) + sn::world_matrix;
    EXPECT_NEAR(read_f32(m + 4 * 1), scale, 1e-6); // cos(0) sin(90) x scale
    EXPECT_NEAR(read_f32(m + 4 * 0), 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(read_f32(m + 4 * 12), 30.0f);

    // A sprite element that billboards, one marked "no billboard", one hidden.
    install_scene({});
    const std::uint32_t nodes[3] = {pool(0), pool(1), pool(2)};
    const std::uint16_t seconds[3] = {0, 0x8000, 0};
    for (std::uint32_t i = 0; i < 3; ++i) {
        const std::uint32_t e = elements + element_bytes * i;
        tvn2_test::write_placements(rdram, ss::placements + 16 * i, {{ss::sprite, 1, placement::sprite, seconds[i]}});
        write_u32(e + el::placement, ss::placements + 16 * i);
        write_u32(e + el::node, nodes[i]);
        write_u16(e + el::hidden, i == 2 ? 1 : 0);
        // A marker: a node that is skipped keeps the 7 in its world matrix, while one that is
        // turned has it replaced.
        write_f32(nodes[i] + sn::world_matrix + 4 * 1, 7.0f);
    }
    write_u32(element_count, 3);
    quorix_testing::GuestCall c(rdram);
    // By the MIPS calling convention the first two float arguments travel in f12 and f14, but the
    // third goes in the integer register a2. That is why the heading is passed as raw bits in the
    // argument list.
    set_fpr_f32(&c.ctx(), 12, 0.0f);
    set_fpr_f32(&c.ctx(), 14, 0.0f);
    c.call(func_800EF0EC, {0, 0, bits_of(90.0f)});
    EXPECT_NEAR(read_f32(nodes[0] + sn::world_matrix + 4 * 1), 0.5f, 1e-6); // growth 0.5 at heading 90
    EXPECT_EQ(read_f32(nodes[1] + sn::world_matrix + 4 * 1), 7.0f);
    EXPECT_EQ(read_f32(nodes[2] + sn::world_matrix + 4 * 1), 7.0f);
}

TEST_F(Stage, SpawnsAreDroppedWhileAllSixtyFourAreBusy) {
    install_scene({});
    write_u32(current_scene, scene_table);
    write_u32(sparkle_mode, 3);
    for (std::uint32_t i = 0; i < sparkle_count; ++i) {
        write_u16(sparkle(i) + sk::age, 5);
    }
    // The whole table is compared, so a spawn with no free entry must not write even one byte.
    const std::vector<std::uint8_t> before = read_bytes(sparkle(0), sparkle_table_bytes);
    run(func_800EF774, {0});
    EXPECT_EQ(read_bytes(sparkle(0), sparkle_table_bytes), before);
    // A negative age frees entry 9, and as the one free entry it has to receive the next spawn.
    write_u16(sparkle(9) + sk::age, 0xFFFF);
    run(func_800EF774, {0});
    EXPECT_EQ(sparkle_half(9, sk::age), 0);
    EXPECT_EQ(sparkle_half(9, sk::rise), 0x50);
    EXPECT_EQ(sparkle_half(9, sk::height), 40 * 6);
}

// --- Tint, combiner and pictures -----------------------------------------------------------------

TEST_F(Stage, TheCombinerHasAOneCycleAndATwoCycleForm) {
    // With the tint still at the neutral 0x80 from the start, one cycle is enough. Any channel off
    // that value, as set below, brings in the second cycle.
    EXPECT_EQ(drawn([&] {
                  run(func_800ECA2C, {cursor_word, 0});
              }),
              (std::vector<DlCommand>{{0xE3000A01u, 0}, {0xFC15962Bu, 0xFF2FFFFFu}}));
    write_u16(tint, 0x7F);
    write_u16(tint + 2, 0xC0);
    EXPECT_EQ(drawn([&] {
                  run(func_800ECA2C, {cursor_word, 0});
              }),
              (std::vector<DlCommand>{{0xE3000A01u, 0x00100000u},
                                      {0xFC1596A3u, 0xF0FFFE38u},
                                      {0xFB000000u, 0x00FFFFFFu},
                                      {0xFA000000u, 0u << 24 | 0x80u << 16 | 0u << 8 | 0xFF}}));
    EXPECT_EQ(drawn([&] { run(func_800ECA2C, {cursor_word, 0x140}); })[3], (DlCommand{0xFA000000u, 0x00800040u}));
}

TEST_F(Stage, TintSteppers) {
    const auto set = [&](std::int16_t r, std::int16_t g, std::int16_t b) {
        write_u16(tint, static_cast<std::uint16_t>(r));
        write_u16(tint + 2, static_cast<std::uint16_t>(g));
        write_u16(tint + 4, static_cast<std::uint16_t>(b));
    };
    set(0x20, 0x20, 0x20);
    // The arguments are -128. A negative target is taken at once, whatever the step, so the tint
    // jumps from 0x20 to 0x80.
    run(func_800F0430, {0xFFFFFF80u, 0xFFFFFF80u, 0xFFFFFF80u, 4});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x80, 0x80, 0x80}));
    run(func_800F0430, {128, 128, 128, 4}); // toward 0x7F by 4, no overshoot
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x7F, 0x7F, 0x7F}));
    set(0x70, 0x90, 0x7F);
    // Each channel approaches 0x7F from its own side: 0x70 goes up to 0x74, 0x90 goes down to
    // 0x8C, and 0x7F stays.
    run(func_800F0430, {128, 128, 128, 4});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x74, 0x8C, 0x7F}));
    set(0x80, 0x80, 0x80);
    run(func_800F0468, {8, 0xFFFFFFFEu, 0xFFFFFFFEu});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x88, 0x7E, 0x7E}));
    set(0xFC, 1, 1);
    // Adds a signed amount to each channel and clamps it: 0xFC + 8 would be 0x104 and stops at
    // 0xFF, 1 - 2 would be -1 and stops at 0.
    run(func_800F0468, {8, 0xFFFFFFFEu, 0xFFFFFFFEu});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0xFF, 0, 0}));
    run(func_800F04D8, {0, 0});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0, 0, 0}));
    run(func_800F04D8, {1, 0});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x80, 0x80, 0x80}));
    // Continues from the 0x80 of the call before: a step of 16 would pass 0x7F and is cut off
    // there.
    run(func_800F04D8, {1, 16});
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x7F, 0x7F, 0x7F}));
}

TEST_F(Stage, ASequenceCrossFadesTheCurrentPictureOverTheNext) {
    // Two 16-colour pictures already in the cache under keys 21 and 22.
    const std::uint32_t pictures[2] = {0x804A0000u, 0x804A1000u};
    for (std::uint32_t i = 0; i < 2; ++i) {
        write_u32(resource_cache + resource_entry_bytes * i + resource_entry::key, 21 + i);
        write_u32(resource_cache + resource_entry_bytes * i + resource_entry::address, pictures[i]);
        // 16 colours behind a 16-byte header: the palette commands below are therefore expected at
        // picture + 16.
        write_u8(pictures[i] + image_header::format, 4);
        write_u16(pictures[i] + image_header::colours, 16);
    }
    const std::uint32_t seq = 0x80490000u;
    const std::uint16_t pairs[] = {21, 30, 22, 30};
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_u16(seq + 2 * i, pairs[i]);
    }
    write_u32(sequence_pointer, seq);
    struct Case {
        std::uint32_t counter;
        std::uint32_t pictures;
        std::uint32_t alpha;
    } cases[] = {{0, 1, 0}, {10, 2, 0xFF - 0xFF * 10 / 30}, {29, 2, 0xFF - 0xFF * 29 / 30}};
    for (const Case& c : cases) {
        write_u32(sequence_counter, c.counter);
        const std::vector<DlCommand> l = drawn([&] { run(func_800ECFFC, {cursor_word, 0, group_slots}); });
        std::vector<DlCommand> palettes;
        for (const DlCommand& k : l) {
            // Each picture loads one palette, so these commands tell how many pictures were drawn
            // and in what order.
            if (k.w0 == 0xFD100000u) {
                palettes.push_back(k);
            }
        }
        ASSERT_EQ(palettes.size(), c.pictures) << c.counter;
        EXPECT_EQ(palettes.back().w1, (pictures[0] + 16) & 0x1FFFFFFFu); // the current one drawn last
        if (c.pictures == 2) {
            // The next picture lies underneath and the current one over it, so lowering the
            // current one's alpha is enough to bring the next into view.
            EXPECT_EQ(palettes.front().w1, (pictures[1] + 16) & 0x1FFFFFFFu);
            EXPECT_EQ(tvn2_testing::commands_named(l, 0xFA).back().w1 & 0xFFu, c.alpha);
        }
        EXPECT_EQ(l.back(), (DlCommand{0xDF000000u, 0}));
    }
}

// --- Screen fills ---------------------------------------------------------------------------------

TEST_F(Stage, BandFillsVeilsFlashesAndLetterbox) {
    quorix_testing::GuestCall c(rdram);
    const auto band_fill = [&](std::uint32_t y0, std::uint32_t y1) {
        return drawn([&] { c.call(func_800EA8D8, {cursor_word, 0, y0, 479, y1}); });
    };
    // An empty band, top equal to bottom, produces the two pipe syncs and no rectangle.
    EXPECT_EQ(band_fill(50, 50), (std::vector<DlCommand>{{0xE7000000u, 0}, {0xE7000000u, 0}}));
    // Fills are cut into strips four rows high, each a rectangle of three commands. Rows 10 to 16
    // take two strips, 10-14 and 14-16, so there are 1 + 3 + 3 + 1 = 8 commands and the fifth
    // begins the shorter strip.
    const std::vector<DlCommand> two = band_fill(10, 16);
    ASSERT_EQ(two.size(), 8u);
    EXPECT_EQ(two[4], (DlCommand{0xE4000000u | 479u << 14 | 16u << 2, 14u << 2}));

    // The sign chooses white or black and the magnitude gives the alpha, capped at 0xFF: -256 is
    // fully black. At -511 the veil has gone past black and is opaque white.
    struct Veil {
        std::int32_t level;
        std::uint32_t colour;
    } veils[] = {{0, 0xFFFFFF00u}, {-256, 0x000000FFu}, {100, 0xFFFFFF64u}, {-100, 0x00000064u}, {-511, 0xFFFFFFFFu}};
    for (const Veil& v : veils) {
        const std::vector<DlCommand> l = drawn([&] {
            c.call(func_800EAD58, {cursor_word, static_cast<std::uint32_t>(v.level)});
        });
        // The full 240 rows are 60 strips of three commands each.
        ASSERT_EQ(l.size(), 4u + 60 * 3 + 1) << v.level;
        EXPECT_EQ(l[2], (DlCommand{0xFA000000u, v.colour})) << v.level;
    }
    const std::uint32_t levels = 0x80490000u;
    // Draws nothing unless a level exceeds 128. The excess is doubled: 200 gives (200 - 128) x 2 =
    // 144 in red, and levels below the threshold count as 0.
    const auto flash = [&](std::uint16_t r, std::uint16_t g, std::uint16_t b) {
        write_u16(levels, r);
        write_u16(levels + 2, g);
        write_u16(levels + 4, b);
        return drawn([&] { c.call(func_800EB030, {cursor_word, 0xFF, levels}); });
    };
    EXPECT_TRUE(flash(128, 100, 50).empty());
    EXPECT_EQ(flash(200, 0, 0)[2], (DlCommand{0xFA000000u, 144u << 24 | 0xFF}));

    write_u8(letterbox_table + 2, 20); // bar pair 1: top bar to row 20, bottom bar from 230
    write_u8(letterbox_table + 3, 230);
    // The high byte of 0x1FF names bar pair 1, two bytes into the table, and the low byte is the
    // alpha.
    const std::vector<DlCommand> bars = drawn([&] { c.call(func_800EAB34, {cursor_word, 0x1FF}); });
    EXPECT_EQ(bars[2], (DlCommand{0xFA000000u, 0xFF}));
    // In strips of four rows the 20 rows on top take five and the ten rows from 230 to 240 take
    // three, the last one two rows high. The sixth rectangle is therefore the first of the bottom
    // bar.
    EXPECT_EQ(tvn2_testing::commands_named(bars, 0xE4).size(), 5u + 3u);
    EXPECT_EQ(tvn2_testing::commands_named(bars, 0xE4)[5].w1, 230u << 2);
}

TEST_F(Stage, TheFeedbackLayerRedrawsTheLastFrameAndEndsTheList) {
    quorix_testing::GuestCall c(rdram);
    write_u32(current_frame_buffer, tvn2::frame_buffer_a);
    // The upper bytes are filler: only the low byte 0x0A may show in the output. Mode 0 uses it as
    // the alpha of white, mode 1 as a grey level with full alpha.
    write_u32(flash_alpha, 0x1234560Au);
    struct Case {
        std::uint32_t mode, inset, render_mode, colour, filter;
    } cases[] = {{0, 0, 0x004041C8u, 0xFFFFFF0Au, 0}, {1, 8, 0x00442048u, 0x0A0A0AFFu, 0x00080000u}};
    for (const Case& k : cases) {
        write_u32(feedback_inset, k.inset);
        const std::vector<DlCommand> l = drawn([&] { c.call(func_800EADEC, {cursor_word, k.mode}); });
        ASSERT_GE(l.size(), 10u);
        const std::vector<DlCommand> head = {{0xDE000000u, full_screen_list},
                                             {0xE3001201u, 0},
                                             {0xE3001001u, 0},
                                             {0xFC119623u, 0xFF2FFFFFu},
                                             {0xE200001Cu, k.render_mode},
                                             {0xFA000000u, k.colour},
                                             {0xE3000C00u, k.filter}};
        EXPECT_EQ(std::vector<DlCommand>(l.begin(), l.begin() + 7), head) << k.mode;
        const std::vector<DlCommand> tail = {
            {0xE3001201u, 0x00002000u}, {0xDE000000u, empty_scene_list}, {0xDF000000u, 0}};
        EXPECT_EQ(std::vector<DlCommand>(l.end() - 3, l.end()), tail) << k.mode;
        // Between head and tail the old frame is loaded as a texture; the exact strips are left
        // open.
        EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const DlCommand& d) { return d.w0 >> 24 == 0xFD; }));
    }
}

TEST_F(Stage, TheBannerShrinksWithItsLevelAndSkipsAMissingImage) {
    quorix_testing::GuestCall c(rdram);
    // The pattern (resource 0x104) is in the cache; image 7 + 0x100 is not.
    const std::uint32_t pattern = 0x804A0000u;
    write_u32(resource_cache + resource_entry::key, banner_pattern);
    write_u32(resource_cache + resource_entry::address, pattern);
    write_u8(pattern + image_header::format, 4);
    write_u16(pattern + image_header::width, 32);
    write_u16(pattern + image_header::height, 32);
    write_u16(pattern + image_header::colours, 16);
    // Returns the packed screen positions of the first two corners. x sits in the upper halfword
    // and y in the lower one, both with two fraction bits, hence the shifts by 18 and 2.
    const auto quad_x = [&](std::uint32_t level) {
        const std::vector<DlCommand> l = drawn([&] { c.call(func_800EB0E0, {cursor_word, 7, 240, 120, level}); });
        const std::vector<DlCommand> corners = tvn2_testing::commands_named(l, 0x02);
        std::vector<std::uint32_t> out;
        for (std::size_t k = 0; k < 2 && k < corners.size(); ++k) {
            out.push_back(corners[k].w1);
        }
        // Two quads would mean that the image missing from the cache was drawn all the same.
        EXPECT_EQ(tvn2_testing::commands_named(l, 0x07).size(), 1u) << level; // the pattern's quad only
        return out;
    };
    const std::vector<std::uint32_t> full = quad_x(255);
    ASSERT_EQ(full.size(), 2u);
    // At level 255 the banner has its full half width of 192 and half height of 32 around (240,
    // 120). At 511 its left and right corners meet and nothing of the width is left.
    EXPECT_EQ(full[0], (240u - 192u) << 18 | ((120u - 32u) & 0x3FFFu) << 2);
    EXPECT_EQ(full[1], (240u + 192u) << 18 | ((120u - 32u) & 0x3FFFu) << 2);
    const std::vector<std::uint32_t> none = quad_x(511);
    EXPECT_EQ(none[0], none[1]);
}

TEST_F(Stage, TheStartHangsThePoolAndTheReleaseGivesTheHeapBack) {
    // The first checks look at what SetUp's start left behind: pool nodes, sparkles and frame
    // nodes are linked through their sibling fields, each group's last node leading on to what
    // follows.
    EXPECT_EQ(read_u32(first_pool_node_word), stage_node + sn::size);
    EXPECT_EQ(read_u32(stage_root + sn::first_child), stage_node);
    EXPECT_EQ(read_u32(pool(63) + sn::next_sibling), stage_node + sn::size * 65);
    EXPECT_EQ(read_u32(sparkle(63) + sn::next_sibling), frame_nodes[0]);
    EXPECT_EQ(read_u32(frame_nodes[1] + sn::next_sibling), frame_nodes[2]);
    EXPECT_EQ(read_f32(read_u32(frame_nodes[1] + sn::first_record) + draw_record::depth_bias), -32767.0f);
    // 0x14 is the second word of the list's third command, its vertex address. A quad is four
    // 16-byte vertices, 0x40 bytes, so sparkle 2 finds its own at 0x80.
    EXPECT_EQ(read_u32(sparkle(2) + sk::list0 + 0x14), quad_blocks[0] + 0x80);
    EXPECT_EQ(tint_now(), (std::vector<std::int16_t>{0x80, 0x80, 0x80}));
    install_scene({{0, 1}});
    // Counted before the load, so the release has to give back what the load took and, beyond
    // that, four blocks that were live since SetUp.
    const std::uint32_t live = read_u32(heap_live_count);
    write_u32(scene_request, 0);
    step();
    run(func_800EF040);
    EXPECT_EQ(read_u32(heap_live_count), live - 4);
}

} // namespace
