// The skeleton pose update of a model slot on a two-record synthetic animation streamed from a
// synthetic ROM, checked against a pose computed here from the pose formulas; and the angle
// limits of the blend toward the next record.
#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/scene.h"
#include "tvn2/sound_effects.h"

#include "guestos/external_messages.h"
#include "guestos/threads.h"
#include "quorix/pi.h"
#include "quorix/rom_store.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorix_testing/rom_builder.h"
#include "tvn2_cartridge_data/animation_files.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"
#include "tvn2_testing/fake_routines.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::BoneEntry;
namespace as = tvn2::anim_stream;
namespace sn = tvn2::scene_node;

using Mat = std::array<std::array<float, 4>, 4>;
using Vec = std::array<float, 3>;

tvn2_testing::FakeRoutines& fakes() {
    return tvn2_testing::FakeRoutines::instance();
}

constexpr float deg = 3.14159265358979323846f / 180.0f;
constexpr std::uint32_t placement = 0x80700000u;
constexpr std::uint32_t x_offsets = 0x80700100u;
constexpr std::uint32_t s = 0; // slot

Mat identity() {
    Mat m{};
    for (int i = 0; i < 4; ++i) {
        m[i][i] = 1.0f;
    }
    return m;
}
Mat mul(const Mat& a, const Mat& b) {
    Mat r{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                r[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return r;
}
Vec apply(const Mat& m, const Vec& p) {
    Vec r{};
    for (int j = 0; j < 3; ++j) {
        r[j] = p[0] * m[0][j] + p[1] * m[1][j] + p[2] * m[2][j] + m[3][j];
    }
    return r;
}
Mat rotation(const Vec& a) {
    const float sx = std::sin(a[0] * deg), cx = std::cos(a[0] * deg), sy = std::sin(a[1] * deg),
                cy = std::cos(a[1] * deg), sz = std::sin(a[2] * deg), cz = std::cos(a[2] * deg);
    Mat m = identity();
    m[0] = {cz * cy, sz * cx + sx * (cz * sy), sz * sx - (cz * sy) * cx, 0};
    m[1] = {(-sz) * cy, cz * cx - (sy * sz) * sx, cz * sx + (sy * sz) * cx, 0};
    m[2] = {sy, (-cy) * sx, cy * cx, 0};
    return m;
}
Mat rotation_y(float a) {
    Mat m = identity();
    const float sn_ = std::sin(a * deg), c = std::cos(a * deg);
    m[0] = {c, 0, -sn_, 0};
    m[2] = {sn_, 0, c, 0};
    return m;
}

// Bone tables: bones in number order except 3 before 2; bone 2 hangs from bone 3 (attached),
// bone 4 is body-shaped (class 0), the others plain joints.
int joint_x(int b) {
    return b;
}
int joint_y(int b) {
    return -2 * b;
}
constexpr int order[20] = {0, 1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
int attach_of(int b) {
    return b == 2 ? 3 : 0;
}
int class_of(int b) {
    return b == 4 ? 0 : -1;
}
constexpr int shape = 1;
constexpr float shape_scale[3] = {1.5f, 0.5f, 2.0f};
constexpr float shape_offset[3] = {3.0f, -1.0f, 4.0f}; // x (class 0), y, z

// Rotations and translations of the two records (rotation units of 1 degree).
BoneEntry entry(int record, int b) {
    BoneEntry e;
    e.rx = static_cast<std::uint32_t>(10 * b + 30 * record);
    e.ry = static_cast<std::uint32_t>(5 * b + 3 * record);
    e.rz = static_cast<std::uint32_t>(300 + b - 20 * record);
    if (b == 1) {
        e.move = BoneEntry::Move::absolute;
        e.tx = 10 + 4 * record;
        e.ty = -20;
        e.tz = 30 - 8 * record;
    } else if (b % 3 == 0) {
        e.move = BoneEntry::Move::relative;
        e.tx = b;
        e.ty = -b;
        e.tz = record;
    }
    return e;
}

class SkeletonPose : public quorix_testing::GuestMemoryTest {
protected:
    void SetUp() override {
        GuestMemoryTest::SetUp();
        guestos::reset_external_messages();
        guestos::mark_game_side_thread();
        fakes().reset();
        // The arena event codes kick the arena: kicks 0-1 set amplitude 10, kicks 2-3 amplitude 11.
        write_f32(kick_table, 10.0f);
        write_f32(kick_table + 4, 11.0f);
        tvn2_testing::AssetTableBuilder assets;
        for (std::uint32_t n = 1; n < animation_info_asset; ++n) {
            assets.add_stored({});
        }
        tvn2_testing::AnimationInfoRecord info;
        info.events[0] = {2, 25}; // fired when frame 1 is posed
        info.events[1] = {1, 0};  // empty
        info.events[2] = {1, 26}; // fired when frame 0 is posed
        assets.add_stored(info.encode());
        for (std::uint32_t n = animation_info_asset + 1; n < 6800; ++n) {
            assets.add_stored({});
        }
        std::vector<std::vector<std::uint8_t>> records;
        for (int rec = 0; rec < 2; ++rec) {
            std::array<BoneEntry, 19> bones;
            for (int b = 1; b <= 19; ++b) {
                bones[b - 1] = entry(rec, b);
            }
            records.push_back(tvn2_testing::frame_record(bones));
        }
        assets.add_stored(tvn2_testing::animation_file(0, 4, records)); // 6800, 4 frames
        quorix_testing::RomBuilder rom(tvn2_testing::AssetTableBuilder::rom_size());
        assets.write(rom);
        quorix::set_rom_contents(std::vector<std::uint8_t>(rom.big_endian()));

        tvn2_test::put_sdk_math_constants(rdram);
        write_f32(angle_to_radians, deg);
        write_f64(rotation_unit, 1.0);
        write_f64(relative_translation_unit, 0.5);
        write_f64(facing_factor, 1.0);
        write_f64(interpolation_limits.upper, 180.0);
        write_f64(interpolation_limits.period, 360.0);
        write_f64(interpolation_limits.lower, -180.0);
        write_f64(interpolation_limits.flip, 1000.0);
        write_f32(interpolation_weights, 0.25f);
        for (int b = 0; b < 20; ++b) {
            write_u8(bone_order + b, static_cast<std::uint8_t>(order[b]));
            write_u8(bone_joints + 2 * b, static_cast<std::uint8_t>(joint_x(b)));
            write_u8(bone_joints + 2 * b + 1, static_cast<std::uint8_t>(joint_y(b)));
            write_u8(bone_attach + b, static_cast<std::uint8_t>(attach_of(b)));
            write_u8(bone_classes + b, static_cast<std::uint8_t>(class_of(b)));
        }
        write_f32(shape_scale_x + 4 * shape, shape_scale[0]);
        write_f32(shape_scale_y + 4 * shape, shape_scale[1]);
        write_f32(shape_scale_z + 4 * shape, shape_scale[2]);
        write_f32(shape_offset_y + 4 * shape, shape_offset[1]);
        write_f32(shape_offset_z + 4 * shape, shape_offset[2]);
        write_u32(class_offsets_x, x_offsets);
        write_f32(x_offsets + 4 * shape, shape_offset[0]);

        quorix_testing::GuestCall c(rdram);
        write_u32(cart_handle_pointer, static_cast<std::uint32_t>(c.call(cart_rom_init_shim).v0));
        c.call(func_80003CB0);
        write_u32(animation_table_pending, 1);
        c.call(func_800115E0);
        c.call(func_800118F4);
        write_u8(body_shapes + s, shape);
        // The slot's tree: node 0 the root, nodes 1..19 its children in a sibling chain.
        write_u32(actor_node(s, 0) + sn::first_child, actor_node(s, 1));
        for (std::uint32_t k = 1; k <= 19; ++k) {
            write_u32(actor_node(s, k) + sn::parent, actor_node(s, 0));
            write_u32(actor_node(s, k) + sn::next_sibling, k < 19 ? actor_node(s, k + 1) : 0);
            write_f32(bone_state(s, k) + bone::centre, static_cast<float>(k));
            write_f32(bone_state(s, k) + bone::centre + 4, 1.0f);
            write_f32(bone_state(s, k) + bone::second_point + 8, -2.0f);
        }
        const std::uint32_t scale = animation_stream(s) + as::scale_matrix;
        for (int i = 0; i < 4; ++i) {
            write_f32(scale + 20 * i, i < 3 ? 2.0f : 1.0f);
        }
        set_placement(12.0f, 3.0f, -6.0f, 100);
    }
    void TearDown() override {
        guestos::unmark_game_side_thread();
        guestos::reset_external_messages();
        GuestMemoryTest::TearDown();
    }
    // The heading is a whole number of 4096ths of a turn, as every caller keeps it.
    void set_placement(float x, float y, float z, std::int32_t heading) {
        write_f32(placement, x);
        write_f32(placement + 4, y);
        write_f32(placement + 8, z);
        write_u32(placement + 12, static_cast<std::uint32_t>(heading));
    }
    void pose(std::int16_t frame, std::uint32_t flags = 0, std::int16_t id = 6800) {
        quorix_testing::GuestCall c(rdram);
        c.call(func_80011CFC,
               {s, static_cast<std::uint32_t>(id), static_cast<std::uint32_t>(frame), placement, 0, flags});
    }
    Mat guest_matrix(std::uint32_t a) const {
        Mat m;
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                m[i][j] = read_f32(a + 16 * i + 4 * j);
            }
        }
        return m;
    }
    Vec vec(std::uint32_t a) const { return {read_f32(a), read_f32(a + 4), read_f32(a + 8)}; }
    // The amplitude of the last arena kick an event code gave (0 once cleared: none since).
    float kick() const { return read_f32(oscillation_amplitude); }
    void clear_kick() { write_f32(oscillation_amplitude, 0.0f); }

    // The reference: decoded values of a record, in float as the decoder gives them.
    struct Pose {
        std::array<Vec, 20> r{}, t{};
    };
    static Pose decoded(int record, const Pose& before, Vec& base) {
        Pose p = before;
        for (int b = 1; b <= 19; ++b) {
            const BoneEntry e = entry(record, b);
            p.r[b] = {static_cast<float>(e.rx), static_cast<float>(e.ry), static_cast<float>(e.rz)};
            if (e.move == BoneEntry::Move::absolute) {
                p.t[b] = {static_cast<float>(e.tx), static_cast<float>(e.ty), static_cast<float>(e.tz)};
                base = p.t[b];
            } else if (e.move == BoneEntry::Move::relative) {
                p.t[b] = {base[0] + e.tx * 0.5f, base[1] + e.ty * 0.5f, base[2] + e.tz * 0.5f};
            }
        }
        return p;
    }
    // Local matrices of a pose (attached translations filled in as the pass computes them).
    static std::array<Mat, 20> locals(Pose& p) {
        std::array<Mat, 20> l{}, node{};
        for (int k = 1; k <= 19; ++k) {
            const int b = order[k];
            if (const int m = attach_of(b)) {
                p.t[b] = apply(l[m], {static_cast<float>(joint_x(b) - joint_x(m)),
                                      static_cast<float>(joint_y(b) - joint_y(m)), 0.0f});
            }
            l[b] = rotation(p.r[b]);
            l[b][3] = {p.t[b][0], p.t[b][1], p.t[b][2], 1.0f};
            Mat a = identity();
            if (class_of(b) == -1) {
                a[3] = {-static_cast<float>(joint_x(b)), -static_cast<float>(joint_y(b)), 0.0f, 1.0f};
            } else {
                a[0][0] = shape_scale[0];
                a[1][1] = shape_scale[1];
                a[2][2] = shape_scale[2];
                a[3] = {shape_offset[0] - joint_x(b), shape_offset[1] - joint_y(b), shape_offset[2], 1.0f};
            }
            node[b] = mul(a, l[b]);
        }
        return node;
    }
    static Mat root(float x, float y, float z, float facing) {
        Mat m = rotation_y(-(facing + 2048.0f));
        m[3] = {-x, y, z, 1.0f};
        Mat scale = identity();
        scale[0][0] = scale[1][1] = scale[2][2] = 2.0f;
        return mul(scale, m);
    }
    void expect_near(const Mat& got, const Mat& want, const char* what, int k) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(got[i][j], want[i][j], 2e-3f * (1.0f + std::fabs(want[i][j])))
                    << what << " " << k << " [" << i << "][" << j << "]";
            }
        }
    }
};

TEST_F(SkeletonPose, TwoRecordPoseMatchesTheFormulas) {
    pose(0);
    EXPECT_EQ(kick(), 11.0f); // code 26: kick 2
    clear_kick();
    pose(1);
    EXPECT_EQ(kick(), 10.0f); // code 25: kick 1

    // Reference: record 0 decoded and built, then a quarter of the way toward record 1.
    Vec base{0, 0, 0};
    Pose p0 = decoded(0, Pose{}, base);
    locals(p0); // fills the attached translation and keeps it as the previous pose
    const Pose target = decoded(1, p0, base);
    Pose p1 = p0;
    for (int k = 1; k <= 19; ++k) {
        const int b = order[k];
        for (int i = 0; i < 3; ++i) {
            if (attach_of(b) == 0) {
                p1.t[b][i] = p0.t[b][i] + 0.25f * (target.t[b][i] - p0.t[b][i]);
            }
            float d = target.r[b][i] - p0.r[b][i];
            while (d > 180.0f) {
                d -= 360.0f;
            }
            while (d <= -180.0f) {
                d += 360.0f;
            }
            p1.r[b][i] = p0.r[b][i] + 0.25f * d;
        }
    }
    const auto node = locals(p1);
    const Mat world0 = root(12.0f, 3.0f, -6.0f, 100.0f);
    expect_near(guest_matrix(actor_node(s, 0) + sn::local_matrix), world0, "root", 0);
    for (int b = 1; b <= 19; ++b) {
        expect_near(guest_matrix(actor_node(s, b) + sn::local_matrix), node[b], "local", b);
        const Mat world = mul(node[b], world0);
        expect_near(guest_matrix(actor_node(s, b) + sn::world_matrix), world, "world", b);
        Vec c = apply(world, {static_cast<float>(b), 1.0f, 0.0f});
        c[0] = -c[0];
        const Vec got = vec(bone_state(s, b) + bone::world_centre);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(got[i], c[i], 2e-3f * (1.0f + std::fabs(c[i]))) << "centre " << b;
        }
        EXPECT_FLOAT_EQ(read_f32(bone_state(s, b) + bone::facing), p1.r[b][1] - (100.0f + 2048.0f));
    }
    EXPECT_EQ(vec(bone_state(s, 0) + bone::translation), (Vec{-12.0f, 3.0f, -6.0f}));
    // Flags 0x01 clear: the caller's position is never changed.
    EXPECT_EQ(vec(placement), (Vec{12.0f, 3.0f, -6.0f}));
}

TEST_F(SkeletonPose, TheSameFrameAgainOnlyPlacesTheModel) {
    pose(0);
    pose(1);
    const auto bones = read_bytes(bone_state(s, 1), 19 * bone_state_size);
    const Mat local7 = guest_matrix(actor_node(s, 7) + sn::local_matrix);
    const std::uint32_t ready = read_u8(animation_stream(s) + as::ready);
    clear_kick();
    set_placement(-4.0f, 0.0f, 9.0f, -1024);
    pose(1);
    EXPECT_EQ(kick(), 0.0f);
    EXPECT_EQ(read_u8(animation_stream(s) + as::ready), ready); // nothing advanced or decoded
    EXPECT_EQ(guest_matrix(actor_node(s, 7) + sn::local_matrix), local7);
    // A negative heading (the play mode's slots keep signed ones) turns the other way.
    expect_near(guest_matrix(actor_node(s, 0) + sn::local_matrix), root(-4.0f, 0.0f, 9.0f, -1024.0f), "root", 0);
    expect_near(guest_matrix(actor_node(s, 7) + sn::world_matrix), mul(local7, root(-4.0f, 0.0f, 9.0f, -1024.0f)),
                "world", 7);
    // Only the reference points and facings moved with the placement.
    const auto after = read_bytes(bone_state(s, 1), 19 * bone_state_size);
    for (std::uint32_t k = 0; k < 19; ++k) {
        for (std::uint32_t o = 0; o < bone::largest; ++o) {
            ASSERT_EQ(after[k * bone_state_size + o], bones[k * bone_state_size + o]) << k << "+" << o;
        }
    }
}

TEST_F(SkeletonPose, TheOddLastFrameIsDecodedExactlyAndFramesPastTheEndDecodeNothing) {
    pose(0);
    pose(1);
    fakes().clear_calls();
    pose(3); // h1 - 1: record 1 exactly, not a blend
    for (int b : {1, 5, 19}) {
        const BoneEntry e = entry(1, b);
        EXPECT_EQ(vec(bone_state(s, b) + bone::rotation),
                  (Vec{static_cast<float>(e.rx), static_cast<float>(e.ry), static_cast<float>(e.rz)}))
            << b;
    }
    EXPECT_EQ(vec(bone_state(s, 1) + bone::translation), (Vec{14.0f, -20.0f, 22.0f}));
    const auto bones = read_bytes(bone_state(s, 1), bone::largest);
    clear_kick();
    pose(9);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(animation_stream(s) + as::frame)), 9);
    EXPECT_EQ(read_bytes(bone_state(s, 1), bone::largest), bones);
    EXPECT_EQ(kick(), 0.0f);
}

TEST_F(SkeletonPose, RootMotionKeepsBoneOneInPlaceWhenTheAnimationRestarts) {
    pose(0, 0x01);
    pose(1, 0x01);
    EXPECT_EQ(vec(placement), (Vec{12.0f, 3.0f, -6.0f})); // fresh slot: no anchor
    const Vec before = vec(bone_state(s, 1) + bone::world_centre);
    pose(0, 0x01); // restart: bone 1 jumps back to record 0, the placement follows
    const Vec after = vec(bone_state(s, 1) + bone::world_centre);
    EXPECT_NEAR(after[0], before[0], 1e-3f);
    EXPECT_NEAR(after[2], before[2], 1e-3f);
    EXPECT_NE(read_f32(placement), 12.0f);
    EXPECT_EQ(read_f32(placement + 4), 3.0f); // y only with flag 0x08
}

// Guest links that name no memory are not followed: a slot whose node 1 has no parent (no model
// set up) is placed without the root-motion anchor, and a class whose offset list word is 0 takes
// offset 0; both used to read host memory outside the guest's.
TEST_F(SkeletonPose, AnUnlinkedParentOrOffsetListIsNotFollowed) {
    write_u32(actor_node(s, 1) + sn::parent, 0);
    write_u32(class_offsets_x, 0);
    pose(0, 0x01);
    pose(1, 0x01);
    pose(0, 0x01);                                        // the restart that would anchor on the parent's world matrix
    EXPECT_EQ(vec(placement), (Vec{12.0f, 3.0f, -6.0f})); // placed as given
    // Bone 4 (class 0) is built as with a list that holds offset 0.
    pose(1, 0x01);
    pose(0, 0x01);
    const Mat unlinked = guest_matrix(actor_node(s, 4) + sn::local_matrix);
    write_u32(class_offsets_x, x_offsets);
    write_f32(x_offsets + 4 * shape, 0.0f);
    pose(1, 0x01);
    pose(0, 0x01);
    EXPECT_EQ(guest_matrix(actor_node(s, 4) + sn::local_matrix), unlinked);
}

// A stream whose buffers name no guest memory (an animation entry without frame data) decodes
// nothing: the bones keep their last pose and the model is still placed, where the decoder used
// to read host memory outside the guest's.
TEST_F(SkeletonPose, BuffersThatNameNoMemoryDecodeNothing) {
    for (const std::uint32_t bogus : {0u, 0xDEADBEE0u}) {
        pose(0);
        pose(1);
        const Vec rotation = vec(bone_state(s, 4) + bone::rotation);
        write_u32(animation_stream(s) + as::buffers, bogus);
        write_u32(animation_stream(s) + as::buffers + 4, bogus);
        pose(2);
        EXPECT_EQ(vec(bone_state(s, 4) + bone::rotation), rotation) << std::hex << bogus;
        pose(0);
        EXPECT_EQ(vec(bone_state(s, 4) + bone::rotation), rotation) << std::hex << bogus;
        const Mat local = guest_matrix(actor_node(s, 4) + sn::local_matrix);
        for (float v : local[3]) {
            EXPECT_TRUE(std::isfinite(v)) << std::hex << bogus;
        }
    }
}

class BlendLimits : public quorix_testing::GuestMemoryTest {};

TEST_F(BlendLimits, TheUpperLimitIsKeptAndTheLowerLimitIsWrapped) {
    tvn2_test::put_sdk_math_constants(rdram);
    write_f64(rotation_unit, 1.0);
    write_f64(interpolation_limits.upper, 100.0);
    write_f64(interpolation_limits.period, 360.0);
    write_f64(interpolation_limits.lower, -100.0);
    write_f64(interpolation_limits.flip, 1000.0);
    write_f32(interpolation_weights, 1.0f);
    for (int k = 1; k <= 19; ++k) {
        write_u8(bone_order + k, static_cast<std::uint8_t>(k));
    }
    // A ready record: bone 1 rotations (100, 200, 0), the other bones 0.
    constexpr std::uint32_t buffer = 0x80700000u;
    std::array<BoneEntry, 19> bones{};
    bones[0].rx = 100;
    bones[0].ry = 200;
    write_bytes(buffer, tvn2_testing::frame_record(bones));
    const std::uint32_t r = animation_stream(1);
    write_u32(r + as::buffers, buffer);
    const std::uint32_t b1 = bone_state(1, 1);
    write_f32(b1 + bone::rotation, 0.0f);                      // d = 100: the upper limit, kept
    write_f32(b1 + bone::rotation + 4, 300.0f);                // d = -100: the lower limit, + 360
    write_f32(bone_state(1, 2) + bone::rotation + 8, 1000.0f); // d = -1000: wrapped three times
    quorix_testing::GuestCall c(rdram);
    c.call(func_80013034, {1, 0});
    EXPECT_EQ(read_f32(b1 + bone::rotation), 100.0f);
    EXPECT_EQ(read_f32(b1 + bone::rotation + 4), 560.0f);
    EXPECT_EQ(read_f32(bone_state(1, 2) + bone::rotation + 8), 1080.0f);

    // A period that cannot bring the value inside the limits ends instead of looping forever.
    write_f64(interpolation_limits.period, 0.0);
    write_f32(b1 + bone::rotation, -500.0f);
    c.call(func_80013034, {1, 0});
    EXPECT_EQ(read_f32(b1 + bone::rotation), 100.0f);
}

} // namespace
