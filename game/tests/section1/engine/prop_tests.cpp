// Props, carried objects and markers: type and owner changes, the effect steps, colours and
// lists, the marker list and blink, the draw class of a free prop, and the carried objects'
// detach rules.
#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/models.h"
#include "tvn2/scene.h"
#include "tvn2/slot_display.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The bare address here is the test's own: a node's parent word (0x80001234) that only has to be
// non-zero and is never followed.

using namespace tvn2;
namespace pr = tvn2::prop;
namespace pe = tvn2::prop_effect_field;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

constexpr std::uint32_t record_pool = 0x80480000u;
// SetUp spaces the seven entries 52 bytes apart, so they fill 364 bytes and stay clear of
// image_block.
constexpr std::uint32_t lists = 0x80600000u;       // one 52-byte entry per type 0..6
constexpr std::uint32_t image_block = 0x80610000u; // effect and marker image headers
constexpr std::uint32_t colour_block = 0x80611000u;
// Seven words: three floats of position, then four integer angles.
constexpr std::uint32_t caller = 0x80612000u; // the caller's prop state record

// Gives each prop a node with a draw record and an empty state, and fills the constants and tables
// that the prop code reads from guest memory. The helpers go through the guest functions for
// changes and read the records directly for checks.
class Props : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        write_u32(draw_record_pool_word, record_pool);
        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(angle_to_radians, static_cast<float>(3.14159265358979 / 180.0));
        // Angles are stored as whole tenths of a degree: this factor converts to them and the next
        // one converts back.
        write_f64(to_integer_angle, 10.0);
        write_f64(to_float_angle, 0.1);
        write_f64(prop_high_limit, 100.0);
        write_f64(prop_ring_limit, 1000.0);
        for (std::uint32_t t = 0; t < 7; ++t) {
            write_u32(prop_list_table + 4 * t, lists + 52 * t);
            // Each type gets its own result address, 0x100 apart, so a node's display list tells
            // which type it shows.
            write_u32(prop_list_results + 4 * t, 0x80620000u + 0x100 * t);
        }
        // Nodes are built for all props before a test starts, because drawn() and the display-list
        // checks follow first_record without testing it.
        for (std::uint32_t p = 0; p < prop_count; ++p) {
            quorix_testing::GuestCall c(rdram);
            c.call(func_80001800, {prop_node(p), 3, 0, 0, 0});
            c.call(func_800018D4, {prop_node(p), 0});
            // 0xFF is -1 in a signed byte: no owner and no type.
            write_u8(prop_record(p) + pr::owner, 0xFF);
            write_u8(prop_record(p) + pr::type, 0xFF);
        }
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    // Owner -1 means free and a negative type removes the prop; both travel as 0xFFFFFFFF. A
    // record of 0 means that the caller passes no state record.
    void set_prop(std::uint32_t p, std::int32_t owner, std::int32_t type, std::uint32_t record = 0) {
        call(func_80021D94, {p, static_cast<std::uint32_t>(owner), static_cast<std::uint32_t>(type), record});
    }
    // The byte has to be sign-extended, or an empty prop would read as type 255.
    std::int32_t type_of(std::uint32_t p) const { return static_cast<std::int8_t>(read_u8(prop_record(p) + pr::type)); }
    std::int32_t owner_of(std::uint32_t p) const {
        return static_cast<std::int8_t>(read_u8(prop_record(p) + pr::owner));
    }
    // Bit 0x80 in the record's first word hides the node, so a clear bit means drawn.
    bool drawn(std::uint32_t node) const { return (read_u32(read_u32(node + sn::first_record)) & 0x80u) == 0; }
    std::vector<float> floats(std::uint32_t a, int n) const {
        std::vector<float> out;
        for (int i = 0; i < n; ++i) {
            out.push_back(read_f32(a + 4u * static_cast<std::uint32_t>(i)));
        }
        return out;
    }
    std::vector<std::uint32_t> words_at(std::uint32_t a, std::size_t n) const {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(read_u32(a + 4u * static_cast<std::uint32_t>(i)));
        }
        return out;
    }
    // Copies the first 23 words, 92 bytes, so two snapshots can be compared in one step.
    std::vector<std::uint32_t> prop_bytes(std::uint32_t p) const { return words_at(prop_record(p), 23); }

    // An image record at `record` whose header gives log2 sizes w and h.
    void put_image(std::uint32_t record, std::uint32_t block, std::uint8_t log2_w, std::uint8_t log2_h) {
        // An image record is a pair of pointers, image first and colours second. The sizes are in
        // the block's header as powers of two: 5 and 4 stand for 32 by 16.
        write_u32(record, block);
        write_u32(record + 4, colour_block);
        write_u8(block + 4, 1);
        write_u8(block + 5, 2);
        write_u8(block + 6, log2_w);
        write_u8(block + 7, log2_h);
    }
};

TEST_F(Props, TheSameTypeChangesNothingAndARemovedPropKeepsItsOwner) {
    write_u8(prop_point_counts + 3, 2);
    set_prop(1, -1, 3);
    EXPECT_EQ(type_of(1), 3);
    EXPECT_EQ(read_u8(prop_record(1) + pr::points), 2u);
    EXPECT_TRUE(drawn(prop_node(1)));
    EXPECT_EQ(read_u32(read_u32(prop_node(1) + sn::first_record) + dr::display_list), 0x80620300u); // type 3's list
    // A mark to detect re-initialisation: a real type change sets this byte back to 0, so a 9 that
    // survives shows that the call left the prop alone.
    write_u8(prop_record(1) + pr::finished, 9);
    const auto before = prop_bytes(1);
    set_prop(1, -1, 3);
    EXPECT_EQ(prop_bytes(1), before);

    // Three ways to ask for removal: a number just past type 8, a negative one, and one that
    // doesn't fit a signed byte. Each must store -1 as the type.
    for (const std::int32_t removing : {9, -1, 200}) {
        set_prop(1, -1, 3);
        // Attaches the prop to slot 2 first. Removal then keeps that owner and leaves the position
        // at the offset used for an attached prop.
        set_prop(1, 2, 3);
        write_u8(prop_record(1) + pr::finished, 9);
        set_prop(1, 2, removing);
        EXPECT_EQ(type_of(1), -1) << removing;
        EXPECT_EQ(owner_of(1), 2);
        EXPECT_EQ(read_u8(prop_record(1) + pr::points), 0u);
        EXPECT_EQ(read_u8(prop_record(1) + pr::finished), 0u);
        EXPECT_FALSE(drawn(prop_node(1)));
        EXPECT_EQ(floats(prop_record(1) + pr::position, 3), (std::vector<float>{-20.0f, -5.0f, 30.0f}));
        set_prop(1, -1, -1); // detach for the next case
    }
}

TEST_F(Props, AttachingAndDetachingMoveThePropBetweenTheSlotAndTheCallersRecord) {
    // Free with a record: the record drives the prop, x negated.
    set_prop(0, -1, 5);
    // Each value is different, so a swapped field shows. Only x changes sign on the way into the
    // prop; the four angle words are copied as they are.
    write_words(caller, {bits_of(7.0f), bits_of(8.0f), bits_of(9.0f), 1, 2, 3, 4});
    set_prop(0, -1, 5, caller);
    EXPECT_EQ(floats(prop_record(0) + pr::position, 3), (std::vector<float>{-7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(words_at(prop_record(0) + pr::angles, 4), (std::vector<std::uint32_t>{1, 2, 3, 4}));

    struct Offset {
        std::int32_t type;
        std::vector<float> at;
    } offsets[] = {{5, {10.0f, -5.0f, 40.0f}}, {2, {-20.0f, -5.0f, 30.0f}}, {7, {0.0f, 0.0f, 0.0f}}};
    // Type 5 has an offset of its own, type 7 has none, and type 2 gets the same one that a
    // removed prop had in the test above.
    for (const Offset& o : offsets) {
        set_prop(0, -1, o.type);
        // Non-zero before attaching, so the zeros expected afterwards must have been written by
        // the attach.
        write_words(prop_record(0) + pr::angles, {1, 2, 3, 4});
        set_prop(0, 3, o.type);
        EXPECT_EQ(read_u32(prop_node(0) + sn::parent), actor_node(3, 17));
        EXPECT_EQ(words_at(prop_record(0) + pr::angles, 4), (std::vector<std::uint32_t>{0, 0, 0, 0})) << o.type;
        EXPECT_EQ(floats(prop_record(0) + pr::position, 3), o.at) << o.type;
        // Detaches again, so the next type also starts from a free prop.
        set_prop(0, -1, o.type);
    }

    set_prop(0, 3, 5);
    // On detaching, the angles come from the bone: 1.25 * 10 = 12.5 is cut to 12, -2.0 gives -20,
    // 0.05 gives 0.5 and so 0, and the facing of 4.5 becomes the fourth value, 45.
    write_f32(bone_state(3, 0) + bone::facing, 4.5f);
    write_f32(bone_state(3, 17) + bone::rotation, 1.25f);
    write_f32(bone_state(3, 17) + bone::rotation + 4, -2.0f);
    write_f32(bone_state(3, 17) + bone::rotation + 8, 0.05f);
    // The world position is written by hand because no update runs here. Detaching makes it the
    // prop's position, so the prop stays where it was seen, and the caller's record gets it with x
    // negated.
    write_words(prop_record(0) + pr::world, {bits_of(11.0f), bits_of(12.0f), bits_of(13.0f)});
    set_prop(0, -1, 5, caller);
    EXPECT_EQ(owner_of(0), -1);
    EXPECT_EQ(read_u32(prop_node(0) + sn::parent), 0u);
    EXPECT_EQ(words_at(prop_record(0) + pr::angles, 4),
              (std::vector<std::uint32_t>{12, static_cast<std::uint32_t>(-20), 0, 45}));
    EXPECT_EQ(floats(prop_record(0) + pr::position, 3), (std::vector<float>{11.0f, 12.0f, 13.0f}));
    EXPECT_EQ(words_at(caller, 7), (std::vector<std::uint32_t>{bits_of(-11.0f), bits_of(12.0f), bits_of(13.0f), 12,
                                                               static_cast<std::uint32_t>(-20), 0, 45}));
}

TEST_F(Props, EffectPropsTakeTheirKindAndMarkColour) {
    write_u8(effect_red + 5, 0xFF);
    write_u8(effect_green + 5, 1);
    write_u8(effect_blue + 5, 0x80);
    set_prop(2, -1, 7);
    EXPECT_EQ(read_u8(prop_effect(2) + pe::kind), 6u);
    // Kind 6 is coloured as kind 5: (127 + 64, 0, 64 + 64).
    EXPECT_EQ(read_u16(mark_colours + 4), ((191u & 0xF8u) << 8 | (128u >> 3) << 1 | 1u));

    for (std::uint32_t r = 0; r < 8; ++r) {
        // Only choice 3 leads to kind 2, so finding kind 2 proves that the remembered choice was
        // used and not a fresh one.
        write_u8(random_effect_kinds + r, static_cast<std::uint8_t>(r == 3 ? 2 : 7));
    }
    write_u8(reuse_effect_choice, 1);
    write_u8(prop_random_choices + 1, 3);
    set_prop(1, -1, 8);
    EXPECT_EQ(read_u8(prop_effect(1) + pe::kind), 2u); // the remembered choice
    EXPECT_EQ(read_u8(prop_random_choices + 1), 3u);
    write_u8(reuse_effect_choice, 0);
    // Goes through type 0 because setting type 8 on a prop that already has it changes nothing,
    // and no new choice would be made.
    set_prop(1, -1, 0);
    set_prop(1, -1, 8);
    // The new choice is random, so only its range can be checked: an index into the eight kinds.
    EXPECT_LT(read_u8(prop_random_choices + 1), 8u);
}

TEST_F(Props, AnEffectShowsEachImageForTwoUpdatesThenRemovesItself) {
    const std::uint32_t kind = 3;
    write_u8(effect_steps + kind, 2);
    write_u8(effect_first_image + kind, 4);
    write_u8(effect_red + kind, 0x11);
    write_u8(effect_green + kind, 0x22);
    write_u8(effect_blue + kind, 0x33);
    write_u8(effect_alpha + kind, 0x44);
    for (std::uint32_t i = 0; i < effect_image_count; ++i) {
        // Blocks are 16 bytes apart, so the address in a display list shows which image was taken.
        put_image(effect_images + 8 * i, image_block + 0x10 * i, 5, 4);
    }
    write_u8(prop_effect(0) + pe::kind, kind);
    std::vector<std::uint32_t> lists_drawn;
    // With two steps and two updates for each, updates 0 to 3 show images 4 and 5, and update 4
    // starts the step that ends the effect.
    for (int update = 0; update < 6; ++update) {
        call(func_800209C8, {0});
        lists_drawn.push_back(read_u32(read_u32(prop_node(0) + sn::first_record) + dr::display_list));
    }
    const std::uint32_t r = prop_effect(0);
    // Steps at updates 0, 2 and 4 (the third ends it); lists in rotation.
    EXPECT_EQ(lists_drawn, (std::vector<std::uint32_t>{r, r, r + 0x200, r + 0x200, r + 0x400, r + 0x400}));
    EXPECT_EQ(read_u32(r), 0xFA000000u);
    EXPECT_EQ(read_u32(r + 4), 0x11223344u);
    // One 8-byte colour command comes first, then the texture commands, whose word 21 is the image
    // address. Image 4 is at +0x40, its pixels start 8 bytes in, and the mask drops the top
    // address bit: 0x00610048.
    EXPECT_EQ(read_u32(r + 8 + 4 * 21), (image_block + 0x40 + 8) & 0x7FFFFFFFu); // image 4 + step 0
    // The list of the ending step holds only the end command, so it draws nothing.
    EXPECT_EQ(words_at(r + 0x400, 2), (std::vector<std::uint32_t>{0xDF000000u, 0}));
    EXPECT_EQ(type_of(0), -1);
    EXPECT_EQ(read_u8(prop_record(0) + pr::finished), 1u);

    // Zero steps: the first step ends it. LightingMode 1: fixed colours by kind.
    write_u8(effect_steps + kind, 0);
    write_u8(prop_effect(0) + pe::step, 0);
    // With the countdown at 0 the next update takes a step at once instead of waiting out the
    // second showing.
    write_u8(prop_effect(0) + pe::countdown, 0);
    // The effect has just removed itself, so a type is written back; otherwise the -1 below would
    // prove nothing.
    write_u8(prop_record(0) + pr::type, 8);
    call(func_800209C8, {0});
    EXPECT_EQ(type_of(0), -1);
    // With this flag set, the colour bytes 0x11, 0x22, 0x33 and 0x44 stored above must no longer
    // appear in the list.
    write_u16(greyscale_flag, 1);
    write_u8(effect_steps + 6, 1);
    write_u8(effect_steps + kind, 1);
    for (const std::uint32_t k : {6u, kind}) {
        write_u8(prop_effect(0) + pe::kind, static_cast<std::uint8_t>(k));
        write_u8(prop_effect(0) + pe::step, 0);
        write_u8(prop_effect(0) + pe::countdown, 0);
        call(func_800209C8, {0});
        const std::uint32_t drawn_list = read_u32(read_u32(prop_node(0) + sn::first_record) + dr::display_list);
        EXPECT_EQ(read_u32(drawn_list + 4), k == 6 ? 0xFFFFFF7Fu : 0x7F7F7F7Fu) << k;
    }
}

TEST_F(Props, TextureLoadWordsFollowTheImageHeader) {
    // Worked by hand from image headers with bytes +4 = 1 and +5 = 2 (so the format F carries
    // 0x100 | 0x80000) and log2 sizes w, h in bytes +6, +7:
    //   F      = 0x80000 | h << 14 | 0x100 | w << 4
    //   load   = 0x07000000 | texels << 12 | dxt, texels = min((W*H + 3) / 4 - 1, 0x7FF),
    //            dxt = (2048 + W/16 - 1) / (W/16), 2048 when W/16 is 0
    //   tile   = 0xF5400000 | ((W + 14) / 16) << 9
    //   size   = ((W - 1) * 4) << 12 | (H - 1) * 4
    // 32x16: 128 texels, dxt 1024. 64x64: 1023 texels, dxt 512. 8x8: 15 texels, W/16 = 0.
    // 128x32: 1023 texels, dxt 2055/8 rounded down. 128x128: 4095 texels held at 0x7FF.
    // Kinds 5 and below take tile mode 3, kinds 6 and above 0.
    struct Case {
        std::uint8_t log2_w, log2_h;
        std::uint32_t kind;
        // Traced for 32x16: the format is 0x80000 | 4 << 14 | 0x100 | 5 << 4 = 0x90150. The load
        // count is (512 + 3) / 4 - 1 = 127 and dxt is (2048 + 1) / 2 = 1024, giving 0x0707F400.
        // The size is 31 * 4 = 0x7C and 15 * 4 = 0x3C.
        std::uint32_t mode, format, load, tile, size;
    } cases[] = {
        {5, 4, 2, 3, 0x00090150u, 0x0707F400u, 0xF5400400u, 0x0007C03Cu},
        {6, 6, 7, 0, 0x00098160u, 0x073FF200u, 0xF5400800u, 0x000FC0FCu},
        {3, 3, 0, 3, 0x0008C130u, 0x0700F800u, 0xF5400200u, 0x0001C01Cu},
        {7, 5, 6, 0, 0x00094170u, 0x073FF100u, 0xF5401000u, 0x001FC07Cu},
        {7, 7, 5, 3, 0x0009C170u, 0x077FF100u, 0xF5401000u, 0x001FC1FCu},
    };
    const std::uint32_t out = 0x80630000u;
    for (const Case& c : cases) {
        put_image(0x80614000u, image_block, c.log2_w, c.log2_h);
        const std::uint32_t end = call(func_80020680, {0x80614000u, out, c.kind});
        // The result points at the end command, not past it: 17 commands come before it, and the
        // 36 words read below take in that eighteenth one.
        EXPECT_EQ(end, out + 8 * 17);
        EXPECT_EQ(words_at(out, 36), (std::vector<std::uint32_t>{0xE200001Cu, 0x00504340u,
                                                                 0xE2001E01u, c.mode,
                                                                 0xFC119623u, 0xFF2FFFFFu,
                                                                 0xE3000A01u, 0,
                                                                 0xFD100000u, 0x00611000u, // the colour block
                                                                 0xE8000000u, 0,
                                                                 0xF5000100u, 0x07000000u,
                                                                 0xE6000000u, 0,
                                                                 0xF0000000u, 0x0703C000u,
                                                                 0xE7000000u, 0,
                                                                 0xFD500000u, 0x00610008u, // the image block + 8
                                                                 0xF5500000u, 0x07000000u | c.format,
                                                                 0xE6000000u, 0,
                                                                 0xF3000000u, c.load,
                                                                 0xE7000000u, 0,
                                                                 c.tile,      c.format,
                                                                 0xF2000000u, c.size,
                                                                 0xDF000000u, 0}))
            << int(c.log2_w) << "x" << int(c.log2_h);
    }
    // The marker list: its own head, the same texture words from E3000A01, then the quad.
    call(func_80020E54, {0x80614000u, out, marker_quad});
    // The marker head is two commands long where the effect list has three, so the shared texture
    // words start at byte 16 here and at byte 24 there.
    const auto head = words_at(out, 4);
    EXPECT_EQ(head, (std::vector<std::uint32_t>{0xE200001Cu, 0x00504340u, 0xFCFFFFFFu, 0xFFFCF279u}));
    EXPECT_EQ(read_u32(out + 16), 0xE3000A01u);
    // Fourteen texture commands follow the head, then the quad. The first D9 command clears
    // geometry bits 0x200004 and the second sets them again. Vertex numbers are doubled in the
    // triangle command, so it draws 0, 1, 2 and 2, 1, 3.
    EXPECT_EQ(words_at(out + 16 + 8 * 14, 16),
              (std::vector<std::uint32_t>{0xD9DFFFFBu, 0, 0xE3001201u, 0, 0x01004008u, marker_quad & 0x1FFFFFFFu,
                                          0x06000204u, 0x00040206u, 0xE7000000u, 0, 0xD9FFFFFFu, 0x00200004u,
                                          0xE3001201u, 0x00002000u, 0xDF000000u, 0}));
}

TEST_F(Props, MarkersBlinkBetweenTheirImagesWhileTheSlotPlaysTheMarkerAnimation) {
    // Prepares all four markers, because one call updates them together; nodes are 220 bytes apart
    // and state entries 2.
    for (std::uint32_t k = 0; k < 4; ++k) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80001800, {marker_nodes + 220 * k, 3, 0, 0, 0});
        c.call(func_800018D4, {marker_nodes + 220 * k, 4});
        write_u8(marker_states + 2 * k, 0xFF);
        // An animation other than the marker's, so each marker is off until the test gives slot 2
        // the right one.
        write_u16(animation_stream(k) + anim_stream::id, 7000);
        write_u8(carried_slots + 2 * k, 0xFF);
    }
    write_f32(camera_eye + 8, -500.0f);
    write_u16(animation_stream(2) + anim_stream::id, static_cast<std::uint16_t>(marker_animation));
    write_f32(bone_state(2, 1) + bone::world_centre, -30.0f); // x negated: the marker stands at x 30
    write_u8(actor_node(2, 1) + sn::kind, 2);
    std::vector<std::uint32_t> drawn_lists;
    for (int frame = 0; frame < 6; ++frame) {
        // One call is one frame. The marker of slot 2 is the node at 2 * 220 = 440.
        call(func_80022754);
        drawn_lists.push_back(read_u32(read_u32(marker_nodes + 440 + sn::first_record) + dr::display_list));
    }
    const std::uint32_t a = marker_lists, b = marker_lists + 0x200;
    // Each image stays for two frames and the cycle returns to the first, so six frames are the
    // fewest that show both changes in full.
    EXPECT_EQ(drawn_lists, (std::vector<std::uint32_t>{a, a, b, b, a, a}));
    EXPECT_EQ(read_u8(marker_nodes + 440 + sn::kind), 2u);
    EXPECT_EQ(read_f32(marker_nodes + 440 + sn::local_matrix + 48), 30.0f);
    EXPECT_TRUE(drawn(marker_nodes + 440));
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(marker_states + 2)), -1); // slot 1 plays another
    // Leaving the animation must hide the marker on the very next call and put its state back to
    // -1, so that a later start begins afresh.
    write_u16(animation_stream(2) + anim_stream::id, 7000);
    call(func_80022754);
    EXPECT_FALSE(drawn(marker_nodes + 440));
    EXPECT_EQ(static_cast<std::int8_t>(read_u8(marker_states + 4)), -1);
}

TEST_F(Props, AFreePropTakesItsDrawClassFromWhereItStands) {
    for (std::uint32_t k = 0; k < 4; ++k) {
        write_u16(animation_stream(k) + anim_stream::id, 7000);
        write_u8(marker_states + 2 * k, 0xFF);
        write_u8(carried_slots + 2 * k, 0xFF);
    }
    for (std::uint32_t side = 0; side < 4; ++side) {
        // The sides get classes 10 to 13, so the class alone tells which side was chosen.
        write_u32(rope_side_facing + 4 * side, 10 + side);
    }
    write_f64(tvn2::slot_table::centre_limit, 500.0); // the centre limit of the ring test
    struct Case {
        float x, y, z;
        std::uint32_t kind;
    } cases[] = {
        {223.5f, 0, 0, 4},       {224.0f, 0, 0, 10},      {0, 0, -224.0f, 12},      {229.0f, 150.0f, 0, 4},
        {-300.0f, 0, 10.0f, 13}, {300.0f, 1200.0f, 0, 2}, {600.0f, 1200.0f, 0, 10},
    };
    // Type 0 has no point count set, so the prop's own position decides its class.
    set_prop(3, -1, 0);
    for (const Case& c : cases) {
        write_words(prop_record(3) + pr::position, {bits_of(c.x), bits_of(c.y), bits_of(c.z)});
        call(func_80022754);
        EXPECT_EQ(read_u8(prop_node(3) + sn::kind), c.kind) << c.x << " " << c.z;
        // A free prop has no parent node, so its world position must equal the one just written.
        EXPECT_EQ(floats(prop_record(3) + pr::world, 3), (std::vector<float>{c.x, c.y, c.z}));
    }
    // With points the last point decides: point 1 of type 0 at (x + 0, z + 5).
    write_u8(prop_point_counts + 1, 2);
    write_u8(prop_points_z + 3, 5);
    set_prop(3, -1, 1);
    write_words(prop_record(3) + pr::position, {bits_of(0.0f), bits_of(0.0f), bits_of(220.0f)});
    call(func_80022754);
    // Points are 12 bytes apart, so this is the second one. The prop itself at z 220 is inside the
    // edge at 224; only the point at 225 is past it, which brings class 11.
    EXPECT_EQ(floats(prop_record(3) + pr::point_world + 12, 3), (std::vector<float>{0.0f, 0.0f, 225.0f}));
    EXPECT_EQ(read_u8(prop_node(3) + sn::kind), 11u);
}

TEST_F(Props, ACarriedObjectWithAnUnknownVariantOrAttachTypeIsDetachedAndHidden) {
    // Object 1: its node is 220 bytes in and its slot entry 2 bytes in.
    const std::uint32_t node = carried_nodes + 220;
    quorix_testing::GuestCall c(rdram);
    c.call(func_80001800, {node, 3, 0, 0, 0});
    c.call(func_800018D4, {node, 0});
    write_u32(node + sn::parent, 0x80001234u);
    write_u8(carried_slots + 2, 2);
    // Each pair is refused for its own reason: variant 22 with type 0, attach type 3 with variant
    // 0, and variant 0xFFFF with type 1.
    for (const auto& [variant, type] : {std::pair{22u, 0u}, std::pair{0u, 3u}, std::pair{0xFFFFu, 1u}}) {
        call(func_80022450, {1, 2, variant, type});
        EXPECT_EQ(static_cast<std::int8_t>(read_u8(carried_slots + 2)), -1) << variant << " " << type;
        EXPECT_EQ(read_u32(node + sn::parent), 0u);
        EXPECT_FALSE(drawn(node));
        // The call has just set the entry to -1, so it is marked as carried by slot 2 again for
        // the next pair.
        write_u8(carried_slots + 2, 2);
    }
}

} // namespace
