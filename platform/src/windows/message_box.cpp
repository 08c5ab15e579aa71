// Error boxes through the system's message box.
#include "platform/message_box.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> boxes_ended{false};
} // namespace

MessageBoxEnd show_error_message_box(const std::string& title, const std::string& text, std::string* why) {
    if (boxes_ended.load()) {
        return MessageBoxEnd::ended;
    }
    try {
        const std::wstring wideTitle = utf8_to_wide(title);
        const std::wstring wideText = utf8_to_wide(text);
        if (MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST) != 0) {
            return MessageBoxEnd::closed;
        }
        if (why != nullptr) {
            *why = "MessageBoxW failed with error " + std::to_string(GetLastError());
        }
    } catch (const std::exception& e) {
        if (why != nullptr) {
            *why = e.what();
        }
    }
    return MessageBoxEnd::failed;
}

// A box already open stays until it is answered or the process ends; later ones are not shown.
void end_message_boxes() {
    boxes_ended.store(true);
}

} // namespace platform
