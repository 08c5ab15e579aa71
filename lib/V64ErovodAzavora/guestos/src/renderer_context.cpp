// Renderer creation, API names and the process's graphics configuration.
#include "guestos/renderer_context.h"

#include "guestos/errors.h"

#include <mutex>

namespace guestos::renderer {
namespace {

RendererCallbackTable renderer_table{};
std::mutex config_mutex;
GraphicsConfig current_config;
void (*config_listener)() = nullptr;

} // namespace

void set_renderer_callbacks(const RendererCallbackTable* table) {
    renderer_table = table != nullptr ? *table : RendererCallbackTable{};
}

std::unique_ptr<RendererContext>& create_render_context(std::unique_ptr<RendererContext>& out, std::uint8_t* rdram,
                                                        WindowHandle window, bool developer_mode) {
    if (renderer_table.create_render_context == nullptr) {
        error_message_box("[Error] The mandatory render callback `create_render_context` was not registered");
        fatal_exit(__FILE__, 17, "create_render_context", 1);
    }
    out = renderer_table.create_render_context(rdram, window, developer_mode);
    return out;
}

std::string get_graphics_api_name(std::uint32_t api) {
    if (renderer_table.get_graphics_api_name != nullptr) {
        return renderer_table.get_graphics_api_name(api);
    }
    switch (api) {
    case GraphicsApiAuto: return "Auto";
    case GraphicsApiD3D12: return "D3D12";
    case GraphicsApiVulkan: return "Vulkan";
    case GraphicsApiMetal: return "Metal";
    default: return "[Unknown graphics API]";
    }
}

void set_graphics_config(const GraphicsConfig& config) {
    std::lock_guard lock(config_mutex);
    current_config = config;
    if (config_listener != nullptr) {
        config_listener();
    }
}

GraphicsConfig get_graphics_config() {
    std::lock_guard lock(config_mutex);
    return current_config;
}

void set_config_change_listener(void (*listener)()) {
    std::lock_guard lock(config_mutex);
    config_listener = listener;
}

} // namespace guestos::renderer
