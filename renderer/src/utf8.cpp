// Strict UTF-8 decoding into UTF-16 code units.
#include "prism/utf8.h"

namespace Prism {

namespace {

// Turns UTF-8 into UTF-16 one sequence at a time: the lead byte gives the length, the following
// bytes add six bits each, and the finished code point is checked before it is written. A bad
// sequence ends the conversion with an exception, so no partial text is returned.
[[noreturn]] void invalidSequence() {
    throw win32::Utf8ConversionException("Invalid UTF-8 sequence found in input string.",
                                         win32::errorNoUnicodeTranslation);
}

} // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    if (utf8.size() > 0x7FFFFFFFu) {
        throw std::overflow_error("Input string too long: size_t-length doesn't fit into int.");
    }
    std::u16string out;
    // Enough for the worst case: sequences of one to three bytes give one unit and four bytes give
    // two.
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        uint32_t cp;
        std::size_t extra;
        uint32_t minimum;
        if (lead < 0x80) {
            out.push_back(lead);
            i++;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            // 0xC0 and 0xC1 are left out because they could begin only overlong forms of ASCII.
            cp = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            invalidSequence();
        }
        if (n - i - 1 < extra) {
            invalidSequence();
        }
        for (std::size_t k = 1; k <= extra; k++) {
            const unsigned char c = p[i + k];
            if ((c & 0xC0) != 0x80) {
                invalidSequence();
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Refuses overlong forms such as E0 80 80, surrogates such as ED A0 80 (0xD800), and
        // values past 0x10FFFF such as F4 90 80 80.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            invalidSequence();
        }
        if (cp >= 0x10000) {
            // U+1F600 becomes 0xF600 here: its upper ten bits give 0xD83D, its lower ten 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += 1 + extra;
    }
    return out;
}

} // namespace Prism
