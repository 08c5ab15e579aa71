// What the application takes from outside the renderer: the graphics-interface factories and the
// resolution of the Automatic API (replaceable in tests), the UI's render hooks and the
// developer inspector (InspectorInterface, which the present queue's slot holds).
#pragma once

#include "prism/user_configuration.h"
#include "prism/workload/inspector_slot.h"
#include "prism/workload/swap_chain_presenter.h"

#include "facet/render_interface.h"

#include <filesystem>
#include <functional>
#include <memory>

struct SDL_Window;
union SDL_Event;

namespace Prism {

using RenderInterfaceFactory = std::function<std::unique_ptr<facet::RenderInterface>()>;

struct GraphicsFactories {
    // Direct3D 12 is not available on this platform: the default makes no interface.
    RenderInterfaceFactory createD3D12;
    // Defaults to facet::CreateVulkanInterface.
    RenderInterfaceFactory createVulkan;
    // Resolves a configured API (Automatic included); defaults to UserConfiguration::resolveGraphicsAPI.
    std::function<UserConfiguration::GraphicsAPI(UserConfiguration::GraphicsAPI)> resolveGraphicsAPI;

    // The platform's factories.
    static GraphicsFactories platform();
};

// The UI layer's hooks. `init` runs once the device exists, `deinit` when the renderer ends and
// `draw` is asked for the present thread's draw hook at every frame. Empty members do nothing.
struct RenderHooks {
    std::function<void(facet::RenderInterface*, facet::RenderDevice*)> init;
    std::function<UiDrawHook()> draw;
    std::function<void()> deinit;
};

// Makes an inspector for (device, swap chain, graphics API, SDL window or null); an empty factory
// or a null result means no inspector is available.
using InspectorFactory = std::function<std::unique_ptr<InspectorInterface>(
    facet::RenderDevice*, facet::RenderSwapChain*, int32_t graphicsAPI, SDL_Window*)>;

} // namespace Prism
