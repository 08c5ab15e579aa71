// The two participants' figures in a picture of the match, told by their colours as the cartridge
// gives them: the player's orange shirt, yellow sleeves, dark trunks and blue-grey legs; the
// computer's green shirt, white trunks and dark grey legs (both with bare heads, the computer with
// bare arms). A figure's shirt is a connected region of its shirt's colours; its head is the skin
// above that region and its trunks and legs the colours below it, so that no colour elsewhere in
// the scene (the hall floor, the ring's border, the FIGHT ribbon, the result card, the pause
// screen) counts as a part of it. Whether a figure shows enough of its body is judged against the
// ring's blue mat, which the camera's view scales as it scales the figures.
#pragma once

#include "window_judges.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace whole_program {

// The colours of a pixel (0xRRGGBB) that the judges tell apart, by hue and brightness whatever the
// light.
bool mat_blue(std::uint32_t rgb);
bool player_shirt(std::uint32_t rgb);   // orange
bool player_sleeve(std::uint32_t rgb);  // yellow (the result card's title is yellow too)
bool computer_shirt(std::uint32_t rgb); // green (the HUD's bars are green too)
bool apron_red(std::uint32_t rgb);      // the ring's red apron

// One figure in a picture: the pixels of its shirt (one connected region, with the pieces of it a
// post or an arm before it cuts off), the box they span, the skin above it (`head`), the pixels of
// its trunks' and legs' colours below the shirt and about its columns (`lower`, of which `legs` its
// legs' alone), and there of the other figure's (`others_lower`: the other's legs, drawn before
// this one's as the two stand in a hold).
struct FigureSeen {
    std::size_t shirt = 0, head = 0, lower = 0, legs = 0, others_lower = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;    // the shirt's box, inclusive; empty while x1 < x0
    bool head_cut = false, legs_cut = false; // the picture's edge cuts off most of the head's or legs' rows
};
struct FiguresSeen {
    FigureSeen player, computer;
    // The largest shirt region of each participant's colours apart from its figure's: a second
    // figure drawn in that participant's colours, when it shows a whole figure's parts.
    FigureSeen second_player, second_computer;
    std::size_t mat = 0;    // pixels of the ring's mat
    std::size_t pixels = 0; // pixels looked at
};
// A rectangle of a picture's pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Measures both figures in `picture` in one labelling pass, leaving out the pixels in `skip` (the
// HUD's panels, whose bars are green and yellow). Nothing seen in a picture whose pixels do not
// match its size.
// Within `tinted` (the result card's translucent plate) the orange shirt is told by a paler tint.
FiguresSeen figures_seen(const RegionPixels& picture, const std::vector<PixelRect>& skip = {},
                         const PixelRect& tinted = {});

// Where each figure's shirt was last seen in the pictures before (its box; empty before it was) and
// how many pictures ago, for a figure that stands whole behind the other for a while.
struct FiguresLastSeen {
    FigureSeen player, computer;
    unsigned player_age = 0, computer_age = 0; // pictures taken since each was seen
    // Takes the shirts `seen` shows, and counts one more picture for each it does not.
    void remember(const FiguresSeen& seen);
};

// What a figure lacks in a picture: "" when it shows its body (its shirt as large as a whole
// figure's at the mat's scale, its head above it and its legs under it; in a hold the other's legs
// there while the other's shirt is hidden within this one's body) or stands behind the other figure
// (in part: some of its shirt still seen within the other's body; whole: its shirt seen a few
// pictures before where the other's body now stands) or behind `cover`, a translucent plate drawn
// over the ring (its shirt seen there in the plate's tint); else what is missing. Without
// `bodies`, the shirt alone is looked at (a dark panel over the figures, easing in, turns their
// heads', trunks' and legs' colours).
std::string figure_lacks(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen, bool bodies = true,
                         const FiguresLastSeen* last = nullptr, bool player = true, const PixelRect* cover = nullptr);
// Both figures: "" when each shows enough of its body (or one fills a close view, which leaves the
// other out) and no second figure shows in one participant's colours, else what each lacks, named.
std::string figures_lack(const FiguresSeen& seen, bool bodies = true, const FiguresLastSeen* last = nullptr,
                         const PixelRect* cover = nullptr);
// A second whole figure in one participant's colours ("" when there is none): the picture draws
// one participant's appearance for both.
std::string figures_doubled(const FiguresSeen& seen);
// A close view of a figure: its shirt region fills so much of the picture, or spans so large a part
// of it (a sleeve or a post before it may hide much of the shirt), that the other figure, its legs
// and the ring about it may be out of the view.
bool close_view(const FiguresSeen& seen);
// A close view of one figure (the result display's shot of the decided participant): its shirt
// fills a large part of the picture. "" when it does.
std::string close_figure_lacks(const FigureSeen& figure, const FiguresSeen& seen);

} // namespace whole_program
