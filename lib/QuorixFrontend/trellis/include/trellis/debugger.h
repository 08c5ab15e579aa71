// A stand-in for an interactive element viewer: while made visible it writes the element tree of its context,
// with each element's box, to standard error. The framework toggles it with F8 in debug mode.
#pragma once

#include <string>

namespace trellis {
class Context;
}

namespace trellis::Debugger {

// Binds the debugger to a context (not owned); false for null. A later call rebinds it.
bool Initialise(Context* context);
// Unbinds and hides it.
void Shutdown();
// Showing it dumps the bound context's tree once; hiding writes nothing. Without a context it stays hidden.
void SetVisible(bool visible);
bool IsVisible();

// The tree of every document of the context, one element a line, indented by depth: tag, id, classes and
// pseudo-classes, then the border box in context pixels ("[x y w h]"), "hidden" documents marked.
std::string DumpElementTree(const Context& context);

} // namespace trellis::Debugger
