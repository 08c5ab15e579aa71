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
// The clip that an element whose overflow is not visible sets for what lies inside it, in context pixels:
// its padding box, through `transform` (the element's composed transform, if any) to its bounds on screen,
// within `clip` (the clip the element itself is under, if any). Painting and hit testing both use it, so a
// point is found only where the element's content is painted.
Rectanglef overflow_clip(const Element& element, const std::optional<Matrix4f>& transform,
                         const std::optional<Rectanglef>& clip);

} // namespace trellis
