/*
 * Checks how the runtime stores and uses the callback tables the host gives it, and the graphics
 * settings kept beside them. Tables go in through the setters and come back through the getters;
 * calling a slot then leaves a mark in callback_log, which shows that the right function was
 * reached. The tables, the log and the graphics config are shared by the whole process, so each
 * test starts from an empty log and leaves no callbacks behind.
 */
#include "guestos/callbacks.h"
#include "guestos/renderer_context.h"

#include "quorix_testing/child_process.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

namespace {

using namespace quorix_testing;
namespace gr = guestos::renderer;

class Callbacks : public ::testing::Test {
protected:
    void SetUp() override { reset_callback_log(); }
    void TearDown() override { guestos::clear_callbacks(); }
};

TEST_F(Callbacks, SetCallbacksInstallsCopiesOfEveryTable) {
    RspRuntimeCallbacks rsp{[] {}, [](std::uint8_t*, const OSTask*) { return true; }};
    RendererCallbackTable renderer = fake_renderer_callbacks();
    AudioCallbackTable audio = fake_audio_callbacks();
    InputCallbackTable input = fake_input_callbacks();
    EventCallbackTable events = fake_event_callbacks();
    ErrorCallbackTable error = fake_error_callbacks();
    ThreadCallbackTable threads = fake_thread_callbacks();
    guestos::set_callbacks(rsp, renderer, audio, input, events, error, threads);
    // The runtime keeps its own copies.
    audio = {};
    // With these locals emptied, a runtime that had kept pointers to them would show null slots in
    // the checks below.
    input = {};

    EXPECT_EQ(guestos::rsp_runtime_callbacks().init, rsp.init);
    ASSERT_NE(guestos::audio_callbacks().set_frequency, nullptr);
    guestos::audio_callbacks().set_frequency(32000);
    EXPECT_EQ(callback_log().requested_rates, std::vector<std::uint32_t>{32000});
    ASSERT_NE(guestos::input_callbacks().poll_input, nullptr);
    guestos::input_callbacks().poll_input();
    EXPECT_EQ(callback_log().polls, 1);
    guestos::event_callbacks().vi_callback();
    EXPECT_EQ(callback_log().vi_callbacks, 1);
    EXPECT_EQ(guestos::thread_callbacks().get_game_thread_name(0x80012340u), "game");

    std::unique_ptr<gr::RendererContext> ctx;
    gr::create_render_context(ctx, nullptr, WindowHandle{}, false);
    ASSERT_NE(ctx, nullptr);
    EXPECT_TRUE(ctx->is_ready());
}

TEST_F(Callbacks, OnlyTheRendererCreateSlotIsMandatory) {
    EventCallbackTable events = fake_event_callbacks();
    events.gfx_init_callback = nullptr;
    guestos::set_event_callbacks(&events);
    EXPECT_EQ(guestos::event_callbacks().gfx_init_callback, nullptr);

    // A missing create slot ends the process with status 1, so it runs in a child and the parent
    // reads its exit status and error text.
    auto r = run_in_child([] {
        gr::set_renderer_callbacks(nullptr);
        std::unique_ptr<gr::RendererContext> ctx;
        gr::create_render_context(ctx, nullptr, WindowHandle{}, false);
    });
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("[Error] The mandatory render callback `create_render_context` was not registered\n"),
              std::string::npos);
    EXPECT_NE(r.err.find("Function create_render_context, at file "), std::string::npos);
    // The message ends with the source line that reports the error, so moving that code within its
    // file means changing this number.
    EXPECT_NE(r.err.find(":17\n"), std::string::npos);
}

TEST_F(Callbacks, GraphicsApiNamesComeFromTheCallbackOrTheDefaults) {
    struct Case {
        std::uint32_t api;
        const char* name;
    } cases[] = {{0, "Auto"}, {1, "D3D12"}, {2, "Vulkan"}, {3, "Metal"}, {7, "[Unknown graphics API]"}};
    // No renderer table is set yet, so these are the built-in names; 7 matches no known API and
    // gets the placeholder.
    for (const Case& c : cases) {
        EXPECT_EQ(gr::get_graphics_api_name(c.api), c.name);
    }
    RendererCallbackTable renderer = fake_renderer_callbacks();
    renderer.get_graphics_api_name = [](std::uint32_t api) { return "api " + std::to_string(api); };
    gr::set_renderer_callbacks(&renderer);
    // Once set, the callback wins even for a value that has a built-in name, here 2.
    EXPECT_EQ(gr::get_graphics_api_name(2), "api 2");
}

// At namespace scope, so the listener can count without capturing anything.
int config_posts = 0;

TEST_F(Callbacks, EverySetOfTheGraphicsConfigTellsTheListenerEvenWhenUnchanged) {
    config_posts = 0;
    gr::set_config_change_listener([] { ++config_posts; });
    gr::GraphicsConfig config;
    config.api_option = gr::GraphicsApiVulkan;
    config.rr_manual_value = 144;
    gr::set_graphics_config(config);
    // The same values again still count as a set, hence two posts.
    gr::set_graphics_config(config);
    EXPECT_EQ(config_posts, 2);
    const gr::GraphicsConfig copy = gr::get_graphics_config();
    EXPECT_TRUE(copy == config);
    config.msaa_option = 2;
    // Changing config afterwards leaves the copy alone, and msaa_option takes part in the
    // comparison.
    EXPECT_FALSE(copy == config);

    FakeRendererContext renderer;
    // Old and new settings are equal here, so the renderer reports nothing to apply.
    EXPECT_FALSE(renderer.apply_config(copy, gr::get_graphics_config()));
    // The listener goes first, so putting the default config back does not call it.
    gr::set_config_change_listener(nullptr);
    gr::set_graphics_config(gr::GraphicsConfig{});
}

} // namespace
