// The judge of every presented frame of a player's match and its result display (see
// present_frames.h).
#include "present_frames.h"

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

// The stages whose frames are judged: the match running to its decision, the result card coming,
// the result display left up. The press that closes it ("results-closed") starts the fade to the
// results screen.
const std::set<std::string> judged_stages = {"match-decided", "result-card", "result-held"};

// The least a frame shows of each part (shares of the pixels sampled). The figures stand about a
// tenth of the screen's height tall in the match's camera, the mat fills the ring's middle, the
// clock's two digit pairs sit in the bottom band, the card's first line in the upper middle.
constexpr double least_mat = 0.02;
constexpr double least_figure = 0.0008;
constexpr double least_clock = 0.002;
constexpr double least_card = 0.005;
// The bottom band of the frame that holds the clock, and the upper middle that holds the result
// card's first line (shares of the frame's height and width).
constexpr double clock_band = 0.16;
constexpr double card_left = 0.25, card_right = 0.75, card_top = 0.1, card_bottom = 0.35;
// Second lines a press waits after its screen came on.
constexpr unsigned rest_lines_outside_lockstep = 3;
// Frames kept as pictures: the first failures (and the first frame of each judged stage).
constexpr std::size_t kept_failures = 6;

std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v; // the file is little-endian, as this host
}

std::int32_t s32_at(const std::string& bytes, std::size_t at) {
    return static_cast<std::int32_t>(u32_at(bytes, at));
}

// Hue in degrees (0 to 360) and saturation (0 to 1) of a pixel; saturation 0 for a dark or grey one.
std::pair<float, float> hue_saturation(std::uint32_t rgb) {
    const float r = static_cast<float>((rgb >> 16) & 0xFF), g = static_cast<float>((rgb >> 8) & 0xFF),
                b = static_cast<float>(rgb & 0xFF);
    const float hi = std::max({r, g, b}), lo = std::min({r, g, b});
    if (hi < 40.0f || hi == lo) {
        return {0.0f, 0.0f};
    }
    const float d = hi - lo;
    float h = 0.0f;
    if (hi == r) {
        h = 60.0f * ((g - b) / d);
    } else if (hi == g) {
        h = 60.0f * ((b - r) / d + 2.0f);
    } else {
        h = 60.0f * ((r - g) / d + 4.0f);
    }
    if (h < 0.0f) {
        h += 360.0f;
    }
    return {h, d / hi};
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
    char text[16];
    std::snprintf(text, sizeof text, "%.4f", share);
    return text;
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

FrameContents frame_contents(const PresentedFrame& frame) {
    FrameContents c;
    std::size_t samples = 0, band_samples = 0, card_samples = 0;
    const int band_top = static_cast<int>(frame.height * (1.0 - clock_band));
    const int card_x0 = static_cast<int>(frame.width * card_left), card_x1 = static_cast<int>(frame.width * card_right);
    const int card_y0 = static_cast<int>(frame.height * card_top),
              card_y1 = static_cast<int>(frame.height * card_bottom);
    for (int y = 0; y < frame.height; y += 2) {
        for (int x = 0; x < frame.width; x += 2) {
            const std::uint32_t p = frame.rgb[static_cast<std::size_t>(y) * frame.width + x];
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const auto [h, sat] = hue_saturation(p);
            ++samples;
            if (sat >= 0.35f && h >= 200.0f && h <= 250.0f) {
                c.mat += 1;
            } else if (sat >= 0.5f && h >= 12.0f && h <= 38.0f) {
                c.player += 1;
            } else if (sat >= 0.45f && h >= 100.0f && h <= 160.0f) {
                c.computer += 1;
            }
            if (y >= band_top) {
                ++band_samples;
                c.clock += std::min({r, g, b}) >= 170 ? 1 : 0;
            }
            if (y >= card_y0 && y < card_y1 && x >= card_x0 && x < card_x1) {
                ++card_samples;
                c.card += sat >= 0.45f && h >= 44.0f && h <= 70.0f ? 1 : 0;
            }
        }
    }
    const auto share = [](double& count, std::size_t of) { count = of != 0 ? count / of : 0.0; };
    share(c.mat, samples);
    share(c.player, samples);
    share(c.computer, samples);
    share(c.clock, band_samples);
    share(c.card, card_samples);
    return c;
}

FrameParts frame_parts(const FrameContents& c) {
    return {c.mat >= least_mat, c.player >= least_figure || c.computer >= least_figure, c.clock >= least_clock,
            c.card >= least_card};
}

namespace {

// The parts named for which `wanted` holds, as a list.
template <typename Wanted> std::string part_list(Wanted wanted) {
    std::string text;
    const auto add = [&text](bool lacking, const char* what) {
        if (lacking) {
            text += (text.empty() ? "" : ", ") + std::string(what);
        }
    };
    add(wanted(&FrameParts::mat), "the ring's mat");
    add(wanted(&FrameParts::figures), "the figures");
    add(wanted(&FrameParts::clock), "the clock");
    add(wanted(&FrameParts::card), "the result card");
    return text;
}

} // namespace

std::string flickered_parts(const FrameParts& before, const FrameParts& frame, const FrameParts& after) {
    return part_list([&](bool FrameParts::*part) { return !(frame.*part) && before.*part && after.*part; });
}

std::string result_display_lacks(const FrameParts& frame) {
    return part_list([&](bool FrameParts::*part) { return part != &FrameParts::figures && !(frame.*part); });
}

std::vector<PlayerStage> present_frame_stages() {
    std::vector<PlayerStage> all = player_match_stages();
    std::vector<PlayerStage> stages;
    const auto take = [&](const std::string& name) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const PlayerStage& s) { return s.name == name; });
        if (it != all.end()) {
            stages.push_back(*it);
        }
    };
    for (const PlayerStage& s : all) {
        stages.push_back(s);
        // Outside lock-step a slow host draws fewer of the game's frames a second: a menu screen
        // that slides in takes seconds, and a press made while it does is not taken. Each press
        // waits three second lines after its screen came on, as a person waits for it to settle.
        if (!stages.back().sequence.empty()) {
            stages.back().rest_lines = std::max(stages.back().rest_lines, rest_lines_outside_lockstep);
        }
        if (s.name == "match-starts") {
            break;
        }
    }
    take("match-decided");
    take("result-card");
    // The result display stays up until a button: five seconds of its frames.
    PlayerStage held;
    held.name = "result-held";
    held.reached = [](const Second& now, const Second& start, const PlayerObservations&) {
        return now.vi >= start.vi + 300;
    };
    held.budget_vi = 1200;
    stages.push_back(held);
    take("results-closed");
    return stages;
}

PresentedFrameJudge::PresentedFrameJudge(fs::path folder) : folder_(std::move(folder)) {}

PresentedFrameJudge::~PresentedFrameJudge() {
    // The captures after the last take: the program writes them until it ends.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
        if (capture_number(entry.path())) {
            fs::remove(entry.path(), ec);
        }
    }
}

void PresentedFrameJudge::take(const std::string& stage) {
    std::vector<std::pair<std::uint64_t, fs::path>> captures;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder_, ec)) {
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
        } else if (judged_stages.count(stage) != 0 && !judging_over_) {
            // The program writes its captures one after the other: one with a later capture beside
            // it was left short or is not a picture.
            unreadable_.push_back(number);
        }
        fs::remove(path, ec);
        next_ = number + 1;
    }
}

void PresentedFrameJudge::judge(std::uint64_t number, PresentedFrame frame, const std::string& stage) {
    if (judged_stages.count(stage) == 0) {
        judging_over_ = judging_over_ || match_on_;
        return;
    }
    if (judging_over_) {
        return;
    }
    const FrameContents c = frame_contents(frame);
    const FrameParts parts = frame_parts(c);
    if (!log_.is_open()) {
        log_.open(folder_ / "frames.csv");
        log_ << "capture,stage,mat,player,computer,clock,card\n";
    }
    log_ << number << ',' << stage << ',' << share_text(c.mat) << ',' << share_text(c.player) << ','
         << share_text(c.computer) << ',' << share_text(c.clock) << ',' << share_text(c.card) << '\n';
    if (!match_on_) {
        if (!(parts.mat && parts.figures && parts.clock)) {
            ++before_match_;
            return;
        }
        match_on_ = true;
    }
    Taken taken{number, stage, parts, std::move(frame)};
    auto& [stage_judged, stage_failed] = per_stage_[stage];
    if (stage_judged++ == 0) {
        write_ppm(taken.frame, folder_ / ("frame_" + stage + ".ppm"));
    }
    ++judged_;
    if (stage == "result-held") {
        if (const std::string lacks = result_display_lacks(parts); !lacks.empty()) {
            fail(taken, "a frame of the result display without " + lacks);
        }
    }
    if (before_ && middle_) {
        if (const std::string lost = flickered_parts(before_->parts, middle_->parts, parts); !lost.empty()) {
            fail(*middle_, "without " + lost + ", which the frames before and after it show");
        }
    }
    before_ = std::move(middle_);
    middle_ = std::move(taken);
}

void PresentedFrameJudge::fail(const Taken& frame, const std::string& why) {
    ++per_stage_[frame.stage].second;
    ++failed_;
    if (failures_.size() < kept_failures) {
        const fs::path kept = folder_ / ("unfinished_" + std::to_string(frame.number) + ".ppm");
        write_ppm(frame.frame, kept);
        failures_.push_back("presented frame " + std::to_string(frame.number) + " (stage " + frame.stage + ") is " +
                            why + ": " + kept.string());
    }
}

std::string PresentedFrameJudge::problems() const {
    std::string text;
    const auto add = [&text](const std::string& line) { text += (text.empty() ? "" : "; ") + line; };
    if (!match_on_) {
        add("no presented frame of the match showed the ring's mat, a figure and the clock (" +
            std::to_string(before_match_) + " frames looked at)");
    }
    if (!unreadable_.empty()) {
        add(std::to_string(unreadable_.size()) +
            " captures of the match were not whole pictures (the first: " + std::to_string(unreadable_.front()) + ")");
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
    std::string text = "before the match came on: " + std::to_string(before_match_) + " frames\n";
    for (const auto& [stage, counts] : per_stage_) {
        text +=
            stage + ": " + std::to_string(counts.first) + " frames, " + std::to_string(counts.second) + " unfinished\n";
    }
    return text;
}

} // namespace whole_program
