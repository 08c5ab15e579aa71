// The participants' figures in a picture of the match (see figures.h).
#include "figures.h"

#include <algorithm>
#include <cstdio>

namespace whole_program {

namespace {

struct Channels {
    int hi = 0, lo = 0;
    float hue = 0.0f, saturation = 0.0f; // saturation 0 for a dark or grey pixel
};

Channels channels(std::uint32_t rgb) {
    const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
              b = static_cast<int>(rgb & 0xFF);
    Channels c;
    c.hi = std::max({r, g, b});
    c.lo = std::min({r, g, b});
    if (c.hi < 40 || c.hi == c.lo) {
        return c;
    }
    const float d = static_cast<float>(c.hi - c.lo);
    float h = 0.0f;
    if (c.hi == r) {
        h = 60.0f * static_cast<float>(g - b) / d;
    } else if (c.hi == g) {
        h = 60.0f * (static_cast<float>(b - r) / d + 2.0f);
    } else {
        h = 60.0f * (static_cast<float>(r - g) / d + 4.0f);
    }
    c.hue = h < 0.0f ? h + 360.0f : h;
    c.saturation = d / static_cast<float>(c.hi);
    return c;
}

// The player's trunks (40, 40, 48 lit) and blue-grey legs (88, 88, 152); the computer's white
// trunks (232, 232, 232) and dark grey legs (64, 64, 72); each with its sides' shades.
bool player_lower(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    const bool trunks = c.hi >= 28 && c.hi <= 72 && c.hi - c.lo <= 16;
    const bool legs =
        c.hi >= 60 && c.saturation >= 0.28f && c.saturation <= 0.56f && c.hue >= 228.0f && c.hue <= 252.0f;
    return trunks || legs;
}
bool computer_lower(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    const bool trunks = c.lo >= 176 && c.hi - c.lo <= 28;
    const bool legs = c.hi >= 44 && c.hi <= 100 && c.hi - c.lo <= 18;
    return trunks || legs;
}

// The least a figure shows. Measured on whole figures in the match's views (the camera near and
// far, the figures in the ring's middle and at its edges, standing, walking, striking and holding):
// a shirt covers 0.018 of the mat's pixels or more, and 0.0011 of the picture's in the farthest
// view; the trunks and legs under it 0.39 of the shirt's or more. A figure behind the other still
// showed 0.005 of the mat in shirt, within the front one's body; a figure reduced to a forearm, its
// head or a leg shows no shirt at all.
constexpr double least_shirt_of_mat = 0.007;
constexpr double least_shirt_share = 0.0004;
constexpr double least_lower_of_shirt = 0.15;
constexpr double behind_shirt_of_mat = 0.0015;
constexpr double behind_shirt_share = 0.0001;
// A close view of one participant (the camera's move to the decided participant, its shot with the
// name panel): its shirt covers 0.04 of the picture or more, where in the match's views a shirt
// covers 0.016 at most. Such a view leaves the other figure out, and the legs under the frame.
constexpr double close_shirt_share = 0.01;
constexpr double close_view_share = 0.025;
// The box a shirt spans in a close view, where the camera passes a post or looks past a sleeve that
// hides much of the shirt: 0.07 of the picture as the camera moves to the decided participant, where
// in the match's views and the roster call's a shirt's box spans 0.025 at most.
constexpr double close_box_share = 0.05;

bool empty(const FigureSeen& f) {
    return f.x1 < f.x0;
}

// The rows and columns below a shirt where its trunks and legs stand: from its lower third to 1.2
// of its height under it, a quarter of its width out on each side.
PixelRect lower_body(const FigureSeen& f) {
    const int w = f.x1 - f.x0 + 1, h = f.y1 - f.y0 + 1;
    return {f.x0 - w / 4, f.y1 - h / 3, f.x1 + w / 4 + 1, f.y1 + h + h / 5 + 1};
}

// The whole body about a shirt: the head above it, the legs below, the arms beside.
PixelRect whole_body(const FigureSeen& f) {
    const int w = f.x1 - f.x0 + 1, h = f.y1 - f.y0 + 1;
    return {f.x0 - w / 2, f.y0 - h, f.x1 + w / 2 + 1, f.y1 + h + h / 2 + 1};
}

bool overlaps(const PixelRect& a, const FigureSeen& f) {
    return !empty(f) && f.x0 < a.x1 && a.x0 <= f.x1 && f.y0 < a.y1 && a.y0 <= f.y1;
}

std::string share_text(double share) {
    char text[24];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
}

} // namespace

bool mat_blue(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.35f && c.hue >= 200.0f && c.hue <= 250.0f;
}
bool player_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.5f && c.hue >= 12.0f && c.hue <= 38.0f;
}
bool player_sleeve(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.45f && c.hue >= 44.0f && c.hue <= 70.0f;
}
bool computer_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.45f && c.hue >= 100.0f && c.hue <= 160.0f;
}

FiguresSeen figures_seen(const RegionPixels& picture, const std::vector<PixelRect>& skip) {
    FiguresSeen seen;
    const auto at = [&picture](int x, int y) {
        return picture
            .rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)];
    };
    const auto skipped = [&skip](int x, int y) {
        return std::any_of(skip.begin(), skip.end(),
                           [x, y](const PixelRect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
    };
    const auto grow = [](FigureSeen& f, int x, int y) {
        if (f.shirt++ == 0) {
            f.x0 = f.x1 = x;
            f.y0 = f.y1 = y;
        }
        f.x0 = std::min(f.x0, x);
        f.x1 = std::max(f.x1, x);
        f.y0 = std::min(f.y0, y);
        f.y1 = std::max(f.y1, y);
    };
    if (picture.rgb.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
        return seen;
    }
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            if (skipped(x, y)) {
                continue;
            }
            ++seen.pixels;
            const std::uint32_t p = at(x, y);
            if (mat_blue(p)) {
                ++seen.mat;
            } else if (player_shirt(p)) {
                grow(seen.player, x, y);
            } else if (computer_shirt(p)) {
                grow(seen.computer, x, y);
            }
        }
    }
    const auto count_lower = [&](FigureSeen& f, bool (*colour)(std::uint32_t), bool (*others)(std::uint32_t)) {
        if (empty(f)) {
            return;
        }
        const PixelRect r = lower_body(f);
        for (int y = std::max(0, r.y0); y < std::min(picture.height, r.y1); ++y) {
            for (int x = std::max(0, r.x0); x < std::min(picture.width, r.x1); ++x) {
                if (skipped(x, y)) {
                    continue;
                }
                const std::uint32_t p = at(x, y);
                f.lower += colour(p) ? 1 : 0;
                f.others_lower += !colour(p) && others(p) ? 1 : 0;
            }
        }
    };
    count_lower(seen.player, player_lower, computer_lower);
    count_lower(seen.computer, computer_lower, player_lower);
    return seen;
}

void FiguresLastSeen::remember(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double least = std::max(behind_shirt_of_mat * static_cast<double>(seen.mat), behind_shirt_share * pixels);
    if (static_cast<double>(seen.player.shirt) >= least) {
        player = seen.player;
    }
    if (static_cast<double>(seen.computer.shirt) >= least) {
        computer = seen.computer;
    }
}

std::string figure_lacks(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen, bool bodies,
                         const FigureSeen* last_seen, const PixelRect* cover, const FigureSeen* others_last_seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double shirt = static_cast<double>(figure.shirt), mat = static_cast<double>(seen.mat);
    const double whole = std::max(least_shirt_of_mat * mat, least_shirt_share * pixels);
    // The other's legs may stand before this one's where the other's shirt is hidden behind this one
    // (the two in a hold, painted in the order of their parts' layers).
    const bool other_inside = !empty(other)
                                  ? static_cast<double>(other.shirt) < whole && overlaps(whole_body(figure), other)
                                  : others_last_seen != nullptr && overlaps(whole_body(figure), *others_last_seen);
    const double legs =
        static_cast<double>(figure.lower) + (other_inside ? static_cast<double>(figure.others_lower) : 0.0);
    const bool lower = !bodies || legs >= least_lower_of_shirt * shirt;
    if (shirt >= whole && lower) {
        return "";
    }
    const double behind = std::max(behind_shirt_of_mat * mat, behind_shirt_share * pixels);
    if (!empty(other) && ((shirt >= behind && overlaps(whole_body(other), figure)) ||
                          (last_seen != nullptr && overlaps(whole_body(other), *last_seen)))) {
        return "";
    }
    if (cover != nullptr && (overlaps(*cover, figure) || (last_seen != nullptr && overlaps(*cover, *last_seen)))) {
        return "";
    }
    if (shirt < whole) {
        return "its shirt (" + share_text(shirt / pixels) + " of the picture, a whole one " +
               share_text(whole / pixels) + ")";
    }
    return "its trunks and legs (" + share_text(static_cast<double>(figure.lower) / std::max(shirt, 1.0)) +
           " of its shirt, a whole figure's " + share_text(least_lower_of_shirt) + ")";
}

bool close_view(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const auto box = [](const FigureSeen& f) {
        return empty(f) ? 0.0 : static_cast<double>(f.x1 - f.x0 + 1) * static_cast<double>(f.y1 - f.y0 + 1);
    };
    return static_cast<double>(std::max(seen.player.shirt, seen.computer.shirt)) >= close_view_share * pixels ||
           std::max(box(seen.player), box(seen.computer)) >= close_box_share * pixels;
}

std::string figures_lack(const FiguresSeen& seen, bool bodies, const FiguresLastSeen* last, const PixelRect* cover) {
    if (close_view(seen)) {
        return "";
    }
    std::string text;
    const auto add = [&text](const char* who, const std::string& lacks) {
        if (!lacks.empty()) {
            text += (text.empty() ? "" : "; ") + std::string(who) + " lacks " + lacks;
        }
    };
    add("the player's figure",
        figure_lacks(seen.player, seen.computer, seen, bodies, last != nullptr ? &last->player : nullptr, cover,
                     last != nullptr ? &last->computer : nullptr));
    add("the computer's figure",
        figure_lacks(seen.computer, seen.player, seen, bodies, last != nullptr ? &last->computer : nullptr, cover,
                     last != nullptr ? &last->player : nullptr));
    return text;
}

std::string close_figure_lacks(const FigureSeen& figure, const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    if (static_cast<double>(figure.shirt) >= close_shirt_share * pixels) {
        return "";
    }
    return "its shirt (" + share_text(static_cast<double>(figure.shirt) / pixels) + " of the picture, a close view's " +
           share_text(close_shirt_share) + ")";
}

} // namespace whole_program
