// The program's one dialog box, in a UI context of its own: a choice (confirm and cancel), an info
// prompt (one button) or a notification (no buttons, removed by code). Opening replaces the prompt on
// screen; a replaced choice or info prompt counts as cancelled.
// Threads: every function may be called from any thread. On the UI thread (the one that ran
// init_prompt_context) they act at once; from other threads they are posted to the UI task queue and act
// when the frame loop drains it, in the order they were called.
#pragma once

#include "quorixui/basic_elements.h"

#include <functional>
#include <string>

namespace quorixui {

// Builds the prompt context and records the calling thread as the UI thread. Once, at UI start-up.
void init_prompt_context();

void open_choice_prompt(const std::string& header, const std::string& content, const std::string& confirm_label,
                        const std::string& cancel_label, std::function<void()> confirm_action,
                        std::function<void()> cancel_action, ButtonStyle confirm_style = ButtonStyle::Success,
                        ButtonStyle cancel_style = ButtonStyle::Danger, bool focus_cancel = true);
// One button, in the cancel position; `action` runs when it is pressed.
void open_info_prompt(const std::string& header, const std::string& content, const std::string& button_label,
                      std::function<void()> action, ButtonStyle style = ButtonStyle::Danger);
void open_notification(const std::string& header, const std::string& content);
// Hides a shown prompt, running its cancel action; nothing when no prompt is shown.
void close_prompt();

// "Are you sure you want to quit?": Quit runs the quit action installed below, Cancel does nothing.
void open_quit_game_prompt();
// The action behind the quit prompt's Quit button (the runtime's quit_game). Set before the UI starts.
void set_quit_game_action(std::function<void()> action);

// The button handlers: take the button's action (it runs at most once), run it, hide the prompt. UI thread.
void on_prompt_confirm_pressed();
void on_prompt_cancel_pressed();

// The prompt's context and parts, for the frame loop and for tests (null before init_prompt_context).
struct PromptParts {
    Label* header = nullptr;
    Label* content = nullptr;
    Element* buttons = nullptr;
    Button* confirm = nullptr; // left
    Button* cancel = nullptr;  // right
};
ContextId get_prompt_context();
const PromptParts& get_prompt_parts();

} // namespace quorixui
