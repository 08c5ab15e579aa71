// Element instancers by tag, the document-created hook, and style-sheet construction from text.
#pragma once

#include "trellis/element.h"
#include "trellis/style_sheet.h"

#include <string>

namespace trellis {

class ElementInstancer {
public:
    virtual ~ElementInstancer() = default;
    virtual ElementPtr InstanceElement(Element* parent, const std::string& tag,
                                       const ElementAttributes& attributes) = 0;
    // Kept for symmetry with InstanceElement; the engine deletes elements through their destructor.
    virtual void ReleaseElement(Element* element) { delete element; }
};

// An instancer for an element class whose constructor takes the tag.
template <typename T> class ElementInstancerGeneric : public ElementInstancer {
public:
    ElementPtr InstanceElement(Element*, const std::string& tag, const ElementAttributes&) override {
        return std::make_unique<T>(tag);
    }
};

// Notified of engine events; registered with RegisterPlugin, not owned.
class Plugin {
public:
    enum EventClass { EVT_BASIC = 1, EVT_DOCUMENT = 2, EVT_ELEMENT = 4, EVT_ALL = 7 };
    virtual ~Plugin() = default;
    virtual int GetEventClasses() { return EVT_ALL; }
    // After a document was created, before it is handed to its creator.
    virtual void OnDocumentLoad(ElementDocument* document) {}
    virtual void OnShutdown() {}
};

namespace Factory {
// Registers the instancer used for `tag` (not owned; must live until Shutdown). Replaces an earlier one.
void RegisterElementInstancer(const std::string& tag, ElementInstancer* instancer);
// An element for the tag: the registered instancer's, img/svg/br/text built-ins, else a plain Element.
ElementPtr InstanceElement(Element* parent, const std::string& tag, const ElementAttributes& attributes = {});
// Parses sheet text; bad parts are reported under `source_name` and skipped. Never null.
StyleSheetContainerPtr InstanceStyleSheetString(std::string_view text, std::string_view source_name);
} // namespace Factory

} // namespace trellis
