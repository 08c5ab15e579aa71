// Inline layout: text broken into words, collapsed or kept white space, lines filled to a width and
// aligned, line boxes from line-height, <br> breaks, and images placed inline.
#include "layout_engine.h"

#include "core.h"
#include "text_util.h"
#include "trellis/elements.h"

#include <algorithm>
#include <cmath>

namespace trellis {
namespace {

// Lays out a run of inline content in stages that share one item list. The run is first flattened
// into words, spaces, breaks and atomic boxes, each measured once; the items are then placed on
// lines by index, and an overlong line may be cut to an ellipsis. Only after every line's height
// is known are baselines fixed and text fragments, atomic offsets and boxes written. Bounds
// gathered per element during that last stage give text nodes and inline boxes their size. The sum
// of the line heights is returned.
enum class ItemKind { Word, Space, Break, Atomic };

// One unbreakable piece of the run. Its owner tells which node's fragments or offset receive the
// result.
struct Item {
    ItemKind kind;
    Element* owner; // text node, <br> or atomic element
    std::string text;
    float width = 0;
    // For an atomic element the ascent is its whole margin-box height and the descent stays 0.
    float ascent = 0, descent = 0, line_height = 0;
    bool collapsible = false;
};

// Refers to an item by index, not pointer, because the item list can grow and reallocate while
// lines are being cut to an ellipsis.
struct Placed {
    int item;
    float x;
};

struct Line {
    std::vector<Placed> placed;
    float width = 0;
    float above = 0, below = 0; // around the baseline
    float top = 0;
};

// Changes ASCII letters only; bytes of multi-byte UTF-8 characters fall outside both ranges and
// pass through, so the length in bytes never changes. Capitalize turns "ab c-d" into "Ab C-d", as
// only a space, newline or tab starts a new word, besides the start of the text.
std::string transform_text(std::string_view text, style::TextTransform t) {
    if (t == style::TextTransform::None)
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    bool word_start = true;
    for (char c : text) {
        const bool lower = c >= 'a' && c <= 'z', upper = c >= 'A' && c <= 'Z';
        if ((t == style::TextTransform::Uppercase || (t == style::TextTransform::Capitalize && word_start)) && lower)
            c = static_cast<char>(c - 'a' + 'A');
        else if (t == style::TextTransform::Lowercase && upper)
            c = static_cast<char>(c - 'A' + 'a');
        word_start = c == ' ' || c == '\n' || c == '\t';
        out += c;
    }
    return out;
}

} // namespace

// A line wider than `width` keeps what fits before an ellipsis ("…", in the font of the text it
// follows): a word cut in two keeps its whole characters that fit, and what comes after is dropped.
template <typename Items, typename Line> void LayoutEngine::end_in_ellipsis(Line& line, Items& items, float width) {
    // The 0.01 absorbs rounding from summed float widths, so a line that fits exactly is not cut.
    if (line.width <= width + 0.01f || line.placed.empty())
        return;
    ElementText* owner = nullptr;
    for (const auto& p : line.placed) {
        if (items[p.item].owner->IsTextNode()) {
            owner = static_cast<ElementText*>(items[p.item].owner);
            break;
        }
    }
    // A line of atomic elements alone has no font to draw the mark in and is left as it is.
    if (owner == nullptr)
        return;
    const std::string ellipsis = "\xE2\x80\xA6";
    const auto measure = [&](const ElementText& t, std::string_view s) {
        return fonts_->string_width(font_for(t.computed_), s, t.computed_.letter_spacing);
    };
    // Can be negative in a very narrow box; then nothing is kept and the ellipsis stands alone at
    // x 0.
    float room = width - measure(*owner, ellipsis);
    std::size_t kept = 0;
    float end = 0;
    for (; kept < line.placed.size(); ++kept) {
        auto& item = items[line.placed[kept].item];
        const float x = line.placed[kept].x;
        if (x + item.width <= room + 0.01f) {
            end = x + item.width;
            if (item.owner->IsTextNode())
                owner = static_cast<ElementText*>(item.owner);
            continue;
        }
        if (item.owner->IsTextNode() && !item.text.empty()) {
            // The characters of the word that fit, measured one at a time, so that a long word costs
            // what its kept part does.
            const auto& t = *static_cast<ElementText*>(item.owner);
            float w = 0;
            std::size_t cut = 0;
            while (cut < item.text.size()) {
                std::size_t next = cut + 1;
                // Continuation bytes have the bit pattern 10xxxxxx, so next stops at the following
                // character and a cut never splits one.
                while (next < item.text.size() && (static_cast<unsigned char>(item.text[next]) & 0xC0) == 0x80)
                    ++next;
                const float glyph = measure(t, std::string_view(item.text).substr(cut, next - cut));
                // With width 100 and an ellipsis of 10, room is 90. A word at x 60 with glyphs of
                // 8 keeps three, ending at 84, as a fourth would reach 92; the line then ends at
                // 94.
                if (x + w + glyph > room + 0.01f)
                    break;
                w += glyph;
                cut = next;
            }
            // If not even one character fits, the word is dropped whole and the mark follows the
            // previous piece.
            if (cut > 0) {
                item.text.resize(cut);
                item.width = w;
                end = x + w;
                owner = static_cast<ElementText*>(item.owner);
                ++kept;
            }
        }
        break;
    }
    line.placed.resize(kept);
    // Copying an existing item gives the mark its type without naming it, as this template does
    // not know the caller's item type; the fields that matter are then overwritten.
    auto mark = items.front();
    mark.kind = decltype(mark.kind)::Word;
    mark.owner = owner;
    mark.text = ellipsis;
    mark.width = measure(*owner, ellipsis);
    mark.collapsible = false;
    // The mark is appended to the end of the list, so the indices held by the other lines stay
    // valid.
    items.push_back(std::move(mark));
    line.placed.push_back({static_cast<int>(items.size() - 1), end});
    line.width = end + items.back().width;
}

// Origin is the top-left of the run in container coordinates, and width is the space for one line.
// The fragments and offsets written here replace those of an earlier layout.
float LayoutEngine::layout_inline(Element& container, const std::vector<Element*>& run, Vector2f origin, float width) {
    const ComputedValues& ccv = container.computed_;
    std::vector<Item> items;
    std::vector<Element*> inline_boxes; // spans and the like, sized from their contents afterwards
    std::vector<ElementText*> texts;

    auto metrics_of = [&](const ComputedValues& cv, Item& item) {
        // Without a font engine the metrics are zero and text measures 0 wide, yet items and lines
        // are still built.
        const FontMetrics& m = fonts_ ? fonts_->metrics(font_for(cv)) : FontMetrics{};
        item.ascent = m.ascent;
        item.descent = m.descent;
        item.line_height = cv.line_height;
    };

    auto add_text = [&](ElementText& t) {
        texts.push_back(&t);
        t.fragments_.clear();
        const ComputedValues& cv = t.computed_;
        const auto ws = cv.white_space;
        // PreLine is the mode in both groups: it collapses spaces and still keeps newlines.
        const bool collapse =
            ws == style::WhiteSpace::Normal || ws == style::WhiteSpace::Nowrap || ws == style::WhiteSpace::PreLine;
        const bool keep_breaks =
            ws == style::WhiteSpace::Pre || ws == style::WhiteSpace::PreWrap || ws == style::WhiteSpace::PreLine;
        const FontHandle font = fonts_ ? font_for(cv) : -1;
        const std::string text = transform_text(t.GetText(), cv.text_transform);
        Item base{ItemKind::Word, &t, {}, 0};
        metrics_of(cv, base);
        auto measure = [&](const std::string& s) {
            return fonts_ ? fonts_->string_width(font, s, cv.letter_spacing) : 0.0f;
        };
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\n' && keep_breaks) {
                Item br = base;
                br.kind = ItemKind::Break;
                items.push_back(br);
                ++i;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                std::size_t j = i;
                // A kept newline ends the blank run so that it can become a Break of its own.
                // Under Normal, "a \n b" gives a word, one space and a word; under PreLine it
                // gives a break between two spaces.
                while (j < text.size() &&
                       (text[j] == ' ' || text[j] == '\t' || text[j] == '\r' || (text[j] == '\n' && !keep_breaks)))
                    ++j;
                Item space = base;
                space.kind = ItemKind::Space;
                space.collapsible = collapse;
                space.text = collapse ? std::string(" ") : std::string(text.substr(i, j - i));
                // A kept tab is drawn and measured as a single space.
                for (char& sc : space.text)
                    sc = sc == '\t' ? ' ' : sc;
                space.width = measure(space.text);
                items.push_back(std::move(space));
                i = j;
            } else {
                std::size_t j = i;
                while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\n' && text[j] != '\r')
                    ++j;
                Item word = base;
                word.text = text.substr(i, j - i);
                word.width = measure(word.text);
                items.push_back(std::move(word));
                i = j;
            }
        }
    };

    std::vector<std::pair<Element*, bool>> stack; // element, wraps
    auto visit = [&](auto&& self, Element& e) -> void {
        if (e.computed_.display == style::Display::None)
            return;
        if (auto* t = dynamic_cast<ElementText*>(&e)) {
            add_text(*t);
            return;
        }
        // Even an element nested in a span is positioned against the container, so the offsets
        // below share one coordinate system.
        e.offset_parent_ = &container;
        if (e.GetTagName() == "br") {
            Item br{ItemKind::Break, &e, {}, 0};
            metrics_of(e.computed_, br);
            items.push_back(br);
            e.box_ = Box{};
            return;
        }
        Vector2f intrinsic;
        // Anything not plainly inline, or with a size of its own such as an image, is laid out as
        // a box and then treated like one big glyph.
        if (e.computed_.display != style::Display::Inline || e.GetIntrinsicDimensions(intrinsic)) {
            layout_box(e, {width, -1});
            Item atomic{ItemKind::Atomic, &e, {}, e.box_.GetSize(BoxArea::Margin).x};
            // Giving the ascent the full margin-box height puts the bottom margin edge on the
            // baseline.
            atomic.ascent = e.box_.GetSize(BoxArea::Margin).y;
            atomic.line_height = atomic.ascent;
            items.push_back(atomic);
            return;
        }
        const Edges edges = resolve_edges(e, width);
        e.box_ = Box{};
        e.box_.padding = edges.padding;
        e.box_.border = edges.border;
        // Parents are recorded before their children; the sizing pass at the end relies on this
        // order.
        inline_boxes.push_back(&e);
        for (auto& child : e.children_) {
            if (child.get() != e.scrollbar_)
                self(self, *child);
        }
    };
    for (Element* e : run)
        visit(visit, *e);

    // Applies to atomic elements and to the ellipsis decision; text follows the white-space of its
    // own node instead.
    const bool wrap = ccv.white_space == style::WhiteSpace::Normal || ccv.white_space == style::WhiteSpace::PreWrap ||
                      ccv.white_space == style::WhiteSpace::PreLine;
    std::vector<Line> lines(1);
    float x = 0;
    // Index of a collapsible space seen but not yet placed, or -1. It is placed only when
    // something follows it on the same line.
    int pending_space = -1;
    auto finish_line = [&] {
        lines.emplace_back();
        x = 0;
        pending_space = -1;
    };
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        Item& item = items[i];
        Line& line = lines.back();
        auto include = [&](const Item& it) {
            // Spare line height is split evenly around the font: ascent 12, descent 4 and line
            // height 20 give 2 on each side, so 14 above the baseline and 6 below.
            const float half_leading = (it.line_height - (it.ascent + it.descent)) / 2;
            line.above = std::max(line.above, it.ascent + half_leading);
            line.below = std::max(line.below, it.line_height - it.ascent - half_leading);
        };
        switch (item.kind) {
        case ItemKind::Break:
            // The break adds its own height first, so a line holding nothing else is still as tall
            // as its font asks.
            include(item);
            finish_line();
            break;
        case ItemKind::Space:
            if (item.collapsible) {
                if (line.placed.empty() && pending_space < 0)
                    break; // no space at a line's start
                // Of several collapsible spaces in a row, even from different nodes, just the
                // first is kept.
                if (pending_space < 0)
                    pending_space = i;
                break;
            }
            // Preserved spaces take their place at once and are never moved to a new line.
            line.placed.push_back({i, x});
            x += item.width;
            line.width = x;
            include(item);
            break;
        case ItemKind::Word:
        case ItemKind::Atomic: {
            const float space = pending_space >= 0 ? items[pending_space].width : 0.0f;
            const bool item_wraps = item.owner->IsTextNode()
                                        ? (item.owner->computed_.white_space == style::WhiteSpace::Normal ||
                                           item.owner->computed_.white_space == style::WhiteSpace::PreWrap ||
                                           item.owner->computed_.white_space == style::WhiteSpace::PreLine)
                                        : wrap;
            // At x 70 in a width of 100, a space of 5 and a word of 30 reach 105, so the word
            // moves down and the space vanishes. A word wider than the whole line is not split: on
            // an empty line it is placed anyway.
            if (item_wraps && !line.placed.empty() && x + space + item.width > width + 0.01f) {
                finish_line();
            } else if (pending_space >= 0 && !line.placed.empty()) {
                line.placed.push_back({pending_space, x});
                x += space;
            }
            pending_space = -1;
            // Fetched again because finish_line may have reallocated the vector, which leaves the
            // line reference above dangling.
            Line& target = lines.back();
            target.placed.push_back({i, x});
            x += item.width;
            target.width = x;
            const float half_leading = (item.line_height - (item.ascent + item.descent)) / 2;
            target.above = std::max(target.above, item.ascent + half_leading);
            target.below = std::max(target.below, item.line_height - item.ascent - half_leading);
            break;
        }
        }
    }
    // A break at the very end opens a line that nothing fills; removing it keeps "a<br>" one line
    // high.
    if (lines.size() > 1 && lines.back().placed.empty() && lines.back().above == 0)
        lines.pop_back();
    // Lines that wrap are not cut. The font engine is required because the cut measures text
    // without checking for it.
    if (!wrap && ccv.text_overflow == style::TextOverflow::Ellipsis && fonts_) {
        for (Line& line : lines)
            end_in_ellipsis(line, items, width);
    }

    // Vertical placement and alignment.
    float y = 0;
    for (Line& line : lines) {
        if (line.placed.empty() && line.above == 0 && line.below == 0) {
            line.above = ccv.line_height; // an empty line still takes the container's line height
            // A run without items has no height at all.
            if (items.empty())
                line.above = 0;
        }
        line.top = y;
        y += line.above + line.below;
    }

    // Grows to cover each piece of an element, so text broken over several lines ends up with one
    // box around all of them.
    std::unordered_map<Element*, std::pair<Vector2f, Vector2f>> bounds; // min, max in container coordinates
    auto grow = [&](Element* e, Vector2f a, Vector2f b) {
        auto [it, fresh] = bounds.try_emplace(e, a, b);
        if (!fresh) {
            it->second.first = {std::min(it->second.first.x, a.x), std::min(it->second.first.y, a.y)};
            it->second.second = {std::max(it->second.second.x, b.x), std::max(it->second.second.y, b.y)};
        }
    };
    for (Line& line : lines) {
        // Negative when the line is too wide: a line of 120 in 100 shifts by -20 when
        // right-aligned and -10 when centred, overflowing on the left.
        const float free = width - line.width;
        float shift = 0;
        if (ccv.text_align == style::TextAlign::Right)
            shift = free;
        else if (ccv.text_align == style::TextAlign::Center)
            shift = free / 2;
        const float baseline = origin.y + line.top + line.above;
        ElementText* current = nullptr;
        for (const Placed& p : line.placed) {
            const Item& item = items[p.item];
            const float left = origin.x + shift + p.x;
            if (item.kind == ItemKind::Atomic) {
                Element* a = item.owner;
                // Baseline minus ascent is the top of the margin box; adding the margins gives the
                // border-box corner that offsets refer to.
                a->offset_ = {left + a->box_.margin[SideLeft], baseline - item.ascent + a->box_.margin[SideTop]};
                grow(a, a->offset_, a->offset_ + a->box_.GetSize(BoxArea::Border));
                // Text after an atomic element must open a new fragment, or it would be drawn
                // across the element.
                current = nullptr;
                continue;
            }
            auto* t = static_cast<ElementText*>(item.owner);
            // Pieces of one node that are adjacent on a line join into one fragment; current
            // starts out null for each line, so no fragment spans two lines.
            if (t != current || t->fragments_.empty()) {
                t->fragments_.push_back(TextFragment{{}, {left, baseline}, 0});
                current = t;
            }
            TextFragment& f = t->fragments_.back();
            f.text += item.text;
            // Measured from the fragment's start to this item's right edge: starting at 10, a word
            // of 20 placed at 45 makes the width 55.
            f.width = left + item.width - f.position.x;
            grow(t, {f.position.x, origin.y + line.top},
                 {f.position.x + f.width, origin.y + line.top + line.above + line.below});
        }
    }
    // Text nodes: their offset is the top-left of their lines; fragments are kept relative to it.
    for (ElementText* t : texts) {
        t->offset_parent_ = &container;
        t->relative_shift_ = {};
        const auto it = bounds.find(t);
        // A node with nothing placed, such as collapsed white space, gets an empty box at the
        // origin.
        const Vector2f min = it != bounds.end() ? it->second.first : origin;
        const Vector2f max = it != bounds.end() ? it->second.second : origin;
        t->offset_ = min;
        t->box_ = Box{};
        t->box_.content = max - min;
        // Must come after min is final, since fragments were recorded in container coordinates.
        for (auto& f : t->fragments_)
            f.position = f.position - min;
        t->laid_out_ = true;
    }
    // Inline boxes span their descendants.
    for (auto bi = inline_boxes.rbegin(); bi != inline_boxes.rend(); ++bi) {
        // Going backwards reaches inner boxes before the ones around them, so a nested span
        // already has bounds when its parent looks them up.
        Element* e = *bi;
        // An inverted range that any child's bounds will replace; if it is still inverted
        // afterwards, no child had bounds.
        Vector2f min{1e30f, 1e30f}, max{-1e30f, -1e30f};
        for (auto& child : e->children_) {
            const auto it = bounds.find(child.get());
            if (it == bounds.end())
                continue;
            min = {std::min(min.x, it->second.first.x), std::min(min.y, it->second.first.y)};
            max = {std::max(max.x, it->second.second.x), std::max(max.y, it->second.second.y)};
        }
        if (min.x > max.x)
            min = max = origin;
        // Publishes the result for the enclosing inline box.
        bounds[e] = {min, max};
        e->offset_ = min;
        e->box_.content = max - min;
        e->relative_shift_ = {};
        e->laid_out_ = true;
    }
    return y;
}

} // namespace trellis
