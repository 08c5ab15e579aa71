// The abstract renderer the runtime drives, its creation, the graphics API names and the
// graphics configuration that the settings menu stores and the renderer applies.
#pragma once

#include "guestos/callbacks.h"
#include "guestos/os_task.h"

#include <cstdint>
#include <memory>
#include <string>

namespace guestos::renderer {

// Graphics API numbers.
enum GraphicsApi : std::uint32_t {
    GraphicsApiAuto = 0,
    GraphicsApiD3D12 = 1,
    GraphicsApiVulkan = 2,
    GraphicsApiMetal = 3,
};

// The user's graphics settings; each field is named by the graphics tab key that fills it.
// The enum values' meanings belong to the settings tab and the renderer. A new option is a field
// here and its line in for_each_graphics_option; the comparison covers every field by itself.
class GraphicsConfig {
public:
    virtual ~GraphicsConfig() = default;

    bool developer_mode = false;
    std::uint32_t res_option = 0; // resolution mode
    std::uint32_t wm_option = 0;  // window mode
    std::uint32_t hr_option = 0;
    std::uint32_t api_option = 0;     // GraphicsApi
    std::uint32_t ar_option = 0;      // aspect ratio
    std::uint32_t msaa_option = 0;    // multisampling
    std::uint32_t rr_option = 0;      // refresh-rate mode
    std::uint32_t hpfb_option = 0;    // high-precision framebuffer
    std::int32_t rr_manual_value = 0; // manual refresh rate
    std::uint32_t ds_option = 0;      // downsampling

    bool operator==(const GraphicsConfig& other) const = default;
};

// Calls `visit(key, field)` for every option of `config` (a GraphicsConfig, const or not), in field
// order, with the graphics tab's key: the one list of the options, by which the tab fills the
// record and tests walk every option.
template <typename Config, typename Visit> void for_each_graphics_option(Config& config, Visit&& visit) {
    visit("developer_mode", config.developer_mode);
    visit("res_option", config.res_option);
    visit("wm_option", config.wm_option);
    visit("hr_option", config.hr_option);
    visit("api_option", config.api_option);
    visit("ar_option", config.ar_option);
    visit("msaa_option", config.msaa_option);
    visit("rr_option", config.rr_option);
    visit("hpfb_option", config.hpfb_option);
    visit("rr_manual_value", config.rr_manual_value);
    visit("ds_option", config.ds_option);
}

// The renderer as the gfx thread sees it. Every operation is called on the gfx thread.
class RendererContext {
public:
    virtual ~RendererContext() = default;
    // Set up and able to take work.
    virtual bool is_ready() = 0;
    // Why set-up failed; read only when is_ready() is false.
    virtual std::uint32_t setup_error() = 0;
    // The GraphicsApi actually in use.
    virtual std::uint32_t active_graphics_api() = 0;
    // Applies the differences between two configs; false when they are equal.
    virtual bool apply_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) = 0;
    // Switches presentation to immediate mode.
    virtual void use_immediate_present() = 0;
    // Interprets a graphics task's display lists.
    virtual void run_graphics_task(const OSTask& task) = 0;
    // Shows the framebuffer at `framebuffer_address` with no game content.
    virtual void run_placeholder_workload(std::uint32_t framebuffer_address) = 0;
    // Presents the current VI image (the VI words come from the last screen update record).
    virtual void present_screen() = 0;
    // Ends the renderer's work before destruction.
    virtual void stop() = 0;
    virtual std::uint32_t output_refresh_rate() = 0;
    // Render resolution relative to the console's.
    virtual float render_scale() = 0;
};

// Stores the renderer callback table (copied); null clears it.
void set_renderer_callbacks(const RendererCallbackTable* table);

// Creates the renderer through the registered callback and stores it in `out`, which it
// returns. Without a registered create function it shows "[Error] The mandatory render
// callback `create_render_context` was not registered" and exits with status 1.
std::unique_ptr<RendererContext>& create_render_context(std::unique_ptr<RendererContext>& out, std::uint8_t* rdram,
                                                        WindowHandle window, bool developer_mode);

// The registered name function's answer, else "Auto", "D3D12", "Vulkan", "Metal" or
// "[Unknown graphics API]".
std::string get_graphics_api_name(std::uint32_t api);

// Copies `config` into the current config under the graphics-configuration mutex and, still
// holding it, tells the events layer that the config changed. Any thread.
void set_graphics_config(const GraphicsConfig& config);

// A copy of the current config, taken under the mutex. Any thread.
GraphicsConfig get_graphics_config();

// Called (under the graphics-configuration mutex) after every set_graphics_config; the
// events layer installs the function that posts its UpdateConfigAction. Null: nobody told.
void set_config_change_listener(void (*listener)());

} // namespace guestos::renderer
