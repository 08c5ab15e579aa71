// Tabs: the first selection, lazy page building, the tab-leave sequence (refusals included), the
// wrapping search over enabled tabs, disabling, and Back / Previous / Next Tab.
#include "modal_fixture.h"

#include "quorixui/tabbed_modal.h"

#include <vector>

using namespace quorixui;
using namespace quorixui_test;

namespace {

// Record of the tab callbacks, by tab index. asked gets an entry whenever a tab is asked whether
// it may be left, closed only when the leave goes through, so a refusal shows as an entry in asked
// without one in closed.
struct TabLog {
    std::vector<int> builds;
    std::vector<std::pair<int, TabCloseContext>> asked, closed;
    bool refuse = false;
};

class TabsTest : public ModalTest {
protected:
    void SetUp() override {
        ModalTest::SetUp();
        modal = create_tabbed_modal(ModalType::Full);
        context = modal->get_context();
    }
    // Tab i gets the id "tab" plus i and logs under i, so ids, positions and log entries agree as
    // long as a test calls this once. The callbacks write to the fixture's log through this.
    void add_tabs(int count) {
        context.open();
        for (int i = 0; i < count; ++i) {
            modal->add_tab(
                "Tab " + std::to_string(i), "tab" + std::to_string(i),
                [this, i](ContextId c, Element* parent) {
                    log.builds.push_back(i);
                    // The page is a single label naming its tab; page_text() reads that first
                    // child to tell which page is built.
                    c.create_element<Label>(parent, "page " + std::to_string(i), LabelStyle::Normal);
                },
                [this, i](TabCloseContext why) {
                    // Logged before answering, so refused requests are recorded too.
                    log.asked.emplace_back(i, why);
                    return !log.refuse;
                },
                [this, i](TabCloseContext why) { log.closed.emplace_back(i, why); });
        }
        context.close();
    }
    // Hands the event straight to the modal, without key bindings or input routing.
    void action(MenuAction a) {
        context.open();
        modal->process_event({EventType::MenuAction, EventMenuAction{a}});
        context.close();
    }
    Element* focused() {
        context.open();
        Element* e = context.get_focused_element();
        context.close();
        return e;
    }
    // Has no range check: i must be below the number of tabs added.
    Tab* tab(int i) { return modal->get_tab_set()->get_tabs()[static_cast<std::size_t>(i)]; }
    // Empty when no page is built. A label's text is readable only after a frame.
    std::string page_text() {
        const auto& children = modal->get_body()->get_children();
        return children.empty() ? "" : markup(*children[0]);
    }

    TabbedModal* modal = nullptr;
    ContextId context;
    TabLog log;
};

using Step = std::pair<int, TabCloseContext>;

} // namespace

TEST_F(TabsTest, FirstTabIsSelectedSilentlyAndItsPageIsBuiltAfterOpening) {
    add_tabs(3);
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 0);
    EXPECT_TRUE(tab(0)->is_selected());
    EXPECT_TRUE(tab(0)->is_style_enabled("checked"));
    EXPECT_EQ(tab(0)->get_indicator()->get_property_map().at(P::BackgroundColor).get_colour().alpha,
              theme_colour(theme::color::BorderSolid).a);
    EXPECT_FALSE(tab(1)->is_selected());
    // The tab set and the modal keep separate indices. The set selects tab 0 as soon as it exists,
    // while the modal stays at -1 until open() takes the selection over.
    EXPECT_EQ(modal->get_current_tab(), -1);
    EXPECT_FLOAT_EQ(length(*modal->get_header(), P::PaddingLeft), 0.0f);

    modal->open();
    EXPECT_EQ(modal->get_current_tab(), 0);
    EXPECT_TRUE(log.builds.empty()); // built on the next update, not by open
    frame();
    EXPECT_EQ(log.builds, std::vector<int>{0});
    EXPECT_EQ(page_text(), "page 0");
    EXPECT_EQ(focused(), tab(0));
    frame();
    EXPECT_EQ(log.builds, std::vector<int>{0}); // one build per change
}

TEST_F(TabsTest, ClosingAndReopeningKeepsThePageButAsksTheTab) {
    add_tabs(2);
    modal->open();
    frame();
    // Drops what opening may have logged, so the next check sees the close alone.
    log.asked.clear();
    EXPECT_TRUE(modal->close());
    EXPECT_EQ(log.asked, (std::vector<Step>{{0, TabCloseContext::CloseModal}}));
    EXPECT_EQ(log.closed, (std::vector<Step>{{0, TabCloseContext::CloseModal}}));
    modal->open();
    frame();
    EXPECT_EQ(log.builds, std::vector<int>{0});
    // Reopening runs the leave sequence on tab 0 again, this time as SwitchTab, although the
    // selection does not change. The page is kept, hence still one build.
    EXPECT_EQ(log.asked.back(), (Step{0, TabCloseContext::SwitchTab}));
    EXPECT_EQ(log.closed.back(), (Step{0, TabCloseContext::SwitchTab}));
}

TEST_F(TabsTest, NextAndPreviousWrapOverEnabledTabs) {
    add_tabs(4);
    modal->open();
    frame();
    context.open();
    modal->set_tab_enabled("tab3", false);
    context.close();
    // Going left from 0 wraps to 3, which is disabled, so the search goes on to 2.
    action(MenuAction::TabLeft); // from the first tab back to the last enabled one
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 2);
    EXPECT_EQ(modal->get_current_tab(), 2);
    frame();
    EXPECT_EQ(page_text(), "page 2");
    EXPECT_EQ(focused(), tab(2));
    // Going right from 2 skips 3 and wraps to 0.
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_current_tab(), 0);
    EXPECT_EQ(log.closed.back(), (Step{2, TabCloseContext::SwitchTab}));

    // With one enabled tab the selection stays and focus lands on it.
    context.open();
    modal->set_tab_enabled("tab1", false);
    modal->set_tab_enabled("tab2", false);
    context.close();
    // Tabs 1, 2 and 3 are all disabled now, so the search comes round to tab 0 itself.
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_current_tab(), 0);
    frame();
    EXPECT_EQ(focused(), tab(0));
}

TEST_F(TabsTest, RefusedSwitchKeepsPageAndHighlightAndSkipsOnClose) {
    add_tabs(3);
    modal->open();
    frame();
    // Cleared so that the later checks for an empty list cover only the refused switch and the
    // refused close.
    log.closed.clear();
    log.refuse = true;
    // Tab 0 refuses, so the tab set must return to it as well; otherwise the highlight would show
    // tab 1 above the page of tab 0.
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_current_tab(), 0);
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), 0);
    EXPECT_TRUE(tab(0)->is_selected());
    EXPECT_FALSE(tab(1)->is_selected());
    EXPECT_TRUE(log.closed.empty());
    frame();
    EXPECT_EQ(page_text(), "page 0");

    // A refused close leaves the modal open and shown.
    EXPECT_FALSE(modal->close());
    EXPECT_TRUE(modal->get_is_open());
    EXPECT_TRUE(is_context_shown(context));
    EXPECT_TRUE(log.closed.empty());
}

TEST_F(TabsTest, DisablingEveryTabEmptiesTheBodyAndTheSearchFindsNothing) {
    add_tabs(3);
    modal->open();
    frame();
    context.open();
    modal->set_tab_enabled("tab0", false); // the selection moves on, with notification
    context.close();
    EXPECT_EQ(modal->get_current_tab(), 1);
    EXPECT_EQ(tab(0)->get_display(), Display::None);
    context.open();
    modal->set_tab_enabled("tab1", false);
    modal->set_tab_enabled("tab2", false);
    // An unknown id is ignored. With the last enabled tab gone, both the set's selection and the
    // modal's current tab fall to -1.
    modal->set_tab_enabled("missing", false);
    context.close();
    EXPECT_EQ(modal->get_tab_set()->get_selected_index(), -1);
    EXPECT_EQ(modal->get_current_tab(), -1);
    // The old page leaves the body on the next update, just as a new page is built there.
    frame();
    EXPECT_TRUE(modal->get_body()->get_children().empty());
    EXPECT_EQ(modal->get_tab_set()->find_enabled_tab(-1, 1), -1);
    EXPECT_EQ(modal->get_tab_set()->find_enabled_tab(0, -1), -1);
    action(MenuAction::TabLeft);
    action(MenuAction::TabRight);
    EXPECT_EQ(modal->get_current_tab(), -1);
}

TEST_F(TabsTest, FindEnabledTabWalksEachTabOnce) {
    add_tabs(4);
    context.open();
    modal->get_tab_set()->set_tab_enabled(1, false);
    context.close();
    struct Case {
        int from, step, expected;
    };
    // Tab 1 of 0 to 3 is disabled. From 0 a step of 1 passes over it to 2, and from 3 it wraps to
    // 0. The start may itself be disabled, as with 1. A start of -1 means no selection: forward
    // begins at 0, backward at 3.
    for (const Case c : {Case{0, 1, 2}, Case{0, -1, 3}, Case{3, 1, 0}, Case{2, -1, 0}, Case{1, 1, 2}, Case{1, -1, 0},
                         Case{-1, 1, 0}, Case{-1, -1, 3}}) {
        SCOPED_TRACE(std::to_string(c.from) + " " + std::to_string(c.step));
        EXPECT_EQ(modal->get_tab_set()->find_enabled_tab(c.from, c.step), c.expected);
    }
}

TEST_F(TabsTest, BackFocusesTheTabRowAndIdsSelectTabs) {
    add_tabs(3);
    modal->open();
    frame();
    context.open();
    modal->set_selected_tab_by_id("tab2");
    // An unknown id leaves the selection on tab2.
    modal->set_selected_tab_by_id("nope");
    context.close();
    EXPECT_EQ(modal->get_current_tab(), 2);
    frame();
    EXPECT_EQ(page_text(), "page 2");
    context.open();
    // Added after the frame that built page 2, because a page change replaces what the body holds.
    auto* inside = context.create_element<Button>(modal->get_body(), "inside");
    context.close();
    frame();
    inside->focus();
    EXPECT_EQ(focused(), inside);
    // Focus moves from the page to the selected tab, not to the first one.
    action(MenuAction::Back);
    EXPECT_EQ(focused(), tab(2));
}
