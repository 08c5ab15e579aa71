// Test fixture: a started engine with a 1280 x 960 context, the colour parser and base styles, and one
// fresh UI context whose document is shown. Contexts are torn down before the engine stops.
#pragma once

#include "quorixui/ui_context.h"
#include "trellis_testing/recording_render_interface.h"

#include "trellis/trellis.h"

#include <gtest/gtest.h>

namespace quorixui_test {

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(trellis::Initialise());
        trellis::SetRenderInterface(&ri);
        ASSERT_TRUE(trellis::LoadFontFace(QUORIXUI_TEST_FONT, false, "Inter Variable"));
        engine = trellis::CreateContext("main", {1280, 960});
        quorixui::set_engine_context(engine);
        quorixui::register_primary_font("InterVariable.ttf", "Inter Variable");
        quorixui::register_color_parser();
        quorixui::load_base_styles("quorix.rcss");
        context = quorixui::create_context();
        context.get_document()->Show();
        context.open();
    }
    void TearDown() override {
        quorixui::try_close_current_context();
        quorixui::destroy_all_contexts();
        quorixui::set_engine_context(nullptr);
        trellis::Shutdown();
    }
    // Runs one frame: queued updates and texts, then style and layout.
    void frame() {
        context.process_updates();
        engine->Update();
    }
    quorixui::Document* root() { return context.get_root_element(); }

    trellis_test::RecordingRenderInterface ri;
    trellis::Context* engine = nullptr;
    quorixui::ContextId context;
};

} // namespace quorixui_test
