// PillButton: a fully rounded button with an optional icon and an optional text, coloured by a ButtonStyle.
// UI thread, with the element's context open; made through ContextId::create_element.
#pragma once

#include "quorixui/basic_elements.h"

#include <functional>
#include <string>
#include <vector>

namespace quorixui {

class PillButton : public Element {
public:
    // `size` is the outer height in dp (20, 32 and 72 have their own padding and icon height). An empty
    // text or an empty icon path leaves that part out.
    PillButton(ResourceId id, Element* parent, const std::string& text, const std::string& icon,
               ButtonStyle style = ButtonStyle::Primary, int size = 72);
    ~PillButton() override;

    // Appends a callback run on every Click of the enabled button, in insertion order.
    void add_pressed_callback(std::function<void()> callback) { pressed_callbacks.push_back(std::move(callback)); }
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "PillButton"; }

    ButtonStyle get_style() const { return style; }
    int get_size() const { return size; }
    Svg* get_icon() const { return icon; }     // null without an icon
    Label* get_label() const { return label; } // null without a text

private:
    void set_icon_color(theme::color c);

    ButtonStyle style;
    int size;
    Style hover_style{null_resource};
    Style focus_style{null_resource};
    Style disabled_style{null_resource};
    Style hover_disabled_style{null_resource};
    std::vector<std::function<void()>> pressed_callbacks;
    Svg* icon = nullptr;
    Label* label = nullptr;
};

} // namespace quorixui
