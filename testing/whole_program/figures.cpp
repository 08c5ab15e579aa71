// The participants' figures in a picture of the match (see figures.h).
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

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

// The player's trunks (40, 40, 48 lit) and blue-grey legs (88, 88, 152); each with its sides'
// shades.
bool player_trunks(const Channels& c) {
    return c.hi >= 28 && c.hi <= 72 && c.hi - c.lo <= 16;
}
bool player_legs(const Channels& c) {
    return c.hi >= 60 && c.saturation >= 0.28f && c.saturation <= 0.56f && c.hue >= 228.0f && c.hue <= 252.0f;
}
// The computer's white trunks (232, 232, 232) and dark grey legs (64, 64, 72). The hall floor's two
// shades (72, 72, 88 and 56, 56, 72) are as dark but bluer: their blue stands out by 0.18 of it or
// more, the legs' by 0.11 at most.
bool computer_trunks(const Channels& c) {
    return c.lo >= 176 && c.hi - c.lo <= 28;
}
bool computer_legs(const Channels& c) {
    return c.hi >= 40 && c.hi <= 100 && c.saturation <= 0.145f;
}
// Bare skin (232, 184, 144) and its shades: the heads, and the computer's arms. The orange shirt
// and the FIGHT ribbon's letters are far more saturated.
bool skin(const Channels& c) {
    return c.hi >= 64 && c.saturation >= 0.2f && c.saturation <= 0.5f && c.hue >= 15.0f && c.hue <= 42.0f;
}

// The least a figure shows. Measured on whole figures in the match's views (the camera near and
// far, the figures in the ring's middle and at its edges, standing, walking, striking and holding):
// a shirt covers 0.018 of the mat's pixels or more, and 0.0011 of the picture's in the farthest
// view; the trunks and legs under it 0.39 of the shirt's or more (0.149 as the roster call's views
// cross-fade), the legs alone 0.19 or more (0.075 in a cross-fade), the head above it 0.29 or more (a figure drawn
// without them: none). A figure behind the other still showed 0.005 of the mat in shirt, within the front one's body; a
// figure reduced to a forearm, its head or a leg shows no shirt at all.
constexpr double least_shirt_of_mat = 0.007;
constexpr double least_shirt_share = 0.0004;
constexpr double least_lower_of_shirt = 0.1;
constexpr double least_legs_of_shirt = 0.05;
constexpr double least_head_of_shirt = 0.08;
constexpr double behind_shirt_of_mat = 0.0015;
constexpr double behind_shirt_share = 0.0001;
// A figure walks whole behind the other for a moment (a second at the fewest frames a second the
// slow host draws): longer, it is gone.
constexpr unsigned last_seen_pictures = 45;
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

// Where its legs stand: under the shirt, to 1.2 of its height, a quarter of its width out.
PixelRect legs_of(const FigureSeen& f) {
    const int w = f.x1 - f.x0 + 1, h = f.y1 - f.y0 + 1;
    return {f.x0 - w / 4, f.y1 + 1, f.x1 + w / 4 + 1, f.y1 + h + h / 5 + 1};
}

// Where its head stands: above the shirt's columns, to 0.8 of its height, and its neck's rows.
PixelRect head_of(const FigureSeen& f) {
    const int h = f.y1 - f.y0 + 1;
    return {f.x0, f.y0 - h * 4 / 5, f.x1 + 1, f.y0 + h / 8 + 1};
}

// The whole body about a shirt: the head above it, the legs below, the arms beside.
PixelRect whole_body(const FigureSeen& f) {
    const int w = f.x1 - f.x0 + 1, h = f.y1 - f.y0 + 1;
    return {f.x0 - w / 2, f.y0 - h, f.x1 + w / 2 + 1, f.y1 + h + h / 2 + 1};
}

// Whether `a` and the whole body about a shirt meet; the head stands a shirt's width above it at
// least (a shirt that a plate's edge cuts off shows shorter than it is wide).
bool overlaps_body(const PixelRect& a, const FigureSeen& f) {
    PixelRect b = whole_body(f);
    b.y0 = std::min(b.y0, f.y0 - (f.x1 - f.x0 + 1));
    return !empty(f) && b.x0 < a.x1 && a.x0 < b.x1 && b.y0 < a.y1 && a.y0 < b.y1;
}

bool overlaps(const PixelRect& a, const FigureSeen& f) {
    return !empty(f) && f.x0 < a.x1 && a.x0 <= f.x1 && f.y0 < a.y1 && a.y0 <= f.y1;
}

std::string share_text(double share) {
    char text[24];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
}

// One connected region of a shirt's colours.
struct Region {
    std::size_t pixels = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool taken = false;
};

// The shirt of a figure out of the regions of its colours: the largest not yet taken, with the
// pieces of the same colours by its box (a post, a sleeve or an arm before the shirt cuts it in
// parts: a quarter of its width beside it, a quarter of its height above and below, each piece a
// quarter of its size at most; another figure's shirt beside it is larger).
FigureSeen shirt_of(std::vector<Region>& regions) {
    FigureSeen f;
    Region* largest = nullptr;
    for (Region& r : regions) {
        if (!r.taken && r.pixels != 0 && (largest == nullptr || r.pixels > largest->pixels)) {
            largest = &r;
        }
    }
    if (largest == nullptr) {
        return f;
    }
    const int w = largest->x1 - largest->x0 + 1, h = largest->y1 - largest->y0 + 1;
    const PixelRect near{largest->x0 - w / 4, largest->y0 - h / 4, largest->x1 + w / 4 + 1, largest->y1 + h / 4 + 1};
    const std::size_t piece = largest->pixels / 4;
    f.x0 = largest->x0;
    f.y0 = largest->y0;
    f.x1 = largest->x1;
    f.y1 = largest->y1;
    for (Region& r : regions) {
        if (!r.taken && r.pixels != 0 && (&r == largest || r.pixels <= piece) && r.x0 < near.x1 && near.x0 <= r.x1 &&
            r.y0 < near.y1 && near.y0 <= r.y1) {
            r.taken = true;
            f.shirt += r.pixels;
            f.x0 = std::min(f.x0, r.x0);
            f.y0 = std::min(f.y0, r.y0);
            f.x1 = std::max(f.x1, r.x1);
            f.y1 = std::max(f.y1, r.y1);
        }
    }
    return f;
}

} // namespace

bool mat_blue(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.35f && c.hue >= 200.0f && c.hue <= 250.0f;
}
// The shirt (240, 120, 32) is of hue 25 lit and shaded, 19 to 21 under the result card's tint; the
// FIGHT ribbon's letter edges (255, 148, 115) are redder and paler: hue 14, saturation 0.55.
bool player_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.555f && c.hue >= 16.0f && c.hue <= 38.0f;
}
namespace {
// Under the result card's plate as it darkens, the shirt's hue falls to 15 and its saturation to
// 0.47 (the FIGHT ribbon is never under the plate).
bool tinted_player_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.45f && c.hue >= 12.0f && c.hue <= 38.0f;
}
} // namespace
bool player_sleeve(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.45f && c.hue >= 44.0f && c.hue <= 70.0f;
}
bool computer_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.45f && c.hue >= 100.0f && c.hue <= 160.0f;
}
bool apron_red(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return c.saturation >= 0.5f && (c.hue >= 340.0f || c.hue <= 8.0f);
}

FiguresSeen figures_seen(const RegionPixels& picture, const std::vector<PixelRect>& skip, const PixelRect& tinted) {
    FiguresSeen seen;
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.rgb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return seen;
    }
    const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    const auto skipped = [&skip](int x, int y) {
        return std::any_of(skip.begin(), skip.end(),
                           [x, y](const PixelRect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
    };
    // One pass labels each shirt pixel with a region, joining it to its left and upper neighbours
    // of the same shirt (0: no shirt; regions' roots in `parent`).
    enum : std::uint8_t { none, player_cloth, computer_cloth, skipped_pixel };
    std::vector<std::uint8_t> kind(picture.rgb.size(), none);
    std::vector<std::uint32_t> label(picture.rgb.size(), 0);
    std::vector<std::uint32_t> parent{0};
    const auto root = [&parent](std::uint32_t l) {
        while (parent[l] != l) {
            parent[l] = parent[parent[l]];
            l = parent[l];
        }
        return l;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = index(x, y);
            if (skipped(x, y)) {
                kind[i] = skipped_pixel;
                continue;
            }
            ++seen.pixels;
            const std::uint32_t p = picture.rgb[i];
            if (mat_blue(p)) {
                ++seen.mat;
                continue;
            }
            const bool under_plate = x >= tinted.x0 && x < tinted.x1 && y >= tinted.y0 && y < tinted.y1;
            const std::uint8_t k = player_shirt(p) || (under_plate && tinted_player_shirt(p)) ? player_cloth
                                   : computer_shirt(p)                                        ? computer_cloth
                                                                                              : none;
            if (k == none) {
                continue;
            }
            kind[i] = k;
            const std::uint32_t left = x > 0 && kind[i - 1] == k ? root(label[i - 1]) : 0;
            const std::uint32_t up =
                y > 0 && kind[i - static_cast<std::size_t>(w)] == k ? root(label[i - static_cast<std::size_t>(w)]) : 0;
            if (left == 0 && up == 0) {
                label[i] = static_cast<std::uint32_t>(parent.size());
                parent.push_back(label[i]);
            } else if (left != 0 && up != 0 && left != up) {
                parent[std::max(left, up)] = std::min(left, up);
                label[i] = std::min(left, up);
            } else {
                label[i] = left != 0 ? left : up;
            }
        }
    }
    std::vector<Region> regions(parent.size());
    std::vector<std::uint8_t> region_kind(parent.size(), none);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = index(x, y);
            if (label[i] == 0) {
                continue;
            }
            const std::uint32_t l = root(label[i]);
            Region& r = regions[l];
            if (r.pixels++ == 0) {
                r.x0 = r.x1 = x;
                r.y0 = r.y1 = y;
                region_kind[l] = kind[i];
            }
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
    }
    std::vector<Region> player_regions, computer_regions;
    for (std::size_t l = 1; l < regions.size(); ++l) {
        if (regions[l].pixels != 0) {
            (region_kind[l] == player_cloth ? player_regions : computer_regions).push_back(regions[l]);
        }
    }
    seen.player = shirt_of(player_regions);
    seen.second_player = shirt_of(player_regions);
    seen.computer = shirt_of(computer_regions);
    seen.second_computer = shirt_of(computer_regions);
    // Each figure's head, trunks and legs, about its shirt's box.
    const auto count = [&](FigureSeen& f, bool player) {
        if (empty(f)) {
            return;
        }
        const auto each = [&](const PixelRect& r, const auto& take) {
            for (int y = std::max(0, r.y0); y < std::min(h, r.y1); ++y) {
                for (int x = std::max(0, r.x0); x < std::min(w, r.x1); ++x) {
                    const std::size_t i = index(x, y);
                    if (kind[i] == none) {
                        take(channels(picture.rgb[i]));
                    }
                }
            }
        };
        // A head above the picture's top or legs below its bottom (a near view) are not there to see.
        const PixelRect head = head_of(f), legs = legs_of(f);
        f.head_cut = std::max(head.y0, 0) * 2 > head.y0 + head.y1;
        f.legs_cut = std::min(legs.y1, h) * 2 < legs.y0 + legs.y1;
        each(head, [&f](const Channels& c) { f.head += skin(c) ? 1 : 0; });
        each(lower_body(f), [&f, player](const Channels& c) {
            const bool own = player ? player_trunks(c) || player_legs(c) : computer_trunks(c) || computer_legs(c);
            const bool others = player ? computer_trunks(c) || computer_legs(c) : player_trunks(c) || player_legs(c);
            f.lower += own ? 1 : 0;
            f.others_lower += !own && others ? 1 : 0;
        });
        each(legs, [&f, player](const Channels& c) { f.legs += (player ? player_legs(c) : computer_legs(c)) ? 1 : 0; });
    };
    count(seen.player, true);
    count(seen.second_player, true);
    count(seen.computer, false);
    count(seen.second_computer, false);
    return seen;
}

void FiguresLastSeen::remember(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double least = std::max(behind_shirt_of_mat * static_cast<double>(seen.mat), behind_shirt_share * pixels);
    const auto take = [least](const FigureSeen& now, FigureSeen& kept, unsigned& age) {
        if (static_cast<double>(now.shirt) >= least) {
            kept = now;
            age = 0;
        } else if (age < last_seen_pictures + 1) {
            ++age;
        }
    };
    take(seen.player, player, player_age);
    take(seen.computer, computer, computer_age);
}

std::string figure_lacks(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen, bool bodies,
                         const FiguresLastSeen* last, bool player, const PixelRect* cover) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double shirt = static_cast<double>(figure.shirt), mat = static_cast<double>(seen.mat);
    const double whole = std::max(least_shirt_of_mat * mat, least_shirt_share * pixels);
    // Where each was seen a few pictures before (a figure does not stay hidden behind the other).
    const auto recent = [last](bool of_player) -> const FigureSeen* {
        if (last == nullptr) {
            return nullptr;
        }
        const FigureSeen& f = of_player ? last->player : last->computer;
        const unsigned age = of_player ? last->player_age : last->computer_age;
        return !empty(f) && age <= last_seen_pictures ? &f : nullptr;
    };
    const FigureSeen* last_seen = recent(player);
    const FigureSeen* others_last_seen = recent(!player);
    // The other's legs may stand before this one's while the other's shirt is hidden within this
    // one's body (the two in a hold, painted in the order of their parts' layers).
    const bool other_inside = !empty(other)
                                  ? static_cast<double>(other.shirt) < whole && overlaps(whole_body(figure), other)
                                  : others_last_seen != nullptr && overlaps(whole_body(figure), *others_last_seen);
    const double others = other_inside ? static_cast<double>(figure.others_lower) : 0.0;
    const double lower = static_cast<double>(figure.lower) + others, legs = static_cast<double>(figure.legs) + others;
    const double head = static_cast<double>(figure.head);
    const bool has_legs = figure.legs_cut || legs >= least_legs_of_shirt * shirt;
    const bool has_head = figure.head_cut || head >= least_head_of_shirt * shirt;
    const bool has_lower = figure.legs_cut || lower >= least_lower_of_shirt * shirt;
    const bool body = !bodies || (has_lower && has_legs && has_head);
    if (shirt >= whole && body) {
        return "";
    }
    // Behind the other, whole enough to hide it: some of its shirt within the other's body, or all
    // of it where it was seen a few pictures before.
    const double behind = std::max(behind_shirt_of_mat * mat, behind_shirt_share * pixels);
    if (static_cast<double>(other.shirt) >= whole &&
        ((shirt >= behind && overlaps(whole_body(other), figure)) ||
         (shirt < behind && last_seen != nullptr && overlaps(whole_body(other), *last_seen)))) {
        return "";
    }
    // Behind the result card's plate: its shirt seen, its body (the head above the shirt) reaching
    // into the plate, whose tint turns what it covers.
    if (cover != nullptr && shirt >= behind && overlaps_body(*cover, figure)) {
        return "";
    }
    if (shirt < whole) {
        return "its shirt (" + share_text(shirt / pixels) + " of the picture, a whole one " +
               share_text(whole / pixels) + ")";
    }
    if (!has_head) {
        return "its head (" + share_text(head / shirt) + " of its shirt, a whole figure's " +
               share_text(least_head_of_shirt) + ")";
    }
    if (!has_legs) {
        return "its legs (" + share_text(legs / shirt) + " of its shirt, a whole figure's " +
               share_text(least_legs_of_shirt) + ")";
    }
    return "its trunks and legs (" + share_text(lower / shirt) + " of its shirt, a whole figure's " +
           share_text(least_lower_of_shirt) + ")";
}

bool close_view(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const auto box = [](const FigureSeen& f) {
        return empty(f) ? 0.0 : static_cast<double>(f.x1 - f.x0 + 1) * static_cast<double>(f.y1 - f.y0 + 1);
    };
    // A post before a near shirt may cut it in two large parts: the box they span together.
    const auto spanned = [](const FigureSeen& f, const FigureSeen& part) {
        if (empty(part) || !overlaps(whole_body(f), part)) {
            return f;
        }
        FigureSeen both = f;
        both.x0 = std::min(f.x0, part.x0);
        both.y0 = std::min(f.y0, part.y0);
        both.x1 = std::max(f.x1, part.x1);
        both.y1 = std::max(f.y1, part.y1);
        return both;
    };
    return static_cast<double>(std::max(seen.player.shirt, seen.computer.shirt)) >= close_view_share * pixels ||
           std::max(box(spanned(seen.player, seen.second_player)), box(spanned(seen.computer, seen.second_computer))) >=
               close_box_share * pixels;
}

std::string figures_doubled(const FiguresSeen& seen) {
    // Only where the other participant shows no whole shirt: as one view cross-fades into the next,
    // each participant shows twice, and both do.
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double whole = std::max(least_shirt_of_mat * static_cast<double>(seen.mat), least_shirt_share * pixels);
    // A second figure stands beside the first: their shirts share a quarter of the narrower one's
    // columns at most (the pieces of one shirt an arm cuts apart stand in the same columns).
    const auto is_whole = [whole](const FigureSeen& f, const FigureSeen& first) {
        const double shirt = static_cast<double>(f.shirt);
        const int shared = std::min(f.x1, first.x1) - std::max(f.x0, first.x0) + 1;
        const int narrower = std::min(f.x1 - f.x0, first.x1 - first.x0) + 1;
        return shirt >= whole && shared * 4 <= narrower && static_cast<double>(f.head) >= least_head_of_shirt * shirt &&
               static_cast<double>(f.legs) >= least_legs_of_shirt * shirt &&
               static_cast<double>(f.lower) >= least_lower_of_shirt * shirt;
    };
    std::string text;
    const bool player = static_cast<double>(seen.player.shirt) >= whole,
               computer = static_cast<double>(seen.computer.shirt) >= whole;
    if (!computer && is_whole(seen.second_player, seen.player)) {
        text = "two figures in the player's colours and none in the computer's";
    }
    if (!player && is_whole(seen.second_computer, seen.computer)) {
        text +=
            (text.empty() ? "" : "; ") + std::string("two figures in the computer's colours and none in the player's");
    }
    return text;
}

std::string figures_lack(const FiguresSeen& seen, bool bodies, const FiguresLastSeen* last, const PixelRect* cover) {
    std::string text = figures_doubled(seen);
    if (!text.empty() || close_view(seen)) {
        return text;
    }
    const auto add = [&text](const char* who, const std::string& lacks) {
        if (!lacks.empty()) {
            text += (text.empty() ? "" : "; ") + std::string(who) + " lacks " + lacks;
        }
    };
    add("the player's figure", figure_lacks(seen.player, seen.computer, seen, bodies, last, true, cover));
    add("the computer's figure", figure_lacks(seen.computer, seen.player, seen, bodies, last, false, cover));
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
