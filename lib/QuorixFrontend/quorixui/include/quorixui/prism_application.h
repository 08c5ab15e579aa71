// The renderer application as the renderer context drives it: the least face of Prism::Application
// that the context uses. The renderer's application implements it; tests use a fake.
#pragma once

#include "prism/user_configuration.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorixui::renderer {

// What the renderer is given of its environment.
struct PrismApplicationCore {
    void* window = nullptr;                      // native window handle
    std::uint8_t* rdram = nullptr;               // guest memory
    std::uint8_t* header = nullptr;              // 64 bytes, zero
    std::uint8_t* dmem = nullptr;                // 4 KiB, zero
    std::uint8_t* imem = nullptr;                // 4 KiB, zero
    std::uint32_t* registers[9] = {};            // interrupt and display-processor registers, zero
    const std::uint32_t* vi_registers = nullptr; // 14 words of the last screen update
    void (*check_interrupts)() = nullptr;
};

// A row for the renderer's microcode database: a text or data segment of `length` bytes whose
// XXH3-64 is `hash` belongs to the microcode `name` (one the renderer describes).
struct MicrocodeRow {
    bool text = true;
    std::uint32_t length = 0;
    std::uint64_t hash = 0;
    std::string name;
};

struct PrismApplicationConfiguration {
    std::wstring app_id;
    std::filesystem::path user_path; // bytes as the host gives them
    bool use_local_app_data = true;
    bool use_config_file = false;             // the renderer never reads or writes its own settings file
    std::vector<MicrocodeRow> microcode_rows; // added to the renderer's built-in database
};

// A texture-pack folder or pack file to load replacements from.
struct ReplacementPackLocation {
    std::filesystem::path path;
    std::string base_path;
};

class PrismApplication {
public:
    enum class SetupResult : std::uint32_t {
        Success = 0,
        DynamicLibrariesNotFound = 1,
        InvalidGraphicsAPI = 2,
        GraphicsAPINotFound = 3,
        GraphicsDeviceNotFound = 4,
    };
    // Formats whose sample counts decide the MSAA level.
    static constexpr std::uint32_t format_rgba8_unorm = 28;
    static constexpr std::uint32_t format_d32_float = 40;

    virtual ~PrismApplication() = default;

    virtual Prism::UserConfiguration& user_config() = 0;
    virtual Prism::EnhancementConfiguration& enhancement_config() = 0;
    virtual void set_developer_mode(bool enabled) = 0;
    // Any value; the context checks it.
    virtual std::uint32_t setup(std::uint32_t window_thread_id) = 0;
    // The API settled on: D3D12 0, Vulkan 1, Metal 2, Automatic 3 (any value; the context checks it).
    virtual std::int32_t resolved_graphics_api() const = 0;
    virtual void end() = 0;
    virtual void set_full_screen(bool full_screen) = 0;
    virtual void update_user_config(bool discard_framebuffers) = 0;
    virtual void update_multisampling() = 0;
    virtual void update_enhancement_config() = 0;
    virtual void update_screen() = 0;
    // While set, the picture under the UI is the launcher's placeholder: screen updates show it
    // as black without drawing the VI picture. Gfx thread.
    virtual void set_placeholder_shown(bool shown) = 0;
    virtual std::uint32_t display_refresh_rate() const = 0;
    virtual std::uint32_t swap_chain_height() const = 0;

    // Device capabilities.
    virtual bool sample_positions_supported() const = 0;
    // Bits 1, 2, 4 and 8 for the sample counts supported for `format`.
    virtual std::uint32_t sample_counts_supported(std::uint32_t format) const = 0;

    // Display-list work.
    virtual void reset_rsp() = 0;
    virtual void load_ucode_gbi(std::uint32_t ucode_address, std::uint32_t ucode_data_address, bool task_start) = 0;
    virtual void process_display_lists(std::uint8_t* rdram, std::uint32_t start, std::uint32_t end,
                                       bool high_level) = 0;
    virtual void begin_profiling() = 0;
    virtual double end_profiling() = 0; // milliseconds
    virtual void full_sync() = 0;
    virtual void set_color_image(std::uint32_t format, std::uint32_t pixel_size, std::uint32_t width,
                                 std::uint32_t address) = 0;
    virtual void set_other_mode(std::uint32_t high, std::uint32_t low) = 0;
    virtual void fill_rect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) = 0;

    // Replacement packs: each call replaces whatever was loaded before.
    virtual void load_replacement_directories(const std::vector<ReplacementPackLocation>& packs) = 0;
    virtual void clear_replacement_directories() = 0;
};

// Builds the application; installed by the renderer (tests install a fake). Null: no renderer.
using PrismApplicationFactory = std::unique_ptr<PrismApplication> (*)(const PrismApplicationCore&,
                                                                      const PrismApplicationConfiguration&);
void set_prism_application_factory(PrismApplicationFactory factory);

} // namespace quorixui::renderer
