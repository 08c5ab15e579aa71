// The prompt: its layout, the three open forms, close_prompt, the button handlers and the quit prompt.
// prompt_mutex guards only the two action slots. It is never held while a context is opened, shown or
// hidden, nor while an action runs, so the lock order UI mutex > registry > context is never inverted.
#include "quorixui/prompt.h"

#include "dialog_frame.h"
#include "quorixui/ui_context.h"
#include "shown_contexts.h"
#include "ui_thread.h"

#include <mutex>
#include <vector>

namespace quorixui {

using theme::color;

namespace {

// Runs one shared prompt that can ask a question, show a message with one button, or show a bare
// notification. The open functions pack their arguments into a PromptRequest and hand it to the UI
// thread, where open_prompt_now() stores the actions, refits the same elements and shows the
// context. A button press or close_prompt() takes the stored action out under the mutex, clears
// both slots and runs the action after unlocking. init_prompt_context() has to run before the
// first prompt is opened, because the open path writes through the element pointers created there.
enum class PromptForm { Choice, Info, Notification };

// The context and its elements are built once and reused. The confirm and cancel actions belong to
// the prompt now open, while quit_action is kept from one prompt to the next.
struct PromptState {
    ContextId context;
    PromptParts parts;
    std::mutex mutex; // guards the two actions
    std::function<void()> confirm_action;
    std::function<void()> cancel_action;
    std::function<void()> quit_action;
};

// Created on first use and deliberately not deleted, so references to it stay valid even while
// other static objects are destroyed at exit.
PromptState& prompt() {
    static PromptState* state = new PromptState();
    return *state;
}

// Holds its strings and actions by value, so a request does not depend on the caller's variables
// still existing when the UI thread handles it.
struct PromptRequest {
    PromptForm form;
    std::string header, content, confirm_label, cancel_label;
    std::function<void()> confirm_action, cancel_action;
    ButtonStyle confirm_style, cancel_style;
    // Read for the Choice form; Info focuses the cancel button whatever this says.
    bool focus_cancel;
};

// UI thread.
void open_prompt_now(PromptRequest& request) {
    PromptState& p = prompt();
    // Holds the cancel action of the prompt being replaced, so that it can run after the lock is
    // released.
    std::function<void()> replaced_cancel;
    {
        std::lock_guard lock(p.mutex);
        replaced_cancel = std::move(p.cancel_action);
        // A moved-from std::function has an unspecified value, so the slot is emptied explicitly.
        // For a notification it stays empty.
        p.cancel_action = nullptr;
        p.confirm_action = request.form == PromptForm::Choice ? std::move(request.confirm_action) : nullptr;
        if (request.form != PromptForm::Notification)
            p.cancel_action = std::move(request.cancel_action);
    }

    // The prompt's own context has to be the open one while its elements change. Whatever was open
    // before is closed here and reopened afterwards, and a null id means there was nothing to
    // restore.
    ContextId previous = try_close_current_context();
    p.context.open();
    PromptParts& parts = p.parts;
    parts.header->set_text(request.header);
    parts.content->set_text(request.content);
    const bool buttons = request.form != PromptForm::Notification;
    // The elements are shared by the three forms, so each opening sets the visibility of the row
    // and both buttons again. Otherwise a question asked after a notification would have no
    // buttons.
    parts.buttons->set_display(buttons ? Display::Flex : Display::None);
    parts.confirm->set_display(request.form == PromptForm::Choice ? Display::Flex : Display::None);
    // Info uses the cancel button as its single button, so both forms with buttons show it.
    parts.cancel->set_display(buttons ? Display::Flex : Display::None);
    if (request.form == PromptForm::Choice) {
        parts.confirm->set_text(request.confirm_label);
        parts.confirm->set_style(request.confirm_style);
    }
    if (buttons) {
        parts.cancel->set_text(request.cancel_label);
        parts.cancel->set_style(request.cancel_style);
    }
    p.context.close();
    if (!previous.is_null())
        previous.open();

    const bool autofocus_cancel =
        request.form == PromptForm::Info || (request.form == PromptForm::Choice && request.focus_cancel);
    p.context.set_autofocus_element(autofocus_cancel ? static_cast<Element*>(parts.cancel) : parts.confirm);

    if (is_context_shown(p.context)) {
        if (replaced_cancel)
            replaced_cancel(); // the replaced prompt counts as cancelled
        // A prompt left open under another context (the settings menu opened over it) comes back to
        // the front: the question just asked is the one the player must see and answer.
        const std::vector<ContextId> shown = get_shown_contexts();
        // The last entry of the list is the context in front. A prompt that is already there is
        // left alone.
        if (!shown.empty() && !(shown.back() == p.context)) {
            hide_context(p.context);
            show_context(p.context);
        }
    } else {
        show_context(p.context);
    }
}

// The lambda is mutable because open_prompt_now() moves the actions out of the request it owns.
void open_prompt(PromptRequest request) {
    modals::run_on_ui_thread([request = std::move(request)]() mutable { open_prompt_now(request); });
}

// The slot is a pointer to member, so both buttons share this code and differ just in which action
// they take. An empty slot still ends the prompt, without running anything.
void press_button(std::function<void()> PromptState::*slot) {
    PromptState& p = prompt();
    std::function<void()> action;
    {
        std::lock_guard lock(p.mutex);
        // Answering ends the prompt: both actions go, so a later press or close runs neither again.
        action = std::move(p.*slot);
        p.confirm_action = nullptr;
        p.cancel_action = nullptr;
    }
    if (action)
        action();
    if (is_context_shown(p.context))
        hide_context(p.context);
}

} // namespace

// Builds the window with empty texts, since open_prompt_now() fills them in for each request. It
// leaves the caller's open context as it found it.
void init_prompt_context() {
    modals::note_ui_thread();
    PromptState& p = prompt();
    {
        std::lock_guard lock(p.mutex);
        p.confirm_action = nullptr;
        p.cancel_action = nullptr;
    }
    p.context = create_context();
    ContextId previous = try_close_current_context();
    p.context.open();

    ContextId c = p.context;
    auto* root = c.create_element<Element>(c.get_root_element(), 0, "div");
    root->set_display(Display::Flex);
    root->set_flex_direction(FlexDirection::Column);
    root->set_background_color(color::Transparent);

    Element* window = modals::build_dialog_window(root, color::WhiteA20);

    PromptParts& parts = p.parts;
    parts.header = c.create_element<Label>(window, std::string(), LabelStyle::Huge);
    parts.header->set_margin(24);
    parts.content = c.create_element<Label>(window, std::string(), LabelStyle::Normal);
    parts.content->set_margin(24);
    // Overrides the top part of the margin set just before, so the order matters. The header
    // already leaves 24 below itself.
    parts.content->set_margin_top(0);

    parts.buttons = c.create_element<Element>(window, 0, "div");
    parts.buttons->set_display(Display::Flex);
    parts.buttons->set_flex_direction(FlexDirection::Row);
    parts.buttons->set_as_navigation_container(NavigationType::Horizontal);
    parts.buttons->set_justify_content(JustifyContent::SpaceBetween);
    parts.buttons->set_align_items(AlignItems::Center);
    parts.buttons->set_padding(24);
    parts.buttons->set_border_top_width(theme::border_width);
    parts.buttons->set_border_top_color(color::BorderSoft);

    // The label and style given to the two buttons here are placeholders that an opening form
    // replaces before showing the button.
    parts.confirm = c.create_element<Button>(parts.buttons, std::string(), ButtonStyle::Success);
    parts.confirm->set_min_width(185);
    parts.confirm->add_pressed_callback(&on_prompt_confirm_pressed);
    parts.cancel = c.create_element<Button>(parts.buttons, std::string(), ButtonStyle::Danger);
    parts.cancel->set_min_width(185);
    parts.cancel->add_pressed_callback(&on_prompt_cancel_pressed);

    p.context.close();
    if (!previous.is_null())
        previous.open();
}

// cancel_action covers more than the cancel button: it also runs when close_prompt() ends the
// prompt or another prompt replaces it while shown.
void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_label,
                        const std::string& cancel_label, std::function<void()> confirm_action,
                        std::function<void()> cancel_action, ButtonStyle confirm_style, ButtonStyle cancel_style,
                        bool focus_cancel) {
    open_prompt({PromptForm::Choice, header, content, confirm_label, cancel_label, std::move(confirm_action),
                 std::move(cancel_action), confirm_style, cancel_style, focus_cancel});
}

// The action is passed in the cancel slot, because the visible button is the cancel button. It
// therefore also runs when the message is closed by close_prompt() or replaced while shown.
void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_label,
                      std::function<void()> action, ButtonStyle style) {
    open_prompt({PromptForm::Info, header, content, std::string(), button_label, nullptr, std::move(action), style,
                 style, true});
}

// Has no button to answer it, so the code that opened it ends it with close_prompt(). No action is
// stored.
void open_notification(const std::string& header, const std::string& content) {
    open_prompt({PromptForm::Notification, header, content, std::string(), std::string(), nullptr, nullptr,
                 ButtonStyle::Primary, ButtonStyle::Primary, false});
}

// Counts as cancelling: the cancel action runs and the confirm action is dropped. If the prompt is
// not shown, nothing runs and the stored actions stay as they are.
void close_prompt() {
    modals::run_on_ui_thread([] {
        PromptState& p = prompt();
        if (!is_context_shown(p.context))
            return;
        std::function<void()> cancel;
        {
            std::lock_guard lock(p.mutex);
            cancel = std::move(p.cancel_action);
            p.cancel_action = nullptr;
            p.confirm_action = nullptr;
        }
        if (cancel)
            cancel();
        if (is_context_shown(p.context))
            hide_context(p.context);
    });
}

void set_quit_game_action(std::function<void()> action) {
    prompt().quit_action = std::move(action);
}

void open_quit_game_prompt() {
    open_choice_prompt(
        "Are you sure you want to quit?", "Any progress since your last save will be lost.", "Quit", "Cancel",
        [] {
            // Looked up when Quit is pressed, not when the prompt opens, so an action set in
            // between is the one that runs. Without one, Quit just closes the prompt.
            if (const auto& quit = prompt().quit_action)
                quit();
        },
        [] {}, ButtonStyle::Danger, ButtonStyle::Tertiary, true);
}

void on_prompt_confirm_pressed() {
    press_button(&PromptState::confirm_action);
}
void on_prompt_cancel_pressed() {
    press_button(&PromptState::cancel_action);
}

ContextId get_prompt_context() {
    return prompt().context;
}
// The reference stays valid for the rest of the process, but the pointers inside are filled in by
// init_prompt_context().
const PromptParts& get_prompt_parts() {
    return prompt().parts;
}

} // namespace quorixui
