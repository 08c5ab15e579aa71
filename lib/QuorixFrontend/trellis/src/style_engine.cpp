// The cascade: sheet rules by specificity and order, then the style attribute, then local properties;
// inherited properties flow from the parent; lengths in dp and em become pixels.
#include "style_engine.h"

#include "trellis/elements.h"

#include <algorithm>

namespace trellis {
namespace {

// Display of tags that no sheet gives one, as a browser's own sheet would.
style::Display default_display(const std::string& tag) {
    // The comparison is exact and case-sensitive, and a tag missing from this list, such as span,
    // ends up Inline. compute uses the result only as a starting value, so a display declaration
    // from a rule, the style attribute or a local property replaces it.
    static const char* const blocks[] = {"body",
                                         "div",
                                         "p",
                                         "h1",
                                         "h2",
                                         "h3",
                                         "h4",
                                         "h5",
                                         "h6",
                                         "scrollbarvertical",
                                         "scrollbarhorizontal",
                                         "slidertrack",
                                         "sliderbar",
                                         "form",
                                         "section"};
    for (const char* b : blocks) {
        if (tag == b)
            return style::Display::Block;
    }
    return style::Display::Inline;
}

// Gives a child the parent's finished values as a starting point. compute also copies the parent's
// cascade entries for the properties that property_inherited names, and its property loop
// evaluates those again on top of what is set here. Fields not listed keep the defaults of
// ComputedValues.
void copy_inherited(ComputedValues& cv, const ComputedValues& parent) {
    cv.visibility = parent.visibility;
    cv.color = parent.color;
    cv.font_family = parent.font_family;
    cv.font_size = parent.font_size;
    cv.font_weight = parent.font_weight;
    cv.font_style = parent.font_style;
    cv.letter_spacing = parent.letter_spacing;
    cv.line_height = parent.line_height;
    cv.text_align = parent.text_align;
    cv.text_transform = parent.text_transform;
    cv.white_space = parent.white_space;
    cv.text_overflow = parent.text_overflow;
    cv.pointer_events = parent.pointer_events;
    cv.cursor = parent.cursor;
    cv.focus = parent.focus;
}

} // namespace

// The walk starts at the document itself with no parent, so nothing is inherited there. The sheet
// is only borrowed for the walk; compute accepts a null one and then matches no rules.
void StyleEngine::update(ElementDocument& document) {
    update_marked(document, nullptr, document.GetStyleSheetContainer().get());
}

// Walks down only as far as the marks lead. An element with restyle_ set is reached only if each
// ancestor up to the document has restyle_descendants_ set, or if one of them is itself recomputed
// with its subtree. With neither flag set, the whole branch is skipped and keeps its computed
// values.
void StyleEngine::update_marked(Element& e, const Element* parent, const StyleSheetContainer* sheet) {
    if (e.restyle_) {
        // compute handles the whole subtree and clears both flags on every element in it, so there
        // is nothing left to visit below.
        compute(e, parent, sheet);
        return;
    }
    if (!e.restyle_descendants_)
        return;
    e.restyle_descendants_ = false;
    for (auto& child : e.children_)
        update_marked(*child, &e, sheet);
}

// Works in a fixed order: inherited values, then the cascade into cascaded_, then the font size,
// then all other properties, then the children. The parent must already be computed, because both
// its computed_ and its cascaded_ are read. Text nodes go through here too, but match no rules and
// take only what they inherit.
void StyleEngine::compute(Element& e, const Element* parent, const StyleSheetContainer* sheet) {
    e.restyle_ = false;
    e.restyle_descendants_ = false;
    ++computed_count_;
    // The entries are borrowed pointers into sheet rules, the element's own inline_style_ and
    // local_, or whatever the parent's entries point to. Those values must stay in place for as
    // long as the entries are read, and children read them when they alone are recomputed.
    // Clearing first keeps a declaration that no longer applies from surviving.
    e.cascaded_.fill(nullptr);
    ComputedValues cv;
    // Base for an element without a parent: at a ratio of 2 this is 24 pixels, and a font size of
    // 2em there gives 48.
    float parent_font_size = 12.0f * dp_ratio_;
    bool line_height_is_factor = true;
    float line_height_factor = 1.2f;
    if (parent) {
        copy_inherited(cv, parent->computed_);
        parent_font_size = parent->computed_.font_size;
        for (int i = 1; i < property_count; ++i) {
            if (property_inherited(static_cast<PropertyId>(i)))
                e.cascaded_[i] = parent->cascaded_[i];
        }
        // A unitless line height is inherited as a factor, a length as pixels.
        const Property* lh = parent->cascaded_[static_cast<int>(PropertyId::LineHeight)];
        // With a factor of 1.5, a parent at font size 20 has lines of 30 pixels and a child at
        // font size 10 gets 15. With a length of 30 pixels the child keeps 30. If the parent has
        // no entry at all, the factor is 1.2.
        line_height_is_factor = !lh || lh->unit == Unit::Number;
        line_height_factor = lh && lh->unit == Unit::Number ? lh->get_float() : 1.2f;
    } else {
        cv.font_size = parent_font_size;
    }

    if (!e.IsTextNode()) {
        if (sheet) {
            // The scratch vector is shared by all calls. That works because it is used up before
            // the recursion into the children at the end, which fills it again.
            matched_.clear();
            for (const auto& rule : sheet->rules()) {
                if (rule.selector.matches(e))
                    matched_.push_back(&rule);
            }
            // Ascending order lets the loop below simply overwrite, so the last writer wins: a
            // rule for .a (100) replaces one for div p (2) wherever it stands in the sheet. At
            // equal specificity the rule added later wins.
            std::stable_sort(matched_.begin(), matched_.end(), [](const StyleRule* a, const StyleRule* b) {
                return a->selector.specificity != b->selector.specificity
                           ? a->selector.specificity < b->selector.specificity
                           : a->order < b->order;
            });
            for (const StyleRule* rule : matched_) {
                for (const auto& d : rule->declarations)
                    e.cascaded_[static_cast<int>(d.id)] = &d.value;
            }
        }
        // Written after the rules, so the style attribute beats a selector of any specificity;
        // local properties follow and beat both.
        for (const auto& [id, p] : e.inline_style_)
            e.cascaded_[static_cast<int>(id)] = &p;
        for (const auto& [id, p] : e.local_)
            e.cascaded_[static_cast<int>(id)] = &p;
        cv.display = default_display(e.tag_);
    }

    auto get = [&](PropertyId id) { return e.cascaded_[static_cast<int>(id)]; };
    // Font size first: em lengths of this element refer to it.
    if (const Property* p = get(PropertyId::FontSize)) {
        const float v = p->get_float();
        switch (p->unit) {
        case Unit::Dp: cv.font_size = v * dp_ratio_; break;
        // Em and percent refer to the parent's size, not to the element's own: with a parent at
        // 20, both 1.5em and 150% give 30.
        case Unit::Em: cv.font_size = v * parent_font_size; break;
        case Unit::Percent: cv.font_size = v * parent_font_size / 100.0f; break;
        default: cv.font_size = v; break;
        }
    }
    // Must not be called before cv.font_size is final, since em is taken from it: 2em at font size
    // 30 is 60 pixels. Units without a case here pass their number through unchanged.
    auto px = [&](const Property& p) {
        const float v = p.get_float();
        switch (p.unit) {
        case Unit::Dp: return v * dp_ratio_;
        case Unit::Em: return v * cv.font_size;
        default: return v;
        }
    };
    // Any keyword counts as auto. A percentage stays unresolved, so 50% is stored as Percent with
    // 50, because the size it refers to is not known during the cascade.
    auto length = [&](const Property& p) {
        if (p.unit == Unit::Keyword)
            return Length{Length::Type::Auto, 0};
        if (p.unit == Unit::Percent)
            return Length{Length::Type::Percent, p.get_float()};
        return Length{Length::Type::Px, px(p)};
    };
    // Guards the casts to enums below: an index outside 0 to count - 1 becomes the fallback. For
    // Display, 13 is accepted while 14 and -1 give 1. Count and fallback have to follow the enum
    // when it changes.
    auto keyword = [&](const Property& p, int count, int fallback) {
        const int k = p.get_int();
        return k >= 0 && k < count ? k : fallback;
    };

    // Set before the loop so that a line height entry can overwrite it. When the parent's line
    // height is not a factor, the pixels taken over by copy_inherited stay as the starting value
    // instead.
    if (line_height_is_factor)
        cv.line_height = line_height_factor * cv.font_size;
    // A property without an entry is skipped and keeps its inherited or default value.
    for (int i = 1; i < property_count; ++i) {
        const Property* p = e.cascaded_[i];
        if (!p)
            continue;
        using P = PropertyId;
        switch (static_cast<P>(i)) {
        case P::Left: cv.left = length(*p); break;
        case P::Top: cv.top = length(*p); break;
        case P::Right: cv.right = length(*p); break;
        case P::Bottom: cv.bottom = length(*p); break;
        case P::Width: cv.width = length(*p); break;
        case P::Height: cv.height = length(*p); break;
        case P::MinWidth: cv.min_width = length(*p); break;
        case P::MinHeight: cv.min_height = length(*p); break;
        case P::MaxWidth: cv.max_width = length(*p); break;
        case P::MaxHeight: cv.max_height = length(*p); break;
        case P::PaddingLeft: cv.padding[SideLeft] = length(*p); break;
        case P::PaddingTop: cv.padding[SideTop] = length(*p); break;
        case P::PaddingRight: cv.padding[SideRight] = length(*p); break;
        case P::PaddingBottom: cv.padding[SideBottom] = length(*p); break;
        case P::MarginLeft: cv.margin[SideLeft] = length(*p); break;
        case P::MarginTop: cv.margin[SideTop] = length(*p); break;
        case P::MarginRight: cv.margin[SideRight] = length(*p); break;
        case P::MarginBottom: cv.margin[SideBottom] = length(*p); break;
        case P::BorderLeftWidth: cv.border_width[SideLeft] = px(*p); break;
        case P::BorderTopWidth: cv.border_width[SideTop] = px(*p); break;
        case P::BorderRightWidth: cv.border_width[SideRight] = px(*p); break;
        case P::BorderBottomWidth: cv.border_width[SideBottom] = px(*p); break;
        case P::BorderLeftColor: cv.border_colour[SideLeft] = p->get_colour(); break;
        case P::BorderTopColor: cv.border_colour[SideTop] = p->get_colour(); break;
        case P::BorderRightColor: cv.border_colour[SideRight] = p->get_colour(); break;
        case P::BorderBottomColor: cv.border_colour[SideBottom] = p->get_colour(); break;
        // The corners are indexed clockwise from the top left.
        case P::BorderTopLeftRadius: cv.border_radius[0] = px(*p); break;
        case P::BorderTopRightRadius: cv.border_radius[1] = px(*p); break;
        case P::BorderBottomRightRadius: cv.border_radius[2] = px(*p); break;
        case P::BorderBottomLeftRadius: cv.border_radius[3] = px(*p); break;
        case P::BoxSizing: cv.box_sizing = static_cast<style::BoxSizing>(keyword(*p, 2, 0)); break;
        case P::Display: cv.display = static_cast<style::Display>(keyword(*p, 14, 1)); break;
        case P::Position: cv.position = static_cast<style::Position>(keyword(*p, 4, 0)); break;
        case P::Visibility: cv.visibility = static_cast<style::Visibility>(keyword(*p, 2, 0)); break;
        case P::FlexDirection: cv.flex_direction = static_cast<style::FlexDirection>(keyword(*p, 4, 0)); break;
        // Negative factors are raised to 0, here and for shrinking.
        case P::FlexGrow: cv.flex_grow = std::max(0.0f, p->get_float()); break;
        case P::FlexShrink: cv.flex_shrink = std::max(0.0f, p->get_float()); break;
        case P::FlexBasis: cv.flex_basis = length(*p); break;
        case P::JustifyContent: cv.justify_content = static_cast<style::JustifyContent>(keyword(*p, 6, 0)); break;
        case P::AlignItems: cv.align_items = static_cast<style::AlignItems>(keyword(*p, 5, 4)); break;
        case P::RowGap: cv.row_gap = px(*p); break;
        case P::ColumnGap: cv.column_gap = px(*p); break;
        case P::OverflowX: cv.overflow_x = static_cast<style::Overflow>(keyword(*p, 4, 0)); break;
        case P::OverflowY: cv.overflow_y = static_cast<style::Overflow>(keyword(*p, 4, 0)); break;
        case P::Color: cv.color = p->get_colour(); break;
        case P::FontFamily: cv.font_family = p->get_string(); break;
        // Already resolved above; the case only keeps it from being handled a second time.
        case P::FontSize: break;
        case P::FontWeight: cv.font_weight = p->get_int(); break;
        case P::FontStyle: cv.font_style = static_cast<style::FontStyle>(keyword(*p, 2, 0)); break;
        case P::LetterSpacing: cv.letter_spacing = px(*p); break;
        // Relative forms use the element's own font size: at 20, a plain 1.5, 150% and 1.5em all
        // give 30. Dp is scaled by the ratio in px.
        case P::LineHeight:
            cv.line_height = p->unit == Unit::Number    ? p->get_float() * cv.font_size
                             : p->unit == Unit::Percent ? p->get_float() * cv.font_size / 100.0f
                                                        : px(*p);
            break;
        case P::TextAlign: cv.text_align = static_cast<style::TextAlign>(keyword(*p, 4, 0)); break;
        case P::TextTransform: cv.text_transform = static_cast<style::TextTransform>(keyword(*p, 4, 0)); break;
        case P::WhiteSpace: cv.white_space = static_cast<style::WhiteSpace>(keyword(*p, 5, 0)); break;
        case P::TextOverflow: cv.text_overflow = static_cast<style::TextOverflow>(keyword(*p, 2, 0)); break;
        case P::BackgroundColor: cv.background_color = p->get_colour(); break;
        case P::Opacity: cv.opacity = std::clamp(p->get_float(), 0.0f, 1.0f); break;
        case P::ImageColor: cv.image_color = p->get_colour(); break;
        case P::Transform: cv.transform = p->get_transform(); break;
        case P::PointerEvents: cv.pointer_events = static_cast<style::PointerEvents>(keyword(*p, 2, 1)); break;
        case P::Cursor: cv.cursor = p->get_string(); break;
        case P::Drag: cv.drag = static_cast<style::Drag>(keyword(*p, 5, 0)); break;
        case P::TabIndex: cv.tab_index = static_cast<style::TabIndex>(keyword(*p, 2, 0)); break;
        case P::Focus: cv.focus = static_cast<style::Focus>(keyword(*p, 2, 1)); break;
        // Navigation values are stored as they are, without looking at the unit, so the reader has
        // to tell keywords from other values. Up and down map to the top and bottom sides.
        case P::NavUp: cv.nav[SideTop] = *p; break;
        case P::NavRight: cv.nav[SideRight] = *p; break;
        case P::NavDown: cv.nav[SideBottom] = *p; break;
        case P::NavLeft: cv.nav[SideLeft] = *p; break;
        default: break;
        }
    }
    // Runs after the loop so that no entry can give a text node another display.
    if (e.IsTextNode())
        cv.display = style::Display::Inline;
    // Must come before the recursion, since the children inherit from e.computed_. The whole
    // subtree is recomputed because selectors also look at ancestors: a class changed here can
    // change which rules match far below.
    e.computed_ = std::move(cv);
    for (auto& child : e.children_)
        compute(*child, &e, sheet);
}

} // namespace trellis
