// The renderer context: creation over the renderer application, the settings mapping, graphics
// tasks, the placeholder workload, screen updates and the resolution scale.
#include "quorixui/prism_context.h"

#include "quorixui/graphics_tab.h"
#include "quorixui/render_hooks.h"

#include "guestos/events.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quorixui::renderer {

namespace {

using Prism::UserConfiguration;

// Wraps the renderer application behind the runtime's renderer interface. The factory and
// microcode rows set beforehand are read when a PrismContext is constructed; it maps the settings,
// runs the application's set-up and publishes the supported multisampling level. From then on
// graphics tasks, placeholder drawing and screen updates go through the same application object.
// If set-up fails that object is null, and each method that needs it returns early. The list of
// already drawn placeholder framebuffers is shared state that real tasks and changed settings
// clear.
PrismApplicationFactory application_factory = nullptr;
std::vector<MicrocodeRow> extra_microcode_rows;
std::atomic<int> max_msaa_level{0};

// The zero-filled blocks the renderer sees as the RSP header, DMEM, IMEM and register words.
std::array<std::uint8_t, 64> header_block{};
// These blocks have static storage because the application is given pointers into them, which must
// stay valid after the constructor returns.
std::array<std::uint8_t, 4096> dmem_block{};
std::array<std::uint8_t, 4096> imem_block{};
std::array<std::uint32_t, 9> register_words{};

void no_interrupt_check() {}

// Keeps the low 26 bits, turning an address into an offset into rdram: 0x80123456 becomes
// 0x123456.
constexpr std::uint32_t address_mask = 0x3FFFFFF;

// `value` as the renderer's enum when it is one of its values 0..`last`; any other value becomes
// `otherwise`, the value the renderer takes a number outside the enum for.
template <typename Enum> Enum checked_enum(std::uint32_t value, Enum last, Enum otherwise) {
    // The value is unsigned, so one upper bound is enough. With a last value of 3, the number 3 is
    // converted and 4 gives the fallback.
    return value <= static_cast<std::uint32_t>(last) ? static_cast<Enum>(value) : otherwise;
}

// Stops at the first missing count, so a level promises all the lower ones too: 7 (bits 1, 2 and
// 4) gives 2, 15 gives 3, and 11, which lacks bit 4, gives only 1 although bit 8 is set.
int msaa_level_from(std::uint32_t counts) {
    if ((counts & 2u) == 0)
        return 0;
    if ((counts & 4u) == 0)
        return 1;
    if ((counts & 8u) == 0)
        return 2;
    return 3;
}

} // namespace

void set_prism_application_factory(PrismApplicationFactory factory) {
    application_factory = factory;
}

// Read in the PrismContext constructor, so rows set later do not reach a context that already
// exists.
void set_extra_microcode_rows(std::vector<MicrocodeRow> rows) {
    extra_microcode_rows = std::move(rows);
}

int get_max_msaa_level() {
    // Pairs with the release store in the PrismContext constructor, so another thread may ask. The
    // level is 0 until a context has been set up.
    return max_msaa_level.load(std::memory_order_acquire);
}

void map_graphics_config(const guestos::renderer::GraphicsConfig& config, UserConfiguration& user) {
    // A stored 0 counts as 1, because it is used as a multiplier below and would otherwise give a
    // resolution of zero.
    const std::uint32_t downsample = std::max<std::uint32_t>(1u, config.ds_option);
    switch (config.res_option) {
    case 0:
        user.resolution = UserConfiguration::Resolution::Manual;
        // Rendering is enlarged by the same factor it is later reduced by, so the final size stays
        // the same. With a downsample of 2, option 0 renders at 2 and option 1 at 4, and both
        // reduce by 2.
        user.resolutionMultiplier = downsample;
        user.downsampleMultiplier = static_cast<std::int32_t>(downsample);
        break;
    case 1:
        user.resolution = UserConfiguration::Resolution::Manual;
        user.resolutionMultiplier = 2.0 * downsample;
        user.downsampleMultiplier = static_cast<std::int32_t>(downsample);
        break;
    default:
        // The scale follows the window here, so the downsample option is ignored and
        // resolutionMultiplier keeps its old value; render_scale does not read it in this mode.
        user.resolution = UserConfiguration::Resolution::WindowIntegerScale;
        user.downsampleMultiplier = 1;
        break;
    }
    switch (config.hr_option) {
    case 1:
        user.extAspectRatio = UserConfiguration::AspectRatio::Manual;
        // The target ratio matters only for the Manual mode, so the other cases leave it
        // untouched.
        user.extAspectTarget = 16.0 / 9.0;
        break;
    case 2: user.extAspectRatio = UserConfiguration::AspectRatio::Expand; break;
    default: user.extAspectRatio = UserConfiguration::AspectRatio::Original; break;
    }
    using AspectRatio = UserConfiguration::AspectRatio;
    using Antialiasing = UserConfiguration::Antialiasing;
    using RefreshRate = UserConfiguration::RefreshRate;
    using ColorFormat = UserConfiguration::InternalColorFormat;
    user.aspectRatio = checked_enum(config.ar_option, AspectRatio::Manual, AspectRatio::Original);
    user.antialiasing = checked_enum(config.msaa_option, Antialiasing::MSAA8X, Antialiasing::None);
    user.refreshRate = checked_enum(config.rr_option, RefreshRate::Manual, RefreshRate::Original);
    user.refreshRateTarget = config.rr_manual_value;
    // Auto, On, Off and a fourth value the tab does not offer, which names no colour format of the
    // renderer's and so works as Automatic; anything past the table counts as Off, the tab's default.
    static constexpr std::array<ColorFormat, 4> color_formats{ColorFormat::Automatic, ColorFormat::High,
                                                              ColorFormat::Standard, ColorFormat::Automatic};
    user.internalColorFormat =
        config.hpfb_option < color_formats.size() ? color_formats[config.hpfb_option] : ColorFormat::Standard;
    user.displayBuffering = 1;
}

PrismContext::PrismContext(std::uint8_t* rdram, ::WindowHandle window, std::int32_t presentation_mode,
                           bool developer_mode)
    : rdram(rdram) {
    set_render_hooks();

    PrismApplicationCore core;
    core.window = window.window;
    core.header = header_block.data();
    core.rdram = rdram;
    core.dmem = dmem_block.data();
    core.imem = imem_block.data();
    for (std::size_t i = 0; i < register_words.size(); ++i)
        core.registers[i] = &register_words[i];
    // There may be no screen update yet; the core then gets a null register pointer.
    const guestos::ViRegisters* vi = guestos::get_last_screen_update();
    core.vi_registers = vi != nullptr ? vi->data() : nullptr;
    core.check_interrupts = &no_interrupt_check;
    PrismApplicationConfiguration configuration{L"prism", L"", true, false, extra_microcode_rows};
    // A missing factory and a factory that returns null are both reported as missing libraries.
    // The constructor does not throw; app stays null and setup_result tells the caller.
    if (application_factory == nullptr) {
        setup_result = PrismApplication::SetupResult::DynamicLibrariesNotFound;
        return;
    }
    app = application_factory(core, configuration);
    if (app == nullptr) {
        setup_result = PrismApplication::SetupResult::DynamicLibrariesNotFound;
        return;
    }

    const guestos::renderer::GraphicsConfig config = guestos::renderer::get_graphics_config();
    UserConfiguration& user = app->user_config();
    // The settings go in before setup, so the application starts with them and no separate update
    // call is needed.
    map_graphics_config(config, user);
    app->set_developer_mode(developer_mode);
    Prism::EnhancementConfiguration& enhancement = app->enhancement_config();
    enhancement.presentationMode = presentation_mode;
    enhancement.forceBranch = true;
    enhancement.scaleLOD = true;
    // The graphics API is chosen only here, ahead of setup. map_graphics_config does not touch it,
    // so apply_config does not switch the API of a running context.
    switch (config.api_option) {
    case guestos::renderer::GraphicsApiD3D12: user.graphicsAPI = UserConfiguration::GraphicsAPI::D3D12; break;
    case guestos::renderer::GraphicsApiVulkan: user.graphicsAPI = UserConfiguration::GraphicsAPI::Vulkan; break;
    case guestos::renderer::GraphicsApiMetal: user.graphicsAPI = UserConfiguration::GraphicsAPI::Metal; break;
    default: user.graphicsAPI = UserConfiguration::GraphicsAPI::Automatic; break;
    }

    const std::uint32_t result = app->setup(window.thread_id);
    // Checked before the cast, so that setup_result never holds a number outside the known results
    // 0 to 4.
    if (result >= 5) {
        std::fputs("Unhandled `Prism::Application::SetupResult` ?\n", stderr);
        std::exit(1);
    }
    setup_result = static_cast<PrismApplication::SetupResult>(result);

    // Recorded before the success check, so chosen_api is filled in even when set-up failed. It
    // holds what the application settled on, which can differ from the API asked for.
    switch (app->resolved_graphics_api()) {
    case 0: chosen_api = guestos::renderer::GraphicsApiD3D12; break;
    case 1: chosen_api = guestos::renderer::GraphicsApiVulkan; break;
    case 2: chosen_api = guestos::renderer::GraphicsApiMetal; break;
    case 3: chosen_api = guestos::renderer::GraphicsApiAuto; break;
    default: std::fputs("Unhandled `Prism::UserConfiguration::GraphicsAPI` ?\n", stderr); std::exit(1);
    }

    if (setup_result != PrismApplication::SetupResult::Success) {
        // Dropping the application makes the null checks in the other methods cover a failed
        // set-up as well.
        app.reset();
        return;
    }
    app->set_full_screen(config.wm_option == 1);
    const bool sample_positions = app->sample_positions_supported();
    int level = 0;
    if (sample_positions) {
        // Colour and depth are sampled together, so only counts both formats support may be
        // offered. With 15 for colour and 7 for depth the common bits are 7, which gives level 2.
        level = msaa_level_from(app->sample_counts_supported(PrismApplication::format_rgba8_unorm) &
                                app->sample_counts_supported(PrismApplication::format_d32_float));
    }
    // Stored before update_msaa_options is called, so that code refreshing the options already
    // finds the new level. Without sample positions it stays 0.
    max_msaa_level.store(level, std::memory_order_release);
    config::update_msaa_options(sample_positions);
}

PrismContext::~PrismContext() = default;

bool PrismContext::apply_config(const guestos::renderer::GraphicsConfig& old_config,
                                const guestos::renderer::GraphicsConfig& new_config) {
    // False means nothing changed. A real change returns true even without an application, though
    // then nothing is applied.
    if (old_config == new_config)
        return false;
    if (app == nullptr)
        return true;
    // The settings may discard the framebuffers or change how they are drawn.
    placeholder_framebuffers.clear();
    if (old_config.wm_option != new_config.wm_option)
        app->set_full_screen(new_config.wm_option == 1);
    map_graphics_config(new_config, app->user_config());
    // Only resolution, aspect ratio, downsampling and multisampling changes ask for the
    // framebuffers to be discarded; refresh rate or colour format changes, for instance, do not.
    const bool discard = old_config.res_option != new_config.res_option ||
                         old_config.ar_option != new_config.ar_option || old_config.ds_option != new_config.ds_option ||
                         old_config.msaa_option != new_config.msaa_option;
    app->update_user_config(discard);
    // Comes after update_user_config, so that the multisampling update works from the new setting.
    if (old_config.msaa_option != new_config.msaa_option)
        app->update_multisampling();
    return true;
}

void PrismContext::use_immediate_present() {
    if (app == nullptr)
        return;
    app->enhancement_config().presentationMode = Prism::EnhancementConfiguration::PresentEarly;
    app->update_enhancement_config();
}

void PrismContext::run_graphics_task(const OSTask& task) {
    if (app == nullptr)
        return;
    // The game draws where it likes, the placeholder's framebuffers included.
    placeholder_framebuffers.clear();
    if (placeholder_shown) {
        // The flag limits this call to the first task after placeholder drawing; later tasks skip
        // it.
        app->set_placeholder_shown(false);
        placeholder_shown = false;
    }
    // Pending texture pack actions are applied between tasks, before any display list of this one
    // is processed.
    apply_texture_pack_actions();
    app->reset_rsp();
    // The microcode has to be loaded after the reset and before the display lists, which are
    // interpreted according to it.
    app->load_ucode_gbi(task.ucode & address_mask, task.ucode_data & address_mask, true);
    app->process_display_lists(rdram, task.data_ptr & address_mask, 0, true);
}

double PrismContext::send_dummy_workload(std::uint32_t framebuffer_address) {
    if (app == nullptr)
        return 0.0;
    app->begin_profiling();
    app->set_color_image(0, 2, 320, framebuffer_address);
    app->set_other_mode(0x382C30, 0);
    app->fill_rect(0, 0, 1280, 960);
    app->full_sync();
    return app->end_profiling();
}

void PrismContext::run_placeholder_workload(std::uint32_t framebuffer_address) {
    if (app == nullptr)
        return;
    if (!placeholder_shown) {
        app->set_placeholder_shown(true);
        placeholder_shown = true;
    }
    const float scale = render_scale();
    // Framebuffers drawn at another scale no longer count. If the window scale goes from 3 to 5,
    // the list is emptied and each address is drawn once more.
    if (scale != placeholder_scale) {
        placeholder_framebuffers.clear();
        placeholder_scale = scale;
    }
    // Each framebuffer is filled once. When two addresses alternate, the first two calls draw and
    // later ones return here, until a real task, a settings change or a new scale clears the list.
    if (std::find(placeholder_framebuffers.begin(), placeholder_framebuffers.end(), framebuffer_address) !=
        placeholder_framebuffers.end())
        return;
    send_dummy_workload(framebuffer_address);
    placeholder_framebuffers.push_back(framebuffer_address);
}

void PrismContext::present_screen() {
    if (app == nullptr)
        return;
    const std::uint32_t rate = app->display_refresh_rate();
    if (rate != last_display_refresh_rate) {
        // A rate of 0 is remembered but not passed on, so the settings keep the last real rate.
        // Going from 60 to 0 and back to 60 reports 60 a second time.
        if (rate != 0)
            config::set_display_refresh_rate(rate);
        last_display_refresh_rate = rate;
    }
    app->update_screen();
}

// Ends the application but keeps the object, so app is not null afterwards.
void PrismContext::stop() {
    if (app != nullptr)
        app->end();
}

std::uint32_t PrismContext::output_refresh_rate() {
    return app != nullptr ? app->display_refresh_rate() : 0;
}

float PrismContext::render_scale() {
    if (app == nullptr)
        return 1.0f;
    const UserConfiguration& user = app->user_config();
    switch (user.resolution) {
    case UserConfiguration::Resolution::Manual: return static_cast<float>(user.resolutionMultiplier);
    case UserConfiguration::Resolution::WindowIntegerScale: {
        const std::uint32_t height = app->swap_chain_height();
        // A height of 0 means there is no size to derive a scale from, so the scale is 1.
        if (height == 0)
            return 1.0f;
        // Divides by 240 and rounds up: 720 gives 3, 721 gives 4, and 1080 gives 5 because 1319 /
        // 240 is cut to 5.
        return static_cast<float>(std::max<std::uint32_t>(1u, (height + 239u) / 240u));
    }
    default: return 1.0f;
    }
}

std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t* rdram, ::WindowHandle window,
                                                                          bool developer_mode) {
    // Returns a context even when set-up failed, so the caller has to look at setup_result before
    // relying on it.
    return std::make_unique<PrismContext>(rdram, window, 0, developer_mode);
}

} // namespace quorixui::renderer
