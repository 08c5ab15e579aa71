// Program entry. The runtime start-up is not built yet: the program says so and ends.
#include "crash_handlers.h"
#include "guestos/guest_memory.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::fprintf(stderr, "[jtn] main start\n");
    install_crash_handlers();
    guestos::RdramRegion rdram = guestos::RdramRegion::reserve();
    if (!rdram.valid()) {
        std::fprintf(stderr, "Failed to reserve guest memory\n");
        return 1;
    }
    std::printf("Torvane 2: Quorixiled 0.1.0\n"
                "The runtime start-up, renderer and launcher are not built yet; nothing to run.\n");
    return 0;
}
