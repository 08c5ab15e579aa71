// The mod details panel: its children, and how a selected mod fills them.
#include "quorixui/mod_details_panel.h"

#include "quorix/mod_facades.h"
#include "quorixui/ui_context.h"

namespace quorixui {

using theme::color;

// Puts a space before the first name and a comma before the others: {"A", "B"} gives "Authors: A,
// B". An empty list leaves just "Authors:".
std::string format_authors_line(const std::vector<std::string>& authors) {
    std::string line = "Authors:";
    for (std::size_t i = 0; i < authors.size(); ++i) {
        line += i == 0 ? " " : ", ";
        line += authors[i];
    }
    return line;
}

// Builds the children once, with empty labels and an empty image; set_mod_details fills them for
// each selected mod. The children are created through the current context, so one must be open
// during construction.
ModDetailsPanel::ModDetailsPanel(ResourceId rid, Element* parent_element) : Element(rid, parent_element) {
    set_display(Display::Flex);
    set_flex_direction(FlexDirection::Column);
    set_flex(1.0f, 1.0f);
    set_padding(16.0f);
    set_gap(12.0f);
    set_background_color(color::BGOverlay);
    set_border_radius(theme::border_radius_md);

    ContextId context = get_current_context();
    Container* header = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::FlexStart);
    header->set_gap(16.0f);
    thumbnail = context.create_element<Image>(header, "");
    thumbnail->set_width(100.0f);
    thumbnail->set_height(100.0f);
    thumbnail->set_min_width(100.0f);
    thumbnail->set_min_height(100.0f);
    thumbnail->set_background_color(color::BGOverlay);

    Container* heading = context.create_element<Container>(header, FlexDirection::Column, JustifyContent::FlexStart);
    heading->set_gap(4.0f);
    title_label = context.create_element<Label>(heading, LabelStyle::Large);
    version_label = context.create_element<Label>(heading, LabelStyle::Normal);
    version_label->set_color(color::TextDim);
    authors_label = context.create_element<Label>(heading, LabelStyle::Normal);
    authors_label->set_color(color::TextDim);

    description_label = context.create_element<Label>(this, LabelStyle::Normal);
    // The description takes the height left over by the other rows and scrolls when its text is
    // longer, so the controls below keep their place.
    description_label->set_flex(1.0f, 1.0f);
    description_label->set_overflow_y(Overflow::Auto);

    Container* controls = context.create_element<Container>(this, FlexDirection::Row, JustifyContent::SpaceBetween);
    controls->set_align_items(AlignItems::Center);
    enabled_toggle = context.create_element<Toggle>(controls, 1u);
    enabled_toggle->add_checked_callback([this](bool on) {
        // The callback member is read when the event arrives, so the owner can set it after
        // construction, as ModMenu does. While it is empty, the toggle has no further effect.
        if (mod_toggled_callback) {
            mod_toggled_callback(on);
        }
    });
    configure_button = context.create_element<Button>(controls, "Configure", ButtonStyle::Secondary);
    configure_button->add_pressed_callback([this] {
        if (mod_configure_callback) {
            mod_configure_callback();
        }
    });

    lock_reason_label = context.create_element<Label>(this, LabelStyle::Small);
    lock_reason_label->set_color(color::Warning);
    // Hidden until set_mod_details is called with `locked` set.
    lock_reason_label->set_display(Display::None);
}

// Shows what it is told and decides nothing itself: ModMenu::mod_selected works out the flags and
// the lock reason. The panel keeps its own copy of the details, so it does not depend on the
// menu's mod vector afterwards.
void ModDetailsPanel::set_mod_details(const quorix::mods::ModDetails& mod_details, const std::string& thumbnail_source,
                                      bool is_on, bool toggle_enabled, bool locked, bool configure_enabled,
                                      int lock_reason) {
    details = mod_details;
    thumbnail->set_src(thumbnail_source);
    title_label->set_text(details.display_name);
    version_label->set_text(details.version.to_string());
    authors_label->set_text(format_authors_line(details.authors));
    description_label->set_text(details.description);

    enabled_toggle->set_checked(is_on);
    enabled_toggle->set_enabled(toggle_enabled);
    configure_button->set_enabled(configure_enabled);

    lock_reason_label->set_display(locked ? Display::Block : Display::None);
    // The text is written only for a locked mod; otherwise the old text stays in the hidden label.
    if (locked) {
        // Reason 0 means that no specific reason was given, so the general sentence about a
        // dependent mod is shown; any other number is turned into its own text.
        lock_reason_label->set_text(lock_reason != 0 ? std::string(quorix::mods::get_block_reason_text(lock_reason))
                                                     : std::string("A currently enabled mod requires this mod"));
    }
}

} // namespace quorixui
