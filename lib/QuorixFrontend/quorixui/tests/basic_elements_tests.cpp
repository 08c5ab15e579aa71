// Basic elements: button sizes and colours, state styles, the focus pulse on an injected clock, icon
// sizes, clickable presses, borders, and the colour markup element.
#include "ui_fixture.h"

#include "quorix_testing/fake_clock.h"
#include "quorixui/basic_elements.h"

#include <gtest/gtest.h>

using namespace quorixui;
using quorixui_test::UiTest;
using P = trellis::PropertyId;
using theme::color;

namespace {

// Builds elements on the fixture's context and compares their look as seen from three places: the
// property map a style holds, the local properties on the underlying trellis element, and
// trellis's computed values. The difference matters for buttons, whose state looks appear on the
// trellis element while their own map stays as built. A length missing from a map reads as -1, so
// it fails the usual comparison instead of crashing. Changes that take effect in an update pass
// need a frame() before they are checked, and the pulse tests also move a fake clock first.
float length(const Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    return it == s.get_property_map().end() ? -1.0f : it->second.get_float();
}

// Reads the map the style holds, not what is showing: a button's disabled look leaves this result
// as it was.
Color colour(const Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    if (it == s.get_property_map().end())
        return {0, 0, 0, 0};
    const trellis::Colourb c = it->second.get_colour();
    return {c.red, c.green, c.blue, c.alpha};
}

// Brings trellis colours into the theme's type, alpha included, so that applied and computed
// values can be compared with theme colours directly.
Color computed(const trellis::Colourb& c) {
    return {c.red, c.green, c.blue, c.alpha};
}

// Replaces the theme colour's alpha rather than scaling it: 128 gives alpha 128 whatever the theme
// holds.
Color with_alpha(color c, std::uint8_t a) {
    Color out = theme::get_theme_color(c);
    out.a = a;
    return out;
}

} // namespace

TEST_F(UiTest, ButtonSizeChoosesPaddingHeightAndLabelStyle) {
    struct Case {
        int size;
        float padding;
        float label_font_size; // Large 28, Normal 20, Small 18
    };
    // Sizes 72 and 56 share the large padding, 48 and 32 the small one, but 32 also takes the
    // smaller label. The height is the size less 2.2, so 72 gives 69.8.
    for (const Case c : {Case{72, 21.8f, 28}, Case{48, 9.8f, 20}, Case{32, 9.8f, 18}, Case{56, 21.8f, 28}}) {
        SCOPED_TRACE(c.size);
        auto* b = context.create_element<Button>(root(), "OK", ButtonStyle::Primary, c.size);
        EXPECT_FLOAT_EQ(length(*b, P::PaddingLeft), c.padding);
        EXPECT_FLOAT_EQ(length(*b, P::PaddingRight), c.padding);
        EXPECT_FLOAT_EQ(length(*b, P::Height), c.size - 2.2f);
        EXPECT_FLOAT_EQ(length(*b->get_label(), P::FontSize), c.label_font_size);
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix and leaves the rest of the id free.
        EXPECT_EQ(b->get_id().rfind("Button-", 0), 0u);
    }
}

TEST_F(UiTest, ButtonStylesColourBaseAndStateLooks) {
    // Registration order of the state styles: hover, focus, disabled, hover+disabled.
    struct Case {
        ButtonStyle style;
        color c;
        // Expected alphas, each combined with the RGB of c.
        std::uint8_t border, background, disabled_border, disabled_background, hover_disabled_border;
    };
    const std::uint8_t eb = theme::get_theme_color(color::ElevatedBorder).a;
    const std::uint8_t es = theme::get_theme_color(color::ElevatedSoft).a;
    const std::uint8_t ebh = theme::get_theme_color(color::ElevatedBorderHard).a;
    const std::uint8_t el = theme::get_theme_color(color::Elevated).a;
    // The disabled alphas are a quarter of the enabled ones, rounded down: for Danger 204 / 4 = 51
    // and 13 / 4 = 3. Tertiary and Basic take theirs from the theme, so they follow a change of
    // the theme's alphas.
    for (const Case c : {Case{ButtonStyle::Danger, color::Danger, 204, 13, 51, 3, 63},
                         Case{ButtonStyle::Tertiary, color::Elevated, eb, es, std::uint8_t(eb / 4),
                              std::uint8_t(es / 4), std::uint8_t(ebh / 4)},
                         Case{ButtonStyle::Basic, color::Elevated, 0, 0, 0, 0, std::uint8_t(el / 4)}}) {
        SCOPED_TRACE(static_cast<int>(c.style));
        auto* b = context.create_element<Button>(root(), "OK", c.style);
        EXPECT_EQ(colour(*b, P::BorderTopColor), with_alpha(c.c, c.border));
        EXPECT_EQ(colour(*b, P::BackgroundColor), with_alpha(c.c, c.background));
        b->set_enabled(false);
        EXPECT_EQ(colour(*b, P::BorderTopColor), with_alpha(c.c, c.border)); // the base map is unchanged
        // The disabled look is set on the trellis element as local properties, so it has to be
        // read there and not through colour().
        EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::BorderTopColor)->get_colour()),
                  with_alpha(c.c, c.disabled_border));
        EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::BackgroundColor)->get_colour()),
                  with_alpha(c.c, c.disabled_background));
        // Disabling keeps "hover": the hover+disabled look applies while both are on.
        b->set_style_enabled("hover", true);
        // The plain disabled style is still on as well; the combined one is registered after it
        // and must win. For Danger the border goes from alpha 51 to 63.
        EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::BorderTopColor)->get_colour()),
                  with_alpha(c.c, c.hover_disabled_border));
        EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::Color)->get_colour()), with_alpha(color::Text, 128));
    }
}

TEST_F(UiTest, ButtonRestyleKeepsOneSetOfStateStylesAndShowsTheActiveState) {
    auto* b = context.create_element<Button>(root(), "OK", ButtonStyle::Primary);
    // Focus is on before the restyle, so set_style has to show the new style's focused look (alpha
    // 255) at once and not its base look (204).
    b->set_style_enabled("focus", true);
    b->set_style(ButtonStyle::Success);
    EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::BorderTopColor)->get_colour()),
              with_alpha(color::Success, 255));
    // With focus off the border falls back to the Success base, not to anything left over from
    // Primary.
    b->set_style_enabled("focus", false);
    EXPECT_EQ(computed(b->get_base()->GetLocalProperty(P::BorderTopColor)->get_colour()),
              with_alpha(color::Success, 204));
}

TEST_F(UiTest, DisabledButtonIgnoresClicksAndFocusUntilReenabled) {
    auto* b = context.create_element<Button>(root(), "OK");
    int presses = 0;
    b->add_pressed_callback([&] { ++presses; });
    // Different amounts tell the callbacks apart: one click that runs both gives 1 + 10 = 11.
    b->add_pressed_callback([&] { presses += 10; });
    frame();
    // The click goes in through the trellis element with the context closed; it is opened again
    // before the test goes on using the button.
    context.close();
    b->get_base()->DispatchEvent(trellis::EventId::Click, {});
    context.open();
    EXPECT_EQ(presses, 11);

    b->set_enabled(false);
    frame();
    EXPECT_FALSE(b->get_base()->Focus());
    EXPECT_EQ(b->get_focus_state(), 2);
    context.close();
    b->get_base()->DispatchEvent(trellis::EventId::Click, {});
    context.open();
    // Still 11, so neither callback ran for the disabled button.
    EXPECT_EQ(presses, 11);

    b->set_enabled(true);
    frame();
    EXPECT_TRUE(b->get_base()->Focus());
    EXPECT_EQ(b->get_base()->GetLocalProperty(P::Cursor)->get_string(), "pointer");
    EXPECT_TRUE(b->is_style_enabled("focus"));
}

TEST_F(UiTest, EmptyPressedCallbackFailsWithBadFunctionCall) {
    auto* b = context.create_element<Button>(root(), "OK");
    // An empty function is accepted here and fails only when a click calls it. The event is handed
    // to process_event directly, so the exception reaches the test.
    b->add_pressed_callback({});
    EXPECT_THROW(b->process_event({EventType::Click, EventClick{0, 0}}), std::bad_function_call);
}

TEST(PulseColor, TriangleWaveOnTheInjectedClock) {
    quorix_testing::FakeClock clock;
    // The clock is declared first, so it is still alive while the scope is torn down.
    quorix_testing::ScopedClock scope{clock};
    const Color light = theme::get_theme_color(color::SecondaryL);
    const Color base = theme::get_theme_color(color::Secondary);
    EXPECT_EQ(get_pulse_color(750), light);
    // The clock counts nanoseconds and the period is in milliseconds: this step is 375 ms, half of
    // 750. The wave is thus at SecondaryL at 0, Secondary at 375, SecondaryL at 750 and Secondary
    // at 1125.
    clock.advance(375'000'000);
    EXPECT_EQ(get_pulse_color(750), base);
    clock.advance(375'000'000);
    EXPECT_EQ(get_pulse_color(750), light); // the next period starts
    clock.advance(375'000'000);
    EXPECT_EQ(get_pulse_color(750), base);
    EXPECT_EQ(get_pulse_color(0), light); // a zero period does not divide by zero
}

TEST_F(UiTest, FocusBorderPulsesWhileItsParentIsFocused) {
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock scope{clock};
    auto* b = context.create_element<Button>(root(), "OK");
    Element* ring = b->get_children()[0];
    // Every later check reads this pointer as the ring, so the test stops here if the button's
    // first child is something else.
    ASSERT_EQ(ring->get_type_name(), "FocusBorder");
    EXPECT_FLOAT_EQ(length(*ring, P::Top), -(2.2f + 4.4f));
    EXPECT_FLOAT_EQ(length(*ring, P::BorderTopLeftRadius), 16.4f);
    frame();
    // Without focus the ring stays in the tree with alpha 0 and is not removed, so the same
    // pointer serves in every phase.
    EXPECT_EQ(colour(*ring, P::BorderTopColor), with_alpha(color::PrimaryL, 0));
    b->focus();
    clock.advance(375'000'000);
    // Moving the clock alone changes nothing on the ring; its colour is written in the update
    // pass.
    frame();
    EXPECT_EQ(colour(*ring, P::BorderTopColor), theme::get_theme_color(color::Secondary));
    clock.advance(375'000'000);
    frame(); // it re-queued itself
    EXPECT_EQ(colour(*ring, P::BorderTopColor), theme::get_theme_color(color::SecondaryL));
    // The clock stands still from here, so the change back to transparent comes from the lost
    // focus and not from the wave.
    b->get_base()->Blur();
    frame();
    EXPECT_EQ(colour(*ring, P::BorderTopColor), with_alpha(color::PrimaryL, 0));
}

TEST_F(UiTest, PseudoBorderInsetAndDefaultWidth) {
    // A width of 0 falls back to 1.1. Outside, the offset is negative and adds the last argument
    // to the width: -(1.1 + 3.0) = -4.1.
    auto* outside = context.create_element<PseudoBorder>(root(), false, 0.0f, 3.0f);
    EXPECT_FLOAT_EQ(length(*outside, P::BorderLeftWidth), 1.1f);
    EXPECT_FLOAT_EQ(length(*outside, P::Left), -4.1f);
    // Inside, the offset is positive and here equals the given width of 2.0.
    auto* inside = context.create_element<PseudoBorder>(root(), true, 2.0f, 3.0f);
    EXPECT_FLOAT_EQ(length(*inside, P::Bottom), 2.0f);
}

TEST_F(UiTest, IconButtonIconSizeFollowsButtonSize) {
    // The icon size goes in steps and is not a fixed share of the button: 40 and 56 both give 32,
    // and only 72 gives 40.
    for (const auto& [size, icon] : {std::pair{20, 16.0f}, {32, 24.0f}, {72, 40.0f}, {40, 32.0f}, {56, 32.0f}}) {
        SCOPED_TRACE(size);
        auto* b = context.create_element<IconButton>(root(), "icons/X.svg", ButtonStyle::Primary, size);
        EXPECT_FLOAT_EQ(length(*b->get_svg(), P::Width), icon);
        EXPECT_FLOAT_EQ(length(*b, P::Width), size - 2.2f);
        EXPECT_EQ(*b->get_svg()->get_base()->GetAttribute("src"), "icons/X.svg");
    }
}

TEST_F(UiTest, IconButtonLightsItsIconOnFocusAndDimsItWhenDisabled) {
    auto* b = context.create_element<IconButton>(root(), "icons/X.svg");
    frame();
    b->focus();
    // No frame() in between: the icon's own map changes within the focus call.
    EXPECT_EQ(colour(*b->get_svg(), P::ImageColor), theme::get_theme_color(color::Text));
    // The button had focus up to this call, so the dim colour has to replace the lit one.
    b->set_enabled(false);
    EXPECT_EQ(colour(*b->get_svg(), P::ImageColor), theme::get_theme_color(color::TextDim));
    EXPECT_FLOAT_EQ(b->get_base()->GetLocalProperty(P::Opacity)->get_float(), 0.5f);
}

TEST_F(UiTest, ClickableReportsOnlyLeftPressesAndDrags) {
    auto* area = context.create_element<Clickable>(root(), true);
    std::vector<std::pair<float, float>> presses;
    std::vector<DragPhase> drags;
    area->add_pressed_callback([&](float x, float y) { presses.emplace_back(x, y); });
    area->add_dragged_callback([&](float, float, DragPhase phase) { drags.push_back(phase); });
    // Of these three mouse events only the first is reported: the second is a release and the
    // third is for button 1.
    area->process_event({EventType::MouseButton, EventMouseButton{5, 6, 0, true}});
    area->process_event({EventType::MouseButton, EventMouseButton{5, 6, 0, false}});
    area->process_event({EventType::MouseButton, EventMouseButton{5, 6, 1, true}});
    area->process_event({EventType::Drag, EventDrag{1, 2, DragPhase::Start}});
    EXPECT_EQ(presses, (std::vector<std::pair<float, float>>{{5.0f, 6.0f}}));
    EXPECT_EQ(drags, std::vector<DragPhase>{DragPhase::Start});
    // The events above skip trellis, so this checks separately that the element asks trellis for
    // drags.
    EXPECT_EQ(area->get_base()->GetLocalProperty(P::Drag)->get_int(), static_cast<int>(trellis::style::Drag::Drag));

    area->set_enabled(false);
    area->process_event({EventType::MouseButton, EventMouseButton{5, 6, 0, true}});
    area->process_event({EventType::Drag, EventDrag{1, 2, DragPhase::Move}});
    // The one entry in each list is from before the area was disabled.
    EXPECT_EQ(presses.size(), 1u);
    EXPECT_EQ(drags.size(), 1u);
}

TEST_F(UiTest, ColorElementColoursTextByAttributeName) {
    // Comes before the markup that uses the tag, so that its elements are made with the colouring
    // in place.
    register_color_element();
    auto* label = context.create_element<Label>(root(), LabelStyle::Normal);
    // The second tag's attribute names no theme colour, so that text must keep this one from the
    // label.
    label->set_color(color::Warning);
    label->set_text_unsafe("<quorix-color danger>a</quorix-color><quorix-color foo>b</quorix-color>");
    // The child elements and their computed values are read only after an update pass.
    frame();
    trellis::Element* base = label->get_base();
    ASSERT_EQ(base->GetNumChildren(), 2);
    trellis::Element* danger = base->GetChild(0);
    trellis::Element* other = base->GetChild(1);
    EXPECT_EQ(danger->GetComputedValues().display, trellis::style::Display::Inline);
    EXPECT_EQ(computed(danger->GetComputedValues().color), theme::get_theme_color(color::Danger));
    EXPECT_EQ(computed(other->GetComputedValues().color), theme::get_theme_color(color::Warning));
}

TEST_F(UiTest, LabelTypographyAndContainerLayout) {
    auto* row = context.create_element<Label>(root(), "x", theme::Typography::Header1);
    EXPECT_FLOAT_EQ(length(*row, P::FontSize), theme::get_typography(theme::Typography::Header1).font_size);
    // The value 9 matches no label style; the label then gets no font size at all, rather than a
    // default one.
    auto* none = context.create_element<Label>(root(), static_cast<LabelStyle>(9));
    EXPECT_EQ(none->get_property_map().count(P::FontSize), 0u);
    auto* c = context.create_element<Container>(root(), FlexDirection::Column, JustifyContent::SpaceBetween, 0u);
    EXPECT_EQ(c->get_display(), Display::Flex);
    EXPECT_EQ(c->get_base()->GetLocalProperty(P::FlexDirection)->get_int(),
              static_cast<int>(trellis::style::FlexDirection::Column));
    auto* img = context.create_element<Image>(root(), "icons/A.png");
    EXPECT_EQ(img->get_base()->GetTagName(), "img");
    // The id prefix differs from both the class name and the tag.
    EXPECT_EQ(img->get_id().rfind("ImageView-", 0), 0u);
}
