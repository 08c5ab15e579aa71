// The cascade: matches sheet rules to elements and computes every element's style.
#pragma once

#include "trellis/context.h"
#include "trellis/element_document.h"

namespace trellis {

class StyleEngine {
public:
    explicit StyleEngine(const Context& context) : dp_ratio_(context.GetDensityIndependentPixelRatio()) {}
    // Computes the style of the elements of the document marked for it (Element::DirtyStyle) with their
    // subtrees; the others keep theirs.
    void update(ElementDocument& document);
    // Computes the style of an element and its subtree under an already computed parent.
    void compute(Element& element, const Element* parent, const StyleSheetContainer* sheet);
    // Elements whose style this engine computed.
    std::size_t computed_count() const { return computed_count_; }

private:
    void update_marked(Element& element, const Element* parent, const StyleSheetContainer* sheet);

    float dp_ratio_;
    std::size_t computed_count_ = 0;
    std::vector<const StyleRule*> matched_; // scratch
};

} // namespace trellis
