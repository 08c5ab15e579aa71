// The guest memory a fuzz program runs the game's routines in: the RDRAM reservation, made once
// per program. Without it nothing can run, so a failure ends the program naming the target.
#pragma once

#include "guestos/guest_memory.h"

#include <cstdio>
#include <cstdlib>

namespace tvn2_fuzz {

inline guestos::RdramRegion reserve_rdram(const char* target) {
    guestos::RdramRegion made = guestos::RdramRegion::reserve();
    if (!made.valid()) {
        std::fprintf(stderr, "%s: cannot reserve the RDRAM region\n", target);
        std::abort();
    }
    return made;
}

} // namespace tvn2_fuzz
