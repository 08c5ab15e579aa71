// The runtime's diagnostic switches (environment variables), each read once through
// platform::switch_set. docs/ARCHITECTURE.md repeats this list in its table of switches.
#pragma once

#include "platform/switches.h"

namespace guestos::switches {

// Defines the switches as compile-time constants, each pairing an environment variable's name with
// a description of its effect. Code that wants a switch passes the constant to the platform layer
// instead of spelling the name again, and the inline definitions let several sources include them
// without duplicates.
inline constexpr platform::Switch lockstep{
    "JTN_LOCKSTEP", "runs the game in lock-step: each VI tick waits until the game has settled after the one before",
    "both"};
inline constexpr platform::Switch trace{
    "JTN_TRACE", "prints the audio interface and SP task calls and the game's message queue traffic to stderr", "both"};
inline constexpr platform::Switch block_log{"JTN_BLOCK_LOG",
                                            "prints each wait of a guest thread on a message queue to stderr", "both"};
inline constexpr platform::Switch present_luminance{
    "JTN_PRESENT_LUM", "writes the timing of display lists, screen updates, swaps and VI states to jtn_*_log.csv files",
    "both"};
inline constexpr platform::Switch scheduler_log{"JTN_SCHED_LOG",
                                                "prints the run queue at every 512th thread switch to stderr", "both"};
inline constexpr platform::Switch health_log{
    "JTN_HEALTH_LOG", "prints the runtime's message queue health to stderr once a second", "both"};
// Tested by value, not mere presence: the first character must be 1, so setting it to 0 leaves the
// log off.
inline constexpr platform::Switch input_log{
    "JTN_INPUT_LOG", "1: prints each controller's buttons and stick to stderr, at most twice a second", "both"};
inline constexpr platform::Switch vi_log{
    "JTN_VI_LOG", "prints the VI thread's state every 60 ticks and the frame buffer's origin changes to stderr",
    "both"};
// Compares 12 words per block before and after a task, so a word that is changed and then restored
// goes unreported.
inline constexpr platform::Switch task_watch{
    "JTN2K_TASKWATCH", "prints the words of two blocks of the game's memory that each SP task changes", "both"};
inline constexpr platform::Switch memory_watch{
    "JTN2K_SPRAYWATCH", "prints the writes into two blocks of the game's memory, checked at each thread switch",
    "both"};

} // namespace guestos::switches
