// The registry of UI contexts and of the resources inside them, the per-frame delivery of queued
// updates and texts, the base styles every document receives, and the fatal misuse path.
#pragma once

#include "quorixui/document.h"
#include "quorixui/element.h"
#include "quorixui/ids.h"

#include <filesystem>
#include <memory>

namespace trellis {
class Context;
class ElementDocument;
} // namespace trellis

namespace quorixui {

// The engine context new documents are made in (not owned). Set by the UI start-up before contexts exist.
void set_engine_context(trellis::Context* context);
// A new empty engine document in the engine context; null when none is set.
trellis::ElementDocument* create_rml_document();

// A new context over a fresh document with the assets folder as its base; created closed and hidden.
ContextId create_context();
// A context over an existing document (a placeholder document when null); not opened.
ContextId create_context(trellis::ElementDocument* document);
// Closes the current context if any and returns it; -1 when none was open.
ContextId try_close_current_context();
// The context open on this thread; fatal when none.
ContextId get_current_context();
// The context of an engine document, or -1.
ContextId get_context_from_document(trellis::ElementDocument* document);
// Destroys every context and all in it, each with it current. No other thread may have a context open.
void destroy_all_contexts();

// Parses the compiled-in base sheet, merges `rcss_file` after it and registers the document hook.
// A missing file leaves only the compiled-in rules (a line on stderr says so).
void load_base_styles(const std::filesystem::path& rcss_file);

// Shows "Fatal error in mod - " with the code's text and a full stop, then exits with status 1.
[[noreturn]] void context_error(int code);
// The text of a code ("Unknown UI context error" above 20).
const char* context_error_text(int code);

template <typename T, typename... Args> T* ContextId::create_element(Args&&... args) {
    const ResourceId id = create_resource_id(true);
    auto object = std::make_unique<T>(id, std::forward<Args>(args)...);
    T* raw = object.get();
    add_resource(id, std::move(object));
    return raw;
}

} // namespace quorixui
