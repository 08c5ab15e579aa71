// The virtual pads of JTN_VPADS, which both programs link: attached at the first frame-loop
// update, pressed on SDL's timer.
#include "virtual_pads.h"

#include "entry_options.h"
#include "platform/switches.h"
#include "switches.h"

#include <SDL.h>

#include <array>
#include <cstdio>

namespace {

struct VirtualPads {
    // Records that attaching was tried, not that it worked, so a failed pad is not retried on
    // later updates.
    bool initialised = false;
    int count = 0;
    // Null where attaching or opening failed; a pad keeps its slot number either way.
    std::array<SDL_Joystick*, 4> slots{};
};

VirtualPads& pads() {
    static VirtualPads p;
    return p;
}

void attach_virtual_pads() {
    VirtualPads& p = pads();
    p.initialised = true;
    p.count = virtual_pad_count(platform::switch_value(entry_switches::virtual_pads));
    for (int i = 0; i < p.count; ++i) {
        // Six axes, 21 buttons and no hats; a negative result means failure.
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 21, 0);
        SDL_Joystick* joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
        p.slots[static_cast<std::size_t>(i)] = joystick;
        std::fprintf(stderr, "[jtn] virtual pad %d attached (dev=%d joy=%p)\n", i + 1, device,
                     static_cast<void*>(joystick));
    }
}

} // namespace

int virtual_pad_count(const char* value) {
    const std::optional<long> n = decimal_option(value);
    if (!n || *n < 0) {
        return 0;
    }
    // Compared as a long before narrowing, so a huge value cannot wrap; the cap matches the size
    // of `slots`.
    return *n > 4 ? 4 : static_cast<int>(*n);
}

bool virtual_pad_pressed(std::uint32_t ticks, int index) {
    // A higher index presses earlier: pad 0 holds from tick 0 to 499 of each cycle, pad 1 from
    // 1750 to 249 of the next.
    return (ticks + 250u * static_cast<std::uint32_t>(index)) % 2000u < 500u;
}

void step_virtual_pads() {
    VirtualPads& p = pads();
    if (!p.initialised) {
        attach_virtual_pads();
    }
    if (p.count > 0) {
        const std::uint32_t ticks = SDL_GetTicks();
        for (int i = 0; i < p.count; ++i) {
            if (SDL_Joystick* joystick = p.slots[static_cast<std::size_t>(i)]) {
                // The pad's index is also its button number, so each pad presses a different
                // button.
                SDL_JoystickSetVirtualButton(joystick, i, virtual_pad_pressed(ticks, i) ? 1 : 0);
            }
        }
    }
}
