// The UI context registry: contexts and their resource slot maps, opening and closing per thread,
// per-frame delivery of updates and texts, base styles, and the fatal misuse path.
#include "quorixui/ui_context.h"

#include "quorixui/program_config.h"
#include "quorixui/slot_map.h"
#include "quorixui/theme.h"

#include "guestos/errors.h"
#include "trellis/trellis.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace quorixui {
namespace {

// Everything that belongs to one context. The slot map owns the styles and elements, while the
// other members hold ids or plain pointers, so destroying a resource has to clean those up too.
// The mutex stays locked for as long as a thread has the context open.
struct ContextDetails {
    ContextDetails(trellis::ElementDocument* doc) : document(doc), root_element(ResourceId{0}, doc) {}
    std::mutex mutex;
    SlotMap<std::unique_ptr<Style>> resources;
    trellis::ElementDocument* document;
    Document root_element;
    Element* autofocus_element = nullptr;
    std::vector<ResourceId> top_level_elements;
    // A set, so an element queued several times gets one update per pass.
    std::unordered_set<ResourceId, ResourceIdHash> to_update;
    // Kept in order, so when several texts are queued for one element the last one stays.
    std::vector<std::pair<std::string, ResourceId>> to_set_text;
    bool takes_input = true;
    bool takes_mouse = true;
};

struct Registry {
    // Recursive, so code that already holds it can call another function here that takes it again.
    std::recursive_mutex mutex;
    SlotMap<std::unique_ptr<ContextDetails>> contexts;
    // Holds only contexts made with a real document; those on the shared placeholder are not
    // listed.
    std::unordered_map<trellis::ElementDocument*, ContextId> document_contexts;
    std::unique_ptr<trellis::ElementDocument> placeholder;
};

// Never destroyed: contexts left at exit belong to an engine that may already be gone.
Registry& registry() {
    static Registry* r = new Registry();
    return *r;
}

// Each thread has its own open context, at most one at a time. Both variables are set and cleared
// together.
thread_local ContextDetails* current_details = nullptr;
thread_local ContextId current_id;

trellis::Context* engine_context = nullptr;
trellis::StyleSheetContainerPtr base_style_sheet;

class InitializeBaseRcssPlugin final : public trellis::Plugin {
public:
    int GetEventClasses() override { return EVT_DOCUMENT; }
    void OnDocumentLoad(trellis::ElementDocument* document) override {
        if (!base_style_sheet)
            return;
        if (const auto& own = document->GetStyleSheetContainer()) {
            document->SetStyleSheetContainer(own->CombineStyleSheetContainer(*base_style_sheet));
        } else {
            document->SetStyleSheetContainer(
                trellis::StyleSheetContainer().CombineStyleSheetContainer(*base_style_sheet));
        }
    }
};
InitializeBaseRcssPlugin base_plugin;

// The error code is the index into this table, so the order is fixed. A new entry goes at the end
// and needs the limit in context_error_text raised with it.
const char* const error_texts[] = {
    "Attempted to open a UI context without closing another UI context",
    "Attempted to open an invalid UI context",
    "Attempted to close a UI context without one being open",
    "Attempted to close a different UI context than the one that's open",
    "Attempted to destroy an invalid UI element",
    "Attempted to get the current UI context with no UI context open",
    "Attempted to create a UI resource with no open UI context",
    "Attempted to create a UI resource in a different UI context than the one that's open",
    "Attempted to update a UI element with no open UI context",
    "Attempted to update a UI element in a different UI context than the one that's open",
    "Attempted to set the text of a UI element with no open UI context",
    "Attempted to set the text of a UI element in a different UI context than the one that's open",
    "Attempted to get a UI resource with no open UI context",
    "Failed to get a UI resource from the current open UI context",
    "Attempted to destroy a UI resource with no open UI context",
    "Attempted to destroy a UI resource in a different UI context than the one that's open",
    "Attempted to destroy a UI resource that doesn't exist in the current context",
    "Attempted to get the document of an invalid UI context",
    "Attempted to get the autofocus element of an invalid UI context",
    "Attempted to set the autofocus element of an invalid UI context",
    "Internal error in UI context",
};

// Call with the registry lock held; an unknown id gives null. The details are allocated
// separately, so the pointer survives growth of the slot map and can be used after the lock is
// released.
ContextDetails* lookup(ContextId id) {
    auto* p = registry().contexts.get(id.slot_key());
    return p ? p->get() : nullptr;
}

// The current context's details after the checks shared by resource operations.
ContextDetails& require_current(ContextId id, int none_code, int other_code) {
    if (!current_details)
        context_error(none_code);
    if (!(current_id == id))
        context_error(other_code);
    return *current_details;
}

// Deletes every resource still in the map, in index order, with the context current.
void destroy_remaining_resources(ContextDetails& d) {
    for (std::uint32_t key : d.resources.keys()) {
        if (!d.resources.valid(key))
            continue; // destroyed meanwhile by a parent
        // The object leaves the map before its destructor runs, so a destructor that destroys
        // children works on a consistent map.
        auto taken = d.resources.remove(key);
        if (taken && *taken) {
            std::unique_ptr<Style> object = std::move(**taken);
            // The root must drop its pointers to the element while the element still exists.
            if (object && object->is_element())
                d.root_element.forget_element(static_cast<Element*>(object.get()));
            object.reset();
        }
    }
}

} // namespace

const char* context_error_text(int code) {
    if (code >= 0 && code <= 20)
        return error_texts[code];
    return "Unknown UI context error";
}

// Shows the message, then ends the program. Callers go straight on to use pointers they have just
// found to be null, so this must not return.
void context_error(int code) {
    std::string message = "Fatal error in mod - ";
    message += context_error_text(code);
    message += ".";
    message_box(message.c_str());
    guestos::fatal_exit(__FILE__, __LINE__, "context_error", 1);
}

void set_engine_context(trellis::Context* context) {
    engine_context = context;
}

// Gives null while no engine context is set; create_context accepts that and falls back to the
// placeholder.
trellis::ElementDocument* create_rml_document() {
    return engine_context ? engine_context->CreateDocument() : nullptr;
}

ContextId create_context(trellis::ElementDocument* document) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const bool real = document != nullptr;
    // All contexts without a document share one placeholder. They are left out of
    // document_contexts below, since one key could not stand for several contexts.
    if (!document) {
        if (!r.placeholder)
            r.placeholder = std::make_unique<trellis::ElementDocument>("");
        document = r.placeholder.get();
    }
    const std::uint32_t key = r.contexts.insert(std::make_unique<ContextDetails>(document));
    if (key == SlotMap<int>::invalid_key)
        context_error(20);
    ContextDetails& d = *r.contexts.get(key)->get();
    const std::uint32_t root_key = d.resources.insert();
    // Unlike ids from create_resource_id, this one is made without the element flag.
    // process_updates therefore compares against the root id before it tests the flag.
    const ResourceId root_id{root_key};
    d.root_element.set_resource_id(root_id);
    *d.resources.get(root_key) = std::make_unique<Element>(root_id, static_cast<trellis::Element*>(document));
    if (real)
        r.document_contexts[document] = ContextId(key);
    return ContextId(key);
}

// The context is open only while the header is processed and is returned closed, with its document
// hidden. The calling thread must have no other context open, or open() ends the program.
ContextId create_context() {
    trellis::ElementDocument* document = create_rml_document();
    ContextId id = create_context(document);
    id.open();
    if (document) {
        document->ProcessHeader(trellis::DocumentHeader{get_asset_path("").string()});
    }
    id.close();
    if (document)
        document->Hide();
    return id;
}

void ContextId::open() {
    if (current_details)
        context_error(0);
    ContextDetails* d = nullptr;
    {
        // The registry lock is released before the context's mutex is taken. Waiting for that
        // mutex with the registry locked could deadlock with a thread that has the context open
        // and needs the registry.
        std::lock_guard lock(registry().mutex);
        d = lookup(*this);
        if (!d)
            context_error(1);
    }
    // Blocks while another thread has the context open; the thread's own variables are set only
    // once the lock is held.
    d->mutex.lock();
    current_details = d;
    current_id = *this;
}

// True means this call opened the context and the caller has to close it. False means it was open
// already and closing is left to whoever opened it. A different open context is fatal.
bool ContextId::open_if_not_already() {
    if (current_details) {
        if (current_id == *this)
            return false;
        context_error(0);
    }
    open();
    return true;
}

void ContextId::close() {
    if (!current_details)
        context_error(2);
    if (!(current_id == *this))
        context_error(3);
    // A local copy is needed because the thread's pointer is cleared before the unlock. The checks
    // above also ensure that the thread unlocking the mutex is the one that locked it.
    ContextDetails* d = current_details;
    current_details = nullptr;
    current_id = ContextId();
    d->mutex.unlock();
}

// Returns the id that was closed so the caller can reopen it later, or a default id if none was
// open.
ContextId try_close_current_context() {
    if (!current_details)
        return ContextId();
    ContextId id = current_id;
    id.close();
    return id;
}

ContextId get_current_context() {
    if (!current_details)
        context_error(5);
    return current_id;
}

ContextId get_context_from_document(trellis::ElementDocument* document) {
    std::lock_guard lock(registry().mutex);
    const auto it = registry().document_contexts.find(document);
    return it == registry().document_contexts.end() ? ContextId() : it->second;
}

// The lock covers only the lookup. The pointer leads into the context's details and stays valid
// until destroy_all_contexts frees them.
Document* ContextId::get_root_element() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    if (!d)
        context_error(17);
    return &d->root_element;
}

trellis::ElementDocument* ContextId::get_document() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    if (!d)
        context_error(17);
    return d->document;
}

void ContextId::set_autofocus_element(Element* element) {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    if (!d)
        context_error(19);
    // A plain pointer with no ownership; destroy_resource clears it when this element is
    // destroyed.
    d->autofocus_element = element;
}

Element* ContextId::get_autofocus_element() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    if (!d)
        context_error(18);
    return d->autofocus_element;
}

Element* ContextId::get_last_focused_element() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    if (!d)
        context_error(17);
    return d->root_element.get_last_focused();
}

// An unknown id simply gives false here, where the getters above end the program.
bool ContextId::takes_input() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    return d && d->takes_input;
}

bool ContextId::takes_mouse() {
    std::lock_guard lock(registry().mutex);
    ContextDetails* d = lookup(*this);
    return d && d->takes_mouse;
}

Element* ContextId::get_focused_element() {
    ContextDetails& d = require_current(*this, 6, 7);
    trellis::ElementDocument* document = get_document();
    if (!document || !document->GetOwnerContext())
        return nullptr;
    trellis::Element* focus = document->GetOwnerContext()->GetFocusElement();
    if (!focus)
        return nullptr;
    Element* found = nullptr;
    d.resources.for_each([&](std::uint32_t, std::unique_ptr<Style>& object) {
        if (found || !object || !object->is_element())
            return;
        auto* e = static_cast<Element*>(object.get());
        // Matches by the engine id that add_resource built from the type name and resource id. The
        // loop has no early exit, so later entries are skipped once a match is found.
        if (e->get_id() == focus->GetId())
            found = e;
    });
    return found;
}

// Reserves an empty slot, so the id exists before its object does. Until add_resource fills it the
// slot holds null, which is why readers test the stored pointer as well as the slot.
ResourceId ContextId::create_resource_id(bool is_element) {
    ContextDetails& d = require_current(*this, 6, 7);
    const std::uint32_t key = d.resources.insert();
    if (key == SlotMap<int>::invalid_key)
        context_error(20);
    return ResourceId{is_element ? ((key & ResourceId::key_mask) | ResourceId::element_flag) : key};
}

Style* ContextId::add_resource(ResourceId id, std::unique_ptr<Style> resource) {
    ContextDetails& d = require_current(*this, 6, 7);
    std::unique_ptr<Style>* slot = d.resources.get(id.key());
    if (!slot)
        context_error(20);
    *slot = std::move(resource);
    Style* stored = slot->get();
    if (stored && stored->is_element()) {
        auto* e = static_cast<Element*>(stored);
        // The resource id makes this name unique within the context, and get_focused_element
        // relies on that.
        e->set_id(std::string(e->get_type_name()) + "-" + std::to_string(id.value));
        // Each new element gets an update on the next pass without having to ask for one.
        d.to_update.insert(id);
    }
    return stored;
}

void ContextId::destroy_resource(Style* resource) {
    if (!resource)
        return;
    if (resource->is_element()) {
        std::lock_guard lock(registry().mutex);
        if (ContextDetails* d = lookup(*this))
            d->root_element.forget_element(static_cast<Element*>(resource));
    }
    destroy_resource(resource->get_resource_id());
}

// The order matters: the slot is removed first, then the other lists are cleaned, and the object
// is destroyed last. Its destructor may come back here for its children, and by then its own id is
// no longer valid. Queued texts stay, since process_updates skips ids it cannot find.
void ContextId::destroy_resource(ResourceId id) {
    ContextDetails& d = require_current(*this, 14, 15);
    auto taken = d.resources.remove(id.key());
    if (!taken)
        context_error(16);
    auto& tl = d.top_level_elements;
    tl.erase(std::remove(tl.begin(), tl.end(), id), tl.end());
    d.to_update.erase(id);
    if (*taken) {
        std::unique_ptr<Style> object = std::move(**taken);
        if (object && object->is_element())
            d.root_element.forget_element(static_cast<Element*>(object.get()));
        if (d.autofocus_element == object.get())
            d.autofocus_element = nullptr;
        object.reset();
    }
}

void ContextId::add_top_level_element(Element* element) {
    ContextDetails& d = require_current(*this, 6, 7);
    d.top_level_elements.push_back(element->get_resource_id());
}

void ContextId::queue_element_update(ResourceId id) {
    ContextDetails& d = require_current(*this, 8, 9);
    if (!(id == d.root_element.get_resource_id()) && !d.resources.valid(id.key()))
        context_error(9);
    d.to_update.insert(id);
}

// Keeps the id and not the element, so an element destroyed before the next pass is skipped
// instead of reached through a dead pointer.
void ContextId::queue_set_text(Element& element, std::string text) {
    ContextDetails& d = require_current(*this, 10, 11);
    d.to_set_text.emplace_back(std::move(text), element.get_resource_id());
}

// Runs one pass: queued updates first, then queued texts, so a text set by an update handler
// appears in the same pass. The context must be open on this thread.
void ContextId::process_updates() {
    if (!current_details || !(current_id == *this))
        context_error(20);
    ContextDetails& d = *current_details;
    // Taken out of the context before the loop, because handlers may queue again. Those requests
    // land in the emptied set and wait for the next pass, so an element that requeues itself, such
    // as a pulsing slider, cannot keep this loop running.
    auto updates = std::move(d.to_update);
    d.to_update.clear();
    const Event update{EventType::Update, std::monostate{}};
    for (ResourceId id : updates) {
        if (id == d.root_element.get_resource_id()) {
            d.root_element.dispatch_event(update);
            continue;
        }
        // Lets only ids with the element flag through; the root has been handled above.
        if ((id.value >> 30) != 1)
            continue;
        std::unique_ptr<Style>* slot = d.resources.get(id.key());
        // Looked up afresh for each id, because an earlier handler in this pass may have destroyed
        // the element.
        if (!slot || !*slot || !(*slot)->is_element())
            continue;
        static_cast<Element*>(slot->get())->dispatch_event(update);
    }
    auto texts = std::move(d.to_set_text);
    d.to_set_text.clear();
    for (auto& [text, id] : texts) {
        std::unique_ptr<Style>* slot = d.resources.get(id.key());
        if (!slot || !*slot || !(*slot)->is_element())
            continue;
        if (trellis::Element* base = static_cast<Element*>(slot->get())->get_base())
            base->SetInnerRML(text);
    }
}

void destroy_all_contexts() {
    Registry& r = registry();
    // Each context is emptied with only its own lock held: element code takes the registry lock inside
    // a context's lock, so holding the registry lock here too would invert that order. No other thread
    // has a context open, so the list cannot change meanwhile.
    std::vector<std::pair<std::uint32_t, ContextDetails*>> contexts;
    {
        std::lock_guard lock(r.mutex);
        for (std::uint32_t key : r.contexts.keys())
            contexts.emplace_back(key, r.contexts.get(key)->get());
    }
    for (auto [key, d] : contexts) {
        if (d->document)
            d->document->Hide();
        std::lock_guard context_lock(d->mutex);
        // Set by hand because the mutex is held by the guard and not through open(). Destroying
        // resources requires the context to be current on this thread.
        current_details = d;
        current_id = ContextId(key);
        d->root_element.clear_children();
        // The front is read again each time, since destroying one element can remove others. Both
        // branches take the id off the list, so the loop ends.
        while (!d->top_level_elements.empty()) {
            const ResourceId id = d->top_level_elements.front();
            if (d->resources.valid(id.key()))
                ContextId(key).destroy_resource(id);
            else
                d->top_level_elements.erase(d->top_level_elements.begin());
        }
        d->to_set_text.clear();
        d->to_update.clear();
        // Clears what is not reachable from the top-level list, such as plain styles and the
        // root's own slot.
        destroy_remaining_resources(*d);
        current_details = nullptr;
        current_id = ContextId();
    }
    // The details, and the mutexes in them, are freed only after every context lock has been
    // released, as destroying a locked mutex is undefined.
    std::lock_guard lock(r.mutex);
    for (std::uint32_t key : r.contexts.keys()) {
        if (auto* details = r.contexts.get(key))
            details->reset();
    }
    r.contexts.clear();
    r.document_contexts.clear();
}

// Builds the sheet from the theme's own text, then merges the file into it. The plugin applies the
// result as documents load, so call this before creating those that need it.
void load_base_styles(const std::filesystem::path& rcss_file) {
    base_style_sheet =
        trellis::Factory::InstanceStyleSheetString(theme::get_base_style_sheet(), "quorixui base styles");
    std::ifstream in(rcss_file, std::ios::in);
    if (in) {
        std::stringstream text;
        text << in.rdbuf();
        auto file_sheet = trellis::Factory::InstanceStyleSheetString(text.str(), rcss_file.filename().string());
        base_style_sheet->MergeStyleSheetContainer(*file_sheet);
    } else {
        // A missing file is only reported; the theme's styles still apply.
        std::fprintf(stderr, "[jtn][ui] Base style file %s could not be read\n", rcss_file.string().c_str());
    }
    // Unregistered first so that calling this again does not leave the plugin registered twice.
    trellis::UnregisterPlugin(&base_plugin);
    trellis::RegisterPlugin(&base_plugin);
}

} // namespace quorixui
