// The judge of every presented frame of a player's run from the introduction to the result display
// (see present_frames.h).
#include "present_frames.h"

#include "image_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <system_error>
#include <utility>

namespace whole_program {
namespace fs = std::filesystem;

namespace {

constexpr const char* capture_prefix = "jtn_present_";
constexpr const char* capture_suffix = ".bmp";
constexpr std::size_t capture_header_bytes = 54;

// The least a frame shows of each part (shares of its pixels, or of the part's band). The mat fills
// the ring's middle in every view of the match; the clock's two digit pairs sit in the bottom band,
// the card's title in the upper middle.
constexpr double least_mat = 0.02;
constexpr double least_card = 0.005;
// The ring's red apron below the mat: 0.09 of the frame or more in every view of the introduction
// (the camera stands behind the ring's near side and only turns), where a frame that lost it at a
// cut showed none of it, and one whose lower part was black before a cross-fade 0.06 or less.
constexpr double least_apron = 0.08;
// The clock: its digits' box dark, its digits light. Of the region of its digits, both the light
// pixels and the dark ones are this share or more (each about a quarter and a half in every view of
// the match; none of them dark in the introduction and the roster call, where the apron or the
// names are there).
constexpr double least_clock = 0.1;
// The upper middle that holds the result card's title and the top band where the roster call shows
// its backdrop (shares of the frame's width and height).
constexpr double card_left = 0.25, card_right = 0.75, card_top = 0.1, card_bottom = 0.35;
constexpr double backdrop_band = 0.125;
// The roster call shows both participants side by side in a near view: each shirt 0.013 of the
// picture (in the match's views 0.001 to 0.016, as it fades in from the call 0.004 at most).
constexpr double roster_shirt_share = 0.007;
// The roster call's backdrop is black (a level of 7 where a fade of the picture stops one step short
// of it); a veil of grey over the call, a fade that never ends, lightens it.
constexpr double dark_backdrop = 8.0;
// A frame that the game's fades and flashes lighten (the introduction's and the roster call's are
// toward white): its top band, black above the ring in every scene (the HUD's panels left out),
// lighter than the darkest of the scene's whole frames' by this much (less than the roster call's
// backdrop may be lighter than black). A frame as dark there as the whole ones (a frame that lost
// a figure, a black picture) is no fade's, whatever the camera shows below.
constexpr double fade_backdrop = 4.0;
// The HUD's two panels (in the units of the screen's 480 x 240 layer), whose bars are green and
// yellow: left out where the figures are looked for.
constexpr ScreenRegion hud_left_panel{16, 4, 160, 42};
constexpr ScreenRegion hud_right_panel{320, 4, 464, 42};
// The result card's translucent plate, as it eases in to its place in the upper middle (192 x 64
// about (240, 72), and a margin): a figure behind it shows its shirt and its head in the plate's
// tint. Easing in, the plate reaches 16 lower, where the tints are looked for too.
constexpr ScreenRegion card_plate{136, 36, 344, 112};
constexpr ScreenRegion card_plate_easing{136, 36, 344, 128};
// Second lines a press waits after its screen came on.
constexpr unsigned rest_lines_outside_lockstep = 3;
// A cut or a cross-fade from one view of the introduction or shot of the roster call to the next:
// 12 frames at the most in the runs (half a second), 40 at the fastest host's sixty frames a second.
constexpr std::size_t cross_fade_frames = 40;
// Frames kept as pictures: the first failures.
constexpr std::size_t kept_failures = 6;
// VI ticks of the match before its pause, and of a result display left up.
constexpr std::uint64_t match_runs_vi = 180;
constexpr std::uint64_t display_held_vi = 300;
// VI ticks the introduction may run for, from its first picture to its roster call.
constexpr std::uint64_t introduction_vi = 7200;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v; // the file is little-endian, as this host
}

std::int32_t s32_at(const std::string& bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32_at(bytes, at));
}

std::optional<std::uint64_t> capture_number(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::size_t prefix = std::strlen(capture_prefix), suffix = std::strlen(capture_suffix);
    if (name.size() <= prefix + suffix || name.compare(0, prefix, capture_prefix) != 0 ||
        name.compare(name.size() - suffix, suffix, capture_suffix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix, name.size() - prefix - suffix);
    if (digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(digits);
}

void write_ppm(const PresentedFrame& frame, const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    for (const std::uint32_t p : frame.rgb) {
        const char rgb[3] = {static_cast<char>((p >> 16) & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                             static_cast<char>(p & 0xFF)};
        out.write(rgb, 3);
    }
}

std::string share_text(double share) {
    char text[24];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
}

// The pixels of `region` (in the screen's layer units) in a frame of `width` x `height`.
PixelRect pixels_of(const ScreenRegion& region, int width, int height) {
    return {region.x0 * width / 480, region.y0 * height / 240, region.x1 * width / 480, region.y1 * height / 240};
}

int level_of(std::uint32_t p) {
    return static_cast<int>(((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
}

bool introduction_view(Scene scene) {
    return scene == Scene::IntroductionRing || scene == Scene::IntroductionComputer || scene == Scene::IntroductionBoth;
}

// The scenes a stage's frames may bring on: the introduction's views while the way waits for it
// and lets it run; the roster call once the game has begun it, until the match's mode runs (the
// introduction's view of both participants side by side shows as the call does); the match from
// then on; the result display of a match decided before time once its step down is made.
bool may_come_on(Scene scene, const std::string& stage) {
    switch (scene) {
    case Scene::IntroductionRing:
    case Scene::IntroductionComputer:
    case Scene::IntroductionBoth: return stage == "introduction" || stage == "introduction-runs";
    case Scene::RosterCall: return stage == "match-starts";
    case Scene::Match: return stage != "introduction" && stage != "introduction-runs";
    case Scene::DecidedDisplay:
        return stage == "player-steps-out" || stage == "player-steps-down" || stage == "decided-display" ||
               stage == "decided-held";
    }
    return false;
}

// A player's stage that waits `vi` ticks of the game with nothing pressed.
PlayerStage wait_stage(std::string name, std::uint64_t vi) {
    PlayerStage s;
    s.name = std::move(name);
    s.reached = [vi](const Second& now, const Second& start, const PlayerObservations&) {
        return now.vi >= start.vi + vi;
    };
    s.budget_vi = vi + 900;
    return s;
}

} // namespace

std::optional<PresentedFrame> read_present_capture(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < capture_header_bytes || bytes[0] != 'B' || bytes[1] != 'M') {
        return std::nullopt;
    }
    const std::uint32_t file_size = u32_at(bytes, 2), offset = u32_at(bytes, 10);
    const std::int32_t width = s32_at(bytes, 18), height = s32_at(bytes, 22);
    const std::uint32_t bits = (u32_at(bytes, 28) & 0xFFFF), compression = u32_at(bytes, 30);
    if (bytes.size() < file_size || bits != 32 || compression != 0 || width <= 0 || height >= 0 || width > 16384 ||
        height < -16384) {
        return std::nullopt;
    }
    PresentedFrame frame;
    frame.width = width;
    frame.height = -height;
    const std::size_t pixels = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    if (offset < capture_header_bytes || bytes.size() < offset + pixels * 4) {
        return std::nullopt;
    }
    frame.rgb.resize(pixels);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = data + 4 * i; // blue, green, red, alpha
        frame.rgb[i] = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    return frame;
}

FrameContents frame_contents(const PresentedFrame& frame, const ImageFont* font, const Cast& cast, PlateDue plate) {
    FrameContents c;
    const int w = frame.width, h = frame.height;
    if (w <= 0 || h <= 0 || frame.rgb.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return c;
    }
    const PixelRect panels[2] = {pixels_of(hud_left_panel, w, h), pixels_of(hud_right_panel, w, h)};
    c.card_plate = pixels_of(card_plate, w, h);
    c.clock_box = pixels_of(clock_digits, w, h);
    const int card_x0 = static_cast<int>(w * card_left), card_x1 = static_cast<int>(w * card_right);
    const int card_y0 = static_cast<int>(h * card_top), card_y1 = static_cast<int>(h * card_bottom);
    const auto share = [](double count, std::size_t of) { return of != 0 ? count / static_cast<double>(of) : 0.0; };
    std::size_t card_pixels = 0, yellow = 0;
    for (int y = card_y0; y < card_y1; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
        for (int x = card_x0; x < card_x1; ++x) {
            ++card_pixels;
            yellow += player_sleeve(frame.rgb[row + static_cast<std::size_t>(x)]) ? 1 : 0; // the sleeves' hue
        }
    }
    c.card = share(static_cast<double>(yellow), card_pixels);
    // Shirts in the plate's tints are looked for only where the plate may be drawn: a dark panel
    // that is not the plate (the pause screen's) turns them alike.
    const bool tinted = plate == PlateDue::expected || (plate == PlateDue::if_card_shows && c.card >= least_card);
    c.figures =
        figures_seen(frame, {panels[0], panels[1]}, tinted ? pixels_of(card_plate_easing, w, h) : PixelRect{}, cast);
    const auto in_panel = [&panels](int x, int y) {
        return std::any_of(std::begin(panels), std::end(panels),
                           [x, y](const PixelRect& r) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; });
    };
    std::size_t top = 0, apron = 0;
    double top_level = 0, level = 0;
    const int top_rows = static_cast<int>(h * backdrop_band);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p =
                frame.rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            level += level_of(p);
            apron += apron_red(p) ? 1 : 0;
            if (y < top_rows && !in_panel(x, y)) {
                ++top;
                top_level += level_of(p);
            }
        }
    }
    c.mat = share(static_cast<double>(c.figures.mat), c.figures.pixels);
    const RegionPixels digits = region_of(frame, clock_digits);
    std::size_t light = 0, dark = 0;
    for (const std::uint32_t p : digits.rgb) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        light += std::min({r, g, b}) >= 170 ? 1 : 0;
        dark += std::max({r, g, b}) <= 60 ? 1 : 0;
    }
    c.clock = std::min(share(static_cast<double>(light), digits.rgb.size()),
                       share(static_cast<double>(dark), digits.rgb.size()));
    c.apron = share(static_cast<double>(apron), frame.rgb.size());
    c.backdrop = share(top_level, top);
    c.brightness = share(level, frame.rgb.size());
    c.panels = hud_labels_shown(region_of(frame, hud_left_label), region_of(frame, hud_right_label));
    if (font != nullptr) {
        const RegionPixels line = region_of(frame, name_panel_text);
        c.name =
            name_panel_name(line, *font, static_cast<double>(line.width) / (name_panel_text.x1 - name_panel_text.x0));
    }
    return c;
}

const char* scene_name(Scene scene) {
    switch (scene) {
    case Scene::IntroductionRing: return "the introduction's ring";
    case Scene::IntroductionComputer: return "the introduction's view of the computer's participant";
    case Scene::IntroductionBoth: return "the introduction's view of both participants";
    case Scene::RosterCall: return "the roster call";
    case Scene::Match: return "the match";
    case Scene::DecidedDisplay: return "the decided match's result display";
    }
    return "";
}

std::string scene_lacks(Scene scene, const FrameContents& c, const SceneDue& due) {
    std::string text;
    const auto add = [&text](bool lacking, const std::string& what) {
        if (lacking) {
            text += (text.empty() ? "" : ", ") + what;
        }
    };
    const bool mat = c.mat < least_mat, clock = c.clock < least_clock;
    // The participants a near view shows whole, as in the match (a cross-fade, where a figure
    // blends with the view it fades from, is judged by the frames held: cross_fade_lacks).
    const auto near_figures = [&](bool player, bool computer) {
        FiguresDue near;
        near.last = due.last;
        near.near = true;
        if (c.figures.cast.mirror() && player != computer) {
            // One figure in the one member's colours: whichever participant the view shows.
            const std::string lacks = figure_lacks(c.figures.player, c.figures.computer, c.figures, true, near);
            add(!lacks.empty(), std::string(player ? "the player's" : "the computer's") + " figure lacks " + lacks);
            return;
        }
        if (player) {
            const std::string lacks = figure_lacks(c.figures.player, c.figures.computer, c.figures, true, near);
            add(!lacks.empty(), "the player's figure lacks " + lacks);
        }
        if (computer) {
            const std::string lacks = figure_lacks(c.figures.computer, c.figures.player, c.figures, false, near);
            add(!lacks.empty(), "the computer's figure lacks " + lacks);
        }
    };
    switch (scene) {
    case Scene::IntroductionRing:
    case Scene::IntroductionComputer:
    case Scene::IntroductionBoth: {
        // The ring with its apron below the mat, at its cuts and cross-fades too; the view's
        // participants; no participant drawn in the other's colours.
        add(mat, "the ring's mat");
        add(c.apron < least_apron, "the ring's apron (" + share_text(c.apron) + " of the frame)");
        near_figures(scene == Scene::IntroductionBoth, scene != Scene::IntroductionRing);
        // A view shows no participant it leaves out (the ring alone; the computer's alone).
        const std::string player_absent = cross_fade_lacks(c.figures, true, false);
        const std::string computer_absent = cross_fade_lacks(c.figures, false, true);
        add(scene != Scene::IntroductionBoth && player_absent.empty() && !c.figures.cast.mirror(),
            "no figure of the player's (the view leaves it out)");
        add(scene == Scene::IntroductionRing && (computer_absent.empty() || player_absent.empty()),
            "no figure (the ring alone)");
        const std::string doubled = figures_doubled(c.figures);
        add(!doubled.empty(), doubled);
        break;
    }
    case Scene::RosterCall: {
        add(mat, "the ring's mat");
        const std::string doubled = figures_doubled(c.figures);
        add(!doubled.empty(), doubled);
        const std::size_t before = text.size();
        near_figures(true, true);
        const double pixels = static_cast<double>(std::max<std::size_t>(c.figures.pixels, 1));
        add(text.size() == before &&
                std::min(c.figures.player.shirt, c.figures.computer.shirt) < roster_shirt_share * pixels,
            "both participants in the call's near view");
        add(c.backdrop > dark_backdrop, "a dark backdrop (its level " + share_text(c.backdrop) + ")");
        add(!clock, "no clock (the match's)");
        break;
    }
    case Scene::Match: {
        add(mat && !close_view(c.figures, due.last), "the ring's mat"); // a close view may show none of it
        // Once the result card shows or eases in, a figure may stand behind its plate (not behind
        // the pause screen's panel, whose yellow is the card's title's).
        const bool plate = !due.paused && (c.card >= least_card || due.plate);
        FiguresDue figures_due;
        figures_due.bodies = !due.paused;
        figures_due.last = due.last;
        figures_due.cover = plate ? &c.card_plate : nullptr;
        figures_due.overlay = clock ? nullptr : &c.clock_box;
        const std::string figures = figures_lack(c.figures, figures_due);
        add(!figures.empty(), figures);
        add(clock, "the clock");
        add(due.panels && !c.panels, "the HUD's two panels");
        add(due.card && c.card < least_card, "the result card");
        break;
    }
    case Scene::DecidedDisplay: {
        // The decided participant's close shot under the display's card, which leaves the other
        // participant out for a bounded run of frames.
        const std::string figure = close_figure_lacks(c.figures.player, c.figures, true);
        add(!figure.empty(), "the decided participant's close view: " + figure);
        add(!close_view_holds(due.last), "the other participant (a close view for too long)");
        add(clock, "the clock");
        add(c.card < least_card, "the result card");
        const std::string decided = member_name(c.figures.cast.player);
        add(c.name != decided, "the name panel with " + decided + " (it reads \"" + c.name + "\")");
        break;
    }
    }
    return text;
}

std::vector<PlayerStage> present_frame_stages(DataFolder folder, MatchEnd end) {
    std::vector<PlayerStage> all = player_match_stages(folder, end);
    std::vector<PlayerStage> stages;
    const auto take = [&](const std::string& name) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const PlayerStage& s) { return s.name == name; });
        if (it != all.end()) {
            stages.push_back(*it);
            // Outside lock-step a slow host draws fewer of the game's frames a second: a menu screen
            // that slides in takes seconds, and a press made while it does is not taken. Each press
            // waits three second lines after its screen came on, as a person waits for it to settle.
            if (!stages.back().sequence.empty()) {
                stages.back().rest_lines = std::max(stages.back().rest_lines, rest_lines_outside_lockstep);
            }
        }
    };
    for (const PlayerStage& s : all) {
        if (s.name == "introduction-passed") {
            // The introduction left to run, as a player who does not press Start sees it, to its
            // roster call: the stage that passes it, without the press.
            stages.push_back(s);
            stages.back().name = "introduction-runs";
            stages.back().sequence.clear();
            stages.back().held.clear();
            stages.back().way = false;
            stages.back().budget_vi = introduction_vi;
            continue;
        }
        take(s.name);
        if (s.name == "match-starts") {
            break;
        }
    }
    if (end == MatchEnd::OnTime) {
        stages.push_back(wait_stage("match-runs", match_runs_vi));
        take("pause-opens");
        take("pause-resumed");
        take("match-decided");
        take("result-card");
        // The result display stays up until a button: five seconds of its frames.
        stages.push_back(wait_stage("result-held", display_held_vi));
        take("results-closed");
        take("save-written");
    } else {
        take("player-to-far-edge");
        take("player-steps-out");
        take("player-steps-down");
        take("decided-display");
        stages.push_back(wait_stage("decided-held", display_held_vi));
        take("results-closed");
    }
    return stages;
}

PresentedFrameJudge::PresentedFrameJudge(fs::path captures, fs::path results, MatchEnd end, const ImageFont* font)
    : captures_(std::move(captures)), results_(std::move(results)), font_(font) {
    scenes_ = {Scene::IntroductionRing, Scene::IntroductionComputer, Scene::IntroductionBoth, Scene::RosterCall,
               Scene::Match};
    if (end == MatchEnd::SteppedDown) {
        scenes_.push_back(Scene::DecidedDisplay);
    }
    std::error_code ec;
    fs::create_directories(results_, ec);
}

PresentedFrameJudge::~PresentedFrameJudge() {
    // The captures after the last take: the program writes them until it ends.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(captures_, ec)) {
        if (capture_number(entry.path())) {
            fs::remove(entry.path(), ec);
        }
    }
}

void PresentedFrameJudge::take(const std::string& stage) {
    std::vector<std::pair<std::uint64_t, fs::path>> captures;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(captures_, ec)) {
        if (const std::optional<std::uint64_t> n = capture_number(entry.path()); n && *n >= next_) {
            captures.emplace_back(*n, entry.path());
        }
    }
    std::sort(captures.begin(), captures.end());
    for (std::size_t i = 0; i < captures.size(); ++i) {
        const auto& [number, path] = captures[i];
        std::optional<PresentedFrame> frame = read_present_capture(path);
        if (!frame && i + 1 == captures.size()) {
            break; // the newest, still being written: the next call takes it
        }
        if (frame) {
            judge(number, std::move(*frame), stage);
        } else if (judging_on_ && !judging_over_) {
            // The program writes its captures one after the other: one with a later capture beside
            // it was left short or is not a picture.
            unreadable_.push_back(number);
        }
        fs::remove(path, ec);
        next_ = number + 1;
    }
}

void PresentedFrameJudge::judge(std::uint64_t number, PresentedFrame frame, const std::string& stage) {
    judging_on_ = judging_on_ || stage == "introduction";
    if (judging_on_ && !judging_over_ && (stage == "results-closed" || stage.empty())) {
        judging_over_ = true;
        finish();
    }
    if (!judging_on_ || judging_over_) {
        return;
    }
    const bool with_name = std::find(scenes_.begin(), scenes_.end(), Scene::DecidedDisplay) != scenes_.end() &&
                           may_come_on(Scene::DecidedDisplay, stage);
    const bool card_due = stage == "result-held", plate = stage == "result-card" || card_due;
    const bool paused = stage == "pause-opens" || stage == "pause-resumed";
    const FrameContents c = frame_contents(frame, with_name ? font_ : nullptr, cast_,
                                           paused  ? PlateDue::never
                                           : plate ? PlateDue::expected
                                                   : PlateDue::if_card_shows);
    ++judged_;
    auto& [stage_judged, stage_failed] = per_stage_[stage];
    if (stage_judged++ == 0) {
        write_ppm(frame, results_ / ("frame_" + stage + ".ppm"));
    }
    // The scene this frame brings on: the first of those after the one on that it shows whole, in a
    // stage it may come in; a scene passed over never came on.
    std::optional<std::size_t> comes_on;
    std::vector<std::pair<Scene, std::string>> not_yet;
    for (std::size_t i = scene_ ? *scene_ + 1 : 0; i < scenes_.size() && !comes_on; ++i) {
        if (!may_come_on(scenes_[i], stage)) {
            continue;
        }
        const bool match = scenes_[i] == Scene::Match;
        const std::string lacks =
            scene_lacks(scenes_[i], c, {false, match && card_due, match && paused, &last_seen_, match && plate});
        if (lacks.empty()) {
            comes_on = i;
        } else {
            not_yet.emplace_back(scenes_[i], lacks);
        }
    }
    if (!comes_on) {
        // What the frame that came nearest to showing it lacked: the fewest parts, the latest.
        for (const auto& [scene, lacks] : not_yet) {
            const auto parts = [](const std::string& text) { return std::count(text.begin(), text.end(), ','); };
            const auto it = last_lacks_.find(scene);
            if (it == last_lacks_.end() || parts(lacks) <= parts(it->second.second)) {
                last_lacks_[scene] = {number, lacks};
            }
        }
    }
    const Scene on = scene_ ? scenes_[*scene_] : Scene::IntroductionRing;
    const bool in_match = scene_ && on == Scene::Match;
    const std::string lacks = scene_ && !comes_on ? scene_lacks(on, c,
                                                                {in_match && panels_seen_, in_match && card_due,
                                                                 in_match && paused, &last_seen_, in_match && plate})
                                                  : "";
    if (!log_.is_open()) {
        log_.open(results_ / "frames.csv");
        log_ << "capture,stage,scene,mat,player_shirt,player_lower,computer_shirt,computer_lower,clock,card,panels,"
                "backdrop,brightness,name,lacks\n";
    }
    const double pixels = static_cast<double>(std::max<std::size_t>(c.figures.pixels, 1));
    const char* judged_as = comes_on ? scene_name(scenes_[*comes_on]) : scene_ ? scene_name(on) : "(none yet)";
    log_ << number << ',' << stage << ',' << judged_as << ',' << share_text(c.mat) << ','
         << share_text(static_cast<double>(c.figures.player.shirt) / pixels) << ','
         << share_text(static_cast<double>(c.figures.player.lower) / pixels) << ','
         << share_text(static_cast<double>(c.figures.computer.shirt) / pixels) << ','
         << share_text(static_cast<double>(c.figures.computer.lower) / pixels) << ',' << share_text(c.clock) << ','
         << share_text(c.card) << ',' << (c.panels ? 1 : 0) << ',' << share_text(c.backdrop) << ','
         << share_text(c.brightness) << ',' << c.name << ",\"" << lacks << "\"\n";
    last_seen_.remember(c.figures, !paused && (plate || c.card >= least_card) ? &c.card_plate : nullptr);
    if (comes_on) {
        // The frames held since the last scene's last whole frame were the way into this one: the
        // match's first frames show its ring and both figures before its clock is drawn; the
        // camera's move to the decided participant's close shot, which leaves the other out, shows
        // the decided participant's figure all the way.
        if (scene_ && scenes_[*comes_on] == Scene::Match) {
            std::erase_if(held_, [](const Held& f) {
                return f.contents.mat >= least_mat && figures_lack(f.contents.figures).empty();
            });
        }
        if (scene_ && scenes_[*comes_on] == Scene::DecidedDisplay) {
            std::erase_if(held_, [](const Held& f) {
                const FiguresSeen& seen = f.contents.figures;
                FiguresDue shirt_only;
                shirt_only.bodies = false;
                return figure_lacks(seen.player, seen.computer, seen, true, shirt_only).empty();
            });
        }
        if (scene_) {
            excuse_cross_fade(on, scenes_[*comes_on]);
            fail_held("on the way from " + std::string(scene_name(on)) + " to " + scene_name(scenes_[*comes_on]));
        }
        held_.clear();
        for (std::size_t i = scene_ ? *scene_ + 1 : 0; i < *comes_on; ++i) {
            missed_.push_back(scenes_[i]);
        }
        scene_ = comes_on;
        scene_from_ = number;
        ++per_scene_[scene_name(scenes_[*scene_])];
        panels_seen_ = panels_seen_ || (scenes_[*scene_] == Scene::Match && c.panels);
        settled_backdrop_ = c.backdrop;
        if (scene_ == 0) {
            before_ = judged_ - 1;
        }
        return;
    }
    if (!scene_) {
        return; // before the first scene: the introduction's fade in
    }
    ++per_scene_[scene_name(on)];
    if (lacks.empty()) {
        // Whole again: the frames held since its last whole frame were a gap in the scene.
        excuse_cross_fade(on, on);
        fail_held("without the parts the frames of " + std::string(scene_name(on)) + " before and after it show");
        panels_seen_ = panels_seen_ || (on == Scene::Match && c.panels);
        settled_backdrop_ = std::min(settled_backdrop_, c.backdrop);
        return;
    }
    Held f{number, stage, lacks, c, std::nullopt};
    if (kept_pictures_ + held_.size() < kept_failures) {
        f.frame = std::move(frame);
    }
    held_.push_back(std::move(f));
}

void PresentedFrameJudge::excuse_cross_fade(Scene from, Scene to) {
    // A cut or a cross-fade of the introduction's views or the roster call's shots, a short run of
    // frames: the ring, and each participant of either view at least once (where a figure blends
    // with the view it fades from its parts are not whole).
    const bool near = introduction_view(from) || from == Scene::RosterCall;
    if (!near || !(introduction_view(to) || to == Scene::RosterCall) || held_.size() > cross_fade_frames) {
        return;
    }
    // Within one view of the introduction, only where it fades in: its first frames after it came
    // on (the roster call cross-fades from one shot of the two to the next).
    if (from == to && from != Scene::RosterCall &&
        (held_.empty() || held_.front().number > scene_from_ + cross_fade_frames)) {
        return;
    }
    // In each frame the participants both views show, over the run each of either view.
    const auto shows_player = [](Scene s) { return s == Scene::IntroductionBoth || s == Scene::RosterCall; };
    const auto shows_computer = [](Scene s) { return s != Scene::IntroductionRing; };
    const bool apron = introduction_view(from) && introduction_view(to);
    bool player_seen = !shows_player(from) && !shows_player(to),
         computer_seen = !shows_computer(from) && !shows_computer(to);
    for (const Held& f : held_) {
        const FrameContents& c = f.contents;
        if (c.mat < least_mat || (apron && c.apron < least_apron) || !figures_doubled(c.figures).empty() ||
            !cross_fade_lacks(c.figures, shows_player(from) && shows_player(to),
                              shows_computer(from) && shows_computer(to))
                 .empty()) {
            return;
        }
        player_seen = player_seen || cross_fade_lacks(c.figures, true, false).empty();
        computer_seen = computer_seen || cross_fade_lacks(c.figures, false, true).empty();
    }
    if (player_seen && computer_seen) {
        held_.clear();
    }
}

void PresentedFrameJudge::fail(const Held& frame, const std::string& why) {
    ++per_stage_[frame.stage].second;
    ++failed_;
    if (failures_.size() < kept_failures) {
        std::string where;
        if (frame.frame) {
            const fs::path kept = results_ / ("unfinished_" + std::to_string(frame.number) + ".ppm");
            write_ppm(*frame.frame, kept);
            ++kept_pictures_;
            where = ": " + kept.string();
        }
        failures_.push_back("presented frame " + std::to_string(frame.number) + " (stage " + frame.stage + ") is " +
                            why + where);
    }
}

void PresentedFrameJudge::fail_held(const std::string& why) {
    std::vector<Held> held = std::move(held_);
    held_.clear();
    for (const Held& f : held) {
        if (f.contents.backdrop < settled_backdrop_ + fade_backdrop) {
            fail(f, "without " + f.lacks + " (" + why + ")");
        }
    }
}

void PresentedFrameJudge::finish() {
    if (finished_) {
        return;
    }
    finished_ = true;
    if (scene_) {
        fail_held("the last of " + std::string(scene_name(scenes_[*scene_])) + "'s frames before the judging ended");
    }
    for (std::size_t i = scene_ ? *scene_ + 1 : 0; i < scenes_.size(); ++i) {
        missed_.push_back(scenes_[i]);
    }
}

std::string PresentedFrameJudge::problems() {
    finish();
    std::string text;
    const auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "; ") + line; };
    for (const Scene scene : missed_) {
        const auto it = last_lacks_.find(scene);
        add(std::string(scene_name(scene)) + " never came on whole" +
            (it != last_lacks_.end() ? " (the last frame of its stages, " + std::to_string(it->second.first) +
                                           ", lacked " + it->second.second + ")"
                                     : " (no frame of its stages was judged)"));
    }
    if (!unreadable_.empty()) {
        add(std::to_string(unreadable_.size()) + " captures of the judged stages were not whole pictures (the first: " +
            std::to_string(unreadable_.front()) + ")");
    }
    if (failed_ != 0) {
        add(std::to_string(failed_) + " of " + std::to_string(judged_) + " presented frames were not finished");
        for (const std::string& f : failures_) {
            add(f);
        }
    }
    return text;
}

std::string PresentedFrameJudge::summary() const {
    std::string text = "before the introduction came on: " + std::to_string(before_) + " frames\n";
    for (const auto& [scene, count] : per_scene_) {
        text += scene + ": " + std::to_string(count) + " frames\n";
    }
    for (const auto& [stage, counts] : per_stage_) {
        text +=
            stage + ": " + std::to_string(counts.first) + " frames, " + std::to_string(counts.second) + " unfinished\n";
    }
    return text;
}

} // namespace whole_program
