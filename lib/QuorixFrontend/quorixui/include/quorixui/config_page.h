// The frame every settings page is built in: an optional header bar, a two-column body and an optional
// footer bar. Pages fill the `left` and `right` parts directly. UI thread, with the page's context open.
#pragma once

#include "quorixui/basic_elements.h"

#include <cstdint>

namespace quorixui {

// A header or footer bar: a horizontal row with a left group and a right group.
class ConfigHeaderFooter : public Element {
public:
    ConfigHeaderFooter(ResourceId id, Element* parent, bool is_header);
    std::string_view get_type_name() override { return "ConfigHeaderFooter"; }

    Container* left = nullptr;  // items packed to the start, owned by the context
    Container* right = nullptr; // items packed to the end, owned by the context
};

// The page body: two columns that share the width equally.
class ConfigBody : public Element {
public:
    ConfigBody(ResourceId id, Element* parent);
    std::string_view get_type_name() override { return "ConfigBody"; }

    Element* left = nullptr;
    Element* right = nullptr;
};

class ConfigPage : public Element {
public:
    // Derived pages pass their own event mask.
    ConfigPage(ResourceId id, Element* parent, std::uint32_t events_enabled = 0);
    std::string_view get_type_name() override { return "ConfigPage"; }

    // Shows the header bar and returns it.
    ConfigHeaderFooter* add_header();
    void remove_header();
    // Shows the footer bar; the rounded bottom corners move from the page to the footer.
    ConfigHeaderFooter* add_footer();
    void remove_footer();

    ConfigHeaderFooter* header = nullptr; // hidden until add_header
    ConfigBody* body = nullptr;
    ConfigHeaderFooter* footer = nullptr; // hidden until add_footer
};

} // namespace quorixui
