// Starting a helper program without a shell: the arguments reach it exactly as given.
#pragma once

#include <string>
#include <vector>

namespace quorixui::mods_menu {

// Starts argv[0] (looked up on PATH) with `argv` as its argument vector, no signal blocked and every
// signal at its default action, whatever the caller blocks or ignores. Returns the child's process
// id, or -1 when `argv` is empty or the program could not be started. The caller reaps the child.
int spawn_without_shell(const std::vector<std::string>& argv);

// Reaps `pid` on a detached thread, so that a finished helper leaves no zombie.
void reap_in_background(int pid);

} // namespace quorixui::mods_menu
