// Modal error messages shown to the player.
#pragma once

#include <string>

namespace platform {

// Shows a modal error box with `title` and `text` through SDL, blocking the calling thread
// until it is closed. Returns false when no box could be shown (no display); the caller has
// already logged the text.
bool show_error_message_box(const std::string& title, const std::string& text);

} // namespace platform
