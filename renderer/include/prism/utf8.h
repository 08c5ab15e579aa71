// UTF-8 to UTF-16 conversion with strict checking of the input.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace win32 {

// A failed conversion: the message and the system error code of the failure.
class Utf8ConversionException : public std::runtime_error {
public:
    Utf8ConversionException(const std::string& message, uint32_t errorCode)
        : std::runtime_error(message), errorCode_(errorCode) {}
    uint32_t errorCode() const { return errorCode_; }

private:
    uint32_t errorCode_;
};

// The error code reported for an invalid sequence.
inline constexpr uint32_t errorNoUnicodeTranslation = 1113;

} // namespace win32

namespace Prism {

// Converts UTF-8 to UTF-16. Invalid input (bad lead or continuation bytes, overlong forms,
// surrogates, code points above U+10FFFF, truncated sequences) throws
// win32::Utf8ConversionException "Invalid UTF-8 sequence found in input string."; input longer
// than 0x7FFFFFFF bytes throws std::overflow_error.
std::u16string utf8ToUtf16(std::string_view utf8);

} // namespace Prism
