// The judge of every presented frame from the introduction to the result display, on captures of
// whole-program runs (tests/pictures/) written as the program writes them: the capture read back
// (and a cut-short one left for later), what each scene must show, and the judge over a folder a
// run fills: a frame that loses a figure, alone or in a run of such frames, a veiled roster call, a
// black frame on the way from one scene to the next, the decided match's result display.
#include "image_text.h"
#include "pictures.h"
#include "present_frames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using whole_program::FrameContents;
using whole_program::PresentedFrame;
using whole_program::Scene;
using whole_program_testing::picture;

const whole_program::ImageFont& font() {
    static const whole_program::ImageFont f = [] {
        std::string why;
        std::optional<whole_program::ImageFont> read = whole_program::ImageFont::read(WHOLE_PROGRAM_IMAGE, &why);
        if (!read) {
            ADD_FAILURE() << why;
            return whole_program::ImageFont({});
        }
        return *read;
    }();
    return f;
}

PresentedFrame filled(const PresentedFrame& frame, const whole_program::PixelRect& r, std::uint32_t rgb) {
    PresentedFrame out = frame;
    for (int y = std::max(0, r.y0); y < std::min(out.height, r.y1); ++y) {
        for (int x = std::max(0, r.x0); x < std::min(out.width, r.x1); ++x) {
            out.rgb[static_cast<std::size_t>(y * out.width + x)] = rgb;
        }
    }
    return out;
}

// `frame` with the pixels of `r` that `part` picks painted `rgb(x, y)`.
template <typename Part, typename Colour>
PresentedFrame repainted(const PresentedFrame& frame, const whole_program::PixelRect& r, Part part, Colour rgb) {
    PresentedFrame out = frame;
    for (int y = std::max(0, r.y0); y < std::min(out.height, r.y1); ++y) {
        for (int x = std::max(0, r.x0); x < std::min(out.width, r.x1); ++x) {
            std::uint32_t& p = out.rgb[static_cast<std::size_t>(y * out.width + x)];
            if (part(p)) {
                p = rgb(x, y);
            }
        }
    }
    return out;
}

int hi_of(std::uint32_t p) {
    return std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
}
int lo_of(std::uint32_t p) {
    return std::min({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
}
// The computer's dark grey legs, and bare skin (red over green over blue, not saturated).
bool dark_grey(std::uint32_t p) {
    return hi_of(p) >= 40 && hi_of(p) <= 110 && hi_of(p) - lo_of(p) <= 12;
}
bool bare_skin(std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return r >= 90 && r > g && g > b && r - b >= 30 && (r - b) * 2 <= r;
}

bool dark(std::uint32_t p) {
    return hi_of(p) < 48;
}
bool yellow(std::uint32_t p) {
    return whole_program::player_sleeve(p);
}
// The player's blue-grey legs (88, 88, 152 lit): bluer than grey, far greyer than the mat.
bool blue_grey(std::uint32_t p) {
    const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
              b = static_cast<int>(p & 0xFF);
    return b >= 60 && std::abs(r - g) <= 12 && b - r >= b / 4 && b - r <= b * 3 / 5;
}
// Lit skin or a lit face of it, reddish and not blue.
bool lit_skin(std::uint32_t p) {
    return hi_of(p) >= 64 && ((p >> 16) & 0xFF) > (p & 0xFF) + 20;
}
bool not_mat_or_black(std::uint32_t p) {
    return !whole_program::mat_blue(p) && hi_of(p) >= 24;
}
// What stands behind a figure of the introduction's two-figure view: the mat's blue on the mat
// (from the first row of it in the column), the black above the ring.
std::uint32_t behind_figure(const PresentedFrame& frame, int x, int y) {
    for (int row = 0; row <= y; ++row) {
        if (whole_program::mat_blue(frame.rgb[static_cast<std::size_t>(row * frame.width + x)])) {
            return 0x4273CEu;
        }
    }
    return 0x000000u;
}
// A pixel of ORANGE's figure in GREEN's colours, shade for shade: the shirt green, the sleeves
// bare and the legs dark grey.
std::uint32_t in_green(std::uint32_t p) {
    const auto shade = [p](std::uint32_t rgb, int lit) {
        const double k = std::min(1.0, hi_of(p) / static_cast<double>(lit));
        const auto ch = [k](std::uint32_t v) { return static_cast<std::uint32_t>(v * k); };
        return ch(rgb >> 16) << 16 | ch((rgb >> 8) & 0xFF) << 8 | ch(rgb & 0xFF);
    };
    if (whole_program::player_shirt(p)) {
        return shade(0x30B050, 240);
    }
    if (whole_program::player_sleeve(p)) {
        return shade(0xE8B890, 248);
    }
    if (blue_grey(p)) {
        return shade(0x404048, 152);
    }
    return p;
}

// The captures the judge is tried on: the program's pictures, and the match's with a figure or the
// HUD's panels painted out (the mat's blue over the computer's whole body: the frame of one
// figure), a white frame of a fade and a black one.
const std::map<std::string, PresentedFrame>& frames() {
    static const std::map<std::string, PresentedFrame> all = [] {
        std::map<std::string, PresentedFrame> f;
        for (const char* name : {"match",
                                 "result_display",
                                 "roster_call",
                                 "roster_call_veiled",
                                 "roster_call_dark_figures",
                                 "computer_forearm",
                                 "player_behind_computer",
                                 "decided_display",
                                 "decided_display_buried",
                                 "result_card_over_player",
                                 "decided_camera_past_post",
                                 "computer_in_a_hold",
                                 "player_held_behind_computer",
                                 "result_card_easing_over_player",
                                 "result_card_edge_across_small_shirt",
                                 "result_card_edge_four_rows_apart",
                                 "computer_behind_player_under_card",
                                 "introduction_ring",
                                 "introduction_computer",
                                 "introduction_player_walks",
                                 "introduction_two_figures",
                                 "result_card_over_shirt",
                                 "result_card_darkest",
                                 "introduction_two_green",
                                 "introduction_cut",
                                 "introduction_apron_black",
                                 "fight_ribbon",
                                 "close_view_post_cuts_shirt"}) {
            f[name] = picture(std::string(name) + ".png");
        }
        const PresentedFrame& match = f["match"];
        const whole_program::FigureSeen c = whole_program::frame_contents(match).figures.computer;
        const int w = c.x1 - c.x0 + 1, h = c.y1 - c.y0 + 1;
        f["one_figure"] = filled(match, {c.x0 - w, c.y0 - h, c.x1 + w + 1, c.y1 + 2 * h + 1}, 0x4674D2);
        f["no_panels"] = filled(match, {0, 0, match.width, match.height / 6}, 0x000000);
        // The player whole behind the computer, and a frame before it that shows its shirt beside
        // the computer's, where its sleeve shows.
        const PresentedFrame& behind = f["player_behind_computer"];
        whole_program::PixelRect sleeve{behind.width, behind.height, -1, -1};
        for (int y = behind.height / 6; y < behind.height; ++y) {
            for (int x = 0; x < behind.width; ++x) {
                if (whole_program::player_sleeve(behind.rgb[static_cast<std::size_t>(y * behind.width + x)])) {
                    sleeve = {std::min(sleeve.x0, x), std::min(sleeve.y0, y), std::max(sleeve.x1, x + 1),
                              std::max(sleeve.y1, y + 1)};
                }
            }
        }
        // Its head above it: skin over the rows above the shirt, half the shirt's height.
        f["player_beside_computer"] =
            filled(filled(behind, sleeve, 0xF07820),
                   {sleeve.x0, sleeve.y0 - (sleeve.y1 - sleeve.y0) / 2, sleeve.x1, sleeve.y0}, 0xE8B890);
        // The result card easing in over the player's figure, its yellow title painted out: no card.
        const PresentedFrame& card = f["result_card_over_player"];
        f["player_under_a_plate_without_card"] =
            filled(card, {card.width / 4, card.height / 10, 3 * card.width / 4, card.height * 35 / 100}, 0x102040);
        // The computer's legs lost over the hall floor: its checker (72, 72, 88 and 56, 56, 72) where
        // they stood; its head painted out with the floor behind it.
        const int cw = c.x1 - c.x0 + 1, ch = c.y1 - c.y0 + 1;
        f["computer_legs_on_floor"] =
            repainted(match, {c.x0 - cw / 4, c.y1 + 1, c.x1 + cw / 4 + 1, c.y1 + 2 * ch}, dark_grey,
                      [](int x, int y) { return ((x / 2 + y / 2) % 2) != 0 ? 0x484858u : 0x383848u; });
        f["headless_computer"] =
            repainted(match, {c.x0, c.y0 - ch, c.x1 + 1, c.y0 + 2}, bare_skin, [](int, int) { return 0x404050u; });
        // One orange pixel in a corner of the frame of one figure.
        f["one_figure_and_a_corner"] =
            filled(f["one_figure"], {match.width - 1, match.height - 1, match.width, match.height}, 0xF07820);
        // The player's figure painted out behind the result card's plate, in the plate's colour by it.
        const whole_program::FigureSeen under = whole_program::frame_contents(card).figures.player;
        const int uw = under.x1 - under.x0 + 1, uh = under.y1 - under.y0 + 1;
        f["player_painted_out_under_card"] =
            filled(card, {under.x0 - uw / 2, under.y0 - uh, under.x1 + uw / 2 + 1, under.y1 + 3 * uh + 1},
                   card.rgb[static_cast<std::size_t>((under.y0 + 2) * card.width + under.x0 - 4)]);
        // The match's start with its FIGHT ribbon, whose letters' edges are of the orange shirt's hue,
        // and the computer's shirt painted out with the mat's blue.
        const PresentedFrame& ribbon = f["fight_ribbon"];
        const whole_program::FigureSeen rc = whole_program::frame_contents(ribbon).figures.computer;
        f["fight_ribbon_without_computer"] = filled(ribbon, {rc.x0, rc.y0, rc.x1 + 1, rc.y1 + 1}, 0x4674D2);
        // The two-figure view of the introduction with the player's figure painted out (the black
        // above the ring and the mat's blue where it stood), and with the computer's head painted
        // out.
        const PresentedFrame& two = f["introduction_two_figures"];
        const FrameContents two_seen = whole_program::frame_contents(two);
        const whole_program::FigureSeen tp = two_seen.figures.player, tc = two_seen.figures.computer;
        const int tw = tp.x1 - tp.x0 + 1, th = tp.y1 - tp.y0 + 1;
        f["two_figures_without_player"] =
            repainted(two, {tp.x0 - tw / 2, tp.y0 - th, tc.x0, tp.y1 + 2 * th}, not_mat_or_black,
                      [&two](int x, int y) { return behind_figure(two, x, y); });
        const int cw2 = tc.x1 - tc.x0 + 1, ch2 = tc.y1 - tc.y0 + 1;
        f["two_figures_headless_computer"] =
            repainted(two, {tc.x0, tc.y0 - ch2, tc.x1 + 1, tc.y0 + 2}, bare_skin, [](int, int) { return 0x000000u; });
        static_cast<void>(cw2);
        // One of the computer's legs lost over the floor: the floor's checker over the right half of
        // the columns its legs span; the upper half of its head's rows painted out with the black
        // behind it.
        {
            int left = match.width, right = -1;
            for (int y = c.y1 + 1; y < c.y1 + 2 * ch; ++y) {
                for (int x = c.x0 - cw / 4; x <= c.x1 + cw / 4; ++x) {
                    if (dark_grey(match.rgb[static_cast<std::size_t>(y * match.width + x)])) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            f["computer_one_leg_on_floor"] =
                repainted(match, {(left + right + 1) / 2, c.y1 + 1, right + 1, c.y1 + 2 * ch}, dark_grey,
                          [](int x, int y) { return ((x / 2 + y / 2) % 2) != 0 ? 0x484858u : 0x383848u; });
            int top = c.y0;
            for (int y = c.y0 - ch; y < c.y0; ++y) {
                for (int x = c.x0; x <= c.x1 && top == c.y0; ++x) {
                    if (lit_skin(match.rgb[static_cast<std::size_t>(y * match.width + x)])) {
                        top = y;
                    }
                }
            }
            f["computer_half_head"] =
                repainted(match, {c.x0, top, c.x1 + 1, (top + c.y0) / 2}, lit_skin, [](int, int) { return 0x000000u; });
        }
        // The player's legs painted out below the result card's plate with the mat's blue.
        {
            const int plate_bottom = card.height * 112 / 240;
            f["legs_out_below_card"] = repainted(card, {0, plate_bottom, card.width, card.height}, blue_grey,
                                                 [](int, int) { return 0x4273CEu; });
        }
        // The decided participant's head painted out: the plate's dark blue where the plate covers
        // it, the black above the ring below the plate.
        {
            const PresentedFrame& decided = f["decided_display"];
            const whole_program::FigureSeen d = whole_program::frame_contents(decided).figures.player;
            const int dh = d.y1 - d.y0 + 1;
            f["decided_display_headless"] = repainted(
                decided, {d.x0, d.y0 - dh, d.x1 + 1, d.y0 + dh / 8 + 1},
                [](std::uint32_t p) { return !dark(p) && !yellow(p); },
                [&decided](int, int y) { return y < decided.height * 112 / 240 ? 0x1A2B53u : 0x000000u; });
        }
        // The player behind the computer in part: a strip of its orange shirt beside the computer's.
        {
            const whole_program::FigureSeen hc = whole_program::frame_contents(behind).figures.computer;
            f["player_partly_behind_computer"] =
                filled(behind, {hc.x0 + 2, hc.y0 + 12, hc.x0 + 6, hc.y0 + 26}, 0xF07820);
        }
        // Both participants in GREEN's colours, as a mirror pick draws them: the program's frames
        // with the player's figure painted in them.
        for (const char* name : {"match", "roster_call", "result_display", "introduction_two_figures"}) {
            const PresentedFrame& frame = f[name];
            const whole_program::FigureSeen mp = whole_program::frame_contents(frame).figures.player;
            const int mw = mp.x1 - mp.x0 + 1, mh = mp.y1 - mp.y0 + 1;
            const PresentedFrame clothes = repainted(
                frame, {mp.x0 - mw, mp.y0 - mh, mp.x1 + mw + 1, mp.y1 + 2 * mh},
                [](std::uint32_t p) {
                    return whole_program::player_shirt(p) || whole_program::player_sleeve(p) || blue_grey(p);
                },
                [&frame](int x, int y) { return in_green(frame.rgb[static_cast<std::size_t>(y * frame.width + x)]); });
            // The dark trunks, in the rows under the shirt.
            f[std::string("mirror_") + name] = repainted(
                clothes, {mp.x0, mp.y1 - 1, mp.x1 + 1, mp.y1 + mh / 4 + 1},
                [](std::uint32_t p) { return hi_of(p) >= 28 && hi_of(p) <= 72; }, [](int, int) { return 0xE8E8E8u; });
        }
        // The near figure of a close view, its shirt cut in two by a post and an arm: its head
        // painted out above both parts.
        f["close_view_post_cuts_shirt_headless"] =
            filled(f["close_view_post_cuts_shirt"], {135, 55, 195, 110}, 0x000000);
        f["white"] = filled(match, {0, 0, match.width, match.height}, 0xF8F8F8);
        f["black"] = filled(match, {0, 0, match.width, match.height}, 0x000000);
        return f;
    }();
    return all;
}

TEST(PresentedFrames, EachSceneIsToldWholeOrNamesWhatItLacksOnTheProgramsPictures) {
    struct Case {
        const char* frame;
        Scene scene;
        whole_program::SceneDue due;
        const char* lacks; // "" for none
    } cases[] = {
        {"match", Scene::Match, {true, false, false}, ""},
        {"result_display", Scene::Match, {true, true, false}, ""},
        {"roster_call", Scene::RosterCall, {}, ""},
        {"decided_display", Scene::DecidedDisplay, {}, ""},
        {"computer_forearm", Scene::Match, {}, "the computer's figure lacks its shirt"},
        {"player_behind_computer", Scene::Match, {}, "the player's figure lacks its shirt"}, // no frame before
        {"result_card_over_player", Scene::Match, {true, false, false}, ""},                 // behind the card's plate
        {"result_card_over_shirt", Scene::Match, {true, false, false}, ""}, // the plate's edge across the shirt
        {"result_card_darkest", Scene::Match, {true, false, false}, ""},    // the plate's darkest tint
        // The plate easing in, half drawn over the player's shirt; its edge a few rows across the
        // shirt of a player turned side on.
        {"result_card_easing_over_player", Scene::Match, {true, false, false, nullptr, true}, ""},
        {"result_card_edge_across_small_shirt", Scene::Match, {true, false, false, nullptr, true}, ""},
        {"result_card_edge_four_rows_apart", Scene::Match, {true, false, false, nullptr, true}, ""},
        {"player_under_a_plate_without_card",
         Scene::Match,
         {true, false, false},
         "the player's figure lacks its shirt"},
        {"decided_camera_past_post", Scene::Match, {}, ""}, // a close view, a post before the shirt
        // Behind the other in part, the head and legs behind the other's: the player holding the
        // computer from behind, and the computer behind the player under the card's plate.
        {"player_held_behind_computer", Scene::Match, {true, false, false}, ""},
        {"computer_behind_player_under_card", Scene::Match, {true, true, false}, ""},
        {"one_figure", Scene::Match, {}, "the computer's figure lacks its shirt"},
        {"no_panels", Scene::Match, {true, false, false}, "the HUD's two panels"},
        {"match", Scene::Match, {true, true, false}, "the result card"},
        {"roster_call_veiled", Scene::RosterCall, {}, "a dark backdrop"},
        {"roster_call_dark_figures", Scene::RosterCall, {}, "the player's figure lacks its head"},
        {"match", Scene::RosterCall, {}, "no clock"},
        {"decided_display_buried", Scene::DecidedDisplay, {}, "the decided participant's close view"},
        {"match", Scene::DecidedDisplay, {}, "the name panel with ORANGE"},
        {"black", Scene::IntroductionRing, {}, "the ring's mat"},
        {"introduction_ring", Scene::IntroductionRing, {}, ""},
        {"introduction_computer", Scene::IntroductionComputer, {}, ""},
        {"introduction_ring", Scene::IntroductionComputer, {}, "the computer's figure lacks its shirt"},
        {"introduction_two_figures", Scene::IntroductionBoth, {}, ""},
        // The player's participant alone in the two-figure view's camera: the computer's is missing.
        {"introduction_player_walks", Scene::IntroductionBoth, {}, "the computer's figure lacks its shirt"},
        {"introduction_player_walks", Scene::IntroductionRing, {}, "no figure (the ring alone)"},
        {"introduction_computer", Scene::IntroductionBoth, {}, "the player's figure lacks its shirt"},
        {"introduction_two_green", Scene::IntroductionBoth, {}, "two figures in the computer's colours"},
        {"introduction_cut", Scene::IntroductionRing, {}, "the ring's apron"},
        {"introduction_apron_black", Scene::IntroductionComputer, {}, "the ring's apron"},
        // The introduction's view of both participants judges each whole as the match does.
        {"two_figures_without_player", Scene::IntroductionBoth, {}, "the player's figure lacks its shirt"},
        {"two_figures_headless_computer", Scene::IntroductionBoth, {}, "the computer's figure lacks its head"},
        {"fight_ribbon", Scene::Match, {}, ""},
        // A close view whose near shirt a post and an arm cut in two: its head stands above the part
        // left of the post, none above the larger part right of it.
        {"close_view_post_cuts_shirt", Scene::Match, {}, ""},
        {"close_view_post_cuts_shirt_headless", Scene::Match, {}, "the player's figure lacks its head"},
        {"fight_ribbon_without_computer", Scene::Match, {}, "the computer's figure lacks its shirt"},
        // No colour of the scene stands in for a figure's part, and no allowance covers a figure
        // painted out.
        {"computer_legs_on_floor", Scene::Match, {}, "the computer's figure lacks its legs"},
        {"headless_computer", Scene::Match, {}, "the computer's figure lacks its head"},
        {"one_figure_and_a_corner", Scene::Match, {}, "the computer's figure lacks its shirt"},
        {"computer_one_leg_on_floor", Scene::Match, {}, "the computer's figure lacks its legs"},
        {"computer_half_head", Scene::Match, {}, "the computer's figure lacks its head"},
        // The card's plate covers no part of a figure outside it, nor a head painted out under it.
        {"legs_out_below_card", Scene::Match, {true, false, false}, "the player's figure lacks its legs"},
        {"decided_display_headless", Scene::DecidedDisplay, {}, "the decided participant's close view: its head"},
        {"player_painted_out_under_card", Scene::Match, {true, false, false}, "the player's figure lacks its shirt"},
        {"result_card_over_player", Scene::Match, {true, false, true}, "the player's figure lacks its shirt"}, // paused
    };
    for (const Case& c : cases) {
        // As the judge of a run takes them: no plate's tints while paused, and where the plate eases in.
        const whole_program::PlateDue plate = c.due.paused  ? whole_program::PlateDue::never
                                              : c.due.plate ? whole_program::PlateDue::expected
                                                            : whole_program::PlateDue::if_card_shows;
        const FrameContents contents = whole_program::frame_contents(frames().at(c.frame), &font(), {}, plate);
        const std::string lacks = whole_program::scene_lacks(c.scene, contents, c.due);
        if (*c.lacks == '\0') {
            EXPECT_EQ(lacks, "") << c.frame << " as " << whole_program::scene_name(c.scene);
        } else {
            EXPECT_NE(lacks.find(c.lacks), std::string::npos)
                << c.frame << " as " << whole_program::scene_name(c.scene) << ": " << lacks;
        }
    }
}

// In a hold the player's figure stands inside the computer's, a few pixels of its shirt seen there,
// and its legs are painted before the computer's: the computer is whole. With the player's shirt
// gone too, it is whole where that shirt was last seen within its body, and not without a frame
// before (the legs under its shirt are then the other's alone).
TEST(PresentedFrames, AFigureInAHoldMayShowTheOthersLegsBeforeItsOwn) {
    const PresentedFrame& hold = frames().at("computer_in_a_hold");
    const FrameContents c = whole_program::frame_contents(hold);
    whole_program::FiguresLastSeen last;
    last.player = c.figures.computer;
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, c, {false, false, false, &last}), "");
    ASSERT_GT(c.figures.player.shirt, 0u);
    const whole_program::FigureSeen& p = c.figures.player;
    const FrameContents hidden =
        whole_program::frame_contents(filled(hold, {p.x0, p.y0, p.x1 + 1, p.y1 + 1}, 0x208040));
    ASSERT_EQ(hidden.figures.player.shirt, 0u);
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, hidden, {false, false, false, &last}), "");
    const std::string alone = whole_program::scene_lacks(Scene::Match, hidden, {true, false, false});
    EXPECT_NE(alone.find("the computer's figure lacks its legs"), std::string::npos) << alone;
}

// The camera moving in on the decided participant, GREEN near it with its legs behind the clock;
// and the same scene drawn lower (the camera a little higher), the clock in its place, the legs then
// reaching below the picture's bottom too. The legs are asked for where the picture shows them: the
// figure is whole each time, and not with its legs painted out with the mat's blue.
TEST(PresentedFrames, LegsBelowThePictureOrBehindTheClockAreAskedForOnlyWhereTheyShow) {
    const PresentedFrame near = whole_program_testing::picture("camera_moving_in_over_clock.png");
    const whole_program::PixelRect clock = whole_program::frame_contents(near).clock_box;
    for (const int rows : {0, 6, 12, 18}) {
        PresentedFrame lower = filled(near, {0, 0, near.width, rows}, 0x000000);
        for (int y = near.height - 1; y >= rows; --y) {
            for (int x = 0; x < near.width; ++x) {
                const bool on_clock = x >= clock.x0 && x < clock.x1 && y >= clock.y0 && y < clock.y1;
                lower.rgb[static_cast<std::size_t>(y * near.width + x)] =
                    near.rgb[static_cast<std::size_t>((on_clock ? y : y - rows) * near.width + x)];
            }
        }
        const FrameContents c = whole_program::frame_contents(lower);
        EXPECT_EQ(whole_program::scene_lacks(Scene::Match, c, {}), "") << rows;
        const whole_program::FigureSeen& g = c.figures.computer;
        const int gw = g.x1 - g.x0 + 1;
        const FrameContents legless =
            whole_program::frame_contents(repainted(lower, {g.x0 - gw / 4, g.y1 + 1, g.x1 + gw / 4 + 1, lower.height},
                                                    dark_grey, [](int, int) { return 0x4273CEu; }));
        const std::string lacks = whole_program::scene_lacks(Scene::Match, legless, {});
        EXPECT_NE(lacks.find("the computer's figure lacks its legs"), std::string::npos) << rows << ": " << lacks;
    }
}

// The camera moving in on ORANGE, its arm held across its shirt (and a post before it) cutting the
// shirt into parts seven rows apart: they are one shirt, with the head above it; with the head
// painted out with the black behind it, the figure lacks its head.
TEST(PresentedFrames, AShirtAnArmCutsAcrossIsOneShirtWithItsHeadAboveIt) {
    const PresentedFrame near = whole_program_testing::picture("camera_moving_in_arm_across_shirt.png");
    const FrameContents c = whole_program::frame_contents(near);
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, c, {}), "");
    const whole_program::FigureSeen& p = c.figures.player;
    const FrameContents headless = whole_program::frame_contents(
        repainted(near, {p.x0 - 20, 0, p.x1 + 1, p.y0}, bare_skin, [](int, int) { return 0x000000u; }));
    const std::string lacks = whole_program::scene_lacks(Scene::Match, headless, {});
    EXPECT_NE(lacks.find("the player's figure lacks its head"), std::string::npos) << lacks;
}

// The close view of the decided participant, ORANGE stepped down behind the ring's edge, in the
// picture where its arm and a post hide the most of its shirt: less than a close view's, its legs
// behind the ring. Within a close view's run it goes on with it; on its own, or with the run at
// its bound, it is judged as the match's figures are; and only right after a close picture, so that
// pictures like it do not go on with one another. After a close view the match's figures are asked
// for whole again.
TEST(PresentedFrames, AClosePictureWhoseShirtAnArmHidesGoesOnWithTheCloseView) {
    const FrameContents c =
        whole_program::frame_contents(whole_program_testing::picture("close_view_arm_hides_shirt.png"));
    ASSERT_FALSE(whole_program::close_view(c.figures));
    whole_program::FiguresLastSeen last;
    EXPECT_NE(whole_program::scene_lacks(Scene::Match, c, {false, false, false, &last}), "");
    last.close = 20;
    last.close_before = true;
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, c, {false, false, false, &last}), "");
    last.close = 600;
    EXPECT_NE(whole_program::scene_lacks(Scene::Match, c, {false, false, false, &last}), "");
    last.close = 20;
    last.remember(c.figures);
    EXPECT_NE(whole_program::scene_lacks(Scene::Match, c, {false, false, false, &last}), "");
    last.close_before = true;
    const std::string headless = whole_program::scene_lacks(
        Scene::Match, whole_program::frame_contents(frames().at("headless_computer")), {true, false, false, &last});
    EXPECT_NE(headless.find("the computer's figure lacks its head"), std::string::npos) << headless;
}

// A frame of the program's own 1280 x 960 window at its default settings, the player's participant
// picked as GREEN and the computer's as ORANGE, striking with its arm before it: two pixels where its
// head's edge meets the ring's red rope are of the orange shirt's hue, and are no piece of its shirt
// that would lift the shirt's top past the head and leave the head too few rows.
TEST(PresentedFrames, AFewPixelsOfTheShirtsHueBesideTheHeadAreNoPieceOfTheShirt) {
    const PresentedFrame frame = whole_program_testing::picture("window_orange_computer_strikes.png");
    const whole_program::Cast swapped{whole_program::Member::Green, whole_program::Member::Orange};
    const FrameContents c = whole_program::frame_contents(frame, nullptr, swapped);
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, c, {}), "");
    EXPECT_GE(c.figures.computer.y0 - c.figures.computer.head_y0, 40);
}

// A figure painted out under the result card's plate fails, though the frame before showed it there:
// the plate lets through a shirt in its tint, not a figure that is gone.
TEST(PresentedFrames, AFigurePaintedOutUnderTheCardFails) {
    whole_program::FiguresLastSeen last;
    last.player = whole_program::frame_contents(frames().at("result_card_over_player")).figures.player;
    const FrameContents gone = whole_program::frame_contents(frames().at("player_painted_out_under_card"));
    const std::string lacks = whole_program::scene_lacks(Scene::Match, gone, {true, false, false, &last});
    EXPECT_NE(lacks.find("the player's figure lacks its shirt"), std::string::npos) << lacks;
}

// A capture as the present thread writes it: "BM", the 40-byte info header, the height negative,
// blue, green, red and alpha.
void write_capture(const fs::path& path, const PresentedFrame& frame, std::size_t cut = 0) {
    std::string bytes(54, '\0');
    const auto put = [&bytes](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    };
    const std::uint32_t image = static_cast<std::uint32_t>(frame.width * frame.height * 4);
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, image + 54);
    put(10, 54);
    put(14, 40);
    put(18, static_cast<std::uint32_t>(frame.width));
    put(22, static_cast<std::uint32_t>(-frame.height));
    put(26, 1 | (32u << 16));
    put(34, image);
    for (const std::uint32_t p : frame.rgb) {
        bytes += static_cast<char>(p & 0xFF);
        bytes += static_cast<char>((p >> 8) & 0xFF);
        bytes += static_cast<char>((p >> 16) & 0xFF);
        bytes += '\xFF';
    }
    bytes.resize(bytes.size() - cut);
    std::ofstream(path, std::ios::binary) << bytes;
}

class PresentFramesTest : public testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("present_frames_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    fs::path capture(std::uint64_t number) const {
        char name[32];
        std::snprintf(name, sizeof name, "jtn_present_%04llu.bmp", static_cast<unsigned long long>(number));
        return folder / name;
    }
    // Writes the frames of a run stage by stage from capture 240 on, the judge taking each stage's
    // as the driver does, and ends it; the judge's problems.
    std::string judge_run(const std::vector<std::pair<std::string, std::vector<std::string>>>& run,
                          whole_program::MatchEnd end = whole_program::MatchEnd::OnTime,
                          const whole_program::Cast& cast = {}) {
        whole_program::PresentedFrameJudge judge(folder, folder / "results", end, &font());
        judge.set_cast(cast);
        std::uint64_t n = 240;
        for (const auto& [stage, names] : run) {
            for (const std::string& name : names) {
                write_capture(capture(n++), frames().at(name));
            }
            judge.take(stage);
        }
        write_capture(capture(n), frames().at("match"));
        judge.take("results-closed");
        return judge.problems();
    }
    fs::path folder;
};

TEST_F(PresentFramesTest, ACaptureIsReadBackAndOneCutShortIsLeftForLater) {
    const PresentedFrame& match = frames().at("match");
    write_capture(capture(1), match);
    const auto read = whole_program::read_present_capture(capture(1));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->width, match.width);
    EXPECT_EQ(read->height, match.height);
    EXPECT_EQ(read->rgb, match.rgb);
    write_capture(capture(2), match, 100);
    EXPECT_FALSE(whole_program::read_present_capture(capture(2)));
    std::ofstream(capture(3)) << "not a picture";
    EXPECT_FALSE(whole_program::read_present_capture(capture(3)));
}

// A run's frames from the introduction through the result display: its scenes, a flash and a fade
// of white between them.
std::vector<std::pair<std::string, std::vector<std::string>>> run_with(std::vector<std::string> match) {
    return {{"hand-off", {"black"}},
            {"introduction", {"introduction_ring", "introduction_computer"}},
            {"introduction-runs",
             {"introduction_computer", "white", "introduction_two_figures", "introduction_two_figures"}},
            {"match-starts", {"roster_call", "white", "white", "match", "match"}},
            {"match-decided", std::move(match)},
            {"result-held", {"result_display", "result_display"}}};
}

TEST_F(PresentFramesTest, EachFrameThatLacksAPartOfItsSceneFailsAloneOrInARunOfThem) {
    struct Case {
        const char* what;
        std::vector<std::string> match; // the frames of the match's stage, from capture 252
        std::vector<std::uint64_t> failed;
    } cases[] = {
        {"a whole match", {"match", "match", "match"}, {}},
        {"one frame of one figure", {"match", "one_figure", "match"}, {253}},
        {"the computer reduced to a forearm in two frames in a row",
         {"match", "computer_forearm", "one_figure", "match"},
         {253, 254}},
        {"the HUD's panels lost once shown", {"match", "no_panels", "match"}, {253}},
        {"a black frame", {"match", "black", "match"}, {253}},
        {"the player whole behind the computer, where it was seen beside it",
         {"match", "player_beside_computer", "player_behind_computer", "player_beside_computer"},
         {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "results");
        const std::string problems = judge_run(run_with(c.match));
        for (const std::uint64_t n : c.failed) {
            EXPECT_NE(problems.find("presented frame " + std::to_string(n) + " (stage match-decided)"),
                      std::string::npos)
                << c.what << ": " << problems;
            EXPECT_TRUE(fs::exists(folder / "results" / ("unfinished_" + std::to_string(n) + ".ppm"))) << c.what;
        }
        if (c.failed.empty()) {
            EXPECT_EQ(problems, "") << c.what;
        } else {
            const std::string count = std::to_string(c.failed.size()) + " of " + std::to_string(13 + c.match.size()) +
                                      " presented frames were not finished";
            EXPECT_NE(problems.find(count), std::string::npos) << c.what << ": " << problems;
        }
        EXPECT_TRUE(fs::exists(folder / "results" / "frames.csv")) << c.what;
    }
    for (std::uint64_t n = 240; n < 262; ++n) {
        EXPECT_FALSE(fs::exists(capture(n))) << n;
    }
}

// A figure walks whole behind the other for a moment; painted out beside it for 60 frames, it is
// gone from the 47th on (its 46th frame unseen).
TEST_F(PresentFramesTest, AFigureHiddenBehindTheOtherForLongIsGone) {
    std::vector<std::string> match{"match", "player_beside_computer"};
    match.insert(match.end(), 60, "player_behind_computer");
    match.push_back("player_beside_computer");
    const std::string problems = judge_run(run_with(match));
    EXPECT_NE(problems.find("14 of 76 presented frames were not finished"), std::string::npos) << problems;
    EXPECT_NE(problems.find("presented frame 300 (stage match-decided) is without the player's figure lacks its shirt"),
              std::string::npos)
        << problems;
    EXPECT_EQ(problems.find("presented frame 299 "), std::string::npos) << problems;
}

// The introduction left to run: a cut that loses the apron fails, and so does the two-figure view in
// one participant's colours; each of its views must come on whole, the two-figure view with both
// participants whole in it.
TEST_F(PresentFramesTest, TheIntroductionIsJudgedInEveryFrame) {
    auto cut = run_with({"match", "match"});
    cut[1].second = {"introduction_ring", "introduction_cut", "introduction_ring"};
    const std::string cut_problems = judge_run(cut);
    EXPECT_NE(cut_problems.find("presented frame 242 (stage introduction) is without the ring's apron"),
              std::string::npos)
        << cut_problems;
    auto doubled = run_with({"match", "match"});
    doubled[1].second = {"introduction_computer", "introduction_two_green"};
    const std::string doubled_problems = judge_run(doubled);
    EXPECT_NE(doubled_problems.find("presented frame 242 (stage introduction) is without two figures in the "
                                    "computer's colours"),
              std::string::npos)
        << doubled_problems;
    EXPECT_EQ(judge_run(run_with({"match", "match"})), "");
    // The two-figure view settled after its cross-fade in (45 frames), one frame of it `bad`.
    const auto settled = [](const char* bad) {
        std::vector<std::string> views{"introduction_computer"};
        views.insert(views.end(), 45, "introduction_two_figures");
        views.push_back(bad);
        views.push_back("introduction_two_figures");
        return views;
    };
    struct Case {
        const char* what;
        std::vector<std::string> views; // the frames of "introduction-runs", from capture 243
        const char* problem;
    } cases[] = {
        {"the player's figure painted out of the two-figure view",
         {"introduction_computer", "white", "two_figures_without_player", "two_figures_without_player"},
         "the introduction's view of both participants never came on whole"},
        {"the computer headless in the two-figure view",
         {"introduction_computer", "white", "two_figures_headless_computer", "two_figures_headless_computer"},
         "the introduction's view of both participants never came on whole"},
        {"the player's figure lost in a frame of the two-figure view, settled", settled("two_figures_without_player"),
         "presented frame 289 (stage introduction-runs) is without the player's figure lacks its shirt"},
        {"the computer headless in a frame of the two-figure view, settled", settled("two_figures_headless_computer"),
         "presented frame 289 (stage introduction-runs) is without the computer's figure lacks its head"},
        {"no view of the computer alone",
         {"introduction_ring", "white", "introduction_two_figures"},
         "the introduction's view of the computer's participant never came on whole"},
    };
    for (const Case& c : cases) {
        auto run = run_with({"match", "match"});
        run[1].second = {"introduction_ring", "introduction_ring"};
        run[2].second = c.views;
        const std::string problems = judge_run(run);
        EXPECT_NE(problems.find(c.problem), std::string::npos) << c.what << ": " << problems;
    }
}

// Both sides picked GREEN: both figures wear its colours. Judged by the picks, the run passes; judged
// as ORANGE against GREEN, the player's figure is missing and the computer's shows twice.
TEST_F(PresentFramesTest, AMirrorPickIsJudgedInTheColoursPicked) {
    auto mirror = run_with({"mirror_match", "mirror_match", "mirror_match"});
    mirror[2].second = {"introduction_computer", "white", "mirror_introduction_two_figures",
                        "mirror_introduction_two_figures"};
    mirror[3].second = {"mirror_roster_call", "white", "white", "mirror_match", "mirror_match"};
    mirror[5].second = {"mirror_result_display", "mirror_result_display"};
    const whole_program::Cast green{whole_program::Member::Green, whole_program::Member::Green};
    EXPECT_EQ(judge_run(mirror, whole_program::MatchEnd::OnTime, green), "");
    const std::string problems = judge_run(mirror);
    EXPECT_NE(problems.find("two figures in the computer's colours"), std::string::npos) << problems;
    EXPECT_NE(problems.find("the introduction's view of both participants never came on whole"), std::string::npos)
        << problems;
}

// A figure behind the other in part, its head and legs where the other does not cover them, stands
// so for a bounded run of frames: beyond it, it is lost.
TEST_F(PresentFramesTest, AFigureBehindTheOtherInPartForLongIsLost) {
    const FrameContents partly = whole_program::frame_contents(frames().at("player_partly_behind_computer"));
    whole_program::FiguresLastSeen last;
    EXPECT_EQ(whole_program::scene_lacks(Scene::Match, partly, {false, false, false, &last}), "");
    std::vector<std::string> match{"match"};
    match.insert(match.end(), 100, "player_partly_behind_computer");
    match.push_back("match");
    const std::string problems = judge_run(run_with(match));
    EXPECT_NE(problems.find("10 of 115 presented frames were not finished"), std::string::npos) << problems;
    EXPECT_NE(problems.find("presented frame 343 (stage match-decided) is without the player's figure lacks its "
                            "shirt, behind the other figure in part for 90 pictures in a row (at most 90)"),
              std::string::npos)
        << problems;
}

TEST_F(PresentFramesTest, AFrameThatLacksAPartWhenTheJudgingEndsFails) {
    auto run = run_with({"match", "match"});
    run.back().second = {"result_display", "one_figure"};
    const std::string problems = judge_run(run);
    EXPECT_NE(problems.find("presented frame 255 (stage result-held)"), std::string::npos) << problems;
    EXPECT_NE(problems.find("before the judging ended"), std::string::npos) << problems;
}

TEST_F(PresentFramesTest, AVeiledRosterCallNeverComesOnAndABlackFrameIsNoFade) {
    auto veiled = run_with({"match", "match"});
    veiled[2].second = {"white", "roster_call_veiled", "roster_call_veiled"};
    veiled[3].second = {"roster_call_veiled", "white", "match"};
    const std::string problems = judge_run(veiled);
    EXPECT_NE(problems.find("the roster call never came on whole"), std::string::npos) << problems;
    EXPECT_NE(problems.find("a dark backdrop"), std::string::npos) << problems;

    auto black = run_with({"match", "match"});
    black[3].second = {"roster_call", "black", "match"};
    const std::string black_problems = judge_run(black);
    EXPECT_NE(black_problems.find("presented frame 248 (stage match-starts) is without the ring's mat"),
              std::string::npos)
        << black_problems;
    EXPECT_NE(black_problems.find("on the way from the roster call to the match"), std::string::npos) << black_problems;
}

TEST_F(PresentFramesTest, TheDecidedMatchsResultDisplayShowsTheDecidedParticipantWithItsName) {
    const auto stepped_down = [](const char* display) {
        return std::vector<std::pair<std::string, std::vector<std::string>>>{
            {"introduction", {"introduction_ring", "introduction_computer"}},
            {"introduction-runs", {"white", "introduction_two_figures"}},
            {"match-starts", {"roster_call", "white", "match"}},
            {"player-to-far-edge", {"match", "match"}},
            {"player-steps-down", {"match", display}},
            {"decided-held", {display, display}}};
    };
    EXPECT_EQ(judge_run(stepped_down("decided_display"), whole_program::MatchEnd::SteppedDown), "");
    const std::string buried = judge_run(stepped_down("decided_display_buried"), whole_program::MatchEnd::SteppedDown);
    EXPECT_NE(buried.find("the decided match's result display never came on whole"), std::string::npos) << buried;
    EXPECT_NE(buried.find("the decided participant's close view"), std::string::npos) << buried;
}

TEST_F(PresentFramesTest, ACaptureLeftShortWithALaterOneBesideItIsAProblem) {
    whole_program::PresentedFrameJudge judge(folder, folder, whole_program::MatchEnd::OnTime, &font());
    for (std::uint64_t n = 240; n < 244; ++n) {
        write_capture(capture(n), frames().at("roster_call"), n == 242 ? 8 : 0);
    }
    judge.take("introduction");
    EXPECT_EQ(judge.judged(), 3u);
    EXPECT_NE(judge.problems().find("1 captures of the judged stages were not whole pictures (the first: 242)"),
              std::string::npos)
        << judge.problems();
    EXPECT_FALSE(fs::exists(capture(242)));
}

} // namespace
