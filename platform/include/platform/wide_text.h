// UTF-8 to UTF-16 for the Windows calls that take wide strings (Windows hosts only).
#pragma once

#if defined(_WIN32)

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A failed conversion: its message and the system error code.
class Utf8ConversionError : public std::runtime_error {
public:
    Utf8ConversionError(const std::string& message, std::uint32_t code) : std::runtime_error(message), code_(code) {}
    std::uint32_t code() const { return code_; }

private:
    std::uint32_t code_;
};

// Converts strictly: an invalid sequence throws Utf8ConversionError "Invalid UTF-8 sequence found
// in input string."; other failures of the system conversion throw it with their own texts; input
// longer than 0x7FFFFFFF bytes throws std::overflow_error. Empty input gives an empty string.
std::wstring utf8_to_wide(std::string_view utf8);

} // namespace platform

#endif
