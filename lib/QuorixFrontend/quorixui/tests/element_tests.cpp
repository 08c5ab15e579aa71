// Element event conversion, disabled propagation, and focus navigation on small laid-out trees.
#include "ui_fixture.h"

#include <gtest/gtest.h>

using namespace quorixui;
using quorixui_test::UiTest;
namespace In = trellis::Input;

namespace {

// Keeps a copy of each event handed to process_event, in order of arrival, so a test can check how
// many came and what they held. The mask goes straight to Element; the navigation tests pass 0
// because they look only at where focus ends up.
class Recorder : public Element {
public:
    Recorder(ResourceId id, Element* parent, std::uint32_t events, bool focusable = false)
        : Element(id, parent, events, "div") {
        if (focusable)
            enable_focus();
    }
    void process_event(const Event& e) override { events.push_back(e); }
    std::string_view get_type_name() override { return "Recorder"; }
    std::vector<Event> events;
};

constexpr std::uint32_t all_events = 0x7FE;

} // namespace

// Events are dispatched on the underlying trellis element, not passed to process_event, so the
// conversion from trellis parameters to an Event is what gets exercised.
TEST_F(UiTest, MouseButtonsAndKeysBecomeEvents) {
    auto* e = context.create_element<Recorder>(root(), all_events, true);
    e->set_height(20);
    context.close();
    engine->Update();
    trellis::Dictionary right{{"button", 1}, {"mouse_x", 3.0f}, {"mouse_y", 4.0f}};
    e->get_base()->DispatchEvent(trellis::EventId::Mousedown, right);
    // Button 3 has no counterpart and yields no event: after both dispatches the recorder still
    // holds one entry, the one from button 1.
    trellis::Dictionary fourth{{"button", 3}};
    e->get_base()->DispatchEvent(trellis::EventId::Mousedown, fourth);
    ASSERT_EQ(e->events.size(), 1u);
    const auto& mb = std::get<EventMouseButton>(e->events[0].variant);
    EXPECT_EQ(mb.button, 1u);
    EXPECT_TRUE(mb.pressed);
    EXPECT_EQ(mb.x, 3.0f);

    // Cleared before each key so that events[0] is the event of that key. The down arrow arrives
    // as Navigate, while Return arrives as a menu action.
    e->events.clear();
    e->get_base()->DispatchEvent(trellis::EventId::Keydown, {{"key_identifier", int(In::KI_DOWN)}});
    ASSERT_EQ(e->events.size(), 1u);
    EXPECT_EQ(e->events[0].type, EventType::Navigate);
    e->events.clear();
    e->get_base()->DispatchEvent(trellis::EventId::Keydown, {{"key_identifier", int(In::KI_RETURN)}});
    ASSERT_EQ(e->events.size(), 1u);
    EXPECT_EQ(std::get<EventMenuAction>(e->events[0].variant).action, MenuAction::Accept);
    context.open();
}

TEST_F(UiTest, DisablingPropagatesParentFirstAndRespectsOwnFlags) {
    std::vector<std::pair<Element*, bool>> log;
    // All three elements write to the same log through a pointer, which makes the order across
    // elements visible; a list per element would show only what each one got.
    struct Logged : Recorder {
        Logged(ResourceId id, Element* parent, std::vector<std::pair<Element*, bool>>* l)
            : Recorder(id, parent, event_bit(EventType::Enable)), log(l) {}
        void process_event(const Event& e) override {
            if (e.type == EventType::Enable)
                log->push_back({this, std::get<EventEnable>(e.variant).active});
        }
        std::vector<std::pair<Element*, bool>>* log;
    };
    auto* parent = context.create_element<Logged>(root(), &log);
    auto* a = context.create_element<Logged>(parent, &log);
    auto* b = context.create_element<Logged>(parent, &log);
    // Gives b a disabled flag of its own. The log is cleared afterwards, so the event from this
    // call doesn't count towards the two expected below.
    b->set_enabled(false);
    log.clear();
    parent->set_enabled(false);
    ASSERT_EQ(log.size(), 2u); // b was already disabled: no change, no event
    EXPECT_EQ(log[0], (std::pair<Element*, bool>{parent, false}));
    EXPECT_EQ(log[1], (std::pair<Element*, bool>{a, false}));
    EXPECT_TRUE(parent->get_base()->HasAttribute("disabled"));
    // Enabling the parent lifts only the state it had passed down: a has no flag of its own and
    // comes back, b stays disabled by its earlier set_enabled(false).
    parent->set_enabled(true);
    EXPECT_TRUE(a->is_enabled());
    EXPECT_FALSE(b->is_enabled());
}

// Builders for small navigation trees plus a key press that runs the whole path through the
// engine. Tests create elements while the context is open, lay them out, set the focus, press a
// key and compare the focused trellis element.
class NavigationTest : public UiTest {
protected:
    // The fixed 100 by 20 size gives each entry a known box, which the geometric test relies on
    // for its distances.
    Recorder* item(Element* parent) {
        auto* e = context.create_element<Recorder>(parent, 0u, true);
        e->set_height(20);
        e->set_width(100);
        return e;
    }
    // The container itself can't take focus. The two horizontal types also get a flex row, so that
    // the children really lie side by side in the direction the navigation type claims.
    Element* list(Element* parent, NavigationType type) {
        auto* e = context.create_element<Recorder>(parent, 0u);
        if (type == NavigationType::Horizontal || type == NavigationType::GridHorizontal) {
            e->set_display(Display::Flex);
            e->set_flex_direction(FlexDirection::Row);
        }
        e->set_as_navigation_container(type);
        return e;
    }
    // Lays out, then sends an arrow key to the focused element with no context open, as the frame loop does.
    void press(In::KeyIdentifier key) {
        context.close();
        engine->Update();
        engine->ProcessKeyDown(key, 0);
        engine->Update();
        // Opened again so a test can go on changing elements between presses, as the wrapping test
        // does with set_nav_wrapping.
        context.open();
    }
    trellis::Element* focused() { return engine->GetFocusElement(); }
};

TEST_F(NavigationTest, WrappingVerticalListAndConsumedKeyAtTheEnd) {
    Element* v = list(root(), NavigationType::Vertical);
    v->set_nav_wrapping(true);
    item(v);
    item(v);
    auto* last = item(v);
    auto* first = static_cast<Recorder*>(v->get_children()[0]);
    engine->Update();
    last->focus();
    press(In::KI_DOWN);
    EXPECT_EQ(focused(), first->get_base());
    // Focus is on the first entry by now. With wrapping still on, Up would be free to go round to
    // the last entry, so it must be off before the next press.
    v->set_nav_wrapping(false);
    press(In::KI_UP); // nothing above the first entry: consumed, focus stays
    EXPECT_EQ(focused(), first->get_base());
}

// The column is carried from row to row: the third entry has index 2, the row below has only
// indexes 0 and 1, so focus lands on index 1.
TEST_F(NavigationTest, GridCarryClampsToAShorterRow) {
    Element* g = list(root(), NavigationType::GridVertical);
    Element* row1 = list(g, NavigationType::GridHorizontal);
    Element* row2 = list(g, NavigationType::GridHorizontal);
    item(row1);
    item(row1);
    auto* third = item(row1);
    item(row2);
    auto* short_last = item(row2);
    engine->Update();
    third->focus();
    press(In::KI_DOWN);
    EXPECT_EQ(focused(), short_last->get_base());
}

TEST_F(NavigationTest, FocusedElementInNoListKeepsFocus) {
    Element* v = list(root(), NavigationType::Vertical);
    Element* inner = list(v, NavigationType::Vertical);
    auto* a = item(inner);
    // A second focusable entry gives Down somewhere to go, so focus staying on the first one isn't
    // just a lack of targets.
    item(v);
    engine->Update();
    a->focus();
    inner->set_enabled(false); // the collection skips a disabled subtree: the focused element is in no list
    press(In::KI_DOWN);
    EXPECT_EQ(focused(), a->get_base());
}

// Calls the search directly, without a key press. With true it goes from a to b, and from b, the
// last one, round to a.
TEST_F(NavigationTest, FindNextFocusableWraps) {
    auto* a = item(root());
    auto* b = item(root());
    engine->Update();
    EXPECT_EQ(Document::find_next_focusable(a->get_base(), true), b->get_base());
    EXPECT_EQ(Document::find_next_focusable(b->get_base(), true), a->get_base());
}

TEST_F(NavigationTest, EnteringAHorizontalContainerTakesItsPrimaryChild) {
    Element* v = list(root(), NavigationType::Vertical);
    auto* above = item(v);
    Element* h = list(v, NavigationType::Horizontal);
    item(h); // nearest to `above`: taken when no child is primary
    item(h);
    // The primary child is the last of the three and so the farthest from the entry above;
    // choosing by distance or by list order would give the first child instead.
    auto* primary = item(h);
    primary->set_as_primary_focus(true);
    engine->Update();
    above->focus();
    press(In::KI_DOWN);
    EXPECT_EQ(focused(), primary->get_base());
}

TEST_F(NavigationTest, GeometricTieGoesByCrossGapThenListOrder) {
    Element* g = list(root(), NavigationType::Geometric);
    // Makes this container the reference for the absolute children, so that left and top in
    // place() count from its corner.
    g->set_position(Position::Relative);
    g->set_height(200);
    auto place = [&](float left, float top) {
        auto* e = item(g);
        e->set_position(Position::Absolute);
        e->set_left(left);
        e->set_top(top);
        return e;
    };
    auto* from = place(0, 50);        // 0-100 x 50-70
    // The right edge of `from` is at 100 and each candidate starts at 150, so the gap along the
    // key's direction is 50 for all three. Across it the gaps are 110 - 70 = 40, 50 - 40 = 10 and
    // 80 - 70 = 10. This one comes first in the list, so list order alone would pick it wrongly.
    place(150, 110);                  // same gap to the right, cross gap 40
    auto* first_tie = place(150, 20); // cross gap 10 (above)
    place(150, 80);                   // cross gap 10 (below), later in the list
    engine->Update();
    from->focus();
    press(In::KI_RIGHT);
    EXPECT_EQ(focused(), first_tie->get_base());
}

// The middle container has a child with a height but no focus, so Down must pass over the
// container and reach b instead of stopping at a.
TEST_F(NavigationTest, ContainerWithNothingFocusableIsSkipped) {
    Element* v = list(root(), NavigationType::Vertical);
    auto* a = item(v);
    Element* empty = list(v, NavigationType::Vertical);
    context.create_element<Recorder>(empty, 0u)->set_height(20); // not focusable
    auto* b = item(v);
    engine->Update();
    a->focus();
    press(In::KI_DOWN);
    EXPECT_EQ(focused(), b->get_base());
}

// Column 2 is carried down into an entry that has no columns to clamp to, so the entry itself has
// to take the focus.
TEST_F(NavigationTest, GridCarryIntoANeighbourWithNoListTakesTheNeighbour) {
    Element* g = list(root(), NavigationType::GridVertical);
    Element* row = list(g, NavigationType::GridHorizontal);
    item(row);
    item(row);
    auto* third = item(row);
    auto* plain = item(g); // a plain entry of the grid: its own list is empty
    engine->Update();
    third->focus();
    EXPECT_NO_THROW(press(In::KI_DOWN));
    EXPECT_EQ(focused(), plain->get_base());
    EXPECT_NO_THROW(press(In::KI_DOWN)); // nothing below: consumed, focus stays
    EXPECT_EQ(focused(), plain->get_base());
}

// A text shown in one line: control characters become spaces, and a text past the limit keeps whole
// characters (never part of a UTF-8 sequence) up to one less than the limit, then the ellipsis.
TEST(OneLineText, CutsWholeCharactersAndEndsInAnEllipsis) {
    // The limit counts characters, not bytes, and the ellipsis takes up one of them although it is
    // three bytes long.
    struct Case {
        std::string text;
        std::size_t limit;
        std::string shown;
    };
    const std::string ellipsis = "\xE2\x80\xA6";
    // A text of exactly the limit stays whole; nine characters with limit 8 become seven plus the
    // ellipsis. Limit 1 leaves room for the ellipsis alone, and limit 0 gives the same result, so
    // the "one less than the limit" must not wrap around below zero.
    const Case cases[] = {
        {"Pad 1", 8, "Pad 1"},
        {"exactly8", 8, "exactly8"},
        {"ninechars", 8, "ninecha" + ellipsis},
        {"two\nlines\tand\ra tab", 32, "two lines and a tab"},
        // Five two-byte characters and one of three bytes, cut after four characters.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x82\xAC", 5, "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" + ellipsis},
        {"", 8, ""},
        {"abc", 1, ellipsis},
        {"abc", 0, ellipsis},
    };
    for (const Case& c : cases)
        EXPECT_EQ(one_line_text(c.text, c.limit), c.shown) << c.text << " / " << c.limit;
    // A text of 1,048,576 characters is cut like a short one: 24 - 1 = 23 characters, then the
    // ellipsis.
    const std::string huge(1 << 20, 'W');
    EXPECT_EQ(one_line_text(huge, 24), std::string(23, 'W') + ellipsis);
}
