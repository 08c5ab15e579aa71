// The display text of a binding: prompt-font glyphs for controller inputs and most keys, and
// the table of key texts by SDL scancode.
#include "quorixinput/game_input.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace quorixinput {
namespace {

// Turns a binding into the text shown for it. InputField::to_string branches on the input type:
// keys are looked up in key_texts, a map filled during static initialisation, while buttons and
// axes index glyph tables after a range check. Ids without an entry give the unknown text, and an
// unbound field gives an empty string. The utf8 helper writes one to three bytes, so code points
// must stay below 0x10000; 0x2460 becomes E2 91 A0.
std::string utf8(char32_t code_point) {
    std::string out;
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xC0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

// 64-bit FNV-1a over the scancode's four bytes.
struct ScancodeHash {
    std::size_t operator()(std::int32_t scancode) const {
        std::uint8_t bytes[4];
        // The bytes come in machine order, which does not matter because the hash serves just this
        // in-memory map.
        std::memcpy(bytes, &scancode, sizeof bytes);
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (std::uint8_t b : bytes) {
            hash = (hash ^ b) * 0x100000001B3ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

using KeyTexts = std::unordered_map<std::int32_t, std::string, ScancodeHash>;

KeyTexts build_key_texts() {
    KeyTexts texts;
    for (int i = 0; i < 26; ++i) {
        // SDL numbers the letters alphabetically from 4, so i = 25 sets scancode 29 to 0xFF3A.
        texts[4 + i] = utf8(0xFF21 + i); // A..Z as full-width letters
    }
    for (int i = 0; i < 9; ++i) {
        texts[30 + i] = utf8(0xFF11 + i); // 1..9
    }
    // SDL places 0 after 9, so it cannot join the loop above.
    texts[39] = utf8(0xFF10); // 0
    for (int i = 0; i < 12; ++i) {
        texts[58 + i] = utf8(0x2460 + i); // F1..F12 as circled numbers
        // F13 to F24 form a second scancode range: i = 11 sets 115 to "F24".
        texts[104 + i] = "F" + std::to_string(13 + i);
    }
    const std::pair<std::int32_t, char32_t> singles[] = {
        {79, 0x23F5}, {80, 0x23F4}, {81, 0x23F7}, {82, 0x23F6}, {41, 0x242F}, {40, 0x242E}, {42, 0x242D},
        {43, 0x242B}, {44, 0x243A}, {57, 0x242C}, {70, 0x2430}, {71, 0x2431}, {72, 0x2432}, {73, 0x2434},
        {74, 0x2435}, {75, 0x2436}, {76, 0x2437}, {77, 0x2438}, {78, 0x2439}, {83, 0x2433},
    };
    for (const auto& [scancode, glyph] : singles) {
        texts[scancode] = utf8(glyph);
    }
    // Both Shift keys share a glyph, and the letter tells left from right.
    texts[225] = "L" + utf8(0x2429);
    texts[229] = "R" + utf8(0x2429);
    return texts;
}

const KeyTexts key_texts = build_key_texts();

// Indexed directly by the bound button id, so the order of the entries is significant.
constexpr std::array<char32_t, 21> button_glyphs = {
    0x21A7, 0x21A6, 0x21A4, 0x21A5, 0x21FA, 0x21F9, 0x21FB, 0x21BA, 0x21BB, 0x2198, 0x2199,
    0x219F, 0x21A1, 0x219E, 0x21A0, 0x21E5, 0x2276, 0x2277, 0x2278, 0x2279, 0x21E7,
};

// By |id| - 1: {glyph for the positive direction, glyph for the negative direction}.
constexpr std::array<std::pair<char32_t, char32_t>, 6> axis_glyphs = {{
    {0x21C0, 0x21BC},
    {0x21C2, 0x21BE},
    {0x21C1, 0x21BD},
    {0x21C3, 0x21BF},
    {0x2196, 0x21DC},
    {0x2197, 0x21DD},
}};

const std::string unknown_text = "UNKNOWN";

} // namespace

std::string InputField::to_string() const {
    switch (input_type) {
    case input_type_none: return {};
    case input_type_keyboard: {
        const auto it = key_texts.find(input_id);
        return it == key_texts.end() ? unknown_text : it->second;
    }
    case input_type_controller_button:
        if (input_id < 0 || input_id >= static_cast<std::int32_t>(button_glyphs.size())) {
            return unknown_text;
        }
        return utf8(button_glyphs[static_cast<std::size_t>(input_id)]);
    case input_type_controller_axis: {
        // Widened before negating, so the smallest 32-bit id does not overflow and is rejected by
        // the range test.
        const std::int64_t magnitude = input_id < 0 ? -static_cast<std::int64_t>(input_id) : input_id;
        if (magnitude < 1 || magnitude > 6) {
            return unknown_text;
        }
        const auto& glyphs = axis_glyphs[static_cast<std::size_t>(magnitude - 1)];
        // Id -5 takes row 4 and its second glyph, 0x21DC.
        return utf8(input_id > 0 ? glyphs.first : glyphs.second);
    }
    default: return unknown_text;
    }
}

} // namespace quorixinput
