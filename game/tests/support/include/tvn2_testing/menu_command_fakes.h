// The fake table of the routines the menus' command dispatcher reaches through the function lookup
// beyond those of menu_fakes.h: the shell's save and message routines (section 2, another
// overlay; the two stored-set-up checks answer 0, none stored, unless scripted; the Controller Pak
// check, reads and writes put their scripted status, 0 unless scripted, into the status word
// 0x80115EC8 too) and the command
// steps of the menu's other parts (those that answer a result code answer -1 unless scripted).
// Installed on top of menu_fake_table() by the tests that run commands.
#pragma once

#include "tvn2_testing/fake_table.h"

#include <span>

namespace tvn2_testing {

// Every fake, in ascending vram.
std::span<const FakeRow> menu_command_fake_table();

} // namespace tvn2_testing
