// The test build's pad: its commands, the script that hands them out and the SDL joystick they move.
#include "test_pad.h"

#include "guestos/guest_clock.h"
#include "platform/polled_reader.h"

#include <SDL.h>

#include <array>
#include <charconv>
#include <cstdio>

namespace {

// A name's position is the button number passed to SDL and the b number in test_pad_mapping:
// "dpup" is 11 here and b11 there. Reordering one without the other makes a command press the
// wrong button. The list must fill the array, since a missing name would be a null pointer that
// index_of compares with.
constexpr std::array<const char*, test_pad_buttons> button_names = {"a",
                                                                    "b",
                                                                    "x",
                                                                    "y",
                                                                    "back",
                                                                    "guide",
                                                                    "start",
                                                                    "leftstick",
                                                                    "rightstick",
                                                                    "leftshoulder",
                                                                    "rightshoulder",
                                                                    "dpup",
                                                                    "dpdown",
                                                                    "dpleft",
                                                                    "dpright"};
// Positions are the a numbers of test_pad_mapping, with the sticks first and the two triggers
// last.
constexpr std::array<const char*, test_pad_axes> axis_names = {"leftx",  "lefty",       "rightx",
                                                               "righty", "lefttrigger", "righttrigger"};
// Axes from this index on are triggers, which take no negative values; the mapping uses only their
// positive half (+a4, +a5).
constexpr int first_trigger = 4;

// Splits at runs of spaces and tabs. The words are views into the caller's line, so they are valid
// only as long as its bytes are.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
            ++at;
        }
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') {
            ++at;
        }
        // Blanks at the end of the line leave an empty span here, which must not count as a word,
        // or "down a " would be refused for having three.
        if (at > start) {
            words.push_back(line.substr(start, at - start));
        }
    }
    return words;
}

// Matches the exact name, case included; -1 when there is none.
template <std::size_t N> int index_of(const std::array<const char*, N>& names, std::string_view word) {
    for (std::size_t i = 0; i < N; ++i) {
        if (word == names[i]) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A whole decimal number in [low, high], or none.
std::optional<std::int32_t> number_in(std::string_view word, std::int32_t low, std::int32_t high) {
    // Parsed in 64 bits, so that a value such as 3000000000 is still read and then refused by the
    // range test, and the cast below cannot lose anything. Requiring the parse to reach the end
    // refuses "12x"; an empty word or a leading plus sign fails in from_chars.
    std::int64_t n = 0;
    const char* end = word.data() + word.size();
    const auto [at, ec] = std::from_chars(word.data(), end, n);
    if (ec != std::errc() || at != end || n < low || n > high) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(n);
}

TestPadLine refused(std::string why) {
    return TestPadLine{std::nullopt, std::move(why)};
}

// The line as a message shows it: control bytes and bytes past ASCII as '?'.
std::string shown(std::string_view line) {
    // Cut to 60 bytes so that a long or binary line cannot flood the message; the dots tell that
    // it was cut.
    std::string out(line.substr(0, 60));
    for (char& c : out) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
            c = '?';
        }
    }
    return line.size() > 60 ? out + "..." : out;
}

} // namespace

std::optional<std::filesystem::path> test_pad_command_file(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::filesystem::path(value);
}

// The first field is the joystick GUID by which SDL finds the mapping for a device. If it does not
// match the GUID of the attached pad, SDL does not take the pad for a game controller through this
// line; attach_test_pad prints both facts.
const char* const test_pad_mapping =
    "ff000000091200000100000000007600,Quorix Test Pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,"
    "leftstick:b7,rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
    "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:+a4,righttrigger:+a5,";

// Has three outcomes: a command, an error text, or neither for a line that is blank or only a
// comment. The comment is cut first, so "down a # jump" reads as "down a".
TestPadLine parse_test_pad_line(std::string_view line) {
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    const std::vector<std::string_view> w = words_of(line);
    if (w.empty()) {
        return {};
    }
    using Kind = TestPadCommand::Kind;
    if (w[0] == "down" || w[0] == "up") {
        if (w.size() != 2) {
            return refused("\"" + std::string(w[0]) + "\" takes one button");
        }
        const int button = index_of(button_names, w[1]);
        if (button < 0) {
            return refused("no button named \"" + shown(w[1]) + "\"");
        }
        return {TestPadCommand{w[0] == "down" ? Kind::Down : Kind::Up, button, 0}, {}};
    }
    if (w[0] == "axis") {
        if (w.size() != 3) {
            return refused("\"axis\" takes an axis and a value");
        }
        const int axis = index_of(axis_names, w[1]);
        if (axis < 0) {
            return refused("no axis named \"" + shown(w[1]) + "\"");
        }
        // So "axis leftx -32768" is accepted and "axis lefttrigger -1" is refused.
        const std::int32_t low = axis >= first_trigger ? 0 : -32768;
        const std::optional<std::int32_t> value = number_in(w[2], low, 32767);
        if (!value) {
            return refused("the value of " + std::string(axis_names[static_cast<std::size_t>(axis)]) +
                           " must be a whole number from " + std::to_string(low) + " to 32767");
        }
        return {TestPadCommand{Kind::Axis, axis, *value}, {}};
    }
    if (w[0] == "wait") {
        // A wait of 0 is refused, which lets due rely on a new wait always ending at a later tick.
        const std::optional<std::int32_t> ticks =
            w.size() == 2 ? number_in(w[1], 1, static_cast<std::int32_t>(max_test_pad_wait)) : std::nullopt;
        if (!ticks) {
            return refused("\"wait\" takes a whole number of ticks from 1 to " + std::to_string(max_test_pad_wait));
        }
        return {TestPadCommand{Kind::Wait, 0, *ticks}, {}};
    }
    return refused("unknown command \"" + shown(w[0]) + "\"");
}

// The bytes may be cut anywhere: "dow" in one call and "n a\n" in the next make one line, held in
// partial_ between them. A last line without its newline is not run until the newline comes.
void TestPadScript::feed(std::string_view bytes) {
    for (const char c : bytes) {
        if (c == '\n') {
            // This path does not go through line_done, so it counts the line itself to keep later
            // line numbers right.
            if (overlong_) {
                ++line_number_;
                messages_.push_back("line " + std::to_string(line_number_) + " ignored (longer than " +
                                    std::to_string(max_test_pad_line) + " bytes): " + shown(partial_));
            } else {
                line_done(partial_);
            }
            partial_.clear();
            overlong_ = false;
        } else if (!overlong_) {
            partial_.push_back(c);
            // A line of exactly max_test_pad_line bytes still passes. One byte more marks it, and
            // the rest is dropped up to the newline, so partial_ stays bounded however long the
            // line is.
            if (partial_.size() > max_test_pad_line) {
                overlong_ = true;
            }
        }
    }
}

// Blank and comment lines are counted too, so the number in a message is the line's place in the
// source.
void TestPadScript::line_done(std::string_view line) {
    ++line_number_;
    // Lines may end in CR LF. A CR left in place would join the last word, and "a" would no longer
    // match its button.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    const TestPadLine parsed = parse_test_pad_line(line);
    if (!parsed.error.empty()) {
        messages_.push_back("line " + std::to_string(line_number_) + " ignored (" + parsed.error + "): " + shown(line));
    } else if (parsed.command) {
        queued_.push_back(*parsed.command);
    }
}

// Hands out commands in order up to the first wait that has not ended. With "down a", "wait 3",
// "up a" queued at tick 100, this call returns the press and waits until 103; the first call at
// tick 103 or later returns the release. Without a wait between them, both come out of one call.
std::vector<TestPadCommand> TestPadScript::due(std::uint64_t tick) {
    std::vector<TestPadCommand> out;
    for (;;) {
        if (wait_until_) {
            if (tick < *wait_until_) {
                break;
            }
            wait_until_.reset();
        }
        if (queued_.empty()) {
            break;
        }
        const TestPadCommand c = queued_.front();
        queued_.pop_front();
        if (c.kind == TestPadCommand::Kind::Wait) {
            // Counted from the tick of this call, not from the end of the wait before. If a wait
            // due at 103 is only seen ended at 105, a following "wait 3" ends at 108.
            wait_until_ = tick + static_cast<std::uint64_t>(c.value);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> TestPadScript::take_messages() {
    std::vector<std::string> out;
    // The swap leaves messages_ empty, so each message is handed out once.
    out.swap(messages_);
    return out;
}

namespace {

struct TestPad {
    bool attached = false;
    SDL_Joystick* joystick = nullptr;
    platform::PolledReader source; // the command source, read without blocking
    TestPadScript script;
};

// The one pad that attach_test_pad and step_test_pad share, made on first use.
TestPad& test_pad() {
    static TestPad pad;
    return pad;
}

// The game's VI ticks: those posted in lock-step mode, else the guest time in sixtieths of a second.
std::uint64_t game_tick() {
    if (guestos::lockstep_mode()) {
        return guestos::lockstep_ticks();
    }
    const std::int64_t ns = guestos::time_since_start();
    // Multiplying before dividing keeps the fraction of a second: 500000000 ns gives tick 30. The
    // product fits in 64 bits for more than nine years of guest time. A time before the start
    // counts as tick 0.
    return ns <= 0 ? 0 : static_cast<std::uint64_t>(ns) * 60u / 1000000000u;
}

} // namespace

// The mapping is added before the joystick, so that SDL already knows it when the device appears.
// Each failure is printed and the rest still goes on.
void attach_test_pad(const std::filesystem::path& commands) {
    TestPad& pad = test_pad();
    if (pad.attached) {
        return;
    }
    // Set before the steps that can fail, so a failed attach is not tried again by a later call.
    pad.attached = true;
    if (SDL_GameControllerAddMapping(test_pad_mapping) < 0) {
        std::fprintf(stderr, "[jtn] test pad: the mapping was refused: %s\n", SDL_GetError());
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = test_pad_axes;
    desc.nbuttons = test_pad_buttons;
    desc.vendor_id = test_pad_vendor;
    desc.product_id = test_pad_product;
    desc.name = "Quorix Test Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    pad.joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
    if (pad.joystick == nullptr) {
        std::fprintf(stderr, "[jtn] test pad: the joystick could not be attached: %s\n", SDL_GetError());
    } else {
        // Room for the GUID's 32 hexadecimal digits and the terminator.
        char guid[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad.joystick), guid, sizeof guid);
        std::fprintf(stderr, "[jtn] test pad attached: device %d, GUID %s, %s\n", device, guid,
                     SDL_IsGameController(device) ? "a game controller" : "not a game controller");
    }
    std::string problem;
    pad.source = platform::PolledReader::open(commands, &problem);
    if (!pad.source.is_open()) {
        std::fprintf(stderr, "[jtn] test pad: the command file %s cannot be opened: %s\n", commands.string().c_str(),
                     problem.c_str());
    }
}

// Feeds the script, prints what it refused, then moves the pad by the commands that are due. Does
// nothing until attach_test_pad has run.
void step_test_pad() {
    TestPad& pad = test_pad();
    if (!pad.attached) {
        return;
    }
    // At most 64 KiB a frame, so that a huge source cannot stall the frame loop.
    pad.script.feed(pad.source.read_available(64 * 1024));
    for (const std::string& message : pad.script.take_messages()) {
        std::fprintf(stderr, "[jtn] test pad: %s\n", message.c_str());
    }
    // Comes after the messages, so mistakes in the commands are still told when no joystick could
    // be attached.
    if (pad.joystick == nullptr) {
        return;
    }
    // Read once, so that all commands of this step are timed and logged with the same tick.
    const std::uint64_t tick = game_tick();
    for (const TestPadCommand& c : pad.script.due(tick)) {
        // In range for the name tables, because the parser takes the index from them.
        const auto at = static_cast<std::size_t>(c.index);
        switch (c.kind) {
        case TestPadCommand::Kind::Down:
        case TestPadCommand::Kind::Up: {
            const bool down = c.kind == TestPadCommand::Kind::Down;
            // SDL keeps the new state of a virtual joystick until its next joystick update, and
            // only then do readers see it.
            SDL_JoystickSetVirtualButton(pad.joystick, c.index, down ? 1 : 0);
            std::fprintf(stderr, "[jtn] test pad: %s %s at tick %llu\n", down ? "down" : "up", button_names[at],
                         static_cast<unsigned long long>(tick));
            break;
        }
        case TestPadCommand::Kind::Axis:
            SDL_JoystickSetVirtualAxis(pad.joystick, c.index, static_cast<Sint16>(c.value));
            std::fprintf(stderr, "[jtn] test pad: axis %s %d at tick %llu\n", axis_names[at], static_cast<int>(c.value),
                         static_cast<unsigned long long>(tick));
            break;
        // The script keeps waits to itself in due, so none arrives here; the case only completes
        // the switch.
        case TestPadCommand::Kind::Wait: break;
        }
    }
}
