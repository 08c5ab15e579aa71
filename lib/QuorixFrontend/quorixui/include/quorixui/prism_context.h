// The renderer context: the runtime's renderer, forwarding graphics tasks, screen updates and
// settings to the renderer application; the MSAA level of the device; the texture-pack action queue.
#pragma once

#include "quorixui/prism_application.h"

#include "guestos/renderer_context.h"
#include "quorix/config/schema.h"

#include <functional>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quorixui::renderer {

struct TexturePackEnableAction {
    std::string mod_id;
};
struct TexturePackDisableAction {
    std::string mod_id;
};
struct TexturePackSecondaryEnableAction {
    std::string mod_id;
};
struct TexturePackSecondaryDisableAction {
    std::string mod_id;
};
struct TexturePackUpdateAction {};
using TexturePackAction =
    std::variant<TexturePackEnableAction, TexturePackDisableAction, TexturePackSecondaryEnableAction,
                 TexturePackSecondaryDisableAction, TexturePackUpdateAction>;

// The renderer's settings for a graphics config (creation and every update).
void map_graphics_config(const guestos::renderer::GraphicsConfig& config, Prism::UserConfiguration& user);

class PrismContext final : public guestos::renderer::RendererContext {
public:
    // Builds the application through the installed factory; a failed set-up keeps the result and
    // drops the application. Gfx thread.
    PrismContext(std::uint8_t* rdram, ::WindowHandle window, std::int32_t presentation_mode, bool developer_mode);
    ~PrismContext() override;
    PrismContext(const PrismContext&) = delete;
    PrismContext& operator=(const PrismContext&) = delete;

    bool is_ready() override { return app != nullptr; }
    std::uint32_t setup_error() override { return static_cast<std::uint32_t>(setup_result); }
    std::uint32_t active_graphics_api() override { return chosen_api; }
    bool apply_config(const guestos::renderer::GraphicsConfig& old_config,
                      const guestos::renderer::GraphicsConfig& new_config) override;
    void use_immediate_present() override;
    void run_graphics_task(const OSTask& task) override;
    // Renders the placeholder into the framebuffer only when it would show something new: the
    // framebuffer was not filled since the last graphics task or settings change, or the render
    // scale changed. Screen updates keep showing what was rendered.
    void run_placeholder_workload(std::uint32_t framebuffer_address) override;
    // The milliseconds the placeholder fill took.
    double send_dummy_workload(std::uint32_t framebuffer_address);
    void present_screen() override;
    void stop() override;
    std::uint32_t output_refresh_rate() override;
    float render_scale() override;

    PrismApplication* get_app() const { return app.get(); }

private:
    void apply_texture_pack_actions();

    PrismApplication::SetupResult setup_result = PrismApplication::SetupResult::Success;
    std::uint32_t chosen_api = guestos::renderer::GraphicsApiAuto;
    std::uint8_t* rdram = nullptr; // guest memory, not owned
    std::unique_ptr<PrismApplication> app;
    std::unordered_set<std::string> enabled_texture_packs;
    std::unordered_set<std::string> secondary_disabled_texture_packs;
    std::uint32_t last_display_refresh_rate = 0;
    // Framebuffers holding the placeholder, rendered at `placeholder_scale`; emptied by whatever
    // may change what they hold.
    std::vector<std::uint32_t> placeholder_framebuffers;
    float placeholder_scale = 0.0f;
    // The application was told that the screen shows the placeholder.
    bool placeholder_shown = false;
};

// The runtime's renderer callback: a new context on the gfx thread.
std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t* rdram, ::WindowHandle window,
                                                                          bool developer_mode);

// Rows that every context created afterwards hands its application beside the renderer's built-in
// microcode database (a program's own microcodes). Call before the runtime starts the gfx thread.
void set_extra_microcode_rows(std::vector<MicrocodeRow> rows);

// 0 none, 1 2x, 2 4x, 3 8x; written once while the context is created. Any thread.
int get_max_msaa_level();

// True when the option switches the mod's texture pack (id "_quorix_texture_pack_enabled", a Bool
// or a two-choice Enum). With `report_errors`, a misdeclared option is shown in an error box.
bool is_texture_pack_enable_option(const quorix::config::ConfigOption& option, bool report_errors);
// Post the mod's own switch of its pack. Any thread, never blocks.
void secondary_enable_texture_pack(const std::string& mod_id);
void secondary_disable_texture_pack(const std::string& mod_id);
// Posts any texture-pack action (the mod system's enable and disable of a pack). Any thread.
void post_texture_pack_action(TexturePackAction action);

// The file of an opened mod by id (empty when none); start-up installs the mod system's lookup.
void set_mod_path_lookup(std::function<std::filesystem::path(const std::string&)> lookup);

} // namespace quorixui::renderer
