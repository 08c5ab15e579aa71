// Test support for the UI state: a recording UI renderer, fake hooks of the later UI parts (a launcher
// and a config modal context, the game start flag, debug mode), a recording message box, and a fixture
// that starts the UI on them with a fake clock.
#pragma once

#include "quorix_testing/fake_clock.h"
#include "quorixui/program_config.h"
#include "quorixui/theme.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "trellis_testing/recording_render_interface.h"

#include "facet_testing/recording_device.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace quorixui_state_test {

class RecordingUiRenderer final : public quorixui::UiRenderer {
public:
    trellis::RenderInterface* get_render_interface() override { return &ri; }
    void start(facet::RenderCommandList*, int width, int height) override {
        ++starts;
        last_width = width;
        last_height = height;
        ri.draws.clear();
    }
    void end(facet::RenderCommandList*, facet::RenderFramebuffer*) override { ++ends; }
    void queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) override {
        images.emplace_back(source, bytes);
    }

    trellis_test::RecordingRenderInterface ri;
    int starts = 0;
    int ends = 0;
    int last_width = 0;
    int last_height = 0;
    std::vector<std::pair<std::string, std::vector<char>>> images;
};

// The renderer the last init_ui made through the test factory.
RecordingUiRenderer* renderer();

class RecordingBox final : public quorixui::MessageBoxPresenter {
public:
    void show_error(const std::string&, const std::string& text) override {
        std::lock_guard lock(mutex);
        shown.push_back(text);
    }
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex);
        return shown;
    }

private:
    std::mutex mutex;
    std::vector<std::string> shown;
};

// State of the fake hooks.
struct FakeFrontend {
    quorixui::ContextId launcher;
    quorixui::ContextId config_modal;
    std::atomic<bool> game_started{false};
    std::atomic<bool> debug_mode{false};
    std::atomic<int> config_opens{0};
    std::atomic<int> launcher_updates{0};
    std::vector<std::string> init_order;
};
FakeFrontend& frontend();

// Starts the UI with the fakes (a 1280 x 960 context; no window) and the fake clock; shuts it down after.
class UiStateTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // One frame into a framebuffer of the given size.
    void frame(std::uint32_t width = 1280, std::uint32_t height = 960);
    trellis::Context* engine();

    quorix_testing::FakeClock clock;
    RecordingBox box;
};

} // namespace quorixui_state_test
