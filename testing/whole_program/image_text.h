// The cartridge image's small font, read from the image file as the game reads it (its character
// list in the main segment, its glyphs in asset file 2), and lines of its text read back out of a
// picture of the window: each glyph drawn as the renderer draws a text image, a texel spread over
// the pixels it covers, and the line read as the characters whose drawing matches it best.
#pragma once

#include "window_judges.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace whole_program {

class ImageFont {
public:
    // A glyph as the text image holds it: `rows` rows of the glyph's columns and the blank column a
    // line puts after it, a bit a texel (bit 0 the leftmost), set for ink.
    static constexpr int rows = 7;
    struct Glyph {
        std::array<std::uint16_t, rows> ink{};
        int columns = 0;
    };

    // The font of the image at `path`; nothing (with the reason in `why`) for a file that does not
    // hold it where the game's tables say.
    static std::optional<ImageFont> read(const std::filesystem::path& path, std::string* why = nullptr);
    // A font of the given glyphs (for tests).
    explicit ImageFont(std::map<char, Glyph> glyphs) : glyphs_(std::move(glyphs)) {}

    // The glyph of `c`; nullptr when the font has none (the space is a glyph without ink).
    const Glyph* glyph(char c) const;

private:
    std::map<char, Glyph> glyphs_;
};

// How a line of the font's text is read out of a picture: the characters it may hold, the size of a
// texel in the picture's pixels (at the game's own resolution, 320 pixels across the 480 units of
// the menus' layer: 2/3 of a pixel across and one down), and which of the picture's channels the
// text is light in (the highest, for light text on a dark ground; the lowest, for white text over
// colours) with the level below which a pixel holds no ink.
struct TextLine {
    std::string alphabet;
    double texel_width = 2.0 / 3.0, texel_height = 1.0;
    bool lowest_channel = false;
    int ground = 0;
};

// The characters of the line the picture shows (leading and trailing spaces dropped): the text of
// the alphabet's characters whose glyphs, drawn at the line's place, match the picture best. "" when
// the picture holds no ink.
std::string read_text_line(const RegionPixels& picture, const ImageFont& font, const TextLine& line);

} // namespace whole_program
