// The cartridge image's small font and lines of its text read out of a picture (see image_text.h).
#include "image_text.h"

#include "tvn2/assets.h"
#include "tvn2/text.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <utility>
#include <vector>

namespace whole_program {

namespace fs = std::filesystem;

namespace {

// The console loads the cartridge's boot segment, from ROM offset 0x1000 on, at the game's entry
// address 0x80000400: the main segment's data lies in the image at that offset.
constexpr std::uint32_t boot_rom = 0x1000;
constexpr std::uint32_t boot_vram = 0x80000400u;
// A glyph record: byte 1 its first column (high nibble) and width (low nibble), then its 13 rows
// of 16 bits from byte 2, the leftmost column the highest bit, a 0 bit ink.
constexpr std::uint32_t glyph_record_rows = 13;
// The share of a line's ink (its pixels' coverage, summed) its best reading may leave unmatched:
// the results card's lines match exactly, the name panel's, drawn over the picture, within 0.2.
constexpr double most_unmatched = 0.5;
// The big-endian image's first word.
constexpr std::uint32_t big_endian_magic = 0x80371240u;

bool read_bytes(std::ifstream& in, std::uint64_t at, std::size_t n, std::vector<std::uint8_t>& out) {
    out.assign(n, 0);
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(n));
    return static_cast<std::size_t>(in.gcount()) == n;
}

std::uint32_t be32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// The part of pixel interval [p, p + 1) that [a, a + w) covers.
double overlap(double a, double w, int p) {
    return std::max(0.0, std::min(a + w, p + 1.0) - std::max(a, static_cast<double>(p)));
}

} // namespace

std::optional<ImageFont> ImageFont::read(const fs::path& path, std::string* why) {
    const auto fail = [why](const std::string& text) -> std::optional<ImageFont> {
        if (why != nullptr) {
            *why = text;
        }
        return std::nullopt;
    };
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> head, list, table, file;
    if (!in || !read_bytes(in, 0, 4, head)) {
        return fail("cannot read " + path.string());
    }
    if (be32(head, 0) != big_endian_magic) {
        return fail(path.string() + " is not a big-endian cartridge image");
    }
    constexpr std::size_t list_bytes = 128;
    const std::uint64_t list_at = boot_rom + (tvn2::narrow_character_list - boot_vram);
    if (!read_bytes(in, list_at, list_bytes, list) ||
        !read_bytes(in, tvn2::asset_table_rom + 4 * (tvn2::asset_small_font - 1), 8, table)) {
        return fail(path.string() + " is too short for the game's character list and file table");
    }
    const std::size_t characters = static_cast<std::size_t>(std::find(list.begin(), list.end(), 0) - list.begin());
    const std::uint32_t start = be32(table, 0), end = be32(table, 4);
    if (((start | end) & tvn2::asset_packed_bit) != 0 || end < start ||
        end - start < characters * tvn2::small_glyph_bytes || characters == list_bytes) {
        return fail(path.string() + ": the small font's file is not the stored glyphs of the character list");
    }
    if (!read_bytes(in, tvn2::asset_base_rom + start, end - start, file)) {
        return fail(path.string() + " is too short for the small font's file");
    }
    // The rows any glyph inks: the line's band of rows.
    std::vector<std::array<std::uint16_t, glyph_record_rows>> ink(characters);
    std::vector<int> widths(characters);
    int first_row = glyph_record_rows, last_row = -1;
    for (std::size_t i = 0; i < characters; ++i) {
        const std::size_t record = i * tvn2::small_glyph_bytes;
        const int first = file[record + 1] >> 4;
        widths[i] = file[record + 1] & 0x0F;
        for (std::uint32_t r = 0; r < glyph_record_rows; ++r) {
            const std::uint16_t bits =
                static_cast<std::uint16_t>(file[record + 2 + 2 * r] << 8 | file[record + 3 + 2 * r]);
            for (int x = 0; x < widths[i]; ++x) {
                if ((bits & (0x8000u >> (first + x))) == 0) {
                    ink[i][r] = static_cast<std::uint16_t>(ink[i][r] | 1u << x);
                }
            }
            if (ink[i][r] != 0) {
                first_row = std::min(first_row, static_cast<int>(r));
                last_row = std::max(last_row, static_cast<int>(r));
            }
        }
    }
    if (last_row < first_row || last_row - first_row + 1 > rows) {
        return fail(path.string() + ": the small font's glyphs ink no band of " + std::to_string(rows) + " rows");
    }
    std::map<char, Glyph> glyphs;
    for (std::size_t i = 0; i < characters; ++i) {
        Glyph g;
        g.columns = widths[i] + 1; // and the blank column between two glyphs of a line
        for (int r = 0; r < rows && first_row + r < static_cast<int>(glyph_record_rows); ++r) {
            g.ink[static_cast<std::size_t>(r)] = ink[i][static_cast<std::size_t>(first_row + r)];
        }
        glyphs.emplace(static_cast<char>(list[i]), g);
    }
    return ImageFont(std::move(glyphs));
}

const ImageFont::Glyph* ImageFont::glyph(char c) const {
    const auto it = glyphs_.find(c);
    return it == glyphs_.end() ? nullptr : &it->second;
}

std::string read_text_line(const RegionPixels& picture, const ImageFont& font, const TextLine& line) {
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.rgb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return "";
    }
    // How much of each pixel the text's ink covers: its level between the ground and the line's
    // brightest pixel.
    std::vector<double> ink(picture.rgb.size());
    int peak = 0;
    const auto level = [&line](std::uint32_t p) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        return line.lowest_channel ? std::min({r, g, b}) : std::max({r, g, b});
    };
    for (const std::uint32_t p : picture.rgb) {
        peak = std::max(peak, level(p));
    }
    if (peak <= line.ground) {
        return "";
    }
    int top = h, left = w, right = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i =
                static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x);
            double v = static_cast<double>(level(picture.rgb[i]) - line.ground) / (peak - line.ground);
            v = v < 0.15 ? 0.0 : std::min(v, 1.0); // the ground's own unevenness is no ink
            ink[i] = v;
            if (v >= 0.5) {
                top = std::min(top, y);
            }
            if (v >= 0.3) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    }
    // A line of text stands on its ground: most of its region is no ink.
    const auto bare = static_cast<std::size_t>(std::count(ink.begin(), ink.end(), 0.0));
    if (right < left || top == h || bare < ink.size() / 2) {
        return "";
    }
    // The glyphs of the alphabet, each the font's (the space a blank one as wide as a digit's).
    struct Candidate {
        char c;
        ImageFont::Glyph glyph;
    };
    std::vector<Candidate> candidates;
    int advance = 0;
    for (const char c : line.alphabet) {
        if (const ImageFont::Glyph* g = font.glyph(c)) {
            candidates.push_back({c, *g});
            advance = std::max(advance, g->columns);
        }
    }
    for (Candidate& c : candidates) {
        if (c.c == ' ' && c.glyph.columns == 0) {
            c.glyph.columns = advance;
        }
    }
    if (candidates.empty() || advance == 0) {
        return "";
    }
    const double tw = line.texel_width, th = line.texel_height, pitch = advance * tw;
    const int block_w = static_cast<int>(std::ceil(pitch)) + 1;
    const int block_h = static_cast<int>(std::ceil(ImageFont::rows * th)) + 1;
    // The coverage a glyph's ink gives the pixels of its cell, by where the cell starts within a
    // pixel (a glyph at x0 + k * pitch starts at one of a few such places): computed once each.
    std::map<std::pair<std::size_t, std::pair<long, long>>, std::vector<double>> drawn;
    const auto drawing = [&](std::size_t candidate, double fx, double fy) -> const std::vector<double>& {
        const auto key = std::make_pair(candidate, std::make_pair(std::lround(fx * 1e4), std::lround(fy * 1e4)));
        auto it = drawn.find(key);
        if (it != drawn.end()) {
            return it->second;
        }
        const ImageFont::Glyph& g = candidates[candidate].glyph;
        std::vector<double> block(static_cast<std::size_t>(block_w * block_h), 0.0);
        for (int py = 0; py < block_h; ++py) {
            for (int px = 0; px < block_w; ++px) {
                double covered = 0.0;
                for (int r = 0; r < ImageFont::rows; ++r) {
                    const double oy = overlap(fy + r * th, th, py);
                    for (int t = 0; oy > 0.0 && t < g.columns; ++t) {
                        if ((g.ink[static_cast<std::size_t>(r)] >> t & 1u) != 0) {
                            covered += oy * overlap(fx + t * tw, tw, px);
                        }
                    }
                }
                block[static_cast<std::size_t>(py * block_w + px)] = std::min(covered, 1.0);
            }
        }
        return drawn.emplace(key, std::move(block)).first->second;
    };
    // Each glyph of a line at its place: the line starts at x0 (in pixels, between texels), its
    // glyphs `pitch` apart; the pixels whose middles lie in a glyph's cell are matched with the
    // coverage its ink gives them.
    std::string best_text;
    double best_cost = std::numeric_limits<double>::max();
    for (int dy = -1; dy <= 1; ++dy) {
        const double y0 = top + dy * th;
        const int py0 = static_cast<int>(std::floor(y0));
        for (int step = 0; step <= static_cast<int>(std::ceil(4.0 * (pitch + tw) / tw)); ++step) {
            const double x0 = left + tw - step * tw / 4.0;
            const int cells = static_cast<int>(std::ceil((right + 1 - x0) / pitch));
            std::string text;
            double cost = 0.0;
            for (int k = 0; k < cells && cost < best_cost; ++k) {
                const double cx = x0 + k * pitch;
                const int px0 = static_cast<int>(std::floor(cx));
                double cell_best = std::numeric_limits<double>::max();
                char cell_char = ' ';
                for (std::size_t c = 0; c < candidates.size(); ++c) {
                    const std::vector<double>& block = drawing(c, cx - px0, y0 - py0);
                    double m = 0.0;
                    for (int bx = 0; bx < block_w; ++bx) {
                        const int px = px0 + bx;
                        if (px + 0.5 < cx || px + 0.5 >= cx + pitch || px < 0 || px >= w) {
                            continue;
                        }
                        for (int by = 0; by < block_h; ++by) {
                            const int py = py0 + by;
                            if (py >= 0 && py < h) {
                                m += std::abs(block[static_cast<std::size_t>(by * block_w + bx)] -
                                              ink[static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
                                                  static_cast<std::size_t>(px)]);
                            }
                        }
                    }
                    if (m < cell_best) {
                        cell_best = m;
                        cell_char = candidates[c].c;
                    }
                }
                text += cell_char;
                cost += cell_best;
            }
            if (cost < best_cost) {
                best_cost = cost;
                best_text = text;
            }
        }
    }
    // A line the font's glyphs match this badly holds none of its text (the picture's other parts).
    double inked = 0.0;
    for (const double v : ink) {
        inked += v;
    }
    if (best_cost > most_unmatched * inked) {
        return "";
    }
    const std::size_t first = best_text.find_first_not_of(' ');
    return first == std::string::npos ? std::string()
                                      : best_text.substr(first, best_text.find_last_not_of(' ') - first + 1);
}

} // namespace whole_program
