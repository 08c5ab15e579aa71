// The developer inspector as the present thread and the application window reach it, and the
// present queue's slot that holds it. The inspector itself (a GUI library over the swap chain)
// lives with the renderer's inspector sources.
#pragma once

#include "facet/render_interface.h"

#include <filesystem>
#include <memory>
#include <mutex>

union SDL_Event;

namespace Prism {

class InspectorInterface {
public:
    virtual ~InspectorInterface() = default;
    // The file that keeps its window layout.
    virtual void setIniPath(const std::filesystem::path& path) = 0;
    // True when the inspector consumed the event.
    virtual bool handleSdlEvent(const SDL_Event& event) = 0;
    // Records the last finished GUI frame into `list`, whose framebuffer is bound; records
    // nothing before the first frame. Present thread, under the slot's mutex.
    virtual void draw(facet::RenderCommandList* list) = 0;
};

// Where the inspector lives while it is toggled on. Lock order: `mutex`, then the inspector's
// own frame lock. The present thread holds `mutex` from the inspector's draw until the GPU has
// finished that present, so an inspector is never destroyed while a present still uses it; it
// may hold the render-target mutex meanwhile, so code holding `mutex` never takes that one.
struct InspectorSlot {
    std::mutex mutex;
    std::unique_ptr<InspectorInterface> inspector;
};

} // namespace Prism
