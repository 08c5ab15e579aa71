// The cascade: matches sheet rules to elements and computes every element's style.
#pragma once

#include "trellis/context.h"
#include "trellis/element_document.h"

namespace trellis {

class StyleEngine {
public:
    explicit StyleEngine(const Context& context) : dp_ratio_(context.GetDensityIndependentPixelRatio()) {}
    // Computes the style of every element of the document afresh.
    void update(ElementDocument& document);
    // Computes the style of an element and its subtree under an already computed parent.
    void compute(Element& element, const Element* parent, const StyleSheetContainer* sheet);

private:
    float dp_ratio_;
    std::vector<const StyleRule*> matched_; // scratch
};

} // namespace trellis
