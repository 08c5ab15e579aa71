#include "window_judges.h"

#include "figures.h"
#include "image_text.h"
#include "player_match.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace whole_program {

namespace {

// The HUD's labels as the window shows them: light blue for the player, light red for the computer.
bool blue_label(int r, int g, int b) {
    return b >= 160 && g >= 128 && b - r >= 40;
}

bool red_label(int r, int g, int b) {
    return r >= 160 && r - b >= 40 && g >= 64;
}
// PLAYER spans most of its label region, CPU not half of it.
constexpr double long_label = 0.6;

// The characters the results card's and the name panel's lines are read as.
constexpr const char* upper_case = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
constexpr const char* time_characters = "0123456789:";
// The name panel's white text over the darkened picture: the level of its lowest channel below
// which a pixel is the picture's (the band darkens the brightest of the picture to about 128).
constexpr int name_panel_ground = 150;

// The title the results screen's card gives the outcome code the menus keep (the image's texts of
// messages 0xF1B0 + the code): a match decided on time, or by the count of a participant on the
// floor outside the ring. An empty one for a code the image gives no title text (its card draws
// nothing, neither the time nor a title); nullptr for a code the way never meets.
const char* outcome_title(std::uint32_t code) {
    switch (code) {
    case 4: return "TIME UP";
    case 6: return "COUNT OUT";
    default: return nullptr;
    }
}

// The texel of a line read from `region` as `pixels`: the pixels across the region over its units.
double texel_width_of(const RegionPixels& pixels, const ScreenRegion& region) {
    return region.x1 > region.x0 ? static_cast<double>(pixels.width) / (region.x1 - region.x0) : 0.0;
}

// How much of a region's width (`across`) or height (0 to 1) the columns or rows holding a colour
// span, from the first such column or row to the last.
double colour_extent(const RegionPixels& pixels, const Colour& colour, bool across) {
    const int size = across ? pixels.width : pixels.height;
    int first = size, last = -1;
    for (int y = 0; y < pixels.height; ++y) {
        for (int x = 0; x < pixels.width; ++x) {
            const std::uint32_t c = pixels.rgb[static_cast<std::size_t>(y * pixels.width + x)];
            if (colour(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                       static_cast<int>(c & 0xFF))) {
                const int at = across ? x : y;
                first = std::min(first, at);
                last = std::max(last, at);
            }
        }
    }
    return last < first || size == 0 ? 0.0 : static_cast<double>(last - first + 1) / size;
}

} // namespace

double colour_share(const RegionPixels& pixels, const Colour& colour) {
    if (pixels.rgb.empty()) {
        return 0.0;
    }
    std::size_t n = 0;
    for (const std::uint32_t c : pixels.rgb) {
        n += colour(static_cast<int>((c >> 16) & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>(c & 0xFF))
                 ? 1
                 : 0;
    }
    return static_cast<double>(n) / static_cast<double>(pixels.rgb.size());
}

double colour_span(const RegionPixels& pixels, const Colour& colour) {
    return colour_extent(pixels, colour, true);
}

double colour_height(const RegionPixels& pixels, const Colour& colour) {
    return colour_extent(pixels, colour, false);
}

bool light_text(int r, int g, int b) {
    return r >= 160 && g >= 160 && b >= 160;
}

const RegionPixels* last_read(const PlayerObservations& seen, const std::string& name) {
    const auto it = seen.reads.find(name);
    return it == seen.reads.end() || it->second.last.empty() ? nullptr : &it->second.last;
}

bool yellow_text(int r, int g, int b) {
    return r >= 160 && g >= 160 && b <= 64;
}

bool grey_text(int r, int g, int b) {
    return r >= 112 && std::abs(r - g) < 40 && std::abs(r - b) < 40;
}

bool text_line(const PlayerObservations& seen, const std::string& name, const Colour& colour, double span) {
    const RegionPixels* p = last_read(seen, name);
    return p != nullptr && colour_share(*p, colour) >= 0.03 && colour_span(*p, colour) >= span;
}

bool two_panels_shown(const PlayerObservations& seen) {
    const RegionPixels* left = last_read(seen, "hud-left-label");
    const RegionPixels* right = last_read(seen, "hud-right-label");
    const RegionPixels* middle = last_read(seen, "hud-middle");
    if (left == nullptr || right == nullptr || middle == nullptr) {
        return false;
    }
    const double lit = colour_share(*middle, [](int r, int g, int b) { return std::max({r, g, b}) > 60; });
    return hud_labels_shown(*left, *right) && lit < 0.02;
}

bool both_figures_shown(const PlayerObservations& seen) {
    const auto it = seen.reads.find("ring");
    if (it == seen.reads.end() || it->second.all.empty()) {
        return false;
    }
    FiguresLastSeen last; // a figure may stand whole behind the other where the read before showed it
    for (const RegionPixels& read : it->second.all) {
        const FiguresSeen figures = figures_seen(read, {}, {}, seen.cast);
        FiguresDue due;
        due.last = &last;
        if (const std::string lacks = figures_lack(figures, due); !lacks.empty()) {
            seen.why = "a read of the ring: " + lacks;
            return false;
        }
        last.remember(figures);
    }
    return true;
}

bool clock_changed(const PlayerObservations& seen) {
    const auto it = seen.reads.find("clock");
    return it != seen.reads.end() && colour_share(it->second.last, light_text) >= 0.05 &&
           changed_share(it->second.first, it->second.last) >= 0.02;
}

bool results_card_reads_outcome(const Second& s, const PlayerObservations& seen, const DecidedClock& decided) {
    const auto kept = s.word("result_time"), code = s.word("outcome");
    const RegionPixels* time_line = last_read(seen, "results-time");
    const RegionPixels* decision_line = last_read(seen, "results-decision");
    if (!kept || !code || time_line == nullptr || decision_line == nullptr || seen.font == nullptr) {
        seen.why = "the results card or the kept outcome (report words result_time, outcome) not read";
        return false;
    }
    const std::uint32_t minutes = *kept >> 16, seconds = *kept & 0xFFFFu;
    char time[16];
    std::snprintf(time, sizeof time, "%02u:%02u", static_cast<unsigned>(minutes), static_cast<unsigned>(seconds));
    const char* title = outcome_title(*code);
    const std::string read_time =
        read_text_line(*time_line, *seen.font, {time_characters, texel_width_of(*time_line, results_card_time)});
    const std::string read_decision =
        read_text_line(*decision_line, *seen.font, {upper_case, texel_width_of(*decision_line, results_card_decision)});
    seen.why = "the results card reads \"" + read_time + "\" over \"" + read_decision + "\"; the kept outcome is " +
               time + " (outcome code " + std::to_string(*code) + (title != nullptr ? ", " + std::string(title) : "") +
               ")";
    if (*decided && minutes * 60 + seconds != **decided) {
        seen.why += ", not the clock at the decision (" + std::to_string(**decided) + " s)";
        return false;
    }
    if (title != nullptr && *title == '\0') {
        return read_time.empty() && read_decision.empty(); // the card of an outcome without a title
    }
    return title != nullptr && read_time == time && read_decision == title;
}

bool name_panel_shown(const PlayerObservations& seen) {
    const RegionPixels* edge = last_read(seen, "name-edge");
    const RegionPixels* line = last_read(seen, "name");
    if (edge == nullptr || line == nullptr || seen.font == nullptr || edge->height < 12) {
        seen.why = "the name panel not read";
        return false;
    }
    // Rows 0-5 of the edge's read lie above the band, 6-11 on it.
    const auto level = [edge](int y0, int y1) {
        double sum = 0.0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < edge->width; ++x) {
                const std::uint32_t c = edge->rgb[static_cast<std::size_t>(y * edge->width + x)];
                sum += std::max({(c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF});
            }
        }
        return sum / std::max(1, (y1 - y0) * edge->width);
    };
    const double above = level(0, 6), band = level(6, 12);
    const std::string name = name_panel_name(*line, *seen.font, texel_width_of(*line, name_panel_text));
    seen.why = "the name panel reads \"" + name + "\"";
    return name == member_name(seen.cast.player) && (above < 40.0 || band <= 0.75 * above);
}

RegionPixels region_of(const RegionPixels& screen, const ScreenRegion& region) {
    RegionPixels out;
    if (screen.empty() || screen.width <= 0 || screen.height <= 0) {
        return out;
    }
    const int x0 = std::clamp(region.x0 * screen.width / 480, 0, screen.width);
    const int x1 = std::clamp(region.x1 * screen.width / 480, x0, screen.width);
    const int y0 = std::clamp(region.y0 * screen.height / 240, 0, screen.height);
    const int y1 = std::clamp(region.y1 * screen.height / 240, y0, screen.height);
    out.width = x1 - x0;
    out.height = y1 - y0;
    out.rgb.reserve(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
    for (int y = y0; y < y1; ++y) {
        const auto row = screen.rgb.begin() + static_cast<std::ptrdiff_t>(y) * screen.width;
        out.rgb.insert(out.rgb.end(), row + x0, row + x1);
    }
    return out;
}

bool hud_labels_shown(const RegionPixels& left, const RegionPixels& right) {
    const double player = colour_span(left, blue_label), cpu = colour_span(right, red_label);
    return player >= long_label && cpu > 0.1 && cpu < long_label && colour_share(left, red_label) < 0.01 &&
           colour_share(right, blue_label) < 0.01;
}

std::string name_panel_name(const RegionPixels& line, const ImageFont& font, double texel_width) {
    TextLine text{upper_case, texel_width, 1.0};
    text.lowest_channel = true; // white over the darkened picture, whatever its colours
    text.ground = name_panel_ground;
    return read_text_line(line, font, text);
}

double changed_share(const RegionPixels& before, const RegionPixels& now, int threshold) {
    if (before.rgb.size() != now.rgb.size() || now.rgb.empty()) {
        return 0.0;
    }
    std::size_t changed = 0;
    for (std::size_t i = 0; i < now.rgb.size(); ++i) {
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = static_cast<int>((before.rgb[i] >> shift) & 0xFF);
            const int b = static_cast<int>((now.rgb[i] >> shift) & 0xFF);
            if (std::abs(a - b) > threshold) {
                ++changed;
                break;
            }
        }
    }
    return static_cast<double>(changed) / static_cast<double>(now.rgb.size());
}

double brightened_share(const RegionPixels& before, const RegionPixels& now, int threshold) {
    if (before.rgb.size() != now.rgb.size() || now.rgb.empty()) {
        return 0.0;
    }
    const auto level = [](std::uint32_t c) {
        return static_cast<int>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 3;
    };
    std::size_t brighter = 0;
    for (std::size_t i = 0; i < now.rgb.size(); ++i) {
        if (level(now.rgb[i]) - level(before.rgb[i]) > threshold) {
            ++brighter;
        }
    }
    return static_cast<double>(brighter) / static_cast<double>(now.rgb.size());
}

} // namespace whole_program
