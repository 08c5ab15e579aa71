// The mod menu's right-hand panel: the selected mod's thumbnail, name, version, authors and
// description, its on/off toggle, the button that asks for its configuration, and the line that says
// why the toggle is locked. UI thread, with the panel's context open.
#pragma once

#include "quorix/mods/mod_context.h"
#include "quorixui/basic_elements.h"
#include "quorixui/toggle.h"

#include <functional>
#include <string>

namespace quorixui {

class ModDetailsPanel : public Element {
public:
    ModDetailsPanel(ResourceId id, Element* parent);
    std::string_view get_type_name() override { return "ModDetailsPanel"; }

    // Shows `mod_details`. `locked` displays the lock line: the block reason's text when
    // `lock_reason` is not 0, else the text for a mod that an enabled mod depends on.
    void set_mod_details(const quorix::mods::ModDetails& mod_details, const std::string& thumbnail_source, bool is_on,
                         bool toggle_enabled, bool locked, bool configure_enabled, int lock_reason);

    quorix::mods::ModDetails details; // the mod shown
    Image* thumbnail = nullptr;
    Label* title_label = nullptr;
    Label* version_label = nullptr;
    Label* description_label = nullptr;
    Label* authors_label = nullptr;
    Toggle* enabled_toggle = nullptr;
    Label* lock_reason_label = nullptr; // displayed only while the toggle is locked
    Button* configure_button = nullptr;
    std::function<void(bool)> mod_toggled_callback; // may be empty
    std::function<void()> mod_configure_callback;   // may be empty
};

// "Authors:" and the authors, the first after a space and the others after ", ".
std::string format_authors_line(const std::vector<std::string>& authors);

} // namespace quorixui
