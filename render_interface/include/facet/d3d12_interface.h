// Entry of the Direct3D 12 back end (Windows builds only).
#pragma once

#if defined(_WIN32)

#include "facet/render_interface.h"

#include <memory>

namespace facet {

// Creates the DXGI factory and lists the usable adapters; null when no factory could be made (the
// reason is printed). Call from the thread that will own the renderer.
std::unique_ptr<RenderInterface> CreateD3D12Interface();

} // namespace facet

#endif
