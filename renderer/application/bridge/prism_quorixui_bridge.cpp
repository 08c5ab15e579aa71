// Adapts Prism::Application to the UI's PrismApplication interface and passes it the UI's render
// hooks, so the renderer itself never depends on the UI.
#include "prism_quorixui_bridge.h"

#include "prism/application/application.h"
#include "quorixui/render/render_hooks.h"

#include <cstdio>

namespace prism_bridge {

namespace {

using quorixui::renderer::PrismApplication;

// Puts a Prism::Application behind the interface the UI calls. The factory at the end builds the
// adapter, whose constructor converts the core and configuration records, adds the extra microcode
// rows and installs the render hooks, all before the caller can run setup. From then on the
// methods forward to the application. Those that reach through objects the application holds by
// pointer test the pointer first, so a call made too early does nothing or returns a neutral
// value.
Prism::Application::Core toCore(const quorixui::renderer::PrismApplicationCore& core) {
    Prism::Application::Core out;
    out.window = static_cast<SDL_Window*>(core.window);
    out.HEADER = core.header;
    out.RDRAM = core.rdram;
    out.DMEM = core.dmem;
    out.IMEM = core.imem;
    // The position in this table is the index into core.registers: entry 0 is MI_INTR_REG and
    // entry 8 is DPC_TMEM_REG. Reordering either side would connect the wrong registers without a
    // compile error, since all have the same type.
    uint32_t** registers[9] = {&out.MI_INTR_REG,     &out.DPC_START_REG,    &out.DPC_END_REG,
                               &out.DPC_CURRENT_REG, &out.DPC_STATUS_REG,   &out.DPC_CLOCK_REG,
                               &out.DPC_BUFBUSY_REG, &out.DPC_PIPEBUSY_REG, &out.DPC_TMEM_REG};
    for (int i = 0; i < 9; i++) {
        *registers[i] = core.registers[i];
    }
    // The renderer only reads the VI block.
    auto* vi = const_cast<uint32_t*>(core.vi_registers);
    // The VI registers arrive as one block of consecutive 32-bit words, and the order here gives
    // each its word: VI_WIDTH_REG is entry 2, so it points 8 bytes into the block.
    uint32_t** viRegisters[14] = {&out.VI_STATUS_REG,    &out.VI_ORIGIN_REG,  &out.VI_WIDTH_REG,   &out.VI_INTR_REG,
                                  &out.VI_V_CURRENT_REG, &out.VI_BURST_REG,   &out.VI_V_SYNC_REG,  &out.VI_H_SYNC_REG,
                                  &out.VI_LEAP_REG,      &out.VI_H_START_REG, &out.VI_V_START_REG, &out.VI_V_BURST_REG,
                                  &out.VI_X_SCALE_REG,   &out.VI_Y_SCALE_REG};
    // Without a block all 14 pointers become null, rather than small bogus addresses computed from
    // a null base.
    for (int i = 0; i < 14; i++) {
        *viRegisters[i] = vi != nullptr ? vi + i : nullptr;
    }
    out.checkInterrupts = core.check_interrupts;
    return out;
}

Prism::ApplicationConfiguration toConfiguration(const quorixui::renderer::PrismApplicationConfiguration& config) {
    Prism::ApplicationConfiguration out;
    out.appId = config.app_id;
    out.userPath = config.user_path;
    // When set, the renderer derives the user folder from its data root and appId, so the path
    // copied above is not the final one.
    out.detectDataPath = config.use_local_app_data;
    out.useConfigurationFile = config.use_config_file;
    return out;
}

// Owns the application by value, so both live and die together. Nothing here calls end on
// destruction: after a successful setup the owner has to call it before deleting the adapter.
class BridgedApplication final : public PrismApplication {
public:
    // The converted records are temporaries, which is fine because the application copies them.
    // The machine memory and registers they point to are not copied and must outlive this object.
    BridgedApplication(const quorixui::renderer::PrismApplicationCore& core,
                       const quorixui::renderer::PrismApplicationConfiguration& configuration)
        : app(toCore(core), toConfiguration(configuration)) {
        for (const quorixui::renderer::MicrocodeRow& row : configuration.microcode_rows) {
            const auto table = row.text ? Prism::GBIDatabase::Table::Text : Prism::GBIDatabase::Table::Data;
            // A row is refused when its name matches no known microcode. It is reported and
            // skipped, and the remaining rows are still added.
            if (!app.microcodes.addRow(table, row.length, row.hash, {row.name})) {
                std::fprintf(stderr, "[prism] no microcode is named \"%s\": its %s row is not added\n",
                             row.name.c_str(), row.text ? "text" : "data");
            }
        }
        // The registered hook is looked up when the renderer calls this, not now, so a hook the UI
        // registers after construction is still found. With none registered, nothing is called.
        app.renderHooks.init = [](facet::RenderInterface* renderInterface, facet::RenderDevice* device) {
            if (Prism::RenderHookInit init = Prism::getRenderHookInit()) {
                init(renderInterface, device);
            }
        };
        // Unlike its neighbours this returns the current draw hook instead of running it, so the
        // lookup happens anew at each request and an empty hook is not filtered out here.
        app.renderHooks.draw = [] { return Prism::UiDrawHook(Prism::getRenderHookDraw()); };
        app.renderHooks.deinit = [] {
            if (Prism::RenderHookDeinit deinit = Prism::getRenderHookDeinit()) {
                deinit();
            }
        };
    }

    // Hands out a reference into the application: writes change the setting in place, and the
    // reference is valid only as long as this adapter. Applying the change is a separate call to
    // update_user_config.
    Prism::UserConfiguration& user_config() override { return app.userConfig; }
    Prism::EnhancementConfiguration& enhancement_config() override { return app.enhancementConfig; }
    void set_developer_mode(bool enabled) override { app.userConfig.developerMode = enabled; }
    // The number is the SetupResult value: 0 is success, 4 for example means no graphics device
    // was found. After anything but 0, end must not be called.
    std::uint32_t setup(std::uint32_t windowThreadId) override {
        return static_cast<std::uint32_t>(app.setup(windowThreadId));
    }
    // Reads 1, the member's initial value, until set-up resolves an API.
    std::int32_t resolved_graphics_api() const override { return app.resolvedGraphicsAPI; }
    void end() override { app.end(); }
    void set_full_screen(bool fullScreen) override { app.setFullScreen(fullScreen); }
    void update_user_config(bool discardFramebuffers) override { app.updateUserConfig(discardFramebuffers); }
    void update_multisampling() override { app.updateMultisampling(); }
    void update_enhancement_config() override { app.updateEnhancementConfig(); }
    void update_screen() override { app.updateScreen(); }
    void set_placeholder_shown(bool shown) override { app.setPlaceholderShown(shown); }
    std::uint32_t display_refresh_rate() const override {
        return app.appWindow != nullptr ? app.appWindow->getRefreshRate() : 0;
    }
    std::uint32_t swap_chain_height() const override {
        if (app.sharedResources == nullptr) {
            return 0;
        }
        // The height is shared with the renderer's threads, so it is read under their mutex. The
        // null test has to come first because the mutex lives inside that object.
        std::lock_guard lock(app.sharedResources->shared.configurationMutex);
        return app.sharedResources->shared.swapChainHeight;
    }

    bool sample_positions_supported() const override {
        return app.device != nullptr && app.device->getCapabilities().sampleLocations;
    }
    std::uint32_t sample_counts_supported(std::uint32_t format) const override {
        if (app.device == nullptr) {
            return 0;
        }
        // The cases are the interface's own format constants, translated here to render formats.
        // Any other format answers 1, which stays distinct from the 0 given when there is no
        // device.
        switch (format) {
        case format_rgba8_unorm: return app.device->getSampleCountsSupported(facet::RenderFormat::R8G8B8A8_UNORM);
        case format_d32_float: return app.device->getSampleCountsSupported(facet::RenderFormat::D32_FLOAT);
        default: return 1;
        }
    }

    void reset_rsp() override {
        if (app.state != nullptr) {
            app.state->rsp->reset();
        }
    }
    // Depends on the interpreter, not the State; the interpreter is kept when end shuts the
    // renderer down.
    void load_ucode_gbi(std::uint32_t ucodeAddress, std::uint32_t ucodeDataAddress, bool taskStart) override {
        if (app.interpreter != nullptr) {
            app.interpreter->loadUCodeGBI(ucodeAddress, ucodeDataAddress, taskStart);
        }
    }
    // Forwarded without a test of its own, so it may only be called after a successful setup.
    void process_display_lists(std::uint8_t* rdram, std::uint32_t start, std::uint32_t end, bool highLevel) override {
        app.processDisplayLists(rdram, start, end, highLevel);
    }
    void begin_profiling() override {
        if (app.state != nullptr) {
            app.state->beginProfiling();
        }
    }
    // Without a State the answer is 0.0, which looks the same as a measured time of zero.
    double end_profiling() override { return app.state != nullptr ? app.state->endProfiling() : 0.0; }
    void full_sync() override {
        if (app.state != nullptr) {
            app.state->fullSync();
        }
    }
    void set_color_image(std::uint32_t format, std::uint32_t pixelSize, std::uint32_t width,
                         std::uint32_t address) override {
        if (app.state != nullptr) {
            // The casts keep the low 8 bits of format and pixel size and the low 16 of width: 320
            // passes unchanged, while 65536 would become 0. The address keeps its full 32 bits.
            app.state->rdp->setColorImage(static_cast<uint8_t>(format), static_cast<uint8_t>(pixelSize),
                                          static_cast<uint16_t>(width), address);
        }
    }
    void set_other_mode(std::uint32_t high, std::uint32_t low) override {
        if (app.state != nullptr) {
            app.state->rdp->setOtherMode(high, low);
        }
    }
    void fill_rect(std::int32_t ulx, std::int32_t uly, std::int32_t lrx, std::int32_t lry) override {
        if (app.state != nullptr) {
            app.state->rdp->fillRect(ulx, uly, lrx, lry);
        }
    }

    void load_replacement_directories(const std::vector<quorixui::renderer::ReplacementPackLocation>& packs) override {
        if (app.textureCache == nullptr) {
            return;
        }
        // The UI and the renderer each have their own ReplacementPackLocation type, so the packs
        // are copied field by field, in the order given.
        std::vector<Prism::ReplacementPackLocation> locations;
        locations.reserve(packs.size());
        for (const auto& pack : packs) {
            locations.push_back({pack.path, pack.base_path});
        }
        app.textureCache->loadReplacementDirectories(locations);
    }
    void clear_replacement_directories() override {
        if (app.textureCache != nullptr) {
            app.textureCache->clearReplacementDirectories();
        }
    }

private:
    Prism::Application app;
};

} // namespace

// Runs no set-up, but constructing the application may create the user folder, and a file-system
// exception from that passes through to the caller.
std::unique_ptr<PrismApplication>
create_application(const quorixui::renderer::PrismApplicationCore& core,
                   const quorixui::renderer::PrismApplicationConfiguration& configuration) {
    return std::make_unique<BridgedApplication>(core, configuration);
}

} // namespace prism_bridge
