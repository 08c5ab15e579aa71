// The graphics tab: its eleven options (edits stay temporary until applied), the settings record
// handed to the runtime whenever the store is loaded, saved or the window mode toggled, the MSAA
// availability rules, the refresh-rate text and the fullscreen toggle.
#pragma once

#include "quorix/config/config.h"

#include <cstdint>
#include <string>

namespace quorixui::config {

// Builds the tab and its store ("graphics", confirmation required). Main thread, before finalize.
quorix::config::Config& create_graphics_tab(const std::string& name);

// Every function below throws "Graphics config has not been created yet. Call
// create_graphics_tab() first." before create_graphics_tab.

// Hands the applied values to the runtime (guestos::renderer::set_graphics_config). Any thread
// that owns the store at the time (start-up, or the UI thread).
void apply_graphics_config();
// Disables the MSAA choices the device lacks, or the whole option without sample positions.
// Any thread: the change is posted to the UI task queue.
void update_msaa_options(bool sample_positions_supported);
// Puts the detected display rate into the framerate descriptions. Any thread: posted to the UI
// task queue.
void set_display_refresh_rate(std::uint32_t rate);
// Flips the window mode and applies that one option at once (the file is written with the next
// save of the store). Any thread: posted to the UI task queue.
void toggle_fullscreen();
// The temporary value for change context Temporary, the applied one otherwise. UI thread.
quorix::config::ConfigValueVariant read_graphics_option(const std::string& id,
                                                        quorix::config::OptionChangeContext context);
// Sets ds_option's disabled reason from the resolution and ds_option of the same kind. UI thread.
void update_downsampling_reason(std::uint32_t resolution, quorix::config::OptionChangeContext context);

// The framerate description for a detected display rate of `rate` hertz.
std::string refresh_rate_description(std::uint32_t rate);

// Forgets that the graphics tab was created; tests only, together with reset_config_registry.
void reset_graphics_tab_state();

} // namespace quorixui::config
