// The UI engine's entry points: start-up and shut-down, the render interface, contexts, fonts and plugins.
// Everything runs on one thread, the UI thread.
#pragma once

#include "trellis/context.h"
#include "trellis/debugger.h"
#include "trellis/element.h"
#include "trellis/element_document.h"
#include "trellis/elements.h"
#include "trellis/elements_form.h"
#include "trellis/factory.h"
#include "trellis/render_interface.h"

#include <string>

namespace trellis {

// Starts the engine (font library, built-in instancers). False when the font library cannot start.
bool Initialise();
// Destroys every context, releases fonts and textures and forgets registrations.
void Shutdown();
// The render interface used by contexts without their own (not owned).
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();

// Creates a context; null when the name is taken or the engine is not started. Owned by the engine.
Context* CreateContext(const std::string& name, Vector2i dimensions, RenderInterface* render_interface = nullptr);
Context* GetContext(const std::string& name);
bool RemoveContext(const std::string& name);

// Loads a font file. A variable font contributes its named instances of weight 400 and 700 (upright and
// italic); `fallback_face` faces supply glyphs the chosen face lacks. `family` overrides the name read
// from the file. False when the file cannot be read as a font.
bool LoadFontFace(const std::string& file_path, bool fallback_face = false, const std::string& family = {});

// Registers a plugin (not owned) for document-created notifications.
void RegisterPlugin(Plugin* plugin);
void UnregisterPlugin(Plugin* plugin);

// Releases every texture loaded from `source` so that its next use loads it again; true when any was released.
bool ReleaseTexture(const std::string& source);

} // namespace trellis
