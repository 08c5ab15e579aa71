// The graphics tab: options and rules, the file reader and writer of ds_option, the settings record
// for the runtime, MSAA availability, the refresh-rate text and the fullscreen toggle.
#include "quorixui/graphics_tab.h"

#include "option_values.h"
#include "quorixui/config_registry.h"
#include "quorixui/prism_context.h"
#include "quorixui/ui_tasks.h"

#include "guestos/renderer_context.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace quorixui::config {

namespace {

using quorix::config::ConfigOptionEnumOption;
using quorix::config::ConfigValueVariant;
using quorix::config::OptionChangeContext;
using Choices = std::vector<ConfigOptionEnumOption>;

// Set by create_graphics_tab() and checked by the functions below. Atomic because the check may be
// made on another thread than the creation.
std::atomic<bool> graphics_tab_created{false};

void require_graphics_tab() {
    if (!graphics_tab_created.load(std::memory_order_acquire))
        throw std::runtime_error("Graphics config has not been created yet. Call create_graphics_tab() first.");
}

quorix::config::Config& graphics_store() {
    // Checked on each access, so a call that comes too early fails with a message naming the
    // missing step.
    require_graphics_tab();
    return get_config("graphics");
}

// What the wm_option default depends on; this program always starts windowed.
bool fullscreen_predicate() {
    return false;
}

// Value 2, Auto, is the one the downsampling option depends on, and it is also the default;
// renumbering these entries means changing those places too.
const Choices res_choices{{0, "Original", "Original"}, {1, "Original2x", "Original 2x"}, {2, "Auto", "Auto"}};
// The values are the factors themselves, hence the gap at 1 and 3. parse_downsampling() and
// update_downsampling_reason() rely on this.
const Choices ds_choices{{0, "Off", "Off"}, {2, "2x", "2x"}, {4, "4x", "4x"}};
const Choices ar_choices{{0, "Original", "Original"}, {1, "Expand", "Expand"}};
const Choices wm_choices{{0, "Windowed", "Windowed"}, {1, "Fullscreen", "Fullscreen"}};
const Choices rr_choices{{0, "Original", "Original"}, {1, "Display", "Display"}, {2, "Manual", "Manual"}};
const Choices msaa_choices{{0, "None", "None"}, {1, "MSAA2X", "2X"}, {2, "MSAA4X", "4X"}};
const Choices hr_choices{{0, "Original", "Original"}, {1, "Clamp16x9", "16:9"}, {2, "Expand", "Expand"}};
const Choices api_choices{{0, "Auto", "Auto"}, {1, "D3D12", "D3D12"}, {2, "Vulkan", "Vulkan"}};
const Choices hpfb_choices{{0, "Auto", "Auto"}, {1, "On", "On"}, {2, "Off", "Off"}};

// One option's applied value into its field of the record: a bool as it is, an enum as its value,
// the number truncated toward zero into 32 bits.
void read_option(const quorix::config::Config& store, const char* id, bool& field) {
    // std::get throws if the option's stored type differs from the field's, so an option and its
    // field in the record must be changed together.
    field = std::get<bool>(store.get_option_value(id));
}

void read_option(const quorix::config::Config& store, const char* id, std::uint32_t& field) {
    field = std::get<std::uint32_t>(store.get_option_value(id));
}

void read_option(const quorix::config::Config& store, const char* id, std::int32_t& field) {
    field = quorix::config::saturate_to_i32(std::get<double>(store.get_option_value(id)));
}

// ds_option is stored as the factor itself; only 0, 2 and 4 are factors, anything else (another
// number, another JSON type) reads as Off.
ConfigValueVariant parse_downsampling(const nlohmann::json& value) {
    if (value.is_number()) {
        // Read as a double so that 2 and 2.0 both count as the factor 2, while 2.5 or 3 falls
        // through to Off instead of being rounded to a valid factor.
        const double factor = value.get<double>();
        if (factor == 2.0 || factor == 4.0)
            return static_cast<std::uint32_t>(factor);
    }
    return std::uint32_t{0};
}

nlohmann::json write_downsampling(const ConfigValueVariant& value) {
    // A value of another type is written as 0, which parse_downsampling() reads back as Off.
    const auto* factor = std::get_if<std::uint32_t>(&value);
    return factor != nullptr ? *factor : 0u;
}

} // namespace

// Builds the text for both frame-rate options. The rate goes in as a whole number: 144 ends the
// text with "144hz".
std::string refresh_rate_description(std::uint32_t rate) {
    return "Sets the game's output framerate. This option does not affect gameplay.<br /><br /><quorix-color "
           "warning>Locked to Original for this game:</quorix-color> frame interpolation warps geometry with this "
           "engine's display lists (it submits pre-multiplied matrices only, which defeats the renderer's motion "
           "matching).<br /><br /><quorix-color primary>Detected display refresh rate: " +
           std::to_string(rate) + "hz</quorix-color>";
}

// Creates the store with its options, dependencies and notes. It has to run before
// config::finalize(), which loads the saved values into the stores that exist by then.
quorix::config::Config& create_graphics_tab(const std::string& name) {
    graphics_tab_created.store(true, std::memory_order_release);
    // The true makes this tab ask before unapplied edits are left behind, so edits stay temporary
    // until Apply.
    quorix::config::Config& store = create_config_tab(name, "graphics", true);
    // Saving and loading share one callback, so the renderer's record is rebuilt from the applied
    // values in both cases.
    store.save_callback = &apply_graphics_config;
    store.load_callback = &apply_graphics_config;

    store.add_bool_option("developer_mode", "Dev Mode", "Enables developer features.", false, true);

    store.add_enum_option("res_option", "Resolution",
                          "Sets the output resolution of the game. <quorix-color primary>Original</quorix-color> "
                          "matches the game's original 240p resolution. <quorix-color primary>Original "
                          "2x</quorix-color> will render at 480p. <quorix-color primary>Auto</quorix-color> will "
                          "scale based on the game window's resolution.",
                          res_choices, 2);
    // The note under ds_option depends on both options, so each of the two has a change callback
    // that refreshes it.
    store.set_option_change_callback("res_option",
                                     [](ConfigValueVariant value, ConfigValueVariant, OptionChangeContext context) {
                                         // The new value is passed on directly, and the context
                                         // tells which state the downsampling factor is to be read
                                         // from.
                                         update_downsampling_reason(std::get<std::uint32_t>(value), context);
                                     });

    store.add_enum_option(
        "ds_option", "Downsampling Quality",
        "Renders at a higher resolution and scales it down to the output resolution for increased quality. Only "
        "available in <quorix-color primary>Original</quorix-color> and <quorix-color primary>Original "
        "2x</quorix-color> resolution.<br /><br />Note: <quorix-color primary>4x</quorix-color> downsampling quality "
        "at <quorix-color primary>Original 2x</quorix-color> resolution may cause performance issues on low end "
        "devices, as it will cause the game to render <quorix-color warning>at almost 4k internal "
        "resolution</quorix-color>.",
        ds_choices, 0);
    store.set_option_change_callback(
        "ds_option", [](ConfigValueVariant, ConfigValueVariant, OptionChangeContext context) {
            // Here it is the factor that changed, so the resolution is read from the store, in the
            // same state (temporary or applied) as the change.
            update_downsampling_reason(std::get<std::uint32_t>(read_graphics_option("res_option", context)), context);
        });
    // Downsampling is disabled while the resolution is 2, Auto; the reason shown comes from
    // update_downsampling_reason().
    store.add_option_disabled_dependency("ds_option", "res_option", std::uint32_t{2});
    // Parser and serializer form a pair: the factor goes into the file as a plain number and comes
    // back through the same three valid values.
    store.set_option_value_parser("ds_option", &parse_downsampling);
    store.set_option_value_serializer("ds_option", &write_downsampling);

    store.add_enum_option("ar_option", "Aspect Ratio",
                          "Sets the horizontal aspect ratio. <quorix-color primary>Original</quorix-color> uses the "
                          "game's original 4:3 aspect ratio. <quorix-color primary>Expand</quorix-color> will adjust "
                          "to match the game window's aspect ratio.",
                          ar_choices, 1);
    // The default follows fullscreen_predicate(), which returns false, so the game starts windowed
    // unless a saved value says otherwise.
    store.add_enum_option("wm_option", "Window Mode",
                          "Sets whether the game should display <quorix-color primary>Windowed</quorix-color> or "
                          "<quorix-color primary>Fullscreen</quorix-color>. You can also use <quorix-color "
                          "primary>F11</quorix-color> or <quorix-color primary>Alt + Enter</quorix-color> to toggle "
                          "this option.",
                          wm_choices, fullscreen_predicate() ? 1 : 0);

    // 60 stands in the text only until set_display_refresh_rate() supplies the detected rate.
    store.add_enum_option("rr_option", "Framerate", refresh_rate_description(60), rr_choices, 0);
    store.set_option_disabled("rr_option", true);
    // Whatever the file holds is read as 0, Original. Disabling the control stops changes in the
    // menu, and this stops an edited or older file from choosing another mode.
    store.set_option_value_parser("rr_option", [](const nlohmann::json&) { return ConfigValueVariant{0u}; });

    store.add_number_option("rr_manual_value", "", refresh_rate_description(60), 20, 240, 1, 0, false, 60);
    // Repeats the limits 20 to 240 and the default 60 from the option above; change both lines
    // together.
    store.set_option_value_parser("rr_manual_value", number_in_range_parser(20, 240, 60));
    // Hidden while rr_option is 0 or 1, so it would show only for 2, Manual. As rr_option is held
    // at 0, it stays hidden.
    store.add_option_hidden_dependency("rr_manual_value", "rr_option", 0u, 1u);

    // The default is 1, 2X. update_msaa_options() later restricts the choices to what the GPU
    // supports.
    store.add_enum_option("msaa_option", "MS Anti-Aliasing",
                          "Sets the multisample anti-aliasing (MSAA) quality level. This reduces jagged edges in the "
                          "final image at the expense of rendering performance.<br /><br /><quorix-color "
                          "primary>Note: This option won't be available if your GPU does not support programmable "
                          "MSAA sample positions, as it is currently required to avoid rendering "
                          "glitches.</quorix-color>",
                          msaa_choices, 1);
    store.add_enum_option("hr_option", "HUD Placement",
                          "Adjusts the placement of HUD elements to fit the selected aspect ratio. <quorix-color "
                          "primary>Expand</quorix-color> will use the aspect ratio of the game's output window.",
                          hr_choices, 1);
    store.add_enum_option("api_option", "Graphics API", "Selects the graphics API to use.", api_choices, 0, true);
    store.add_enum_option("hpfb_option", "High Precision Framebuffer",
                          "Sets whether to use a high precision framebuffer.", hpfb_choices, 2, true);
    // Loading notifies only changed values, so the note starts from the defaults.
    update_downsampling_reason(2, OptionChangeContext::Load);
    return store;
}

// Builds a complete new settings record from the applied values and hands it over in one call.
// Unapplied edits do not reach the renderer this way.
void apply_graphics_config() {
    const quorix::config::Config& store = graphics_store();
    guestos::renderer::GraphicsConfig config;
    // The lambda is generic, so the type of each field selects the read_option() overload. A field
    // of a new type needs an overload of its own, or this does not compile.
    guestos::renderer::for_each_graphics_option(config,
                                                [&](const char* id, auto& field) { read_option(store, id, field); });
    guestos::renderer::set_graphics_config(config);
}

void update_msaa_options(bool sample_positions_supported) {
    // Checked here as well as inside the task, so calling too early throws at the caller and not
    // later in the queue.
    require_graphics_tab();
    // Options are changed in a queued UI task; only the flag is captured, and the store is looked
    // up when the task runs.
    queue_ui_task([sample_positions_supported] {
        quorix::config::Config& store = graphics_store();
        if (sample_positions_supported) {
            const int level = renderer::get_max_msaa_level();
            // Level 0 or below disables 2X and 4X and leaves None, level 1 disables only 4X, and
            // level 2 or more changes nothing. Nothing here enables a choice again.
            if (level <= 0) {
                store.set_enum_option_disabled("msaa_option", 1, true);
                store.set_enum_option_disabled("msaa_option", 2, true);
            } else if (level == 1) {
                store.set_enum_option_disabled("msaa_option", 2, true);
            }
        } else {
            // Without sample positions the whole option is disabled, not single choices, and the
            // reason tells the player why.
            store.set_option_disabled_reason("msaa_option", "Not available (missing sample positions support)");
            store.set_option_disabled("msaa_option", true);
        }
    });
}

void set_display_refresh_rate(std::uint32_t rate) {
    require_graphics_tab();
    // The rate is captured by value because the caller has returned by the time the task runs.
    queue_ui_task([rate] {
        quorix::config::Config& store = graphics_store();
        const std::string text = refresh_rate_description(rate);
        // Both options show the same text, so they are updated together.
        store.set_option_description("rr_option", text);
        store.set_option_description("rr_manual_value", text);
    });
}

void toggle_fullscreen() {
    require_graphics_tab();
    queue_ui_task([] {
        quorix::config::Config& store = graphics_store();
        // Starts from the temporary value, so the toggle flips what the menu shows. With windowed
        // applied but fullscreen picked and not yet applied, the result is windowed.
        const std::uint32_t mode = std::get<std::uint32_t>(store.get_temp_option_value("wm_option"));
        // 0 becomes 1, and any other value becomes 0.
        store.set_option_value("wm_option", std::uint32_t{mode == 0 ? 1u : 0u});
        // Applies this one option only, so other unapplied graphics edits keep waiting for the
        // player's decision.
        store.apply_option("wm_option");
        // Hands the new window mode to the renderer; it must follow apply_option(), because the
        // record is built from applied values.
        apply_graphics_config();
    });
}

// Temporary reads the edit pending in the menu; the other contexts read the applied value.
// Callbacks pass their context through, so that two options are never compared across different
// states.
ConfigValueVariant read_graphics_option(const std::string& id, OptionChangeContext context) {
    const quorix::config::Config& store = graphics_store();
    return context == OptionChangeContext::Temporary ? store.get_temp_option_value(id) : store.get_option_value(id);
}

void update_downsampling_reason(std::uint32_t resolution, OptionChangeContext context) {
    quorix::config::Config& store = graphics_store();
    // Only the factor is read here; the resolution comes from the caller, which may know the new
    // value first.
    const std::uint32_t factor = std::get<std::uint32_t>(read_graphics_option("ds_option", context));
    const char* reason = "";
    if (resolution == 0) {
        // Original is 240p, so the rendered height is 240 times the factor: 240 * 4 = 960 and 240
        // * 2 = 480.
        reason = factor == 4   ? "Rendered in 960p and scaled to 240p"
                 : factor == 2 ? "Rendered in 480p and scaled to 240p"
                               : "";
    } else if (resolution == 1) {
        // At Original 2x the base is 480p, so factor 2 gives 480 * 2 = 960.
        reason = factor == 4   ? "Rendered in 4K and scaled to 480p"
                 : factor == 2 ? "Rendered in 960p and scaled to 480p"
                               : "";
    } else {
        // Reached for Auto, whatever the factor is, as the option is disabled there.
        reason = "Downsampling is not available at auto resolution";
    }
    // Set on each call, also when no text applies, so a note from an earlier combination does not
    // linger.
    store.set_option_disabled_reason("ds_option", reason);
}

void reset_graphics_tab_state() {
    // Clears only the flag, so graphics_store() throws until the tab is created again; the store
    // belongs to the config registry and is released there.
    graphics_tab_created.store(false, std::memory_order_release);
}

} // namespace quorixui::config
