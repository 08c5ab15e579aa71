// The "quorix-color" markup element: inline text coloured by a theme colour named as an attribute.
#include "quorixui/basic_elements.h"

#include "trellis/factory.h"

#include <array>
#include <utility>

namespace quorixui {
namespace {

// Only the attribute's name picks the colour; its value is never read. A name missing from this
// table leaves the text colour unchanged.
constexpr std::array<std::pair<std::string_view, theme::color>, 5> attribute_colours{{
    {"primary", theme::color::Primary},
    {"secondary", theme::color::Secondary},
    {"warning", theme::color::Warning},
    {"danger", theme::color::Danger},
    {"success", theme::color::Success},
}};

// The factory is handed this object's address, so it needs static lifetime.
trellis::ElementInstancerGeneric<ElementColor> color_instancer;
const std::string color_tag = "quorix-color";

} // namespace

ElementColor::ElementColor(std::string tag) : trellis::Element(std::move(tag)) {
    // Inline display is set here so that coloured words flow within the surrounding sentence.
    SetProperty(trellis::PropertyId::Display, trellis::Property::keyword(static_cast<int>(quorixui::Display::Inline)));
}

void ElementColor::OnAttributeChange(const std::vector<std::string>& changed_names) {
    trellis::Element::OnAttributeChange(changed_names);
    // With several colour attributes changed at once, each match is applied in turn, so the last
    // one in changed_names decides the colour.
    for (const std::string& name : changed_names) {
        for (const auto& [attribute, colour] : attribute_colours) {
            if (name != attribute)
                continue;
            quorixui::Element wrapper(null_resource, this); // wraps, does not own
            wrapper.set_color(colour);
        }
    }
}

void register_color_element() {
    trellis::Factory::RegisterElementInstancer(color_tag, &color_instancer);
}

} // namespace quorixui
