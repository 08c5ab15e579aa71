// Select and Option: the initial selection, picking through the engine's drop-down, shared values, the
// caret following the open list, the parts' looks, and the hover trace line.
#include "controls_fixture.h"

#include "quorixui/select.h"

#include "trellis/context.h"
#include "trellis/elements_form.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace quorixui;
using namespace quorixui_test;
using theme::color;

namespace {

// Drives a Select through the engine's own drop-down as well as through injected events, and
// compares the index, the option marks and the callbacks that result. The helper that builds the
// control registers two callbacks, which fill two lists from the same pick. Keyboard picks go
// through the engine to whichever element has focus, so the helper for them focuses the select
// first. Text events skip the engine and hand the control a reported value directly, and the caret
// is read after a frame, since it follows the list by polling.
class SelectTest : public ControlsTest {
protected:
    Select* make(std::vector<SelectOption> list, std::string selected) {
        Select* s = context.create_element<Select>(root(), std::move(list), std::move(selected));
        // Registered after the constructor has applied the initial selection, so the lists hold
        // later picks alone. Both callbacks capture the fixture, which must outlive any pick.
        s->add_change_callback([this](SelectOption& o, int i) { picks.emplace_back(o.value, i); });
        s->add_change_callback([this](SelectOption& o, int) { user_data.push_back(o.user_data); });
        return s;
    }
    static trellis::ElementFormControlSelect* engine_select(Select* s) {
        // Null if the base element is not the engine's select control. The callers dereference the
        // result unchecked.
        return dynamic_cast<trellis::ElementFormControlSelect*>(s->get_base());
    }
    std::vector<bool> active_marks(const Select* s) const {
        std::vector<bool> out;
        for (const Option* o : s->get_option_elements())
            out.push_back(o->is_style_enabled("active"));
        return out;
    }
    // Converts the first 2D rotation from radians to degrees. A caret without a transform, or
    // without a rotation in it, reads as 0, the closed position.
    static float caret_degrees(const Select* s) {
        const auto transform = s->get_caret()->get_transform();
        if (!transform)
            return 0.0f;
        for (const auto& p : transform->primitives) {
            if (const auto* r = std::get_if<trellis::Rotate2D>(&p))
                return r->radians * 180.0f / 3.14159265f;
        }
        return 0.0f;
    }
    // Opens the list with Return, moves with the arrow keys and picks with Return, as a keyboard user does.
    void pick_by_keys(Select* s, int steps) {
        frame();
        s->focus();
        engine->ProcessKeyDown(trellis::Input::KI_RETURN, 0);
        frame();
        // The sign picks the key and the magnitude the number of presses: -1 from index 1 sends
        // one Up and lands on index 0. Zero would pick the current option again.
        for (int i = 0; i < std::abs(steps); ++i) {
            engine->ProcessKeyDown(steps > 0 ? trellis::Input::KI_DOWN : trellis::Input::KI_UP, 0);
        }
        engine->ProcessKeyDown(trellis::Input::KI_RETURN, 0);
    }
    std::vector<std::pair<std::string, int>> picks;
    std::vector<std::int32_t> user_data;
};

} // namespace

TEST_F(SelectTest, BuiltWithAValueSelectsAndMarksIt) {
    Select* s = make({{"Ay", "a", 10}, {"Bee", "b", 20}}, "b");
    EXPECT_EQ(s->get_selected_index(), 1);
    EXPECT_EQ(active_marks(s), (std::vector<bool>{false, true}));
    // The control's index and the engine's selection are held separately, so both are checked to
    // agree on option 1.
    EXPECT_EQ(engine_select(s)->GetValue(), "b");
    EXPECT_EQ(engine_select(s)->GetSelection(), 1);
    frame();
    // The shown value carries the option's text from the first frame on.
    EXPECT_NE(s->get_element_by_tag("selectvalue").get_base()->GetInnerRML().find("Bee"), std::string::npos);

    Select* none = make({{"Ay", "a", 0}}, "");
    // -1 is the index for no selection, and no option carries the mark then.
    EXPECT_EQ(none->get_selected_index(), -1);
    EXPECT_EQ(active_marks(none), std::vector<bool>{false});
}

TEST_F(SelectTest, PickingCallsEveryCallbackOnceAndMovesTheMark) {
    Select* s = make({{"Ay", "a", 10}, {"Bee", "b", 20}}, "b");
    pick_by_keys(s, -1);
    EXPECT_EQ(picks, (std::vector<std::pair<std::string, int>>{{"a", 0}}));
    // Filled by the second callback, so its single entry shows that one pick reached both
    // callbacks, each once.
    EXPECT_EQ(user_data, std::vector<std::int32_t>{10});
    EXPECT_EQ(s->get_selected_index(), 0);
    EXPECT_EQ(active_marks(s), (std::vector<bool>{true, false}));
    // A reported value no option has changes nothing but the marks.
    s->process_event({EventType::Text, EventText{"zzz"}});
    EXPECT_EQ(s->get_selected_index(), 0);
    EXPECT_EQ(picks.size(), 1u);
}

TEST_F(SelectTest, SharedValueMarksBothAndTheLaterIndexWins) {
    // The value "x" belongs to options 0 and 2. Marks go by value, so both get one, while the
    // index can name just one of them and ends on 2.
    Select* s = make({{"One", "x", 1}, {"Other", "y", 2}, {"Same", "x", 3}}, "x");
    EXPECT_EQ(s->get_selected_index(), 2);
    EXPECT_EQ(active_marks(s), (std::vector<bool>{true, false, true}));
    // Moving to "y" first makes the return to "x" a real change. That return calls back once with
    // index 2, not once for each option that shares the value.
    s->process_event({EventType::Text, EventText{"y"}});
    s->process_event({EventType::Text, EventText{"x"}});
    EXPECT_EQ(active_marks(s), (std::vector<bool>{true, false, true}));
    EXPECT_EQ(picks, (std::vector<std::pair<std::string, int>>{{"y", 1}, {"x", 2}}));
}

TEST_F(SelectTest, CaretTurnsWhileTheListIsOpen) {
    Select* s = make({{"Ay", "a", 0}, {"Bee", "b", 0}}, "a");
    frame();
    EXPECT_FLOAT_EQ(caret_degrees(s), 0.0f);
    // The box is opened on the engine element, bypassing the control, so the caret turns when the
    // next frame polls the box's state.
    engine_select(s)->ShowSelectBox();
    frame();
    EXPECT_NEAR(caret_degrees(s), 180.0f, 1e-3);
    frame(); // the poll keeps running
    EXPECT_NEAR(caret_degrees(s), 180.0f, 1e-3);
    engine_select(s)->HideSelectBox();
    frame();
    EXPECT_FLOAT_EQ(caret_degrees(s), 0.0f);
}

TEST_F(SelectTest, WrapperHoldsTheSelectAndThePartsAreStyled) {
    Select* s = make({{"Ay", "a", 0}}, "a");
    Element* wrapper = s->get_wrapper();
    // The select is placed inside a wrapper it creates, so its parent is not the element passed to
    // create_element. Layout of the whole control goes through the wrapper.
    EXPECT_EQ(s->get_parent(), wrapper);
    EXPECT_EQ(wrapper->get_parent(), root());
    EXPECT_FLOAT_EQ(length(*wrapper, P::Height), 48.0f);
    EXPECT_EQ(*s->get_caret()->get_base()->GetAttribute("src"), "icons/Caret.svg");
    // The engine's built-in arrow is hidden because the caret icon takes its place.
    EXPECT_EQ(s->get_element_by_tag("selectarrow").get_base()->GetLocalProperty(P::Display)->get_int(),
              static_cast<int>(trellis::style::Display::None));
    EXPECT_EQ(shown_colour(s->get_element_by_tag("selectbox"), P::BackgroundColor), theme_colour(color::Background3));
    s->set_enabled(false);
    // The disabled border keeps a quarter of the theme alpha, by integer division: an alpha of 51
    // would give 12.
    EXPECT_EQ(shown_colour(*s, P::BorderTopColor),
              theme_colour(color::ElevatedBorder, theme::get_theme_color(color::ElevatedBorder).a / 4));
    // The focus look sits on the wrapper and follows the event even while the select is disabled.
    s->process_event({EventType::Focus, EventFocus{true}});
    EXPECT_TRUE(wrapper->is_style_enabled("focus"));
}

TEST_F(SelectTest, OptionHoverWritesOneLineEachWayWithTheTextAsData) {
    // The text holds printf conversions and markup. It must be printed as an argument and never as
    // the format, or %s and %n would be interpreted.
    Select* s = make({{"100%s %n <b>", "p", 0}}, "");
    Option* o = s->get_option_elements()[0];
    testing::internal::CaptureStdout();
    o->process_event({EventType::Hover, EventHover{true}});
    EXPECT_TRUE(o->is_style_enabled("hover"));
    o->process_event({EventType::Hover, EventHover{false}});
    // Entering and leaving write the same line, so the output alone does not tell which of the two
    // happened.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Option hovered: 100%s %n <b>\nOption hovered: 100%s %n <b>\n");
    o->set_enabled(false);
    o->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(o->is_style_enabled("hover"));
}
