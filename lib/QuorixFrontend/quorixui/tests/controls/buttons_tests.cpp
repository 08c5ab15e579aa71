// PillButton and BindingButton: the pill's size table and colours, clicks, the "UNKNOWN" icon, the
// recording indicator and its pulse on the injected clock.
#include "controls_fixture.h"

#include "quorixui/binding_button.h"
#include "quorixui/pill_button.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorixui;
using namespace quorixui_test;
using theme::color;

namespace {

// Builds PillButton and BindingButton under the fixture's root and drives them with events passed
// straight to process_event. Results are read in two ways: length() and colour() return what a
// style has recorded, while shown_colour() and shown_float() return what the engine element holds
// once state styles are applied. Animated values depend on the fixture's fake clock, so those
// tests advance it and then run frame() before reading. The BindingButton tests check that label,
// question icon and recording overlay take each other's place.
const Event click{EventType::Click, EventClick{0, 0}};

// Takes the x factor of the first 2D scale in the dot's transform. A missing transform and a
// transform without a scale both read as 1, the unscaled size.
float dot_scale(const BindingButton* b) {
    const auto transform = b->get_recording_dot()->get_transform();
    if (!transform)
        return 1.0f;
    for (const auto& p : transform->primitives) {
        if (const auto* s = std::get_if<trellis::Scale2D>(&p))
            return s->x;
    }
    return 1.0f;
}

// at() throws when no Display is recorded, so this suits elements whose display the control has
// set explicitly.
int display_of(const Element* e) {
    return e->get_property_map().at(P::Display).get_int();
}

} // namespace

TEST_F(ControlsTest, PillButtonSizeTable) {
    struct Case {
        int size;
        float padding, icon;
    };
    // The icon size cannot be derived from the padding: at 72 it equals 72 - 2 * 16 = 40, but at
    // 48 the same padding of 16 goes with an icon of 32.
    for (const Case c : {Case{20, 2, 16}, Case{32, 6, 12}, Case{72, 16, 40}, Case{48, 16, 32}}) {
        SCOPED_TRACE(c.size);
        auto* b =
            context.create_element<PillButton>(root(), "", "icons/PlusKeyboard.svg", ButtonStyle::Primary, c.size);
        // The nominal size includes 2.2 that the element itself does not get: 72 gives a height of
        // 69.8 and a radius of 34.9, half the height, so the ends are full half circles.
        EXPECT_FLOAT_EQ(length(*b, P::Height), c.size - 2.2f);
        EXPECT_FLOAT_EQ(length(*b, P::MinWidth), c.size - 2.2f);
        EXPECT_FLOAT_EQ(length(*b, P::BorderTopLeftRadius), (c.size - 2.2f) / 2);
        EXPECT_FLOAT_EQ(length(*b, P::PaddingLeft), c.padding);
        EXPECT_FLOAT_EQ(length(*b, P::PaddingRight), c.padding);
        ASSERT_NE(b->get_icon(), nullptr);
        EXPECT_FLOAT_EQ(length(*b->get_icon(), P::Height), c.icon);
        // An icon-only pill creates no label element, so get_label() is null here and must be
        // checked before use.
        EXPECT_EQ(b->get_label(), nullptr);
    }
    auto* b = context.create_element<PillButton>(root(), "", "icons/PlusKeyboard.svg", ButtonStyle::Primary, 32);
    EXPECT_FLOAT_EQ(length(*b, P::Height), 29.8f);
    EXPECT_FLOAT_EQ(length(*b, P::BorderTopLeftRadius), 14.9f);
    auto* both = context.create_element<PillButton>(root(), "Add", "icons/X.svg", ButtonStyle::Primary, 72);
    ASSERT_NE(both->get_label(), nullptr);
    EXPECT_FLOAT_EQ(length(*both->get_label(), P::MarginLeft), 8.0f);
    auto* text_only = context.create_element<PillButton>(root(), "Add", "", ButtonStyle::Primary, 72);
    EXPECT_EQ(text_only->get_icon(), nullptr);
    // -1 is what length() returns for a property that was not recorded, so the 8 gap exists when
    // an icon precedes the label and is absent, not zero, otherwise.
    EXPECT_EQ(length(*text_only->get_label(), P::MarginLeft), -1.0f);
}

TEST_F(ControlsTest, PillButtonColoursByStyle) {
    struct Case {
        ButtonStyle style;
        color c;
        int border, background, hover_border;
    };
    // The last three columns are alphas from 0 to 255 laid over the style's theme colour. Hover
    // raises the background to 77 for these three styles, while the hovered border differs: 255
    // for Danger and Tertiary, 77 for Basic.
    for (const Case c :
         {Case{ButtonStyle::Danger, color::Danger, 204, 13, 255},
          Case{ButtonStyle::Tertiary, color::Text, 204, 13, 255}, Case{ButtonStyle::Basic, color::Text, 0, 0, 77}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto* b = context.create_element<PillButton>(root(), "Go", "", c.style, 56);
        EXPECT_EQ(shown_colour(*b, P::BorderTopColor), theme_colour(c.c, c.border));
        EXPECT_EQ(shown_colour(*b, P::BackgroundColor), theme_colour(c.c, c.background));
        b->process_event({EventType::Hover, EventHover{true}});
        EXPECT_EQ(shown_colour(*b, P::BorderTopColor), theme_colour(c.c, c.hover_border));
        EXPECT_EQ(shown_colour(*b, P::BackgroundColor), theme_colour(c.c, 77));
    }
    // An unknown style keeps the transparent border and registers no state looks.
    auto* odd = context.create_element<PillButton>(root(), "Go", "", static_cast<ButtonStyle>(40), 56);
    odd->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(shown_colour(*odd, P::BorderTopColor), theme_colour(color::Transparent));
    EXPECT_EQ(shown_colour(*odd, P::Color), theme_colour(color::TextDim));
}

TEST_F(ControlsTest, PillButtonClicksAndIconColours) {
    auto* b = context.create_element<PillButton>(root(), "", "icons/Trash.svg", ButtonStyle::Danger, 32);
    std::string order;
    // Each callback appends its own digit, so the string proves both the number of calls and that
    // they run in the order of registration.
    b->add_pressed_callback([&] { order += "1"; });
    b->add_pressed_callback([&] { order += "2"; });
    b->process_event(click);
    EXPECT_EQ(order, "12");
    b->process_event({EventType::Focus, EventFocus{true}});
    // Read with colour(), so focus has to write the new colour into the icon's own recorded style
    // and not just into a state style of the button.
    EXPECT_EQ(colour(*b->get_icon(), P::ImageColor), theme_colour(color::Text));
    // No blur was sent, so the button is disabled while still focused, and the dim icon colour has
    // to win over the focused one.
    b->set_enabled(false);
    EXPECT_EQ(colour(*b->get_icon(), P::ImageColor), theme_colour(color::TextDim));
    b->process_event(click);
    b->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(order, "12");
    EXPECT_FALSE(b->is_style_enabled("hover"));
    EXPECT_FLOAT_EQ(shown_float(*b, P::Opacity), 0.5f);
}

TEST_F(ControlsTest, BindingButtonShowsTheQuestionIconOnlyForExactlyUnknown) {
    auto* b = context.create_element<BindingButton>(root(), "UNKNOWN");
    EXPECT_EQ(display_of(b->get_label()), static_cast<int>(trellis::style::Display::None));
    EXPECT_EQ(display_of(b->get_unknown_icon()), static_cast<int>(trellis::style::Display::Block));
    EXPECT_EQ(*b->get_unknown_icon()->get_base()->GetAttribute("src"), "icons/Question.svg");
    // The match is exact and case-sensitive, so a longer or lower-case text is an ordinary
    // binding. The last text holds markup characters and must reach the label escaped.
    for (const char* text : {"UNKNOWNX", "unknown", "", "<&>"}) {
        SCOPED_TRACE(text);
        b->set_binding(text);
        frame();
        EXPECT_EQ(display_of(b->get_label()), static_cast<int>(trellis::style::Display::Block));
        EXPECT_EQ(display_of(b->get_unknown_icon()), static_cast<int>(trellis::style::Display::None));
        EXPECT_EQ(b->get_label()->get_base()->GetInnerRML(), escape_text(text));
    }
    b->set_binding("UNKNOWN");
    frame();
    // The label is emptied while the icon stands in for it, yet get_binding() still returns the
    // text that was set.
    EXPECT_EQ(b->get_label()->get_base()->GetInnerRML(), "");
    EXPECT_EQ(b->get_binding(), "UNKNOWN");
}

TEST_F(ControlsTest, BindingButtonDotPulsesOnTheRuntimeClock) {
    // The scale is 0.85 + 0.075 * sin(2 * pi * t / 1500) with t in milliseconds: a quarter period
    // (375) gives the peak 0.925 and three quarters (1125) the low point 0.775.
    EXPECT_FLOAT_EQ(recording_dot_scale(0), 0.85f);
    EXPECT_NEAR(recording_dot_scale(375), 0.925f, 1e-5);
    EXPECT_NEAR(recording_dot_scale(1125), 0.775f, 1e-5);
    EXPECT_NEAR(recording_dot_scale(1500 * 1000 + 375), 0.925f, 1e-5); // later periods alike
    EXPECT_NEAR(recording_dot_scale(100), 0.85f + 0.075f * std::sin(2 * 3.14159f * 100 / 1500), 1e-5);

    auto* b = context.create_element<BindingButton>(root(), "A");
    frame();
    b->set_recording(true);
    // Repeating the current state must not disturb the overlay or the pulse.
    b->set_recording(true);
    // Both opacities are read before the next frame, so the swap between label and overlay takes
    // effect inside set_recording().
    EXPECT_FLOAT_EQ(shown_float(*b->get_recording_overlay(), P::Opacity), 1.0f);
    EXPECT_FLOAT_EQ(shown_float(*b->get_label(), P::Opacity), 0.0f);
    frame();
    EXPECT_FLOAT_EQ(dot_scale(b), 0.85f);
    clock.advance(375 * ms);
    frame();
    EXPECT_NEAR(dot_scale(b), 0.925f, 1e-5);
    b->set_recording(false);
    EXPECT_FLOAT_EQ(shown_float(*b->get_recording_overlay(), P::Opacity), 0.0f);
    // A pulse still running would now be at 750 ms, where the sine is zero and the scale 0.85.
    // Staying at 0.925 shows that the dot keeps its last scale.
    clock.advance(375 * ms);
    frame();
    frame();
    EXPECT_NEAR(dot_scale(b), 0.925f, 1e-5); // stopped
}

TEST_F(ControlsTest, BindingButtonClickCallsBackThenFlipsRecording) {
    auto* b = context.create_element<BindingButton>(root(), "A");
    std::vector<std::pair<int, bool>> calls;
    // The callbacks record the state they see, which is the one before the flip: the first click
    // reports false twice and is_recording() turns true afterwards.
    b->add_pressed_callback([&] { calls.emplace_back(1, b->is_recording()); });
    b->add_pressed_callback([&] { calls.emplace_back(2, b->is_recording()); });
    b->process_event(click);
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{1, false}, {2, false}}));
    EXPECT_TRUE(b->is_recording());
    b->process_event(click);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_FALSE(b->is_recording());
    // Two callbacks over two clicks made four calls. A click on the disabled button neither adds a
    // fifth nor flips the state.
    b->set_enabled(false);
    b->process_event(click);
    EXPECT_EQ(calls.size(), 4u);
    EXPECT_FALSE(b->is_recording());
}

TEST_F(ControlsTest, BindingButtonFocusPulsesItsBorderAndText) {
    auto* b = context.create_element<BindingButton>(root(), "A");
    frame();
    b->focus();
    // The same 375 ms step that brings the recording dot to its peak brings border and text to the
    // full Secondary colour.
    clock.advance(375 * ms);
    frame();
    EXPECT_EQ(shown_colour(*b, P::BorderTopColor), theme_colour(color::Secondary));
    EXPECT_EQ(shown_colour(*b, P::Color), theme_colour(color::Secondary));
}

TEST_F(ControlsTest, EveryIconLoadsAsAnSvgWithASize) {
    for (const char* name : {"X", "Quit", "Cont", "Keyboard", "Caret", "Question", "RecordBorder", "RecordSpinner",
                             "PlusKeyboard", "Trash", "Reset"}) {
        SCOPED_TRACE(name);
        // The directory macro is joined to "/" as adjacent string literals, so it must expand to a
        // string literal.
        auto* icon = context.create_element<Svg>(root(), std::string(QUORIX_ICON_DIR "/") + name + ".svg");
        icon->set_position(Position::Absolute); // sized by the file alone
        frame();
        // 24 is a lower bound for each side and not the expected size, since the icons may differ
        // in size.
        EXPECT_GE(icon->get_base()->GetOffsetWidth(), 24.0f);
        EXPECT_GE(icon->get_base()->GetOffsetHeight(), 24.0f);
    }
}
