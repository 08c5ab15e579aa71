// Form controls: the single-line text field (<input>, plain or password) and the drop-down select
// (<select> with <option> children). Both report user edits with a change event carrying "value".
#pragma once

#include "trellis/element.h"

#include <string>

namespace trellis {

class ElementText;

// A control with a value. The "disabled" attribute stops user edits.
class ElementFormControl : public Element {
public:
    explicit ElementFormControl(std::string tag) : Element(std::move(tag)) {}
    // The control's value (the "value" attribute for both kinds).
    virtual std::string GetValue() const;
    // Sets the value without a change event.
    virtual void SetValue(const std::string& value);
    bool IsDisabled() const { return HasAttribute("disabled"); }
};

// <input type="text"> or <input type="password">: one line of text with a caret. The text is the "value"
// attribute; the password kind shows one '*' per character. Editing keys while focused: Backspace, Delete,
// Left, Right, Home, End; typed text arrives through Context::ProcessTextInput. Every edit sets "value"
// and sends change with the whole new text as "value".
class ElementFormControlInput : public ElementFormControl {
public:
    explicit ElementFormControlInput(std::string tag = "input");

    // The caret as a byte offset into the value, always on a character boundary.
    std::size_t GetCaretIndex() const { return caret_; }
    void SetCaretIndex(std::size_t index);
    // The text drawn: the value, or its mask for a password field.
    const std::string& GetDisplayText() const;

protected:
    void OnAttributeChange(const std::vector<std::string>& changed_names) override;
    void ProcessDefaultAction(Event& event) override;
    bool GetIntrinsicDimensions(Vector2f& dimensions) override;
    bool HasIntrinsicRatio() const override { return false; }
    void OnRender(Painter& painter) override;
    void OnLayout() override;

private:
    void refresh_display();
    // Replaces the value after an edit, moves the caret and sends change.
    void commit_edit(std::string value, std::size_t caret);
    // Horizontal position of the caret from the left of the content box, before scrolling.
    float caret_offset() const;
    std::size_t display_index(std::size_t value_index) const;

    ElementText* text_ = nullptr; // non-DOM child holding the drawn text
    std::size_t caret_ = 0;
    bool editing_ = false; // an edit of ours is setting "value"
};

// <select>: a drop-down list of <option> children, each with a "value" attribute and content. The control
// keeps three internal children (not DOM children, reached through GetChild): "selectvalue" shows the
// chosen option's content and carries the attribute "checked" = "1" while the list is open, "selectarrow",
// and "selectbox", the list the options (and any other child added to the select) are moved into. A click on the
// control opens or closes the list; a click on an option picks it. While open, Up and Down move focus through the
// options, Return picks the focused one and Escape closes; Return on the closed control opens it. Picking another
// option sets the "value" attribute and sends change with "value".
class ElementFormControlSelect : public ElementFormControl {
public:
    explicit ElementFormControlSelect(std::string tag = "select");
    ~ElementFormControlSelect() override;

    // Selects the first option with the value (none when no option has it); no change event.
    void SetValue(const std::string& value) override;
    // Index of the selected option, -1 when none.
    int GetSelection() const;
    // Selects an option by index (-1 or out of range: none); no change event.
    void SetSelection(int index);
    int GetNumOptions() const;
    // An option element by index, or null.
    Element* GetOption(int index) const;

    void ShowSelectBox();
    void HideSelectBox();
    bool IsSelectBoxVisible() const { return open_; }
    // The internal list element the options live in.
    Element* GetSelectBox() const { return box_; }

protected:
    void OnChildAdd(Element* child) override;
    void ProcessDefaultAction(Event& event) override;
    void OnAttributeChange(const std::vector<std::string>& changed_names) override;

private:
    void select(Element* option, bool notify);
    Element* option_containing(Element* element) const;
    void move_focus(int step);

    Element* value_ = nullptr; // "selectvalue"
    Element* arrow_ = nullptr; // "selectarrow"
    Element* box_ = nullptr;   // "selectbox"
    ElementHandle selected_;
    bool open_ = false;
    bool selecting_ = false; // a selection of ours is setting "value"
};

} // namespace trellis
