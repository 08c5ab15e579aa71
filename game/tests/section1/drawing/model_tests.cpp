// The model services: model files into parts (vertices, triangle lists, buffers), vertex pools,
// the texture set-up lists and their texture loads, private and shared textures, the static part
// list, vertex groups and releases, and meshes with their rotating buffers.
#include "support/model_fixture.h"

#include "tvn2/camera.h"
#include "tvn2/guest_float.h"
#include "tvn2/scene.h"
#include "tvn2_testing/fake_routines.h"

#include "guestos/guest_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::AssetTableBuilder;
using tvn2_testing::FileVertex;
using tvn2_testing::ImageFileFields;
using tvn2_testing::ModelFileSpec;
using tvn2_testing::Triangle;
using Cmd = std::pair<std::uint32_t, std::uint32_t>;
using Cmds = std::vector<Cmd>;
namespace mp = model_part;
namespace sn = scene_node;
namespace dr = draw_record;

constexpr std::uint32_t part = 0x80400000u;
constexpr std::uint32_t pool = 0x80400100u;
constexpr std::uint32_t node = 0x80401000u; // further nodes every 0x100
constexpr std::uint32_t image = 0x80410000u;
constexpr std::uint32_t palette = 0x80411000u;
constexpr std::uint32_t list = 0x80412000u;
constexpr std::uint32_t triangles = 0x80413000u;
constexpr std::uint32_t file = 0x80414000u;
constexpr std::uint32_t record_pool = 0x80480000u;

ModelFileSpec model(int vertices, int tris) {
    ModelFileSpec m;
    for (int i = 0; i < vertices; ++i) {
        m.vertices.push_back(FileVertex{static_cast<std::int8_t>(i), 0, 0, 0, 0, {1, 2, 3}});
    }
    for (int i = 0; i < tris; ++i) {
        m.triangles.push_back(Triangle{static_cast<std::uint8_t>(i % 3), static_cast<std::uint8_t>((i + 1) % 3),
                                       static_cast<std::uint8_t>((i + 2) % 3)});
    }
    return m;
}

std::uint32_t tri(std::uint32_t op, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return op | a << 17 | b << 9 | c << 1;
}

class ModelServices : public tvn2_test::ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        write_u32(draw_record_pool_word, record_pool);
    }
    // An image header at `at`: 8-bit or 4-bit, log2 sizes, clamp bits.
    void put_image(std::uint32_t at, bool eight, std::uint8_t lw_, std::uint8_t lh_, std::uint8_t cms = 0,
                   std::uint8_t cmt = 0) {
        write_bytes(at, {0, 0, static_cast<std::uint8_t>(eight ? 1 : 0), 0, cms, cmt, lw_, lh_});
    }
    // A part with its image, palette, list block and triangle list at the fixed addresses.
    void textured_part(bool eight, std::uint8_t lw_, std::uint8_t lh_) {
        put_image(image, eight, lw_, lh_);
        write_u32(part + mp::image, image);
        write_u32(part + mp::palette, palette);
        write_u32(part + mp::setup_list, list);
        write_u32(part + mp::triangle_list, triangles);
    }
};

// --- Model files --------------------------------------------------------------------------------

TEST_F(ModelServices, OneTriangleGivesTheFiveCommandListInOneHeapBlock) {
    AssetTableBuilder assets;
    assets.add_stored(model(3, 1).bytes());
    start(assets);
    call(func_8000BF3C, {part, 1});

    EXPECT_EQ(read_u8(part + mp::active), 1u);
    EXPECT_EQ(read_u8(part + mp::vertex_count), 3u);
    EXPECT_EQ(read_u8(part + mp::triangle_count), 1u);
    const std::uint32_t block = read_u32(part + mp::single_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(read_u32(part + mp::vertices), block);
    EXPECT_EQ(read_u32(part + mp::setup_list), block + 48);
    EXPECT_EQ(read_u32(part + mp::triangle_list), block + 48 + 192);
    EXPECT_GE(block_bytes(block), 280u); // 48 + 192 + 40: the list's five commands fit exactly
    EXPECT_EQ(list_at(block + 240), (Cmds{{0xD9FFF9FFu, 0},
                                          {0xD9FFFFFFu, 0x400},
                                          {tri(0x05000000u, 0, 1, 2), 0},
                                          {0xE7000000u, 0},
                                          {0xDF000000u, 0}}));
    // The untextured set-up list: cull test of vertices 0..3, plain mode, shaded combine, branch.
    EXPECT_EQ(list_at(block + 48), (Cmds{{0x03000000u, 6},
                                         {0xE200001Cu, 0x0F0A4000u},
                                         {0xFC45FE8Bu, 0xFFFFF9FCu},
                                         {0xE3000A01u, 0},
                                         {0xDE010000u, block + 240 + guestos::rdram_base_vram}}));
}

TEST_F(ModelServices, ThreeTrianglesGiveOnePairAndOneSingle) {
    write_bytes(file, model(3, 3).bytes());
    write_u8(part + mp::vertex_count, 3);
    write_u8(part + mp::triangle_count, 3);
    write_u32(part + mp::triangle_list, triangles);
    call(func_8000BA54, {part, file});
    EXPECT_EQ(list_at(triangles), (Cmds{{0xD9FFF9FFu, 0},
                                        {0xD9FFFFFFu, 0x400},
                                        {tri(0x06000000u, 0, 1, 2), tri(0, 1, 2, 0)},
                                        {tri(0x05000000u, 2, 0, 1), 0},
                                        {0xE7000000u, 0},
                                        {0xDF000000u, 0}}));
}

TEST_F(ModelServices, VerticesUnpackInBothForms) {
    ModelFileSpec a;
    a.scale = 2;
    a.offset[0] = 1;
    a.offset[2] = -1;
    a.texture_offsets = 0x01; // S offset 0, T offset 16
    a.vertices = {FileVertex{-1, 2, 3, 0, 5, {10, 20, 30}}};
    write_bytes(file, a.bytes());
    call(func_8000BD4C, {0x80420000u, file});
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(0x80420000u)), 30);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(0x80420002u)), 4);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(0x80420004u)), -26);
    EXPECT_EQ(read_u16(0x80420006u), 0u);
    EXPECT_EQ(read_u16(0x80420008u), 8u); // S = 0 with S offset 0: a quarter texel
    EXPECT_EQ(read_u16(0x8042000Au), ((5u + 16u) << 5) | 8u);
    EXPECT_EQ(read_bytes(0x8042000Cu, 4), (tvn2_testing::Bytes{10, 20, 30, 255}));

    ModelFileSpec b;
    b.form_b = true;
    b.vertices = {FileVertex{0, 0, 0, 0x0100, 2, {}}};
    write_bytes(file, b.bytes());
    call(func_8000BD4C, {0x80420000u, file});
    EXPECT_EQ(read_u16(0x80420008u), (0x100u << 5) | 8u);
    EXPECT_EQ(read_u16(0x8042000Au), (2u << 5) | 8u);
    EXPECT_EQ(read_bytes(0x8042000Cu, 4), (tvn2_testing::Bytes{127, 127, 127, 255}));
}

TEST_F(ModelServices, NoTrianglesAndNoPoolGiveAVertexBlockOnly) {
    AssetTableBuilder assets;
    ModelFileSpec m = model(2, 0);
    m.tint = true;
    m.group_a = 3;
    m.group_b = 4;
    assets.add_stored(m.bytes());
    start(assets);
    call(func_8000BF3C, {part, 1});
    EXPECT_EQ(read_u8(part + mp::tint), 0x80u);
    EXPECT_EQ(read_u8(part + mp::group_a), 3u);
    EXPECT_EQ(read_u8(part + mp::group_b), 4u);
    EXPECT_EQ(read_u32(part + mp::single_block), 0u);
    ASSERT_NE(read_u32(part + mp::vertices), 0u);
    EXPECT_EQ(block_bytes(read_u32(part + mp::vertices)), 32u);
    EXPECT_EQ(read_u32(part + mp::setup_list), 0u);
    EXPECT_EQ(read_u32(part + mp::triangle_list), 0u);
}

TEST_F(ModelServices, AnExhaustedHeapLeavesBuffersAtZeroAndWritesNothing) {
    AssetTableBuilder assets;
    assets.add_stored(model(3, 2).bytes());
    start(assets);
    while (alloc(0x10000) != 0) {
    }
    while (alloc(16) != 0) {
    }
    call(func_8000BF3C, {part, 1});
    EXPECT_EQ(read_u8(part + mp::active), 1u);
    for (const std::uint32_t off : {mp::single_block, mp::vertices, mp::setup_list, mp::triangle_list}) {
        EXPECT_EQ(read_u32(part + off), 0u) << off;
    }
}

TEST_F(ModelServices, BuffersAndResetsKeepTheirLayout) {
    call(func_8000BEB8, {part, 2, 3, 24});
    const std::uint32_t block = read_u32(part + mp::single_block);
    ASSERT_NE(block, 0u);
    EXPECT_EQ(block_bytes(block), 272u); // 16 x 2 + 8 x (24 + 5 + 3 / 2)
    EXPECT_EQ(read_u32(part + mp::vertices), block);
    EXPECT_EQ(read_u32(part + mp::setup_list), block + 32);
    EXPECT_EQ(read_u32(part + mp::triangle_list), block + 32 + 192);

    write_bytes(part, tvn2_testing::Bytes(mp::size, 0xAB));
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000C124, {node, part, 0x105, bits_of(1.0f), bits_of(2.0f), bits_of(3.0f)});
    tvn2_testing::Bytes expected(mp::size, 0);
    expected[7] = 0xAB; // byte +7 and the pool word survive
    std::fill(expected.begin() + mp::pool, expected.end(), 0xAB);
    EXPECT_EQ(read_bytes(part, mp::size), expected);
    EXPECT_EQ(read_u8(node + sn::kind), 5u);
    EXPECT_EQ(read_f32(node + sn::local_matrix + 48), 1.0f);
    EXPECT_EQ(read_f32(node + sn::local_matrix + 56), 3.0f);
}

// --- Pools --------------------------------------------------------------------------------------

TEST_F(ModelServices, PoolsHandOutUntilFullAndThenNothingUntilEmptied) {
    call(func_800108E8, {pool, 4, 10});
    const std::uint32_t a = read_u32(pool + vertex_pool::vertex_block);
    const std::uint32_t b = read_u32(pool + vertex_pool::command_block);
    EXPECT_EQ(block_bytes(a), 64u);
    EXPECT_EQ(block_bytes(b), 80u);
    EXPECT_EQ(call(func_800109CC, {pool, 1}), a);
    EXPECT_EQ(call(func_800109CC, {pool, 3}), a + 16); // exactly full
    EXPECT_EQ(call(func_800109CC, {pool, 1}), 0u);
    // A request that would wrap the 16-bit count back into the block fails too, and so does
    // every one after it.
    EXPECT_EQ(call(func_800109CC, {pool, 0xFFFB}), 0u);
    EXPECT_EQ(call(func_800109CC, {pool, 1}), 0u);
    EXPECT_GT(read_u16(pool + vertex_pool::vertex_used), 4u);
    write_u16(pool + vertex_pool::vertex_used, 0); // emptied
    EXPECT_EQ(call(func_800109CC, {pool, 2}), a);

    EXPECT_EQ(call(func_80010A34, {pool, 10}), b);
    EXPECT_EQ(call(func_80010A34, {pool, 1}), 0u);
    // A null pool takes plain heap blocks.
    const std::uint32_t h = call(func_80010A34, {0, 3});
    ASSERT_NE(h, 0u);
    EXPECT_EQ(block_bytes(h), 32u);
}

TEST_F(ModelServices, APartLoadedFromAPoolTakesItsBuffersThere) {
    AssetTableBuilder assets;
    assets.add_stored(model(3, 3).bytes());
    start(assets);
    call(func_800108E8, {pool, 8, 40});
    write_u32(part + mp::pool, pool);
    call(func_8000BF3C, {part, 1});
    const std::uint32_t a = read_u32(pool + vertex_pool::vertex_block);
    const std::uint32_t b = read_u32(pool + vertex_pool::command_block);
    EXPECT_EQ(read_u32(part + mp::single_block), 0u);
    EXPECT_EQ(read_u32(part + mp::vertices), a);
    EXPECT_EQ(read_u32(part + mp::triangle_list), b);
    EXPECT_EQ(read_u32(part + mp::setup_list), b + 8 * (3 / 2 + 5));
    EXPECT_EQ(read_u16(pool + vertex_pool::command_used), 3 / 2 + 5 + 24);
}

// --- Texture set-up lists -----------------------------------------------------------------------

TEST_F(ModelServices, TextureLoadsFollowTheBlockLoadRules) {
    struct Case {
        bool eight;
        std::uint8_t lw_, lh_;
        std::uint32_t block_load, line, tile_size;
    } cases[] = {
        {true, 6, 5, 0x073FF100u, 8, 0x0FC07Cu},  {false, 6, 6, 0x073FF200u, 4, 0x0FC0FCu},
        {false, 2, 2, 0x07003800u, 1, 0x00C00Cu}, {true, 8, 4, 0x077FF040u, 32, 0x3FC03Cu},
        {true, 3, 3, 0x0701F800u, 1, 0x01C01Cu}, // W8 = 1: D = 2048
    };
    for (const Case& c : cases) {
        textured_part(c.eight, c.lw_, c.lh_);
        EXPECT_EQ(call(func_8000E674, {part, 0}), list + 17 * 8);
        const Cmds l = commands(list, 18);
        EXPECT_EQ(l[13], (Cmd{0xF3000000u, c.block_load})) << int(c.lw_);
        EXPECT_EQ((l[15].first >> 9) & 0x1FFu, c.line) << int(c.lw_);
        EXPECT_EQ(l[15].first & 0xFFF80000u, c.eight ? 0xF5480000u : 0xF5400000u);
        EXPECT_EQ(l[16], (Cmd{0xF2000000u, c.tile_size})) << int(c.lw_);
        EXPECT_EQ(l[8], (Cmd{0xF0000000u, c.eight ? 0x073FC000u : 0x0703C000u}));
        EXPECT_EQ(static_cast<std::uint32_t>(read_u16(part + mp::width)), 1u << c.lw_);
        EXPECT_EQ(static_cast<std::uint32_t>(read_u16(part + mp::height)), 1u << c.lh_);
    }
}

TEST_F(ModelServices, TheCompleteListLoadsPaletteAndTexelsAndBranches) {
    textured_part(true, 6, 5);
    put_image(image, true, 6, 5, 1, 2);
    call(func_8000E674, {part, 0});
    const std::uint32_t tile = 2u << 18 | 5u << 14 | 1u << 8 | 6u << 4;
    EXPECT_EQ(list_at(list, 30), (Cmds{{0xE200001Cu, 0x0F0A7008u},
                                       {0xFC15FE2Bu, 0xFFFFF3F9u},
                                       {0xE3000A01u, 0},
                                       {0xE3001001u, 0x00008000u},
                                       {0xFD100000u, palette + guestos::rdram_base_vram},
                                       {0xE8000000u, 0},
                                       {0xF5000100u, 0x07000000u},
                                       {0xE6000000u, 0},
                                       {0xF0000000u, 0x073FC000u},
                                       {0xE7000000u, 0},
                                       {0xFD500000u, image + 8 + guestos::rdram_base_vram},
                                       {0xF5500000u, 0x07000000u | tile},
                                       {0xE6000000u, 0},
                                       {0xF3000000u, 0x073FF100u},
                                       {0xE7000000u, 0},
                                       {0xF5481000u, tile},
                                       {0xF2000000u, 0x0FC07Cu},
                                       {0xDE010000u, triangles + guestos::rdram_base_vram}}));
}

TEST_F(ModelServices, TheTextureOnlyFormCullsOnlySmallPartsWithVertices) {
    struct Case {
        std::uint32_t vertices;
        std::uint8_t count;
        bool culled;
    } cases[] = {{0x80420000u, 8, true}, {0x80420000u, 9, false}, {0, 4, false}};
    for (const Case& c : cases) {
        textured_part(false, 4, 4);
        write_u32(part + mp::vertices, c.vertices);
        write_u8(part + mp::vertex_count, c.count);
        write_u8(part + mp::first_slot, 2);
        const std::uint32_t last = call(func_8000E674, {part, 1});
        const Cmds l = list_at(list, 30);
        if (c.culled) {
            EXPECT_EQ(l.front(), (Cmd{0x03000004u, (2u + c.count) * 2u})) << int(c.count);
            EXPECT_EQ(last, list + 15 * 8);
        } else {
            EXPECT_EQ(l.front(), (Cmd{0xE3001001u, 0x00008000u})) << int(c.count);
            EXPECT_EQ(last, list + 14 * 8);
        }
    }
}

TEST_F(ModelServices, APartWithoutTrianglesEndsItsLists) {
    textured_part(true, 3, 3);
    write_u32(part + mp::triangle_list, 0);
    call(func_8000E674, {part, 0});
    EXPECT_EQ(commands(list, 18).back(), (Cmd{0xDF000000u, 0}));
    call(func_8000ECD4, {part});
    const Cmds translucent = list_at(list, 30);
    EXPECT_EQ(translucent.back(), (Cmd{0xDF000000u, 0}));
    EXPECT_EQ(translucent[0], (Cmd{0xE200001Cu, 0x00504240u}));
    EXPECT_EQ(translucent[1], (Cmd{0xFA000000u, 0xD0u}));
    EXPECT_EQ(translucent[9], (Cmd{0xF0000000u, 0x0703C000u})); // 16 colours although 8-bit
}

TEST_F(ModelServices, TheTintFlagChangesOnlyListsWrittenAfterIt) {
    textured_part(true, 3, 3);
    call(func_8000E674, {part, 0});
    write_u16(tint_active_flag, 1);
    EXPECT_EQ(commands(list, 3)[1], (Cmd{0xFC15FE2Bu, 0xFFFFF3F9u}));
    write_u32(part + mp::setup_list, list + 0x200);
    call(func_8000E674, {part, 0});
    EXPECT_EQ(commands(list, 3)[1], (Cmd{0xFC15FE2Bu, 0xFFFFF3F9u}));
    EXPECT_EQ(commands(list + 0x200, 3)[1], (Cmd{0xFC15FEA3u, 0xF00FF23Fu}));
    EXPECT_EQ(commands(list + 0x200, 3)[2], (Cmd{0xE3000A01u, 0x00100000u}));
    call(func_8000F0F4, {part});
    EXPECT_EQ(commands(list + 0x200, 3)[1], (Cmd{0xFC45FEA3u, 0xF00FF83Fu}));
}

TEST_F(ModelServices, TheStandaloneListLoadsItsFilesAndIsReleased) {
    AssetTableBuilder assets;
    ImageFileFields img;
    img.log2_width = 5;
    img.log2_height = 4;
    assets.add_stored(img.bytes());
    assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(256, 0xF801)));
    start(assets);
    constexpr std::uint32_t rec = 0x80400200u;
    call(func_8000D5FC, {rec, 1, 0});
    EXPECT_EQ(read_u32(rec + texture_list::in_use), 0u); // one number 0: nothing
    call(func_8000D5FC, {rec, 1, 2});
    EXPECT_EQ(read_u32(rec + texture_list::in_use), 8u + 512u);
    EXPECT_EQ(read_u16(rec + texture_list::width), 32u);
    EXPECT_EQ(read_u16(rec + texture_list::height), 16u);
    const std::uint32_t l = read_u32(rec + texture_list::list);
    ASSERT_NE(l, 0u);
    EXPECT_EQ(block_bytes(l), 192u);
    const Cmds cmds = list_at(l, 30);
    ASSERT_EQ(cmds.size(), 18u);
    EXPECT_EQ(cmds[10], (Cmd{0xFD500000u, read_u32(rec + texture_list::image) + 8 + guestos::rdram_base_vram}));
    EXPECT_EQ(cmds.back(), (Cmd{0xDF000000u, 0}));
    const std::uint32_t blocks[3] = {l, read_u32(rec + texture_list::image), read_u32(rec + texture_list::palette)};
    call(func_8000DCA4, {rec});
    for (const std::uint32_t p : blocks) {
        EXPECT_FALSE(allocated(p));
    }
    EXPECT_EQ(read_u32(rec + texture_list::in_use), 0u);
    EXPECT_EQ(read_u32(rec + texture_list::list), 0u);
}

// --- Textures and binding -----------------------------------------------------------------------

tvn2_testing::Bytes image_of_size(std::size_t n, std::uint8_t fill) {
    ImageFileFields img; // 8 x 8, 8-bit
    img.texels.assign(n - 8, fill);
    return img.bytes();
}

TEST_F(ModelServices, PrivateImagesAndPalettesReuseBlocksTheyFit) {
    AssetTableBuilder assets;
    assets.add_stored(image_of_size(100, 1));
    assets.add_stored(image_of_size(2056, 2));
    assets.add_packed(image_of_size(2057, 3)); // packed files keep an odd size
    assets.add_stored(tvn2_testing::Bytes(32, 4));
    assets.add_packed(tvn2_testing::Bytes(33, 5));
    start(assets);
    write_u32(part + mp::setup_list, list);

    call(func_8000C4F0, {part, 1, 4});
    const std::uint32_t first = read_u32(part + mp::image);
    EXPECT_EQ(read_u32(part + mp::image_capacity), 2056u);
    EXPECT_GE(block_bytes(first), 2056u);
    const std::uint32_t pal = read_u32(part + mp::palette);
    EXPECT_EQ(block_bytes(pal), 32u);
    EXPECT_EQ(list_at(list, 30).size(), 18u); // the complete list was rebuilt

    call(func_8000C4F0, {part, 2, 4});
    EXPECT_EQ(read_u32(part + mp::image), first);
    EXPECT_EQ(read_u8(first + 2055), 2u);
    EXPECT_EQ(read_u32(part + mp::palette), pal);

    call(func_8000C4F0, {part, 3, 5});
    const std::uint32_t replaced = read_u32(part + mp::image);
    EXPECT_EQ(read_u32(part + mp::image_capacity), 2057u);
    EXPECT_EQ(read_u8(replaced + 2056), 3u);
    EXPECT_EQ(block_bytes(read_u32(part + mp::palette)), 48u); // 33 bytes: a new block
    EXPECT_EQ(read_u8(read_u32(part + mp::palette) + 32), 5u);
}

TEST_F(ModelServices, SharedFilesAreCountedPerBindAndFreedByTheLastRelease) {
    AssetTableBuilder assets;
    assets.add_stored(image_of_size(72, 1));
    assets.add_stored(tvn2_testing::Bytes(512, 7));
    start(assets);
    std::array<std::uint32_t, 3> parts{};
    for (std::uint32_t i = 0; i < 3; ++i) {
        parts[i] = part + 0x40 * i;
        write_u32(parts[i] + mp::setup_list, list + 0x100 * i);
        call(func_8000C648, {parts[i], 1, 2});
    }
    EXPECT_EQ(call(func_8000BA30), 2u);
    const std::uint32_t head = read_u32(loaded_model_list);
    const std::uint32_t second = read_u32(head + loaded_file::next);
    EXPECT_EQ(read_u16(head + loaded_file::number), 1u);
    EXPECT_EQ(read_u16(second + loaded_file::number), 2u);
    EXPECT_EQ(read_u16(head + loaded_file::use_count), 3u);
    EXPECT_EQ(read_u16(second + loaded_file::use_count), 3u);
    for (const std::uint32_t p : parts) {
        EXPECT_EQ(read_u32(p + mp::image), read_u32(head + loaded_file::data));
        EXPECT_EQ(read_u32(p + mp::palette), read_u32(second + loaded_file::data));
    }
    const std::uint32_t data = read_u32(head + loaded_file::data);
    for (const std::uint32_t p : parts) {
        call(func_8000C824, {p});
        EXPECT_EQ(read_u32(p + mp::image), 0u);
        EXPECT_EQ(read_u32(p + mp::palette), 0u);
    }
    EXPECT_EQ(read_u32(loaded_model_list), 0u);
    EXPECT_EQ(call(func_8000BA30), 0u);
    EXPECT_FALSE(allocated(data));
    EXPECT_FALSE(allocated(head));
}

TEST_F(ModelServices, TheStaticListDrawsOnlyTexturedParts) {
    AssetTableBuilder assets;
    assets.add_stored(model(3, 1).bytes());        // 1
    assets.add_stored(tvn2_testing::Bytes(32, 1)); // 2: palette of texture 2
    assets.add_stored(image_of_size(72, 1));       // 3: its image
    start(assets);
    write_words(file, {0x00010001u});        // model numbers 1, 1
    write_words(file + 0x10, {0x00000002u}); // texture numbers 0, 2
    const std::uint32_t l = call(func_80010190, {part, file, file + 0x10, 2});
    const std::uint32_t p1 = part + mp::size;
    EXPECT_EQ(read_u8(part + mp::active), 1u); // loaded, not drawn
    EXPECT_EQ(read_u32(part + mp::image), 0u);
    EXPECT_GE(block_bytes(l), 16u * 2 + 64);
    EXPECT_EQ(list_at(l), (Cmds{{0xE200001Cu, 0x0F0A7008u},
                                {0xFC15FE2Bu, 0xFFFFF3F9u},
                                {0xE3000A01u, 0},
                                {0x01000000u | 3u << 12 | 3u << 1, read_u32(p1 + mp::vertices) & 0x1FFFFFFFu},
                                {0xDE000000u, read_u32(p1 + mp::setup_list) + guestos::rdram_base_vram},
                                {0xDF000000u, 0}}));
    // The part's own list is the texture-only form: its cull test first.
    EXPECT_EQ(read_u32(read_u32(p1 + mp::setup_list)), 0x03000000u);

    call(func_800103F8, {part, l, 2});
    EXPECT_FALSE(allocated(l));
    EXPECT_EQ(read_u32(loaded_model_list), 0u);
    EXPECT_EQ(read_u8(p1 + mp::active), 0u);

    const std::uint32_t empty = call(func_80010190, {part, file, file + 0x10, 0});
    EXPECT_EQ(list_at(empty).size(), 4u);
}

TEST_F(ModelServices, VertexGroupsSplitThePartOverThreeRecords) {
    AssetTableBuilder assets;
    ModelFileSpec grouped = model(6, 1);
    grouped.group_a = 2;
    grouped.group_b = 1;
    assets.add_stored(model(4, 1).bytes());
    assets.add_stored(grouped.bytes());
    start(assets);
    const std::uint32_t nb = node + 0x100, na = node + 0x200;

    // Group counts 0 and 0: the own record covers every vertex from slot 0, alone in the chain.
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000C1AC, {node, part, 0, 1, 0, 0, 0});
    call(func_8000D174, {node, part, nb, na});
    const std::uint32_t own = read_u32(node + sn::first_record);
    EXPECT_EQ(read_u32(own + dr::next), 0u);
    EXPECT_EQ(read_u16(own + dr::vertex_count), 4u);
    EXPECT_EQ(read_u16(own + dr::vertex_slot), 0u);
    EXPECT_EQ(read_u32(own + dr::vertices), read_u32(part + mp::vertices));
    for (const std::uint32_t field : {mp::record_a, mp::record_b}) {
        const std::uint32_t r = read_u32(part + field);
        ASSERT_NE(r, 0u);
        EXPECT_EQ(read_u32(r + dr::kind), 1u);
        EXPECT_EQ(read_u16(r + dr::vertex_count), 0u);
    }

    // Groups A = 2, B = 1 of 6: own (3 from slot 3), then B (1 at slot 2), then A (2 at slot 0).
    const std::uint32_t part2 = part + 0x100, node2 = node + 0x300;
    c.call(func_8000C1AC, {node2, part2, 0, 2, 0, 0, 0});
    call(func_8000D174, {node2, part2, nb, na});
    const std::uint32_t v = read_u32(part2 + mp::vertices);
    const std::uint32_t d = read_u32(node2 + sn::first_record);
    const std::uint32_t b = read_u32(part2 + mp::record_b), a = read_u32(part2 + mp::record_a);
    EXPECT_EQ(read_u16(d + dr::vertex_count), 3u);
    EXPECT_EQ(read_u16(d + dr::vertex_slot), 3u);
    EXPECT_EQ(read_u32(d + dr::vertices), v + 48);
    EXPECT_EQ(read_u32(d + dr::next), b);
    EXPECT_EQ(read_u32(b + dr::owner), nb);
    EXPECT_EQ(read_u16(b + dr::vertex_count), 1u);
    EXPECT_EQ(read_u16(b + dr::vertex_slot), 2u);
    EXPECT_EQ(read_u32(b + dr::vertices), v + 32);
    EXPECT_EQ(read_u32(b + dr::next), a);
    EXPECT_EQ(read_u32(a + dr::owner), na);
    EXPECT_EQ(read_u16(a + dr::vertex_count), 2u);
    EXPECT_EQ(read_u16(a + dr::vertex_slot), 0u);
    EXPECT_EQ(read_u32(a + dr::vertices), v);
    EXPECT_EQ(read_u32(a + dr::next), 0u);
}

TEST_F(ModelServices, BindingThenReleasingTwiceChangesNothingTheSecondTime) {
    AssetTableBuilder assets;
    assets.add_stored(model(3, 1).bytes());
    start(assets);
    quorix_testing::GuestCall c(rdram);
    c.call(func_8000C1AC, {node, part, 0, 1, 0x11u, 0x22u, 0x33u});
    EXPECT_EQ(read_u32(node + sn::parent), 0x11u);
    EXPECT_EQ(read_u32(node + sn::next_sibling), 0x33u);
    const std::uint32_t r = read_u32(node + sn::first_record);
    EXPECT_EQ(read_u32(r + dr::kind), 1u);
    EXPECT_EQ(read_u32(r + dr::display_list), read_u32(part + mp::setup_list));
    EXPECT_EQ(read_u32(r + dr::vertices), read_u32(part + mp::vertices));
    EXPECT_EQ(read_u32(draw_table), r);
    const std::uint32_t block = read_u32(part + mp::single_block);

    call(func_8000D36C, {node, part});
    EXPECT_FALSE(allocated(block));
    EXPECT_EQ(read_u8(part + mp::active), 0u);
    EXPECT_EQ(read_u32(part + mp::vertices), 0u);
    write_u32(node + sn::display_list, 0x80440000u); // changed after the release
    const auto node_bytes = read_bytes(node, sn::size);
    const auto part_bytes = read_bytes(part, mp::size);
    const std::int32_t live = static_cast<std::int32_t>(read_u32(heap_live_count));
    call(func_8000D36C, {node, part});
    call(func_8000FEB0, {part});
    EXPECT_EQ(read_bytes(node, sn::size), node_bytes);
    EXPECT_EQ(read_bytes(part, mp::size), part_bytes);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heap_live_count)), live);
}

// --- Meshes -------------------------------------------------------------------------------------

using Meshes = ModelServices;

TEST_F(Meshes, UpdatesRotateThroughTheThreeBuffersAndLists) {
    AssetTableBuilder assets;
    assets.add_stored(model(4, 2).bytes());
    start(assets);
    constexpr std::uint32_t frame = 0x80400300u, mesh = 0x80400340u, texture = 0x80400360u;
    call(func_8000D488, {mesh, 0, 1});
    EXPECT_EQ(read_u8(mesh + mesh_record::active), 1u);
    EXPECT_EQ(read_u8(mesh + mesh_record::vertex_count), 4u);
    EXPECT_EQ(block_bytes(read_u32(mesh + mesh_record::triangle_list)), 48u); // 2 / 2 + 5 commands
    write_u32(texture + texture_list::list, 0x80450000u);
    call(func_8000DD18, {frame});
    const std::uint32_t block = read_u32(frame + vertex_frame::vertex_block);
    EXPECT_EQ(block_bytes(block), 3072u);
    EXPECT_EQ(block_bytes(read_u32(frame + vertex_frame::list_block)), 96u);

    const std::uint32_t expected[4] = {1, 2, 0, 1};
    for (const std::uint32_t k : expected) {
        write_bytes(block + 1024 * k, std::vector<std::uint8_t>(64, 0xEE));
        call(func_8000DE38, {frame, node, mesh, texture});
        EXPECT_EQ(read_u16(frame + vertex_frame::last_index), k);
        const std::uint32_t buffer = block + 1024 * k;
        const std::uint32_t l = read_u32(frame + vertex_frame::list_block) + 32 * k;
        EXPECT_EQ(read_bytes(buffer, 64), read_bytes(read_u32(mesh + mesh_record::vertices), 64));
        EXPECT_EQ(list_at(l),
                  (Cmds{{0xDE000000u, 0x80450000u + guestos::rdram_base_vram},
                        {0xDE000000u, read_u32(mesh + mesh_record::triangle_list) + guestos::rdram_base_vram},
                        {0xDF000000u, 0}}));
        EXPECT_EQ(read_u32(node + sn::vertices), buffer);
        const std::uint32_t r = read_u32(node + sn::first_record);
        EXPECT_EQ(read_u32(r + dr::vertices), buffer);
        EXPECT_EQ(read_u32(r + dr::display_list), l);
        EXPECT_EQ(read_u16(r + dr::vertex_count), 4u);
    }
    EXPECT_EQ(read_u16(draw_table_count), 1u);
    call(func_8000DDB4, {frame});
    EXPECT_FALSE(allocated(block));
    EXPECT_EQ(read_u32(frame + vertex_frame::lists + 8), 0u);
}

TEST_F(Meshes, AMeshOfMoreThan64VerticesCopiesOnly64) {
    constexpr std::uint32_t frame = 0x80400300u, mesh = 0x80400340u, texture = 0x80400360u;
    call(func_8000DD18, {frame});
    write_u8(mesh + mesh_record::vertex_count, 100);
    write_u32(mesh + mesh_record::vertices, 0x80450000u);
    for (std::uint32_t i = 0; i < 100 * 16; i += 4) {
        write_u32(0x80450000u + i, 0x11000000u | i);
    }
    const std::uint32_t block = read_u32(frame + vertex_frame::vertex_block);
    const std::uint32_t buffer = block + 1024 * 1; // the first update writes buffer 1
    write_u32(buffer + 64 * 16, 0xCAFEF00Du);      // the word after 64 vertices stays
    call(func_8000DE38, {frame, node, mesh, texture});
    EXPECT_EQ(read_bytes(buffer, 64 * 16), read_bytes(0x80450000u, 64 * 16));
    EXPECT_EQ(read_u32(buffer + 64 * 16), 0xCAFEF00Du);
    EXPECT_EQ(read_u8(node + sn::vertex_count), 64u);
}

TEST_F(Meshes, AMeshFromAPoolIsReleasedWithoutAFree) {
    AssetTableBuilder assets;
    assets.add_stored(model(4, 2).bytes());
    start(assets);
    constexpr std::uint32_t mesh = 0x80400340u;
    call(func_800108E8, {pool, 8, 16});
    call(func_8000D488, {mesh, pool, 1});
    EXPECT_EQ(read_u32(mesh + mesh_record::vertices), read_u32(pool + vertex_pool::vertex_block));
    const std::int32_t live = static_cast<std::int32_t>(read_u32(heap_live_count));
    call(func_8000D584, {mesh});
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(heap_live_count)), live);
    EXPECT_EQ(read_u32(mesh + mesh_record::vertices), 0u);
    EXPECT_EQ(read_u32(mesh + mesh_record::triangle_list), 0u);
    EXPECT_EQ(read_u32(mesh + mesh_record::pool), 0u);
    EXPECT_EQ(read_u8(mesh + mesh_record::active), 0u);
}

} // namespace
