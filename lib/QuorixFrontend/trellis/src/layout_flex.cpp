// Single-line flexbox: basis, grow and shrink with min/max, justify-content, align-items, gaps, auto margins
// and the reverse directions.
#include "layout_engine.h"

#include "trellis/elements.h"

#include <algorithm>
#include <cmath>

namespace trellis {

// Turns the in-flow children of a flex container into a list of border-box sizes, settles those
// sizes along the main axis, lays the children out and then positions them. The row flag selects
// which physical axis each later step reads, so one path serves rows and columns. Children are
// laid out before the line's cross size is known, and stretched ones are laid out again once it
// is. Offsets are written last, from the sizes the boxes really got. The return value is the
// height of the content: the line's cross size for a row, the main size for a column.
float LayoutEngine::layout_flex(Element& e, float content_width, float content_height) {
    const ComputedValues& cv = e.computed_;
    const bool row =
        cv.flex_direction == style::FlexDirection::Row || cv.flex_direction == style::FlexDirection::RowReverse;
    const bool reverse = cv.flex_direction == style::FlexDirection::RowReverse ||
                         cv.flex_direction == style::FlexDirection::ColumnReverse;
    const float main_size = row ? content_width : content_height; // < 0 when indefinite
    const float cross_size = row ? content_height : content_width;
    const float gap = row ? cv.column_gap : cv.row_gap;
    const Vector2f cb{content_width, content_height};
    // Margin arrays are indexed by physical side, so these four indices are what lets the code
    // below speak of start and end on either axis.
    const int main_start = row ? SideLeft : SideTop, main_end = row ? SideRight : SideBottom;
    const int cross_start = row ? SideTop : SideLeft, cross_end = row ? SideBottom : SideRight;

    // Sizes held here are border-box sizes; margins are kept apart and added wherever space is
    // summed.
    struct Item {
        Element* e;
        Edges edges;
        // basis stays unclamped because free space is computed from it, while target is the size
        // after flexing and limits.
        float basis, target, min, max, margin_main, margin_cross;
        bool frozen = false;
        bool stretch = false;
    };
    // Width of a column item: the line's for text and stretched items, else shrunk to its content.
    auto column_cross = [&](Element& child, bool stretch, float margins) {
        // A result of -1 imposes no width and leaves layout_box to work it out from the child's
        // style.
        if (child.IsTextNode() || stretch)
            return stretch ? -1.0f : content_width;
        if (!child.computed_.width.is_auto())
            return -1.0f;
        // With content_width 200 and margins of 20, content 250 wide gets 180, while content 90
        // wide stays at 90.
        return std::min(max_content_width(child), std::max(0.0f, content_width - margins));
    };
    std::vector<Item> items;
    for (auto& owned : e.children_) {
        Element& child = *owned;
        if (&child == e.scrollbar_)
            continue;
        const ComputedValues& c = child.computed_;
        if (c.display == style::Display::None)
            continue;
        // Out-of-flow children are queued with their containing block and never become items, so
        // they take no gap and no share of free space.
        if (c.position == style::Position::Absolute || c.position == style::Position::Fixed) {
            pending_absolutes_.emplace_back(&child, containing_block_of(child));
            continue;
        }
        if (child.IsTextNode()) {
            bool blank = true;
            for (char ch : static_cast<ElementText&>(child).GetText())
                blank = blank && (ch == ' ' || ch == '\n' || ch == '\t' || ch == '\r');
            if (blank) {
                // Fragments from an earlier layout would otherwise remain on a node that no longer
                // takes part. Empty text counts as blank too.
                static_cast<ElementText&>(child).fragments_.clear();
                continue;
            }
        }
        Item item{&child, resolve_edges(child, content_width), 0, 0, 0, 0, 0, 0};
        const float pb_main = row ? item.edges.pb_x() : item.edges.pb_y();
        item.margin_main = item.edges.margin[main_start] + item.edges.margin[main_end];
        item.margin_cross = item.edges.margin[cross_start] + item.edges.margin[cross_end];
        const Length& cross_len = row ? c.height : c.width;
        // An auto margin on the cross axis claims the spare space itself, so it rules out
        // stretching, as does an explicit cross size.
        item.stretch = !child.IsTextNode() && cv.align_items == style::AlignItems::Stretch && cross_len.is_auto() &&
                       !item.edges.margin_auto[cross_start] && !item.edges.margin_auto[cross_end];
        float basis =
            c.flex_basis.is_auto() || child.IsTextNode() ? -1.0f : border_size(c, c.flex_basis, main_size, pb_main);
        // A negative basis means not yet resolved: first flex-basis is tried, then the main-axis
        // size property, and last the content is measured.
        if (basis < 0 && !child.IsTextNode())
            basis = border_size(c, row ? c.width : c.height, main_size, pb_main);
        if (basis < 0) {
            if (row) {
                basis = max_content_width(child);
            } else {
                // A column item's content height depends on its width, so it takes a trial layout
                // at the width it will later have. The counter must be lowered again right after,
                // since the final layout below is a real one.
                ++measuring_;
                layout_box(child, cb, column_cross(child, item.stretch, item.margin_cross), -1);
                --measuring_;
                basis = child.box_.GetSize(BoxArea::Border).y;
            }
        }
        item.basis = basis;
        if (child.IsTextNode()) {
            item.min = 0;
            item.max = 1e30f;
        } else {
            // Padding and border set the floor, so the content box cannot be driven below zero.
            item.min = std::max(pb_main, border_size(c, row ? c.min_width : c.min_height, main_size, pb_main));
            const float max = border_size(c, row ? c.max_width : c.max_height, main_size, pb_main);
            // 1e30 stands for no upper limit.
            item.max = max >= 0 ? max : 1e30f;
        }
        // std::clamp needs its low bound not to exceed its high one. Raising the upper bound to
        // min meets that and makes min win: min 80 with max 50 gives 80.
        item.target = std::clamp(basis, item.min, std::max(item.min, item.max));
        items.push_back(item);
    }
    const int n = static_cast<int>(items.size());
    // Three items with a gap of 10 use 20; the test on n keeps an empty container from getting a
    // negative total.
    const float gaps = n > 1 ? gap * static_cast<float>(n - 1) : 0.0f;

    // Resolve flexible lengths: distribute free space, freeze items that hit their limits, repeat.
    if (main_size >= 0) {
        // Each violated round freezes at least one item, so the loop ends within n + 1 rounds. In
        // a width of 300, two items of basis 100 and grow 1 first get 150 each; if the first has
        // max 120 it freezes there, and the next round gives the second 100 + 80 = 180.
        for (int round = 0; round <= n; ++round) {
            float used = gaps;
            for (auto& it : items)
                used += (it.frozen ? it.target : it.basis) + it.margin_main;
            const float free = main_size - used;
            float grow_sum = 0, shrink_sum = 0;
            for (auto& it : items) {
                if (it.frozen)
                    continue;
                grow_sum += it.e->computed_.flex_grow;
                // Shrinking is weighted by basis, so large items give up more: bases 200 and 100
                // that must lose 60 end at 160 and 80.
                shrink_sum += it.e->computed_.flex_shrink * it.basis;
            }
            bool violated = false;
            for (auto& it : items) {
                if (it.frozen)
                    continue;
                float size = it.basis;
                // Grow factors summing below 1 hand out only that share of the free space.
                if (free > 0 && grow_sum > 0)
                    size += free * it.e->computed_.flex_grow / std::max(grow_sum, 1.0f);
                else if (free < 0 && shrink_sum > 0)
                    size += free * it.e->computed_.flex_shrink * it.basis / shrink_sum;
                const float clamped = std::clamp(size, it.min, std::max(it.min, it.max));
                // The comparison is exact on purpose of the test: clamp returns the very same
                // value unless a limit was hit.
                if (clamped != size) {
                    it.frozen = true;
                    violated = true;
                }
                it.target = clamped;
            }
            if (!violated)
                break;
        }
    }

    // Lay each item out at its main size; stretched items wait for the line's cross size.
    float line_cross = 0;
    for (auto& it : items) {
        if (row)
            layout_box(*it.e, cb, it.target, -1);
        else
            layout_box(*it.e, cb, column_cross(*it.e, it.stretch, it.margin_cross), it.target);
        const Vector2f size = it.e->box_.GetSize(BoxArea::Border);
        line_cross = std::max(line_cross, (row ? size.y : size.x) + it.margin_cross);
    }
    // A definite container size replaces the tallest or widest item, even when an item is larger
    // than it.
    if (cross_size >= 0)
        line_cross = cross_size;
    for (auto& it : items) {
        if (!it.stretch)
            continue;
        const float cross = std::max(0.0f, line_cross - it.margin_cross);
        const float pb_cross = row ? it.edges.pb_y() : it.edges.pb_x();
        // The item's own cross-axis limits still apply, so a stretched item may end up smaller or
        // larger than the line.
        const float clamped = clamp_size(it.e->computed_, !row, cross, row ? content_height : content_width, pb_cross);
        if (row)
            layout_box(*it.e, cb, it.target, clamped);
        else
            layout_box(*it.e, cb, clamped, it.target);
    }

    // Main-axis placement.
    float used = gaps;
    int auto_margins = 0;
    for (auto& it : items) {
        const Vector2f size = it.e->box_.GetSize(BoxArea::Border);
        // Space is summed again from the laid-out boxes, since these are what gets placed.
        used += (row ? size.x : size.y) + it.margin_main;
        auto_margins += it.edges.margin_auto[main_start] + it.edges.margin_auto[main_end];
    }
    // With an indefinite main size the container fits its items exactly, which leaves free at 0.
    const float container_main = main_size >= 0 ? main_size : used;
    float free = container_main - used;
    float start = 0, between = gap;
    // Auto margins split positive free space evenly: 60 over three of them is 20 each. They leave
    // nothing for justify-content, which is therefore skipped in that case.
    const float auto_share = free > 0 && auto_margins > 0 ? free / static_cast<float>(auto_margins) : 0.0f;
    if (auto_margins == 0 || free <= 0) {
        switch (cv.justify_content) {
        case style::JustifyContent::FlexStart: break;
        // When items overflow, free is negative and start moves before the content edge; the three
        // space-* modes instead fall back to the start.
        case style::JustifyContent::FlexEnd: start = free; break;
        case style::JustifyContent::Center: start = free / 2; break;
        case style::JustifyContent::SpaceBetween:
            if (free > 0 && n > 1)
                between += free / static_cast<float>(n - 1);
            break;
        case style::JustifyContent::SpaceAround:
            if (free > 0 && n > 0) {
                // With 60 free and three items, the ends get 10 and each gap grows by 20.
                start = free / static_cast<float>(2 * n);
                between += free / static_cast<float>(n);
            }
            break;
        case style::JustifyContent::SpaceEvenly:
            if (free > 0) {
                // With 60 free and three items there are four equal spaces of 15.
                start = free / static_cast<float>(n + 1);
                between += free / static_cast<float>(n + 1);
            }
            break;
        }
    }
    const Vector2f origin = e.box_.GetPosition(BoxArea::Content);
    float cursor = start;
    for (auto& it : items) {
        Element& child = *it.e;
        const Vector2f size = child.box_.GetSize(BoxArea::Border);
        const float item_main = row ? size.x : size.y;
        const float item_cross = row ? size.y : size.x;
        float m_start = it.edges.margin[main_start], m_end = it.edges.margin[main_end];
        if (it.edges.margin_auto[main_start])
            m_start = auto_share;
        if (it.edges.margin_auto[main_end])
            m_end = auto_share;
        float main_pos = cursor + m_start;
        // Positions are computed forwards and then mirrored: in a container of 300, an item of 100
        // at 0 lands at 200.
        if (reverse)
            main_pos = container_main - main_pos - item_main;
        cursor += m_start + item_main + m_end + between;

        const float cross_free = line_cross - item_cross - it.margin_cross;
        float cross_pos = it.edges.margin[cross_start];
        // Auto margins clamp negative space to 0, so an overflowing item stays at the start,
        // whereas the align-items offsets below can push it past the start edge.
        if (it.edges.margin_auto[cross_start] && it.edges.margin_auto[cross_end])
            cross_pos += std::max(0.0f, cross_free) / 2;
        else if (it.edges.margin_auto[cross_start])
            cross_pos += std::max(0.0f, cross_free);
        else if (!it.edges.margin_auto[cross_end]) {
            if (cv.align_items == style::AlignItems::FlexEnd)
                cross_pos += cross_free;
            else if (cv.align_items == style::AlignItems::Center)
                cross_pos += cross_free / 2;
        }
        // The resolved auto margins are stored in the box, so that it agrees with the placement.
        child.box_.margin[main_start] = m_start;
        child.box_.margin[main_end] = m_end;
        child.offset_parent_ = &e;
        const Vector2f local = row ? Vector2f{main_pos, cross_pos} : Vector2f{cross_pos, main_pos};
        // The offset runs from the container's box to the child's border box, hence the content
        // origin is added.
        child.offset_ = origin + local;
    }
    return row ? line_cross : container_main;
}

} // namespace trellis
