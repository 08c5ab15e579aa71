// Select: the engine's drop-down in the element family, an Option per SelectOption record, its parts
// styled and a caret that turns while the list is open; it reports the option the user picks.
// The open list shows at most `list_rows` options and scrolls through the rest. A longer list builds
// Options only for the rows in view and `window_margin` rows on either side; spacers keep the room of
// the others, so that the list scrolls (wheel, keys) as if every option were there, and the built
// window follows the scrolling and the focus every frame. A list with a thousand profiles therefore
// costs what one with thirty does.
// UI thread, made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorixui {

struct SelectOption {
    std::string text;           // shown for the option
    std::string value;          // the engine option's "value", what a pick reports
    std::int32_t user_data = 0; // carried unchanged for the owner
};

class Option : public Element {
public:
    // Made only by Select.
    Option(ResourceId id, Element* parent, const SelectOption& option);
    ~Option() override;

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Option"; }
    const SelectOption& get_option() const { return option; }

private:
    SelectOption option;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style active_style{null_resource};
};

class Select : public Element {
public:
    static constexpr std::size_t list_rows = 8;     // options the open list shows at once
    static constexpr std::size_t window_margin = 8; // options built beyond each edge of those in view
    // Characters of an option's text the engine is given at most (the closed control shows the same);
    // a longer text is cut there with an ellipsis, and the row's one line is cut with one where it
    // ends. The record keeps the whole text.
    static constexpr std::size_t shown_text_limit = 64;

    // `selected_value` names the option shown first; empty or unmatched selects none.
    Select(ResourceId id, Element* parent, std::vector<SelectOption> options, std::string selected_value);
    ~Select() override;

    // Appends a callback run with the picked record and its index, in insertion order.
    void add_change_callback(std::function<void(SelectOption&, int)> callback) {
        change_callbacks.push_back(std::move(callback));
    }
    int get_selected_index() const { return selected_index; }
    const std::vector<SelectOption>& get_options() const { return options; }
    // The Options built now, in order: those of the records from `get_first_built_option` on.
    const std::vector<Option*>& get_option_elements() const { return option_elements; }
    std::size_t get_first_built_option() const { return window_first; }
    Element* get_wrapper() const { return wrapper; }
    Svg* get_caret() const { return caret; }

    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Select"; }

private:
    void rebuild_options();
    bool windowed() const { return options.size() > list_rows + 2 * window_margin; }
    // Builds the Options of the records [first, last) and drops the others, keeping those already built.
    void build_window(std::size_t first, std::size_t last);
    // The built window around the rows from `top` on.
    void build_window_at(std::size_t top);
    Option* make_option(std::size_t index, trellis::Element* before);
    void size_spacers();
    // While the list is open: the row height as laid out, the focused option kept in view, and the built
    // window following the list's scrolling.
    void follow_open_list();
    float row_pixels() const;

    std::int32_t selected_index = -1;
    std::string selected_value;
    Element* wrapper = nullptr;
    Svg* caret = nullptr;
    std::vector<SelectOption> options;
    std::vector<Option*> option_elements;
    std::size_t window_first = 0;      // record of option_elements.front()
    std::optional<std::string> marked; // the value whose Options carry the "active" mark
    trellis::Element* list = nullptr;  // the engine's "selectbox"
    Element* top_spacer = nullptr;     // a windowed list's room above and below the built Options
    Element* bottom_spacer = nullptr;
    float row_height = 42.0f;         // an Option's height in dp (measured once laid out)
    std::int64_t followed_focus = -1; // record whose Option had the focus at the last frame
    bool open = false;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style wrapper_focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void(SelectOption&, int)>> change_callbacks;
};

} // namespace quorixui
