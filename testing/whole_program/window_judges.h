// The judges of what the window shows in a player's run: regions of the game's screen as read back
// from the window, their colours and the lines of text in them, and the checks the player's stages
// make of the regions they read (PlayerObservations::reads) against the game report.
#pragma once

#include "stages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace whole_program {

// A rectangle [x0, x1) x [y0, y1) of the game's screen, in the units of its 480 x 240 layer (y
// downward), which the window shows whole, read every `step`th pixel of every `step`th row (every
// one, for a line of text to be read).
struct ScreenRegion {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int step = 2;
};
// A region's colours as read back from the window: `width` x `height` samples, row by row, each
// 0xRRGGBB.
struct RegionPixels {
    int width = 0, height = 0;
    std::vector<std::uint32_t> rgb;
    bool empty() const { return rgb.empty(); }
};
// The share of the samples (0 to 1) whose colour in `now` differs from `before` by more than
// `threshold` in some channel; 0 when the two are not of one size.
double changed_share(const RegionPixels& before, const RegionPixels& now, int threshold = 40);
// The share of the samples that are brighter in `now` than in `before` by more than `threshold`
// (the mean of the three channels); 0 when the two are not of one size.
double brightened_share(const RegionPixels& before, const RegionPixels& now, int threshold = 60);

class ImageFont;
struct PlayerObservations;

// Where the image draws what more than one judge reads: the match clock's digits (light on a dark
// box at the bottom), the HUD's two labels (PLAYER at the right of the left panel, CPU at the right
// of the right one), the result display's card title (TIME UP,
// or MATCH OVER for a match decided before time, yellow) and the line of its name panel (the decided
// participant's name, white on a dark band across the screen's lower part).
inline constexpr ScreenRegion clock_digits{193, 206, 287, 225};
inline constexpr ScreenRegion hud_left_label{60, 11, 152, 19};
inline constexpr ScreenRegion hud_right_label{363, 11, 456, 19};
inline constexpr ScreenRegion result_card_title{170, 48, 308, 70};
inline constexpr ScreenRegion name_panel_text{150, 180, 330, 196, 1};
// `region` of a picture of the whole screen, every pixel (empty for a picture of no pixels).
RegionPixels region_of(const RegionPixels& screen, const ScreenRegion& region);
// The HUD's labels as the two regions show them: PLAYER in light blue across most of the left one,
// CPU in light red, short, in the right one, neither in the other's colour.
bool hud_labels_shown(const RegionPixels& left, const RegionPixels& right);
// The name the result display's name panel shows, read in the image's font ("" for none): `line`
// the region name_panel_text as read, its pixels `texel_width` of a texel across.
std::string name_panel_name(const RegionPixels& line, const ImageFont& font, double texel_width);
// The results screen's match card: the match's time (01:00) over how it was decided (TIME UP),
// each a line of the small font, read every pixel.
inline constexpr ScreenRegion results_card_time{204, 185, 276, 199, 1};
inline constexpr ScreenRegion results_card_decision{200, 200, 280, 215, 1};

using Colour = std::function<bool(int r, int g, int b)>;
// The share of a region's samples (0 to 1) of a colour.
double colour_share(const RegionPixels& pixels, const Colour& colour);
// How much of a region's width (0 to 1) the columns holding a colour span, from the first such
// column to the last: the length of a line of text in it.
double colour_span(const RegionPixels& pixels, const Colour& colour);
// How much of a region's height (0 to 1) the rows holding a colour span: the height of a line of
// text in it.
double colour_height(const RegionPixels& pixels, const Colour& colour);
// The image's colours as the window shows them: the menus' and the cards' light text, the result
// card's title (yellow) and its outcome (grey) over the card's dark blue.
bool light_text(int r, int g, int b);
bool yellow_text(int r, int g, int b);
bool grey_text(int r, int g, int b);

// A region read on the stage's last line (null when it was not read).
const RegionPixels* last_read(const PlayerObservations& seen, const std::string& name);
// A line of text of a colour in a region: enough of its samples, spanning enough of its width.
bool text_line(const PlayerObservations& seen, const std::string& name, const Colour& colour, double span);
// The two-panel HUD as the window shows it (the reads "hud-left-label", "hud-right-label",
// "hud-middle"): PLAYER in light blue at the left, CPU in light red at the right, and nothing in the
// top middle.
bool two_panels_shown(const PlayerObservations& seen);
// Both participants stood in the ring in every read of the stage ("ring"), each in its colours with
// enough of its body (one may stand behind the other: figures.h).
bool both_figures_shown(const PlayerObservations& seen);
// The clock's digits ("clock") drawn differently on the stage's last line than on its first.
bool clock_changed(const PlayerObservations& seen);

// The match clock at the decision, as the stage that saw it decided kept it, for the results card.
using DecidedClock = std::shared_ptr<std::optional<std::uint32_t>>;
// The results screen's card as the window shows it ("results-time", "results-decision"), against
// the outcome the game keeps of the match (its first result entry's time and the outcome code, in
// the report) and the clock at its decision: the card's time line must read the kept minutes and
// seconds and its second line the title of the kept outcome, and the kept time must be the clock's
// at the decision.
bool results_card_reads_outcome(const Second& s, const PlayerObservations& seen, const DecidedClock& decided);
// The result display's name panel ("name-edge", "name"): a band darker than the picture just
// above it (unless that is dark already), and the decided participant's name on it: the player's
// member's, whom the computer's win decides.
bool name_panel_shown(const PlayerObservations& seen);

} // namespace whole_program
