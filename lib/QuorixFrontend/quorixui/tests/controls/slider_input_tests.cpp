// Slider and text input: pointer mapping and snapping, value texts, arrow keys, input values, and the
// text field's password type and change callbacks through the engine.
#include "controls_fixture.h"

#include "quorixui/slider.h"
#include "quorixui/text_input.h"

#include "trellis/context.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorixui;
using namespace quorixui_test;
using theme::color;

namespace {

// Builds sliders with a chosen range and step, then moves them by pointer events on the area,
// arrow events on the slider and direct setters. Callbacks append to a shared list, which lets the
// tests tell user changes, which report, from programmatic ones, which stay silent. Pointer
// positions are computed from the laid-out area, so a frame has to run before a press. The text
// field tests instead send keys through the engine, which delivers them to the focused element.
class SliderTest : public ControlsTest {
protected:
    Slider* make(SliderType type, double min, double max, double step, double value) {
        Slider* s = context.create_element<Slider>(root(), type);
        // The range and step come before the value because the setters do not re-evaluate a value
        // already set; set_value() is what applies them.
        s->set_min_value(min);
        s->set_max_value(max);
        s->set_step_value(step);
        s->set_value(value);
        s->add_value_changed_callback([this](double v) { values.push_back(v); });
        return s;
    }
    // A left press on the area at a fraction of its width, once laid out.
    void press_at(Slider* s, float fraction) {
        Clickable* area = s->get_area();
        // The x is absolute, so a fraction below 0 or above 1 lands outside the area. Before
        // layout the width would be 0 and each fraction would give the same point.
        const float x = area->get_absolute_left() + area->get_client_width() * fraction;
        area->process_event({EventType::MouseButton, EventMouseButton{x, 0, 0, true}});
    }
    std::string shown_text(Slider* s) {
        // The label is read after a frame, so it shows the text of the latest value.
        frame();
        return s->get_value_label()->get_base()->GetInnerRML();
    }
    std::vector<double> values;
};

const Event right{EventType::Navigate, EventNavigate{NavDirection::Right}};
const Event left{EventType::Navigate, EventNavigate{NavDirection::Left}};

} // namespace

TEST_F(SliderTest, ClickSnapsToTheStepCallsOnceAndFocuses) {
    Slider* s = make(SliderType::Integer, 0, 100, 5, 20);
    frame();
    ASSERT_GT(s->get_area()->get_client_width(), 0.0f);
    // 0.52 of the range 0 to 100 is 52, and the nearest multiple of 5 is 50.
    press_at(s, 0.52f);
    EXPECT_DOUBLE_EQ(s->get_value(), 50.0);
    EXPECT_EQ(values, std::vector<double>{50.0});
    EXPECT_FLOAT_EQ(length(*s->get_knob(), P::Left), 50.0f);
    // The press is sent to the area, but focus goes to the slider itself, which is the element
    // that handles the arrow keys.
    EXPECT_EQ(context.get_focused_element(), s);
    // 52 snaps to 50 again, which is the current value, so no second callback follows.
    press_at(s, 0.52f);
    EXPECT_EQ(values.size(), 1u);
    // Beyond the ends the pointer clamps.
    press_at(s, 1.7f);
    press_at(s, -0.3f);
    EXPECT_EQ(values, (std::vector<double>{50.0, 100.0, 0.0}));
    // The drag is sent to the bar but is still measured against the area's left edge and width, so
    // a quarter of the way gives 25.
    s->get_bar()->process_event(
        {EventType::Drag, EventDrag{s->get_area()->get_absolute_left() + s->get_area()->get_client_width() * 0.25f, 0,
                                    DragPhase::Move}});
    EXPECT_DOUBLE_EQ(s->get_value(), 25.0);
}

TEST_F(SliderTest, FreshSliderClickAtItsValueCallsNothing) {
    Slider* s = context.create_element<Slider>(root(), SliderType::Integer);
    int calls = 0;
    s->add_value_changed_callback([&](double) { ++calls; });
    s->set_step_value(5);
    frame();
    // A fresh slider already holds 50, and 52 snaps to 50, so the press changes nothing and stays
    // silent.
    press_at(s, 0.52f);
    EXPECT_EQ(calls, 0);
    EXPECT_DOUBLE_EQ(s->get_value(), 50.0);
}

TEST_F(SliderTest, StepSnappingRoundsHalvesAwayFromZero) {
    Slider* s = make(SliderType::Double, -10, 10, 0.5, 0);
    struct Case {
        double in, out;
    };
    // The value is divided by the step and rounded: 0.74 / 0.5 = 1.48 gives one step, 0.76 / 0.5 =
    // 1.52 gives two. Steps count from zero and not from the minimum; from -10, the input -0.25
    // would be 19.5 steps, round to 20 and end at 0 instead of -0.5.
    for (const Case c : {Case{0.25, 0.5}, Case{-0.25, -0.5}, Case{0.74, 0.5}, Case{0.76, 1.0}, Case{3.0, 3.0}}) {
        s->set_value(c.in);
        EXPECT_DOUBLE_EQ(s->get_value(), c.out) << c.in;
    }
    EXPECT_TRUE(values.empty());
    s->set_value(std::numeric_limits<double>::quiet_NaN()); // ignored, the value stays usable
    EXPECT_DOUBLE_EQ(s->get_value(), 3.0);
}

TEST_F(SliderTest, ValueTextsPerType) {
    struct Case {
        SliderType type;
        int precision;
        double value;
        const char* text;
    };
    // Percent prints the value itself, not its place in the range. Percent and Integer drop the
    // fraction towards zero (74.9 gives 74, -7.9 gives -7), an unknown type prints like Integer,
    // and 1e12 is held at the largest 32-bit int.
    for (const Case c :
         {Case{SliderType::Percent, 0, 75, "75%"}, Case{SliderType::Percent, 0, 74.9, "74%"},
          Case{SliderType::Double, 2, 1.5, "1.50"}, Case{SliderType::Integer, 0, -7.9, "-7"},
          Case{static_cast<SliderType>(9), 0, 12.7, "12"}, Case{SliderType::Integer, 0, 1e12, "2147483647"},
          // Longer texts are cut to the 31 characters of the buffer.
          Case{SliderType::Double, 40, 1, "1.00000000000000000000000000000"}}) {
        SCOPED_TRACE(c.text);
        // The wide range keeps 1e12 from being clamped and the step of 0 turns snapping off, so
        // the text depends on the type and precision alone.
        Slider* s = make(c.type, -1e13, 1e13, 0, 0);
        s->set_precision(c.precision);
        s->set_value(c.value);
        EXPECT_EQ(s->get_value_text(), c.text);
        EXPECT_EQ(shown_text(s), c.text);
    }
}

TEST_F(SliderTest, RangeSettersAloneChangeNothingShown) {
    Slider* s = context.create_element<Slider>(root(), SliderType::Integer);
    EXPECT_EQ(s->get_value_text(), "50");
    EXPECT_FLOAT_EQ(length(*s->get_knob(), P::Left), 50.0f);
    s->set_min_value(40);
    s->set_max_value(60);
    s->set_step_value(7);
    // Had the setters re-evaluated the value, the step of 7 would have moved 50 to 49 and the knob
    // with it.
    EXPECT_EQ(s->get_value_text(), "50");
    EXPECT_FLOAT_EQ(length(*s->get_knob(), P::Left), 50.0f);
    s->set_max_value(40); // an empty range places the knob at the start, not at NaN
    s->set_value(40);
    EXPECT_FLOAT_EQ(length(*s->get_knob(), P::Left), 0.0f);
}

TEST_F(SliderTest, ArrowKeysStepAndClampAndSnapBack) {
    Slider* s = make(SliderType::Integer, 0, 100, 30, 60);
    s->process_event(right);
    EXPECT_DOUBLE_EQ(s->get_value(), 90.0);
    s->process_event(right); // 120 clamps to 100, which snaps back to 90
    EXPECT_DOUBLE_EQ(s->get_value(), 90.0);
    EXPECT_EQ(values, std::vector<double>{90.0});
    // Up is not a slider direction and leaves the value alone, so the list gains just the 60 from
    // the left key.
    s->process_event({EventType::Navigate, EventNavigate{NavDirection::Up}});
    s->process_event(left);
    EXPECT_EQ(values, (std::vector<double>{90.0, 60.0}));

    // An arrow moves by one step, so with a step of 0 it moves nowhere.
    Slider* continuous = make(SliderType::Integer, 0, 100, 0, 40);
    continuous->process_event(right);
    EXPECT_DOUBLE_EQ(continuous->get_value(), 40.0);
}

TEST_F(SliderTest, InputValuesSetWithoutCallbacks) {
    Slider* s = make(SliderType::Integer, 0, 100, 0, 0);
    s->set_input_value(30u);
    // An unsigned or float input is converted, and the slider hands its value back as a double;
    // std::get would throw for any other alternative.
    EXPECT_DOUBLE_EQ(std::get<double>(s->get_input_value()), 30.0);
    s->set_input_value(12.5f);
    EXPECT_DOUBLE_EQ(s->get_value(), 12.5);
    // monostate carries no number, so the previous 12.5 stays.
    s->set_input_value(std::monostate{});
    EXPECT_DOUBLE_EQ(s->get_value(), 12.5);
    EXPECT_TRUE(values.empty());
}

TEST_F(SliderTest, DisabledSliderIgnoresThePointerAndDimsItsKnob) {
    Slider* s = make(SliderType::Integer, 0, 100, 0, 20);
    frame();
    s->set_enabled(false);
    frame();
    // With the step at 0 this press would have set 90 on an enabled slider.
    press_at(s, 0.9f);
    EXPECT_DOUBLE_EQ(s->get_value(), 20.0);
    EXPECT_EQ(shown_colour(*s->get_knob(), P::BackgroundColor), theme_colour(color::BW25));
    s->set_enabled(true);
    frame();
    s->focus();
    EXPECT_EQ(context.get_focused_element(), s);
    // Once enabled again the slider takes focus, and 375 ms later the knob has pulsed to the full
    // Secondary colour.
    clock.advance(375 * ms);
    frame();
    EXPECT_EQ(shown_colour(*s->get_knob(), P::BackgroundColor), theme_colour(color::Secondary));
}

// ---- TextInput ----

TEST_F(ControlsTest, TextInputReportsEveryEditAndSetTextIsSilent) {
    // The flag says whether the text is visible: false sets the password type, true leaves the
    // attribute unset.
    auto* hidden = context.create_element<TextInput>(root(), false);
    EXPECT_EQ(*hidden->get_base()->GetAttribute("type"), "password");
    auto* shown = context.create_element<TextInput>(root(), true);
    EXPECT_EQ(shown->get_base()->GetAttribute("type"), nullptr);

    std::vector<std::string> texts;
    std::vector<bool> focus;
    hidden->add_text_changed_callback([&](const std::string& t) { texts.push_back(t); });
    hidden->set_focus_callback([&](bool f) { focus.push_back(f); });
    frame();
    hidden->focus();
    EXPECT_TRUE(hidden->is_style_enabled("focus"));
    EXPECT_EQ(shown_colour(*hidden, P::BorderTopColor), theme_colour(color::Primary));
    // The engine sends typed text to the focused element, so the focus() above is needed. Each
    // report carries the whole text after the edit, not the key pressed.
    engine->ProcessTextInput("a");
    engine->ProcessTextInput("b");
    engine->ProcessKeyDown(trellis::Input::KI_BACK, 0);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "ab", "a"}));
    EXPECT_EQ(hidden->get_text(), "a");

    hidden->set_text("secret");
    EXPECT_EQ(*hidden->get_base()->GetAttribute("value"), "secret");
    EXPECT_EQ(hidden->get_text(), "secret");
    // The count is still the three typed edits: set_text() updates both the attribute and the
    // stored text without calling back.
    EXPECT_EQ(texts.size(), 3u);
    EXPECT_EQ(focus, std::vector<bool>{true});
    hidden->get_base()->Blur();
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    EXPECT_FALSE(hidden->is_style_enabled("focus"));
}
