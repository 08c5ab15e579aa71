// The bridge between the UI's renderer context and the renderer application: builds a
// Prism::Application behind the context's own PrismApplication interface and hands it the UI's
// render hooks. Install `prism_bridge::create_application` with
// quorixui::renderer::set_prism_application_factory.
#pragma once

#include "quorixui/prism_application.h"

#include <memory>

namespace prism_bridge {

// A new application for `core` and `configuration`, not yet set up; matches
// quorixui::renderer::PrismApplicationFactory. Never null. Call from the renderer's thread.
std::unique_ptr<quorixui::renderer::PrismApplication>
create_application(const quorixui::renderer::PrismApplicationCore& core,
                   const quorixui::renderer::PrismApplicationConfiguration& configuration);

} // namespace prism_bridge
