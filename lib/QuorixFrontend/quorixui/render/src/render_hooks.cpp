// Process-wide storage of the UI render hooks.
#include "quorixui/render/render_hooks.h"

#include <atomic>

namespace Prism {

namespace {
// Keeps three callbacks in separate atomics that are null until setRenderHooks stores them; each
// load or store is atomic by itself, but the three together are not one atomic update.
std::atomic<RenderHookInit> hook_init{nullptr};
std::atomic<RenderHookDraw> hook_draw{nullptr};
std::atomic<RenderHookDeinit> hook_deinit{nullptr};
} // namespace

void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit) {
    hook_init.store(init);
    hook_draw.store(draw);
    hook_deinit.store(deinit);
}

RenderHookInit getRenderHookInit() {
    return hook_init.load();
}
RenderHookDraw getRenderHookDraw() {
    return hook_draw.load();
}
RenderHookDeinit getRenderHookDeinit() {
    return hook_deinit.load();
}

} // namespace Prism
