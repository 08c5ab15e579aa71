// Document: the root element of a context, with directional focus navigation over navigation
// containers and the last focused and hovered elements. UI thread.
#pragma once

#include "quorixui/element.h"

namespace trellis {
class ElementDocument;
}

namespace quorixui {

struct NavRequest {
    Element* focused;
    int step;            // -1 or +1
    NavigationType axis; // Horizontal or Vertical
    NavDirection direction;
};

class Document : public Element {
public:
    Document(ResourceId id, trellis::ElementDocument* document);
    ~Document() override;

    bool handle_rml_event(trellis::Event& event) override;
    void process_event(const Event& event) override;
    std::string_view get_type_name() override { return "Document"; }

    void note_focus_changed();
    // Remembers the element as last hovered when it can take focus; returns its focus state.
    int note_hovered(Element* element);
    void forget_element(Element* element);
    Element* get_last_focused() const { return last_focused; }
    Element* get_last_hovered() const { return last_hovered; }
    void set_resource_id(ResourceId id) { resource_id = id; }

    // The next element of the engine tree in document order that can take focus, wrapping; null when none.
    static trellis::Element* find_next_focusable(trellis::Element* from, bool forward);

private:
    Element* last_focused = nullptr;
    Element* last_hovered = nullptr;
    bool focus_update_pending = false;
};

} // namespace quorixui
