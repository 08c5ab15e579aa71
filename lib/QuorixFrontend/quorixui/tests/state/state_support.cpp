// Test support for the UI state: the fake hooks, the recording renderer factory and the fixture.
#include "state_support.h"

#include "quorixinput/input_state.h"
#include "trellis/trellis.h"

#include <memory>

namespace quorixui_state_test {
namespace {

// Observes only: the renderer belongs to whoever called the factory. The pointer is replaced by
// the next init_ui, so use it only while that UI is running.
RecordingUiRenderer* last_renderer = nullptr;
// Kept outside the fixture's members so that SetUp can install the clock and TearDown can remove
// it at a chosen point.
std::unique_ptr<quorix_testing::ScopedClock> scoped_clock;

std::unique_ptr<quorixui::UiRenderer> make_recording(facet::RenderInterface*, facet::RenderDevice*) {
    auto r = std::make_unique<RecordingUiRenderer>();
    last_renderer = r.get();
    return r;
}

// The hooks capture nothing and go through frontend() on each call, so a flag changed in the
// middle of a test is seen the next time the UI asks.
quorixui::UiFrontendHooks fake_hooks() {
    quorixui::UiFrontendHooks h;
    h.init_launcher_menu = [] {
        frontend().init_order.push_back("launcher");
        frontend().launcher = quorixui::create_context();
    };
    h.init_prompt_context = [] { frontend().init_order.push_back("prompt"); };
    h.init_assign_players_modal = [] { frontend().init_order.push_back("assign"); };
    h.init_config_modal = [] {
        frontend().init_order.push_back("config");
        frontend().config_modal = quorixui::create_context();
    };
    h.get_launcher_context_id = [] { return frontend().launcher; };
    h.run_launcher_update_callback = [] { ++frontend().launcher_updates; };
    h.get_config_modal_context = [] { return frontend().config_modal; };
    h.open_config_modal = [] { ++frontend().config_opens; };
    h.debug_mode = [] { return frontend().debug_mode.load(); };
    h.is_game_started = [] { return frontend().game_started.load(); };
    return h;
}

} // namespace

RecordingUiRenderer* renderer() {
    return last_renderer;
}

FakeFrontend& frontend() {
    // One object serves all tests in the program, which is why SetUp has to put every field back.
    static FakeFrontend f;
    return f;
}

void UiStateTest::SetUp() {
    // The clock is installed first, so that everything below already runs on fake time.
    scoped_clock = std::make_unique<quorix_testing::ScopedClock>(clock);
    quorixinput::reset_input_state();
    FakeFrontend& f = frontend();
    f.launcher = {};
    f.config_modal = {};
    f.game_started = false;
    f.debug_mode = false;
    f.config_opens = 0;
    f.launcher_updates = 0;
    f.init_order.clear();
    quorixui::set_message_box_presenter(&box);
    quorixui::set_frontend_hooks(fake_hooks());
    quorixui::set_ui_renderer_factory(&make_recording);
    quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
    // Comes last, because it uses the hooks, the factory and the font set above and throws without
    // a primary font.
    quorixui::init_ui(nullptr, nullptr);
}

void UiStateTest::TearDown() {
    // Closes a context that a test left open, for example after a failed ASSERT.
    quorixui::try_close_current_context();
    // The UI ends while the hooks, the presenter and the clock are still in place. The presenter
    // is then taken away because box dies with the fixture.
    quorixui::shutdown_ui();
    quorixui::set_ui_renderer_factory(nullptr);
    quorixui::set_frontend_hooks({});
    quorixui::set_message_box_presenter(nullptr);
    quorixinput::reset_input_state();
    scoped_clock.reset();
}

void UiStateTest::frame(std::uint32_t width, std::uint32_t height) {
    facet_testing::RecordingFramebuffer framebuffer(width, height);
    quorixui::draw_ui(nullptr, &framebuffer);
}

trellis::Context* UiStateTest::engine() {
    return trellis::GetContext("main");
}

} // namespace quorixui_state_test
