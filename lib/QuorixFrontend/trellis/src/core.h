// Process-wide engine state: contexts, instancers, plugins, the render interface and the font engine.
#pragma once

#include "font_engine.h"
#include "trellis/context.h"
#include "trellis/factory.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace trellis {

class ElementImage;

struct Core {
    bool initialised = false;
    RenderInterface* render_interface = nullptr;
    std::map<std::string, std::unique_ptr<Context>> contexts;
    std::map<std::string, ElementInstancer*> instancers;
    std::vector<Plugin*> plugins;
    std::unique_ptr<FontEngine> fonts;
    std::set<ElementImage*> images;      // live image elements, for ReleaseTexture(source)
    Context* debugger_context = nullptr; // bound by Debugger::Initialise; cleared when the context goes
    bool debugger_visible = false;
};

Core& core();

} // namespace trellis
