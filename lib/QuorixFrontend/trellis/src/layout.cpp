// Block layout, box sizing, relative and absolute positioning, overflow and scrollbars.
#include "layout_engine.h"

#include "core.h"
#include "style_engine.h"
#include "transforms.h"
#include "trellis/element_document.h"
#include "trellis/elements.h"

#include <algorithm>
#include <cmath>

namespace trellis {
namespace {

// Text nodes count as inline whatever display value they carry. layout_children gathers everything
// this accepts into inline runs, while layout_box uses it to tell which boxes shrink to their
// content and which fill the line.
bool is_inline_level(const Element& e) {
    const auto d = e.GetComputedValues().display;
    return e.IsTextNode() || d == style::Display::Inline || d == style::Display::InlineBlock ||
           d == style::Display::InlineFlex;
}

bool scrolls(style::Overflow o) {
    return o == style::Overflow::Auto || o == style::Overflow::Scroll;
}

} // namespace

// The font engine is borrowed from core() and may be null, so text measuring checks it first.
// font_for is static and has to ask core() again.
LayoutEngine::LayoutEngine(Context& context) : context_(context), fonts_(core().fonts.get()) {}

FontHandle LayoutEngine::font_for(const ComputedValues& cv) {
    FontEngine* fonts = core().fonts.get();
    if (!fonts)
        return -1;
    return fonts->get_handle(cv.font_family, cv.font_weight, cv.font_style == style::FontStyle::Italic, cv.font_size);
}

// Vertical margins and paddings resolve against the containing block's width too, since no height
// is passed in. An auto margin counts as 0 here and is flagged in margin_auto, which lets
// layout_box hand out the free space later. Padding and border are held at 0 or more, but margins
// may stay negative.
LayoutEngine::Edges LayoutEngine::resolve_edges(const Element& e, float cb_width) {
    const ComputedValues& cv = e.GetComputedValues();
    Edges edges;
    if (e.IsTextNode())
        return edges;
    const bool inline_box = cv.display == style::Display::Inline;
    for (int s = 0; s < 4; ++s) {
        edges.margin_auto[s] = cv.margin[s].is_auto();
        edges.margin[s] = cv.margin[s].resolve(cb_width, 0.0f);
        edges.padding[s] = std::max(0.0f, cv.padding[s].resolve(cb_width, 0.0f));
        edges.border[s] = std::max(0.0f, cv.border_width[s]);
        if (inline_box && (s == SideTop || s == SideBottom))
            edges.margin[s] = 0; // no vertical margins on inline boxes
    }
    return edges;
}

// A negative base means the containing size is indefinite, so a percentage of it is treated like
// auto. With pb = 20, a length of 100 gives 120 for a content box and 100 for a border box; a
// border-box length of 10 gives 20, because the box cannot be smaller than its own padding and
// border.
float LayoutEngine::border_size(const ComputedValues& cv, const Length& length, float base, float pb) {
    if (length.is_auto() || (length.type == Length::Type::Percent && base < 0))
        return -1.0f;
    // Negative lengths become 0, so a resolved size can never be mistaken for the -1 that means
    // auto.
    const float v = std::max(0.0f, length.resolve(base, 0.0f));
    return cv.box_sizing == style::BoxSizing::BorderBox ? std::max(v, pb) : v + pb;
}

// The minimum is applied after the maximum and so wins a conflict: size 300 with max 200 and min
// 250 ends as 250. Bounds that come back as -1 are skipped, and the result never drops below
// padding plus border.
float LayoutEngine::clamp_size(const ComputedValues& cv, bool horizontal, float size, float base, float pb) {
    const float max = border_size(cv, horizontal ? cv.max_width : cv.max_height, base, pb);
    const float min = border_size(cv, horizontal ? cv.min_width : cv.min_height, base, pb);
    if (max >= 0)
        size = std::min(size, max);
    if (min >= 0)
        size = std::max(size, min);
    return std::max(size, pb);
}

// The climb passes static ancestors but stops at the topmost one even if it is static, so an
// element with a parent always gets one of its ancestors. An element without a parent is its own
// containing block.
Element* LayoutEngine::containing_block_of(Element& e) const {
    Element* p = e.GetParentNode();
    while (p && p->GetParentNode() && p->GetComputedValues().position == style::Position::Static)
        p = p->GetParentNode();
    return p ? p : &e;
}

void LayoutEngine::layout_document(ElementDocument& document) {
    pending_absolutes_.clear();
    const Vector2i dims = context_.GetDimensions();
    const Vector2f cb{static_cast<float>(dims.x), static_cast<float>(dims.y)};
    const Edges edges = resolve_edges(document, cb.x);
    // The document's margins are measured from the context's corner.
    document.offset_parent_ = nullptr;
    document.offset_ = {edges.margin[SideLeft], edges.margin[SideTop]};
    layout_box(document, cb);
    // layout_box places absolutes only for boxes that are not static, so this call picks up those
    // still waiting for a document that is itself static. The list holds raw element pointers and
    // is emptied afterwards so that none outlive the pass.
    layout_pending_absolutes(document);
    pending_absolutes_.clear();
}

// Width is settled first, then the children are laid out in it, and their used height decides an
// auto height. The scrollbar check comes next because it may need a second, narrower pass over the
// children. Scroll size, scroll offset and absolute children depend on the final box and come
// last.
void LayoutEngine::layout_box(Element& e, Vector2f cb, float forced_width, float forced_height) {
    const ComputedValues& cv = e.computed_;
    const Edges edges = resolve_edges(e, cb.x);
    Box& box = e.box_;
    box.margin = edges.margin;
    box.border = edges.border;
    box.padding = edges.padding;

    if (auto* text = dynamic_cast<ElementText*>(&e)) {
        // A text node laid out on its own (as a flex item): its lines fill the given width.
        const float width = forced_width >= 0 ? forced_width : max_content_width(e);
        e.offset_ = {};
        const float height = layout_inline(*text, {text}, {0, 0}, width);
        e.offset_ = {};
        box.content = {width, forced_height >= 0 ? forced_height : height};
        e.laid_out_ = true;
        return;
    }

    float width = forced_width;
    Vector2f intrinsic;
    const bool replaced = e.GetIntrinsicDimensions(intrinsic);
    if (width < 0)
        width = border_size(cv, cv.width, cb.x, edges.pb_x());
    // A replaced element with a known height and a ratio derives its width from the content
    // height. With intrinsic size 200 x 100, a border-box height of 60 and 10 of padding and
    // border on each axis, the width is (60 - 10) * 200 / 100 + 10 = 110.
    if (width < 0 && replaced) {
        const float h = border_size(cv, cv.height, cb.y, edges.pb_y());
        const bool ratio = h >= 0 && intrinsic.y > 0 && e.HasIntrinsicRatio();
        width = (ratio ? (h - edges.pb_y()) * intrinsic.x / intrinsic.y : intrinsic.x) + edges.pb_x();
    }
    if (width < 0) {
        // Inline-block and inline-flex boxes take their content's width, up to the space left
        // after margins. Other boxes fill that space.
        const bool shrink = is_inline_level(e) && cv.display != style::Display::Inline;
        const float available = cb.x - edges.margin[SideLeft] - edges.margin[SideRight];
        width = shrink ? std::min(max_content_width(e), available) : available;
    }
    // A forced width is taken as it stands. layout_absolute, for one, has already clamped the
    // width it passes.
    if (forced_width < 0)
        width = clamp_size(cv, true, width, cb.x, edges.pb_x());
    // Auto margins of a block with a definite width share the rest of the line.
    if (forced_width < 0 && !cv.width.is_auto() && !is_inline_level(e) && cv.position != style::Position::Absolute) {
        // In a 500 wide block, a box of 300 leaves 200: two auto margins get 100 each, while a
        // lone auto left margin beside a right margin of 50 gets 150. An overfull line yields 0,
        // not a negative margin. The results go to box.margin, so callers must read margins from
        // there after this call.
        const float rest = cb.x - width - (edges.margin_auto[SideLeft] ? 0 : edges.margin[SideLeft]) -
                           (edges.margin_auto[SideRight] ? 0 : edges.margin[SideRight]);
        if (edges.margin_auto[SideLeft] && edges.margin_auto[SideRight])
            box.margin[SideLeft] = box.margin[SideRight] = std::max(0.0f, rest / 2);
        else if (edges.margin_auto[SideLeft])
            box.margin[SideLeft] = std::max(0.0f, rest);
        else if (edges.margin_auto[SideRight])
            box.margin[SideRight] = std::max(0.0f, rest);
    }
    float height = forced_height >= 0 ? forced_height : border_size(cv, cv.height, cb.y, edges.pb_y());
    // The ratio uses the width after clamping, so a max-width that narrows an image lowers its
    // height in proportion.
    if (height < 0 && replaced && intrinsic.x > 0 && e.HasIntrinsicRatio())
        height = (width - edges.pb_x()) * intrinsic.y / intrinsic.x + edges.pb_y();
    else if (height < 0 && replaced)
        height = clamp_size(cv, false, intrinsic.y + edges.pb_y(), cb.y, edges.pb_y());
    if (forced_height < 0 && height >= 0)
        height = clamp_size(cv, false, height, cb.y, edges.pb_y());

    const float content_width = std::max(0.0f, width - edges.pb_x());
    // An auto height is passed down as -1, which makes percentage heights of the children resolve
    // as auto instead of as a share of 0.
    const float definite_content_height = height >= 0 ? std::max(0.0f, height - edges.pb_y()) : -1.0f;
    box.content = {content_width, definite_content_height >= 0 ? definite_content_height : 0};

    const std::size_t pending_before = pending_absolutes_.size();
    e.vertical_scrollbar_ = false;
    float used = layout_children(e, content_width, definite_content_height);
    if (height < 0)
        height = clamp_size(cv, false, used + edges.pb_y(), cb.y, edges.pb_y());
    // The client height is the padding box. With an auto height that nothing limits it equals the
    // content plus padding, so overflow auto brings a bar only when a set, forced or maximum
    // height cuts the content short. The half pixel of tolerance keeps rounding from doing so:
    // content of 100.4 in 100 gets no bar.
    const float client_height = std::max(0.0f, height - edges.border[SideTop] - edges.border[SideBottom]);

    // A vertical scrollbar takes its width from the content box.
    const bool needs_bar = cv.overflow_y == style::Overflow::Scroll ||
                           (cv.overflow_y == style::Overflow::Auto &&
                            used + edges.padding[SideTop] + edges.padding[SideBottom] > client_height + 0.5f);
    if (needs_bar) {
        layout_scrollbar(e); // makes the bar so that its width is known
        const float bar = e.scrollbar_ ? e.scrollbar_->box_.GetSize(BoxArea::Border).x : 0.0f;
        e.vertical_scrollbar_ = true;
        if (bar > 0) {
            // The first pass left absolute descendants in the queue, and the second pass queues
            // them again. Without cutting the list back they would be laid out twice.
            pending_absolutes_.resize(pending_before);
            used = layout_children(e, std::max(0.0f, content_width - bar), definite_content_height);
            if (forced_height < 0 && cv.height.is_auto())
                height = clamp_size(cv, false, used + edges.pb_y(), cb.y, edges.pb_y());
        }
    }
    // The box keeps its full content width even with a bar; only the width given to the children
    // was reduced.
    box.content = {content_width, std::max(0.0f, height - edges.pb_y())};

    // Scrollable size: the padding box or the children's far edges, whichever is larger.
    Vector2f extent{0, 0};
    const Vector2f padding_origin = box.GetPosition(BoxArea::Padding);
    for (auto& child : e.children_) {
        if (child.get() == e.scrollbar_ || child->computed_.display == style::Display::None)
            continue;
        // Absolute children do not add to the scrollable size. They are also placed later than
        // this, so their offsets may still be those of an earlier pass.
        if (child->computed_.position == style::Position::Absolute)
            continue;
        // Offsets start at the border box, the scroll size at the padding box. With border 2,
        // padding 10 and a child 50 tall, the offset is 12 and the far edge 12 + 50 - 2 = 60; the
        // bottom padding then makes 70.
        const Vector2f far = child->offset_ + child->box_.GetSize(BoxArea::Border) - padding_origin;
        extent.x = std::max(extent.x, far.x + child->box_.margin[SideRight]);
        extent.y = std::max(extent.y, far.y + child->box_.margin[SideBottom]);
    }
    extent.x += edges.padding[SideRight];
    extent.y =
        std::max(extent.y + edges.padding[SideBottom], used + edges.padding[SideTop] + edges.padding[SideBottom]);
    const Vector2f padding_size = box.GetSize(BoxArea::Padding);
    e.scroll_size_ = {std::max(extent.x, padding_size.x), std::max(extent.y, padding_size.y)};
    e.laid_out_ = true;
    if (measuring_ > 0) {
        // A measuring pass sizes the box without its final limits: the scroll offset waits for the final
        // pass, which clamps it to the final content and client sizes.
    } else if (scrolls(cv.overflow_x) || scrolls(cv.overflow_y) || cv.overflow_x == style::Overflow::Hidden ||
               cv.overflow_y == style::Overflow::Hidden) {
        e.scroll_.x = std::clamp(e.scroll_.x, 0.0f, std::max(0.0f, e.scroll_size_.x - e.GetClientWidth()));
        e.scroll_.y = std::clamp(e.scroll_.y, 0.0f, std::max(0.0f, e.scroll_size_.y - e.GetClientHeight()));
    } else {
        e.scroll_ = {};
    }
    // The earlier call only had to give the bar a width. This one places the slider from the final
    // scroll size and offset. A bar that is no longer needed stays attached for reuse, with its
    // box emptied.
    if (e.vertical_scrollbar_)
        layout_scrollbar(e);
    else if (e.scrollbar_)
        e.scrollbar_->box_ = Box{};

    // Relative offsets.
    e.relative_shift_ = {};
    // Left wins over right and top over bottom; a right of 10 with auto left shifts by -10. The
    // shift is kept apart from offset_, so siblings and the scroll size still see the unshifted
    // position.
    if (cv.position == style::Position::Relative) {
        e.relative_shift_.x = !cv.left.is_auto() ? cv.left.resolve(cb.x, 0) : -cv.right.resolve(cb.x, 0);
        e.relative_shift_.y = !cv.top.is_auto() ? cv.top.resolve(cb.y, 0) : -cv.bottom.resolve(cb.y, 0);
    }
    // This has to follow the final box.content, because insets and percentages of absolutes are
    // taken from the padding box. A static element leaves its queued descendants for an ancestor.
    if (cv.position != style::Position::Static)
        layout_pending_absolutes(e);
    e.OnLayout();
}

float LayoutEngine::layout_children(Element& e, float content_width, float content_height) {
    if (e.computed_.display == style::Display::Flex || e.computed_.display == style::Display::InlineFlex)
        return layout_flex(e, content_width, content_height);
    const Vector2f origin = e.box_.GetPosition(BoxArea::Content);
    float y = 0;
    std::vector<Element*> run;
    // Neighbouring inline children are laid out together so that they can share lines. The run
    // must be flushed before a block child is placed, since flushing is what moves y past those
    // lines.
    auto flush = [&] {
        if (run.empty())
            return;
        y += layout_inline(e, run, {origin.x, origin.y + y}, content_width);
        run.clear();
    };
    for (auto& owned : e.children_) {
        Element& child = *owned;
        if (&child == e.scrollbar_)
            continue;
        const ComputedValues& ccv = child.computed_;
        if (ccv.display == style::Display::None)
            continue;
        // Such a child takes no space and does not flush the run, so inline siblings before and
        // after it still flow on together.
        if (ccv.position == style::Position::Absolute || ccv.position == style::Position::Fixed) {
            pending_absolutes_.emplace_back(&child, containing_block_of(child));
            continue;
        }
        if (is_inline_level(child)) {
            run.push_back(&child);
            continue;
        }
        flush();
        layout_box(child, {content_width, content_height});
        child.offset_parent_ = &e;
        // Margins are read from the child's box after layout_box, which may have replaced auto
        // ones.
        child.offset_ = {origin.x + child.box_.margin[SideLeft], origin.y + y + child.box_.margin[SideTop]};
        // The whole margin box is added, so margins of neighbouring blocks do not collapse: 10
        // below one and 20 above the next leave 30 between them.
        y += child.box_.GetSize(BoxArea::Margin).y;
    }
    flush();
    return y;
}

void LayoutEngine::layout_pending_absolutes(Element& cb) {
    for (std::size_t i = 0; i < pending_absolutes_.size();) {
        if (pending_absolutes_[i].second != &cb) {
            ++i;
            continue;
        }
        Element* e = pending_absolutes_[i].first;
        // The entry is removed before the layout, which can itself add and remove entries. The
        // index cannot be trusted after that, so the scan starts over.
        pending_absolutes_.erase(pending_absolutes_.begin() + static_cast<long>(i));
        layout_absolute(*e, cb);
        i = 0; // the list changed
    }
}

void LayoutEngine::layout_absolute(Element& e, Element& cb) {
    const ComputedValues& cv = e.computed_;
    const Vector2f area = cb.box_.GetSize(BoxArea::Padding);
    const Edges edges = resolve_edges(e, area.x);
    // NAN marks an auto inset, which keeps it distinct from a real inset of 0.
    const float left = cv.left.resolve(area.x, NAN), right = cv.right.resolve(area.x, NAN);
    const float top = cv.top.resolve(area.y, NAN), bottom = cv.bottom.resolve(area.y, NAN);
    const float mx = edges.margin[SideLeft] + edges.margin[SideRight];
    const float my = edges.margin[SideTop] + edges.margin[SideBottom];
    float width = border_size(cv, cv.width, area.x, edges.pb_x());
    // Two set insets stretch an auto width: left 10 and right 30 in an area of 400 give 360
    // without margins. Height follows the same rule below.
    if (width < 0 && !std::isnan(left) && !std::isnan(right))
        width = std::max(0.0f, area.x - left - right - mx);
    if (width < 0) {
        Vector2f intrinsic;
        // Without both insets the box shrinks to its content within the space left. A replaced
        // element keeps -1 here, so that layout_box sizes it from its intrinsic dimensions.
        if (!e.GetIntrinsicDimensions(intrinsic))
            width = std::min(max_content_width(e), std::max(0.0f, area.x - (std::isnan(left) ? 0 : left) -
                                                                      (std::isnan(right) ? 0 : right) - mx));
    }
    if (width >= 0)
        width = clamp_size(cv, true, width, area.x, edges.pb_x());
    float height = border_size(cv, cv.height, area.y, edges.pb_y());
    if (height < 0 && !std::isnan(top) && !std::isnan(bottom))
        height = std::max(0.0f, area.y - top - bottom - my);
    if (height >= 0)
        height = clamp_size(cv, false, height, area.y, edges.pb_y());
    layout_box(e, area, width, height);
    const Vector2f size = e.box_.GetSize(BoxArea::Border);
    // Left is preferred when both sides are set. With only right = 10, a 100 wide box in an area
    // of 400 lands at 290. With neither, the box goes to the corner of the padding box, not to
    // where it would have been in the flow.
    float x = !std::isnan(left)    ? left + e.box_.margin[SideLeft]
              : !std::isnan(right) ? area.x - right - e.box_.margin[SideRight] - size.x
                                   : e.box_.margin[SideLeft];
    float y = !std::isnan(top)      ? top + e.box_.margin[SideTop]
              : !std::isnan(bottom) ? area.y - bottom - e.box_.margin[SideBottom] - size.y
                                    : e.box_.margin[SideTop];
    e.offset_parent_ = &cb;
    // Insets count from the padding edge but offsets from the border box, hence the added border.
    e.offset_ = {cb.box_.border[SideLeft] + x, cb.box_.border[SideTop] + y};
    e.relative_shift_ = {};
}

void LayoutEngine::layout_scrollbar(Element& e) {
    if (!e.scrollbar_) {
        auto bar = std::make_unique<Element>("scrollbarvertical");
        bar->AppendChild(std::make_unique<Element>("slidertrack"));
        bar->AppendChild(std::make_unique<Element>("sliderbar"));
        e.scrollbar_ = e.AppendChild(std::move(bar), false);
        e.scrollbar_->scroll_exempt_ = true;
        ElementDocument* d = e.GetOwnerDocument();
        // The bar is created in the middle of layout and its computed width is read just below, so
        // it is styled at once. The element's children own it; scrollbar_ only points to it.
        StyleEngine(context_).compute(*e.scrollbar_, &e, d ? d->GetStyleSheetContainer().get() : nullptr);
        if (d)
            d->style_dirty_ = false; // the new bar is styled already
    }
    Element& bar = *e.scrollbar_;
    const Vector2f padding = e.box_.GetSize(BoxArea::Padding);
    const Edges bar_edges = resolve_edges(bar, padding.x);
    float bar_width = border_size(bar.computed_, bar.computed_.width, padding.x, bar_edges.pb_x());
    if (bar_width < 0)
        bar_width = 12.0f * context_.GetDensityIndependentPixelRatio();
    layout_box(bar, padding, bar_width, padding.y);
    bar.offset_parent_ = &e;
    // The bar lies against the inside of the right border: border 1, padding box 200 and bar 12
    // put it at 189.
    bar.offset_ = {e.box_.border[SideLeft] + padding.x - bar_width, e.box_.border[SideTop]};
    // The indexes rely on the order of creation above, track first and slider second.
    Element* track = bar.GetChild(0);
    Element* slider = bar.GetChild(1);
    const Vector2f inner = bar.box_.GetSize(BoxArea::Content);
    const Vector2f inner_origin = bar.box_.GetPosition(BoxArea::Content);
    layout_box(*track, inner, inner.x, inner.y);
    track->offset_parent_ = &bar;
    track->offset_ = inner_origin;
    const float client = e.GetClientHeight();
    const float total = std::max(e.scroll_size_.y, client);
    // The slider's share of the track equals the visible share of the content: a track of 200 with
    // client 200 and total 800 gives 50. The minimum is limited to the track's length because
    // std::clamp needs its lower bound not to exceed the upper.
    const float min_bar = 16.0f * context_.GetDensityIndependentPixelRatio();
    const float bar_height =
        total > 0 ? std::clamp(inner.y * client / total, std::min(min_bar, inner.y), inner.y) : inner.y;
    layout_box(*slider, inner, inner.x, bar_height);
    const float range = total - client;
    slider->offset_parent_ = &bar;
    // The slider travels only the track length it does not cover. With 150 free and a scroll of
    // 300 out of 600 it sits at 75.
    slider->offset_ = {inner_origin.x, inner_origin.y + (range > 0 ? (inner.y - bar_height) * e.scroll_.y / range : 0)};
}

// Returns a border-box width without the element's own margins; the recursion adds those of the
// children.
float LayoutEngine::max_content_width(Element& e) {
    const ComputedValues& cv = e.computed_;
    if (auto* text = dynamic_cast<ElementText*>(&e)) {
        if (!fonts_)
            return 0;
        // Measured through the same line building as layout, with unlimited width.
        std::vector<Element*> run{text};
        // Measuring runs the real inline layout, which overwrites the text's fragments and
        // placement. They are put back below so that a measurement leaves an earlier layout
        // intact.
        const auto saved = text->fragments_;
        const Vector2f saved_offset = text->offset_;
        const Box saved_box = text->box_;
        Element* saved_parent = text->offset_parent_;
        layout_inline(*text, run, {0, 0}, 1e9f);
        float width = 0;
        for (const auto& f : text->fragments_)
            width = std::max(width, text->offset_.x + f.position.x + f.width);
        text->fragments_ = saved;
        text->offset_ = saved_offset;
        text->box_ = saved_box;
        text->offset_parent_ = saved_parent;
        // Rounded up so that the text still fits on its line when laid out at this width.
        return std::ceil(width);
    }
    // The containing width is not known while measuring, so percentage edges count as 0, and the
    // base of -1 makes percentage sizes count as auto.
    const Edges edges = resolve_edges(e, 0);
    const float fixed = border_size(cv, cv.width, -1, edges.pb_x());
    if (fixed >= 0)
        return fixed;
    Vector2f intrinsic;
    if (e.GetIntrinsicDimensions(intrinsic))
        return intrinsic.x + edges.pb_x();
    const bool row_flex =
        (cv.display == style::Display::Flex || cv.display == style::Display::InlineFlex) &&
        (cv.flex_direction == style::FlexDirection::Row || cv.flex_direction == style::FlexDirection::RowReverse);
    float widest = 0, line = 0;
    int items = 0;
    for (auto& owned : e.children_) {
        Element& child = *owned;
        if (&child == e.scrollbar_)
            continue;
        if (child.computed_.display == style::Display::None || child.computed_.position == style::Position::Absolute)
            continue;
        const Edges ce = resolve_edges(child, 0);
        const float w = max_content_width(child) + ce.margin[SideLeft] + ce.margin[SideRight];
        if (row_flex) {
            // The gap goes before each item except the first: three items of 50 with a gap of 10
            // give 170.
            line += w + (items++ > 0 ? cv.column_gap : 0);
        } else if (is_inline_level(child)) {
            line += w;
        } else {
            // A block child ends the current inline line. Inline children of 80 and 40 followed by
            // a block of 100 give 120.
            widest = std::max(widest, line);
            line = 0;
            widest = std::max(widest, w);
        }
    }
    widest = std::max(widest, line);
    return clamp_size(cv, true, widest + edges.pb_x(), -1, edges.pb_x());
}

void LayoutEngine::advance_smooth_scrolling(Element& root, float seconds) {
    if (root.smooth_scrolling_) {
        // The exponential step makes the motion independent of the frame rate: 0.05 s covers about
        // 63% of the remaining distance, whether taken in one step or several.
        const float factor = 1.0f - std::exp(-seconds * 20.0f);
        Vector2f next = root.scroll_ + Vector2f{(root.scroll_target_.x - root.scroll_.x) * factor,
                                                (root.scroll_target_.y - root.scroll_.y) * factor};
        // The approach would never quite arrive, so it snaps once both axes are within half a
        // pixel.
        if (std::abs(next.x - root.scroll_target_.x) < 0.5f && std::abs(next.y - root.scroll_target_.y) < 0.5f) {
            next = root.scroll_target_;
            root.smooth_scrolling_ = false;
        }
        root.scroll_ = next;
        // The slider is placed and the offset clamped during layout, so a changed scroll needs a
        // new layout.
        root.DirtyLayout();
    }
    for (auto& child : root.children_)
        advance_smooth_scrolling(*child, seconds);
}

Element* LayoutEngine::hit_test(Element& root, Vector2f point, float dp_ratio, const Element* skip) {
    // A subtree starts under its ancestors' transforms; their clipping does not apply to it (drop-down
    // lists are tested this way, as they are painted over their document).
    std::optional<Matrix4f> transform;
    if (Element* parent = root.GetParentNode())
        transform = chain_transform(*parent, nullptr, dp_ratio);
    return hit_test_at(root, point, dp_ratio, skip, transform, std::nullopt);
}

// Transform and clip are passed by value, so what one element adds reaches its subtree but not its
// siblings.
Element* LayoutEngine::hit_test_at(Element& e, Vector2f point, float dp, const Element* skip,
                                   std::optional<Matrix4f> transform, std::optional<Rectanglef> clip) {
    const ComputedValues& cv = e.computed_;
    if (&e == skip || cv.display == style::Display::None || cv.visibility == style::Visibility::Hidden || !e.laid_out_)
        return nullptr;
    // The same transform and clip as painting: the point is taken back into the element's own untransformed
    // coordinates, while clip rectangles stay in context pixels.
    if (auto own = own_transform(e, dp))
        transform = transform ? own->then(*transform) : *own;
    Vector2f local = point;
    if (transform) {
        const auto inverse = invert_affine(*transform);
        if (!inverse)
            return nullptr; // scaled to nothing: nothing of it is on screen
        local = inverse->apply(point);
    }
    const Vector2f origin = e.GetAbsoluteOffset(BoxArea::Border);
    const Vector2f size = e.box_.GetSize(BoxArea::Border);
    const auto in = [&](const Rectanglef& r) {
        // The right and bottom edges are excluded, so a point on the border between two adjacent
        // boxes belongs to just one.
        return point.x >= r.x && point.y >= r.y && point.x < r.right() && point.y < r.bottom();
    };
    // Decided before the element's own overflow clip is added, since that clip limits its children
    // and not the element itself.
    const bool inside = local.x >= origin.x && local.y >= origin.y && local.x < origin.x + size.x &&
                        local.y < origin.y + size.y && (!clip || in(*clip));
    if (cv.overflow_x != style::Overflow::Visible || cv.overflow_y != style::Overflow::Visible) {
        clip = overflow_clip(e, transform, clip);
    }
    if (!clip || in(*clip)) {
        // Topmost first: the scrollbar, then positioned children, then those in flow, each later sibling
        // above an earlier one, as painting stacks them.
        if (e.scrollbar_ && e.vertical_scrollbar_) {
            if (Element* hit = hit_test_at(*e.scrollbar_, point, dp, skip, transform, clip))
                return hit;
        }
        // Pass 1 takes positioned children and pass 0 static ones, both from last to first, so the
        // first hit is the topmost.
        for (int pass = 1; pass >= 0; --pass) {
            for (auto it = e.children_.rbegin(); it != e.children_.rend(); ++it) {
                Element& child = **it;
                // Text nodes are never returned; a point on text falls to the element that holds
                // it.
                if (child.IsTextNode() || &child == e.scrollbar_)
                    continue;
                if ((child.computed_.position != style::Position::Static) != (pass == 1))
                    continue;
                if (Element* hit = hit_test_at(child, point, dp, skip, transform, clip))
                    return hit;
            }
        }
    }
    // Reached only when no descendant was hit. An element with pointer-events none is passed over
    // itself, while its children can still be found.
    return inside && cv.pointer_events != style::PointerEvents::None ? &e : nullptr;
}

} // namespace trellis
