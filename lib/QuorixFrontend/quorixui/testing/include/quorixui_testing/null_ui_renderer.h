// The UI without a GPU, for tests and benchmarks: a renderer whose engine draws into a recording
// render interface (images handed over as bytes are dropped), and the UI's shutdown as the
// renderer's hook runs it.
#pragma once

#include "quorixui/render_hooks.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"
#include "trellis_testing/recording_render_interface.h"

#include <memory>
#include <string>
#include <vector>

namespace quorixui_testing {

class NullUiRenderer final : public quorixui::UiRenderer {
public:
    trellis::RenderInterface* get_render_interface() override { return &recorder; }
    void start(facet::RenderCommandList*, int, int) override {}
    void end(facet::RenderCommandList*, facet::RenderFramebuffer*) override {}
    void queue_image_from_bytes(const std::string&, const std::vector<char>&) override {}
    trellis_test::RecordingRenderInterface recorder;
};

// For quorixui::set_ui_renderer_factory.
inline std::unique_ptr<quorixui::UiRenderer> make_null_ui_renderer(facet::RenderInterface*, facet::RenderDevice*) {
    return std::make_unique<NullUiRenderer>();
}

// Ends the UI started on this renderer: the open context closed, queued tasks run, the UI state
// and the hooks gone.
inline void stop_ui() {
    quorixui::try_close_current_context();
    quorixui::run_ui_tasks();
    quorixui::shutdown_ui();
    quorixui::set_frontend_hooks({});
    quorixui::set_ui_renderer_factory(nullptr);
}

} // namespace quorixui_testing
