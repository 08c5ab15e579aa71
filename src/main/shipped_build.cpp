// The shipped program's side of program_build.h: the supported ROM, no test aids.
#include "program_build.h"

#include "tvn2/registration.h"

const char* program_id() {
    return "Tvn2Quorixiled";
}

quorix::GameEntry registered_game() {
    return tvn2::game_entry();
}

void register_build_microcode() {}

void install_build_shutdown_pause() {}

void install_build_input(GraphicsCallbackTable&) {}
