// Small text helpers shared by the parsers: trimming, splitting, numbers, case and UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trellis {

std::string_view trim(std::string_view text);
// Splits at `separator`, trimming each part; empty text gives no parts.
std::vector<std::string_view> split(std::string_view text, char separator);
// Splits at runs of blanks, outside parentheses.
std::vector<std::string_view> split_whitespace(std::string_view text);
// Reads a leading decimal number ("-1.5e2"); `rest` receives what follows. False when none.
bool parse_number_prefix(std::string_view text, float& number, std::string_view& rest);
std::string to_lower(std::string_view text);
// Strips one pair of surrounding single or double quotes.
std::string_view unquote(std::string_view text);
// Decodes one UTF-8 code point at `pos` and advances it; invalid bytes decode as U+FFFD.
char32_t next_code_point(std::string_view text, std::size_t& pos);
void append_utf8(std::string& out, char32_t cp);

} // namespace trellis
