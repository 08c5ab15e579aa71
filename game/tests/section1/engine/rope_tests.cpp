// The ring ropes: every reaction kind, the mirrored and clamped contact x, the swing of a strand
// at rest, contacts from one or two bones, the display list in both light forms, and the
// creation, shape and release of the four objects.
#include "tvn2/arena.h"
#include "tvn2/camera.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
namespace st = tvn2::strand;
namespace rt = tvn2::rope_table;
namespace sn = tvn2::scene_node;
namespace dr = tvn2::draw_record;

// Runs the rope routines on simulated guest memory and compares the strand records, draw records
// and display list they leave there with values worked out by hand. The fixture loads small round
// tables in place of the cartridge data, so that results can be checked with exact float equality.
// Tests usually preset the strand records, call one routine by its address name and read the
// records back as StrandValues. Later tests cover the geometry built from those strands, whose
// creation has to run before the reshaping and release steps.
constexpr std::uint32_t record_pool = 0x80200000u;
// A value that none of the expected reactions produce, so a strand still holding it in its float
// fields was not written.
constexpr float sentinel = 123.0f;

// A strand record copied out of guest memory. The fields are filled by position in strand_at,
// untouched and expect, so changing their order means changing all three and the literal lists in
// the tests.
struct StrandValues {
    std::int16_t state, timer;
    float x, y, ty, z, tz, vy, vz;
    // Floats are compared exactly, so expected values must be computed with the same rounding as
    // the routine under test.
    bool operator==(const StrandValues&) const = default;
};

// GoogleTest finds this by its name and argument type and uses it when a comparison fails; y and z
// are printed as value/target.
void PrintTo(const StrandValues& v, std::ostream* os) {
    *os << "{" << v.state << ", " << v.timer << ", x " << v.x << ", y " << v.y << "/" << v.ty << ", z " << v.z << "/"
        << v.tz << ", v " << v.vy << "/" << v.vz << "}";
}

class Ropes : public quorix_testing::GuestMemoryTest {
protected:
    // The base fixture is set up first because the writes below need guest memory. TearDown undoes
    // the steps in reverse order.
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        write_u32(draw_record_pool_word, record_pool);
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Side n maps to group n, so a test can name the group it expects directly from the
            // side it passes.
            write_u8(rt::side_groups + i, static_cast<std::uint8_t>(i));
        }
        write_u8(rt::heights + 0, 20);
        write_u8(rt::heights + 1, 40);
        write_u8(rt::heights + 2, 60);
        // The factors written from here on are sums of powers of two, so the decay and pull
        // arithmetic of the swing test has no rounding error.
        write_f64(rt::averaging, 0.5);
        write_f64(rt::swing_speed, 1.0);
        write_f64(rt::rebound, 0.5);
        write_f64(rt::decay, 0.5);
        write_f64(rt::stop_threshold, 1.0);
        write_f64(rt::pull, 0.25);
        write_f64(rt::decay_7, 0.75);
        write_f64(rt::pull_7, 0.125);
        for (std::uint32_t side = 0; side < 4; ++side) {
            for (std::uint32_t s = 0; s < 3; ++s) {
                // Read as a signed halfword this is -1, the mark of a contact with no slot.
                // Without it, zeroed memory would look like contacts of slot 0.
                write_u16(rope_contact(side, s), 0xFFFF);
            }
        }
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // Each call gets a fresh GuestCall, so only guest memory carries state from one call to the
    // next. The result is cut to 32 bits for comparison with guest words.
    std::uint32_t call(NativeFunction fn, std::initializer_list<std::uint32_t> args = {}) {
        quorix_testing::GuestCall c(rdram);
        return static_cast<std::uint32_t>(c.call(fn, args).v0);
    }
    StrandValues strand_at(std::uint32_t g, std::uint32_t s) const {
        const std::uint32_t r = rope_strand(g, s);
        return {static_cast<std::int16_t>(read_u16(r + st::state)),
                static_cast<std::int16_t>(read_u16(r + st::timer)),
                read_f32(r + st::x),
                read_f32(r + st::y),
                read_f32(r + st::target_y),
                read_f32(r + st::z),
                read_f32(r + st::target_z),
                read_f32(r + st::velocity_y),
                read_f32(r + st::velocity_z)};
    }
    // State and timer become 99, which no expected reaction stores, while v goes into the seven
    // float fields. Tests pass the sentinel to detect stray writes, or 0 to start from a flat
    // rope.
    void fill_strands(float v) {
        for (std::uint32_t g = 0; g < 4; ++g) {
            for (std::uint32_t s = 0; s < 3; ++s) {
                const std::uint32_t r = rope_strand(g, s);
                write_u16(r + st::state, 99);
                write_u16(r + st::timer, 99);
                for (const std::uint32_t off :
                     {st::x, st::y, st::z, st::target_y, st::target_z, st::velocity_y, st::velocity_z}) {
                    write_f32(r + off, v);
                }
            }
        }
    }
    static StrandValues untouched() {
        return {99, 99, sentinel, sentinel, sentinel, sentinel, sentinel, sentinel, sentinel};
    }
};

// Expected strand values: velocity = (target - value) * c, with c given as its float bits.
StrandValues expect(std::int16_t state, std::int16_t timer, float x, float y, float ty, float z, float tz,
                    std::uint32_t c) {
    // In the reaction table c is the float nearest to 1/timer, so the velocity covers the
    // remaining distance in exactly the timer's updates. Kind 1 starts y at -5 with target -10 and
    // timer 6: the velocity is -5/6, and six steps reach -10.
    const float f = f32_from_bits(c);
    return {state, timer, x, y, ty, z, tz, (ty - y) * f, (tz - z) * f};
}

// Runs each kind on side 2 and then checks all twelve strands, not just the listed ones. In the
// table a displaced strand starts at half its target, and kind 11 clears everything, including x.
TEST_F(Ropes, EveryReactionKindWritesItsStrandsAndNoOthers) {
    constexpr std::uint32_t sixth = 0x3E2AAAABu, twelfth = 0x3DAAAAABu, tenth = 0x3DCCCCCDu, seventh = 0x3E124925u,
                            quarter = 0x3E800000u;
    struct Written {
        std::uint32_t group, strand;
        StrandValues v;
    };
    // Side 2 (group 2, x kept) with contact x 50.
    const float x = 50.0f;
    struct Case {
        std::int16_t kind;
        std::vector<Written> written;
    } cases[] = {
        {1, {{2, 2, expect(1, 6, x, -5, -10, 0, 0, sixth)}}},
        {2, {{2, 1, expect(2, 12, x, -5, -10, 0, 0, twelfth)}, {2, 2, expect(2, 12, x, 5, 10, 0, 0, twelfth)}}},
        {3, {{2, 0, expect(3, 12, x, 5, 10, 0, 0, twelfth)}}},
        {4, {{2, 1, expect(4, 10, x, -7.5f, -15, 0, 0, tenth)}, {2, 2, expect(4, 10, x, 7.5f, 15, 0, 0, tenth)}}},
        {5, {{2, 0, expect(5, 10, x, -7.5f, -15, 0, 0, tenth)}, {2, 1, expect(5, 10, x, 7.5f, 15, 0, 0, tenth)}}},
        {6,
         {{2, 0, expect(6, 12, x, 0, 0, 10, 20, twelfth)},
          {2, 1, expect(6, 12, x, 0, 0, 20, 40, twelfth)},
          {2, 2, expect(6, 12, x, 0, 0, 30, 60, twelfth)}}},
        {7,
         {{2, 0, expect(7, 7, x, 0, 0, 10, 20, seventh)},
          {2, 1, expect(7, 7, x, -1.5f, -3, 20, 40, seventh)},
          {2, 2, expect(7, 7, x, -1.5f, -3, 32.5f, 65, seventh)}}},
        {8,
         {{2, 0, expect(8, 6, x, 5, 10, 0, 0, sixth)},
          {2, 1, expect(8, 6, x, 5, 10, 0, 0, sixth)},
          {2, 2, expect(8, 6, x, 5, 10, 0, 0, sixth)}}},
        {11,
         {{2, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {2, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
          {2, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0}}}},
        {12,
         {{2, 0, expect(12, 12, x, 0, 0, -10, -20, twelfth)},
          {2, 1, expect(12, 12, x, 0, 0, -20, -40, twelfth)},
          {2, 2, expect(12, 12, x, 0, 0, -30, -60, twelfth)}}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Kinds 9 and 10 reach beyond the struck side, so their lists are built in a loop. Kind 9 also
    // writes group 1, at x 220 against -220 on group 2, and kind 10 writes all four groups at x 0;
    // neither uses the contact x of 50.
    Case nine{9, {}};
    Case ten{10, {}};
    for (std::uint32_t s = 0; s < 3; ++s) {
        nine.written.push_back({2, s, expect(9, 4, -220, -2.5f, -5, 5, 10, quarter)});
        nine.written.push_back({1, s, expect(9, 4, 220, -2.5f, -5, 5, 10, quarter)});
        for (std::uint32_t g = 0; g < 4; ++g) {
            ten.written.push_back({g, s, expect(10, 4, 0, 3, 6, 0, 0, quarter)});
        }
    }
    all.push_back(nine);
    all.push_back(ten);
    // Kinds 0 and 13 lie just outside the handled range 1 to 12 and must leave every strand
    // untouched.
    all.push_back({0, {}});
    all.push_back({13, {}});
    for (const Case& c : all) {
        fill_strands(sentinel);
        call(func_8001F6AC, {static_cast<std::uint32_t>(c.kind), 2, bits_of(x)});
        for (std::uint32_t g = 0; g < 4; ++g) {
            for (std::uint32_t s = 0; s < 3; ++s) {
                // Starts from the untouched pattern and is replaced only if the case lists this
                // strand, so a missing write and an extra write both fail.
                StrandValues want = untouched();
                for (const Written& w : c.written) {
                    if (w.group == g && w.strand == s) {
                        want = w.v;
                    }
                }
                EXPECT_EQ(strand_at(g, s), want) << "kind " << c.kind << " group " << g << " strand " << s;
            }
        }
    }
}

// Groups 0 and 1 store the negated x, and the result is limited to 180 either way: 250 on side 0
// becomes -250, then -180. Kind 3 is used because it writes strand 0, the one read back.
TEST_F(Ropes, ContactXIsMirroredOnTheFirstTwoGroupsAndClamped) {
    struct Case {
        std::uint32_t side;
        float x;
        std::uint32_t group;
        float stored;
    } cases[] = {{2, 250.0f, 2, 180.0f},
                 {0, 250.0f, 0, -180.0f},
                 {3, -250.0f, 3, -180.0f},
                 {1, 90.0f, 1, -90.0f},
                 {6, 250.0f, 2, 180.0f} /* side taken & 3 */};
    for (const Case& c : cases) {
        fill_strands(0.0f);
        call(func_8001F6AC, {3, c.side, bits_of(c.x)});
        EXPECT_EQ(strand_at(c.group, 0).x, c.stored) << c.side;
    }
}

TEST_F(Ropes, AStrandAtRestCountsItsTimerWithoutMoving) {
    fill_strands(0.0f);
    for (std::uint32_t g = 0; g < 4; ++g) {
        for (std::uint32_t s = 0; s < 3; ++s) {
            write_u16(rope_strand(g, s) + st::state, 0);
            write_u16(rope_strand(g, s) + st::timer, 6);
        }
    }
    std::vector<std::int16_t> timers;
    for (int i = 0; i < 8; ++i) {
        call(func_80020104);
        timers.push_back(strand_at(1, 1).timer);
        EXPECT_EQ(strand_at(1, 1), (StrandValues{0, timers.back(), 0, 0, 0, 0, 0, 0, 0}));
    }
    // The timer is reloaded with 6 on the update that would bring it to 0, so 0 is never seen
    // between calls.
    EXPECT_EQ(timers, (std::vector<std::int16_t>{5, 4, 3, 2, 1, 6, 5, 4}));
}

// Each leg's target is the previous target negated and multiplied by the decay, here 4, -2, 1,
// -0.5. The swing ends when the size of the new target drops below the threshold of 1.
TEST_F(Ropes, ASwingDecaysEachLegAndStopsBelowTheThreshold) {
    fill_strands(0.0f);
    const std::uint32_t r = rope_strand(0, 0);
    write_u16(r + st::state, 3);
    write_u16(r + st::timer, 2);
    write_f32(r + st::target_y, 4.0f);
    write_f32(r + st::velocity_y, 2.0f);
    call(func_80020104);
    EXPECT_EQ(strand_at(0, 0), (StrandValues{3, 1, 0, 2, 4, 0, 0, 2, 0}));
    call(func_80020104); // the leg ends: target -4 * 0.5, velocity (-2 - 4) * 0.25
    EXPECT_EQ(strand_at(0, 0), (StrandValues{3, 6, 0, 4, -2, 0, 0, -1.5f, 0}));
    // A reloaded leg lasts six updates but its velocity is a quarter of the distance, so y
    // overshoots: from 4 at -1.5 per update it reaches -5, past the target of -2.
    for (int i = 0; i < 6; ++i) {
        call(func_80020104); // the next target 1.0 is still at the threshold
    }
    // The new target is exactly 1.0, which shows that the comparison with the threshold is strict.
    EXPECT_EQ(strand_at(0, 0).ty, 1.0f);
    // From -5 the velocity is (1 + 5) * 0.25 = 1.5, so y is back at 4 when this leg ends. Settling
    // then zeroes position, target and velocity instead of leaving the strand there.
    for (int i = 0; i < 6; ++i) {
        call(func_80020104); // -0.5 is below it: settled
    }
    EXPECT_EQ(strand_at(0, 0), (StrandValues{0, 6, 0, 0, 0, 0, 0, 0, 0}));
}

// Flag value 1 selects bone 4 and 2 selects bone 6 through the table; 3 selects both and averages
// their positions.
TEST_F(Ropes, ContactsFollowOneBoneOrTheAverageOfTwo) {
    write_u8(rt::contact_bones + 1, 4);
    write_u8(rt::contact_bones + 2, 6);
    auto put_bone = [&](std::uint32_t slot, std::uint32_t b, float x, float y, float z) {
        const std::uint32_t a = bone_state(slot, b) + bone::world_centre;
        write_f32(a, x);
        write_f32(a + 4, y);
        write_f32(a + 8, z);
    };
    put_bone(1, 4, 10.0f, 50.0f, 240.0f);
    put_bone(1, 6, 30.0f, 70.0f, 250.0f);
    fill_strands(0.0f);
    call(func_8001F4FC, {1, 1, 2, 0}); // side 2 strand 0: bone 4 alone
    call(func_8001F4FC, {1, 3, 2, 1}); // strand 1: bones 4 (flags 3 & ~2) and 6 (flags 3 & ~1)
    call(func_8001F274);
    // Side 2: along x, across -z; group 2 keeps x. Six updates at speed 1/6, rebound 0.5.
    const float speed = static_cast<float>(1.0 / 6);
    // The strand's height, 20 for strand 0, comes off y after a fixed 2, giving 28, and 230 comes
    // off the negated z, giving -470. The targets are -0.5 times these, -14 and 235, so the
    // velocities are -7 and 117.5.
    const float y0 = (50.0f - 2.0f) - 20.0f, z0 = -240.0f - 230.0f;
    EXPECT_EQ(strand_at(2, 0), (StrandValues{0, 6, 10.0f, y0, -y0 * 0.5f, z0, -z0 * 0.5f, (-y0 * 0.5f - y0) * speed,
                                             (-z0 * 0.5f - z0) * speed}));
    const float y1 = ((50.0f - 2.0f) + (70.0f - 2.0f)) * 0.5f - 40.0f;
    const float z1 = (-490.0f * 0.5f) - 230.0f;
    const StrandValues two = strand_at(2, 1);
    EXPECT_EQ(two.x, 20.0f);
    EXPECT_EQ(two.y, y1);
    EXPECT_EQ(two.z, z1);
    // A contact without a slot is not followed.
    EXPECT_EQ(strand_at(2, 2).timer, 99);
}

TEST_F(Ropes, TheDisplayListHasBothLightForms) {
    const std::uint32_t list = 0x80300000u;
    std::vector<std::uint32_t> tris;
    for (std::uint32_t s = 0; s < 3; ++s) {
        // Vertex indices are stored doubled. A strand has 4 vertices in each column of 12, so b +
        // 24 is the same corner one column along. For strand 1, b is 8 and the first word is
        // 0x060C0E24.
        const std::uint32_t b = 2 * 4 * s;
        tris.insert(tris.end(),
                    {0x06000000u | (b + 4) << 16 | (b + 6) << 8 | (b + 28), (b + 6) << 16 | (b + 28) << 8 | (b + 30),
                     0x06000000u | b << 16 | (b + 2) << 8 | (b + 24), (b + 2) << 16 | (b + 24) << 8 | (b + 26)});
    }
    // The two forms differ only in the four words chosen by the flag and are equally long, so the
    // second pass overwrites the whole first list at the same address.
    for (const std::uint16_t flag : {0, 1}) {
        write_u16(tint_active_flag, flag);
        call(func_8001EE64, {list});
        std::vector<std::uint32_t> want = {0xD9FFF9FFu, 0, 0xE200001Cu, 0x0F0A4000u};
        if (flag == 0) {
            want.insert(want.end(), {0xFC45FE8Bu, 0xFFFFF9FCu, 0xE3000A01u, 0});
        } else {
            want.insert(want.end(), {0xFC45FEA3u, 0xF00FF83Fu, 0xE3000A01u, 0x00100000u});
        }
        want.insert(want.end(), tris.begin(), tris.end());
        want.insert(want.end(), {0xE7000000u, 0, 0xD9FFFFFFu, 0x00000400u, 0xDF000000u, 0});
        std::vector<std::uint32_t> got;
        for (std::uint32_t i = 0; i < want.size(); ++i) {
            got.push_back(read_u32(list + 4 * i));
        }
        EXPECT_EQ(got, want) << flag;
    }
}

TEST_F(Ropes, CreationBuildsSixSegmentsPerRopeShapedByTheStrandsAndReleaseFreesThem) {
    tvn2_test::put_sdk_math_constants(rdram);
    write_f32(angle_to_radians, static_cast<float>(3.14159265358979 / 180.0));
    write_f64(rt::group_turn, 90.0);
    const std::int8_t offy[4] = {-2, 2, 2, -2}, offz[4] = {-1, -1, 1, 1}, t[4] = {0, 1, 2, 3};
    for (std::uint32_t v = 0; v < 4; ++v) {
        write_u8(rt::offsets_y + v, static_cast<std::uint8_t>(offy[v]));
        write_u8(rt::offsets_z + v, static_cast<std::uint8_t>(offz[v]));
        write_u8(rt::texture_t + v, static_cast<std::uint8_t>(t[v]));
        write_u8(rt::grey_levels + v, static_cast<std::uint8_t>(100 + v));
    }
    const std::uint32_t live = read_u32(heap_live_count);
    call(func_8001FFCC);
    // Eight more live heap blocks for four ropes; the release at the end must bring the count back
    // to its starting value.
    EXPECT_EQ(read_u32(heap_live_count), live + 8);
    for (std::uint32_t g = 0; g < 4; ++g) {
        const std::uint32_t node = rope_object(g);
        const std::uint32_t block = read_u32(node + sn::vertices);
        EXPECT_EQ(read_u8(node + sn::kind), 4u);
        if (g == 0) {
            // Only group 0 is checked because the other ropes are turned by multiples of 90
            // degrees, which changes their translation.
            EXPECT_EQ(read_f32(node + sn::local_matrix + 56), 230.0f);
        }
        for (std::uint32_t k = 0; k < 6; ++k) {
            const std::uint32_t rec = read_u32(rope_segments + 40 * g + 4 * k);
            ASSERT_NE(rec, 0u);
            EXPECT_EQ(read_u16(rec + dr::vertex_count), 24u);
            // Segments start 12 vertices of 16 bytes apart but use 24, so neighbours share a
            // column and six segments need seven columns. Columns stand at 74 * c - 224, which
            // puts the centre of segment k at 74 * k - 187.
            EXPECT_EQ(read_u32(rec + dr::vertices), block + 192 * k);
            EXPECT_EQ(read_f32(rec + dr::centroid), static_cast<float>(74 * static_cast<int>(k) - 187));
            EXPECT_EQ(read_u32(rec + dr::display_list), read_u32(node + sn::display_list));
        }
        // Settled strands: y = height + offset, z = offset; texture t from the table.
        const std::uint32_t vtx = block + 16 * (12 * 3 + 4 * 2 + 1);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(vtx)), 74 * 3 - 224);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(vtx + 2)), 62);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(vtx + 4)), -1);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(vtx + 10)), 32);
        EXPECT_EQ(read_u32(vtx + 12), 0x656565FFu);
        EXPECT_EQ(static_cast<std::int16_t>(read_u16(rope_contact(g, 1))), -1);
    }
    // A swing bends the rope towards the contact: the column at the contact takes the whole
    // displacement, the end columns none; each segment is as deep as its deeper column.
    fill_strands(0.0f);
    write_f32(rope_strand(1, 2) + st::x, -2.0f); // column 3's x
    write_f32(rope_strand(1, 2) + st::z, 30.0f);
    call(func_8001EC10, {read_u32(rope_object(1) + sn::vertices), 1});
    const std::uint32_t block = read_u32(rope_object(1) + sn::vertices);
    // Corner 0 has z offset -1, so the full displacement of 30 gives 29 here, while column 0 keeps
    // the bare offset.
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(block + 16 * (12 * 3 + 8) + 4)), 29);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(block + 16 * (12 * 0 + 8) + 4)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(rope_segments + 40 + 0x18 + 2 * 3)), 30);
    // Segment 2 lies between columns 2 and 3, so it takes its depth from column 3, where the
    // contact is.
    EXPECT_EQ(read_f32(read_u32(rope_segments + 40 + 4 * 2) + dr::centroid + 8), 30.0f);
    call(func_800204FC);
    EXPECT_EQ(read_u32(heap_live_count), live);
    EXPECT_EQ(read_u32(rope_object(2) + sn::vertices), 0u);
}

TEST_F(Ropes, ShowingHidingAndTheSideFacingWords) {
    call(func_80020554, {0});
    EXPECT_EQ(call(func_800205B8), 0u);
    EXPECT_EQ(read_u8(rope_object(3) + sn::kind) & 0x80u, 0x80u);
    call(func_80020554, {1});
    EXPECT_EQ(call(func_800205B8), 1u);
    // The words become 0, 5, 0, 5; the 5 shows that the stored word is returned as it is and not
    // reduced to 0 or 1.
    for (std::uint32_t p = 0; p < 4; ++p) {
        write_u32(rope_side_facing + 4 * p, 5 * (p & 1));
    }
    EXPECT_EQ(call(func_8002065C, {1}), 5u);
    EXPECT_EQ(call(func_8002065C, {6}), 0u); // side 6 is side 2
}

} // namespace
