// Test fixture: a started engine with the Debian font, a 1280 x 960 context at a dp ratio of 960/1080,
// one shown document and a recording render interface.
#pragma once

#include "trellis/trellis.h"
#include "trellis_testing/recording_render_interface.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace trellis_test {

// Gives each test a freshly started engine with a context, a shown document and a recorder for its
// draws, and shuts the engine down afterwards. Tests set a style sheet, build elements through
// markup or add(), then call update() for layout or render() to look at the draws.
class TrellisTest : public ::testing::Test {
protected:
    // About 0.889, so 20dp comes to roughly 17.78 pixels.
    static constexpr float dp = 960.0f / 1080.0f;

    void SetUp() override {
        // A failed ASSERT leaves SetUp at once, so the later steps do not run on a half-started
        // engine.
        ASSERT_TRUE(trellis::Initialise());
        trellis::SetRenderInterface(&ri);
        ASSERT_TRUE(trellis::LoadFontFace(TRELLIS_TEST_FONT, false, "Inter Variable"));
        context = trellis::CreateContext("main", {1280, 960});
        ASSERT_NE(context, nullptr);
        context->SetDensityIndependentPixelRatio(dp);
        document = context->CreateDocument();
        document->Show();
    }
    void TearDown() override { trellis::Shutdown(); }

    void sheet(std::string_view text) {
        document->SetStyleSheetContainer(trellis::parse_style_sheet(text, "test.rcss"));
    }

    // Appends an element with the given "name: value" properties.
    trellis::Element* add(trellis::Element* parent, const std::string& tag,
                          std::initializer_list<std::pair<const char*, const char*>> properties = {}) {
        trellis::Element* e = parent->AppendChild(document->CreateElement(tag));
        // A refused property is reported with its name and value, and the remaining ones are still
        // set.
        for (const auto& [name, value] : properties)
            EXPECT_TRUE(e->SetProperty(name, value)) << name << ": " << value;
        return e;
    }
    void update() { context->Update(); }
    void render() {
        // Clearing first makes draws hold the latest frame only.
        ri.draws.clear();
        context->Update();
        context->Render();
    }

    // A member, so it outlives Shutdown(): the test framework runs TearDown before it destroys the
    // fixture.
    RecordingRenderInterface ri;
    trellis::Context* context = nullptr;
    trellis::ElementDocument* document = nullptr;
};

// Put in front of a test's own rules. It names the family under which SetUp loaded the font.
inline constexpr const char* body_rule = "body { width: 100%; height: 100%; font-family: \"Inter Variable\"; "
                                         "font-size: 20dp; line-height: 20dp; color: #f2f2f2; }\n"
                                         "div { display: block; }\n";

} // namespace trellis_test
