// The drop-down select: its internal parts, options moved into the list, opening and closing, picking by
// mouse and keys, and the value.
#include "trellis/elements_form.h"

#include "trellis/context.h"
#include "trellis/input.h"

#include <algorithm>

namespace trellis {
namespace {

// Builds a drop-down from three internal parts: the shown value, an arrow and a list box to which
// added children are moved. The choice is kept twice, as the handle selected_ and as the value
// attribute, and select brings them together, with selecting_ stopping OnAttributeChange from
// answering the control's own writes. Clicks and keys reach ProcessDefaultAction, which opens or
// closes the list, moves focus between options or picks one. While open, the control is registered
// with its Context, which tests the list for hits first and closes it on a left press elsewhere.
Property display(style::Display d) {
    return Property::keyword(static_cast<int>(d));
}

bool is_option(const Element* e) {
    return e->GetTagName() == "option";
}

// Tells children that were added normally from the internal parts, which the constructor appends
// with false. OnChildAdd relies on the difference to leave its own parts in place.
bool is_dom_child(const Element* parent, const Element* child) {
    for (int i = 0; i < parent->GetNumChildren(); ++i) {
        if (parent->GetChild(i) == child)
            return true;
    }
    return false;
}

} // namespace

ElementFormControlSelect::ElementFormControlSelect(std::string tag) : ElementFormControl(std::move(tag)) {
    SetProperty(PropertyId::Display, display(style::Display::InlineBlock));
    // The list box is positioned absolutely, and this makes the control the box it is placed
    // against: Top at 100 percent puts it right below, and MinWidth makes it at least as wide.
    SetProperty(PropertyId::Position, Property::keyword(static_cast<int>(style::Position::Relative)));
    SetProperty(PropertyId::TabIndex, Property::keyword(static_cast<int>(style::TabIndex::Auto)));
    value_ = AppendChild(std::make_unique<Element>("selectvalue"), false);
    value_->SetProperty(PropertyId::Display, display(style::Display::Block));
    arrow_ = AppendChild(std::make_unique<Element>("selectarrow"), false);
    box_ = AppendChild(std::make_unique<Element>("selectbox"), false);
    box_->SetProperty(PropertyId::Display, display(style::Display::None));
    box_->SetProperty(PropertyId::Position, Property::keyword(static_cast<int>(style::Position::Absolute)));
    box_->SetProperty(PropertyId::Top, Property::percent(100));
    box_->SetProperty(PropertyId::Left, Property::px(0));
    box_->SetProperty(PropertyId::MinWidth, Property::percent(100));
}

ElementFormControlSelect::~ElementFormControlSelect() = default;

int ElementFormControlSelect::GetNumOptions() const {
    int n = 0;
    for (int i = 0; i < box_->GetNumChildren(); ++i)
        n += is_option(box_->GetChild(i)) ? 1 : 0;
    return n;
}

// Counts options only, because the decrement runs just for children that are options. With a
// spacer, A and B in the list, index 1 passes the spacer, drops to 0 at A and returns B. Too large
// or negative an index gives null.
Element* ElementFormControlSelect::GetOption(int index) const {
    if (index < 0)
        return nullptr;
    for (int i = 0; i < box_->GetNumChildren(); ++i) {
        Element* child = box_->GetChild(i);
        if (is_option(child) && index-- == 0)
            return child;
    }
    return nullptr;
}

// The position is among options, not children, so it matches GetOption. It is worked out on each
// call because options and spacers can come and go, and a destroyed selection shows up as a null
// handle.
int ElementFormControlSelect::GetSelection() const {
    Element* selected = selected_.get();
    if (!selected)
        return -1;
    int index = 0;
    for (int i = 0; i < box_->GetNumChildren(); ++i) {
        Element* child = box_->GetChild(i);
        if (child == selected)
            return index;
        index += is_option(child) ? 1 : 0;
    }
    return -1; // the option was taken out of the list
}

void ElementFormControlSelect::SetSelection(int index) {
    // An index without an option gives null here, which clears the selection; no Change event is
    // sent either way.
    select(GetOption(index), false);
}

void ElementFormControlSelect::SetValue(const std::string& value) {
    for (int i = 0; i < GetNumOptions(); ++i) {
        Element* option = GetOption(i);
        const std::string* v = option->GetAttribute("value");
        // The first option with an equal value wins, and options without a value attribute are
        // passed over.
        if (v && *v == value)
            return select(option, false);
    }
    select(nullptr, false);
    selecting_ = true;
    // With no matching option the text is still kept in the attribute, so that OnChildAdd can
    // select an option with this value when one is added later.
    SetAttribute("value", value);
    selecting_ = false;
}

// Sets the selection, the checked marks, the shown content and the value attribute in one go. A
// null option clears the first three but leaves the attribute to the caller, as SetValue needs.
void ElementFormControlSelect::select(Element* option, bool notify) {
    // A selection that has left the list counts as none, so picking an option afterwards is a
    // change.
    Element* old = GetSelection() >= 0 ? selected_.get() : nullptr;
    selected_ = option ? option->GetHandle() : ElementHandle();
    for (int i = 0; i < GetNumOptions(); ++i)
        GetOption(i)->SetPseudoClass("checked", GetOption(i) == option);
    value_->SetInnerRML(option ? option->GetInnerRML() : std::string());
    if (!option)
        return;
    const std::string* v = option->GetAttribute("value");
    const std::string value = v ? *v : std::string();
    selecting_ = true;
    SetAttribute("value", value);
    selecting_ = false;
    // Picking the option that is already selected sends nothing. The event comes last because a
    // listener may destroy this control; callers that go on must check a handle first.
    if (notify && option != old)
        DispatchEvent(EventId::Change, {{"value", value}});
}

void ElementFormControlSelect::OnChildAdd(Element* child) {
    if (child->GetParentNode() != this || !is_dom_child(this, child))
        return; // the internal parts stay where they are
    // Options live in the list, and so does anything placed among them (a list that builds only the
    // options in view keeps the room of the others with spacers); the caller's pointer stays valid, only
    // the parent changes.
    Element* option = box_->AppendChild(RemoveChild(child));
    if (!is_option(option))
        return;
    const std::string* v = option->GetAttribute("value");
    const std::string* wanted = GetAttribute("value");
    // Lets a value set before the options existed take effect when its option arrives. An existing
    // selection is not replaced.
    if (GetSelection() < 0 && v && wanted && *v == *wanted)
        select(option, false);
}

void ElementFormControlSelect::OnAttributeChange(const std::vector<std::string>& changed_names) {
    for (const std::string& name : changed_names) {
        // Only a value written from outside looks for a matching option; without the flag, select
        // and SetValue would call each other through the attribute.
        if (name == "value" && !selecting_)
            SetValue(GetValue());
        if (name == "disabled" && IsDisabled())
            HideSelectBox();
    }
}

void ElementFormControlSelect::ShowSelectBox() {
    if (open_ || IsDisabled())
        return;
    open_ = true;
    box_->SetProperty(PropertyId::Display, display(style::Display::Block));
    value_->SetAttribute("checked", "1");
    SetPseudoClass("checked", true);
    if (Context* context = GetContext())
        context->set_open_select(this);
}

void ElementFormControlSelect::HideSelectBox() {
    if (!open_)
        return;
    open_ = false;
    box_->SetProperty(PropertyId::Display, display(style::Display::None));
    value_->RemoveAttribute("checked");
    SetPseudoClass("checked", false);
    Context* context = GetContext();
    if (!context)
        return;
    // Another select may have registered since, and its entry must stay.
    if (context->open_select() == this)
        context->set_open_select(nullptr);
    // Focus inside the closing list returns to the control.
    for (Element* e = context->GetFocusElement(); e; e = e->GetParentNode()) {
        if (e == box_) {
            context->set_focus(this);
            break;
        }
    }
}

// Climbs from an element inside an option, such as a label, to the direct child of the list.
// Spacers, the list box itself and anything outside it give null.
Element* ElementFormControlSelect::option_containing(Element* element) const {
    for (Element* e = element; e && e != this; e = e->GetParentNode()) {
        if (e->GetParentNode() == box_)
            return is_option(e) ? e : nullptr;
    }
    return nullptr;
}

void ElementFormControlSelect::move_focus(int step) {
    Context* context = GetContext();
    if (!context)
        return;
    std::vector<Element*> usable;
    for (int i = 0; i < GetNumOptions(); ++i) {
        Element* option = GetOption(i);
        if (!option->HasAttribute("disabled"))
            usable.push_back(option);
    }
    if (usable.empty())
        return;
    Element* current = option_containing(context->GetFocusElement());
    // With no option focused, movement starts from the selected one.
    if (!current)
        current = selected_.get();
    const auto it = std::find(usable.begin(), usable.end(), current);
    Element* next;
    // When the start is missing or disabled, Down takes the first usable option and Up the last.
    // Otherwise focus moves one place and stops at the ends: among A, B and C, Down from B gives
    // C, and Down from C stays there.
    if (it == usable.end())
        next = step > 0 ? usable.front() : usable.back();
    else if (step > 0)
        next = it + 1 == usable.end() ? *it : *(it + 1);
    else
        next = it == usable.begin() ? *it : *(it - 1);
    // The list may have been shown since the last style update, so focus is given directly.
    context->set_focus(next);
}

void ElementFormControlSelect::ProcessDefaultAction(Event& event) {
    if (IsDisabled())
        return;
    Element* target = event.GetTargetElement();
    bool in_box = false;
    for (Element* e = target; e && e != this; e = e->GetParentNode())
        in_box = in_box || e == box_;
    // Taken before any event is sent, so that after select the code can tell whether the control
    // still exists.
    const ElementHandle self = GetHandle();
    switch (event.GetId()) {
    case EventId::Click:
        if (!in_box) {
            // A click on a disabled option or a spacer matches neither branch, so the list stays
            // open.
            if (open_)
                HideSelectBox();
            else
                ShowSelectBox();
        } else if (Element* option = option_containing(target); option && !option->HasAttribute("disabled")) {
            select(option, true);
            if (!self.get())
                return; // a change listener destroyed the control
            HideSelectBox();
            if (Context* context = GetContext())
                context->set_focus(this);
        }
        break;
    case EventId::Keydown: {
        const int key = event.GetParameter<int>("key_identifier", 0);
        const bool enter = key == Input::KI_RETURN || key == Input::KI_NUMPADENTER;
        if (!open_) {
            // Stopping the event matters: Context::ProcessKeyDown would otherwise follow Return
            // with a click on the focused control, and that click would close the list again.
            if (enter && target == this) {
                ShowSelectBox();
                event.StopPropagation();
            }
            return;
        }
        if (key == Input::KI_UP || key == Input::KI_DOWN) {
            move_focus(key == Input::KI_DOWN ? 1 : -1);
        } else if (enter) {
            Context* context = GetContext();
            // If focus is on the control and not in the list, there is no option to pick and
            // Return just closes the list.
            Element* option = option_containing(context ? context->GetFocusElement() : nullptr);
            if (option && !option->HasAttribute("disabled"))
                select(option, true);
            if (!self.get())
                return;
            HideSelectBox();
        } else if (key == Input::KI_ESCAPE) {
            HideSelectBox();
        } else {
            // Space ends up here and goes on; Context::ProcessKeyDown then makes it a click on the
            // focused option, which the Click case picks.
            return;
        }
        event.StopPropagation();
        break;
    }
    default: break;
    }
}

} // namespace trellis
