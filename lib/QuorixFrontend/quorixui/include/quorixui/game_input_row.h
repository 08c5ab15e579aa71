// The binding list of the controls page: one row per game input (its name, two binding buttons and a
// clear or reset icon), the block holding one group of rows with an optional heading, and the invisible
// buffer scrolled into view so a focused row shows with a margin. UI thread, made through
// ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"
#include "quorixui/binding_button.h"

#include "quorixinput/game_input.h"

#include <functional>
#include <string>
#include <vector>

namespace quorixui {

// One game input as the controls page shows it.
struct GameInputContext {
    std::string name;
    std::string description; // empty for the game's own inputs
    quorixinput::GameInput input = quorixinput::GameInput::COUNT;
    bool clearable = true; // false: the row offers a reset to defaults instead of clearing
};

struct GameInputGroup {
    std::string name; // empty: no heading
    std::vector<GameInputContext> contexts;
};

class ScrollBuffer : public Element {
public:
    // Covers the parent and `margin` dp around it; takes no pointer events.
    ScrollBuffer(ResourceId id, Element* parent, float margin);
    std::string_view get_type_name() override { return "ScrollBuffer"; }
};

class GameInputRow : public Element {
public:
    GameInputRow(ResourceId id, Element* parent, const GameInputContext& context, std::function<void()> on_hover,
                 std::function<void(quorixinput::GameInput, int)> on_bind,
                 std::function<void(quorixinput::GameInput, bool)> on_clear);
    ~GameInputRow() override;

    // Focus and hover switch "cont_opt_active" and, when gained, call on_hover; focus also scrolls the
    // buffer into view.
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "GameInputRow"; }

    // Ends recording on each given slot's button and rewrites only the texts whose binding changed.
    void update_bindings(const std::vector<quorixinput::InputField>& bindings);

    quorixinput::GameInput get_input() const { return input; }
    const std::vector<BindingButton*>& get_binding_buttons() const { return binding_buttons; }
    IconButton* get_clear_button() const { return clear_button; }
    ScrollBuffer* get_scroll_buffer() const { return scroll_buffer; }

private:
    quorixinput::GameInput input;
    std::vector<quorixinput::InputField> shown_bindings;
    ScrollBuffer* scroll_buffer = nullptr;
    std::vector<BindingButton*> binding_buttons;
    IconButton* clear_button = nullptr;
    Style active_style{null_resource};
    std::function<void()> on_hover;
};

class GameInputRowsWrapper : public Element {
public:
    // A non-empty name adds a heading above the rows.
    GameInputRowsWrapper(ResourceId id, Element* parent, const std::string& name, bool is_menu_input_group);
    std::string_view get_type_name() override { return "GameInputRowsWrapper"; }

    bool is_menu_input_group;
};

} // namespace quorixui
