// The frame the prompt and the assign-players modal share: a dimmed backdrop and a centred window up to
// 700 dp wide, built under a root element. UI thread, with the root's context open.
#pragma once

#include "quorixui/element.h"

namespace quorixui::modals {

// Builds the backdrop and the centring wrapper under `root`; returns the window (its border in `border`).
Element* build_dialog_window(Element* root, theme::color border);

} // namespace quorixui::modals
