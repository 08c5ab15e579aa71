// Element transforms about the border box's centre, their composition, inverse and bounds, and the overflow clip.
#include "transforms.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace trellis {

// Turns an element's transform steps into one matrix about its border box's centre, joins such
// matrices up the parent chain, and maps rectangles through the result. Matrices act on row
// vectors, so a.then(b) applies a first; each composition here depends on that order. An empty
// optional means no transform, which lets callers skip the mapping, as the overflow clip does.
std::optional<Matrix4f> own_transform(const Element& e, float dp) {
    const ComputedValues& cv = e.GetComputedValues();
    if (!cv.transform || cv.transform->primitives.empty())
        return std::nullopt;
    const Vector2f origin = e.GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = e.GetBox().GetSize(BoxArea::Border);
    const Vector2f centre{origin.x + size.x / 2, origin.y + size.y / 2};
    // The last step applies first to a point, as in style sheets.
    Matrix4f local;
    // For the steps translate, rotate the reverse walk builds rotate.then(translate): a point is
    // turned first and shifted afterwards.
    for (auto it = cv.transform->primitives.rbegin(); it != cv.transform->primitives.rend(); ++it) {
        Matrix4f step;
        if (auto* t = std::get_if<Translate2D>(&*it)) {
            // A percentage refers to the element's own border box on the same axis: 50% of a width
            // of 200 is 100. Units other than percent and dp pass through as pixels.
            auto px = [&](const NumericValue& v, float own) {
                return v.unit == Unit::Percent ? v.number * own / 100.0f
                       : v.unit == Unit::Dp    ? v.number * dp
                                               : v.number;
            };
            step = Matrix4f::translate(px(t->x, size.x), px(t->y, size.y));
        } else if (auto* s = std::get_if<Scale2D>(&*it)) {
            step = Matrix4f::scale(s->x, s->y);
        } else if (auto* r = std::get_if<Rotate2D>(&*it)) {
            step = Matrix4f::rotate(r->radians);
        }
        local = local.then(step);
    }
    // Moving the centre to the origin and back makes scales and rotations leave the centre in
    // place.
    return Matrix4f::translate(-centre.x, -centre.y).then(local).then(Matrix4f::translate(centre.x, centre.y));
}

std::optional<Matrix4f> chain_transform(const Element& element, const Element* stop, float dp) {
    std::optional<Matrix4f> result;
    // Walks from the element outwards, so its own transform comes first and the outermost
    // ancestor's last. Ancestors without a transform add nothing.
    for (const Element* e = &element; e && e != stop; e = e->GetParentNode()) {
        if (auto m = own_transform(*e, dp))
            result = result ? result->then(*m) : *m;
    }
    return result;
}

std::optional<Matrix4f> invert_affine(const Matrix4f& m) {
    // p' = (x * a + y * c + e, x * b + y * d + f) with the row-vector layout of Matrix4f.
    const float a = m.m[0], b = m.m[1], c = m.m[4], d = m.m[5], e = m.m[12], f = m.m[13];
    const float det = a * d - b * c;
    // Written as a negated comparison so that a NaN determinant is refused as well.
    if (!(std::fabs(det) > 1e-12f) || !std::isfinite(det))
        return std::nullopt;
    Matrix4f r;
    r.m[0] = d / det;
    r.m[1] = -b / det;
    r.m[4] = -c / det;
    r.m[5] = a / det;
    // The shift is undone through the inverse of the 2x2 part. With scale 2 and shift 10 it
    // becomes -20 * 2 / 8, that is -5, so 30 maps back to 30 / 2 - 5 = 10.
    r.m[12] = (c * f - d * e) / det;
    r.m[13] = (b * e - a * f) / det;
    return r;
}

Rectanglef transformed_bounds(const Matrix4f& m, Rectanglef r) {
    // A rotation can make any corner the outermost one, so all four are mapped: a 100 x 20 box
    // turned by a quarter has bounds of 20 x 100.
    const Vector2f corners[] = {m.apply({r.x, r.y}), m.apply({r.right(), r.y}), m.apply({r.right(), r.bottom()}),
                                m.apply({r.x, r.bottom()})};
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (const Vector2f& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

Rectanglef overflow_clip(const Element& element, const std::optional<Matrix4f>& transform,
                         const std::optional<Rectanglef>& clip) {
    const Vector2f p = element.GetAbsoluteOffset(BoxArea::Padding);
    const Vector2f s = element.GetBox().GetSize(BoxArea::Padding);
    Rectanglef r{p.x, p.y, s.x, s.y};
    if (transform)
        r = transformed_bounds(*transform, r);
    if (clip) {
        const float x0 = std::max(r.x, clip->x), y0 = std::max(r.y, clip->y);
        const float x1 = std::min(r.right(), clip->right()), y1 = std::min(r.bottom(), clip->bottom());
        // Rectangles that do not meet give a size of 0 instead of a negative one: spans 0 to 10
        // and 20 to 30 yield x0 = 20 and width 0.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    return r;
}

} // namespace trellis
