// Select and Option: the wrapper with its focus ring and caret, the styled parts of the engine's
// drop-down, the options with their "active" mark, picking, and the caret following the open list.
#include "quorixui/select.h"

#include "control_common.h"
#include "quorixui/ui_context.h"

#include "trellis/context.h"
#include "trellis/elements_form.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorixui {
namespace {

using theme::color;

constexpr std::uint32_t select_events = controls::button_events | event_bit(EventType::Text);
constexpr std::string_view select_hover_disabled_states[] = {"hover", "disabled"};

// The integer value of an engine element's attribute; 0 when absent or not a number.
int attribute_int(const Element& e, const std::string& name) {
    trellis::Element* base = e.get_base();
    const std::string* text = base ? base->GetAttribute(name) : nullptr;
    if (!text)
        return 0;
    int value = 0;
    std::from_chars(text->data(), text->data() + text->size(), value);
    return value;
}

} // namespace

// ---- Option ----

Option::Option(ResourceId rid, Element* parent_element, const SelectOption& record)
    : Element(rid, parent_element, controls::button_events, "option"), option(record) {
    set_input_text(option.value);
    set_position(Position::Relative);
    // One line, whatever the record holds: a name of a million characters laid out whole would wrap
    // into an entry thousands of lines tall and cost seconds on every key in the open list.
    const std::string shown = one_line_text(option.text, Select::shown_text_limit);
    auto* label = get_current_context().create_element<Label>(this, shown, theme::Typography::LabelXSmall);
    label->set_padding_left(8.0f);
    // The row's right padding is room for the text as well: the line is cut only where the row clips it.
    label->set_margin_right(-12.0f);
    // The drop-down copies an option's content when it selects it, which can happen before the queued
    // label text lands; so the text goes into the engine at once as well.
    if (trellis::Element* base_label = label->get_base())
        base_label->SetInnerRML(escape_text(shown));

    set_border_left_width(4.0f);
    set_border_left_color(color::Transparent);
    set_color(color::TextDim);
    set_padding(12.0f);
    set_height_auto();
    set_width_auto();
    set_overflow(Overflow::Hidden);
    // One line, rows of one height (which a windowed list's spacers stand for), a long text cut off
    // with an ellipsis where the row ends.
    set_white_space(WhiteSpace::Nowrap);
    set_text_overflow(TextOverflow::Ellipsis);
    set_min_width(128.0f);
    set_typography(theme::Typography::LabelXSmall);
    set_background_color(color::Transparent);
    set_cursor(Cursor::Pointer);

    for (Style* s : {&hover_style, &focus_style}) {
        s->set_color(color::TextActive);
        s->set_background_color(color::Elevated);
        s->set_border_left_color(color::Elevated);
    }
    disabled_style.set_color(color::TextDim, 128);
    disabled_style.set_background_color(color::Transparent);
    disabled_style.set_border_left_color(color::Transparent);
    disabled_style.set_cursor(Cursor::None);
    active_style.set_border_left_color(color::PrimaryL);
    active_style.set_color(color::PrimaryL);
    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&active_style, "active");
}

Option::~Option() = default;

void Option::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: set_style_enabled("focus", std::get<EventFocus>(event.variant).active); break;
    case EventType::Hover: {
        const bool active = std::get<EventHover>(event.variant).active;
        // The option's text is data: it goes in as an argument, never as the format; the line it is
        // shown in, not the whole record, so that a huge name does not flood the log on each hover.
        std::printf("Option hovered: %s\n", one_line_text(option.text, Select::shown_text_limit).c_str());
        std::fflush(stdout);
        set_style_enabled("hover", active && is_enabled());
        break;
    }
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    default: break;
    }
}

// ---- Select ----

Select::Select(ResourceId rid, Element* parent_element, std::vector<SelectOption> option_list, std::string value)
    : Element(rid, parent_element, select_events, "select"), selected_value(std::move(value)),
      options(std::move(option_list)) {
    ContextId context = get_current_context();
    wrapper = context.create_element<Element>(parent_element, 0u, "div");
    set_parent(wrapper);
    wrapper->set_display(Display::Block);
    wrapper->set_height(48.0f);
    wrapper->set_width(100.0f, Unit::Percent);
    wrapper->set_position(Position::Relative);

    auto* ring = context.create_element<FocusBorder>(wrapper, true);
    ring->set_border_radius(theme::border_radius_md + 4 * theme::border_width);

    set_display(Display::Block);
    set_text_align(TextAlign::Left);
    set_position(Position::Relative);
    set_padding_right(16.0f);
    set_padding_left(16.0f);
    set_height(48.0f);
    set_width(100.0f, Unit::Percent);
    set_min_width(192.0f);
    set_border_width(theme::border_width);
    set_border_radius(theme::border_radius_md);
    set_border_color(color::ElevatedBorder);
    set_typography(theme::Typography::Body);
    set_focus(Focus::Auto);
    set_color(color::Text);
    set_background_color(color::Transparent);
    set_cursor(Cursor::Pointer);
    for (NavDirection d : {NavDirection::Up, NavDirection::Right, NavDirection::Down, NavDirection::Left})
        set_nav_auto(d);

    hover_style.set_color(color::TextActive);
    hover_style.set_background_color(color::Elevated);
    hover_style.set_border_color(color::ElevatedBorder);
    focus_style.set_color(color::TextActive);
    focus_style.set_background_color(color::Elevated);
    focus_style.set_border_color(color::ElevatedBorderHard);
    const int quarter_border_alpha = theme::get_theme_color(color::ElevatedBorder).a / 4;
    for (Style* s : {&disabled_style, &hover_disabled_style}) {
        s->set_color(color::TextDim, 128);
        s->set_background_color(color::Transparent);
        s->set_border_color(color::ElevatedBorder, quarter_border_alpha);
        s->set_cursor(Cursor::None);
    }

    {
        Element box = get_element_by_tag("selectbox");
        box.set_margin_top(4.0f);
        box.set_width_auto();
        box.set_padding_top(8.0f);
        box.set_padding_bottom(8.0f);
        box.set_background_color(color::Background3);
        box.set_border_width(theme::border_width);
        box.set_border_radius(8.0f);
        box.set_border_color(color::BorderSoft);
    }
    {
        Element shown = get_element_by_tag("selectvalue");
        shown.set_display(Display::Block);
        shown.set_position(Position::Absolute);
        shown.set_top(50.0f, Unit::Percent);
        shown.set_left(16.0f);
        shown.set_width_auto();
        // Between the left edge and the caret, in one line: what does not fit is cut off there.
        shown.set_right(40.0f);
        shown.set_white_space(WhiteSpace::Nowrap);
        shown.set_text_overflow(TextOverflow::Ellipsis);
        shown.set_overflow(Overflow::Hidden);
        shown.set_height_auto();
        shown.set_translate_2d(0.0f, -50.0f, Unit::Percent);
    }
    get_element_by_tag("selectarrow").set_display(Display::None);
    if (auto* engine_select = dynamic_cast<trellis::ElementFormControlSelect*>(get_base()))
        list = engine_select->GetSelectBox();

    rebuild_options();

    caret = context.create_element<Svg>(wrapper, "icons/Caret.svg");
    caret->set_display(Display::Block);
    caret->set_position(Position::Absolute);
    caret->set_top(50.0f, Unit::Percent);
    caret->set_right(16.0f);
    caret->set_translate_2d(0.0f, -50.0f, Unit::Percent);
    caret->set_width(24.0f);
    caret->set_height(24.0f);
    caret->set_color(color::TextDim);
    caret->set_image_color(color::TextDim);
    caret->set_pointer_events(PointerEvents::None);

    add_style(&hover_style, "hover");
    add_style(&focus_style, "focus");
    add_style(&disabled_style, "disabled");
    add_style(&hover_disabled_style, std::span<const std::string_view>(select_hover_disabled_states));
    wrapper->add_style(&wrapper_focus_style, "focus");
}

Select::~Select() = default;

void Select::rebuild_options() {
    clear_children();
    option_elements.clear();
    top_spacer = bottom_spacer = nullptr;
    window_first = 0;
    selected_index = -1;
    if (!selected_value.empty()) {
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].value == selected_value)
                selected_index = static_cast<std::int32_t>(i); // the last of equal values wins
        }
    }
    if (selected_index >= 0)
        marked = selected_value;
    if (list) {
        // At most list_rows in view (the height is the content's, inside the list's padding); the rest
        // is reached by scrolling the list.
        Element shown_list(ResourceId{0}, list);
        shown_list.set_property(trellis::PropertyId::BoxSizing,
                                trellis::Property::keyword(static_cast<int>(trellis::style::BoxSizing::ContentBox)));
        shown_list.set_max_height(static_cast<float>(list_rows) * row_height);
        shown_list.set_overflow_y(Overflow::Auto);
    }
    if (windowed()) {
        ContextId context = get_current_context();
        top_spacer = context.create_element<Element>(this, 0u, "div");
        bottom_spacer = context.create_element<Element>(this, 0u, "div");
        build_window_at(selected_index < 0 ? 0 : static_cast<std::size_t>(selected_index));
    } else {
        build_window(0, options.size());
    }
    // The engine selects the first built Option of the value, which puts its text in the closed control.
    if (selected_index >= 0)
        set_select_value(selected_value);
}

Option* Select::make_option(std::size_t index, trellis::Element* before) {
    auto* element = get_current_context().create_element<Option>(this, options[index]);
    // The engine appends it to the list; it belongs before `before` (a built Option or the bottom spacer).
    trellis::Element* base_option = element->get_base();
    if (list && before && base_option && base_option->GetParentNode() == list)
        list->InsertBefore(list->RemoveChild(base_option), before);
    element->set_style_enabled("active", marked && *marked == options[index].value);
    // An Option of the engine's value built anew (the list scrolled back to it) is its selection again.
    auto* engine_select = dynamic_cast<trellis::ElementFormControlSelect*>(get_base());
    if (engine_select && engine_select->GetSelection() < 0 && !options[index].value.empty() &&
        engine_select->GetValue() == options[index].value)
        engine_select->SetValue(options[index].value);
    return element;
}

void Select::build_window(std::size_t first, std::size_t last) {
    last = std::min(last, options.size());
    first = std::min(first, last);
    const std::size_t old_first = window_first;
    const std::size_t old_last = window_first + option_elements.size();
    std::vector<Option*> kept;
    for (std::size_t i = 0; i < option_elements.size(); ++i) {
        const std::size_t record = old_first + i;
        if (record >= first && record < last)
            kept.push_back(option_elements[i]);
        else
            remove_child(option_elements[i]->get_resource_id());
    }
    const std::size_t kept_first = kept.empty() ? last : std::max(first, old_first);
    const std::size_t kept_last = kept.empty() ? last : std::min(last, old_last);
    trellis::Element* end = bottom_spacer ? bottom_spacer->get_base() : nullptr;
    std::vector<Option*> built;
    built.reserve(last - first);
    trellis::Element* before_kept = kept.empty() ? end : kept.front()->get_base();
    for (std::size_t i = first; i < kept_first; ++i)
        built.push_back(make_option(i, before_kept));
    built.insert(built.end(), kept.begin(), kept.end());
    for (std::size_t i = kept_last; i < last; ++i)
        built.push_back(make_option(i, end));
    option_elements = std::move(built);
    window_first = first;
    size_spacers();
}

void Select::build_window_at(std::size_t top) {
    const std::size_t n = options.size();
    top = std::min(top, n > list_rows ? n - list_rows : 0);
    const std::size_t first = top > window_margin ? top - window_margin : 0;
    build_window(first, top + list_rows + window_margin);
}

void Select::size_spacers() {
    if (!top_spacer || !bottom_spacer)
        return;
    const std::size_t after = options.size() - window_first - option_elements.size();
    top_spacer->set_height(static_cast<float>(window_first) * row_height);
    bottom_spacer->set_height(static_cast<float>(after) * row_height);
}

float Select::row_pixels() const {
    const trellis::Context* engine = list ? list->GetContext() : nullptr;
    return row_height * (engine ? engine->GetDensityIndependentPixelRatio() : 1.0f);
}

void Select::follow_open_list() {
    if (!list || options.empty())
        return;
    trellis::Context* engine = list->GetContext();
    if (!engine)
        return;
    const float ratio = engine->GetDensityIndependentPixelRatio();
    // The first laid-out Option gives the row height; the spacers and the list follow it.
    for (Option* o : option_elements) {
        const trellis::Element* b = o->get_base();
        const float h = b ? b->GetOffsetHeight() : 0.0f;
        if (h > 0.0f) {
            const float measured = h / ratio;
            if (std::abs(measured - row_height) > 0.01f) {
                const float top_row = list->GetScrollTop() / row_pixels();
                row_height = measured;
                Element(ResourceId{0}, list).set_max_height(static_cast<float>(list_rows) * row_height);
                size_spacers();
                list->SetScrollTop(top_row * row_pixels());
            }
            break;
        }
    }
    // Rows from the top of the list's content, which starts below its padding; the view is the
    // padding box, scrolled.
    const float row = row_pixels();
    const float inset = list->GetBox().padding[trellis::SideTop];
    const float client = list->GetClientHeight() > 0.0f
                             ? list->GetClientHeight()
                             : static_cast<float>(std::min(list_rows, options.size())) * row + 2 * inset;
    // The focused Option, when the focus moved to another one, comes into view.
    const auto focused_record = [&]() -> std::int64_t {
        for (std::size_t i = 0; i < option_elements.size(); ++i) {
            if (option_elements[i]->get_base() && option_elements[i]->get_base() == engine->GetFocusElement())
                return static_cast<std::int64_t>(window_first + i);
        }
        return -1;
    };
    std::int64_t focused = focused_record();
    if (focused >= 0 && focused != followed_focus) {
        const float top = inset + static_cast<float>(focused) * row;
        float scroll = list->GetScrollTop();
        if (top < scroll + inset)
            scroll = top - inset;
        else if (top + row > scroll + client - inset)
            scroll = top + row - client + inset;
        if (scroll != list->GetScrollTop())
            list->SetScrollTop(scroll);
    }
    if (windowed()) {
        const auto top = static_cast<std::size_t>(std::max(0.0f, list->GetScrollTop() - inset) / row);
        build_window_at(top);
        // A focused Option scrolled out of the window is gone: the focus goes to the nearest one in view.
        if (focused >= 0 && engine->GetFocusElement() == nullptr) {
            const std::size_t last_row = std::min(options.size(), top + list_rows) - 1;
            const auto wanted = std::clamp(static_cast<std::size_t>(focused), std::min(top, last_row), last_row);
            if (wanted >= window_first && wanted < window_first + option_elements.size()) {
                if (trellis::Element* b = option_elements[wanted - window_first]->get_base())
                    engine->set_focus(b);
            }
        }
        focused = focused_record();
    }
    followed_focus = focused;
}

void Select::process_event(const Event& event) {
    switch (event.type) {
    case EventType::Focus: {
        const bool active = std::get<EventFocus>(event.variant).active;
        set_style_enabled("focus", active);
        wrapper->set_style_enabled("focus", active);
        break;
    }
    case EventType::Hover:
        set_style_enabled("hover", std::get<EventHover>(event.variant).active && is_enabled());
        break;
    case EventType::Enable: {
        const bool active = std::get<EventEnable>(event.variant).active;
        set_style_enabled("disabled", !active);
        controls::set_enabled_look(*this, active);
        break;
    }
    case EventType::Text: {
        const std::string& picked = std::get<EventText>(event.variant).text;
        int match = -1;
        for (std::size_t i = 0; i < options.size(); ++i) {
            if (options[i].value == picked)
                match = static_cast<int>(i);
        }
        // The marks follow the pick, on the Options built now and on those built later.
        marked = match >= 0 ? std::optional<std::string>(picked) : std::nullopt;
        for (std::size_t i = 0; i < option_elements.size(); ++i)
            option_elements[i]->set_style_enabled("active", match >= 0 && options[window_first + i].value == picked);
        if (match >= 0) {
            selected_index = match;
            for (auto& callback : change_callbacks)
                callback(options[static_cast<std::size_t>(match)], match);
        }
        break;
    }
    case EventType::Update: {
        if (!get_base())
            break;
        const bool now_open = attribute_int(get_element_by_tag("selectvalue"), "checked") != 0;
        if (now_open != open) {
            open = now_open;
            caret->set_rotation(open ? 180.0f : 0.0f);
            if (open && list && is_enabled()) {
                // The list opens on the selected record, as the closed control shows it.
                const std::size_t top = selected_index < 0 ? 0 : static_cast<std::size_t>(selected_index);
                if (windowed())
                    build_window_at(top);
                const std::size_t n = options.size();
                const std::size_t first_row = std::min(top, n > list_rows ? n - list_rows : 0);
                list->SetScrollTop(static_cast<float>(first_row) * row_pixels());
                followed_focus = -1;
            }
        }
        if (open && is_enabled())
            follow_open_list();
        queue_update();
        break;
    }
    default: break;
    }
}

} // namespace quorixui
