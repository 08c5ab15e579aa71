// Event names.
#include "trellis/event.h"

#include <array>

namespace trellis {
namespace {
// Maps event ids to names and back through one table indexed by the numeric id, so a new entry
// must go at the position its EventId value gives; slot 0 is skipped in both directions.
constexpr std::array<std::string_view, static_cast<int>(EventId::Count)> names{
    "",          "mousedown",   "mouseup", "click",     "dblclick", "mouseover", "mouseout",
    "mousemove", "mousescroll", "focus",   "blur",      "keydown",  "keyup",     "textinput",
    "change",    "submit",      "drag",    "dragstart", "dragend",  "dragover",  "dragdrop",
    "dragout",   "scroll",      "resize",  "load",      "unload",   "show",      "hide"};
} // namespace

std::string_view event_name(EventId id) {
    const int i = static_cast<int>(id);
    return i > 0 && i < static_cast<int>(names.size()) ? names[i] : std::string_view{};
}

EventId event_id(std::string_view name) {
    // The match is exact: "click" gives id 3, but "Click" gives Invalid.
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<EventId>(i);
    }
    return EventId::Invalid;
}

} // namespace trellis
