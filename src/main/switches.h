// The program's diagnostic switches (environment variables), each read through
// platform::switch_value. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace entry_switches {

// The third string tells which builds have the switch: "both", or "test build" alone. A default
// named in a description is only text here; the code that reads the variable applies it, so change
// the two together.
inline constexpr platform::Switch autoboot{
    "JTN_AUTOBOOT", "checks this ROM file and starts the game on it without the launcher (empty or 1: tvn2.z64)",
    "both"};
inline constexpr platform::Switch game_report{
    "JTN_GAME_REPORT",
    "writes the game's progress to this file: its words every 60 VI ticks, a digest per graphics task", "both"};
inline constexpr platform::Switch audio_log{
    "JTN_AUDIO_LOG", "prints the audio output's queue level, underruns and peak to stderr once a second", "both"};
inline constexpr platform::Switch renderdoc_delay{
    "JTN_RDC_T", "seconds before the RenderDoc capture when RenderDoc is loaded (default 8)", "both"};
inline constexpr platform::Switch stack_sample{
    "JTN_SAMPLE", "prints a stack sample of every thread once, after this many seconds (at least 2, default 4)",
    "both"};
inline constexpr platform::Switch write_watch{
    "JTN2K_WRITEWATCH", "watches the guest word at this hexadecimal address with hardware breakpoints", "both"};
// Has a meaning only beside JTN2K_WRITEWATCH, whose hits it counts.
inline constexpr platform::Switch write_watch_backtraces{
    "JTN2K_WW_BT", "backtraces this many hits of the write watch (default 12)", "both"};
// An empty value counts as unset: test_pad_command_file returns no path for it.
inline constexpr platform::Switch test_pad{
    "JTN_TEST_PAD", "attaches the test pad, moved by the commands of this file or named pipe", "test build"};
// The point it holds is the one DisplayLossPause describes, between the quit request and the
// saves. The one second more gives main's return time to collide with the saves, if nothing held
// it back.
inline constexpr platform::Switch display_loss_pause{
    "JTN_DISPLAY_LOSS_PAUSE",
    "holds the display-loss shutdown before its saves until main is about to return and a second more (at most this "
    "many seconds, 1 to 9); the main loop's update runs every 250 ms, and not once the quit is requested",
    "test build"};
// These pads press on a timer and take no commands, unlike the one of JTN_TEST_PAD.
inline constexpr platform::Switch virtual_pads{
    "JTN_VPADS", "attaches this many virtual pads (up to 4), each pressing a button on a timer", "both"};

} // namespace entry_switches
