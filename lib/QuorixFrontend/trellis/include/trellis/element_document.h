// A document: the root element of one screen of UI inside a context, with its style sheets.
#pragma once

#include "trellis/element.h"
#include "trellis/style_sheet.h"

#include <memory>

namespace trellis {

struct PaintCache;

// Header of a document: the source its relative references resolve against.
struct DocumentHeader {
    std::string source; // a folder (ending in a separator) or a file in it
};

class ElementDocument : public Element {
public:
    explicit ElementDocument(std::string tag = "body");
    ~ElementDocument() override;

    // Creates an element for the tag through the registered instancers (a plain Element otherwise).
    // The element belongs to the caller until appended.
    ElementPtr CreateElement(const std::string& tag);
    // Makes a detached text node.
    ElementPtr CreateTextNode(const std::string& text);

    void SetStyleSheetContainer(StyleSheetContainerPtr sheets);
    const StyleSheetContainerPtr& GetStyleSheetContainer() const { return sheets_; }
    void ProcessHeader(const DocumentHeader& header);
    // The folder relative sources resolve against, with a trailing separator; empty when none.
    const std::string& GetBasePath() const { return base_path_; }
    // Joins a relative file source to the base path; "?"-prefixed names and absolute paths are unchanged.
    std::string ResolvePath(const std::string& source) const;

    // Shown documents are updated and drawn; documents start hidden.
    void Show();
    void Hide();
    bool IsShown() const { return shown_; }
    // Moves the document to the top of its context's drawing order.
    void PullToFront();
    Context* GetOwnerContext() const { return context_; }

    // Engine internals: style and layout dirt of the tree. Either also means the last painting is stale.
    // Every element's style is computed again (the sheets, the dp ratio or the shown state changed).
    void mark_style_dirty() {
        restyle_ = true;
        mark_restyle_pending();
    }
    // Some elements of the tree are marked for a new style (Element::DirtyStyle).
    void mark_restyle_pending() {
        style_dirty_ = true;
        layout_dirty_ = true;
        paint_dirty_ = true;
    }
    void mark_layout_dirty() {
        layout_dirty_ = true;
        paint_dirty_ = true;
    }
    bool style_dirty() const { return style_dirty_; }
    bool layout_dirty() const { return layout_dirty_; }

private:
    friend class Context;
    friend class StyleEngine;
    friend class LayoutEngine;
    friend class Painter;
    Context* context_ = nullptr;
    StyleSheetContainerPtr sheets_;
    std::string base_path_;
    bool shown_ = false;
    bool style_dirty_ = true;
    bool layout_dirty_ = true;
    bool paint_dirty_ = true;                 // the tree changed since the draws in paint_cache_ were recorded
    std::unique_ptr<PaintCache> paint_cache_; // the last painting's draws, replayed while nothing changed
};

} // namespace trellis
