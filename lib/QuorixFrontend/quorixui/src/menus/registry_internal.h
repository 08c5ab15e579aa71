// What the tab builders use of the registry beyond its public face.
#pragma once

#include "quorixui/ids.h"

namespace quorixui {
class Element;
}

namespace quorixui::config {

// Builds the controls page under `parent` through the installed page builder, else the program's
// controls page. UI thread, with `context` open.
void build_controls_page(ContextId context, Element* parent);

} // namespace quorixui::config
