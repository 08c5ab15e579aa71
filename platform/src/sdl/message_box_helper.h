// What the message boxes and the helper program that draws them on Linux agree on: the helper's
// file name beside the program, its arguments and its exit statuses.
#pragma once

#include <chrono>

namespace platform::detail::box_helper {

// The helper program, in the folder of the program that shows the box. Its arguments: the title,
// the text and the id of the process that started it.
inline constexpr char file_name[] = "quorix_message_box";

// How the helper ends. `failed` writes the reason to standard output first.
enum Status : int {
    closed = 0,     // the player closed the box
    failed = 1,     // no box could be shown
    unanswered = 2, // it was shown, and ended without an answer (the process SDL drew it in ended)
    orphaned = 3,   // the thread that started it had ended before the helper began
    usage = 4,      // not started with a title, a text and the program's id
};

// Longer than SDL takes to find that it cannot show a box: a box call that fails after it has
// been up this long was on the screen until its process ended.
inline constexpr auto answered_box_time = std::chrono::seconds(1);

} // namespace platform::detail::box_helper
