// Shared fixture of the form-control tests: the UI fixture on an injected clock, and readers of an
// element's recorded and engine-side properties.
#pragma once

#include "ui_fixture.h"

#include "quorix_testing/fake_clock.h"
#include "quorixui/style.h"

namespace quorixui_test {

using P = trellis::PropertyId;

// A length as the Style recorded it; -1 when unset.
inline float length(const quorixui::Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    return it == s.get_property_map().end() ? -1.0f : it->second.get_float();
}

// A colour as the Style recorded it; transparent black when unset.
inline quorixui::Color colour(const quorixui::Style& s, P id) {
    const auto it = s.get_property_map().find(id);
    if (it == s.get_property_map().end())
        return {0, 0, 0, 0};
    const trellis::Colourb c = it->second.get_colour();
    return {c.red, c.green, c.blue, c.alpha};
}

// The colour the engine element holds now (base style plus the active state styles).
inline quorixui::Color shown_colour(const quorixui::Element& e, P id) {
    const trellis::Property* p = e.get_base()->GetLocalProperty(id);
    if (!p)
        return {0, 0, 0, 0};
    const trellis::Colourb c = p->get_colour();
    return {c.red, c.green, c.blue, c.alpha};
}

inline float shown_float(const quorixui::Element& e, P id) {
    const trellis::Property* p = e.get_base()->GetLocalProperty(id);
    return p ? p->get_float() : -1.0f;
}

inline quorixui::Color theme_colour(quorixui::theme::color c, int alpha = -1) {
    quorixui::Color out = quorixui::theme::get_theme_color(c);
    if (alpha >= 0)
        out.a = static_cast<std::uint8_t>(alpha);
    return out;
}

constexpr std::int64_t ms = 1'000'000;

class ControlsTest : public UiTest {
protected:
    quorix_testing::FakeClock clock;
    quorix_testing::ScopedClock clock_scope{clock};
};

} // namespace quorixui_test
