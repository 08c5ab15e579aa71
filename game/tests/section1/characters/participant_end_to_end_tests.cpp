// A participant end to end on the runtime: a synthetic ROM is booted as the game start does it,
// and a stand-in at the game thread's entry packs a participant record into the character data,
// sets model slot 0 up from it (unpacked, expanded, trees built, parts loaded), streams an
// animation for 20 frames and releases the slot. The node matrices are checked against a pose
// computed here, the rope reactions the animation's events start are read frame by frame, and the
// game heap ends as it began.
#include "support/runtime_boot_fixture.h"
#include "tvn2/arena.h"
#include "tvn2/assets.h"
#include "tvn2/engine.h"
#include "tvn2/frame_system.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/guest_float.h"
#include "tvn2/main_segment.h"
#include "tvn2/model_slots.h"
#include "tvn2/participants.h"
#include "tvn2/scene.h"
#include "tvn2_cartridge_data/sdk_math_constants.h"

#include "guestos/os_thread_routines.h"
#include "quorix/sections.h"
#include "tvn2_cartridge_data/animation_files.h"
#include "tvn2_cartridge_data/asset_rom.h"
#include "tvn2_cartridge_data/model_files.h"
#include "tvn2_testing/fake_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <vector>

namespace {

using namespace tvn2;
using tvn2_testing::BoneEntry;
using Mat = std::array<std::array<float, 4>, 4>;
namespace sn = scene_node;

constexpr float deg = 3.14159265358979323846f / 180.0f;
constexpr std::uint32_t record = 0x80500000u;    // the participant record, before packing
constexpr std::uint32_t placement = 0x80500100u; // x, y, z floats, heading in 4096ths of a turn
constexpr std::uint32_t tables = 0x800FE000u;    // the test's own model and image number lists
constexpr std::uint32_t frames = 20;
constexpr std::int16_t animation = 6800;
constexpr float where[4] = {12.0f, 3.0f, -6.0f, 100.0f};

// Every record of the animation: rotations per bone, bone 1 placed absolutely.
BoneEntry entry(int b) {
    BoneEntry e;
    e.rx = static_cast<std::uint32_t>(10 * b);
    e.ry = static_cast<std::uint32_t>(5 * b);
    e.rz = static_cast<std::uint32_t>(300 + b);
    if (b == 1) {
        e.move = BoneEntry::Move::absolute;
        e.tx = 10;
        e.ty = -20;
        e.tz = 30;
    }
    return e;
}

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
// The rotation the frame record's angles give, as the pose builds it (x, then y, then z).
Mat rotation(float ax, float ay, float az) {
    const float sx = std::sin(ax * deg), cx = std::cos(ax * deg), sy = std::sin(ay * deg), cy = std::cos(ay * deg),
                sz = std::sin(az * deg), cz = std::cos(az * deg);
    Mat m = identity();
    m[0] = {cz * cy, sz * cx + sx * (cz * sy), sz * sx - (cz * sy) * cx, 0};
    m[1] = {(-sz) * cy, cz * cx - (sy * sz) * sx, cz * sx + (sy * sz) * cx, 0};
    m[2] = {sy, (-cy) * sx, cy * cx, 0};
    return m;
}
// A bone's local matrix: about its joint (x = b, y = -2b), then the record's rotation and translation.
Mat local(int b) {
    const BoneEntry e = entry(b);
    Mat l = rotation(static_cast<float>(e.rx), static_cast<float>(e.ry), static_cast<float>(e.rz));
    l[3] = {static_cast<float>(e.tx), static_cast<float>(e.ty), static_cast<float>(e.tz), 1.0f};
    Mat joint = identity();
    joint[3] = {-static_cast<float>(b), 2.0f * static_cast<float>(b), 0.0f, 1.0f};
    return mul(joint, l);
}
Mat root() {
    const float a = -(where[3] + 2048.0f) * deg;
    Mat m = identity();
    m[0] = {std::cos(a), 0, -std::sin(a), 0};
    m[2] = {std::sin(a), 0, std::cos(a), 0};
    m[3] = {-where[0], where[1], where[2], 1.0f};
    return m;
}

// What the scenario saw on the game thread.
struct Observed {
    std::uint32_t heap_before = 0, heap_after = 0;
    std::int16_t loaded_id = 0;
    std::uint16_t setup_part_kind = 0; // part entry 5 of the slot's setup
    std::uint8_t setup_byte1 = 0;
    std::uint32_t object_image = 0; // display object 5's image block
    std::array<Mat, 20> locals{}, worlds{};
    std::vector<std::pair<std::uint32_t, std::int16_t>> reactions; // (frame, kind) as the ropes show them
};

// Appends the rope reaction kinds started since the last call (in group and strand order, each
// kind once) and settles the strands again.
void take_reactions(std::uint8_t* rdram, std::uint32_t frame, Observed& o) {
    std::vector<std::int16_t> seen;
    for (std::uint32_t g = 0; g < 4; ++g) {
        for (std::uint32_t s = 0; s < rope_strand_count; ++s) {
            const std::int16_t kind = lh(rdram, rope_strand(g, s) + strand::state);
            if (kind != 0 && std::find(seen.begin(), seen.end(), kind) == seen.end()) {
                seen.push_back(kind);
                o.reactions.emplace_back(frame, kind);
            }
            sh(rdram, rope_strand(g, s) + strand::state, 0);
        }
    }
}

std::promise<Observed>* scenario_done = nullptr;

Mat guest_matrix(const std::uint8_t* rdram, std::uint32_t a) {
    Mat m;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            m[i][j] = lwf(rdram, a + 16 * static_cast<std::uint32_t>(i) + 4 * static_cast<std::uint32_t>(j));
        }
    }
    return m;
}

void scenario(std::uint8_t* rdram, GuestContext* ctx, Observed& o) {
    StackFrame frame(ctx, 0x40);
    call(rdram, ctx, func_800014D0);
    call(rdram, ctx, func_80003CB0);
    call(rdram, ctx, func_800115E0);
    call(rdram, ctx, func_800118F4);
    // The participant: choice 0 = 1 (its body lists), colour byte 1 = 2; packed into the data the
    // slot set-up unpacks for character 1.
    for (std::uint32_t i = 0; i < participant_record_size; ++i) {
        sb(rdram, record + i, 0);
    }
    sb(rdram, record + 0, 1);
    sb(rdram, record + 1, 2);
    call(rdram, ctx, func_8001C42C, record, call(rdram, ctx, func_80009BA8, 1, 0));
    o.heap_before = lw(rdram, heap_live_count);

    call(rdram, ctx, func_80014730, 0, 1, 0);
    o.loaded_id = lh(rdram, tvn2::slot_character_ids);
    o.setup_part_kind = lhu(rdram, participant_setup(0) + 8 * 5);
    o.setup_byte1 = lbu(rdram, participant_setup(0) + setup_entry::byte1);
    o.object_image = lw(rdram, slot_object(0, 5) + 0x20);
    take_reactions(rdram, 0, o);
    o.reactions.clear();
    for (std::uint32_t f = 0; f < frames; ++f) {
        set_stack_arg(rdram, ctx, 4, 0);
        set_stack_arg(rdram, ctx, 5, 0);
        call(rdram, ctx, func_80011CFC, 0, static_cast<std::uint32_t>(animation), f, placement);
        take_reactions(rdram, f, o);
    }
    for (std::uint32_t k = 0; k < 20; ++k) {
        o.locals[k] = guest_matrix(rdram, actor_node(0, k) + sn::local_matrix);
        o.worlds[k] = guest_matrix(rdram, actor_node(0, k) + sn::world_matrix);
    }
    call(rdram, ctx, func_80014AAC, 0);
    o.heap_after = lw(rdram, heap_live_count);
}

void stand_in_game_thread(std::uint8_t* rdram, GuestContext* ctx) {
    Observed observed;
    scenario(rdram, ctx, observed);
    scenario_done->set_value(observed);
    const std::uint32_t queue = 0x80510000u;
    call(rdram, ctx, osCreateMesgQueue, queue, queue + 0x18, 1);
    call(rdram, ctx, receive_message_shim, queue, 0, 1);
}

class ParticipantEndToEnd : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        tvn2_testing::FakeRoutines::instance().reset();
        use_rom(synthetic_rom());
    }
    void TearDown() override {
        RuntimeBootTest::TearDown();
        tvn2_testing::FakeRoutines::instance().reset();
    }

    static quorix_testing::RomBuilder synthetic_rom() {
        quorix_testing::RomBuilder rom(
            std::max<std::size_t>(boot_rom + boot_size, tvn2_testing::AssetTableBuilder::rom_size()));
        const auto f64 = [&rom](std::uint32_t vram, double v) {
            const std::uint64_t bits = bits_of(v);
            rom.put_u32(rom_offset(vram), static_cast<std::uint32_t>(bits >> 32));
            rom.put_u32(rom_offset(vram) + 4, static_cast<std::uint32_t>(bits));
        };
        const auto u32 = [&rom](std::uint32_t vram, std::uint32_t v) { rom.put_u32(rom_offset(vram), v); };
        const auto u16 = [&rom](std::uint32_t vram, std::uint16_t v) {
            rom.put_u8(rom_offset(vram), static_cast<std::uint8_t>(v >> 8));
            rom.put_u8(rom_offset(vram) + 1, static_cast<std::uint8_t>(v));
        };
        const auto u8 = [&rom](std::uint32_t vram, std::uint8_t v) { rom.put_u8(rom_offset(vram), v); };
        tvn2_test::put_sdk_math_constants(tvn2_test::ConstantSink{f64, u32});
        // The frame system's start.
        u8(frame_first_start_flag, 1);
        u32(unblank_pending_word, 1);
        // The pose: units, limits, weights and the bone tables (bones in number order, plain
        // joints at (b, -2b), no attached translations).
        u32(angle_to_radians, bits_of(deg));
        f64(rotation_unit, 1.0);
        f64(relative_translation_unit, 0.5);
        f64(facing_factor, 1.0);
        for (const WrapLimits& w : {interpolation_limits, transition_limits}) {
            f64(w.upper, 180.0);
            f64(w.period, 360.0);
            f64(w.lower, -180.0);
            f64(w.flip, 1000.0);
        }
        for (std::uint32_t i = 0; i < 5; ++i) {
            u32(transition_weights + 4 * i, bits_of(0.5f));
        }
        for (std::uint32_t i = 0; i < 3; ++i) {
            u32(interpolation_weights + 4 * i, bits_of(0.5f));
        }
        for (std::uint32_t b = 0; b < 20; ++b) {
            u8(bone_order + b, static_cast<std::uint8_t>(b));
            u8(bone_joints + 2 * b, static_cast<std::uint8_t>(b));
            u8(bone_joints + 2 * b + 1, static_cast<std::uint8_t>(-2 * static_cast<int>(b)));
            u8(bone_classes + b, 0xFF);
        }
        f64(scale_factor_base, 1.0);
        f64(scale_factor_k, 0.0);
        f64(body_measure_unit, 1.0);
        u32(animation_table_pending, 1);
        // Events: kinds of codes 201..204 (3 moves strand 0 of a side, 2 strands 1 and 2).
        for (const auto& [code, kind] :
             {std::pair{201u, 3u}, std::pair{202u, 4u}, std::pair{203u, 5u}, std::pair{204u, 2u}}) {
            u8(event_kinds + (code - 200), static_cast<std::uint8_t>(kind));
        }
        // The slot set-up: tables initialised on first use, the shadow chain 1..19 with shadow
        // parts on the even bones, the body list of 17 part slots 1..17 whose models (file 1),
        // images (file 4) and colours (file 3) choice 0 = 1 names.
        u16(slot_tables_pending, 1);
        for (std::uint32_t k = 0; k < 20; ++k) {
            u8(shadow_siblings + k, static_cast<std::uint8_t>(k + 1));
            u8(shadow_kinds + k, k % 2 == 0 ? 1 : 0);
        }
        for (std::uint32_t p = 0; p < 17; ++p) {
            u8(slot_list_body + p, static_cast<std::uint8_t>(p + 1));
            u16(tables + 2 * p, 1);
            u16(tables + 0x40 + 2 * p, 3);
        }
        u32(body_models + 4, tables);
        u32(body_images + 4, tables + 0x40);
        u32(colour_ramps_pending, 1);

        tvn2_testing::AssetTableBuilder assets;
        tvn2_testing::ModelFileSpec model;
        model.vertices = {{1, 2, 3, 0, 0, {1, 2, 3}}, {4, 5, 6, 0, 0, {1, 2, 3}}, {7, 8, 9, 0, 0, {1, 2, 3}}};
        model.triangles = {{0, 1, 2}};
        tvn2_testing::ImageFileFields image;
        image.eight_bit = false;
        assets.add_stored(model.bytes());                                                    // 1
        assets.add_stored({});                                                               // 2
        assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x42))); // 3
        assets.add_stored(image.bytes());                                                    // 4
        const auto pad_to = [&assets](std::uint32_t next) {
            while (assets.add_stored({}) < next - 1) {
            }
        };
        pad_to(animation_info_asset);
        tvn2_testing::AnimationInfoRecord info;
        info.events[0] = {5, 202}; // fired when frame 4 is posed
        info.events[1] = {2, 201}; // frame 1, before the next one of the same frame
        info.events[2] = {0, 203}; // a frame byte of 0 never fires
        info.events[3] = {2, 204};
        assets.add_stored(info.encode()); // 843
        pad_to(shadow_part_model);
        assets.add_stored(model.bytes());                                                    // 2331
        assets.add_stored(image.bytes());                                                    // 2332
        assets.add_stored(tvn2_testing::palette_file(std::vector<std::uint16_t>(16, 0x24))); // 2333
        pad_to(colour_ramps_asset);
        assets.add_stored(std::vector<std::uint8_t>(1024, 0x11)); // 3664
        pad_to(static_cast<std::uint32_t>(animation));
        std::array<BoneEntry, 19> bones;
        for (int b = 1; b <= 19; ++b) {
            bones[static_cast<std::size_t>(b - 1)] = entry(b);
        }
        const std::vector<std::vector<std::uint8_t>> records(frames / 2, tvn2_testing::frame_record(bones));
        assets.add_stored(tvn2_testing::animation_file(0, static_cast<std::int16_t>(frames), records)); // 6800
        assets.write(rom);
        return rom;
    }

    bool run(Observed& observed) {
        std::promise<Observed> promise;
        scenario_done = &promise;
        auto done = promise.get_future();
        start_runtime(1);
        quorix::add_loaded_function(game_thread_entry, stand_in_game_thread);
        write_f32(placement, where[0]);
        write_f32(placement + 4, where[1]);
        write_f32(placement + 8, where[2]);
        write_u32(placement + 12, static_cast<std::uint32_t>(static_cast<std::int32_t>(where[3]))); // whole 4096ths
        GuestContext ctx;
        init_guest_context(&ctx);
        get_function(entrypoint_vram)(rdram, &ctx);
        if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
            return false;
        }
        observed = done.get();
        return true;
    }

    static void expect_near(const Mat& got, const Mat& want, const char* what, int k) {
        for (int i = 0; i < 4; ++i) {
            for (int j = 0; j < 4; ++j) {
                EXPECT_NEAR(got[i][j], want[i][j], 2e-3f * (1.0f + std::fabs(want[i][j])))
                    << what << " " << k << " [" << i << "][" << j << "]";
            }
        }
    }
};

TEST_F(ParticipantEndToEnd, ASetUpSlotStreamsTwentyFramesAndIsReleased) {
    Observed o;
    ASSERT_TRUE(run(o));
    EXPECT_EQ(o.loaded_id, 1);
    EXPECT_EQ(o.setup_part_kind, 1u); // the expansion's body model for part slot 5
    EXPECT_EQ(o.setup_byte1, 2u);
    EXPECT_NE(o.object_image, 0u); // part 5 loaded its image
    const Mat world0 = root();
    expect_near(o.locals[0], world0, "root", 0);
    for (int b = 1; b < 20; ++b) {
        const Mat l = local(b);
        expect_near(o.locals[static_cast<std::size_t>(b)], l, "local", b);
        if (b <= 17) { // parts 18 and 19 have no model in this setup, so they hang from no node
            expect_near(o.worlds[static_cast<std::size_t>(b)], mul(l, world0), "world", b);
        }
    }
    // Frames are posed from 0: frame 1's events fire in the call for frame 1 (kind 3 on strand 0,
    // kind 2 on strands 1 and 2), frame 4's in the call for frame 4.
    EXPECT_EQ(o.reactions, (std::vector<std::pair<std::uint32_t, std::int16_t>>{{1, 3}, {1, 2}, {4, 4}}));
    EXPECT_EQ(o.heap_after, o.heap_before);
}

} // namespace
