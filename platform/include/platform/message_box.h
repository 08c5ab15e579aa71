// Modal error messages shown to the player.
#pragma once

#include <string>

namespace platform {

enum class MessageBoxEnd {
    closed,     // the player closed it
    ended,      // the program is ending: end_message_boxes closed it, or it was never shown
    unanswered, // it was shown, and ended without an answer (its process ended from outside)
    failed,     // no box could be shown (no display, no way to draw one)
};

// Shows a modal error box with `title` and `text` through SDL, blocking the calling thread until it
// is closed or the program ends it. On `failed`, `why` (when given) gets the reason.
MessageBoxEnd show_error_message_box(const std::string& title, const std::string& text, std::string* why = nullptr);

// Closes every box that is open, from any thread, and keeps any later one from showing: the program
// is ending, and a box nobody will answer must not hold a thread that the end waits for. Any thread.
void end_message_boxes();

} // namespace platform
