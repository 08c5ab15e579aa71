// Stands in for the game's boot code until its translation is added: entering the game ends
// the program with a clear message instead of running nothing.
#include "tvn2/section_table.h"

#include "guestos/errors.h"

void func_80000400(std::uint8_t* /*rdram*/, GuestContext* /*ctx*/) {
    guestos::error_message_box("The game's boot code is not part of this build yet.");
    GUESTOS_FATAL_EXIT(1);
}
