// The program's wiring of the UI library: the settings tabs it builds, the general settings the
// input layer reads, a settings refusal told in the window, and texture-pack mods from the mods
// folder to the renderer context.
#include "fake_game.h"
#include "mod_wiring.h"
#include "render_context.h"
#include "symbol_file.h"
#include "texture_pack_mods.h"
#include "ui_wiring.h"

#include "archive_testing/zip_writer.h"
#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/renderer_context.h"
#include "prism/fatal_error.h"
#include "quorix/exports.h"
#include "quorix/mod_facades.h"
#include "quorix/mod_loading.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/heap.h"
#include "quorix/paths.h"
#include "quorix_testing/child_process.h"
#include "quorix_testing/guest_call.h"
#include "quorix_testing/guest_memory_fixture.h"
#include "quorixinput/events.h"
#include "quorixinput/host_hooks.h"
#include "quorixinput/input_state.h"
#include "quorixinput/players.h"
#include "quorixinput/profiles.h"
#include "quorixinput/scan.h"
#include "quorixui/binding_button.h"
#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/launcher_menu.h"
#include "quorixui/prism_context.h"
#include "quorixui/program_config.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"
#include "quorixui_testing/null_ui_renderer.h"
#include "quorixui_testing/sdl_test_events.h"
#include "trellis/context.h"

#include <SDL.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using quorixui::renderer::PrismApplication;
using quorixui::renderer::ReplacementPackLocation;

// Makes an empty folder of its own for each call. The process id keeps test processes running side
// by side apart and the counter keeps calls within one process apart: in process 4711 the first
// call with "quorix_wiring" ends in "quorix_wiring_4711_0", and the next call ends in "_1"
// whatever its name. The removal matters when an earlier process with the same id left its folder
// behind.
fs::path fresh_folder(const std::string& name) {
    static std::atomic<int> counter{0};
    const fs::path folder =
        fs::temp_directory_path() / (name + "_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// The false turns parse exceptions off: a missing, empty or malformed file gives a discarded
// value, for which is_object() is false, so a test can check the result instead of being thrown
// out of.
nlohmann::json read_json(const fs::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in, nullptr, false);
}

// A fresh data folder and an empty tab registry, input layer and graphics record.
class WiringTest : public ::testing::Test {
protected:
    // The state is process-wide, so it is reset here as well as in TearDown: a test outside this
    // fixture may have run just before and left some of it set.
    void SetUp() override {
        reset();
        data = fresh_folder("quorix_wiring");
        quorix::set_config_path(data);
    }
    // The config path is cleared before its folder goes, so it does not keep naming a deleted
    // folder. The error_code overload keeps a failed removal from throwing out of the teardown.
    void TearDown() override {
        reset();
        quorix::set_config_path({});
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    // Waiting UI tasks are run first, while the registry and the tabs they may refer to are still
    // there; only then is that state emptied.
    static void reset() {
        quorixui::run_ui_tasks();
        quorixui::config::reset_config_registry();
        quorixui::config::reset_general_tab_state();
        quorixui::config::reset_graphics_tab_state();
        guestos::renderer::set_graphics_config(guestos::renderer::GraphicsConfig{});
        quorixinput::reset_input_state();
    }
    fs::path data;
};

TEST(ModWiring, TheRuntimeStartRegistersEveryExportToModsAndHasTheModHeap) {
    install_mod_loading_hooks();
    EXPECT_NE(quorix::mod_loading_hooks().init_mod_heap, nullptr);
    EXPECT_NE(quorix::mod_loading_hooks().load_mods, nullptr);
    quorix::register_mod_exports();
    // The exports are spread over two lookups: this list must be found by name alone, the list
    // below through the lookup for exports that also take a mod index.
    for (const char* name :
         {"quorix_alloc", "quorix_free", "quorix_free_config_string", "quorix_get_save_file_path",
          "quorix_get_mod_folder_path", "quorixhook_get_return_u8", "quorixhook_get_return_double"}) {
        EXPECT_NE(quorix::find_base_export(name), nullptr) << name;
    }
    for (const char* name :
         {"quorix_get_config_u32", "quorix_get_config_double", "quorix_get_config_string", "quorix_get_mod_version",
          "quorix_change_save_file", "quorix_get_mod_file_path", "quorix_is_dependency_met"}) {
        EXPECT_NE(quorix::find_base_export_with_mod_index(name), nullptr) << name;
    }
}

// A mod hooks a game function; the game start's installed load regenerates it, so a direct call
// of the native function runs the mod's hook and then the function's own code.
TEST(ModWiring, AHookedGameFunctionRunsTheModsHookAfterTheInstalledLoad) {
    using namespace quorix::mods::testing;
    const fs::path data = fresh_folder("quorix_mod_start");
    quorix::set_config_path(data);
    quorix::mods::register_mod_game_id("tvn2");
    quorix::mods::prepare_mod_folders();
    fake_game::install();
    install_mod_loading_hooks();
    quorix::register_mod_exports();

    // The hook: *(u32*)0x80100000 = 0x55.
    const std::vector<std::uint32_t> hook = {0x3C038010u, 0x24080055u, 0xAC680000u, mips::jr_ra, mips::nop};
    SymbolFile syms;
    SymSection section;
    // Sizes are in bytes: five instruction words of 4 bytes make 20, and the single function {0,
    // 20} covers the whole section.
    section.size = 4 * static_cast<std::uint32_t>(hook.size());
    section.funcs = {{0, section.size}};
    syms.sections = {section};
    syms.hooks = {{0, fake_game::main_rom, fake_game::seven_vram, 0}};
    const std::vector<std::uint8_t> symbol_bytes = syms.bytes();
    const std::vector<std::uint8_t> binary = be_words(hook);
    // The strings are built from iterator pairs because the bytes contain zeros, at which a C
    // string would end. The game_id in the manifest is the one registered above, and the id
    // "hooker" is the name the mod is enabled by below.
    archive_testing::ZipWriter()
        .add("mod.json", R"({"game_id":"tvn2","id":"hooker","display_name":"Hooker","version":"1.0.0",)"
                         R"("authors":["a"],"minimum_quorix_version":"0.0.0"})")
        .add("mod_syms.bin", std::string(symbol_bytes.begin(), symbol_bytes.end()))
        .add("mod_binary.bin", std::string(binary.begin(), binary.end()))
        .write_to(quorix::get_mods_folder_path() / "hooker.nqm");
    // The scan has to come first: it is what makes the package in the mods folder known under its
    // id, which enable_mod then names.
    quorix::mods::scan_mods();
    quorix::mods::enable_mod("hooker", true);

    std::uint8_t* rdram = quorix_testing::test_rdram();
    quorix::GameEntry game;
    game.mod_game_id = "tvn2";
    std::uint32_t used = 0;
    std::vector<quorix::ModLoadErrorRecord> errors;
    {
        // load_mods is called with the mod-context mutex held by the caller. The braces end the
        // lock before the heap is set up and before with_mod_context is used further down.
        std::lock_guard lock(quorix::mods::mod_context_mutex());
        errors = quorix::mod_loading_hooks().load_mods(game, "", rdram, quorix::mod_code_vram, used);
    }
    ASSERT_TRUE(errors.empty()) << quorix::mod_load_error_message(errors);
    EXPECT_EQ(used, 0x420u);
    // The heap begins right behind the loaded mod code: 0x01000000 for the start of that code plus
    // the 0x420 bytes used gives the offset 0x01000420.
    quorix::mod_loading_hooks().init_mod_heap(rdram, quorix::mod_code_vram + used);
    EXPECT_EQ(quorix::mod_heap_offset(), 0x01000420u);

    quorix_testing::GuestCall call(rdram);
    // The two checks belong together: the 7 is the native function's own result, so its body still
    // ran, and the 0x55 in guest memory can only come from the hook. The address is cast to a
    // signed 32-bit value, as the guest's registers hold it, so 0x80100000 is passed as
    // -2146435072.
    EXPECT_EQ(call.call(&fake_game::game_seven).v0, 7);
    EXPECT_EQ(guestos::load_u32(rdram, static_cast<std::int32_t>(0x80100000u)), 0x55u);

    // The mods are unloaded while their context still exists; the guest memory, the config path
    // and the folder with the package follow after that.
    quorix::mods::with_mod_context([](quorix::mods::ModContext& c) { c.unload_mods(); });
    quorix::mods::shutdown_mod_context();
    quorix_testing::clear_test_rdram();
    quorix::set_config_path({});
    fs::remove_all(data);
}

TEST_F(WiringTest, SettingsTabsWriteTheirDefaultsWithRumbleButNoGyroOrMouseOption) {
    create_settings_tabs();
    const nlohmann::json general = read_json(data / "general.json");
    ASSERT_TRUE(general.is_object()) << general;
    // The -1.0 is what value() returns for a missing key. No default is negative, so a setting
    // that was not written fails the comparison instead of passing by accident.
    EXPECT_EQ(general.value("rumble_strength", -1.0), 25.0);
    EXPECT_EQ(general.value("joystick_deadzone", -1.0), 5.0);
    EXPECT_FALSE(general.contains("gyro_sensitivity"));
    EXPECT_FALSE(general.contains("mouse_sensitivity"));
    EXPECT_TRUE(read_json(data / "graphics.json").is_object());
    EXPECT_EQ(read_json(data / "sound.json").value("main_volume", -1.0), 100.0);
    // Loading happens once.
    EXPECT_THROW(quorixui::config::finalize(), std::runtime_error);
}

TEST_F(WiringTest, TheInputLayerReadsOnlyTheGeneralNumbersTheTabHas) {
    double value = -1;
    // Asked before any tab exists: the reader has to answer false here, since the input layer may
    // ask at any time.
    EXPECT_FALSE(read_general_option("joystick_deadzone", &value)) << "no general tab yet";
    create_settings_tabs();
    struct Case {
        const char* key;
        bool present;
        double value;
    };
    for (const Case& c :
         {Case{"joystick_deadzone", true, 5}, Case{"rumble_strength", true, 25}, Case{"mouse_sensitivity", false, 0},
          Case{"gyro_sensitivity", false, 0}, Case{"background_input_mode", false, 0}}) {
        // Set back for each case, so that a number left by the case before cannot pass for this
        // one: rumble_strength must turn -1 into 25, not keep the 5 of joystick_deadzone.
        value = -1;
        EXPECT_EQ(read_general_option(c.key, &value), c.present) << c.key;
        if (c.present) {
            EXPECT_EQ(value, c.value) << c.key;
        }
    }
}

namespace {

// The program's UI on its settings, launcher and input wiring, with frames drawn into nothing.
class ProgramUiTest : public WiringTest {
protected:
    // The base class comes first, as it provides the data folder and the empty registry. The game
    // list is a fixture member and so lives until after TearDown has stopped the UI.
    void SetUp() override {
        WiringTest::SetUp();
        game.display_name = "Torvane 2";
        game.game_id = "wiring.ui";
        game.thumbnail = quorixui::game_thumbnail_png();
        games = {game};
    }
    // Kept apart from SetUp because a test first prepares what the UI meets at its start: the
    // controls file, single-player mode and the settings tabs. The renderer factory, the hooks and
    // the launcher setup are in place before init_ui, and the two frames let what the start has
    // queued, such as a prompt, appear before the test looks.
    void start_ui() {
        quorixui::programconfig::set_program_name("Wiring Test");
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::set_ui_renderer_factory(&quorixui_testing::make_null_ui_renderer);
        install_ui_hooks(games);
        install_input_hooks();
        register_launcher_setup();
        quorixui::init_ui(nullptr, nullptr);
        frames(2);
    }
    // The reverse of the start: the UI stops while its hooks and the settings registry still
    // exist, then the launcher state and the input hooks are dropped, and the base class empties
    // the registry last.
    void TearDown() override {
        quorixui_testing::stop_ui();
        quorixui::reset_launcher_state();
        quorixinput::set_host_hooks({});
        WiringTest::TearDown();
    }
    static void frames(int n) {
        for (int i = 0; i < n; ++i) {
            quorixui::draw_ui(nullptr, nullptr);
        }
    }
    // A key pressed and let go, a frame each, through the input layer as its event pump hands it over
    // (which forgets a finished binding scan after each pump).
    static void key(SDL_Keycode sym, SDL_Scancode scancode) {
        // Down and up are separate events with a frame after each, so one call draws two frames
        // and no key is still held when it returns.
        for (const bool down : {true, false}) {
            SDL_Event e = sdl_test_events::key_event(sym, scancode, down);
            quorixinput::handle_event(nullptr, &e);
            quorixinput::clear_scan_finished();
            frames(1);
        }
    }
    static bool prompt_shown() { return quorixui::is_context_shown(quorixui::get_prompt_context()); }
    // Returns the prompt's inner markup, not plain text, so special characters come escaped: a
    // quotation mark reads as &quot;. Without a label or its element the result is empty, and a
    // search in it then fails with a plain message instead of a crash.
    static std::string prompt_text() {
        const quorixui::Label* content = quorixui::get_prompt_parts().content;
        return content && content->get_base() ? content->get_base()->GetInnerRML() : std::string();
    }
    // Needs the engine context "main", so it can be used only after start_ui. The result is null
    // when nothing has the focus.
    static trellis::Element* engine_focus() { return trellis::GetContext("main")->GetFocusElement(); }
    // Presses the key until `done` holds, at most 40 times.
    template <typename Done> static bool press_until(SDL_Keycode sym, SDL_Scancode scancode, Done done) {
        // The condition is asked before each press, so nothing is pressed when it already holds.
        // The limit ends the search when the focus never arrives: 40 presses draw 80 frames, and
        // the last check below still counts the 40th press.
        for (int i = 0; i < 40 && !done(); ++i) {
            key(sym, scancode);
        }
        return done();
    }

    // Down to Controls on the launcher's menu, Return: the settings open on it.
    static void open_controls() {
        // Controls is the second entry of the game's menu, hence index 1; another order of the
        // options would need another index.
        quorixui::Element* controls = quorixui::get_launcher_menu()->get_game_options_menu()->get_options()[1];
        ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, [controls] {
            // The focused element is read with the launcher's context open. It is closed again
            // before returning, because the next key press draws a frame, which needs no context
            // left open.
            quorixui::ContextId launcher = quorixui::get_launcher_context_id();
            launcher.open();
            const bool there = launcher.get_focused_element() == controls;
            launcher.close();
            return there;
        }));
        key(SDLK_RETURN, SDL_SCANCODE_RETURN);
        // A failed ASSERT leaves only this function, not the test that called it, so callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(quorixui::is_context_shown(quorixui::config::get_modal_context()));
    }

    quorix::GameEntry game;
    std::vector<quorix::GameEntry> games;
};

// Something other than a file at controls.json: the player who opens Controls is told the controls
// cannot be saved; told again, in the window, when after that a control is rebound and Controls closed.
TEST_F(ProgramUiTest, AControlThatCannotBeKeptIsToldInTheWindowWhenControlsCloses) {
    // The folder is not empty on purpose: a file can neither be written over it nor renamed onto
    // it, and a plain remove fails too, so every attempt to save is refused.
    fs::create_directories(data / "controls.json" / "inside");
    quorixinput::set_single_player_mode(true); // the page shows the bindings at once
    create_settings_tabs();
    start_ui();
    // The closing quotation mark is written as &quot; because prompt_text returns markup. Starting
    // with the full path ties the match to this test's own file.
    const std::string refusal = (data / "controls.json").string() + "&quot; cannot be saved";

    ASSERT_NO_FATAL_FAILURE(open_controls());
    frames(2);
    ASSERT_TRUE(prompt_shown()) << "opening Controls saves the controls";
    EXPECT_NE(prompt_text().find(refusal), std::string::npos) << prompt_text();
    // Closing this first box matters for the end of the test: a prompt seen there must be a new
    // one.
    key(SDLK_RETURN, SDL_SCANCODE_RETURN); // OK
    ASSERT_FALSE(prompt_shown());

    // Down to the keyboard's bindings (the device toggle, Return), up to a binding, Return, G: the
    // control is rebound. Escape closes the settings.
    const auto focused_kind = [](const char* kind) {
        return [kind] {
            trellis::Element* focus = engine_focus();
            return focus && focus->GetId().rfind(std::string(kind) + "-", 0) == 0;
        };
    };
    ASSERT_TRUE(press_until(SDLK_DOWN, SDL_SCANCODE_DOWN, focused_kind("IconToggle")));
    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(press_until(SDLK_UP, SDL_SCANCODE_UP, focused_kind("BindingButton")));
    key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    // The release of Return has already gone through the input layer by now, so this also shows
    // that the scan did not end on the key that started it.
    ASSERT_TRUE(quorixinput::is_scanning_input());
    key(SDLK_g, SDL_SCANCODE_G);
    ASSERT_FALSE(quorixinput::is_scanning_input());
    // The binding is compared by scancode, the key's place on the keyboard, and not by the
    // character it types.
    const quorixinput::InputField g{quorixinput::input_type_keyboard, SDL_SCANCODE_G};
    bool rebound = false;
    // The profiles come as a copy: kept here, so that the loop reads bindings that still exist.
    const auto profiles = quorixinput::get_input_profiles();
    // A control has two slots, and G may have landed in either. Which control was reached by
    // moving up does not matter, so finding G once in the keyboard profile is enough.
    for (const auto& slots : profiles[quorixinput::get_sp_keyboard_profile()].bindings) {
        rebound = rebound || slots[0] == g || slots[1] == g;
    }
    ASSERT_TRUE(rebound);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(quorixui::is_context_shown(quorixui::config::get_modal_context()));
    // The prompt is looked for one frame after the settings have closed, not in the same moment.
    frames(1);
    ASSERT_TRUE(prompt_shown()) << "the rebound control cannot be kept";
    EXPECT_NE(prompt_text().find(refusal), std::string::npos) << prompt_text();
    // The first and the last match are at the same place only if the text occurs once. Two failed
    // searches would be equal as well, which is why the check above is needed.
    EXPECT_EQ(prompt_text().find(refusal), prompt_text().rfind(refusal)) << "told once in the prompt";
    // The refused saves must leave what stood at the path untouched, including the folder's
    // contents.
    EXPECT_TRUE(fs::is_directory(data / "controls.json" / "inside"));
}

// A controls file larger than the reader takes (some 9 MB of profiles a tool wrote): it is kept byte
// for byte as "controls.json.bad" and the defaults are used, and the player, who would otherwise find
// every profile gone from the Controls tab, is told so in the window; OK closes the box, and the
// Controls tab opened and closed after it leaves the kept copy as it was.
TEST_F(ProgramUiTest, AControlsFileTooLargeToReadIsKeptAsideAndToldInTheWindow) {
    std::string large = R"({"version":3,"controllers":[],"profiles":[)";
    // Adds profiles until the text is larger than 9 MiB (9 << 20 = 9437184 bytes), clearly above
    // the reader's limit of 8 MiB (8388608 bytes). Each gets its own key, pad_0, pad_1 and so on,
    // with a comma before all but the first. The result is well-formed JSON, so its size is the
    // only reason to refuse it.
    for (int i = 0; large.size() <= (std::size_t{9} << 20); ++i) {
        large += (i == 0 ? "" : ",") + std::string(R"({"key":"pad_)") + std::to_string(i) + R"(","name":"Pad )" +
                 std::to_string(i) + R"(","device":"Keyboard","custom":true})";
    }
    large += "]}";
    const fs::path controls_file = data / "controls.json";
    const fs::path kept = data / "controls.json.bad";
    // The temporary stream is closed at the end of this statement, so the whole file is on disk
    // before anything reads it.
    std::ofstream(controls_file, std::ios::binary) << large;
    quorixinput::set_single_player_mode(true);
    create_settings_tabs();
    start_ui();
    // No key has been pressed yet: the message must come from the start itself, without the player
    // opening Controls.
    ASSERT_TRUE(prompt_shown()) << "the set-aside controls file is told in the window";
    EXPECT_NE(prompt_text().find("Could not read the controls file " + controls_file.string() +
                                 " (the file is larger than 8 MiB). It was kept as " + kept.string() +
                                 "; the defaults are used."),
              std::string::npos)
        << prompt_text();
    ASSERT_TRUE(fs::is_regular_file(kept));
    // A quick check by size while the box is open; the bytes themselves are compared at the end,
    // after Controls has had its chance to save.
    EXPECT_EQ(fs::file_size(kept), large.size());
    key(SDLK_RETURN, SDL_SCANCODE_RETURN); // OK
    EXPECT_FALSE(prompt_shown());

    ASSERT_NO_FATAL_FAILURE(open_controls());
    frames(2);
    key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    EXPECT_FALSE(quorixui::is_context_shown(quorixui::config::get_modal_context()));
    std::ifstream in(kept, std::ios::binary);
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of over 9 MB on a
    // failure.
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == large) << "the kept copy is as it was";
}

} // namespace

// A lost device (or another fatal renderer error) shows the runtime's error box and ends through
// its fatal exit, which names the renderer's place.
TEST(RendererWiring, AFatalRendererErrorShowsTheErrorBoxAndEndsThroughTheRuntimesExit) {
    // The error ends its process, so it is raised in a child, and the parent reads the exit status
    // and the error output. The hooks set inside stay in the child and do not reach other tests.
    const quorix_testing::ChildResult result = quorix_testing::run_in_child([] {
        ErrorCallbackTable errors;
        errors.show_error_message_box = [](const char* text) { std::fprintf(stderr, "box: %s\n", text); };
        guestos::set_error_callbacks(&errors);
        static const std::vector<quorix::GameEntry> games;
        install_ui_hooks(games);
        // The second argument is the exit status checked below; the file, the line number and the
        // function name return in the last line of the output.
        Prism::fatalError("The graphics device stopped working", 1, "render_worker.cpp", 52, "waitForGpu");
    });
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_status, 1);
    // The whole output is compared, so the order counts too: the message, then the box, then the
    // exit line, with nothing in between.
    EXPECT_EQ(result.err, "The graphics device stopped working\n"
                          "box: The graphics device stopped working\n"
                          "Exiting with exit status '1'. Function waitForGpu, at file render_worker.cpp:52\n");
}

// Records the replacement packs the renderer context hands to the application.
struct PackLog {
    std::vector<std::vector<ReplacementPackLocation>> loads; // an empty entry: cleared
    int tasks = 0;
};
// Points to the log of the running TexturePackTest and is null outside one. The factory is a plain
// function that gets no fixture, so the fake application finds its log through this pointer and
// must not be used after TearDown.
PackLog* pack_log = nullptr;

// Answers the renderer context with fixed values and does no drawing. Only display lists and the
// loading or clearing of replacement packs leave a trace, in the log behind pack_log.
class FakeApplication final : public PrismApplication {
public:
    Prism::UserConfiguration& user_config() override { return user; }
    Prism::EnhancementConfiguration& enhancement_config() override { return enhancement; }
    void set_developer_mode(bool) override {}
    std::uint32_t setup(std::uint32_t) override { return 0; }
    std::int32_t resolved_graphics_api() const override { return 1; }
    void end() override {}
    void set_full_screen(bool) override {}
    void update_user_config(bool) override {}
    void update_multisampling() override {}
    void update_enhancement_config() override {}
    void update_screen() override {}
    void set_placeholder_shown(bool) override {}
    std::uint32_t display_refresh_rate() const override { return 60; }
    std::uint32_t swap_chain_height() const override { return 960; }
    bool sample_positions_supported() const override { return false; }
    std::uint32_t sample_counts_supported(std::uint32_t) const override { return 1; }
    void reset_rsp() override {}
    void load_ucode_gbi(std::uint32_t, std::uint32_t, bool) override {}
    void process_display_lists(std::uint8_t*, std::uint32_t, std::uint32_t, bool) override { ++pack_log->tasks; }
    void begin_profiling() override {}
    double end_profiling() override { return 0; }
    void full_sync() override {}
    void set_color_image(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void set_other_mode(std::uint32_t, std::uint32_t) override {}
    void fill_rect(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void load_replacement_directories(const std::vector<ReplacementPackLocation>& packs) override {
        pack_log->loads.push_back(packs);
    }
    // A clear goes into the same list as the loads, as an empty entry, so that the list keeps the
    // order of both.
    void clear_replacement_directories() override { pack_log->loads.emplace_back(); }

    Prism::UserConfiguration user;
    Prism::EnhancementConfiguration enhancement;
};

std::unique_ptr<PrismApplication> make_fake(const quorixui::renderer::PrismApplicationCore&,
                                            const quorixui::renderer::PrismApplicationConfiguration&) {
    return std::make_unique<FakeApplication>();
}

class TexturePackTest : public WiringTest {
protected:
    void SetUp() override {
        WiringTest::SetUp();
        pack_log = &log;
        mods = data / "mods";
        fs::create_directories(mods);
        quorixui::config::create_graphics_tab("Graphics"); // the context reports MSAA support to it
    }
    // The factory and the lookup go back to their defaults for later tests, and the mod context is
    // shut down before the log pointer is cleared, so that anything this still sets off finds a
    // log.
    void TearDown() override {
        quorixui::renderer::set_prism_application_factory(nullptr);
        quorixui::renderer::set_mod_path_lookup({});
        quorix::mods::shutdown_mod_context();
        pack_log = nullptr;
        WiringTest::TearDown();
    }
    PackLog log;
    fs::path mods;
};

TEST_F(TexturePackTest, ASecondRegistrationIsRefusedAndAddsNoContentType) {
    quorix::mods::ModContextOptions options;
    // The context is local to this test and leaves no background thread running.
    options.start_save_thread = false;
    quorix::mods::ModContext context(std::move(options));
    // Counted beforehand, so the test does not depend on how many content types a new context
    // brings along.
    const std::size_t types = context.content_types().size();
    ASSERT_TRUE(register_texture_pack_mods(context));
    EXPECT_EQ(context.content_types().size(), types + 1);
    EXPECT_EQ(context.content_types().back().content_filename, "prism.json");
    EXPECT_TRUE(context.content_types().back().allow_runtime_toggle);
    // The container is registered as "prz" but found under ".prz", with the dot. This is an ASSERT
    // because at() below throws when the entry is missing.
    ASSERT_TRUE(context.container_types().contains(".prz"));
    EXPECT_FALSE(context.container_types().at(".prz").requires_manifest);
    // The container is looked for before anything is registered, so the refused call returns early
    // and the number of types stays at types + 1.
    EXPECT_FALSE(register_texture_pack_mods(context));
    EXPECT_EQ(context.content_types().size(), types + 1);
}

TEST_F(TexturePackTest, AScannedPackWithoutManifestIsLoadedByTheRendererWhenEnabledAndDroppedWhenDisabled) {
    archive_testing::ZipWriter().add("prism.json", "{}").write_to(mods / "hd.prz");
    // The same file under another extension is no texture pack.
    archive_testing::ZipWriter().add("prism.json", "{}").write_to(mods / "other.zip");

    static const std::vector<quorix::GameEntry> games;
    install_ui_hooks(games); // the mod-path lookup of the running program
    quorixui::renderer::set_prism_application_factory(&make_fake);
    // Only the address of this byte is used: it shows that the context recorded the base it was
    // given.
    std::uint8_t rdram_marker = 0;
    std::unique_ptr<guestos::renderer::RendererContext> renderer =
        create_render_context(&rdram_marker, WindowHandle{nullptr, 0}, false);
    ASSERT_TRUE(renderer->is_ready());
    EXPECT_EQ(recorded_rdram_base(), &rdram_marker);

    quorix::mods::with_mod_context([&](quorix::mods::ModContext& context) {
        ASSERT_TRUE(register_texture_pack_mods(context));
        // The scan reports no errors and opens one mod, so other.zip is passed over silently and
        // not counted as a broken package. Without a manifest the pack takes its id from the file
        // name: hd.prz becomes "hd".
        EXPECT_TRUE(context.scan_mods_folder(mods).empty());
        ASSERT_EQ(context.num_opened_mods(), 1u);
        quorix::mods::ModHandle& pack = context.mod_at(0);
        EXPECT_EQ(pack.manifest.id, "hd");
        // Game start loads the enabled mods, which runs the content type's enable.
        std::string error;
        EXPECT_EQ(context.load_mod(pack, error), quorix::mods::ModLoadError::Good);
    });

    const OSTask task{};
    // Enabling only posted an action; the pack reaches the application with this task. The path
    // then comes from the lookup, which turns the id "hd" back into the package file.
    renderer->run_graphics_task(task);
    ASSERT_EQ(log.loads.size(), 1u);
    ASSERT_EQ(log.loads[0].size(), 1u);
    EXPECT_EQ(log.loads[0][0].path, mods / "hd.prz");
    renderer->run_graphics_task(task);
    EXPECT_EQ(log.loads.size(), 1u) << "no action, no reload";

    quorix::mods::with_mod_context([&](quorix::mods::ModContext& context) {
        const quorix::mods::ModHandle& pack = context.mod_at(0);
        ASSERT_EQ(pack.content_type_ids.size(), 1u);
        // Calls the content type's own disable function directly, found through the type id stored
        // on the mod; like enabling, it only posts an action for the next task.
        context.content_types()[pack.content_type_ids[0]].on_disabled(context, context.mod_at(0));
    });
    renderer->run_graphics_task(task);
    ASSERT_EQ(log.loads.size(), 2u);
    EXPECT_TRUE(log.loads[1].empty()) << "the last pack off clears the replacements";
    // Each of the three tasks was also drawn, so applying packs does not take the place of a
    // task's display list.
    EXPECT_EQ(log.tasks, 3);
}

} // namespace
