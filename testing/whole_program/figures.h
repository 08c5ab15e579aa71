// The two participants' figures in a picture of the match, told by their colours as the cartridge
// gives them to its two members: ORANGE's orange shirt, yellow sleeves, dark trunks and blue-grey
// legs; GREEN's green shirt, white trunks and dark grey legs (both with bare heads, GREEN with bare
// arms). By the README's way the player's participant is ORANGE and the computer's GREEN; the menus
// let both sides pick one member, and then both figures wear its colours. A figure's shirt is a
// connected region of its shirt's colours; its head is the skin above that region and its trunks
// and legs the colours below it, so that no colour elsewhere in the scene (the hall floor, the
// ring's border, the FIGHT ribbon, the result card, the pause screen) counts as a part of it.
// Whether a figure shows enough of its body is judged against the ring's blue mat, which the
// camera's view scales as it scales the figures.
#pragma once

#include "window_judges.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace whole_program {

// The members a participant may be, by the colours of their figures.
enum class Member { Orange, Green };
// The member's name as the game shows it ("ORANGE", "GREEN").
const char* member_name(Member member);
// The member of a character code as the match's participant slots hold it (0x0101 ORANGE, 0x0102
// GREEN: characters 1 and 2 of the list); nothing for another code.
std::optional<Member> member_of_character(std::uint32_t code);
// The members the two participants are, as they were picked on the way into the match.
struct Cast {
    Member player = Member::Orange, computer = Member::Green;
    bool mirror() const { return player == computer; } // both figures wear one member's colours
};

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
// Where the head and the legs stand, the pixels that the other figure's shirt (or sleeves) covers
// (`*_covered`: a part hidden there is not asked for), and the head's skin in the tint of the
// result card's plate (`head_tinted`, for a plate that is there).
struct FigureSeen {
    std::size_t shirt = 0, head = 0, lower = 0, legs = 0, others_lower = 0;
    std::size_t head_covered = 0, legs_covered = 0, lower_covered = 0, head_tinted = 0;
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;    // the shirt's box, inclusive; empty while x1 < x0
    int legs_x0 = 0, legs_x1 = -1;           // the columns its legs' pixels span, inclusive
    int head_y0 = 0;                         // the top row of its head's skin (y0 without any)
    bool head_cut = false, legs_cut = false; // the picture's edge cuts off most of the head's or legs' rows
};
struct FiguresSeen {
    FigureSeen player, computer;
    // The largest shirt region of each participant's colours apart from its figure's: a second
    // figure drawn in that participant's colours, when it shows a whole figure's parts (in a mirror
    // match, a third figure in the one member's colours, as `second_player`).
    FigureSeen second_player, second_computer;
    Cast cast;                 // whose colours each figure was told by
    std::size_t mat = 0;       // pixels of the ring's mat
    std::size_t pixels = 0;    // pixels looked at
    int width = 0, height = 0; // of the picture
};
// A rectangle of a picture's pixels, [x0, x1) x [y0, y1).
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// Measures both figures in `picture` in one labelling pass, leaving out the pixels in `skip` (the
// HUD's panels, whose bars are green and yellow). Nothing seen in a picture whose pixels do not
// match its size.
// Within `tinted` (the result card's translucent plate) the orange shirt and the heads are told by
// their tints. `cast` gives each participant's colours.
FiguresSeen figures_seen(const RegionPixels& picture, const std::vector<PixelRect>& skip = {},
                         const PixelRect& tinted = {}, const Cast& cast = {});

// Where each figure's shirt was last seen in the pictures before (its box; empty before it was) and
// how many pictures ago, for a figure that stands whole behind the other for a while; and for how
// many pictures in a row each allowance held so far, each of which holds for a bounded run.
struct FiguresLastSeen {
    FigureSeen player, computer;
    unsigned player_age = 0, computer_age = 0; // pictures taken since each was seen
    // Pictures in a row in which each figure stood behind the other in part (its shirt less than a
    // whole one's, some of it within the other's body).
    unsigned player_in_part = 0, computer_in_part = 0;
    unsigned close = 0;        // pictures in a row of a close view of one figure
    bool close_before = false; // the picture before was a close view by its own measures
    // Pictures in a row in which each figure's shirt, less than a whole one's, reached into `cover`
    // (the result card's plate).
    unsigned player_plate = 0, computer_plate = 0;
    // Takes the shirts `seen` shows, and counts one more picture for each it does not; `cover` is
    // the plate over the ring, when one is.
    void remember(const FiguresSeen& seen, const PixelRect* cover = nullptr);
};

// What a figure lacks in a picture: "" when it shows its body (its shirt as large as a whole
// figure's at the mat's scale, its head above it and its legs under it, each where the other
// figure or `cover` does not cover it; in a hold the other's legs there while the other's shirt is
// hidden within this one's body) or stands behind the other figure (in part: some of its shirt
// still seen within the other's body, its head and legs where the other does not cover them, for
// a bounded run of pictures; whole: its shirt seen a few pictures before where the other's body
// now stands) or behind `cover`, a translucent plate drawn over the ring (its shirt seen there in
// the plate's tint, its head and legs outside the plate); else what is missing. Without `bodies`,
// the shirt alone is looked at (a dark panel over the figures, easing in, turns their heads',
// trunks' and legs' colours).
struct FiguresDue {
    bool bodies = true;
    const FiguresLastSeen* last = nullptr; // where the pictures before showed the figures
    const PixelRect* cover = nullptr;      // a translucent plate over the ring
    const PixelRect* overlay = nullptr;    // the HUD's clock, drawn over whatever stands behind it
    // A near view of the introduction or the roster call: the figures stand upright before a camera
    // at their height, where a head shows less of itself than from the match's camera above.
    bool near = false;
};
std::string figure_lacks(const FigureSeen& figure, const FigureSeen& other, const FiguresSeen& seen, bool player,
                         const FiguresDue& due = {});
// Both figures: "" when each shows enough of its body (or one fills a close view with its head,
// which leaves the other out for a bounded run of pictures) and no second figure shows in one
// participant's colours, else what each lacks, named.
std::string figures_lack(const FiguresSeen& seen, const FiguresDue& due = {});
// A second whole figure in one participant's colours ("" when there is none): the picture draws
// one participant's appearance for both.
std::string figures_doubled(const FiguresSeen& seen);
// A close view of a figure: its shirt region fills so much of the picture, or spans so large a part
// of it (a sleeve or a post before it may hide much of the shirt), that the other figure, its legs
// and the ring about it may be out of the view.
bool close_view(const FiguresSeen& seen);
// The same after the pictures before (`last`): a close view already running goes on through a
// picture in which more of the near shirt is hidden.
bool close_view(const FiguresSeen& seen, const FiguresLastSeen* last);
// Whether a close view, which leaves the other figure out, may go on after the pictures before
// (`last`; true without them): it does for a bounded run of pictures.
bool close_view_holds(const FiguresLastSeen* last);
// A close view of one figure (the result display's shot of the decided participant): its shirt
// fills a large part of the picture, with its head above it (or above the picture's top; with
// `plate`, its skin in the tint of the card's plate over it counts). "" when it does.
std::string close_figure_lacks(const FigureSeen& figure, const FiguresSeen& seen, bool plate = false);
// Each participant shows in a cross-fade, at least in one of the two views blended (half a whole
// shirt or more): "" when they do (`player` and `computer` say which to look for), else who is
// missing.
std::string cross_fade_lacks(const FiguresSeen& seen, bool player, bool computer);

} // namespace whole_program
