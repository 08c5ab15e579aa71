// The test build's pad (JTN_TEST_PAD=<command file>): one SDL virtual joystick that the program meets
// as a player's pad, driven from outside the process by lines of a command file or named pipe.
//
// The joystick is a plain one (no type of its own) whose GUID the pad's mapping line names, added to
// SDL's controller mappings before it is attached: SDL then sends its device-added event and the
// input layer opens it, gives it its input profile and assigns it to a player, as for a real pad.
// The commands only move the joystick's buttons and axes; the game sees them through the player's
// bindings.
//
// Commands, one a line ('#' starts a comment; blank lines, spaces and tabs around words are free):
//   down <button>          holds a button: a b x y back guide start leftstick rightstick
//                          leftshoulder rightshoulder dpup dpdown dpleft dpright
//   up <button>            lets it go
//   axis <axis> <value>    sets an axis: leftx lefty rightx righty (-32768..32767), lefttrigger
//                          righttrigger (0..32767)
//   wait <ticks>           the lines after it wait until the game has run <ticks> more VI ticks
//                          (1..36000)
// A line that is none of these, or longer than max_test_pad_line bytes, is reported on stderr with
// its number and ignored.
//
// Sections: the commands and their parsing; the script (lines in, commands due out); the pad.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pad's command file (JTN_TEST_PAD): none when the variable is unset or empty.
std::optional<std::filesystem::path> test_pad_command_file(const char* value);

// --- The commands ---------------------------------------------------------------------------------

inline constexpr std::size_t max_test_pad_line = 200;
inline constexpr std::uint32_t max_test_pad_wait = 36000; // ten minutes of game time

struct TestPadCommand {
    enum class Kind { Down, Up, Axis, Wait };
    Kind kind = Kind::Down;
    int index = 0;          // SDL game-controller button or axis number (the joystick's own)
    std::int32_t value = 0; // Axis: the position; Wait: the ticks
    bool operator==(const TestPadCommand&) const = default;
};

// A parsed line: a command, nothing (blank or comment), or why it is refused.
struct TestPadLine {
    std::optional<TestPadCommand> command;
    std::string error; // non-empty: refused
};
TestPadLine parse_test_pad_line(std::string_view line);

// The mapping line that makes the pad's joystick a game controller: its GUID (without the name's
// checksum, so any name matches), "Quorix Test Pad", and every button and axis at the joystick's
// number of the same SDL name (the triggers on the positive half of their axes).
extern const char* const test_pad_mapping;
inline constexpr std::uint16_t test_pad_vendor = 0x1209;
inline constexpr std::uint16_t test_pad_product = 0x0001;
inline constexpr int test_pad_buttons = 15;
inline constexpr int test_pad_axes = 6;

// --- The script -----------------------------------------------------------------------------------

// Bytes of the command source in, the commands due at a tick out. Refused lines are kept as
// messages for the caller to print. Not thread-safe; the pad's owner calls it.
class TestPadScript {
public:
    // Appends bytes read from the source; whole lines are parsed and queued.
    void feed(std::string_view bytes);
    // The commands due at game tick `tick`, in order: those before the first wait that has not run
    // out. A wait starts counting at the first call that reaches it.
    std::vector<TestPadCommand> due(std::uint64_t tick);
    // Messages about refused lines since the last call ("line 3 ignored (unknown command): ...").
    std::vector<std::string> take_messages();

private:
    void line_done(std::string_view line);

    std::deque<TestPadCommand> queued_;
    std::optional<std::uint64_t> wait_until_;
    std::string partial_;
    bool overlong_ = false; // the line being read passed max_test_pad_line: drop it to its end
    std::size_t line_number_ = 0;
    std::vector<std::string> messages_;
};

// --- The pad --------------------------------------------------------------------------------------

// Adds the mapping, attaches and opens the joystick and opens the command source (reported on stderr
// when it cannot be opened; the pad stays attached, unmoved). Main thread, after SDL's joystick and
// game-controller subsystems have started; calls after the first do nothing.
void attach_test_pad(const std::filesystem::path& commands);

// Reads what the source has, prints refused lines and moves the joystick by the commands due at the
// game's current VI tick; nothing before attach_test_pad. Main thread, before the event pump.
void step_test_pad();
