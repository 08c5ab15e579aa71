// The single-line text field: value, caret, editing keys, typed text, the password mask and the caret's drawing.
#include "trellis/elements_form.h"

#include "core.h"
#include "layout_engine.h"
#include "painter.h"
#include "text_util.h"
#include "trellis/context.h"
#include "trellis/elements.h"
#include "trellis/input.h"

#include <algorithm>
#include <cmath>

namespace trellis {

// Runs a one-line text field whose text lives in the value attribute as UTF-8, with caret_ as a
// byte offset into it. Keys, typed text and clicks arrive in ProcessDefaultAction; edits go
// through commit_edit, which writes the attribute, and OnAttributeChange then rebuilds what the
// text child shows. A password shows one asterisk per character, so display_index has to map a
// caret offset before any width is measured. OnLayout scrolls to keep the caret in view and
// OnRender draws it, both placing it with caret_offset.
std::string ElementFormControl::GetValue() const {
    const std::string* value = GetAttribute("value");
    return value ? *value : std::string();
}

void ElementFormControl::SetValue(const std::string& value) {
    SetAttribute("value", value);
}

namespace {

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx. For é, bytes C3 A9,
// the test is false for C3 (masked C0) and true for A9 (masked 80).
bool continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Goes back one byte, then on over continuation bytes to the first byte of the character. In "aé",
// three bytes long, index 3 gives 1 and index 1 gives 0. At 0 it stays put, so the unsigned index
// cannot wrap.
std::size_t previous_boundary(const std::string& text, std::size_t index) {
    if (index == 0)
        return 0;
    --index;
    while (index > 0 && continuation(text[index]))
        --index;
    return index;
}

// Below the end it advances by at least one byte, which is what ends the loops that use it as
// their step. At or past the end it returns the size.
std::size_t next_boundary(const std::string& text, std::size_t index) {
    if (index >= text.size())
        return text.size();
    ++index;
    while (index < text.size() && continuation(text[index]))
        ++index;
    return index;
}

// Typed text as it may enter a one-line field: whole characters only, no control characters.
std::string printable(std::string_view text) {
    std::string out;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t cp = next_code_point(text, pos);
        // Newline and tab fall under the first test, so "a", newline, "b" enters as "ab". 0xFFFD
        // is the Unicode replacement character.
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFD)
            continue;
        append_utf8(out, cp);
    }
    return out;
}

} // namespace

ElementFormControlInput::ElementFormControlInput(std::string tag) : ElementFormControl(std::move(tag)) {
    SetProperty(PropertyId::Display, Property::keyword(static_cast<int>(style::Display::InlineBlock)));
    // Pre keeps runs of spaces and does not wrap, so the width of the text before the caret gives
    // the caret's place on the line.
    SetProperty(PropertyId::WhiteSpace, Property::keyword(static_cast<int>(style::WhiteSpace::Pre)));
    SetProperty(PropertyId::OverflowX, Property::keyword(static_cast<int>(style::Overflow::Hidden)));
    SetProperty(PropertyId::OverflowY, Property::keyword(static_cast<int>(style::Overflow::Hidden)));
    SetProperty(PropertyId::TabIndex, Property::keyword(static_cast<int>(style::TabIndex::Auto)));
    // The element tree owns the text child and text_ only points at it. The other methods use
    // text_ unchecked, so the child must live as long as the field.
    auto text = std::make_unique<ElementText>();
    text_ = static_cast<ElementText*>(AppendChild(std::move(text), false));
}

void ElementFormControlInput::SetCaretIndex(std::size_t index) {
    const std::string value = GetValue();
    index = std::min(index, value.size());
    // An offset inside a character moves back to its start: with the value "é", index 1 becomes 0.
    // Editing at such an offset would cut the character in two.
    while (index > 0 && index < value.size() && continuation(value[index]))
        --index;
    if (index == caret_)
        return;
    caret_ = index;
    // The scroll offset follows the caret in OnLayout, so a moved caret asks for layout even
    // though the text is the same.
    DirtyLayout();
}

const std::string& ElementFormControlInput::GetDisplayText() const {
    return text_->GetText();
}

// Turns a byte offset in the value into one in the shown text. For a password "aé", value offset 3
// becomes 2, since two asterisks are shown; for other types both texts have the same length and
// the offset passes through.
std::size_t ElementFormControlInput::display_index(std::size_t value_index) const {
    const std::string* type = GetAttribute("type");
    if (!type || *type != "password")
        return value_index;
    const std::string value = GetValue();
    std::size_t characters = 0;
    for (std::size_t pos = 0; pos < value_index && pos < value.size(); pos = next_boundary(value, pos))
        ++characters;
    return characters;
}

void ElementFormControlInput::refresh_display() {
    const std::string value = GetValue();
    const std::string* type = GetAttribute("type");
    std::string shown;
    if (type && *type == "password") {
        for (std::size_t pos = 0; pos < value.size(); pos = next_boundary(value, pos))
            shown += '*';
    } else {
        // Control characters of a value set from outside show as spaces, byte for byte, so caret offsets agree.
        shown = value;
        for (char& c : shown) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        }
    }
    // Asterisks are one byte each, so the shown length of a password equals its character count,
    // which is the unit display_index returns.
    text_->SetText(std::move(shown));
}

void ElementFormControlInput::OnAttributeChange(const std::vector<std::string>& changed_names) {
    for (const std::string& name : changed_names) {
        if (name != "value" && name != "type")
            continue;
        // A value set from outside puts the caret at its end. During commit_edit the caret has
        // already been placed and must stay there.
        if (!editing_)
            caret_ = GetValue().size();
        refresh_display();
        // One refresh reads both value and type afresh, so further names in the list need no
        // second pass.
        return;
    }
}

// Stores an edited value together with its caret. The caret is set first and editing_ is up during
// SetAttribute, so that OnAttributeChange keeps it. Change goes out last, when value, caret and
// display agree; after this call the callers touch only the event, not the field.
void ElementFormControlInput::commit_edit(std::string value, std::size_t caret) {
    caret_ = caret;
    editing_ = true;
    SetAttribute("value", value);
    editing_ = false;
    DispatchEvent(EventId::Change, {{"value", std::move(value)}});
}

void ElementFormControlInput::ProcessDefaultAction(Event& event) {
    if (event.GetTargetElement() != this || IsDisabled())
        return;
    std::string value = GetValue();
    // insert and erase throw for a position past the end of the string, so the caret is brought
    // into range before any case uses it.
    caret_ = std::min(caret_, value.size());
    switch (event.GetId()) {
    case EventId::Keydown: {
        const int key = event.GetParameter<int>("key_identifier", 0);
        switch (key) {
        case Input::KI_BACK:
            // At the start of the text nothing is erased and no Change is sent, yet the key still
            // counts as handled and its event is stopped below.
            if (caret_ > 0) {
                const std::size_t from = previous_boundary(value, caret_);
                value.erase(from, caret_ - from);
                commit_edit(std::move(value), from);
            }
            break;
        case Input::KI_DELETE:
            if (caret_ < value.size()) {
                value.erase(caret_, next_boundary(value, caret_) - caret_);
                commit_edit(std::move(value), caret_);
            }
            break;
        case Input::KI_LEFT: SetCaretIndex(previous_boundary(value, caret_)); break;
        case Input::KI_RIGHT: SetCaretIndex(next_boundary(value, caret_)); break;
        case Input::KI_HOME: SetCaretIndex(0); break;
        case Input::KI_END: SetCaretIndex(value.size()); break;
        default: return; // other keys go on (Up and Down move focus, Return is the framework's)
        }
        event.StopPropagation();
        break;
    }
    case EventId::Textinput: {
        const std::string typed = printable(event.GetParameter<std::string>("text", {}));
        if (typed.empty())
            return;
        value.insert(caret_, typed);
        // The caret moves by bytes, not characters: typing "é" at offset 1 leaves it at 3.
        commit_edit(std::move(value), caret_ + typed.size());
        event.StopPropagation();
        break;
    }
    case EventId::Mousedown: {
        if (event.GetParameter<int>("button", -1) != 0)
            return;
        // The caret goes to the character boundary nearest the pointer.
        const float x =
            event.GetParameter<float>("mouse_x", 0.0f) - GetAbsoluteOffset(BoxArea::Content).x + GetScrollLeft();
        FontEngine* fonts = core().fonts.get();
        const FontHandle font = LayoutEngine::font_for(text_->GetComputedValues());
        if (!fonts || font < 0)
            return;
        const std::string& shown = GetDisplayText();
        const float spacing = text_->GetComputedValues().letter_spacing;
        std::size_t best = 0;
        float best_distance = std::abs(x);
        for (std::size_t pos = 0; pos < value.size();) {
            pos = next_boundary(value, pos);
            const float w = fonts->string_width(font, std::string_view(shown).substr(0, display_index(pos)), spacing);
            // The strict comparison keeps the earlier boundary on a tie. With boundaries at 0, 8
            // and 16, x = 11 has distances 11, 3 and 5 and picks 8, while x = 4 stays at 0.
            if (std::abs(x - w) < best_distance) {
                best_distance = std::abs(x - w);
                best = pos;
            }
        }
        SetCaretIndex(best);
        break;
    }
    default: break;
    }
}

bool ElementFormControlInput::GetIntrinsicDimensions(Vector2f& dimensions) {
    const ComputedValues& cv = GetComputedValues();
    // Without a size from the style the field is ten font sizes wide and one line high, whatever
    // its text: a font size of 16 gives a width of 160.
    dimensions = {10.0f * cv.font_size, cv.line_height};
    return true;
}

float ElementFormControlInput::caret_offset() const {
    FontEngine* fonts = core().fonts.get();
    const ComputedValues& cv = text_->GetComputedValues();
    const FontHandle font = LayoutEngine::font_for(cv);
    const float start = text_->GetFragments().empty() ? 0.0f : text_->GetFragments().front().position.x;
    if (!fonts || font < 0)
        return start;
    const std::string& shown = GetDisplayText();
    // The shown text may be shorter than the mapped offset, so the prefix is cut to its length.
    const std::size_t n = std::min(display_index(caret_), shown.size());
    return start + fonts->string_width(font, std::string_view(shown).substr(0, n), cv.letter_spacing);
}

void ElementFormControlInput::OnLayout() {
    // Scrolls the text sideways so that the caret stays inside the content box.
    const float content_width = GetBox().content.x;
    const float text_left = text_->GetOffsetLeft() - GetBox().GetPosition(BoxArea::Content).x;
    const float caret = text_left + caret_offset();
    const float scroll = GetScrollLeft();
    if (caret - scroll < 0)
        SetScrollLeft(caret);
    else if (caret - scroll > content_width - 1)
        SetScrollLeft(caret - content_width + 1);
}

void ElementFormControlInput::OnRender(Painter& painter) {
    if (!IsPseudoClassSet("focus") || IsDisabled())
        return;
    const ComputedValues& cv = GetComputedValues();
    const Vector2f content = GetAbsoluteOffset(BoxArea::Content);
    const float x = std::round(text_->GetAbsoluteOffset(BoxArea::Border).x + caret_offset());
    // The caret is a whole number of pixels wide and never under one: a ratio of 0.75 gives 1, a
    // ratio of 2 gives 2.
    const float scale = std::max(1.0f, std::round(painter.context().GetDensityIndependentPixelRatio()));
    painter.draw_rectangle({x, content.y, scale, cv.line_height}, cv.color);
}

} // namespace trellis
