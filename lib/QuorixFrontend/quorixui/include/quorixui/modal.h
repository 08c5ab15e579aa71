// Modal: a full-window page alone in its own UI context: a dimmed overlay, a centred window with a
// header bar and a body, and a prompt bar naming each bound menu action with the glyphs of its bindings.
// UI thread, with the modal's context open (event and update delivery open it).
#pragma once

#include "quorixui/basic_elements.h"
#include "quorixui/config_page.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace quorixui {

// Stored with the modal; it changes neither layout nor behaviour.
enum class ModalType : int { Full = 0 };

struct MenuActionBinding {
    std::function<void()> callback;
    std::string label; // empty: the action answers but shows no prompt
};

// The backdrop under the window: takes pointer events and drops them.
class ModalOverlay : public Element {
public:
    ModalOverlay(ResourceId id, Element* parent, Element* modal);
    void process_event(const Event&) override {}
    std::string_view get_type_name() override { return "ModalOverlay"; }

private:
    Element* modal;
};

class Modal : public Element {
public:
    // The context must be open on the calling thread. Binds Toggle ("Close") to close().
    Modal(ResourceId id, Document* parent, ContextId context, ModalType type);
    ~Modal() override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Modal"; }

    // Shows the context when it is not shown and displays the modal. Any thread that may show contexts.
    virtual void open();
    // Hides the modal and its context, then runs the on-close callback; true when it closed.
    virtual bool close();

    // Inserts or replaces the action's callback and label, then rebuilds the prompt bar.
    void set_menu_action(MenuAction action, std::function<void()> callback, std::string label);
    // Rebuilds the prompt bar for the current device and profile; the modal's context must be open.
    void render_menu_action_prompts();
    void set_on_close_callback(std::function<void()> callback) { on_close_callback = std::move(callback); }

    bool get_is_open() const { return is_open; }
    ContextId get_context() const { return context; }
    ModalType get_modal_type() const { return modal_type; }
    Element* get_window() const { return window; }
    ConfigHeaderFooter* get_header() const { return header; }
    ModalOverlay* get_overlay() const { return overlay; }
    Element* get_body() const { return body; }
    Element* get_prompt_bar() const { return prompt_bar; } // null until the first render
    int get_prompt_device() const { return prompt_device; }
    int get_prompt_profile() const { return prompt_profile; }

protected:
    // Stores a binding without rebuilding the prompt bar (construction).
    void bind_menu_action(MenuAction action, std::function<void()> callback, std::string label);

    bool is_open = false;
    Element* window = nullptr;
    ConfigHeaderFooter* header = nullptr;
    ModalOverlay* overlay = nullptr;
    Element* body = nullptr;
    Element* prompt_bar = nullptr;
    ModalType modal_type;
    std::function<void()> on_close_callback;
    std::unordered_map<MenuAction, MenuActionBinding> menu_actions;
    int prompt_device = 2; // 0 controller, 1 keyboard, 2 none
    int prompt_profile = -1;
    ContextId context;
};

} // namespace quorixui
