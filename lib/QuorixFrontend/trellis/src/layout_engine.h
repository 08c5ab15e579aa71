// Layout: block flow, inline text with wrapping, single-line flexbox, relative and absolute positioning,
// overflow with scrollbars; also hit testing and smooth scrolling.
#pragma once

#include "font_engine.h"
#include "trellis/context.h"
#include "trellis/element.h"

#include <optional>
#include <vector>

namespace trellis {

class LayoutEngine {
public:
    explicit LayoutEngine(Context& context);
    void layout_document(ElementDocument& document);
    // Moves smooth scrolls of the subtree towards their targets by `seconds` of time.
    static void advance_smooth_scrolling(Element& root, float seconds);
    // The topmost element of the subtree under the point (context pixels), or null. Transforms of the root's
    // ancestors and of the subtree apply as painting applies them; `skip` (and its subtree) is left out.
    static Element* hit_test(Element& root, Vector2f point, float dp_ratio, const Element* skip = nullptr);
    // Font handle for an element's computed font; -1 when no font is loaded.
    static FontHandle font_for(const ComputedValues& cv);

private:
    struct Edges {
        std::array<float, 4> margin{}, border{}, padding{};
        std::array<bool, 4> margin_auto{};
        float pb_x() const { return padding[SideLeft] + padding[SideRight] + border[SideLeft] + border[SideRight]; }
        float pb_y() const { return padding[SideTop] + padding[SideBottom] + border[SideTop] + border[SideBottom]; }
    };
    static Edges resolve_edges(const Element& e, float cb_width);
    // Border-box size from a width/height length, or -1 when it is auto or cannot be resolved.
    static float border_size(const ComputedValues& cv, const Length& length, float base, float pb);
    static float clamp_size(const ComputedValues& cv, bool horizontal, float border_size, float base, float pb);

    // Lays out the element's box and subtree; its own position is set by the caller. `cb` is the containing
    // block's content size (y < 0 when indefinite); forced sizes are border-box sizes (< 0: none).
    void layout_box(Element& e, Vector2f cb, float forced_width = -1, float forced_height = -1);
    // Lays out the children inside the content box; returns the content height they use.
    float layout_children(Element& e, float content_width, float content_height);
    float layout_flex(Element& e, float content_width, float content_height);
    // Lays inline content out as lines starting at `origin` (in the container's border box); returns the height.
    float layout_inline(Element& container, const std::vector<Element*>& run, Vector2f origin, float width);
    // Cuts a line that does not wrap to `width` and ends it in an ellipsis (text-overflow: ellipsis).
    template <typename Items, typename Line> void end_in_ellipsis(Line& line, Items& items, float width);
    void layout_absolute(Element& e, Element& containing_block);
    void layout_pending_absolutes(Element& containing_block);
    void layout_scrollbar(Element& e);
    float max_content_width(Element& e);
    Element* containing_block_of(Element& e) const;
    static Element* hit_test_at(Element& e, Vector2f point, float dp_ratio, const Element* skip,
                                std::optional<Matrix4f> transform, std::optional<Rectanglef> clip);

    Context& context_;
    FontEngine* fonts_;
    std::vector<std::pair<Element*, Element*>> pending_absolutes_; // element, containing block
    int measuring_ = 0; // > 0 inside a pass that only measures (a flex item's basis): scroll offsets are kept
};

} // namespace trellis
