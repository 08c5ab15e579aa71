/*
 * Wraps the UI layer's renderer creation so that the start watch is told when the attempt ends, by
 * success or by exception, and keeps the guest memory base in an atomic for other threads.
 */
#include "render_context.h"

#include "start_watch.h"

#include "quorixui/prism_context.h"

#include <atomic>
#include <cstdio>
#include <exception>

namespace {
std::atomic<std::uint8_t*> rdram_base{nullptr};
} // namespace

std::uint8_t* recorded_rdram_base() {
    return rdram_base.load();
}

std::unique_ptr<guestos::renderer::RendererContext> create_render_context(std::uint8_t* rdram, WindowHandle window,
                                                                          bool developer_mode) {
    std::fprintf(stderr, "[jtn] create_render_context (Prism)...\n");
    // Stored before the creation, so the base can be read while that still runs and stays set if
    // it throws.
    rdram_base.store(rdram);
    std::unique_ptr<guestos::renderer::RendererContext> context;
    try {
        context = quorixui::renderer::create_render_context(rdram, window, developer_mode);
    } catch (const std::exception& e) {
        note_renderer_made();
        std::fprintf(stderr, "[jtn] render context EXCEPTION: %s\n", e.what());
        throw;
    } catch (...) {
        // Must come before the rethrow, which skips the call after the try block.
        note_renderer_made();
        std::fprintf(stderr, "[jtn] render context UNKNOWN exception\n");
        throw;
    }
    note_renderer_made();
    std::fprintf(stderr, "[jtn] create_render_context done (ctx=%p)\n", static_cast<void*>(context.get()));
    return context;
}
