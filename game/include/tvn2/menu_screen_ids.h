// The menus' screen ids as the current screen word holds them, shared by the menus and the shell
// that both write the word.
#pragma once

#include <cstdint>

namespace tvn2 {

inline constexpr std::uint32_t menu_screen_count = 34u; // screens 0-33

// The screen the current screen word takes for a screen id `id` answered on screen `from`: an id
// outside the 34 screens keeps `from`, or screen 0 when `from` is outside them too. Every writer
// of the word, in the menus and in the shell, holds it to the screens by this rule.
inline constexpr std::uint32_t kept_screen(std::uint32_t id, std::uint32_t from) {
    return id < menu_screen_count ? id : from < menu_screen_count ? from : 0u;
}

} // namespace tvn2
