// The three UI render hooks as the renderer finds them: stored once by the UI at start-up, read by
// the renderer during its set-up, for every presented frame and when it ends.
#pragma once

#include "facet/render_interface.h"

namespace Prism {

// Called once the render device exists, on the presentation thread (neither pointer owned).
using RenderHookInit = void (*)(facet::RenderInterface* render_interface, facet::RenderDevice* device);
// Called for every presented frame after the picture is drawn and before present; the framebuffer
// of the swap-chain image is bound on the list.
using RenderHookDraw = void (*)(facet::RenderCommandList* list, facet::RenderFramebuffer* framebuffer);
// Called when the renderer ends.
using RenderHookDeinit = void (*)();

// Stores the hooks (any may be null); any thread.
void setRenderHooks(RenderHookInit init, RenderHookDraw draw, RenderHookDeinit deinit);
// The stored hooks; null before setRenderHooks. Any thread.
RenderHookInit getRenderHookInit();
RenderHookDraw getRenderHookDraw();
RenderHookDeinit getRenderHookDeinit();

} // namespace Prism
