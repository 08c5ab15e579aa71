// The game editor's widget layer over Dear ImGui with its recording for tests.
#include "prism/inspector/editor_widgets.h"

#include <imgui.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Prism::EditorUi {
namespace {

// Wraps Dear ImGui calls so that a live Recording receives a DrawnItem for the widgets drawn
// through them. Each wrapper draws first and calls record() straight afterwards, because the
// rectangle and hover state are read from ImGui's last item. A Recording registers itself through
// this pointer on construction; while it is null, drawing works the same and nothing is stored.
// The begin and end functions must be paired as in ImGui, and the disabled ones also maintain
// disabledStack.
Recording* recording = nullptr;
// Mirrors the nesting of beginDisabled() so that record() can tell whether an item was drawn
// disabled.
std::vector<bool> disabledStack;

// An outer disabled block wins over an inner enabled one: a stack of true, false still counts as
// disabled.
bool anyDisabled() {
    for (bool d : disabledStack) {
        if (d) {
            return true;
        }
    }
    return false;
}

// ImGui hides everything from "##" on and uses it for identity, so recordings keep the visible
// part: "Mode##Presentation" becomes "Mode" and "##shown" becomes empty.
std::string shownLabel(const char* label) {
    const char* hashes = std::strstr(label, "##");
    return hashes != nullptr ? std::string(label, hashes) : std::string(label);
}

// Call it before any other widget is submitted, or the hover state and rectangle belong to the
// wrong item. The open argument also carries the state of a checkbox.
void record(ItemKind kind, const std::string& label, bool open = false) {
    if (recording == nullptr) {
        return;
    }
    DrawnItem item;
    item.kind = kind;
    item.label = label;
    item.open = open;
    item.hovered = ImGui::IsItemHovered();
    item.disabled = anyDisabled();
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    item.x0 = min.x;
    item.y0 = min.y;
    item.x1 = max.x;
    item.y1 = max.y;
    recording->items.push_back(std::move(item));
}

std::string formatted(const char* format, va_list args) {
    // Longer text is cut to 1023 characters plus the terminator.
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

} // namespace

// The newest recording takes over; an earlier one stops receiving items and is not reinstated when
// the newer one ends.
Recording::Recording() {
    recording = this;
}
Recording::~Recording() {
    // Destroying an older recording must not switch off a newer one that has replaced it.
    if (recording == this) {
        recording = nullptr;
    }
}

// Returns the first match in drawing order. The pointer refers into items, so it must not outlive
// the recording.
const DrawnItem* Recording::find(ItemKind kind, const std::string& label) const {
    for (const DrawnItem& item : items) {
        if (item.kind == kind && item.label == label) {
            return &item;
        }
    }
    return nullptr;
}

// Helps with labels that end in a changing value, such as "Specialized Shaders: 12". An empty
// prefix matches the first item of the kind.
const DrawnItem* Recording::findPrefix(ItemKind kind, const std::string& prefix) const {
    for (const DrawnItem& item : items) {
        if (item.kind == kind && item.label.compare(0, prefix.size(), prefix) == 0) {
            return &item;
        }
    }
    return nullptr;
}

void text(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = formatted(format, args);
    va_end(args);
    textLine(line);
}

void textLine(const std::string& line) {
    // Unformatted output keeps a percent sign in the line from being read as a format.
    ImGui::TextUnformatted(line.c_str(), line.c_str() + line.size());
    std::string shown = line;
    // Trailing newlines affect the drawn spacing but are dropped from the recorded label, so
    // lookups need not include them.
    while (!shown.empty() && shown.back() == '\n') {
        shown.pop_back();
    }
    record(ItemKind::Text, shown);
}

bool collapsingHeader(const char* label, bool* hovered, int forceOpen) {
    // A negative forceOpen leaves the state to the user, 0 closes the header and a positive value
    // opens it. Forcing on each frame overrides clicks.
    if (forceOpen >= 0) {
        ImGui::SetNextItemOpen(forceOpen != 0);
    }
    const bool open = ImGui::CollapsingHeader(label);
    if (hovered != nullptr) {
        *hovered = ImGui::IsItemHovered();
    }
    record(ItemKind::Header, shownLabel(label), open);
    return open;
}

bool treeNode(const char* id, int forceOpen, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string label = formatted(format, args);
    va_end(args);
    if (forceOpen >= 0) {
        ImGui::SetNextItemOpen(forceOpen != 0);
    }
    // The separate id keeps the node's open state when its label text changes. When this returns
    // true the caller must call treePop().
    const bool open = ImGui::TreeNode(id, "%s", label.c_str());
    record(ItemKind::TreeNode, label, open);
    return open;
}

void treePop() {
    ImGui::TreePop();
}

bool button(const char* label) {
    const bool pressed = ImGui::Button(label);
    record(ItemKind::Button, shownLabel(label));
    return pressed;
}

bool selectable(const char* label) {
    const bool clicked = ImGui::Selectable(label, false);
    record(ItemKind::Selectable, shownLabel(label));
    return clicked;
}

bool checkbox(const char* label, bool* value) {
    const bool changed = ImGui::Checkbox(label, value);
    // The value is read after the click was handled, so the recording holds the new state.
    record(ItemKind::Checkbox, shownLabel(label), *value);
    return changed;
}

bool combo(const char* label, int* value, const std::vector<const char*>& items) {
    // An index outside the list shows an empty preview and marks no entry, rather than reading
    // past the vector.
    const bool inRange = *value >= 0 && static_cast<size_t>(*value) < items.size();
    bool changed = false;
    if (beginCombo(label, inRange ? items[static_cast<size_t>(*value)] : "")) {
        for (size_t i = 0; i < items.size(); i++) {
            ImGui::PushID(static_cast<int>(i));
            // Picking the entry that is already selected also counts as a change.
            if (comboItem(items[i], static_cast<int>(i) == *value)) {
                *value = static_cast<int>(i);
                changed = true;
            }
            ImGui::PopID();
        }
        endCombo();
    }
    return changed;
}

bool beginCombo(const char* label, const char* preview) {
    // Call endCombo() only when this returns true.
    const bool open = ImGui::BeginCombo(label, preview);
    record(ItemKind::Combo, shownLabel(label), open);
    return open;
}

bool comboItem(const char* label, bool selected) {
    const bool clicked = ImGui::Selectable(label, selected);
    record(ItemKind::ComboItem, shownLabel(label));
    if (selected) {
        ImGui::SetItemDefaultFocus();
    }
    return clicked;
}

void endCombo() {
    ImGui::EndCombo();
}

bool tabItem(const char* label, bool select) {
    // The flag brings the tab to the front, so passing select on each frame would keep the user
    // from leaving it.
    const bool open = ImGui::BeginTabItem(label, nullptr, select ? ImGuiTabItemFlags_SetSelected : 0);
    record(ItemKind::Tab, shownLabel(label), open);
    return open;
}

void endTabItem() {
    ImGui::EndTabItem();
}

void beginDisabled(bool disabled) {
    ImGui::BeginDisabled(disabled);
    // False is pushed too, because ImGui::BeginDisabled(false) still needs its EndDisabled and the
    // two stacks must stay level.
    disabledStack.push_back(disabled);
}

void endDisabled() {
    ImGui::EndDisabled();
    // Calling pop_back() on an empty vector is undefined behaviour.
    if (!disabledStack.empty()) {
        disabledStack.pop_back();
    }
}

} // namespace Prism::EditorUi
