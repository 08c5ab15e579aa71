// Fixture of the launcher tests: the real UI state and frame loop on a renderer that records registered
// images, the config modal with blank pages, a temporary data folder with a mods folder, a synthetic game
// registered under a fresh id per test, a scripted ROM dialog, a recording message box and recorded
// runtime calls. The launcher is built by the test, after it chose a set-up.
#pragma once

#include "archive_testing/zip_writer.h"

#include "quorixui/config_registry.h"
#include "quorixui/config_tabs.h"
#include "quorixui/game_mode_menu.h"
#include "quorixui/graphics_tab.h"
#include "quorixui/launcher_menu.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/program_config.h"
#include "quorixui/prompt.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"
#include "trellis_testing/recording_render_interface.h"

#include "guestos/renderer_context.h"
#include "quorix/game_registry.h"
#include "quorix/mods/facades.h"
#include "quorix/paths.h"
#include "quorix_testing/fake_clock.h"
#include "quorix_testing/rom_builder.h"
#include "quorixinput/controllers.h"
#include "quorixinput/input_state.h"
#include "quorixinput/profiles.h"
#include "trellis/trellis.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorixui_launcher_test {

namespace fs = std::filesystem;

// Draws nothing: start and end are empty, so frames run without a graphics device. What stays
// observable is the list of queued images, plus whatever the trellis recorder notes.
class ImageRecordingRenderer final : public quorixui::UiRenderer {
public:
    trellis::RenderInterface* get_render_interface() override { return &recorder; }
    void start(facet::RenderCommandList*, int, int) override {}
    void end(facet::RenderCommandList*, facet::RenderFramebuffer*) override {}
    // Copies the bytes, so an entry outlives the caller's buffer. Entries keep queue order, and a
    // source queued twice appears twice.
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        images.emplace_back(source, bytes);
    }
    trellis_test::RecordingRenderInterface recorder;
    std::vector<std::pair<std::string, std::vector<char>>> images;
};

// The static inside an inline function gives all translation units one shared pointer. It does not
// own the renderer, is null until make_renderer has run, and may be used only while the UI still
// holds that renderer.
inline ImageRecordingRenderer*& current_renderer() {
    static ImageRecordingRenderer* r = nullptr;
    return r;
}

// Takes the raw pointer before ownership moves to the caller, which is how a test can still reach
// the recorded images. Both arguments are ignored, so init_ui can be given null for them.
inline std::unique_ptr<quorixui::UiRenderer> make_renderer(facet::RenderInterface*, facet::RenderDevice*) {
    auto r = std::make_unique<ImageRecordingRenderer>();
    current_renderer() = r.get();
    return r;
}

// An unset `next` is the answer of a dialog closed without a choice. A path put there is returned
// on each call until the test changes it.
class ScriptedDialog final : public quorixui::FileDialog {
public:
    std::optional<fs::path> open_file() override { return next; }
    std::optional<fs::path> next;
};

// Keeps the message texts in order and drops the first argument of show_error.
class RecordingBox final : public quorixui::MessageBoxPresenter {
public:
    void show_error(const std::string&, const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

constexpr const char* header_name = "SYNTHETIC LAUNCHER";

// Built once and shared by reference. The registered hash and the file written by store_valid_rom
// both come from this image, so changing its contents keeps the two in step.
inline const quorix_testing::RomBuilder& synthetic_rom() {
    static const quorix_testing::RomBuilder rom = [] {
        quorix_testing::RomBuilder b(0x2000);
        b.set_header_name(header_name);
        b.put_words(0x1000, {0x27BDFFE8u, 0xAFBF0014u, 0x03E00008u});
        return b;
    }();
    return rom;
}

// Values are pasted in without JSON escaping, so id and name must not contain quotes or
// backslashes. The game id must equal the mod_game_id set in SetUp for the mod to belong to the
// test game.
inline std::string manifest(const std::string& id, const std::string& name, bool game_mode) {
    return R"({"game_id":"tvn2","id":")" + id + R"(","display_name":")" + name +
           R"(","version":"1.0.0","authors":["A"],"minimum_quorix_version":"0.1.0","custom_gamemode":)" +
           (game_mode ? "true" : "false") + "}";
}

class LauncherTest : public ::testing::Test {
protected:
    // Order matters: the data folder precedes the mod folders and game, the hooks and renderer
    // factory precede init_ui, and the tabs are created before finalize and init_modal. The
    // launcher itself is left to build().
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs this writable string;
        // afterwards `pattern` holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "quorix_launcher_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        data = root / "data";
        fs::create_directories(data);
        quorix::set_config_path(data);
        quorix::set_project_version({1, 2, 3, "-beta"});
        quorix::mods::register_mod_game_id("tvn2");
        quorix::mods::prepare_mod_folders();
        quorixui::programconfig::set_program_name("Launcher Test");

        // The counter outlives each fixture, giving test.launcher.0, then test.launcher.1 and so
        // on. TearDown does not unregister the game, so a fixed id would meet the earlier entry
        // again.
        static int counter = 0;
        game.game_id = "test.launcher." + std::to_string(counter++);
        game.mod_game_id = "tvn2";
        game.display_name = "Torvane 2";
        game.internal_name = header_name;
        game.rom_hash = XXH3_64bits(synthetic_rom().big_endian().data(), synthetic_rom().size());
        game.save_type = 3;
        game.thumbnail = quorixui::game_thumbnail_png();
        ASSERT_TRUE(quorix::register_game(game));

        quorixui::LauncherRuntimeHooks runtime;
        // Records the start and raises game_started; the UI sees that only when the next frame()
        // copies it to the static flag.
        runtime.start_game = [this](const std::string& id, const std::string& mode) {
            starts.emplace_back(id, mode);
            game_started = true;
        };
        runtime.quit_game = [this] { ++quits; };
        runtime.first_game = [this]() -> const quorix::GameEntry* { return &game; };
        quorixui::set_launcher_runtime_hooks(runtime);
        quorixui::set_file_dialog(&dialog);
        quorixui::set_message_box_presenter(&box);

        quorixinput::reset_input_state();
        quorixinput::load_input_profiles("/nonexistent/controls.json");
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::set_ui_renderer_factory(&make_renderer);
        quorixui::UiFrontendHooks hooks;
        hooks.init_prompt_context = &quorixui::init_prompt_context;
        hooks.get_launcher_context_id = &quorixui::get_launcher_context_id;
        hooks.run_launcher_update_callback = &quorixui::run_launcher_update_callback;
        // The lambda captures nothing, so it reads the class-wide flag instead of the game_started
        // member.
        hooks.is_game_started = [] { return started_flag(); };
        quorixui::set_frontend_hooks(hooks);
        // Static, so it may still be true from the previous test, while game_started begins as
        // false with each fixture.
        started_flag() = false;
        quorixui::init_ui(nullptr, nullptr);
        trellis::LoadFontFace(QUORIXUI_TEST_FONT, false, "Inter Variable");

        // The program's tabs on blank pages: these tests are about which tab the entries select.
        quorixui::config::reset_config_registry();
        quorixui::config::set_config_page_builders(
            {[](quorixui::ContextId, quorixui::Element*, quorix::config::Config&, bool) {},
             [](quorixui::ContextId, quorixui::Element*) {}});
        quorixui::config::create_general_tab({true, false, false}, "General");
        quorixui::config::create_graphics_tab("Graphics");
        quorixui::config::create_controls_tab("Controls");
        quorixui::config::create_sound_tab("Sound");
        quorixui::config::finalize();
        quorixui::config::init_modal();
    }

    // The dialog thread is stopped before the remaining UI tasks run, and both happen while the UI
    // and this fixture still exist. The dialog and message box are members, so their global
    // pointers are cleared here, before the members are destroyed.
    void TearDown() override {
        quorixui::try_close_current_context();
        quorixui::stop_dialog_thread();
        quorixui::run_ui_tasks();
        quorixui::shutdown_ui();
        quorixui::reset_launcher_state();
        quorixui::set_frontend_hooks({});
        quorixui::set_ui_renderer_factory(nullptr);
        quorixui::set_file_dialog(nullptr);
        quorixui::set_message_box_presenter(nullptr);
        quorixui::config::set_config_page_builders({});
        quorixui::config::reset_config_registry();
        quorixui::config::reset_general_tab_state();
        quorixui::config::reset_graphics_tab_state();
        guestos::renderer::set_graphics_config(guestos::renderer::GraphicsConfig{});
        quorixinput::reset_input_state();
        quorix::mods::shutdown_mod_context();
        quorix::set_config_path({});
        quorixui::set_current_mod_game_id("");
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    static bool& started_flag() {
        static bool flag = false;
        return flag;
    }

    // Builds the launcher with `setup` registered (empty: the default set-up) and draws one frame.
    quorixui::LauncherMenu* build(quorixui::LauncherCallback setup = {}) {
        quorixui::register_launcher_init_callback(std::move(setup));
        quorixui::init_launcher_menu();
        frame();
        return quorixui::get_launcher_menu();
    }
    // One frame of the real loop: UI tasks, input, updates of the shown contexts, layout.
    void frame() {
        // The only place where the member reaches the hook, so a test can set game_started back to
        // false and have the next frame act on it.
        started_flag() = game_started;
        quorixui::draw_ui(nullptr, nullptr);
    }
    // Runs `fn` with the launcher context open, as the launcher's event handling does.
    template <typename Fn> void in_launcher(Fn&& fn) {
        // `fn` must return normally, because close() is a plain call after it. click() and
        // focused() already open the context, so they need no wrapping.
        quorixui::ContextId context = quorixui::get_launcher_context_id();
        context.open();
        fn();
        context.close();
    }
    void click(quorixui::Element* element) {
        in_launcher([&] { element->dispatch_event({quorixui::EventType::Click, quorixui::EventClick{0, 0}}); });
    }
    // Presses the entry and lets a ROM dialog it opened call back.
    void press_and_settle(quorixui::Element* element) {
        click(element);
        // Stopping the thread comes before the frames, so that what the dialog handed to the UI is
        // run by them.
        quorixui::stop_dialog_thread();
        frame();
        frame();
    }
    quorixui::GameOptionsMenu* column() { return quorixui::get_launcher_menu()->get_game_options_menu(); }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        for (quorixui::GameOption* option : column()->get_options())
            out.push_back(option->get_label());
        return out;
    }
    quorixui::Element* focused() {
        quorixui::Element* out = nullptr;
        in_launcher([&] { out = quorixui::get_launcher_context_id().get_focused_element(); });
        return out;
    }
    // Uses EXPECT because the ASSERT macros cannot be used in a function that returns a value.
    fs::path write_rom(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = root / name;
        EXPECT_TRUE(quorix_testing::RomBuilder::write_file(path.string(), bytes));
        return path;
    }
    // A valid ROM stored as start-up finds it.
    void store_valid_rom() {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_EQ(quorix::select_rom(write_rom("stored.z64", synthetic_rom().big_endian()), game.game_id),
                  quorix::RomCheckResult::Good);
        quorix::check_registered_roms();
        ASSERT_TRUE(quorix::is_rom_valid(game.game_id));
    }
    // The archive is named after the id, so installing the same id again replaces the file and its
    // enabled state. The thumbnail bytes are no real image, which suffices as the renderer only
    // records them.
    void install_mod(const std::string& id, const std::string& name, bool game_mode, bool enabled,
                     bool thumbnail = false) {
        archive_testing::ZipWriter zip;
        zip.add("mod.json", manifest(id, name, game_mode));
        if (thumbnail)
            zip.add("thumb.png", "not really a png");
        zip.write_to(data / "mods" / (id + ".nqm"));
        enabled_mods[id] = enabled;
        // A scan may bring back the enabled state of mods found earlier: set them all again.
        quorix::mods::scan_mods();
        // For example, installing m1 enabled and then m2 disabled makes the second call set m1 on
        // again and m2 off.
        for (const auto& [mod, on] : enabled_mods)
            quorix::mods::enable_mod(mod, on);
    }
    // Needs a renderer, so call it only after SetUp has run init_ui.
    std::vector<std::string> image_sources() const {
        std::vector<std::string> out;
        for (const auto& [source, bytes] : current_renderer()->images)
            out.push_back(source);
        return out;
    }

    fs::path root, data;
    quorix::GameEntry game;
    ScriptedDialog dialog;
    RecordingBox box;
    std::vector<std::pair<std::string, std::string>> starts;
    std::map<std::string, bool> enabled_mods;
    int quits = 0;
    bool game_started = false;
    // Must stay declared before clock_scope, which refers to it: members are built in this order
    // and destroyed in reverse.
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock clock_scope{clock};
};

} // namespace quorixui_launcher_test
