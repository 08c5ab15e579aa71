// The window a swap chain presents to: the SDL window the program created with Vulkan support.
#pragma once

struct SDL_Window;

namespace facet {

struct RenderWindow {
    SDL_Window* window = nullptr; // borrowed; must outlive every swap chain made for it
};

} // namespace facet
