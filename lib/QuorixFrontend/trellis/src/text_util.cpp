// Small text helpers shared by the parsers.
#include "text_util.h"

#include <charconv>
#include <cstdlib>

namespace trellis {

namespace {
// Cuts text into pieces, reads numbers and quotes, and converts between UTF-8 and code points. The
// string_view results point into the caller's buffer, so that buffer must outlive them. Both
// splitters count parentheses, so a separator inside a function's arguments does not cut it, and
// trim cleans the parts of one splitter as well as the input of the number and quote helpers.
bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
} // namespace

std::string_view trim(std::string_view text) {
    while (!text.empty() && is_blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    if (trim(text).empty())
        return parts;
    std::size_t start = 0;
    int depth = 0;
    // The loop runs one step past the last character so that the final part is pushed too. With
    // ',' the text "a, f(b, c)" gives "a" and "f(b, c)", and "a,,b" keeps an empty middle part.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == '(')
            ++depth;
        if (i < text.size() && text[i] == ')')
            --depth;
        // The end test comes first, so text[i] is not read past the end. A surplus ')' takes depth
        // below 0, where separators still cut.
        if (i == text.size() || (text[i] == separator && depth <= 0)) {
            parts.push_back(trim(text.substr(start, i - start)));
            start = i + 1;
        }
    }
    return parts;
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_blank(text[i]))
            ++i;
        if (i >= text.size())
            break;
        const std::size_t start = i;
        int depth = 0;
        // The first character here is not blank, so each round takes at least one and the outer
        // loop ends. "f(1, 2) 3px" gives "f(1, 2)" and "3px".
        while (i < text.size() && (depth > 0 || !is_blank(text[i]))) {
            if (text[i] == '(')
                ++depth;
            if (text[i] == ')')
                --depth;
            ++i;
        }
        parts.push_back(text.substr(start, i - start));
    }
    return parts;
}

bool parse_number_prefix(std::string_view text, float& number, std::string_view& rest) {
    text = trim(text);
    // std::from_chars accepts a minus sign but no leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    // "12.5px" gives 12.5 with "px" as rest. On failure neither number nor rest is written.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (result.ec != std::errc{})
        return false;
    rest = trim(text.substr(static_cast<std::size_t>(result.ptr - text.data())));
    return true;
}

std::string to_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change, so the bytes of multi-byte UTF-8 characters stay intact.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string_view unquote(std::string_view text) {
    text = trim(text);
    // The length check keeps a single quote character from counting as both the opening and the
    // closing one. Blanks inside the quotes are kept.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

// The byte at pos is read at once, so pos must be less than text.size().
char32_t next_code_point(std::string_view text, std::size_t& pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(pos);
    // The lead byte's high bits give the length: 0xC3 >> 5 is 6, so two bytes follow this pattern.
    // A continuation byte matches none and gives 0.
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (length == 0 || pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    // The shifted mask drops the length bits. For é, 0xC3 & 0x1F is 3, and adding the low six bits
    // of 0xA9 gives 0xE9.
    char32_t cp = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const unsigned char b = byte(pos + i);
        if ((b & 0xC0) != 0x80) {
            // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh
            // by the next call.
            ++pos;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos += length;
    return cp;
}

void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80)
        out += static_cast<char>(cp);
    else if (cp < 0x800) {
        // The reverse of the decoder: 0xE9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace trellis
