// Element transforms as painting applies them, shared by hit testing and scrolling into view so that all
// three agree on where a transformed box is.
#pragma once

#include "trellis/element.h"
#include "trellis/types.h"

#include <optional>

namespace trellis {

// The element's own transform about its border box's centre, in context pixels (a point maps to p * M);
// none when its transform property is empty. `dp_ratio` resolves dp lengths of translations.
std::optional<Matrix4f> own_transform(const Element& element, float dp_ratio);
// The transforms of `element` and of its ancestors below `stop` (exclusive; null: up to the root), composed
// in the order painting applies them; none when none of them has a transform.
std::optional<Matrix4f> chain_transform(const Element& element, const Element* stop, float dp_ratio);
// The inverse of a 2D affine transform; none when it is singular (a scale of 0).
std::optional<Matrix4f> invert_affine(const Matrix4f& m);
// The axis-aligned bounds of a rectangle after the transform.
Rectanglef transformed_bounds(const Matrix4f& m, Rectanglef r);

} // namespace trellis
