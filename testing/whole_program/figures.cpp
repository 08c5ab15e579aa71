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
// far, the figures in the ring's middle and at its edges, standing, walking, striking and holding),
// 5,400 frames of two runs: a shirt covers 0.018 of the mat's pixels or more, and 0.0011 of the
// picture's in the farthest view; the trunks and legs under it 0.42 of the shirt's or more; the legs
// alone 0.25 of the shirt's or more (0.34 where nothing covers the figure, 0.45 to 0.6 in most
// views), their columns 0.46 of the shirt's width or more (one leg lost: 0.33 of the width, in the
// view where the two stand apart, and 0.29 of the shirt); the head above it 0.29 of the shirt or more
// (0.37 to 0.55 in most views, where half of it lost is 0.18 to 0.27) and its rows 0.25 of the
// shirt's height or more (half of them lost: 0.19), where no part of them was covered. A figure
// drawn without them shows none. A figure behind the other still showed 0.005 of the mat in shirt,
// within the front one's body; a figure reduced to a forearm, its head or a leg shows no shirt at
// all.
constexpr double least_shirt_of_mat = 0.007;
constexpr double least_shirt_share = 0.0004;
constexpr double least_lower_of_shirt = 0.25;
constexpr double least_legs_of_shirt = 0.2;
constexpr double least_legs_span = 0.42;
constexpr double least_head_of_shirt = 0.2;
constexpr double least_head_rows = 0.21;
// In the near views of the introduction and the roster call, where the camera stands at the
// figures' height, a whole head measures 0.26 of its shirt or more and its rows 0.49 of the
// shirt's height or more (0.6 in the roster call): half of it lost is 0.15 and 0.3.
constexpr double least_near_head_of_shirt = 0.2;
constexpr double least_near_head_rows = 0.4;
// A second figure in one participant's colours shows a figure's parts: some head, legs, trunks.
constexpr double doubled_head_of_shirt = 0.08;
constexpr double doubled_legs_of_shirt = 0.05;
constexpr double doubled_lower_of_shirt = 0.1;
constexpr double behind_shirt_of_mat = 0.0015;
constexpr double behind_shirt_share = 0.0001;
// A figure walks whole behind the other for a moment (a second at the fewest frames a second the
// slow host draws): longer, it is gone.
constexpr unsigned last_seen_pictures = 45;
// A figure stands behind the other in part, its shirt less than a whole one's, as they pass or hold,
// for three seconds at the fewest frames a second the slow host draws (none did in the presented
// frames of the runs): longer, it is lost.
constexpr unsigned in_part_pictures = 90;
// A close view of one participant (the camera's move to the decided participant, its shot with the
// name panel): its shirt covers 0.04 of the picture or more, where in the match's views a shirt
// covers 0.016 at most. Such a view leaves the other figure out, and the legs under the frame.
constexpr double close_shirt_share = 0.01;
constexpr double close_view_share = 0.025;
// The box a shirt spans in a close view, where the camera passes a post or looks past a sleeve that
// hides much of the shirt: 0.07 of the picture as the camera moves to the decided participant, where
// in the match's views and the roster call's a shirt's box spans 0.025 at most.
constexpr double close_box_share = 0.05;
// A close view leaves the other figure out for the camera's move to the decided participant and
// the result display's shot held after it (227 pictures in the runs, which hold the display five
// seconds): ten seconds at the fastest host's sixty frames a second at most.
constexpr unsigned close_pictures = 600;
// Figures behind the result card's plate while it eases in and the result display is held (the
// run holds it five seconds): ten seconds at the fastest host's sixty frames a second at most.
constexpr unsigned plate_pictures = 600;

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

// One connected region of a shirt's colours, and the figure it was taken for (0 none, else
// 1 + the figure's index in `figure_slots`).
struct Region {
    std::size_t pixels = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
    bool taken = false;
    int owner = 0;
};

// The shirt of a figure out of the regions of its colours: the largest not yet taken, with the
// pieces of the same colours by its box (a post, a sleeve or an arm before the shirt cuts it in
// parts: a quarter of its width beside it, a quarter of its height above and below, each piece a
// quarter of its size at most; another figure's shirt beside it is larger), and a part of any size
// right above or below it. The regions taken are marked `owner`.
FigureSeen shirt_of(std::vector<Region*>& regions, int owner) {
    FigureSeen f;
    Region* largest = nullptr;
    for (Region* r : regions) {
        if (!r->taken && r->pixels != 0 && (largest == nullptr || r->pixels > largest->pixels)) {
            largest = r;
        }
    }
    if (largest == nullptr) {
        return f;
    }
    const int w = largest->x1 - largest->x0 + 1, h = largest->y1 - largest->y0 + 1;
    // Rows a part stacked on it may stand apart by: four were seen under the plate's edge across a
    // small shirt, seven under an arm.
    const int rows_apart = std::max(h / 4, 5);
    const PixelRect near{largest->x0 - w / 4, largest->y0 - rows_apart, largest->x1 + w / 4 + 1,
                         largest->y1 + rows_apart + 1};
    const std::size_t piece = largest->pixels / 4;
    // A few pixels of the shirt's hue where an edge blends two other colours (skin before the
    // ring's red rope) are no piece of it: joined, they would stretch its box past its head.
    const std::size_t least_piece = std::max<std::size_t>(4, largest->pixels / 64);
    f.x0 = largest->x0;
    f.y0 = largest->y0;
    f.x1 = largest->x1;
    f.y1 = largest->y1;
    // The edge of the result card's plate cuts a shirt across into a tinted part and a lit one of
    // any sizes, and so does an arm held across it: a region above or below, in most of the same
    // columns and no more rows apart than the plate's edge or an arm sets them, is of the same shirt.
    const auto stacked = [largest, rows_apart](const Region* r) {
        const int shared = std::min(r->x1, largest->x1) - std::max(r->x0, largest->x0) + 1;
        const int narrower = std::min(r->x1 - r->x0, largest->x1 - largest->x0) + 1;
        return shared * 2 >= narrower && r->y0 <= largest->y1 + rows_apart && largest->y0 <= r->y1 + rows_apart;
    };
    for (Region* r : regions) {
        if (!r->taken && (r == largest || (r->pixels >= least_piece && (r->pixels <= piece || stacked(r)))) &&
            r->x0 < near.x1 && near.x0 <= r->x1 && r->y0 < near.y1 && near.y0 <= r->y1) {
            r->taken = true;
            r->owner = owner;
            f.shirt += r->pixels;
            f.x0 = std::min(f.x0, r->x0);
            f.y0 = std::min(f.y0, r->y0);
            f.x1 = std::max(f.x1, r->x1);
            f.y1 = std::max(f.y1, r->y1);
        }
    }
    return f;
}

// Under the result card's plate as it darkens, the shirt's hue falls to 15 and its saturation to
// 0.47 (the FIGHT ribbon is never under the plate); while the plate eases in over it, half drawn,
// the shirt passes through hues of 9 to 13 at a saturation of 0.37 to 0.44, redder than any skin.
bool tinted_player_shirt(std::uint32_t rgb) {
    const Channels c = channels(rgb);
    return (c.saturation >= 0.45f && c.hue >= 12.0f && c.hue <= 38.0f) ||
           (c.saturation >= 0.35f && c.hue >= 8.0f && c.hue <= 22.0f);
}
// Bare skin under the plate: a light grey (124, 116, 126 over the card in the match; 100, 103, 127
// under the darker plate of the decided match's card), far from the plate's own dark blue (20, 33,
// 64 and 26, 43, 83), its title's yellow and the white of the ring's border (199, 202, 209 there).
bool tinted_skin(const Channels& c) {
    return c.hi >= 70 && c.hi <= 190 && c.saturation <= 0.35f;
}

// A member's colours: its shirt (in the plate's tint too, under it), its trunks and its legs.
bool shirt_of_member(Member m, std::uint32_t rgb, bool under_plate) {
    return m == Member::Orange ? player_shirt(rgb) || (under_plate && tinted_player_shirt(rgb)) : computer_shirt(rgb);
}
bool trunks_of_member(Member m, const Channels& c) {
    return m == Member::Orange ? player_trunks(c) : computer_trunks(c);
}
bool legs_of_member(Member m, const Channels& c) {
    return m == Member::Orange ? player_legs(c) : computer_legs(c);
}

double whole_shirt(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    return std::max(least_shirt_of_mat * static_cast<double>(seen.mat), least_shirt_share * pixels);
}
double behind_shirt(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    return std::max(behind_shirt_of_mat * static_cast<double>(seen.mat), behind_shirt_share * pixels);
}

// Behind the other in part: some of its shirt, less than a whole one's, within the whole other's
// body.
bool in_part_behind(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen) {
    const double shirt = static_cast<double>(figure.shirt);
    return static_cast<double>(other.shirt) >= whole_shirt(seen) && shirt < whole_shirt(seen) &&
           shirt >= behind_shirt(seen) && overlaps(whole_body(other), figure);
}

// The share of `part`'s rows and columns that a picture of `w` x `h` shows: inside the picture and
// outside each of `covers` (none of which overlap).
double shown_share(const PixelRect& part, std::initializer_list<const PixelRect*> covers, int w, int h) {
    const double area = static_cast<double>(part.x1 - part.x0) * (part.y1 - part.y0);
    const int x0 = std::max(part.x0, 0), y0 = std::max(part.y0, 0), x1 = std::min(part.x1, w),
              y1 = std::min(part.y1, h);
    if (area <= 0 || x1 <= x0 || y1 <= y0) {
        return 0.0;
    }
    double shown = static_cast<double>(x1 - x0) * (y1 - y0);
    for (const PixelRect* cover : covers) {
        if (cover != nullptr) {
            const int cx = std::max(0, std::min(x1, cover->x1) - std::max(x0, cover->x0));
            const int cy = std::max(0, std::min(y1, cover->y1) - std::max(y0, cover->y0));
            shown -= static_cast<double>(cx) * cy;
        }
    }
    return std::max(0.0, shown) / area;
}

// The share of `part`'s pixels (in a picture of `w` x `h`) that lie outside `cover`: of the part the
// picture shows, how much the cover leaves.
double uncovered_share(const PixelRect& part, const PixelRect* cover, int w, int h) {
    const double inside = shown_share(part, {}, w, h);
    return inside <= 0.0 || cover == nullptr ? 1.0 : shown_share(part, {cover}, w, h) / inside;
}

// The head of a figure in a close view: above its shirt (or above the picture's top), as much of
// it as the near views show at the least (the close camera stands at the figure's height); the
// head's skin in the plate's tint counts with `plate`.
std::string close_head_lacks(const FigureSeen& figure, bool plate) {
    const double shirt = static_cast<double>(figure.shirt);
    const double head = static_cast<double>(figure.head + figure.head_covered + (plate ? figure.head_tinted : 0));
    if (!figure.head_cut && head < least_near_head_of_shirt * shirt) {
        return "its head (" + share_text(head / std::max(shirt, 1.0)) + " of its shirt, a whole figure's " +
               share_text(least_near_head_of_shirt) + ")";
    }
    return "";
}

} // namespace

const char* member_name(Member member) {
    return member == Member::Orange ? "ORANGE" : "GREEN";
}

std::optional<Member> member_of_character(std::uint32_t code) {
    switch (code) {
    case 0x0101: return Member::Orange;
    case 0x0102: return Member::Green;
    default: return std::nullopt;
    }
}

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

FiguresSeen figures_seen(const RegionPixels& picture, const std::vector<PixelRect>& skip, const PixelRect& tinted,
                         const Cast& cast) {
    FiguresSeen seen;
    seen.cast = cast;
    const int w = picture.width, h = picture.height;
    if (w <= 0 || h <= 0 || picture.rgb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return seen;
    }
    seen.width = w;
    seen.height = h;
    const auto index = [w](int x, int y) { return static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x; };
    const auto skipped = [&skip](int x, int y) {
        return std::any_of(skip.begin(), skip.end(),
                           [x, y](const PixelRect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
    };
    const auto under_plate = [&tinted](int x, int y) {
        return x >= tinted.x0 && x < tinted.x1 && y >= tinted.y0 && y < tinted.y1;
    };
    // One pass labels each shirt pixel with a region, joining it to its left and upper neighbours
    // of the same shirt (0: no shirt; regions' roots in `parent`). The kinds of cloth are the
    // members' shirts: in a mirror match, the one member's alone.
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
            const bool plate = under_plate(x, y);
            const std::uint8_t k = shirt_of_member(cast.player, p, plate)                       ? player_cloth
                                   : !cast.mirror() && shirt_of_member(cast.computer, p, plate) ? computer_cloth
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
            label[i] = root(label[i]);
            Region& r = regions[label[i]];
            if (r.pixels++ == 0) {
                r.x0 = r.x1 = x;
                r.y0 = r.y1 = y;
                region_kind[label[i]] = kind[i];
            }
            r.x0 = std::min(r.x0, x);
            r.x1 = std::max(r.x1, x);
            r.y0 = std::min(r.y0, y);
            r.y1 = std::max(r.y1, y);
        }
    }
    std::vector<Region*> player_regions, computer_regions;
    for (std::size_t l = 1; l < regions.size(); ++l) {
        if (regions[l].pixels != 0) {
            (region_kind[l] == player_cloth ? player_regions : computer_regions).push_back(&regions[l]);
        }
    }
    // The figures' owners: 1 the player's, 2 the computer's, 3 and 4 the second figures.
    constexpr int player_owner = 1, computer_owner = 2, second_player_owner = 3, second_computer_owner = 4;
    seen.player = shirt_of(player_regions, player_owner);
    if (cast.mirror()) {
        // One member's colours for both: the two largest shirts are the two figures, a third one in
        // those colours a figure too many.
        seen.computer = shirt_of(player_regions, computer_owner);
        seen.second_player = shirt_of(player_regions, second_player_owner);
    } else {
        seen.second_player = shirt_of(player_regions, second_player_owner);
        seen.computer = shirt_of(computer_regions, computer_owner);
        seen.second_computer = shirt_of(computer_regions, second_computer_owner);
    }
    // Each figure's head, trunks and legs, about its shirt's box, and where the other figure's
    // shirt covers them.
    const auto count = [&](FigureSeen& f, Member own, Member others_member, int other_owner) {
        if (empty(f)) {
            return;
        }
        const bool others_colours = own != others_member;
        const auto each = [&](const PixelRect& r, const auto& take) {
            for (int y = std::max(0, r.y0); y < std::min(h, r.y1); ++y) {
                for (int x = std::max(0, r.x0); x < std::min(w, r.x1); ++x) {
                    const std::size_t i = index(x, y);
                    const bool others_shirt = label[i] != 0 && regions[label[i]].owner == other_owner;
                    // The yellow sleeves before a figure of the other colours are the other's arms.
                    const bool others_sleeve = others_colours && others_member == Member::Orange && kind[i] == none &&
                                               player_sleeve(picture.rgb[i]);
                    if (kind[i] == none || others_shirt) {
                        take(channels(picture.rgb[i]), others_shirt || others_sleeve, x, y);
                    }
                }
            }
        };
        // A head above the picture's top or legs below its bottom (a near view) are not there to see.
        const PixelRect head = head_of(f), legs = legs_of(f);
        f.head_cut = std::max(head.y0, 0) * 2 > head.y0 + head.y1;
        f.legs_cut = std::min(legs.y1, h) * 2 < legs.y0 + legs.y1;
        f.head_y0 = f.y0;
        each(head, [&](const Channels& c, bool covered, int x, int y) {
            f.head_covered += covered ? 1 : 0;
            if (!covered && skin(c)) {
                ++f.head;
                f.head_y0 = std::min(f.head_y0, y);
            }
            f.head_tinted += !covered && !skin(c) && under_plate(x, y) && tinted_skin(c) ? 1 : 0;
        });
        each(lower_body(f), [&](const Channels& c, bool covered, int, int) {
            const bool mine = trunks_of_member(own, c) || legs_of_member(own, c);
            const bool others =
                others_colours && (trunks_of_member(others_member, c) || legs_of_member(others_member, c));
            f.lower_covered += covered ? 1 : 0;
            f.lower += !covered && mine ? 1 : 0;
            f.others_lower += !covered && !mine && others ? 1 : 0;
        });
        f.legs_x0 = w;
        each(legs, [&](const Channels& c, bool covered, int x, int) {
            f.legs_covered += covered ? 1 : 0;
            if (!covered && legs_of_member(own, c)) {
                ++f.legs;
                f.legs_x0 = std::min(f.legs_x0, x);
                f.legs_x1 = std::max(f.legs_x1, x);
            }
        });
        if (f.legs_x1 < f.legs_x0) {
            f.legs_x0 = 0;
        }
    };
    count(seen.player, cast.player, cast.computer, computer_owner);
    count(seen.second_player, cast.player, cast.computer, computer_owner);
    count(seen.computer, cast.computer, cast.player, player_owner);
    count(seen.second_computer, cast.computer, cast.player, player_owner);
    return seen;
}

void FiguresLastSeen::remember(const FiguresSeen& seen, const PixelRect* cover) {
    const double least = behind_shirt(seen);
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
    const auto run = [](bool on, unsigned& count) { count = on ? std::min(count + 1, 1u << 30) : 0; };
    run(in_part_behind(seen.player, seen.computer, seen), player_in_part);
    run(in_part_behind(seen.computer, seen.player, seen), computer_in_part);
    run(close_view(seen, this), close);
    close_before = close_view(seen);
    const auto behind_plate = [&](const FigureSeen& f) {
        return cover != nullptr && static_cast<double>(f.shirt) < whole_shirt(seen) && overlaps_body(*cover, f);
    };
    run(behind_plate(seen.player), player_plate);
    run(behind_plate(seen.computer), computer_plate);
}

std::string figure_lacks(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen, bool player,
                         const FiguresDue& due) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const double shirt = static_cast<double>(figure.shirt);
    const double whole = whole_shirt(seen), behind = behind_shirt(seen);
    const FiguresLastSeen* last = due.last;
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
    // Each part where neither the other figure nor the plate covers it: the other's shirt counts
    // where it stands over the part, the plate for the part's rows and columns under it, and the
    // head's skin in the plate's tint.
    const double head = static_cast<double>(figure.head + figure.head_covered) +
                        (due.cover != nullptr ? static_cast<double>(figure.head_tinted) : 0.0);
    const double legs = static_cast<double>(figure.legs + figure.legs_covered) + others;
    const double lower = static_cast<double>(figure.lower + figure.lower_covered) + others;
    // The legs are asked for where the picture shows their rows: not below its bottom, nor under the
    // plate or the clock, before which a figure near the camera stands with its legs.
    const double legs_open = shown_share(legs_of(figure), {due.cover, due.overlay}, seen.width, seen.height);
    const double least_head = due.near ? least_near_head_of_shirt : least_head_of_shirt;
    // Where nothing covers them, both legs span the shirt's columns, and the head stands its rows
    // high.
    const int shirt_width = figure.x1 - figure.x0 + 1, shirt_height = figure.y1 - figure.y0 + 1;
    const bool legs_open_whole = legs_open >= 1.0 && figure.legs_covered == 0 && others == 0.0;
    const bool legs_spread =
        !legs_open_whole || static_cast<double>(figure.legs_x1 - figure.legs_x0 + 1) >= least_legs_span * shirt_width;
    const bool head_open_whole = figure.head_covered == 0 && (due.cover == nullptr || figure.head_tinted == 0);
    const bool head_high = !head_open_whole || static_cast<double>(figure.y0 - figure.head_y0) >=
                                                   (due.near ? least_near_head_rows : least_head_rows) * shirt_height;
    const bool has_legs = figure.legs_cut || (legs >= least_legs_of_shirt * shirt * legs_open && legs_spread);
    const bool has_head = figure.head_cut || (head >= least_head * shirt && head_high);
    const bool has_lower = figure.legs_cut || lower >= least_lower_of_shirt * shirt * legs_open;
    const bool body = !due.bodies || (has_lower && has_legs && has_head);
    if (shirt >= whole && body) {
        return "";
    }
    // Behind the other in part, for a bounded run of pictures: some of its shirt within the other's
    // body, its head and legs shown where the other does not cover them. The other's body, not only
    // its shirt, covers them there: the head of a figure held from behind stands behind the other's
    // head, and its legs behind the other's legs. What of them lies outside the other's body is
    // asked for as above.
    const unsigned in_part = last == nullptr ? 0 : player ? last->player_in_part : last->computer_in_part;
    const bool in_part_now = in_part_behind(figure, other, seen);
    const auto body_beside_other = [&] {
        const PixelRect others_body = whole_body(other);
        const double head_open = uncovered_share(head_of(figure), &others_body, seen.width, seen.height);
        const double legs_beside = legs_open * uncovered_share(legs_of(figure), &others_body, seen.width, seen.height);
        const bool head_shown =
            figure.head_cut || (head >= least_head * shirt * head_open && (head_open < 1.0 || head_high));
        const bool legs_shown = figure.legs_cut || (legs >= least_legs_of_shirt * shirt * legs_beside &&
                                                    (legs_beside < legs_open || legs_spread));
        const bool lower_shown = figure.legs_cut || lower >= least_lower_of_shirt * shirt * legs_beside;
        return head_shown && legs_shown && lower_shown;
    };
    const bool body_in_part = !due.bodies || body || (in_part_now && body_beside_other());
    if (body_in_part && in_part_now && in_part < in_part_pictures) {
        return "";
    }
    // Behind the other whole: all of its shirt where it was seen a few pictures before (not in a
    // near view, where the two stand side by side before the camera).
    if (!due.near && static_cast<double>(other.shirt) >= whole && shirt < behind && last_seen != nullptr &&
        overlaps(whole_body(other), *last_seen)) {
        return "";
    }
    // Behind the result card's plate: its shirt seen, its body (the head above the shirt) reaching
    // into the plate, whose tint turns what it covers; the parts outside the plate shown.
    const unsigned plate = last == nullptr ? 0 : player ? last->player_plate : last->computer_plate;
    if (due.cover != nullptr && body && shirt >= behind && overlaps_body(*due.cover, figure) &&
        plate < plate_pictures) {
        return "";
    }
    // What it lacks: its shirt, where nothing covers it; an allowance held too long; else the part.
    const bool in_part_seen = in_part_behind(figure, other, seen);
    const bool plate_seen = due.cover != nullptr && shirt >= behind && overlaps_body(*due.cover, figure);
    if (shirt < whole && !in_part_seen && !plate_seen) {
        return "its shirt (" + share_text(shirt / pixels) + " of the picture, a whole one " +
               share_text(whole / pixels) + ")";
    }
    if (body_in_part && in_part_seen) {
        return "its shirt, behind the other figure in part for " + std::to_string(in_part) +
               " pictures in a row (at most " + std::to_string(in_part_pictures) + ")";
    }
    if (body) {
        return "its shirt, behind the result card's plate for " + std::to_string(plate) +
               " pictures in a row (at most " + std::to_string(plate_pictures) + ")";
    }
    if (!has_head) {
        return "its head (" + share_text(head / shirt) + " of its shirt, a whole figure's " + share_text(least_head) +
               "; " + std::to_string(figure.y0 - figure.head_y0) + " of its shirt's " + std::to_string(shirt_height) +
               " rows)";
    }
    if (!has_legs) {
        return "its legs (" + share_text(legs / shirt) + " of its shirt, a whole figure's " +
               share_text(least_legs_of_shirt * legs_open) + "; " +
               std::to_string(std::max(0, figure.legs_x1 - figure.legs_x0 + 1)) + " of its shirt's " +
               std::to_string(shirt_width) + " columns)";
    }
    return "its trunks and legs (" + share_text(lower / shirt) + " of its shirt, a whole figure's " +
           share_text(least_lower_of_shirt * legs_open) + ")";
}

namespace {

// The share of the picture that the box of the larger shirt spans.
// Whether `part`, a second figure in `f`'s colours, stands within `f`'s body: the other part of a
// near shirt a post cuts in two.
bool part_of_near(const FigureSeen& f, const FigureSeen& part) {
    return !empty(part) && overlaps(whole_body(f), part);
}

double close_box(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    const auto box = [](const FigureSeen& f) {
        return empty(f) ? 0.0 : static_cast<double>(f.x1 - f.x0 + 1) * static_cast<double>(f.y1 - f.y0 + 1);
    };
    // A post before a near shirt may cut it in two large parts: the box they span together.
    const auto spanned = [](const FigureSeen& f, const FigureSeen& part) {
        if (!part_of_near(f, part)) {
            return f;
        }
        FigureSeen both = f;
        both.x0 = std::min(f.x0, part.x0);
        both.y0 = std::min(f.y0, part.y0);
        both.x1 = std::max(f.x1, part.x1);
        both.y1 = std::max(f.y1, part.y1);
        return both;
    };
    return std::max(box(spanned(seen.player, seen.second_player)), box(spanned(seen.computer, seen.second_computer))) /
           pixels;
}

} // namespace

bool close_view(const FiguresSeen& seen) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    return static_cast<double>(std::max(seen.player.shirt, seen.computer.shirt)) >= close_view_share * pixels ||
           close_box(seen) >= close_box_share;
}

bool close_view(const FiguresSeen& seen, const FiguresLastSeen* last) {
    // An arm and a post that hide more of the near shirt for a picture do not end a close view: right
    // after a close picture, a shirt whose box spans half a close one's goes on with it (0.045 of the
    // picture as the camera moves in on a figure whose arm is across its shirt).
    return close_view(seen) || (last != nullptr && last->close_before && close_box(seen) >= close_box_share / 2);
}

std::string figures_doubled(const FiguresSeen& seen) {
    // In a mirror match both figures wear one member's colours: no participant shows in the other's.
    if (seen.cast.mirror()) {
        return "";
    }
    // Only where the other participant shows no whole shirt: as one view cross-fades into the next,
    // each participant shows twice, and both do.
    const double whole = whole_shirt(seen);
    // A second figure stands beside the first: their shirts share a quarter of the narrower one's
    // columns at most (the pieces of one shirt an arm cuts apart stand in the same columns).
    const auto is_whole = [whole](const FigureSeen& f, const FigureSeen& first) {
        const double shirt = static_cast<double>(f.shirt);
        const int shared = std::min(f.x1, first.x1) - std::max(f.x0, first.x0) + 1;
        const int narrower = std::min(f.x1 - f.x0, first.x1 - first.x0) + 1;
        return shirt >= whole && shared * 4 <= narrower &&
               static_cast<double>(f.head) >= doubled_head_of_shirt * shirt &&
               static_cast<double>(f.legs) >= doubled_legs_of_shirt * shirt &&
               static_cast<double>(f.lower) >= doubled_lower_of_shirt * shirt;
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

std::string figures_lack(const FiguresSeen& seen, const FiguresDue& due) {
    std::string text = figures_doubled(seen);
    if (!text.empty()) {
        return text;
    }
    const auto add = [&text](const char* who, const std::string& lacks) {
        if (!lacks.empty()) {
            text += (text.empty() ? "" : "; ") + std::string(who) + " lacks " + lacks;
        }
    };
    const bool close = close_view(seen, due.last);
    if (close && close_view_holds(due.last)) {
        // A close view of one figure leaves the other out, for a bounded run of pictures: the near
        // figure shows its head (or stands above the picture's top).
        // Of a near shirt a post cuts in two, the head stands above one part or the other.
        const bool player = seen.player.shirt >= seen.computer.shirt;
        const FigureSeen& near = player ? seen.player : seen.computer;
        const FigureSeen& part = player ? seen.second_player : seen.second_computer;
        const bool plate = due.cover != nullptr;
        std::string lacks = close_head_lacks(near, plate);
        if (!lacks.empty() && part_of_near(near, part) && close_head_lacks(part, plate).empty()) {
            lacks.clear();
        }
        add(player ? "the player's figure" : "the computer's figure", lacks);
        return text;
    }
    add("the player's figure", figure_lacks(seen.player, seen.computer, seen, true, due));
    add("the computer's figure", figure_lacks(seen.computer, seen.player, seen, false, due));
    if (close) {
        text += " (a close view for " + std::to_string(due.last->close) + " pictures in a row, at most " +
                std::to_string(close_pictures) + ")";
    }
    return text;
}

bool close_view_holds(const FiguresLastSeen* last) {
    return last == nullptr || last->close < close_pictures;
}

std::string close_figure_lacks(const FigureSeen& figure, const FiguresSeen& seen, bool plate) {
    const double pixels = static_cast<double>(std::max<std::size_t>(seen.pixels, 1));
    if (static_cast<double>(figure.shirt) < close_shirt_share * pixels) {
        return "its shirt (" + share_text(static_cast<double>(figure.shirt) / pixels) +
               " of the picture, a close view's " + share_text(close_shirt_share) + ")";
    }
    return close_head_lacks(figure, plate);
}

std::string cross_fade_lacks(const FiguresSeen& seen, bool player, bool computer) {
    // Half a whole shirt: a figure fading in or out, not a few pixels of one left over.
    const double behind = whole_shirt(seen) / 2;
    std::string text;
    if (player && static_cast<double>(seen.player.shirt) < behind) {
        text = "the player's figure in the cross-fade";
    }
    if (computer && static_cast<double>(seen.computer.shirt) < behind) {
        text += (text.empty() ? "" : "; ") + std::string("the computer's figure in the cross-fade");
    }
    return text;
}

} // namespace whole_program
