// Engine start-up and shut-down, the factory, contexts, plugins and the global render interface.
#include "core.h"

#include "trellis/elements.h"
#include "trellis/elements_form.h"
#include "trellis/trellis.h"

#include <algorithm>

namespace trellis {

// Holds the single Core instance, built on first use, and the functions that fill and empty it.
// Initialise has to succeed before CreateContext and LoadFontFace can, while plugins and
// instancers may be registered at any time. Shutdown empties everything again, so a later start
// must register them anew. The factory asks a registered instancer first and falls back to the
// built-in element for the tag.
Core& core() {
    static Core instance;
    return instance;
}

bool Initialise() {
    Core& c = core();
    if (c.initialised)
        return true;
    c.fonts = std::make_unique<FontEngine>();
    if (!c.fonts->ok()) {
        // A failed font engine is dropped, so LoadFontFace keeps answering false and a later call
        // can try again from scratch.
        c.fonts.reset();
        return false;
    }
    c.initialised = true;
    return true;
}

void Shutdown() {
    Core& c = core();
    // Plugins hear of the end first, while contexts and fonts still exist.
    for (Plugin* p : c.plugins)
        p->OnShutdown();
    // Contexts go before fonts and images because destroying them destroys their elements.
    c.contexts.clear();
    c.fonts.reset();
    c.instancers.clear();
    c.plugins.clear();
    c.images.clear();
    c.render_interface = nullptr;
    c.debugger_context = nullptr;
    c.debugger_visible = false;
    c.initialised = false;
}

void SetRenderInterface(RenderInterface* render_interface) {
    core().render_interface = render_interface;
}
RenderInterface* GetRenderInterface() {
    return core().render_interface;
}

Context* CreateContext(const std::string& name, Vector2i dimensions, RenderInterface* render_interface) {
    Core& c = core();
    // A name in use is refused; the existing context is not replaced.
    if (!c.initialised || c.contexts.count(name))
        return nullptr;
    auto context = std::make_unique<Context>(name, dimensions, render_interface);
    Context* raw = context.get();
    c.contexts.emplace(name, std::move(context));
    return raw;
}

Context* GetContext(const std::string& name) {
    const auto it = core().contexts.find(name);
    return it == core().contexts.end() ? nullptr : it->second.get();
}

bool RemoveContext(const std::string& name) {
    return core().contexts.erase(name) != 0;
}

bool LoadFontFace(const std::string& file_path, bool fallback_face, const std::string& family) {
    Core& c = core();
    return c.fonts && c.fonts->load_face(file_path, fallback_face, family);
}

void RegisterPlugin(Plugin* plugin) {
    // Adding the same plugin twice keeps one entry, so it is notified once per event.
    if (plugin && std::find(core().plugins.begin(), core().plugins.end(), plugin) == core().plugins.end())
        core().plugins.push_back(plugin);
}

void UnregisterPlugin(Plugin* plugin) {
    std::erase(core().plugins, plugin);
}

namespace Factory {

// Registering replaces the tag's earlier instancer, and null removes it. The pointer is stored
// without ownership, so it must outlive its registration.
void RegisterElementInstancer(const std::string& tag, ElementInstancer* instancer) {
    if (instancer)
        core().instancers[tag] = instancer;
    else
        core().instancers.erase(tag);
}

ElementPtr InstanceElement(Element* parent, const std::string& tag, const ElementAttributes& attributes) {
    const auto it = core().instancers.find(tag);
    if (it != core().instancers.end()) {
        // An instancer can override even a built-in tag such as "img"; when it returns null the
        // built-in choice below applies.
        if (ElementPtr e = it->second->InstanceElement(parent, tag, attributes))
            return e;
    }
    if (tag == "img")
        return std::make_unique<ElementImage>(tag);
    if (tag == "svg")
        return std::make_unique<ElementSvg>(tag);
    if (tag == "#text")
        return std::make_unique<ElementText>();
    if (tag == "body")
        return std::make_unique<ElementDocument>(tag);
    if (tag == "input")
        return std::make_unique<ElementFormControlInput>(tag);
    if (tag == "select")
        return std::make_unique<ElementFormControlSelect>(tag);
    // Unknown tags become plain elements, so this function never returns null.
    return std::make_unique<Element>(tag);
}

StyleSheetContainerPtr InstanceStyleSheetString(std::string_view text, std::string_view source_name) {
    return parse_style_sheet(text, source_name);
}

} // namespace Factory
} // namespace trellis
