// Toggles and radio groups: geometry, the knob's movement on the injected clock, state looks, disabled
// clicks, radio values, the first option, the explicit links and disabled choices.
#include "controls_fixture.h"

#include "quorixui/radio.h"
#include "quorixui/toggle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quorixui;
using namespace quorixui_test;
using theme::color;

namespace {

// Exercises Toggle, IconToggle and Radio with injected events and compares recorded geometry,
// engine-side colours and callback lists. A click on a toggle changes its state and calls back at
// once, while the knob travels over later frames on the fake clock; set_checked() moves the knob
// directly and stays silent. A radio group keeps one index, and its options show it through their
// checked style. The index can also name no option, in which case none is marked.
const Event click{EventType::Click, EventClick{0, 0}};

} // namespace

TEST_F(ControlsTest, ToggleGeometryFollowsItsSize) {
    struct Case {
        std::uint32_t large;
        float width, height, knob, left, ring_radius, inner_radius;
    };
    // The first column works as a flag, so 7 selects the large set. The focus ring's radius is
    // half the height plus 4.4 and the inner border's half the height less 1.1: for 36 that is 18,
    // 22.4 and 16.9.
    for (const Case c : {Case{0, 64, 36, 24, 6, 22.4f, 16.9f}, Case{7, 144, 72, 56, 8, 40.4f, 34.9f}}) {
        SCOPED_TRACE(c.large);
        auto* t = context.create_element<Toggle>(root(), c.large);
        EXPECT_FLOAT_EQ(length(*t, P::Width), c.width);
        EXPECT_FLOAT_EQ(length(*t, P::Height), c.height);
        EXPECT_FLOAT_EQ(length(*t, P::BorderTopLeftRadius), c.height / 2);
        EXPECT_FLOAT_EQ(length(*t->get_knob(), P::Width), c.knob);
        EXPECT_FLOAT_EQ(length(*t->get_knob(), P::Left), c.left);
        EXPECT_FLOAT_EQ(length(*t->get_focus_border(), P::BorderTopLeftRadius), c.ring_radius);
        EXPECT_FLOAT_EQ(length(*t->get_pseudo_border(), P::BorderTopLeftRadius), c.inner_radius);
        EXPECT_FALSE(t->is_style_enabled("checked"));
        t->set_checked(true);
        // The checked position mirrors the resting one: width less knob less left inset, so 64 -
        // 24 - 6 = 34 and 144 - 56 - 8 = 80.
        EXPECT_FLOAT_EQ(length(*t->get_knob(), P::Left), c.large ? 80.0f : 34.0f); // no animation
    }
}

TEST_F(ControlsTest, ToggleKnobMovesAt740DpPerSecondAndReversesFromWhereItIs) {
    auto* t = context.create_element<Toggle>(root(), 0u);
    std::vector<bool> seen;
    t->add_checked_callback([&](bool on) { seen.push_back(on); });
    frame(); // the first update only confirms the resting position
    EXPECT_FLOAT_EQ(t->get_knob_left(), 6.0f);

    t->process_event(click);
    // The callback and the checked style arrive with the click itself, before the knob has moved.
    EXPECT_EQ(seen, std::vector<bool>{true});
    EXPECT_TRUE(t->get_knob()->is_style_enabled("checked"));
    clock.advance(37 * ms);
    frame();
    // 740 * 0.037 = 27.38, which puts the knob at 33.38, just short of 34.
    EXPECT_NEAR(t->get_knob_left(), 6.0f + 740.0f * 0.037f, 1e-3); // not there yet after 37 ms
    clock.advance(1 * ms);
    frame();
    // At 38 ms the distance would be 28.12, so the position is clamped to the end and does not
    // overshoot.
    EXPECT_FLOAT_EQ(t->get_knob_left(), 34.0f); // a 28-dp flip takes about 38 ms
    EXPECT_FLOAT_EQ(length(*t->get_knob(), P::Left), 34.0f);

    // Back, and reversed half-way: the knob turns from its current position.
    t->process_event(click);
    clock.advance(19 * ms);
    frame();
    // 740 * 0.019 = 14.06, so the knob is at 19.94 when the next click turns it round.
    const float halfway = 34.0f - 740.0f * 0.019f;
    EXPECT_NEAR(t->get_knob_left(), halfway, 1e-3);
    t->process_event(click);
    // The click changes the direction but not the position; without this the knob would jump
    // visibly.
    EXPECT_NEAR(t->get_knob_left(), halfway, 1e-3);
    clock.advance(10 * ms);
    frame();
    // Ten more milliseconds add 7.4, giving 27.34, so the speed is the same after a reversal as in
    // a full flip.
    EXPECT_NEAR(t->get_knob_left(), halfway + 7.4f, 1e-3);
    clock.advance(100 * ms);
    frame();
    EXPECT_FLOAT_EQ(t->get_knob_left(), 34.0f);
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
}

TEST_F(ControlsTest, ToggleSetCheckedIsSilentAndSameStateDoesNothing) {
    auto* t = context.create_element<Toggle>(root(), 0u);
    int calls = 0;
    t->add_checked_callback([&](bool) { ++calls; });
    // A fresh toggle is unchecked, so this call repeats its state, as the second of the two calls
    // below does.
    t->set_checked(false);
    EXPECT_FALSE(t->is_checked());
    t->set_checked(true);
    t->set_checked(true);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(t->is_style_enabled("checked"));
    EXPECT_TRUE(t->get_pseudo_border()->is_style_enabled("checked"));
    // No frame has run and the clock has not moved, so set_checked() places the knob at its end
    // without animating.
    EXPECT_FLOAT_EQ(t->get_knob_left(), 34.0f);
}

TEST_F(ControlsTest, ToggleColoursFollowCheckedHoverAndDisabledStates) {
    auto* t = context.create_element<Toggle>(root(), 0u);
    frame();
    EXPECT_EQ(shown_colour(*t, P::BorderTopColor), theme_colour(color::BW50));
    EXPECT_EQ(shown_colour(*t->get_knob(), P::BackgroundColor), theme_colour(color::TextDim));
    t->process_event({EventType::Hover, EventHover{true}});
    EXPECT_EQ(shown_colour(*t, P::BackgroundColor), theme_colour(color::WhiteA5));
    // Checked while still hovered: the background takes the look of both states together,
    // PrimaryA30, and not the plain hover colour.
    t->set_checked(true);
    EXPECT_EQ(shown_colour(*t, P::BorderTopColor), theme_colour(color::Primary));
    EXPECT_EQ(shown_colour(*t, P::BackgroundColor), theme_colour(color::PrimaryA30));
    EXPECT_EQ(shown_colour(*t->get_pseudo_border(), P::BorderTopColor), theme_colour(color::Primary));
    t->process_event({EventType::Hover, EventHover{false}});
    // With hover gone the checked state alone leaves the background transparent; the border is
    // what still shows Primary.
    EXPECT_EQ(shown_colour(*t, P::BackgroundColor), theme_colour(color::Transparent));

    // Disabling keeps the checked state, so the checked colours remain in use at an alpha of 128.
    t->set_enabled(false);
    EXPECT_EQ(shown_colour(*t->get_knob(), P::BackgroundColor), theme_colour(color::PrimaryD, 128));
    EXPECT_EQ(shown_colour(*t, P::BorderTopColor), theme_colour(color::Primary, 128));
    // The setter still works on a disabled toggle, and the look moves to the unchecked disabled
    // set.
    t->set_checked(false);
    EXPECT_EQ(shown_colour(*t->get_knob(), P::BackgroundColor), theme_colour(color::TextDim, 128));
}

TEST_F(ControlsTest, DisabledToggleIgnoresClicksAndHover) {
    auto* t = context.create_element<Toggle>(root(), 0u);
    int calls = 0;
    t->add_checked_callback([&](bool) { ++calls; });
    t->set_enabled(false);
    t->process_event(click);
    t->process_event({EventType::Hover, EventHover{true}});
    EXPECT_FALSE(t->is_checked());
    // Hover is refused too, so a disabled toggle cannot show a look that invites a click.
    EXPECT_FALSE(t->is_style_enabled("hover"));
    EXPECT_EQ(calls, 0);
    // Disabling also sets the engine's Focus property to None, which keeps the toggle from taking
    // focus.
    EXPECT_EQ(t->get_base()->GetLocalProperty(P::Focus)->get_int(), static_cast<int>(Focus::None));
}

TEST_F(ControlsTest, IconToggleUsesTheSecondarySetAndSwapsItsIcons) {
    auto* t = context.create_element<IconToggle>(root(), "icons/Cont.svg", "icons/Keyboard.svg", 1u);
    EXPECT_EQ(t->get_type_name(), "IconToggle");
    EXPECT_EQ(shown_colour(*t, P::BorderTopColor), theme_colour(color::Secondary));
    EXPECT_FLOAT_EQ(length(*t->get_off_icon(), P::Width), 40.0f);
    // The two icons sit at opposite ends, each 16 from its own edge: the off icon from the left,
    // the on icon from the right.
    EXPECT_FLOAT_EQ(length(*t->get_off_icon(), P::Left), 16.0f);
    EXPECT_FLOAT_EQ(length(*t->get_on_icon(), P::Right), 16.0f);
    EXPECT_FLOAT_EQ(length(*t->get_off_icon(), P::Opacity), 1.0f);
    EXPECT_FLOAT_EQ(length(*t->get_on_icon(), P::Opacity), 0.5f);
    // The icon of the current state has full opacity and the other half. The click swaps both
    // recorded values at once, without waiting for a frame.
    t->process_event(click);
    EXPECT_FLOAT_EQ(length(*t->get_off_icon(), P::Opacity), 0.5f);
    EXPECT_FLOAT_EQ(length(*t->get_on_icon(), P::Opacity), 1.0f);
    EXPECT_EQ(shown_colour(*t, P::BorderTopColor), theme_colour(color::Primary)); // checked keeps Toggle's set
}

// ---- Radio ----

class RadioTest : public ControlsTest {
protected:
    // The callback is registered after the options, so the selection that comes with the first
    // option cannot appear in the recorded changes.
    Radio* make(std::initializer_list<const char*> labels) {
        Radio* r = context.create_element<Radio>(root());
        for (const char* l : labels)
            r->add_option(l);
        r->add_index_changed_callback([this](std::uint32_t i) { changes.push_back(i); });
        return r;
    }
    // Lists the marks in option order, so a comparison covers the selected option and the absence
    // of stray marks on the others.
    std::vector<bool> checked_marks(const Radio* r) const {
        std::vector<bool> out;
        for (const RadioOption* o : r->get_options())
            out.push_back(o->is_style_enabled("checked"));
        return out;
    }
    std::vector<std::uint32_t> changes;
};

TEST_F(RadioTest, InputValuesSelectByTruncationAndOutOfRangeChecksNone) {
    Radio* r = make({"a", "b", "c"});
    EXPECT_EQ(checked_marks(r), (std::vector<bool>{true, false, false}));
    // Fractions are cut off, not rounded: 1.9 names option 1 and 2.99 names option 2.
    r->set_input_value(1.9f);
    EXPECT_EQ(r->get_index(), 1u);
    EXPECT_EQ(checked_marks(r), (std::vector<bool>{false, true, false}));
    r->set_input_value(2.99);
    EXPECT_EQ(r->get_index(), 2u);
    // An index beyond the options is kept as it is: no option is marked, and reading the value
    // back returns 7.
    r->set_input_value(7u);
    EXPECT_EQ(checked_marks(r), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(std::get<std::uint32_t>(r->get_input_value()), 7u);
    r->set_input_value(std::monostate{});
    // NaN has no integer value and monostate no number, so both leave the index at 7.
    r->set_input_value(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r->get_index(), 7u);
    // Converting a negative float directly to an unsigned integer is undefined in C++, so the
    // control has to handle this range before it converts.
    r->set_input_value(-3.5f); // names no option instead of wrapping onto one
    EXPECT_EQ(checked_marks(r), (std::vector<bool>{false, false, false}));
    r->set_input_value(0u);
    EXPECT_EQ(checked_marks(r), (std::vector<bool>{true, false, false}));
    // None of the input values above called back; changes are reported for clicks.
    EXPECT_TRUE(changes.empty());
}

TEST_F(RadioTest, FirstOptionIsSelectedWhateverTheIndexHeld) {
    Radio* r = context.create_element<Radio>(root());
    // The group has no options yet, so 3 is held without naming anything. Adding the first option
    // replaces it with 0.
    r->set_index(3);
    r->add_option("only");
    EXPECT_EQ(r->get_index(), 0u);
    EXPECT_TRUE(r->get_options()[0]->is_style_enabled("checked"));
}

TEST_F(RadioTest, ClickSelectsAndFocusesAndOnlyAChangeCallsBack) {
    Radio* r = make({"a", "b"});
    frame();
    r->get_options()[1]->process_event(click);
    EXPECT_EQ(r->get_index(), 1u);
    EXPECT_EQ(changes, std::vector<std::uint32_t>{1});
    // Focus lands on the clicked option, not on the group.
    EXPECT_EQ(context.get_focused_element(), r->get_options()[1]);
    // The option is already selected, so the second click adds no entry.
    r->get_options()[1]->process_event(click);
    EXPECT_EQ(changes, std::vector<std::uint32_t>{1});
}

TEST_F(RadioTest, DisabledChoiceOrDisabledGroupIgnoresClicks) {
    // The MSAA choice of a renderer that cannot do 8x is disabled.
    Radio* msaa = make({"None", "2x", "4x", "8x"});
    msaa->set_index(1);
    RadioOption* eight = msaa->get_options()[3];
    eight->set_enabled(false);
    // The index stays at 1, and because set_index() is silent the list is still empty until the 4x
    // option is clicked.
    eight->process_event(click);
    EXPECT_EQ(msaa->get_index(), 1u);
    EXPECT_EQ(checked_marks(msaa), (std::vector<bool>{false, true, false, false}));
    msaa->get_options()[2]->process_event(click);
    EXPECT_EQ(changes, std::vector<std::uint32_t>{2});

    // Disabling the group blocks options that were never disabled themselves, so the click on the
    // first one leaves index 2.
    msaa->set_enabled(false);
    msaa->get_options()[0]->process_event(click);
    EXPECT_EQ(msaa->get_index(), 2u);
    EXPECT_EQ(changes, std::vector<std::uint32_t>{2});
    msaa->set_enabled(true);
    msaa->get_options()[0]->process_event(click);
    // The same click works again once the group is enabled, and it adds the 0.
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{2, 0}));
}

TEST_F(RadioTest, OptionsAreLinkedAndTheRowTakesOuterLinksAtItsEnds) {
    Radio* r = make({"a", "b"});
    RadioOption* a = r->get_options()[0];
    RadioOption* b = r->get_options()[1];
    // A link is recorded as "#" followed by the target's id. at() throws when the side has no
    // entry, so a missing link fails the test.
    auto nav = [](const Element* e, P side) { return e->get_property_map().at(side).get_string(); };
    // These two links come from adding the options; no navigation call has been made yet.
    EXPECT_EQ(nav(a, P::NavRight), "#" + b->get_id());
    EXPECT_EQ(nav(b, P::NavLeft), "#" + a->get_id());
    auto* left = context.create_element<Element>(root(), 0u, "div");
    auto* right = context.create_element<Element>(root(), 0u, "div");
    // Left goes to the first option and right to the last, because those are the places where
    // focus leaves the row sideways.
    r->set_nav(NavDirection::Left, left);
    r->set_nav(NavDirection::Right, right);
    r->set_nav_none(NavDirection::Down);
    EXPECT_EQ(nav(a, P::NavLeft), "#" + left->get_id());
    EXPECT_EQ(nav(b, P::NavRight), "#" + right->get_id());
    EXPECT_EQ(nav(a, P::NavRight), "#" + b->get_id()); // the inner links stay
    EXPECT_EQ(nav(b, P::NavLeft), "#" + a->get_id());
    // The group's own element records the outer link as well as the option at that end.
    EXPECT_EQ(nav(r, P::NavLeft), "#" + left->get_id());
    // Down can leave the row from either option, so the ban is written to both. It is stored as
    // the number 0 and not as a link, hence get_int().
    for (const Element* o : {a, b})
        EXPECT_EQ(o->get_property_map().at(P::NavDown).get_int(), 0);
}

TEST_F(RadioTest, FocusedOptionPulsesUntilBlurred) {
    Radio* r = make({"a", "b"});
    std::vector<bool> focus;
    r->set_focus_callback([&](bool f) { focus.push_back(f); });
    RadioOption* a = r->get_options()[0];
    frame();
    a->focus();
    clock.advance(375 * ms);
    frame();
    // At the peak of the pulse the border reaches SecondaryA80 while the text reaches full
    // Secondary, so the two have different targets.
    EXPECT_EQ(shown_colour(*a, P::BorderTopColor), theme_colour(color::SecondaryA80));
    EXPECT_EQ(shown_colour(*a, P::Color), theme_colour(color::Secondary));
    // The option forwards its focus, and the group hears it too as focus enters it: both say "focused".
    EXPECT_EQ(focus, (std::vector<bool>{true, true}));
    a->get_base()->Blur();
    frame();
    // Leaving is reported twice just as entering was, so a listener must cope with a repeated
    // value in either direction.
    EXPECT_EQ(focus, (std::vector<bool>{true, true, false, false}));
    EXPECT_EQ(shown_colour(*a, P::BorderTopColor), theme_colour(color::Text)); // the checked underline again
}
