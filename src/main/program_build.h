// What the shipped program and its test build do differently. Each side is a source of its own:
// shipped_build.cpp is linked only into Tvn2Quorixiled, cartridge_build.cpp (with the test pad) only into
// Tvn2Quorixiled_cartridge, so the shipped program holds none of the test build's code.
#pragma once

#include "guestos/callbacks.h"
#include "quorix/game_registry.h"

// The program id, which names the data folder and the log file.
const char* program_id();

// The game to register: the supported ROM; in the test build the synthetic cartridge (or the
// mutated image of it that JTN_AUTOBOOT names).
quorix::GameEntry registered_game();

// Tells the renderer of graphics microcode it would not know: the synthetic cartridge's in the
// test build, nothing in the shipped program. Before the runtime starts.
void register_build_microcode();

// Sets the test build's pause of the display-loss shutdown (JTN_DISPLAY_LOSS_PAUSE); nothing in the
// shipped program. Before the runtime starts.
void install_build_shutdown_pause();

// Puts the test build's input aid (the test pad) before the frame loop's
// update in `graphics`; leaves it as it is in the shipped program.
void install_build_input(GraphicsCallbackTable& graphics);
