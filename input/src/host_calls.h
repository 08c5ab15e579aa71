// Calls through the host hooks with their fallbacks for empty slots.
#pragma once

#include "quorixinput/host_hooks.h"

#include <optional>

namespace quorixinput::detail {

// Wraps the host hooks so that an empty slot reads as false, as an absent option or as a call that
// does nothing.
inline bool ui_taking_input() {
    const auto fn = host_hooks().is_ui_taking_input;
    return fn && fn();
}

inline bool game_started() {
    const auto fn = host_hooks().is_game_started;
    return fn && fn();
}

inline std::optional<double> general_option(const char* key) {
    const auto fn = host_hooks().get_general_option;
    double value = 0.0;
    // The value counts only if the hook returns true; whatever a refusing hook wrote is dropped.
    if (fn && fn(key, &value)) {
        return value;
    }
    return std::nullopt;
}

template <typename... Args> void call_hook(void (*fn)(Args...), Args... args) {
    if (fn) {
        fn(args...);
    }
}

} // namespace quorixinput::detail
