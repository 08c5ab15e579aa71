// The gfx thread's batch handling and its start-up hand-shake with init_events.
#include "event_test_support.h"

#include "guestos/callbacks.h"
#include "guestos/errors.h"
#include "guestos/renderer_context.h"
#include "guestos/runtime_exit.h"
#include "quorix_testing/fake_callbacks.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace event_tests;
using quorix_testing::FakeRendererContext;

// The origin goes into register 1, where the test reads it back to tell one update from another.
guestos::ScreenUpdateAction screen_update(std::uint32_t origin) {
    guestos::ScreenUpdateAction u;
    u.vi_regs[1] = origin;
    return u;
}

// Type 1 marks a graphics task; the data pointer lets a test recognise the task in the renderer's
// log.
guestos::SpTaskAction graphics_task(std::uint32_t data_ptr) {
    guestos::SpTaskAction a{};
    a.task.type = 1;
    a.task.data_ptr = data_ptr;
    return a;
}

// Feeds batches straight to the action handler on the test thread. No gfx thread runs, so the
// results can be checked as soon as handle_batch returns.
class GfxBatchTest : public EventTest {
protected:
    FakeRendererContext renderer;
    // Returns a copy made under the log's lock, so the caller can compare it without holding the
    // lock.
    std::vector<std::string> calls() {
        std::lock_guard lock(renderer.calls()->mutex);
        return renderer.calls()->names;
    }
};

TEST_F(GfxBatchTest, OnlyTheLastScreenUpdateOfABatchIsPresentedAndTasksKeepTheirOrder) {
    const std::uint32_t q = make_queue(0);
    guestos::set_os_event_message(4, q, 0x44);
    guestos::set_os_event_message(9, q, 0x99);
    guestos::GfxActionHandler handler(renderer, {});
    // Updates 1 and 2 are passed over because update 3 follows in the same batch, even though a
    // task lies between them. What remains is the task and then a single present with origin 3.
    handler.handle_batch({screen_update(1), screen_update(2), graphics_task(0x80400000u), screen_update(3)});
    EXPECT_EQ(calls(), (std::vector<std::string>{"run_graphics_task", "present_screen"}));
    EXPECT_EQ((*guestos::get_last_screen_update())[1], 3u);
    ASSERT_EQ(renderer.calls()->tasks.size(), 1u);
    EXPECT_EQ(renderer.calls()->tasks[0].data_ptr, 0x80400000u);
    EXPECT_EQ(take_messages(0), (std::vector<std::uint32_t>{0x44, 0x99})); // SP before DP
    EXPECT_EQ(guestos::dp_completion_count(), 1u);
}

TEST_F(GfxBatchTest, PlaceholderWorkloadsGetTheirFramebuffer) {
    guestos::GfxActionHandler handler(renderer, {});
    handler.handle_batch({guestos::DummyWorkloadAction{0x80700000u}, guestos::DummyWorkloadAction{0x80725800u}});
    EXPECT_EQ(renderer.calls()->placeholder_framebuffers, (std::vector<std::uint32_t>{0x80700000u, 0x80725800u}));
}

// Lets a test choose whether the renderer takes a new configuration, and change that answer
// between two batches.
class RefusingRenderer : public FakeRendererContext {
public:
    bool accept = false;
    bool apply_config(const guestos::renderer::GraphicsConfig&, const guestos::renderer::GraphicsConfig&) override {
        return accept;
    }
};

TEST_F(GfxBatchTest, ARefusedConfigLeavesTheAppliedCopyUnchanged) {
    guestos::renderer::GraphicsConfig older;
    older.msaa_option = 1;
    guestos::renderer::GraphicsConfig newer;
    newer.msaa_option = 4;
    guestos::renderer::set_graphics_config(newer);
    RefusingRenderer refusing;
    // The handler starts with 1 as the applied value while the current configuration already asks
    // for 4, so there is a change to apply.
    guestos::GfxActionHandler handler(refusing, older);
    handler.handle_batch({guestos::UpdateConfigAction{}});
    // The applied copy must say what the renderer really uses. After the refusal that is still 1,
    // and the second update action, now accepted, moves it to 4.
    EXPECT_EQ(handler.applied_config().msaa_option, 1u);
    refusing.accept = true;
    handler.handle_batch({guestos::UpdateConfigAction{}});
    EXPECT_EQ(handler.applied_config().msaa_option, 4u);
    // The configuration is global and outlives the handler, so the defaults are put back for later
    // tests.
    guestos::renderer::set_graphics_config({});
}

TEST_F(GfxBatchTest, AConfigChangePostsAnUpdateActionOnceTheEventsAreInstalled) {
    // This hook is the only link between the two sides: setting a configuration calls the
    // listener, and the listener posts the action.
    guestos::renderer::set_config_change_listener(&guestos::post_update_config_action);
    guestos::renderer::set_graphics_config({});
    const auto actions = take_actions();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<guestos::UpdateConfigAction>(actions[0]));
    guestos::renderer::set_config_change_listener(nullptr);
}

// Runs the real start through init_events, with its threads, using fake renderer and error
// callbacks. Each test picks the renderer by setting the factory in the callback log before it
// starts.
class GfxStartTest : public EventTest {
protected:
    void SetUp() override {
        EventTest::SetUp();
        const RendererCallbackTable renderer = quorix_testing::fake_renderer_callbacks();
        guestos::renderer::set_renderer_callbacks(&renderer);
        const ErrorCallbackTable errors = quorix_testing::fake_error_callbacks();
        guestos::set_error_callbacks(&errors);
    }
    // The order matters: the exit request and the shutdown signal let the threads finish, the join
    // waits for them, and only then is the request cleared and the guest memory fixture torn down.
    // Tests that have already joined come through here again, so joining twice must do no harm.
    void TearDown() override {
        guestos::request_exit();
        guestos::signal_renderer_shutdown();
        guestos::join_event_threads();
        guestos::clear_exit_request();
        EventTest::TearDown();
    }
    // Starts with a renderer that fails with `code`; returns the shown error texts.
    std::vector<std::string> start_failing(std::uint32_t code) {
        // Must be set before init_events, which is what leads to the factory being called. The
        // renderer it makes exists but is not ready and carries the error code.
        quorix_testing::callback_log().renderer_factory = [code] {
            auto r = std::make_unique<FakeRendererContext>();
            r->ready = false;
            r->error_code = code;
            r->api = guestos::renderer::GraphicsApiVulkan;
            return r;
        };
        EXPECT_THROW(
            {
                try {
                    guestos::init_events(rdram, WindowHandle{});
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "Failed to initialize the renderer");
                    // Thrown again after its text was checked, because EXPECT_THROW has to see the
                    // exception leave the block.
                    throw;
                }
            },
            std::runtime_error);
        // The threads of the failed start must be gone before the next case starts new ones and
        // before the log is read.
        guestos::join_event_threads();
        return quorix_testing::callback_log().error_texts;
    }
};

TEST_F(GfxStartTest, RendererSetUpFailuresShowTheirMessageAndThrowOnTheStartingThread) {
    const std::string prefix = "An error has been encountered on startup: ";
    const std::string hint = "\nPlease make sure your GPU drivers and your OS are up to date.";
    struct Case {
        std::uint32_t code;
        std::string text;
    } cases[] = {
        {1, "Failed to load dynamic libraries. Make sure the DLLs are next to the quorix executable."},
        {2, "Vulkan is not supported on this platform. Please select a different graphics API."},
        {3, "Unable to initialize Vulkan." + hint},
        {4, "Unable to find compatible graphics device." + hint},
    };
    for (const Case& c : cases) {
        // Without the reset the texts of earlier cases would pile up, and the check for exactly
        // one would fail from the second case on.
        quorix_testing::reset_callback_log();
        const auto texts = start_failing(c.code);
        ASSERT_EQ(texts.size(), 1u) << c.code;
        EXPECT_EQ(texts[0], prefix + c.text) << c.code;
    }
    quorix_testing::reset_callback_log();
    EXPECT_TRUE(start_failing(9).empty()); // no message, still an exception
}

TEST_F(GfxStartTest, AnExceptionFromTheRendererEndsTheStartWithItsText) {
    // The return type is spelled out because a lambda that only throws would be deduced to return
    // void, which doesn't fit the factory.
    quorix_testing::callback_log().renderer_factory = []() -> std::unique_ptr<guestos::renderer::RendererContext> {
        throw std::runtime_error("no Vulkan device");
    };
    EXPECT_THROW(guestos::init_events(rdram, WindowHandle{}), std::runtime_error);
    guestos::join_event_threads();
    const auto texts = quorix_testing::callback_log().error_texts;
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("no Vulkan device"), std::string::npos) << texts[0];
}

TEST_F(GfxStartTest, AReadyRendererRunsTheInitHooksAndIsStoppedAtShutdown) {
    const EventCallbackTable events = quorix_testing::fake_event_callbacks();
    guestos::set_event_callbacks(&events);
    // Static so that the hook, a plain function pointer, can reach it. It is set to zero below
    // because it keeps its value if the test is repeated in one process.
    static std::atomic<int> rsp_inits{0};
    rsp_inits = 0;
    RspRuntimeCallbacks rsp;
    rsp.init = [] { ++rsp_inits; };
    set_rsp_runtime_callbacks(&rsp);
    // The log is shared with the renderer, so it is still there to be read after the renderer
    // itself has been destroyed.
    auto calls = std::make_shared<FakeRendererContext::Calls>();
    quorix_testing::callback_log().renderer_factory = [calls] { return std::make_unique<FakeRendererContext>(calls); };

    guestos::request_exit(); // the loop ends at once; the VI thread ends at its start
    // Returns normally although the exit was already requested: the renderer is set up first, and
    // both init hooks have run once by then.
    guestos::init_events(rdram, WindowHandle{});
    EXPECT_EQ(quorix_testing::callback_log().gfx_init_callbacks.load(), 1);
    EXPECT_EQ(rsp_inits.load(), 1);
    guestos::signal_renderer_shutdown();
    guestos::join_event_threads();
    // Checked after the join, when the renderer's thread is finished; "stop" must be the last call
    // the renderer received.
    EXPECT_TRUE(calls->destroyed.load());
    std::lock_guard lock(calls->mutex);
    EXPECT_EQ(calls->names.back(), "stop");
}

} // namespace
