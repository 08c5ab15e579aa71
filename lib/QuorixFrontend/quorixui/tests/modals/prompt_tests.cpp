// Prompts: the choice, info and notification forms, replacing a shown prompt, the confirm and cancel
// rules, close_prompt, literal texts, the quit prompt, and prompts opened off the UI thread.
#include "modal_fixture.h"

#include "quorixui/ui_tasks.h"

#include <thread>

using namespace quorixui;
using namespace quorixui_test;

namespace {

class PromptTest : public ModalTest {
protected:
    const PromptParts& parts() { return get_prompt_parts(); }
    bool shown() { return is_context_shown(get_prompt_context()); }
    void press(Button* button) { button->dispatch_event({EventType::Click, EventClick{0, 0}}); }
    void open_counted_choice(const std::string& header) {
        open_choice_prompt(
            header, "content", "Yes", "No", [this] { ++confirms; }, [this] { ++cancels; });
    }
    int confirms = 0;
    int cancels = 0;
};

} // namespace

TEST_F(PromptTest, ChoiceOverChoiceCancelsTheOldOneOnce) {
    int old_cancels = 0;
    open_choice_prompt(
        "First", "one", "Yes", "No", [] {}, [&] { ++old_cancels; });
    EXPECT_TRUE(shown());
    EXPECT_EQ(old_cancels, 0);
    open_counted_choice("Second");
    EXPECT_EQ(old_cancels, 1);
    EXPECT_TRUE(shown());
    frame();
    EXPECT_EQ(markup(*parts().header), "Second");
    EXPECT_EQ(markup(*parts().confirm->get_label()), "Yes");
    EXPECT_EQ(markup(*parts().cancel->get_label()), "No");
    close_prompt();
    EXPECT_EQ(old_cancels, 1);
    EXPECT_EQ(cancels, 1);
}

TEST_F(PromptTest, ConfirmRunsOnlyTheConfirmAction) {
    open_counted_choice("Sure?");
    press(parts().confirm);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_FALSE(shown());
    close_prompt(); // hidden: nothing runs
    press(parts().confirm);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(cancels, 0);
    // A late cancel press after the answer runs nothing: the prompt already ended.
    on_prompt_cancel_pressed();
    EXPECT_EQ(cancels, 0);
    open_notification("Busy", "working");
    close_prompt();
    EXPECT_EQ(cancels, 0);
}

TEST_F(PromptTest, ClosePromptRunsTheCancelOfAChoiceAndNothingForANotification) {
    open_notification("Installing", "please wait");
    EXPECT_TRUE(shown());
    EXPECT_EQ(parts().buttons->get_display(), Display::None);
    close_prompt();
    EXPECT_FALSE(shown());

    open_counted_choice("Discard?");
    EXPECT_EQ(parts().buttons->get_display(), Display::Flex);
    EXPECT_EQ(parts().confirm->get_display(), Display::Flex);
    close_prompt();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(confirms, 0);
    EXPECT_FALSE(shown());
    // A stale cancel action is dropped, not run, when the next prompt opens over nothing.
    open_counted_choice("Again?");
    EXPECT_EQ(cancels, 1);
}

TEST_F(PromptTest, InfoPromptHasOneButtonInTheCancelPlace) {
    int oks = 0;
    open_info_prompt(
        "Error", "it failed", "OK", [&] { ++oks; }, ButtonStyle::Tertiary);
    EXPECT_EQ(parts().confirm->get_display(), Display::None);
    EXPECT_EQ(parts().cancel->get_display(), Display::Flex);
    EXPECT_EQ(get_prompt_context().get_autofocus_element(), parts().cancel);
    frame();
    EXPECT_EQ(markup(*parts().cancel->get_label()), "OK");
    press(parts().cancel);
    press(parts().cancel); // the action runs at most once
    EXPECT_EQ(oks, 1);
    EXPECT_FALSE(shown());
}

TEST_F(PromptTest, MarkupCharactersShowLiterally) {
    open_notification("<b>Tom & \"Jerry\"</b>", "line 1\nline 2 > 'x'");
    frame();
    EXPECT_EQ(markup(*parts().header), "&lt;b&gt;Tom &amp; &quot;Jerry&quot;&lt;/b&gt;");
    EXPECT_EQ(markup(*parts().content), "line 1<br/>line 2 &gt; 'x'");
    ASSERT_GT(parts().header->get_base()->GetNumChildren(), 0);
    EXPECT_EQ(parts().header->get_base()->GetNumChildren(), 1); // one text node, no parsed <b>
}

TEST_F(PromptTest, QuitPromptFocusesCancelAndQuitRunsTheQuitAction) {
    int quits = 0;
    set_quit_game_action([&] { ++quits; });
    open_quit_game_prompt();
    frame();
    EXPECT_EQ(markup(*parts().header), "Are you sure you want to quit?");
    EXPECT_EQ(markup(*parts().content), "Any progress since your last save will be lost.");
    EXPECT_EQ(markup(*parts().confirm->get_label()), "Quit");
    EXPECT_EQ(markup(*parts().cancel->get_label()), "Cancel");
    ContextId c = get_prompt_context();
    c.open();
    EXPECT_EQ(c.get_focused_element(), parts().cancel);
    c.close();
    press(parts().cancel);
    EXPECT_EQ(quits, 0);
    open_quit_game_prompt();
    press(parts().confirm);
    EXPECT_EQ(quits, 1);
    set_quit_game_action(nullptr);
}

TEST_F(PromptTest, QuitPromptLeftUnderAnotherContextComesBackToTheFront) {
    // The prompt is open when the player opens the settings menu over it; a window close then asks
    // again, and the prompt must be the topmost context, not stay hidden under the menu.
    open_quit_game_prompt();
    frame();
    ContextId menu = create_context();
    show_context(menu);
    ASSERT_EQ(get_shown_contexts().back(), menu);
    open_quit_game_prompt();
    frame();
    const std::vector<ContextId> contexts = get_shown_contexts();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_EQ(contexts.back(), get_prompt_context());
    EXPECT_EQ(contexts.front(), menu);
    close_prompt();
    hide_context(menu);
}

TEST_F(PromptTest, PromptsFromOtherThreadsWaitForTheFrameLoop) {
    std::thread other([this] {
        open_counted_choice("From the main thread");
        close_prompt();
        open_notification("Later", "text");
    });
    other.join();
    EXPECT_FALSE(shown()); // nothing touched the tree off the UI thread
    frame();
    EXPECT_TRUE(shown());
    EXPECT_EQ(cancels, 1); // the choice, closed in order before the notification opened
    EXPECT_EQ(markup(*parts().header), "Later");
}

TEST_F(PromptTest, ActionsMayOpenPromptsWithoutDeadlock) {
    open_choice_prompt(
        "Outer", "", "Next", "No", [] { open_notification("Inner", ""); }, [] {});
    press(parts().confirm);
    // The inner prompt opened while the outer one was still shown; the handler then hid the prompt.
    EXPECT_FALSE(shown());
    open_choice_prompt(
        "Outer", "", "Yes", "No", [] {}, [] { close_prompt(); });
    open_notification("Replaces", ""); // runs the old cancel, which closes the prompt, with no lock held
    EXPECT_FALSE(shown());
}
