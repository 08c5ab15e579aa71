// Painting of element boxes and text; geometry for rounded backgrounds and borders.
#include "painter.h"

#include "core.h"
#include "layout_engine.h"
#include "text_util.h"
#include "transforms.h"
#include "trellis/elements.h"
#include "trellis/elements_form.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>

namespace trellis {

// Turns a laid-out element tree into draw calls on the render interface. paint_document replays
// the recorded commands of an unchanged document, or has paint_tree and paint walk the tree and
// record a new set. The painting methods build vertices in context pixels and end in draw, which
// brings the interface's scissor and transform up to date before it sends the geometry. opacity_,
// clip_ and transform_ describe the element being walked; paint saves them on entry and puts them
// back on exit. Matrices treat points as row vectors, with the translation in m[12] and m[13].
Matrix4f Matrix4f::translate(float x, float y) {
    Matrix4f r;
    r.m[12] = x;
    r.m[13] = y;
    return r;
}

Matrix4f Matrix4f::scale(float x, float y) {
    Matrix4f r;
    r.m[0] = x;
    r.m[5] = y;
    return r;
}

// A positive angle turns +x towards +y, which is clockwise on a screen whose y grows downwards: at
// 90 degrees the point (1, 0) goes to (0, 1).
Matrix4f Matrix4f::rotate(float radians) {
    Matrix4f r;
    const float c = std::cos(radians), s = std::sin(radians);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// The product is this * next, so with row vectors this matrix acts first. translate(10,
// 0).then(scale(2, 2)) takes x = 1 to 22, while the opposite order gives 12.
Matrix4f Matrix4f::then(const Matrix4f& next) const {
    Matrix4f r;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += m[row * 4 + k] * next.m[k * 4 + col];
            r.m[row * 4 + col] = sum;
        }
    }
    return r;
}

// Takes z as 0 and w as 1 and does no perspective divide, so the result holds for 2D affine
// matrices such as the three built above.
Vector2f Matrix4f::apply(Vector2f p) const {
    return {p.x * m[0] + p.y * m[4] + m[12], p.x * m[1] + p.y * m[5] + m[13]};
}

namespace {

// Rounds to the nearest step instead of truncating: alpha 255 at opacity 0.5 is 127.5 and becomes
// 128. The clamp keeps the product within a byte.
Colourb faded(Colourb c, float opacity) {
    c.alpha = static_cast<std::uint8_t>(std::lround(static_cast<float>(c.alpha) * std::clamp(opacity, 0.0f, 1.0f)));
    return c;
}

// Eight segments make nine points per corner and 36 per outline. paint_box works out a point's
// corner and step from this constant, so it has to agree with what outline emits.
constexpr int corner_segments = 8;

// Points around a rounded rectangle, clockwise from the top-left corner's left end; each corner
// contributes corner_segments + 1 points. Radii are per corner (TL, TR, BR, BL), horizontal and vertical.
std::vector<Vector2f> outline(Rectanglef r, const std::array<float, 4>& rx, const std::array<float, 4>& ry) {
    std::vector<Vector2f> points;
    points.reserve(4 * (corner_segments + 1));
    // Each centre sits inside its corner by that corner's own radii. With zero radii the nine
    // points coincide on the corner, so the point count stays the same and inner and outer
    // outlines can be paired by index.
    const std::array<Vector2f, 4> centres{Vector2f{r.x + rx[0], r.y + ry[0]}, Vector2f{r.right() - rx[1], r.y + ry[1]},
                                          Vector2f{r.right() - rx[2], r.bottom() - ry[2]},
                                          Vector2f{r.x + rx[3], r.bottom() - ry[3]}};
    const float pi = std::numbers::pi_v<float>;
    for (int c = 0; c < 4; ++c) {
        // Angle pi points left, and with y downwards a growing angle runs clockwise. The top-left
        // arc therefore goes from its left end to its top end, and each next corner starts a
        // quarter turn later.
        const float start = pi + c * pi / 2;
        for (int s = 0; s <= corner_segments; ++s) {
            const float a = start + (pi / 2) * static_cast<float>(s) / corner_segments;
            points.push_back({centres[c].x + rx[c] * std::cos(a), centres[c].y + ry[c] * std::sin(a)});
        }
    }
    return points;
}

// Scales radii down so that adjacent ones never overlap.
std::array<float, 4> fit_radii(std::array<float, 4> radii, float width, float height) {
    // One factor serves all four corners, which keeps their proportions: radii 80 and 40 on a side
    // of 100 give 100 / 120, so they become about 66.7 and 33.3. The tightest side decides.
    float f = 1.0f;
    auto limit = [&](float a, float b, float side) {
        if (a + b > side && a + b > 0)
            f = std::min(f, side / (a + b));
    };
    limit(radii[0], radii[1], width);
    limit(radii[3], radii[2], width);
    limit(radii[0], radii[3], height);
    limit(radii[1], radii[2], height);
    for (float& r : radii)
        r = std::max(0.0f, r * f);
    return radii;
}

} // namespace

Painter::Painter(Context& context, RenderInterface& ri) : context_(context), ri_(ri) {}

void Painter::apply_clip() {
    // The flag is needed for the first draw: both optionals are empty then and would compare
    // equal, although nothing has been sent to the interface yet.
    if (clip_state_known_ && applied_clip_ == clip_)
        return;
    if (!clip_) {
        ri_.EnableScissorRegion(false);
    } else {
        ri_.EnableScissorRegion(true);
        // Rounds outwards so that partly covered pixels stay visible: x from 10.4 to 30.6 becomes
        // 10 to 31, a width of 21.
        const int x0 = static_cast<int>(std::floor(clip_->x)), y0 = static_cast<int>(std::floor(clip_->y));
        const int x1 = static_cast<int>(std::ceil(clip_->right())), y1 = static_cast<int>(std::ceil(clip_->bottom()));
        ri_.SetScissorRegion(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
    }
    applied_clip_ = clip_;
    clip_state_known_ = true;
}

// Works like apply_clip: the matrix is sent when it differs from the last one sent, and a null
// pointer stands for no transform.
void Painter::apply_transform() {
    if (transform_state_known_ && applied_transform_ == transform_)
        return;
    ri_.SetTransform(transform_ ? &*transform_ : nullptr);
    applied_transform_ = transform_;
    transform_state_known_ = true;
}

void Painter::draw(std::vector<Vertex>& vertices, std::vector<int>& indices, TextureHandle texture,
                   Vector2f translation, int font_page) {
    if (vertices.empty() || indices.empty())
        return;
    // Scissor and transform must be in place before the geometry goes out. Empty geometry has
    // already returned, so it causes no state changes.
    apply_clip();
    apply_transform();
    ri_.RenderGeometry(vertices.data(), static_cast<int>(vertices.size()), indices.data(),
                       static_cast<int>(indices.size()), texture, translation);
    // Recording comes after rendering because the vectors are moved into the command. Clip and
    // transform are stored with it, since a replay has no tree to derive them from.
    if (recording_) {
        recording_->commands.push_back(
            {std::move(vertices), std::move(indices), texture, font_page, translation, clip_, transform_});
    }
}

void Painter::replay(const PaintCache& cache) {
    FontEngine* fonts = core().fonts.get();
    for (const PaintCommand& c : cache.commands) {
        // Loading the recorded state into the members lets apply_clip and apply_transform drop
        // repeated settings, just as they do in a normal walk.
        clip_ = c.clip;
        transform_ = c.transform;
        apply_clip();
        apply_transform();
        const TextureHandle texture = c.font_page >= 0 && fonts ? fonts->page_texture(c.font_page, ri_) : c.texture;
        // The render interface takes mutable pointers but only reads the geometry.
        ri_.RenderGeometry(const_cast<Vertex*>(c.vertices.data()), static_cast<int>(c.vertices.size()),
                           const_cast<int*>(c.indices.data()), static_cast<int>(c.indices.size()), texture,
                           c.translation);
    }
    // Clears the wanted state but not the applied one, so the next draw still compares with what
    // the interface really has.
    clip_.reset();
    transform_.reset();
}

void Painter::paint_document(ElementDocument& document) {
    opacity_ = 1.0f;
    clip_.reset();
    transform_.reset();
    // The owner check matters because recorded texture handles belong to one render interface;
    // with another one the document is walked and recorded again.
    if (!document.paint_dirty_ && document.paint_cache_ && document.paint_cache_->owner == &ri_) {
        replay(*document.paint_cache_);
        return;
    }
    if (!document.paint_cache_)
        document.paint_cache_ = std::make_unique<PaintCache>();
    document.paint_cache_->owner = &ri_;
    document.paint_cache_->commands.clear();
    recording_ = document.paint_cache_.get();
    paint_tree(document);
    recording_ = nullptr;
    document.paint_dirty_ = false;
}

void Painter::paint_tree(ElementDocument& document) {
    // An open drop-down list is left out of the walk and painted over the rest of its document, with
    // its ancestors' transforms and opacity but none of their clipping.
    overlay_ = nullptr;
    ElementFormControlSelect* select = context_.open_select();
    Element* box = select ? select->GetSelectBox() : nullptr;
    // The list is held back only in the document that owns the select, so painting other documents
    // is not affected by it.
    if (box && select->GetOwnerDocument() == &document && select->IsVisible(true))
        overlay_ = box;
    paint(document);
    if (!overlay_)
        return;
    // The walk of the ancestors is skipped for the list, so their opacities are multiplied here:
    // 0.5 and 0.8 give 0.4. The loop starts at the parent because paint multiplies in the list's
    // own opacity.
    opacity_ = 1.0f;
    for (Element* e = overlay_->GetParentNode(); e; e = e->GetParentNode())
        opacity_ *= e->computed_.opacity;
    clip_.reset();
    transform_ = chain_transform(*select, nullptr, context_.GetDensityIndependentPixelRatio());
    Element* overlay = overlay_;
    overlay_ = nullptr;
    if (opacity_ > 0.0f)
        paint(*overlay);
}

// Call this after the last document. It switches off what was applied but leaves applied_clip_ and
// applied_transform_ as they were, so drawing again with the same painter would compare against
// outdated state.
void Painter::finish() {
    clip_.reset();
    transform_.reset();
    if (clip_state_known_ && applied_clip_)
        ri_.EnableScissorRegion(false);
    if (transform_state_known_ && applied_transform_)
        ri_.SetTransform(nullptr);
}

// Paints the element's own box and content first and its children after, so children lie on top.
// An element that is not displayed, not laid out or fully transparent takes its whole subtree with
// it.
void Painter::paint(Element& e) {
    const ComputedValues& cv = e.computed_;
    if (cv.display == style::Display::None || !e.laid_out_)
        return;
    const float saved_opacity = opacity_;
    const auto saved_clip = clip_;
    const auto saved_transform = transform_;
    opacity_ *= cv.opacity;
    if (opacity_ <= 0.0f) {
        opacity_ = saved_opacity;
        return;
    }
    // The element's own transform acts first and the inherited one after it, so a nested transform
    // works inside the space of its ancestors.
    if (auto m = own_transform(e, context_.GetDensityIndependentPixelRatio())) {
        transform_ = transform_ ? m->then(*transform_) : *m;
    }
    // Hidden visibility skips this element's own drawing but not its children, which are tested by
    // their own computed value.
    if (cv.visibility == style::Visibility::Visible) {
        if (!e.IsTextNode())
            paint_box(e);
        e.OnRender(*this);
    }
    // The clip is narrowed after the element's own box has been drawn, so it applies to the
    // descendants and the scrollbar but not to the element's own border.
    if (cv.overflow_x != style::Overflow::Visible || cv.overflow_y != style::Overflow::Visible) {
        // The scissor works in context pixels: a transformed box clips to its bounds on screen.
        clip_ = overflow_clip(e, transform_, clip_);
    }
    // With an empty clip nothing below could show, so the whole subtree is skipped.
    if (!clip_ || (clip_->width > 0 && clip_->height > 0)) {
        // Children in flow first, then positioned ones above them, then the scrollbar.
        for (int pass = 0; pass < 2; ++pass) {
            for (auto& owned : e.children_) {
                Element& child = *owned;
                if (&child == e.scrollbar_ || &child == overlay_)
                    continue;
                const bool positioned = child.computed_.position != style::Position::Static;
                if (positioned == (pass == 1))
                    paint(child);
            }
        }
        if (e.scrollbar_ && e.vertical_scrollbar_)
            paint(*e.scrollbar_);
    }
    opacity_ = saved_opacity;
    clip_ = saved_clip;
    transform_ = saved_transform;
}

void Painter::paint_box(Element& e) {
    const ComputedValues& cv = e.computed_;
    const Box& box = e.box_;
    const Vector2f origin = e.GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = box.GetSize(BoxArea::Border);
    if (size.x <= 0 || size.y <= 0)
        return;
    const bool has_border =
        (box.border[0] > 0 && cv.border_colour[0].alpha) || (box.border[1] > 0 && cv.border_colour[1].alpha) ||
        (box.border[2] > 0 && cv.border_colour[2].alpha) || (box.border[3] > 0 && cv.border_colour[3].alpha);
    if (cv.background_color.alpha == 0 && !has_border)
        return;
    // Radii are fitted to the border box first, and the inner radii below are derived from the
    // fitted values, which keeps both outlines consistent.
    const auto radii = fit_radii(cv.border_radius, size.x, size.y);
    const Rectanglef outer{origin.x, origin.y, size.x, size.y};
    // Borders wider than the box leave an inner size of 0 instead of a negative one: width 10 with
    // two borders of 6 gives 0.
    const Rectanglef inner{origin.x + box.border[SideLeft], origin.y + box.border[SideTop],
                           std::max(0.0f, size.x - box.border[SideLeft] - box.border[SideRight]),
                           std::max(0.0f, size.y - box.border[SideTop] - box.border[SideBottom])};
    std::array<float, 4> outer_r = radii;
    // An inner radius is the outer one less the border beside it, separately per axis: radius 12
    // with a left border of 4 and a top border of 2 gives an 8 by 10 ellipse. A border thicker
    // than the radius gives a square inner corner.
    std::array<float, 4> inner_rx{
        std::max(0.0f, radii[0] - box.border[SideLeft]), std::max(0.0f, radii[1] - box.border[SideRight]),
        std::max(0.0f, radii[2] - box.border[SideRight]), std::max(0.0f, radii[3] - box.border[SideLeft])};
    std::array<float, 4> inner_ry{
        std::max(0.0f, radii[0] - box.border[SideTop]), std::max(0.0f, radii[1] - box.border[SideTop]),
        std::max(0.0f, radii[2] - box.border[SideBottom]), std::max(0.0f, radii[3] - box.border[SideBottom])};
    const bool rounded = radii[0] > 0 || radii[1] > 0 || radii[2] > 0 || radii[3] > 0;
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    const auto inner_points = rounded ? outline(inner, inner_rx, inner_ry)
                                      : std::vector<Vector2f>{{inner.x, inner.y},
                                                              {inner.right(), inner.y},
                                                              {inner.right(), inner.bottom()},
                                                              {inner.x, inner.bottom()}};
    // The background fills the area inside the borders only, so a translucent border does not show
    // the background colour beneath it.
    if (cv.background_color.alpha > 0 && inner.width > 0 && inner.height > 0) {
        const Colourb c = faded(cv.background_color, opacity_);
        if (rounded) {
            // The centre is vertex 0 of a triangle fan around the outline. The modulo closes it:
            // with 36 points the last triangle is 0, 36, 1.
            vertices.push_back({{inner.x + inner.width / 2, inner.y + inner.height / 2}, c, {}});
            for (auto p : inner_points)
                vertices.push_back({p, c, {}});
            const int n = static_cast<int>(inner_points.size());
            for (int i = 0; i < n; ++i)
                indices.insert(indices.end(), {0, 1 + i, 1 + (i + 1) % n});
        } else {
            for (auto p : inner_points)
                vertices.push_back({p, c, {}});
            indices = {0, 1, 2, 0, 2, 3};
        }
    }
    if (has_border) {
        // Border vertices share the buffer with the background, so their indices start after it:
        // at 37 for a rounded background, 4 for a square one and 0 without one.
        const int base = static_cast<int>(vertices.size());
        // Side colours around the outline: each corner's first half takes the side before it, the rest the side after.
        const std::array<int, 4> before{SideLeft, SideTop, SideRight, SideBottom};
        const std::array<int, 4> after{SideTop, SideRight, SideBottom, SideLeft};
        if (rounded) {
            const auto outer_points = outline(outer, outer_r, outer_r);
            const int per_corner = corner_segments + 1;
            const int n = static_cast<int>(outer_points.size());
            for (int i = 0; i < n; ++i) {
                const int corner = i / per_corner, step = i % per_corner;
                // Steps 0 to 3 of a corner take the earlier side and steps 4 to 8 the later one.
                // At the top left, that is left and then top.
                const int side = step * 2 < corner_segments ? before[corner] : after[corner];
                const Colourb c = faded(cv.border_colour[side], opacity_);
                vertices.push_back({outer_points[i], c, {}});
                vertices.push_back({inner_points[i], c, {}});
            }
            // Outer points sit at even offsets from base and inner points at odd ones. Each pair
            // of neighbours forms a quad of two triangles, and the last pair joins the first to
            // close the ring.
            for (int i = 0; i < n; ++i) {
                const int a = base + 2 * i, b = base + 2 * ((i + 1) % n);
                indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
            }
        } else {
            const std::array<Vector2f, 4> o{Vector2f{outer.x, outer.y}, Vector2f{outer.right(), outer.y},
                                            Vector2f{outer.right(), outer.bottom()}, Vector2f{outer.x, outer.bottom()}};
            // Side s runs from corner s to corner s+1 (top: TL to TR, right: TR to BR, ...).
            const std::array<int, 4> side_of{SideTop, SideRight, SideBottom, SideLeft};
            // Each side is a four-sided strip from its outer edge to its inner edge, so
            // neighbouring sides meet on a slanted line at the corner. Sides without width or
            // colour are left out.
            for (int s = 0; s < 4; ++s) {
                const int side = side_of[s];
                if (box.border[side] <= 0 || cv.border_colour[side].alpha == 0)
                    continue;
                const Colourb c = faded(cv.border_colour[side], opacity_);
                const int v = static_cast<int>(vertices.size());
                vertices.push_back({o[s], c, {}});
                vertices.push_back({o[(s + 1) % 4], c, {}});
                vertices.push_back({inner_points[(s + 1) % 4], c, {}});
                vertices.push_back({inner_points[s], c, {}});
                indices.insert(indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
            }
        }
    }
    draw(vertices, indices, 0);
}

void Painter::draw_text(ElementText& text) {
    FontEngine* fonts = core().fonts.get();
    if (!fonts || text.fragments_.empty())
        return;
    const ComputedValues& cv = text.computed_;
    const FontHandle font = LayoutEngine::font_for(cv);
    if (font < 0)
        return;
    const Colourb colour = faded(cv.color, opacity_);
    if (colour.alpha == 0)
        return;
    const Vector2f origin = text.GetAbsoluteOffset(BoxArea::Border);
    // One draw call can use one texture, so glyphs are collected per font page and each page is
    // drawn once.
    std::map<int, std::pair<std::vector<Vertex>, std::vector<int>>> by_page;
    for (const auto& fragment : text.fragments_) {
        // The start of a fragment and its baseline snap to whole pixels, for example 10.3 + 4.4 to
        // 15. Later pen steps are added without further rounding.
        float pen = std::round(origin.x + fragment.position.x);
        const float baseline = std::round(origin.y + fragment.position.y);
        for (std::size_t pos = 0; pos < fragment.text.size();) {
            const char32_t cp = next_code_point(fragment.text, pos);
            const GlyphInfo& g = fonts->glyph(font, cp);
            // Glyphs without pixels, such as spaces, produce no quad but still move the pen below.
            if (g.width > 0 && g.page >= 0) {
                auto& [vertices, indices] = by_page[g.page];
                // g.top counts upwards from the baseline: baseline 100, top 12 and height 15 give
                // a quad from y = 88 to y = 103.
                const float x0 = pen + static_cast<float>(g.left), y0 = baseline - static_cast<float>(g.top);
                const float x1 = x0 + static_cast<float>(g.width), y1 = y0 + static_cast<float>(g.height);
                const int v = static_cast<int>(vertices.size());
                vertices.push_back({{x0, y0}, colour, {g.u0, g.v0}});
                vertices.push_back({{x1, y0}, colour, {g.u1, g.v0}});
                vertices.push_back({{x1, y1}, colour, {g.u1, g.v1}});
                vertices.push_back({{x0, y1}, colour, {g.u0, g.v1}});
                indices.insert(indices.end(), {v, v + 1, v + 2, v, v + 2, v + 3});
            }
            pen += g.advance + cv.letter_spacing;
        }
    }
    for (auto& [page, geometry] : by_page) {
        const TextureHandle texture = fonts->page_texture(page, ri_);
        // The page number goes along so that a recorded command can look up the page's texture
        // again on replay.
        draw(geometry.first, geometry.second, texture, {}, page);
    }
}

// Stretches the whole texture over the content box; the texture's proportions are not considered
// here.
void Painter::draw_image(Element& e, TextureHandle texture, Colourb tint) {
    const Vector2f p = e.GetAbsoluteOffset(BoxArea::Content);
    const Vector2f s = e.box_.GetSize(BoxArea::Content);
    if (s.x <= 0 || s.y <= 0)
        return;
    const Colourb c = faded(tint, opacity_);
    std::vector<Vertex> vertices{{{p.x, p.y}, c, {0, 0}},
                                 {{p.x + s.x, p.y}, c, {1, 0}},
                                 {{p.x + s.x, p.y + s.y}, c, {1, 1}},
                                 {{p.x, p.y + s.y}, c, {0, 1}}};
    std::vector<int> indices{0, 1, 2, 0, 2, 3};
    draw(vertices, indices, texture);
}

void Painter::draw_rectangle(Rectanglef r, Colourb colour) {
    if (r.width <= 0 || r.height <= 0)
        return;
    const Colourb c = faded(colour, opacity_);
    if (c.alpha == 0)
        return;
    std::vector<Vertex> vertices{
        {{r.x, r.y}, c, {}}, {{r.right(), r.y}, c, {}}, {{r.right(), r.bottom()}, c, {}}, {{r.x, r.bottom()}, c, {}}};
    std::vector<int> indices{0, 1, 2, 0, 2, 3};
    draw(vertices, indices, 0);
}

// Reached from paint, which skips paint_box for text nodes, so this is the whole drawing of a text
// element.
void ElementText::OnRender(Painter& painter) {
    painter.draw_text(*this);
}

} // namespace trellis
