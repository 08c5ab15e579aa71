// Error boxes through the system's message box.
#include "platform/message_box.h"

#include "platform/wide_text.h"

#include <windows.h>

namespace platform {

bool show_error_message_box(const std::string& title, const std::string& text) {
    try {
        const std::wstring wideTitle = utf8_to_wide(title);
        const std::wstring wideText = utf8_to_wide(text);
        return MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST) != 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace platform
