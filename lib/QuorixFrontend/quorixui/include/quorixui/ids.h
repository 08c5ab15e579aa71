// Handles of UI contexts and of the elements and styles inside them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace trellis {
class ElementDocument;
}

namespace quorixui {

class Document;
class Element;
class Style;

// A resource of a context: a key of the context's slot map (bits 0-29), bit 30 set for elements.
struct ResourceId {
    static constexpr std::uint32_t element_flag = 1u << 30;
    static constexpr std::uint32_t key_mask = element_flag - 1;

    std::uint32_t value = 0xFFFFFFFF; // -1: no resource

    bool is_null() const { return value == 0xFFFFFFFF; }
    std::uint32_t key() const { return value & key_mask; }
    friend bool operator==(ResourceId, ResourceId) = default;
};
inline constexpr ResourceId null_resource{0xFFFFFFFF};

struct ResourceIdHash {
    std::size_t operator()(ResourceId id) const noexcept { return id.value; }
};

// A UI context: one document with every element built on it. Misuse (opening two, closing the wrong one,
// touching resources with none open) ends the program through context_error. The value -1 is no context.
class ContextId {
public:
    constexpr ContextId() = default;
    constexpr explicit ContextId(std::uint32_t slot_key) : slot_key_(slot_key) {}

    std::uint32_t slot_key() const { return slot_key_; }
    bool is_null() const { return slot_key_ == 0xFFFFFFFF; }
    friend bool operator==(ContextId, ContextId) = default;

    // ---- Opening (any thread; one context open per thread) ----
    // Makes this context current on the calling thread, waiting while another thread has it open.
    void open();
    // Opens it unless it is already current; true when this call opened it (the caller closes it).
    bool open_if_not_already();
    // Releases this context, which must be current.
    void close();

    // ---- Properties (take the registry lock only; the context need not be open) ----
    Document* get_root_element();
    trellis::ElementDocument* get_document();
    void set_autofocus_element(Element* element);
    Element* get_autofocus_element();
    Element* get_last_focused_element();
    bool takes_input(); // false for an invalid id
    bool takes_mouse(); // false for an invalid id
    // The element holding the engine's focus, or null. The context must be current.
    Element* get_focused_element();

    // ---- Resources (the context must be current on the calling thread) ----
    ResourceId create_resource_id(bool is_element);
    // Stores `resource` (now owned by the context) under a reserved id; elements get their id and an update.
    Style* add_resource(ResourceId id, std::unique_ptr<Style> resource);
    // Builds T(id, args...) as a new resource; returns the non-owning pointer.
    template <typename T, typename... Args> T* create_element(Args&&... args);
    void destroy_resource(Style* resource);
    void destroy_resource(ResourceId id);
    void add_top_level_element(Element* element);
    void queue_element_update(ResourceId id);
    void queue_set_text(Element& element, std::string text);
    // Delivers queued updates, then queued texts; called once a frame with this context current.
    void process_updates();

private:
    std::uint32_t slot_key_ = 0xFFFFFFFF;
};
inline constexpr ContextId null_context{};

} // namespace quorixui
