// The whole game on the synthetic cartridge, headless: the runtime booted from the image as the
// game start does it, with the real section table and the fake window, audio, input and renderer
// callbacks. Everything that runs is the real code and the image's data: the boot, the start-up,
// the shell with sub-overlay A's power-on run, then the shell's next pass with sub-overlay B,
// whose screen 0 counts its idle frames toward the attract demo, and the demo's match in the 3D
// mode between two computer participants.
#include "tvn2_cartridge/cartridge.h"

#include "demo_scene.h"
#include "stage_scene.h"

#include "support/audio_tasks.h"
#include "support/runtime_boot_fixture.h"

#include "tvn2/arena.h"
#include "tvn2/characters.h"
#include "tvn2/controllers.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_save_areas.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/game_functions.h"
#include "tvn2/guest_abi.h"
#include "tvn2/main_segment.h"
#include "tvn2/menu.h"
#include "tvn2/menu_display.h"
#include "tvn2/mode_loop.h"
#include "tvn2/model_slots.h"
#include "tvn2/models.h"
#include "tvn2/play/actor_records.h"
#include "tvn2/play/ai.h"
#include "tvn2/play/helper_data.h"
#include "tvn2/play/match_records.h"
#include "tvn2/play/match_words.h"
#include "tvn2/play/moves.h"
#include "tvn2/play/screen.h"
#include "tvn2/sound_effects.h"
#include "tvn2/sound_glue.h"
#include "tvn2/subovl_a.h"

#include "guestos/guest_clock.h"
#include "guestos/guest_memory.h"
#include "guestos/os_thread_routines.h"
#include "quorix/game_state.h"
#include "quorix/saves.h"
#include "quorix/sections.h"
#include "quorix_testing/temp_config_dir.h"
#include "quorix_testing/wait_within.h"
#include "rsp/rsp.h"
#include "rsp/tvn2_audio.h"
#include "tvn2_cartridge_data/match_move_data.h"
#include "tvn2_testing/display_list_walker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace {

// While `walking` is set, follows each graphics task's lists through guest memory and keeps the
// addresses of their triangle commands.
std::atomic<bool> walking{false};
std::mutex drawn_mutex;
std::set<std::uint32_t> drawn_triangles;

class TriangleRecordingRenderer : public quorix_testing::FakeRendererContext {
public:
    void run_graphics_task(const OSTask& task) override {
        if (walking) {
            const tvn2_testing::WalkResult walk =
                tvn2_testing::walk_display_list(quorix_testing::test_rdram(), task.data_ptr);
            std::lock_guard lock(drawn_mutex);
            for (const tvn2_testing::WalkedCommand& c : walk.commands) {
                if (c.op() == 0x05 || c.op() == 0x06) {
                    drawn_triangles.insert(c.address);
                }
            }
        }
        FakeRendererContext::run_graphics_task(task);
    }
};

class CartridgeBoot : public tvn2_test::RuntimeBootTest {
protected:
    void SetUp() override {
        RuntimeBootTest::SetUp();
        walking = false;
        drawn_triangles.clear();
        quorix_testing::callback_log().renderer_factory = [] { return std::make_unique<TriangleRecordingRenderer>(); };
        tvn2_test::run_game_audio_tasks();
        static const InputCallbackTable input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
        {
            quorix_testing::CallbackLog& log = quorix_testing::callback_log();
            std::lock_guard lock(log.mutex);
            log.ports[0] = {true, 0, 0.0f, 0.0f}; // one pad, nothing pressed
        }
        quorix::set_rom_contents(tvn2_cartridge::make_cartridge(1).image);
        const quorix::SectionTableData real = tvn2::section_table_data();
        std::copy(real.code_sections, real.code_sections + tvn2::num_sections, table.begin());
        quorix::register_section_table({table.data(), tvn2::num_sections, tvn2::num_sections});
        quorix::set_current_game("test.cartridge.boot");
        quorix::set_save_type(3);
        quorix::start_saving(rdram);
    }
    void TearDown() override {
        quorix::finish_save_thread();
        guestos::set_input_callbacks(nullptr);
        RuntimeBootTest::TearDown();
    }

public:
    // Starts the runtime and enters the game; `game_thread` stands in for the game thread's entry
    // when given.
    void start(NativeFunction game_thread = nullptr) {
        start_runtime(1);
        if (game_thread != nullptr) {
            quorix::add_loaded_function(tvn2::game_thread_entry, game_thread);
        }
        GuestContext ctx;
        init_guest_context(&ctx);
        get_function(tvn2::entrypoint_vram)(rdram, &ctx);
    }

protected:
    std::uint32_t shell_frames() const { return read_u32(tvn2::frontend::shell_frame_counter); }

    // The sub-overlay's exit code: negative while the 3D mode runs, 0 while the menus run.
    std::int32_t exit_code() const {
        return static_cast<std::int32_t>(read_u32(tvn2::frontend::shell::exit_code_word));
    }
    std::uint32_t attract_counter() const { return read_u8(tvn2::menu::attract_counter); }
    // The match clock of the 3D mode in frames (30 a second), the count its frame loop advances.
    std::int32_t match_frames() const {
        namespace m = tvn2::play::match;
        return static_cast<std::int32_t>(read_u32(m::match_clock + m::clock_field::seconds)) * 30 +
               static_cast<std::int32_t>(read_u32(m::match_clock + m::clock_field::frames));
    }
    // Participant k's position on the floor (x, z).
    std::pair<float, float> floor_position(std::uint32_t k) const {
        const tvn2::play::SlotView p = tvn2::play::actor_slot(k);
        return {tvn2::lwf(rdram, p + tvn2::play::slot_field::position[0]),
                tvn2::lwf(rdram, p + tvn2::play::slot_field::position[2])};
    }
    // The parts whose triangles the last walked task did not draw: the hall floor's quarters on the
    // arena's fixed part nodes (each node draws its list A or its list B, turn about), the ring's
    // parts in the arena's middle part list and the figure's parts of slots 0 and 1 (each part's
    // triangle list, from its culling commands to its end).
    std::vector<std::string> parts_not_drawn() const {
        std::vector<std::pair<std::string, std::vector<std::uint32_t>>> parts;
        for (std::uint32_t i = 0; i < std::size(tvn2_cartridge::detail::hall_floor_parts); ++i) {
            parts.push_back(
                {"hall floor quarter " + std::to_string(i),
                 {tvn2::part_list_a + tvn2::part_list_stride * i, tvn2::part_list_b + tvn2::part_list_stride * i}});
        }
        for (std::uint32_t i = 0; i < std::size(tvn2_cartridge::detail::ring_parts); ++i) {
            parts.push_back({"ring part " + std::to_string(i), {tvn2::middle_list + tvn2::model_part::size * i}});
        }
        for (std::uint32_t s = 0; s < 2; ++s) {
            for (const auto& f : tvn2_cartridge::detail::figure_parts) {
                parts.push_back(
                    {"slot " + std::to_string(s) + " part " + std::to_string(f.slot), {tvn2::slot_object(s, f.slot)}});
            }
        }
        std::lock_guard lock(drawn_mutex);
        const auto drawn = [&](std::uint32_t part) {
            const std::uint32_t list = read_u32(part + tvn2::model_part::triangle_list);
            const std::uint32_t end =
                list + 8 * (4 + static_cast<std::uint32_t>(read_u8(part + tvn2::model_part::triangle_count)));
            const auto it = drawn_triangles.lower_bound(list);
            return list != 0 && it != drawn_triangles.end() && *it < end;
        };
        std::vector<std::string> missing;
        for (const auto& [name, alternatives] : parts) {
            if (std::none_of(alternatives.begin(), alternatives.end(), drawn)) {
                missing.push_back(name);
            }
        }
        return missing;
    }
    quorix_testing::TempConfigDir config_dir;
};

TEST_F(CartridgeBoot, PowerOnRunsSubOverlayAsScriptThenTheMenusScreenZeroCountsItsIdleFrames) {
    namespace a = tvn2::subovl_a;
    start_runtime(1);
    GuestContext ctx;
    init_guest_context(&ctx);
    get_function(tvn2::entrypoint_vram)(rdram, &ctx);

    // Sub-overlay A counts the power-on and plays the image's two-entry scene script to its end.
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] {
        return read_u8(tvn2::fesave::power_on_count) == 1;
    })) << "the power-on run did not start";
    // Sub-overlay B's init allocates the menus' node pool (in its own BSS, which sub-overlay A
    // never reaches); then the shell's frames go on under the menus.
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] {
        return read_u32(tvn2::menu::node_pool_word) != 0;
    })) << "sub-overlay B did not start";
    const std::uint32_t first = shell_frames();
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] { return shell_frames() >= first + 60; }))
        << "the menus' frames stopped at " << shell_frames();
    // Screen 0's selected node takes input, so its attract timer counts the idle frames.
    EXPECT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(60),
        [&] { return static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter)) >= 30; }))
        << "screen 0's idle count stays at " << static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter));
    EXPECT_EQ(read_u16(tvn2::frontend::shell::current_screen), 0u);
    EXPECT_EQ(read_u8(tvn2::fesave::power_on_count), 1u);
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 0u);
    // The power-on scenes asked the front-end stage for a scene, and the stage loaded the image's:
    // its one group's slot names the group and a compiled list.
    namespace st = tvn2::frontend::stage;
    EXPECT_EQ(read_u32(st::group_slots + st::group_slot::group), tvn2_cartridge::detail::stage_scene_data_at);
    EXPECT_NE(read_u32(st::group_slots + st::group_slot::list), 0u);
}

// A peak that only a sounding note reaches: one of the image's notes peaks near 520 in the mix.
constexpr std::int32_t audible = 250;

// The loudest sample of the buffers the audio output got from buffer `first` on; `count` is the
// number of buffers it got in all.
std::int32_t peak_since(std::size_t first, std::size_t* count = nullptr) {
    quorix_testing::CallbackLog& log = quorix_testing::callback_log();
    std::lock_guard lock(log.mutex);
    std::int32_t peak = 0;
    for (std::size_t b = first; b < log.queued_buffers.size(); ++b) {
        for (const std::int16_t s : log.queued_buffers[b]) {
            peak = std::max(peak, std::abs(static_cast<std::int32_t>(s)));
        }
    }
    if (count != nullptr) {
        *count = log.queued_buffers.size();
    }
    return peak;
}

std::size_t buffers_queued() {
    std::size_t n = 0;
    peak_since(0, &n);
    return n;
}

void hold_buttons(std::uint16_t buttons) {
    quorix_testing::CallbackLog& log = quorix_testing::callback_log();
    std::lock_guard lock(log.mutex);
    log.ports[0].buttons = buttons;
}

// What the stand-in game thread plays after the sound start: the power-on's music request, the
// looped sound that the event reset (and the 3D mode's rumble step) starts, or the last ids of
// bank sets B and C, loaded as the 3D mode's set-up loads them.
enum class Play { music, looped, bank_sets };
std::atomic<Play> play{Play::music};
std::atomic<bool> played{false};

// Stands in for the game thread: the sound start on the image's blocks, the start, then it parks.
void play_after_the_sound_start(std::uint8_t* rdram, GuestContext* ctx) {
    tvn2::call(rdram, ctx, func_80003720);
    if (play == Play::music) {
        tvn2::call(rdram, ctx, func_800164FC, 7, 1, 80); // as the power-on script's music entries do
    } else if (play == Play::looped) {
        tvn2::call(rdram, ctx, func_80015EAC, 0);
    } else {
        tvn2::call(rdram, ctx, func_80016B54);
        tvn2::call(rdram, ctx, func_80016DC4);
        tvn2::call(rdram, ctx, func_80016C88, 35, 0xFFFFFFFFu);
        tvn2::call(rdram, ctx, func_8001707C, 179); // id 178: the last of part 2
    }
    played = true;
    const std::uint32_t queue = 0x80510000u;
    tvn2::call(rdram, ctx, osCreateMesgQueue, queue, queue + 0x18, 1);
    tvn2::call(rdram, ctx, receive_message_shim, queue, 0, 1);
}

// Boots the image with the stand-in in place of the game thread, playing `p`.
void boot_playing(CartridgeBoot& test, Play p) {
    play = p;
    played = false;
    test.start(play_after_the_sound_start);
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return played.load(); }));
}

// Five seconds of output, four times the wave's length: loud at first and still in the last
// second, since the phrase and the looped note repeat for good.
void expect_five_seconds_of_sound() {
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] { return buffers_queued() >= 300; }));
    EXPECT_GT(peak_since(0), audible);
    EXPECT_GT(peak_since(240), audible);
}

// The power-on script's music request plays a phrase of the resident music table through the
// real glue, driver and audio task.
TEST_F(CartridgeBoot, ThePowerOnsMusicRequestPlaysFromTheResidentMusicTableAndKeepsPlaying) {
    ASSERT_NO_FATAL_FAILURE(boot_playing(*this, Play::music));
    EXPECT_NE(read_u32(tvn2::music_handle_word), 0u);
    EXPECT_EQ(read_u16(tvn2::sfx::music_request), 7u);
    expect_five_seconds_of_sound();
}

// The looped sound (the event reset's, and the 3D mode's each frame while none plays) plays from
// the sound-effect table.
TEST_F(CartridgeBoot, TheLoopedSoundPlaysFromTheSoundEffectTableAndKeepsPlaying) {
    ASSERT_NO_FATAL_FAILURE(boot_playing(*this, Play::looped));
    EXPECT_NE(read_u32(tvn2::sfx::looped_handle), 0u);
    expect_five_seconds_of_sound();
}

// Sets B and C load from the image's ROM offsets and play their sounds: a short note each.
TEST_F(CartridgeBoot, TheBankSetsOfThePlayModeLoadAndPlayTheirSounds) {
    ASSERT_NO_FATAL_FAILURE(boot_playing(*this, Play::bank_sets));
    EXPECT_EQ(read_u16(tvn2::sfx::set_b_state), 1u);
    EXPECT_NE(read_u16(tvn2::sfx::set_c_state), 0u);
    EXPECT_EQ(read_u16(tvn2::sfx::set_b_current), 35u);
    EXPECT_EQ(read_u16(tvn2::sfx::set_c_current), 178u);
    EXPECT_NE(read_u32(tvn2::sfx::set_b_handle), 0u);
    EXPECT_NE(read_u32(tvn2::sfx::set_c_handle), 0u);
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return peak_since(0) > audible; }))
        << "peak " << peak_since(0);
}

// The image's sound blocks load at the sound start; screen 0 asks for no music, so the menus are
// silent until D-down moves the cursor: its sound (request 0x401, remapped to a short note of the
// sound-effect table) is mixed by the game's audio task on the game's microcode and reaches the
// audio output, and once the note has ended the output is silent again.
TEST_F(CartridgeBoot, TheMenusCursorSoundReachesTheAudioOutputThroughTheGamesAudioTask) {
    start();
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] {
        return static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter)) >= 30;
    })) << "screen 0 does not count its idle frames";
    const std::size_t menus = buffers_queued();
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return buffers_queued() >= menus + 20; }))
        << "the audio output gets no buffers in the menus";
    EXPECT_EQ(peak_since(menus), 0) << "screen 0 plays sound before any input";

    const std::size_t pressed = buffers_queued();
    hold_buttons(tvn2::menu::button::d_down);
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return peak_since(pressed) > audible; }))
        << "the cursor sound did not reach the audio output (peak " << peak_since(pressed) << ")";
    hold_buttons(0);

    // The short note and its release end within a second or so of buffers.
    std::size_t quiet_from = buffers_queued();
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] {
        std::size_t n = 0;
        if (peak_since(quiet_from, &n) != 0) {
            quiet_from = n;
            return false;
        }
        return n >= quiet_from + 60;
    })) << "the cursor sound does not end";
}

// Screen 0's idle timeout starts the attract demo: the menus leave for the 3D mode, whose match set-up
// takes the demo's two computer participants from the image's move data and animations; the
// match's frames then run (the match clock counts them) and the participants move. The demo's time
// limit of one minute ends it, and the front end comes back to screen 0, whose idle frames count
// toward the next attract step; the attract cycle goes on to its other step and then to demo 2.
TEST_F(CartridgeBoot, TheAttractDemoPlaysToItsTimeLimitThenTheMenusComeBackAndTheAttractCycleGoesOn) {
    namespace m = tvn2::play::match;
    start();
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(120),
                                            [&] { return exit_code() < 0 && attract_counter() == 1; }))
        << "the attract timeout did not leave the menus (exit code " << exit_code() << ")";

    // The demo's selection: list characters 1 and 2 in slots 0 and 1, slots 2 and 3 empty.
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] { return match_frames() >= 30; }))
        << "the demo match's frames did not run (flow state " << static_cast<std::int32_t>(read_u32(m::flow_state))
        << ", clock " << match_frames() << ")";
    EXPECT_NE(read_u32(tvn2::play::match_rule_word) & m::type_bit::demonstration, 0u);
    EXPECT_NE(static_cast<std::int16_t>(read_u16(m::selection_ids)), -1);
    EXPECT_NE(static_cast<std::int16_t>(read_u16(m::selection_ids + 2)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(m::selection_ids + 4)), -1);
    EXPECT_EQ(static_cast<std::int16_t>(read_u16(m::selection_ids + 6)), -1);

    // The image's move-set build gives both participants the hold moves the headless computer
    // match plays (the one shared builder): each hold's descriptor at its move, its follow-up
    // entry and the follow-up's descriptor (past the flag bits the reach probe and the hit report
    // set in play).
    constexpr std::uint32_t play_marks = 0x06u; // flag bits 0x02000000 and 0x04000000, in byte 0x1C
    const auto same_descriptor = [&](std::uint32_t at, const std::array<std::uint8_t, 32>& d) {
        for (std::uint32_t b = 0; b < d.size(); ++b) {
            const std::uint8_t mask = b == 0x1C ? static_cast<std::uint8_t>(~play_marks) : 0xFFu;
            if ((read_u8(at + b) & mask) != (d[b] & mask)) {
                return false;
            }
        }
        return true;
    };
    for (std::uint32_t k = 0; k < 2; ++k) {
        for (const tvn2_testing::HoldMove& h : tvn2_testing::hold_moves()) {
            const std::uint32_t follow_up = tvn2_testing::hold_follow_up_first + h.follow_up;
            EXPECT_TRUE(same_descriptor(tvn2::play::slot_move(k, h.move).address(), h.descriptor))
                << k << " " << h.move;
            EXPECT_TRUE(same_descriptor(tvn2::play::slot_move(k, follow_up).address(), h.follow_up_descriptor))
                << k << " " << follow_up;
            EXPECT_EQ(read_u8(tvn2::play::follow_up_index_table + tvn2::play::move_entry(k, h.move)), h.follow_up)
                << k << " " << h.move;
        }
        // The lock move plays its own animation entry, whose base gives its doer the animation
        // that ends in the locking posture, as in the headless match.
        const tvn2_testing::LockMove& lock = tvn2_testing::lock_move();
        EXPECT_TRUE(same_descriptor(tvn2::play::slot_move(k, lock.move).address(), lock.descriptor)) << k;
        EXPECT_EQ(read_u16(tvn2::play::move_animation_index_table + 2 * tvn2::play::move_entry(k, lock.move)),
                  lock.animation_entry)
            << k;
    }
    EXPECT_EQ(static_cast<std::int16_t>(
                  read_u16(tvn2::play::move_animation_base_table + 2 * tvn2_testing::lock_move().animation_entry)),
              tvn2_testing::lock_move().animation_base);

    // The match's frames draw the ring and both participants' figures: the graphics tasks hold the
    // triangles of every part, loaded and listed by the game's own set-up and arena builder.
    walking = true;
    std::vector<std::string> missing;
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30),
                                            [&] {
                                                missing = parts_not_drawn();
                                                return missing.empty();
                                            }))
        << "not drawn: " << ::testing::PrintToString(missing) << " (" <<
        [] {
            std::lock_guard lock(drawn_mutex);
            return drawn_triangles.size();
        }()
        << " triangle commands seen)";
    walking = false;

    // The two participants' figures are told apart: character 2's torso wears the colours of body
    // list 1, character 1's those of list 0 (the palettes' lit colours differ).
    const auto torso_colour = [&](std::uint32_t s) {
        const std::uint32_t palette = read_u32(tvn2::slot_object(s, 1) + tvn2::model_part::palette);
        return palette == 0 ? 0u : read_u16(palette + 2);
    };
    EXPECT_NE(torso_colour(0), 0u);
    EXPECT_NE(torso_colour(0), torso_colour(1));

    // Computer participants move: a position read from the participant records changes.
    const auto start0 = floor_position(0), start1 = floor_position(1);
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60),
                                            [&] { return floor_position(0) != start0 || floor_position(1) != start1; }))
        << "the participants stay at (" << start0.first << ", " << start0.second << ") and (" << start1.first << ", "
        << start1.second << ")";

    // The audio output keeps getting sound while the match runs: the match set-up's loads leave
    // the audio manager's synthesizer record alone, so the audio thread goes on building frames.
    const std::size_t in_match = buffers_queued();
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return peak_since(in_match) > audible; }))
        << "the match is silent (buffers " << in_match << " -> " << buffers_queued() << ", peak "
        << peak_since(in_match) << ")";

    // The time limit ends the demo (the match clock reaches its minute and the demonstration's
    // time-over status is set); the menus run again on screen 0. Meanwhile the participants act:
    // each leaves the entrance wait (action 0) for standing (1), goes on to other actions and gets
    // commands from the computer.
    std::int32_t last_clock = 0;
    bool time_over = false;
    std::set<std::int16_t> actions[2];
    std::set<std::uint32_t> commands[2];
    // The figures' limbs move: the turn of each participant's right arm (bone 7) about its shoulder.
    float arm_least[2] = {360.0f, 360.0f}, arm_most[2] = {-360.0f, -360.0f};
    ASSERT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(180),
        [&] {
            if (exit_code() < 0) {
                last_clock = std::max(last_clock,
                                      static_cast<std::int32_t>(read_u32(m::match_clock)) * 60 * 30 + match_frames());
                time_over = time_over || (read_u8(m::status) & m::status_bit::demo_time_over) != 0;
                for (std::uint32_t k = 0; k < 2; ++k) {
                    actions[k].insert(static_cast<std::int16_t>(
                        tvn2::lhu(rdram, tvn2::play::actor_slot(k) + tvn2::play::slot_field::action)));
                    commands[k].insert(read_u32(tvn2::play::ai::record(k) + tvn2::play::ai::field::command));
                    const float arm = read_f32(tvn2::bone_state(k, 7) + tvn2::bone::rotation);
                    const float turn = arm > 180.0f ? arm - 360.0f : arm;
                    arm_least[k] = std::min(arm_least[k], turn);
                    arm_most[k] = std::max(arm_most[k], turn);
                }
                return false;
            }
            return read_u32(tvn2::frontend::shell::exit_code_word) == 0 &&
                   read_u16(tvn2::frontend::shell::current_screen) == 0 && read_u32(tvn2::menu::node_pool_word) != 0;
        }))
        << "the front end did not come back (exit code " << exit_code() << ", match clock " << last_clock << ")";
    EXPECT_GE(last_clock, 60 * 30);
    EXPECT_TRUE(time_over);
    for (std::uint32_t k = 0; k < 2; ++k) {
        EXPECT_EQ(actions[k].count(1), 1u) << "participant " << k << " never stood";
        EXPECT_GT(*actions[k].rbegin(), 1) << "participant " << k << " did nothing but stand";
        EXPECT_GT(*commands[k].rbegin(), 0u) << "participant " << k << " got no command";
        EXPECT_GE(arm_most[k] - arm_least[k], 30.0f)
            << "participant " << k << "'s right arm turned only from " << arm_least[k] << " to " << arm_most[k];
    }
    EXPECT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(60),
        [&] { return static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter)) >= 30; }))
        << "screen 0's idle count stays at " << static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter));

    // The second attract cycle: the next timeout (the counter odd) leaves the menus for the other
    // attract step, and the one after it starts demo 2.
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(120), [&] { return attract_counter() == 2; }))
        << "the attract counter stays at " << attract_counter();
    EXPECT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(180), [&] { return attract_counter() == 3 && exit_code() < 0 && match_frames() >= 30; }))
        << "demo 2 did not play (attract counter " << attract_counter() << ", exit code " << exit_code() << ")";
}

// The player's path through the image's menu screens on the real shell and menus, driven by the
// first pad's buttons as the controller reads give them to the game (the menus read the D-pad,
// A, B and Start bits; the stick reaches the pad records but no menu screen reads it).
class MenuPathBoot : public CartridgeBoot {
protected:
    static std::uint32_t record(std::uint32_t s) {
        return tvn2::menu::screen_records + tvn2::menu::screen_record_bytes * s;
    }
    std::uint32_t screen() const { return read_u16(tvn2::frontend::shell::current_screen); }
    std::int32_t selected(std::uint32_t s) const {
        return static_cast<std::int16_t>(read_u16(record(s) + tvn2::menu::screen::selected));
    }
    std::uint32_t node(std::uint32_t s, std::uint32_t k) const {
        return read_u32(record(s) + tvn2::menu::screen::nodes) + tvn2::menu::node_bytes * k;
    }
    // True once screen `s` is current, the shell's screen state and the backdrop are idle, the
    // screen has slid into place and its focused node has faded in, so the screen takes input.
    // Screen 18 first has its announcement shown (its +0x0A set).
    // After a match the backdrop keeps a cross-fade level that does not hold input back, so
    // `faded_backdrop` skips that condition.
    bool takes_input(std::uint32_t s, bool faded_backdrop = false) const {
        namespace m = tvn2::menu;
        if (screen() != s || read_u32(tvn2::frontend::shell::state_word) != 0 || exit_code() != 0 ||
            (!faded_backdrop && read_u32(m::display::crossfade_level) != 0) ||
            read_u32(record(s) + m::screen::nodes) == 0) {
            return false;
        }
        if (s == 18 && read_u16(record(s) + m::screen::state) == 0) {
            return false;
        }
        return read_u8(node(s, static_cast<std::uint32_t>(selected(s))) + m::node::alpha) == 255 &&
               read_u16(record(s) + m::screen::slide) == 0 && read_u16(record(s) + m::screen::slide_speed) == 0;
    }
    // True when node `k` of screen `s` is shown (alpha above 0) and its display list draws before
    // its end: it loads vertices or draws a rectangle (a node without a drawer ends at once).
    bool draws(std::uint32_t s, std::uint32_t k) const {
        namespace m = tvn2::menu;
        const std::uint32_t n = node(s, k);
        const std::uint32_t slot = read_u32(n + m::node::slot);
        if (read_u8(n + m::node::alpha) == 0 || slot == 0) {
            return false;
        }
        return list_draws(read_u32(slot + 0x10), 0);
    }
    // True when the display list at `list` (or a list it calls) loads vertices, draws triangles
    // or a rectangle before its end.
    bool list_draws(std::uint32_t list, std::uint32_t depth) const {
        for (std::uint32_t c = 0; c < 128; ++c) {
            const std::uint32_t op = read_u32(list + 8 * c) >> 24;
            if (op == 0xDF) {
                return false;
            }
            if (op == 0x01 || op == 0x05 || op == 0x06 || op == 0x07 || op == 0xE4) {
                return true;
            }
            const std::uint32_t target = read_u32(list + 8 * c + 4);
            if (op == 0xDE && depth < 3 && target < 0x00800000u &&
                list_draws(target | guestos::rdram_base_vram, depth + 1)) {
                return true;
            }
        }
        return false;
    }
    // The nodes of screen `s` that show the player its options (and its prompt or result) draw,
    // within a few frames as the lists are rebuilt every frame.
    ::testing::AssertionResult options_draw(std::uint32_t s) const {
        static const std::map<std::uint32_t, std::vector<std::uint32_t>> shown = {
            {0, {0, 1}},       {1, {0, 1}},  {4, {0}},
            {2, {0, 1, 2, 3}}, {3, {0}},     {9, {8}},
            {19, {0, 1}},      {20, {0, 1}}, {17, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
            {18, {0, 9}},      {22, {0, 1}},
        };
        std::vector<std::uint32_t> blind;
        const bool all = quorix_testing::wait_within(std::chrono::seconds(30), [&] {
            blind.clear();
            for (const std::uint32_t k : shown.at(s)) {
                if (!draws(s, k)) {
                    blind.push_back(k);
                }
            }
            return blind.empty();
        });
        if (all) {
            return ::testing::AssertionSuccess();
        }
        ::testing::AssertionResult r = ::testing::AssertionFailure();
        r << "screen " << s << " shows nothing for node(s)";
        for (const std::uint32_t k : blind) {
            r << " " << k << " (kind " << read_u16(node(s, k) + tvn2::menu::node::kind) << ", list";
            const std::uint32_t slot = read_u32(node(s, k) + tvn2::menu::node::slot);
            for (std::uint32_t c = 0; slot != 0 && c < 16; ++c) {
                r << " " << (read_u32(read_u32(slot + 0x10) + 8 * c) >> 24);
            }
            r << ")";
        }
        return r;
    }
    // Waits for screen `s` to take input.
    ::testing::AssertionResult reach(std::uint32_t s, int seconds = 30, bool faded_backdrop = false) {
        if (quorix_testing::wait_within(std::chrono::seconds(seconds),
                                        [&] { return takes_input(s, faded_backdrop); })) {
            path.push_back(s);
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "screen " << s << " not reached: on " << screen() << " (state word "
               << read_u32(tvn2::frontend::shell::state_word) << ", exit code " << exit_code() << ", cross-fade "
               << read_u32(tvn2::menu::display::crossfade_level) << ", path " << ::testing::PrintToString(path) << ")";
    }
    // Holds `buttons` on the first pad for two shell frames, then lets go for two.
    void press(std::uint16_t buttons) {
        for (const std::uint16_t b : {buttons, std::uint16_t{0}}) {
            {
                quorix_testing::CallbackLog& log = quorix_testing::callback_log();
                std::lock_guard lock(log.mutex);
                log.ports[0].buttons = b;
            }
            const std::uint32_t from = shell_frames();
            quorix_testing::wait_within(std::chrono::seconds(30), [&] { return shell_frames() >= from + 2; });
        }
    }
    // Lets `frames` shell frames pass.
    void rest(std::uint32_t frames) {
        const std::uint32_t from = shell_frames();
        quorix_testing::wait_within(std::chrono::seconds(30), [&] { return shell_frames() >= from + frames; });
    }
    // The character code of list character `index`.
    std::uint32_t code_of(std::uint32_t index) const {
        return read_u16(read_u32(tvn2::character_code_list + 4 * index));
    }
    std::int32_t word_at(std::uint32_t at) const { return static_cast<std::int32_t>(read_u32(at)); }

    // From power-on to the frame in which the menus leave for the match: Start on the title screen,
    // A through the start screen (one-on-one), the mode menu (singles), the grade, the controller
    // option (player 1 against the computer), the record list (no record), the player's pick (list
    // character 1), down and A for the computer's (list character 2); on the rules up to the time
    // limit, A, up to its short value, A, down and Start; on the confirmation the player's A, then
    // A on the prompt, which leads to the match screen 33 and from there out of the menus.
    void play_to_the_hand_off() {
        namespace b = tvn2::menu::button;
        start();
        ASSERT_TRUE(reach(0, 60));
        EXPECT_TRUE(options_draw(0));
        for (const auto& [button, next] : std::vector<std::pair<std::uint16_t, std::uint32_t>>{
                 {b::start, 1}, {b::a, 4}, {b::a, 2}, {b::a, 3}, {b::a, 9}, {b::a, 19}}) {
            press(button);
            ASSERT_TRUE(reach(next));
            EXPECT_TRUE(options_draw(next));
        }
        ASSERT_EQ(read_u16(node(19, 0) + tvn2::menu::node::state), code_of(1));
        rest(60); // as a player looks at the member, whose figure the screen shows on the sixth frame
        {
            namespace d = tvn2::menu::display;
            const tvn2::RecordAt<d::DisplaySlot> figure = d::display_slot(rdram, 0);
            EXPECT_EQ(tvn2::lhu(rdram, figure + d::slot::participant), code_of(1));
            EXPECT_EQ(tvn2::lhu(rdram, figure + d::slot::anim_id), 6805u); // the default stance, a file the image has
        }
        press(b::a);
        ASSERT_TRUE(reach(20));
        EXPECT_TRUE(options_draw(20));
        press(b::d_down);
        ASSERT_EQ(selected(20), 1);
        ASSERT_EQ(read_u16(node(20, 1) + tvn2::menu::node::state), code_of(2));
        press(b::a);
        ASSERT_TRUE(reach(17));
        EXPECT_TRUE(options_draw(17));
        ASSERT_EQ(selected(17), 12);
        press(b::d_up);
        ASSERT_EQ(selected(17), 0);
        for (const std::uint16_t button : {b::a, b::d_up, b::a, b::d_down}) {
            press(button);
        }
        ASSERT_EQ(selected(17), 12);
        press(b::start);
        ASSERT_TRUE(reach(18));
        EXPECT_TRUE(options_draw(18));
        press(b::a);
        EXPECT_EQ(read_u16(node(18, 0) + tvn2::menu::node::kind), 0x2100u); // every player has confirmed
        press(b::a);
        ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return exit_code() < 0; }))
            << "the menus did not leave (screen " << screen() << ", state word "
            << read_u32(tvn2::frontend::shell::state_word) << ")";
    }
    std::vector<std::uint32_t> path;
};

// The hand-off: the leave code of a played match (sub-overlay A's introduction first, then the
// play mode), the match flags of a two-participant match whose slot 0 is the pad's and slot 1 the
// computer's and that is played (not decided without play), the picked characters, the short
// time limit, and screen 33 to come back to.
TEST_F(MenuPathBoot, PadOneLeadsFromTheTitleScreenToAOneOnOneMatchAgainstTheComputer) {
    namespace play = tvn2::play;
    ASSERT_NO_FATAL_FAILURE(play_to_the_hand_off());
    EXPECT_EQ(path, (std::vector<std::uint32_t>{0, 1, 4, 2, 3, 9, 19, 20, 17, 18}));
    EXPECT_EQ(screen(), 33u);
    EXPECT_EQ(exit_code(), -2);
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 18u); // sub-overlay A's introduction, then the 3D mode
    const std::uint32_t flags = read_u32(play::match_rule_word);
    EXPECT_EQ(flags & play::match::type_bit::simulated, 0u); // played, not decided at once
    EXPECT_EQ(flags & 0x120u, 0x120u);                       // the two-participant format
    EXPECT_EQ(flags & 0xFu, 0xEu);                           // slot 0 is the pad's, slots 1-3 the computer's or empty
    EXPECT_EQ(read_u32(tvn2::play::match_mode_word) & play::match::rule_bit::periods, 0u); // a time limit, no periods
    EXPECT_EQ(read_u32(play::match_format_word), 0u);
    EXPECT_EQ(read_u32(play::slot_codes), code_of(1));
    EXPECT_EQ(read_u32(play::slot_codes + 4), code_of(2));
    EXPECT_EQ(read_u32(play::slot_controllers), 1u);
    EXPECT_EQ(read_u32(play::slot_controllers + 4), 0u);
    EXPECT_EQ(read_u8(tvn2::play::time_limit_code), 14u);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::return_screen_half), 33u);
    // Start skips the presentation (the entrances, the announcer, the calling); its end leaves
    // GameModeWord 24 for the 3D mode.
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60),
                                            [&] {
                                                if (read_u32(tvn2::game_mode_word) == 18u) {
                                                    press(tvn2::menu::button::start);
                                                }
                                                return read_u32(tvn2::game_mode_word) == 24u;
                                            }))
        << "GameModeWord stays " << read_u32(tvn2::game_mode_word);
}

// Start on a pick screen opens the list of member groups (the group node takes the focus and the
// members hide): the list of the image's groups must draw, so the screen is not left black or
// with the group's own tile alone, and a press of B closes it
// again onto the members, where the screen stays; B held on goes on to step back a screen.
TEST_F(MenuPathBoot, StartOnTheComputersPickOpensTheGroupListThatDrawsAndBClosesIt) {
    namespace b = tvn2::menu::button;
    start();
    ASSERT_TRUE(reach(0, 60));
    for (const auto& [button, next] : std::vector<std::pair<std::uint16_t, std::uint32_t>>{
             {b::start, 1}, {b::a, 4}, {b::a, 2}, {b::a, 3}, {b::a, 9}, {b::a, 19}, {b::a, 20}}) {
        press(button);
        ASSERT_TRUE(reach(next));
    }
    press(b::start);
    EXPECT_TRUE(
        quorix_testing::wait_within(std::chrono::seconds(30), [&] { return selected(20) == 8 && draws(20, 8); }))
        << "the open list (node 8, kind " << read_u16(node(20, 8) + tvn2::menu::node::kind) << ") draws nothing";
    EXPECT_NE(read_u16(node(20, 8) + tvn2::menu::node::kind) & 0x80u, 0u) << "the list is open";
    // It stands somewhere and has the name tiles' six points (caps, middle, name box): without
    // them the open list drew a tile of no size, and the screen stayed black.
    EXPECT_GT(static_cast<std::int16_t>(read_u16(node(20, 8) + tvn2::menu::node::scale_base)), 0);
    const std::uint32_t shape =
        read_u8(read_u32(node(20, 8) + tvn2::menu::node::descriptor) + tvn2::menu::descriptor::shape);
    EXPECT_GE(read_u16(tvn2::menu::node_shape_table + tvn2::menu::node_shape_bytes * shape + 8), 6u);
    // It is a list: the groups the image has, a tile each, in its two columns; right steps the
    // list's cursor to the second.
    namespace nd = tvn2::menu::node;
    const auto half = [&](std::uint32_t field) { return static_cast<std::int16_t>(read_u16(node(20, 8) + field)); };
    EXPECT_EQ(half(nd::first_column) + half(nd::second_column), 2);
    EXPECT_EQ(half(nd::list_cursor), 0);
    press(b::d_right);
    EXPECT_EQ(half(nd::list_cursor), 1);
    press(b::b);
    EXPECT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(30),
        [&] { return selected(20) >= 0 && selected(20) < 8 && draws(20, 0) && draws(20, 1); }))
        << "the members did not come back (focus " << selected(20) << ")";
    // B closes only the list: the screen stays the computer's pick, it does not go on to step
    // back to the player's (a step back slides the screen out first, which takes frames).
    std::set<std::uint32_t> screens;
    const std::uint32_t from = shell_frames();
    quorix_testing::wait_within(std::chrono::seconds(30), [&] {
        screens.insert(screen());
        return shell_frames() >= from + 90;
    });
    EXPECT_EQ(screens, std::set<std::uint32_t>{20}) << "B on the open list left the screen";
    EXPECT_TRUE(takes_input(20));
    // B held on repeats, as on every menu screen: the list closes, then the screen steps back.
    press(b::start);
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] { return selected(20) == 8; }));
    hold_buttons(b::b);
    rest(20);
    hold_buttons(0);
    EXPECT_TRUE(reach(19)) << "B held on the open list";
}

// The roster call comes out of the white the introduction's last cycle ends in: the announcer
// (state 23) fades the picture in a step a frame while its voices play, and the call (state 24)
// keeps the fade as it found it. The voices play by the clock and the fade by the game's frames,
// so the announcer must speak long enough for the fade to end on a game that draws slower than
// its full 30 frames a second: at least the fade's 32 frames at a third of that rate.
TEST_F(MenuPathBoot, TheRosterCallsAnnouncerSpeaksLongEnoughForItsFadeInToEnd) {
    namespace sh = tvn2::frontend::shell;
    ASSERT_NO_FATAL_FAILURE(play_to_the_hand_off());
    const auto state = [&] { return static_cast<std::int32_t>(read_u32(sh::state_word)); };
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(180),
                                            [&] {
                                                if (state() >= 2 && state() <= 21) {
                                                    press(tvn2::menu::button::start);
                                                }
                                                return state() == 23;
                                            }))
        << "the roster call did not begin (state " << state() << ")";
    const std::uint64_t from = guestos::guest_count();
    ASSERT_TRUE(quorix_testing::wait_within(std::chrono::seconds(60), [&] { return state() != 23; }));
    const std::uint64_t ticks = (guestos::guest_count() - from) / guestos::count_per_vi_tick;
    EXPECT_EQ(state(), 24);
    EXPECT_EQ(static_cast<std::int32_t>(read_u32(sh::fade_level)), 0) << "the call begins behind a veil";
    constexpr std::uint64_t fade_frames = 255 / 8 + 1, vi_per_frame = 2, slower = 3;
    EXPECT_GE(ticks, fade_frames * vi_per_frame * slower) << "the announcer speaks for " << ticks << " VI ticks";
}

// The introduction left to run, from the hand-off to the roster call: every display slot that shows
// a figure shows its own participant's, so two figures on the screen are never one participant's
// twice (the figure's colours are its participant's), and the view of both side by side comes, with
// one figure of each participant, before the call.
TEST_F(MenuPathBoot, TheIntroductionLeftToRunShowsBothParticipantsSideBySideEachInItsOwnFigure) {
    namespace sh = tvn2::frontend::shell;
    ASSERT_NO_FATAL_FAILURE(play_to_the_hand_off());
    const auto state = [&] { return static_cast<std::int32_t>(read_u32(sh::state_word)); };
    const std::set<std::int32_t> both = {static_cast<std::int32_t>(code_of(1)), static_cast<std::int32_t>(code_of(2))};
    std::map<std::int32_t, std::vector<std::int32_t>> twice; // state: the figures it showed one participant's twice
    bool side_by_side = false;
    ASSERT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(240),
        [&] {
            const std::int32_t s = state();
            if (s < 2 || s > 21) {
                return s >= 22 && s <= 26;
            }
            std::vector<std::int32_t> shown;
            for (std::uint32_t k = 0; k < sh::slot_count; ++k) {
                const tvn2::RecordAt<sh::DisplaySlot> r = sh::display_slot(rdram, k);
                const std::int16_t built = tvn2::lh(rdram, r + sh::slot::built);
                if (built >= 0 && tvn2::lw(rdram, r + sh::slot::draw_state) != sh::slot::hidden) {
                    shown.push_back(built);
                }
            }
            std::sort(shown.begin(), shown.end());
            if (std::adjacent_find(shown.begin(), shown.end()) != shown.end()) {
                twice.emplace(s, shown);
            }
            side_by_side = side_by_side || std::set<std::int32_t>(shown.begin(), shown.end()) == both;
            return false;
        }))
        << "the roster call did not begin (state " << state() << ")";
    EXPECT_TRUE(twice.empty()) << "one participant's figure twice in state(s) " << ::testing::PrintToString(twice);
    EXPECT_TRUE(side_by_side) << "the two participants never stood side by side";
}

// The save image's outcome block (three 7-bit counts per character, lowest bit first).
constexpr std::uint32_t outcome_block_at = tvn2::fesave::save_ram_image_offset + tvn2::fesave::outcome_block;
std::vector<std::uint8_t> saved_outcome_block() {
    std::vector<std::uint8_t> b(tvn2::fesave::outcome_block_bytes);
    EXPECT_TRUE(quorix::fetch_save_bytes(b.data(), outcome_block_at, b.size()));
    return b;
}
std::uint32_t outcome_count(const std::vector<std::uint8_t>& block, std::uint32_t character, std::uint32_t kind) {
    return tvn2::fesave::saved_outcome_count(block.data(), block.size(), character, kind);
}

// The whole player's match: after the hand-off, Start passes sub-overlay A's introduction; the
// match is played with slot 0 on the pad (nothing pressed) until the one-minute limit decides it
// (a draw on time); Start on pad 0 closes the result display; the menus come back on the results
// screen with the outcome recorded (the history row of the two characters, and both characters'
// draw counts in the save image); A continues to the start screen and its second node leads back
// to the title screen.
TEST_F(MenuPathBoot, APlayersMatchRunsToItsOneMinuteLimitAndItsResultIsSavedBeforeTheTitleScreen) {
    namespace b = tvn2::menu::button;
    namespace m = tvn2::play::match;
    ASSERT_NO_FATAL_FAILURE(play_to_the_hand_off());
    const std::vector<std::uint8_t> before = saved_outcome_block();

    // Sub-overlay A's introduction; Start goes to the roster call and then to the leave.
    ASSERT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(180),
        [&] {
            if (read_u32(tvn2::game_mode_word) == 24u && word_at(m::flow_state) == 2) {
                return true;
            }
            if (read_u32(tvn2::game_mode_word) == 18u && read_u32(tvn2::frontend::shell::state_word) != 0) {
                press(b::start);
                rest(30);
            }
            return false;
        }))
        << "the match did not start (game mode " << read_u32(tvn2::game_mode_word) << ", state word "
        << read_u32(tvn2::frontend::shell::state_word) << ")";
    EXPECT_EQ(read_u32(tvn2::play::match_rule_word) & (m::type_bit::demonstration | m::type_bit::simulated), 0u);
    const std::uint32_t control0 = tvn2::lbu(rdram, tvn2::play::actor_slot(0) + tvn2::play::slot_field::control);
    const std::uint32_t control1 = tvn2::lbu(rdram, tvn2::play::actor_slot(1) + tvn2::play::slot_field::control);
    EXPECT_EQ(control0 & 0x04u, 0u) << "slot 0 is not the pad's";
    EXPECT_EQ(control1 & 0x04u, 0x04u) << "slot 1 is not the computer's";

    // Played to the limit: the clock runs a whole minute before the result.
    std::int32_t last_clock = 0;
    ASSERT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(180),
        [&] {
            last_clock =
                std::max(last_clock, word_at(m::match_clock + m::clock_field::minutes) * 60 * 30 + match_frames());
            return read_u32(m::result_flags) != 0;
        }))
        << "the match was not decided (clock " << last_clock << ")";
    EXPECT_GE(last_clock, 59 * 30);
    const std::uint32_t result = read_u32(m::result_flags);
    EXPECT_EQ(result & 0x104000u, 0x104000u) << std::hex << result; // decided, on time
    EXPECT_EQ(result & 0x1000000u, 0u) << std::hex << result;       // not simulated
    EXPECT_EQ(read_u16(m::result_entries + m::entry_field::minutes), 1u);
    EXPECT_EQ(read_u16(m::result_entries + m::entry_field::seconds), 0u);

    // The result display, once shown for three seconds, waits for a press of Start on pad 0.
    ASSERT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(30), [&] { return word_at(m::flow_state) == 4 && word_at(m::display_frames) == 91; }));
    // Start is pressed and let go as the game's controller reads see it: down until a read holds
    // it, then up until a read has let it go.
    EXPECT_TRUE(quorix_testing::wait_within(std::chrono::seconds(30), [&] {
        if (word_at(m::flow_state) != 4 || word_at(m::display_frames) != 91) {
            return true;
        }
        const bool read_held =
            (tvn2::lhu(rdram, tvn2::controllers::pad_state_of(0) + tvn2::controllers::pad::held) & b::start) != 0;
        hold_buttons(read_held ? 0 : b::start);
        return false;
    })) << "Start did not close the result display";
    hold_buttons(0);

    ASSERT_TRUE(reach(22, 120, true));
    EXPECT_TRUE(options_draw(22));
    EXPECT_EQ(read_u32(tvn2::play::match::result_flags), result);
    EXPECT_EQ(read_u16(tvn2::frontend::shell::mode_half), 0x12u); // the one-on-one singles set-up kept
    // The history's first row: the two characters, the two-participant format.
    constexpr std::uint32_t row0 = tvn2::fesave::entry_records;
    EXPECT_EQ(read_u16(row0 + 0x12), code_of(1));
    EXPECT_EQ(read_u16(row0 + 0x14), code_of(2));
    EXPECT_EQ(read_u8(row0 + 0x1E), 0u);
    // The save image: each character's draw count one more, every other count as it was.
    const std::vector<std::uint8_t> after = saved_outcome_block();
    for (std::uint32_t c = 0; c < 115; ++c) {
        for (std::uint32_t k = 0; k < 3; ++k) {
            const std::uint32_t more = (k == 2 && (c == 1 || c == 2)) ? 1 : 0;
            EXPECT_EQ(outcome_count(after, c, k), outcome_count(before, c, k) + more)
                << "character " << c << " count " << k;
        }
    }

    press(b::a);
    ASSERT_TRUE(reach(1, 60, true));
    press(b::d_down);
    ASSERT_EQ(selected(1), 1);
    press(b::a);
    ASSERT_TRUE(reach(0, 30, true));
    EXPECT_TRUE(quorix_testing::wait_within(
        std::chrono::seconds(30),
        [&] { return static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter)) >= 30; }))
        << "screen 0's idle count stays at " << static_cast<std::int32_t>(read_u32(tvn2::menu::idle_frame_counter));
}

} // namespace
