// Strict UTF-8 to UTF-16 through the system conversion.
#include "platform/wide_text.h"

#include <windows.h>

namespace platform {
namespace {

[[noreturn]] void conversion_failed(const char* otherwise) {
    // Must run right after the failed conversion, before any other system call can replace the
    // last error.
    const DWORD code = GetLastError();
    throw Utf8ConversionError(
        code == ERROR_NO_UNICODE_TRANSLATION ? "Invalid UTF-8 sequence found in input string." : otherwise, code);
}

} // namespace

std::wstring utf8_to_wide(std::string_view utf8) {
    // MultiByteToWideChar rejects a length of zero, so without this return empty text would throw.
    if (utf8.empty()) {
        return {};
    }
    if (utf8.size() > 0x7FFFFFFFu) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
    const int length = static_cast<int>(utf8.size());
    // The first pass only measures. With an explicit length no terminator is needed or counted,
    // and embedded nulls are converted too: the two bytes C3 A9 give 1 unit, the four bytes F0 9F
    // 98 80 give 2.
    const int wide = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, nullptr, 0);
    if (wide == 0) {
        conversion_failed("Cannot get result string length when converting from UTF-8 to UTF-16 "
                          "(MultiByteToWideChar failed).");
    }
    std::wstring out(static_cast<std::size_t>(wide), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), length, out.data(), wide) == 0) {
        conversion_failed("Cannot convert from UTF-8 to UTF-16 (MultiByteToWideChar failed).");
    }
    return out;
}

} // namespace platform
