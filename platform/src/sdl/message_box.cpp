// Error boxes through SDL, which works wherever a display is.
#include "platform/message_box.h"

#include <SDL.h>

namespace platform {

bool show_error_message_box(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

} // namespace platform
