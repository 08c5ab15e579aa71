// Helpers the form controls share: their event masks and the enabled/disabled cursor and focus look.
#pragma once

#include "quorixui/element.h"

namespace quorixui::controls {

inline constexpr std::uint32_t button_events = event_bit(EventType::Click) | event_bit(EventType::Focus) |
                                               event_bit(EventType::Hover) | event_bit(EventType::Enable);

// Enabled: pointer cursor and focus auto; disabled: default cursor and focus none.
inline void set_enabled_look(Style& s, bool enabled) {
    s.set_cursor(enabled ? Cursor::Pointer : Cursor::None);
    s.set_focus(enabled ? Focus::Auto : Focus::None);
}

} // namespace quorixui::controls
