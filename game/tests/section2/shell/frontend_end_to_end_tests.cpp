// The front-end shell end to end on the runtime: a synthetic ROM is booted as the game start
// does it, and a stand-in game thread runs one front-end pass. Its stand-in sub-overlay draws an
// image resource and a text image into a scene node of its own every frame and runs the resource
// cache's ageing pass; the real frame thread, scheduler, gfx thread and a list-walking renderer
// carry the frames. The asset files (the font, the character table, the image, a small arena
// scene) are read from the ROM by the real asset routines, and the engine's and the save code's
// routines run on them. With a real sub-overlay resident: section 3's scene sequence, and section
// 4's menus over 90 frames of scripted pads and their exit.
#include "tvn2/arena.h"
#include "tvn2/engine.h"
#include "tvn2/frontend.h"
#include "tvn2/frontend_save.h"
#include "tvn2/frontend_shell.h"
#include "tvn2/frontend_stage.h"
#include "tvn2/main_segment.h"
#include "tvn2/mode_loop.h"

#include "support/frontend_end_to_end_fixture.h"

#include "guestos/guest_memory.h"

namespace {

bool has_image(const std::vector<DlCommand>& l) {
    return std::find(l.begin(), l.end(), DlCommand{0xE3000C00u, 0x00080000u}) != l.end();
}
bool has_text(const std::vector<DlCommand>& l) {
    return std::find(l.begin(), l.end(), DlCommand{0xDE000000u, text_image_display_list - guestos::rdram_base_vram}) !=
           l.end();
}

TEST_F(FrontEndEndToEnd, APassDrawsTextAtOnceTheImageAfterItsLoadAndReleasesBoth) {
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";

    EXPECT_EQ(read_u32(shell_frame_counter), static_cast<std::uint32_t>(steps_in_pass));
    EXPECT_EQ(read_u32(frames_submitted), static_cast<std::uint32_t>(steps_in_pass - 1));
    ASSERT_EQ(seen.frame_buffers.size(), static_cast<std::size_t>(steps_in_pass - 1));
    for (std::size_t i = 0; i < seen.frame_buffers.size(); ++i) {
        EXPECT_EQ(seen.frame_buffers[i], i % 2 == 0 ? frame_buffer_a : frame_buffer_b) << i;
    }
    EXPECT_EQ(seen.records[0], frame_buffer_a); // the last frame on each record (11 and 10)
    EXPECT_EQ(seen.records[1], frame_buffer_b);
    EXPECT_TRUE(seen.released_after_asking);
    EXPECT_EQ(seen.heap_after, seen.heap_before);

    std::vector<std::vector<DlCommand>> lists;
    {
        std::lock_guard lock(seen_mutex);
        lists = seen_lists;
    }
    ASSERT_GE(lists.size(), static_cast<std::size_t>(asking_frames));
    EXPECT_TRUE(has_text(lists[0]));
    EXPECT_FALSE(has_image(lists[0])); // the file loads after the first frame is built
    for (int k = 1; k < asking_frames; ++k) {
        EXPECT_TRUE(has_text(lists[k])) << k;
        EXPECT_TRUE(has_image(lists[k])) << k;
    }
    for (std::size_t k = asking_frames; k < lists.size(); ++k) {
        EXPECT_FALSE(has_text(lists[k]) || has_image(lists[k])) << k;
    }
}

TEST_F(FrontEndEndToEnd, TheStageLoadsGrowsShrinksAndUnloadsItsSceneUnderTheCameraPath) {
    step_stand_in = stage_step_stand_in;
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";
    EXPECT_EQ(seen.heap_after, seen.heap_before); // the stage's blocks and bundles went back
    ASSERT_EQ(stage_frames.size(), static_cast<std::size_t>(stage_steps));

    // Step 1 asked; its frame loaded the scene and pre-rolled the sparkles; it then grows in.
    EXPECT_EQ(stage_frames[0].scene, -1);
    EXPECT_EQ(stage_frames[1].scene, 0);
    EXPECT_GE(stage_frames[1].live_sparkles, 5); // spawned every 30th of 300 steps, the last 160 alive
    EXPECT_NE(stage_frames[1].texture_bundle, 0u);
    const float grown[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(stage_frames[1 + k].growth, grown[k]) << k;
    }
    // Step 9 asked for no scene: marked, shrunk twice, then empty, its pool nodes drawing
    // nothing (its bundles wait for the next load or the release).
    const std::int32_t index[] = {-2, -2, -2, -1, -1};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(stage_frames[unload_request_step + k].scene, index[k]) << k;
    }
    EXPECT_EQ(stage_frames[unload_request_step + 3].growth, 0.0f);
    EXPECT_EQ(stage_frames.back().pool_list, stage::nothing_list);

    // The view follows the track (real time, so only forward and up to its end).
    float last = 0.0f;
    for (std::size_t k = 2; k < stage_frames.size(); ++k) {
        EXPECT_EQ(stage_frames[k].eye_x, stage_frames[k].track_x) << k;
        EXPECT_GE(stage_frames[k].track_x, last) << k;
        last = stage_frames[k].track_x;
    }
    EXPECT_GT(last, 0.0f);

    // The submitted frames drew the pool node's model list and a live sparkle's list.
    std::vector<std::vector<DlCommand>> lists;
    {
        std::lock_guard lock(seen_mutex);
        lists = seen_lists;
    }
    const auto drawn_in_some_frame = [&](std::uint32_t list) {
        const DlCommand call{0xDE000000u, list - guestos::rdram_base_vram};
        return std::any_of(lists.begin(), lists.end(), [&](const std::vector<DlCommand>& l) {
            return std::find(l.begin(), l.end(), call) != l.end();
        });
    };
    int pool_drawn = 0;
    int sparkles_drawn = 0;
    for (int k = 2; k < unload_request_step; ++k) {
        pool_drawn += drawn_in_some_frame(stage_frames[k].pool_list) ? 1 : 0;
        sparkles_drawn +=
            stage_frames[k].sparkle_list != 0 && drawn_in_some_frame(stage_frames[k].sparkle_list) ? 1 : 0;
    }
    EXPECT_GT(pool_drawn, 0);
    EXPECT_GT(sparkles_drawn, 0);
}

// --- Sub-overlay A resident: a cold power-on runs the state-0 scene sequence -----------------------

namespace a3 = tvn2::subovl_a;

// What the pass with section 3 resident saw at each of its steps.
struct Section3Step {
    std::uint32_t block = 0; // the display-list block
    std::int32_t state = 0;
    std::int32_t entry = 0;
};
std::vector<Section3Step> section3_steps;
std::vector<std::uint32_t> dispatched_states;
constexpr std::uint32_t section3_rom = 0x71A90u;             // its ROM address in the section table
constexpr std::uint32_t section3_slot_records = 0x80540000u; // the shell's four display-slot records
std::uint16_t section3_held = 0;                             // port 0's buttons through the pass

// The real frame step of sub-overlay A, observed.
void section3_step(std::uint8_t* rdram, GuestContext* ctx) {
    func_8011946C_s3(rdram, ctx);
    section3_steps.push_back({lw(rdram, a3::dl_block_word),
                              static_cast<std::int32_t>(lw(rdram, tvn2::frontend::shell::state_word)),
                              static_cast<std::int32_t>(lw(rdram, a3::current_entry))});
}

// The shell's dispatcher (states of 37 and above): recorded; it ends the sub-overlay at once.
void dispatcher_stand_in(std::uint8_t* rdram, GuestContext* ctx) {
    dispatched_states.push_back(static_cast<std::uint32_t>(ctx->r4));
    sw(rdram, tvn2::frontend::shell::exit_code_word, 0xFFFFFFFFu);
    set_result32(ctx, 0);
}

// Section 3 mapped as the resident sub-overlay and the controllers started, with its synthetic data: a two-entry script
// (5 and 4 steps, the second the last). The section-2 routines it reaches by lookup are the
// real ones; the engine's stage routines and the later screen states do nothing.
void map_section3(std::uint8_t* rdram, GuestContext* ctx) {
    if (!quorix::map_section_for_dma(section3_rom, sub_overlay_init)) {
        ADD_FAILURE() << "section 3 is not in the section table";
        return;
    }
    quorix::add_loaded_function(sub_overlay_step, section3_step);
    const std::pair<std::uint32_t, NativeFunction> shell_routines[] = {
        {tvn2::frontend::stage::camera_path_start, func_800F2F80},
        {tvn2::frontend::stage::camera_path_move, func_800F3594},
        {a3::later::camera_restart, func_800F3800},
        {a3::later::mark_objects, func_800EB9C4},
        {a3::later::element_command, func_800EF588},
        {a3::later::tint_step, func_800F0430},
        {a3::later::slot_lighting, func_800FC94C},
        {a3::later::model_position, func_800FC72C},
        {a3::later::ground_height, func_800FC478},
        {a3::later::camera_point_matrix, func_800F38E8},
        {a3::later::fill_rectangle, func_800EA8D8},
        {a3::later::shade_fill, func_800EAB34},
        {a3::later::open_static_list, func_800ED2F8},
        {a3::later::close_static_list, func_800ED320},
        {a3::later::fade_band, func_800EAD58},
        {a3::later::effect_layer, func_800EADEC},
        {a3::later::backdrop_element, func_800EB0E0},
        {tvn2::frontend::shell::dispatcher, dispatcher_stand_in},
    };
    for (const auto& [vram, fn] : shell_routines) {
        quorix::add_loaded_function(vram, fn);
    }
    for (const std::uint32_t v :
         {a3::later::build_stage_variant, a3::later::stage_effect, a3::later::stage_effect_active,
          a3::later::lighting_mode, tvn2::rope_reaction_routine}) {
        quorix::add_loaded_function(v, nothing_stand_in);
    }
    sw(rdram, tvn2::tv_type_word, 1);
    sw(rdram, a3::reset_type, 0);
    {
        quorix_testing::CallbackLog& log = quorix_testing::callback_log();
        std::lock_guard lock(log.mutex);
        log.ports[0] = {true, section3_held, 0.0f, 0.0f};
    }
    call(rdram, ctx, func_800044D0); // the controllers, as the game thread starts them
    sw(rdram, tvn2::frontend::shell::slots_word, section3_slot_records);
    for (std::uint32_t i = 0; i < 2; ++i) {
        const std::uint32_t e = a3::script_table + a3::script_entry_bytes * i;
        sb(rdram, e + a3::script::type, 2);
        sh(rdram, e + a3::script::flags, static_cast<std::uint16_t>(0xF000u | (i == 1 ? a3::script_flag::last : 0u)));
        sh(rdram, e + a3::script::duration, i == 0 ? 5 : 4);
    }
}

class Section3EndToEnd : public FrontEndEndToEnd {
protected:
    void SetUp() override {
        FrontEndEndToEnd::SetUp();
        section3_steps.clear();
        dispatched_states.clear();
        before_pass = map_section3;
        section3_held = 0;
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
    }
    void TearDown() override {
        FrontEndEndToEnd::TearDown();
        guestos::set_input_callbacks(nullptr);
    }
    InputCallbackTable input{};
    static std::vector<std::vector<DlCommand>> lists() {
        std::lock_guard lock(seen_mutex);
        return seen_lists;
    }
};

TEST_F(Section3EndToEnd, AColdPowerOnRunsTheTwoEntryScriptAndLeavesTheHeapAsFound) {
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";
    EXPECT_EQ(seen.heap_after, seen.heap_before);
    EXPECT_EQ(read_u8(tvn2::fesave::power_on_count), 1u);
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 0u);
    EXPECT_TRUE(dispatched_states.empty());
    ASSERT_GE(section3_steps.size(), 4u);
    EXPECT_EQ(section3_steps.front().state, 0);
    EXPECT_EQ(static_cast<std::uint32_t>(section3_steps.front().entry), a3::script_table);
    EXPECT_EQ(static_cast<std::uint32_t>(section3_steps.back().entry), a3::script_table + a3::script_entry_bytes);
    // 9 script steps of 2 clock frames: the pass lasts at least that long on the clock.
    EXPECT_GE(read_u32(a3::scene_clock), 2u * 9u);
    // The frames reached the frame thread with the section's lists, called from its block.
    const std::uint32_t block = section3_steps.front().block;
    ASSERT_NE(block, 0u);
    int framed = 0;
    for (const auto& l : lists()) {
        framed += std::any_of(l.begin(), l.end(),
                              [&](const DlCommand& c) {
                                  const std::uint32_t at = c.w1 | guestos::rdram_base_vram;
                                  return c.opcode() == 0xDE && at >= block && at < block + a3::dl_block_bytes;
                              })
                      ? 1
                      : 0;
    }
    EXPECT_GT(framed, 0);
}

TEST_F(Section3EndToEnd, WithStartHeldState70RunsInstead) {
    section3_held = 0x1000; // Start
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";
    EXPECT_EQ(seen.heap_after, seen.heap_before);
    ASSERT_FALSE(dispatched_states.empty());
    EXPECT_EQ(dispatched_states.front(), 70u);
    EXPECT_EQ(read_u8(tvn2::fesave::power_on_count), 0u);
}

// --- Sub-overlay B resident: the menus run, change screen and finish ----------------------------

namespace m4 = tvn2::menu;
namespace md = tvn2::menu::display;

constexpr std::uint32_t group_elements = 0x80480000u; // the display group's ElementList (no elements)
constexpr int right_frame = 35;                       // D-right is pressed on this step
constexpr int a_frame = 50;                           // then A
constexpr int exit_frame = 90;                        // ExitCodeWord 1 before this step
constexpr int menu_step_limit = 400;                  // the pass is ended here if the menus do not

// Backdrop b's 40 tiles are asset files first_tile_file(b) on; every word of tile i's file (its
// palette and texels) is tile_tag(b, i), so a list's texture addresses name the tile they load.
std::uint32_t first_tile_file(std::uint32_t b) {
    return 100u + 40u * b;
}
std::uint32_t tile_tag(std::uint32_t b, std::uint32_t i) {
    return 0xB0000000u | b << 8 | i;
}
std::map<std::uint32_t, tvn2_test::Bytes> backdrop_files(std::uint32_t b) {
    std::map<std::uint32_t, tvn2_test::Bytes> files;
    for (std::uint32_t i = 0; i < md::backdrop_tiles; ++i) {
        const std::uint32_t bytes = md::tile_texel_bytes + (i == 0 ? md::palette_bytes : 0u);
        tvn2_test::Bytes f;
        for (std::uint32_t k = 0; k < bytes / 4; ++k) {
            for (int sh = 24; sh >= 0; sh -= 8) {
                f.push_back(static_cast<std::uint8_t>(tile_tag(b, i) >> sh));
            }
        }
        files[first_tile_file(b) + i] = f;
    }
    return files;
}

// One drawn backdrop: which one and the alpha of each tile (0 = not drawn).
struct TiledBackdrop {
    std::uint32_t backdrop = 0;
    std::vector<std::uint32_t> alpha = std::vector<std::uint32_t>(md::backdrop_tiles, 0);
};

// What a menu frame's lists show: the backdrops in drawing order, the display group's level (-1
// not drawn) and the white band over the groups (-1 none).
struct MenuPicture {
    std::vector<TiledBackdrop> backdrops;
    std::int32_t group = -1;
    std::int32_t white = -1;
    bool calls_block = false; // a G_DL into the menus' display-list block
    std::vector<std::uint32_t> ids() const {
        std::vector<std::uint32_t> out;
        for (const TiledBackdrop& b : backdrops) {
            out.push_back(b.backdrop);
        }
        return out;
    }
};

std::uint32_t tag_at(const std::uint8_t* rdram, std::uint32_t w1) {
    const std::uint64_t a = guestos::sign_extend_addr(w1 | guestos::rdram_base_vram);
    return guestos::guest_range_ok(a, 4) ? guestos::load_u32(rdram, a) : 0u;
}

// Reads the picture from commands: a palette load (G_SETTIMG 0xFD10) of a tagged file starts a
// backdrop, a texel load (0xFD50) of one of its tiles takes the primitive colour before it as the
// tile's alpha; the group drawer opens with black at the group's level over a white environment;
// the white band is a primitive colour of white.
MenuPicture picture_of(const std::uint8_t* rdram, const std::vector<DlCommand>& l) {
    MenuPicture p;
    for (std::size_t k = 0; k < l.size(); ++k) {
        const DlCommand& c = l[k];
        if (c.w0 == 0xFD100000u) {
            const std::uint32_t t = tag_at(rdram, c.w1);
            if ((t & 0xFFFF0000u) == 0xB0000000u) {
                p.backdrops.push_back({(t >> 8) & 0xFFu});
            }
        } else if (c.w0 == 0xFD500000u && k > 0 && !p.backdrops.empty()) {
            const std::uint32_t t = tag_at(rdram, c.w1);
            if ((t & 0xFFFF0000u) == 0xB0000000u && ((t >> 8) & 0xFFu) == p.backdrops.back().backdrop &&
                (t & 0xFFu) < md::backdrop_tiles) {
                p.backdrops.back().alpha[t & 0xFFu] = l[k - 1].w1;
            }
        } else if (c.w0 == 0xFA000000u && (c.w1 & 0xFFFFFF00u) == 0xFFFFFF00u) {
            p.white = static_cast<std::int32_t>(c.w1 & 0xFFu);
        } else if (c.w0 == 0xFA000000u && c.w1 <= 0xFFu && k + 1 < l.size() &&
                   l[k + 1] == DlCommand{0xFB000000u, 0xFFFFFF00u}) {
            p.group = static_cast<std::int32_t>(c.w1);
        }
    }
    return p;
}

// What each menu step saw and left: the pad copy it read, the screen and the pictures of its
// layer lists (decoded at once), whether the group still held its list, its answer.
struct MenuStep {
    std::uint16_t pressed = 0;
    std::uint16_t screen = 0;
    MenuPicture picture;
    bool group_held = false;
    std::int32_t result = 0;
    std::uint32_t block = 0; // the display-list block
};
std::vector<MenuStep> menu_steps;
std::vector<MenuPicture> menu_tasks;      // one per graphics task, read on the frame thread
std::uint32_t menu_group_entry = 0;       // the display group's entry in the shell's group table
std::atomic<std::uint32_t> menu_block{0}; // the menus' display-list block

// The menus' real init, then the state the test starts from: screen 1 (kind 1) current with its
// backdrop shown, no sound asked, game mode 5 and one display group of 60 losing 8 a frame.
void menu_init(std::uint8_t* rdram, GuestContext* ctx) {
    func_80119450_s4(rdram, ctx);
    menu_block = lw(rdram, m4::dl_block_word);
    sh(rdram, tvn2::frontend::shell::current_screen, 1);
    sw(rdram, m4::sound_request, 0xFFFFFFFFu);
    sw(rdram, tvn2::game_mode_word, 5);
    sw(rdram, md::requested_kind, 1);
    sw(rdram, md::current_kind, 1);
    const std::uint32_t table = lw(rdram, tvn2::frontend::group_table_word);
    if (table == 0) {
        ADD_FAILURE() << "the shell made no group table";
        return;
    }
    menu_group_entry = table;
    sw(rdram, table + md::group::list, group_elements);
    sh(rdram, table + md::group::countdown, 60);
    sh(rdram, table + md::group::flags, 2);
    sw(rdram, table + md::group::shown, 0);
}

// The menus' real frame step, scripted and observed: the exit code set before step 90, the
// pad of the next step held after each, the layer lists decoded after it.
void menu_step(std::uint8_t* rdram, GuestContext* ctx) {
    const int n = static_cast<int>(menu_steps.size());
    if (n == exit_frame) {
        sw(rdram, tvn2::frontend::shell::exit_code_word, 1);
    }
    MenuStep s;
    s.pressed = lhu(rdram, tvn2::frontend::pad_pressed);
    func_8011946C_s4(rdram, ctx);
    s.result = static_cast<std::int32_t>(reg32(ctx->r2));
    s.screen = lhu(rdram, tvn2::frontend::shell::current_screen);
    s.block = lw(rdram, m4::dl_block_word);
    const std::uint32_t overlay = lw(rdram, md::overlay_node + sn::display_list);
    const std::uint32_t backdrop = lw(rdram, md::backdrop_node + sn::display_list);
    const std::uint32_t second = lw(rdram, md::second_backdrop_node + sn::display_list);
    MenuPicture over = picture_of(rdram, tvn2_testing::decode_list(rdram, overlay, backdrop));
    s.picture = picture_of(rdram, tvn2_testing::decode_list(rdram, backdrop, second));
    s.picture.group = over.group;
    s.picture.white = over.white;
    s.group_held = menu_group_entry != 0 && lw(rdram, menu_group_entry + md::group::list) != 0;
    menu_steps.push_back(s);
    // The controller step reads what the previous one asked for: a pad held now reaches step n + 2.
    hold_port0(n + 2 == right_frame ? m4::button::d_right : n + 2 == a_frame ? m4::button::a : 0);
    if (s.result == 0 && n + 1 >= menu_step_limit) {
        set_result32(ctx, 1);
    }
}

void read_menu_task(const std::uint8_t* rdram, const std::vector<DlCommand>& commands) {
    MenuPicture p = picture_of(rdram, commands);
    const std::uint32_t block = menu_block;
    p.calls_block = std::any_of(commands.begin(), commands.end(), [&](const DlCommand& c) {
        const std::uint32_t at = c.w1 | guestos::rdram_base_vram;
        return c.opcode() == 0xDE && at >= block && at < block + m4::dl_block_bytes;
    });
    std::lock_guard lock(seen_mutex);
    menu_tasks.push_back(std::move(p));
}

// Section 4 mapped as the resident sub-overlay with the menu fakes for its later work and its
// entries real; the controllers started; the synthetic menu: a
// shape, screen 0, screen 1 (two nodes, D-right then A enters screen 2, presentation kind 1)
// and screen 2 (five nodes, kind 2); kinds 1 and 2 show backdrops 3 and 1.
void map_section4(std::uint8_t* rdram, GuestContext* ctx) {
    if (!map_menu_section(rdram, ctx, menu_init, menu_step)) {
        return;
    }

    tvn2_test::MenuTables tables(rdram);
    tvn2_test::place_menu_data(rdram);
    tvn2_test::three_screen_menu(tables);
    tvn2_test::put_pose_constants(rdram);
    for (const std::uint32_t b : {1u, 3u}) {
        sh(rdram, md::backdrop_assets + 2 * b, static_cast<std::uint16_t>(first_tile_file(b)));
    }
    sw(rdram, group_elements + texture_slot::items, 0);
    sw(rdram, group_elements + texture_slot::item_count, 0);
    m4::reset_menu_room_reports();
}

class MenuShellEndToEnd : public FrontEndEndToEnd {
protected:
    void SetUp() override {
        extra_asset_files = backdrop_files(1);
        extra_asset_files.merge(backdrop_files(3));
        FrontEndEndToEnd::SetUp();
        menu_steps.clear();
        menu_tasks.clear();
        menu_group_entry = 0;
        menu_block = 0;
        before_pass = map_section4;
        on_task = read_menu_task;
        walk_heap_lists = true;
        input = quorix_testing::fake_input_callbacks();
        guestos::set_input_callbacks(&input);
    }
    void TearDown() override {
        FrontEndEndToEnd::TearDown();
        guestos::set_input_callbacks(nullptr);
        tvn2_testing::TableFakes::instance().reset();
        extra_asset_files.clear();
    }
    InputCallbackTable input{};
};

TEST_F(MenuShellEndToEnd, NinetyFramesCrossFadeReleaseTheGroupAndTheExitRaisesTheWhiteBand) {
    Observed seen;
    ASSERT_TRUE(run(seen)) << "the pass did not finish";
    EXPECT_EQ(seen.heap_after, seen.heap_before);
    ASSERT_FALSE(menu_steps.empty());
    const int frames = static_cast<int>(menu_steps.size());
    EXPECT_EQ(frames, exit_frame + 1 + 32);
    EXPECT_EQ(menu_steps.back().result, -1);
    EXPECT_EQ(read_u32(tvn2::game_mode_word), 5u);
    EXPECT_EQ(menu_steps.back().screen, 2u);

    // The pads arrive through the shell's controller step on the step they were scripted for.
    for (int f = 0; f < frames; ++f) {
        const std::uint16_t expected = f == right_frame ? m4::button::d_right : f == a_frame ? m4::button::a : 0;
        EXPECT_EQ(menu_steps[f].pressed, expected) << f;
        EXPECT_EQ(menu_steps[f].screen, f < a_frame ? 1u : 2u) << f;
    }

    // Backdrop 3 (kind 1) once its files are in: its palette file on the first step, which
    // also holds tile 0's texels, the other tiles one step later. A enters screen 2 (kind 2):
    // the cross-fade starts on that step while backdrop 1's files load, then backdrop 1 lies in
    // full under 3, which wipes off, and is alone from the sixteenth step of the change.
    auto full = [](const TiledBackdrop& b) { return b.alpha == std::vector<std::uint32_t>(md::backdrop_tiles, 255); };
    auto only_tile_0 = [](const TiledBackdrop& b) {
        return b.alpha[0] == 255 && std::count(b.alpha.begin(), b.alpha.end(), 0u) == md::backdrop_tiles - 1;
    };
    EXPECT_TRUE(menu_steps[0].picture.backdrops.empty());
    ASSERT_EQ(menu_steps[1].picture.ids(), (std::vector<std::uint32_t>{3}));
    EXPECT_TRUE(only_tile_0(menu_steps[1].picture.backdrops[0]));
    for (int f = 2; f <= a_frame; ++f) {
        ASSERT_EQ(menu_steps[f].picture.ids(), (std::vector<std::uint32_t>{3})) << f;
        EXPECT_TRUE(full(menu_steps[f].picture.backdrops[0])) << f;
    }
    std::uint32_t old_left = 255 * md::backdrop_tiles;
    for (int f = a_frame + 1; f < a_frame + 16; ++f) {
        const MenuPicture& p = menu_steps[f].picture;
        ASSERT_EQ(p.ids(), (std::vector<std::uint32_t>{1, 3})) << f;
        EXPECT_TRUE(f == a_frame + 1 ? only_tile_0(p.backdrops[0]) : full(p.backdrops[0])) << f;
        const std::uint32_t left = std::accumulate(p.backdrops[1].alpha.begin(), p.backdrops[1].alpha.end(), 0u);
        EXPECT_LE(left, old_left) << f;
        old_left = left;
    }
    EXPECT_LT(menu_steps[a_frame + 1].picture.backdrops[1].alpha[0], 255u);
    EXPECT_EQ(old_left, 0u);
    for (int f = a_frame + 16; f < frames; ++f) {
        ASSERT_EQ(menu_steps[f].picture.ids(), (std::vector<std::uint32_t>{1})) << f;
        EXPECT_TRUE(full(menu_steps[f].picture.backdrops[0])) << f;
    }

    // The group (60, losing 8 a step) is drawn at its level on its first eight builds and
    // released on the fourteenth.
    for (int f = 0; f < 20; ++f) {
        EXPECT_EQ(menu_steps[f].picture.group, f < 8 ? 60 - 8 * f : -1) << f;
        EXPECT_EQ(menu_steps[f].group_held, f < 13) << f;
    }

    // The menus fade in from white; then no band until the exit countdown's last steps, where
    // the white band rises to 255.
    std::vector<std::int32_t> white;
    for (const MenuStep& s : menu_steps) {
        white.push_back(s.picture.white);
    }
    EXPECT_EQ(std::vector<std::int32_t>(white.begin(), white.begin() + 7),
              (std::vector<std::int32_t>{223, 191, 159, 127, 95, 63, 31}));
    for (int f = 7; f < frames - 9; ++f) {
        EXPECT_EQ(white[f], -1) << f;
    }
    EXPECT_EQ(std::vector<std::int32_t>(white.end() - 9, white.end()),
              (std::vector<std::int32_t>{1, 33, 65, 97, 129, 161, 193, 225, 255}));

    // Every step but the finishing one built a frame; the frame thread got each with the scene's
    // calls into the menus' block and, following them, the same layer lists.
    std::vector<MenuPicture> tasks;
    {
        std::lock_guard lock(seen_mutex);
        tasks = menu_tasks;
    }
    ASSERT_EQ(tasks.size(), static_cast<std::size_t>(frames - 1));
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        EXPECT_TRUE(tasks[k].calls_block) << k;
        EXPECT_EQ(tasks[k].ids(), menu_steps[k].picture.ids()) << k;
        EXPECT_EQ(tasks[k].group, menu_steps[k].picture.group) << k;
        EXPECT_EQ(tasks[k].white, menu_steps[k].picture.white) << k;
    }
}

} // namespace
