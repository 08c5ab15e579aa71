// The thin layer the game editor draws its widgets through: each call draws the Dear ImGui widget
// and, while a recording is installed, notes what was drawn (kind, label, open and hover state,
// greyed, screen rectangle), so headless tests can run whole frames and check what is shown.
// Display-list thread only (the GUI frame's thread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Prism::EditorUi {

enum class ItemKind { Text, Header, TreeNode, Button, Selectable, Checkbox, Combo, ComboItem, Tab };

struct DrawnItem {
    ItemKind kind = ItemKind::Text;
    std::string label; // the shown text: what comes before "##" of an id
    bool open = false; // headers and tree nodes: open this frame
    bool hovered = false;
    bool disabled = false; // drawn inside a greyed block
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// Installs itself for its lifetime; one at a time.
class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    void clear() { items.clear(); }
    // The first item of that kind whose label equals `label`, or null.
    const DrawnItem* find(ItemKind kind, const std::string& label) const;
    // The first item whose label starts with `prefix`, or null.
    const DrawnItem* findPrefix(ItemKind kind, const std::string& prefix) const;
    bool hasText(const std::string& text) const { return find(ItemKind::Text, text) != nullptr; }

    std::vector<DrawnItem> items;
};

// Formatted text (printf rules); the whole text is recorded.
void text(const char* format, ...) __attribute__((format(printf, 1, 2)));
void textLine(const std::string& text);
// A collapsing header; `forceOpen` 1 opens, 0 closes, -1 leaves it. `hovered` receives the mouse
// state right after it is drawn.
bool collapsingHeader(const char* label, bool* hovered = nullptr, int forceOpen = -1);
// A tree node with its own id and a formatted label.
bool treeNode(const char* id, int forceOpen, const char* format, ...) __attribute__((format(printf, 3, 4)));
void treePop();
bool button(const char* label);
bool selectable(const char* label);
bool checkbox(const char* label, bool* value);
// A combo over `items`; true when the user picked one (stored in *value). A value outside the list
// shows no current item.
bool combo(const char* label, int* value, const std::vector<const char*>& items);
// An open combo's own loop: beginCombo as ImGui::BeginCombo, comboItem as a selectable item.
bool beginCombo(const char* label, const char* preview);
bool comboItem(const char* label, bool selected);
void endCombo();
// A tab of the current tab bar; true while it is the shown tab.
bool tabItem(const char* label, bool select = false);
void endTabItem();
// Greyed, not editable widgets between the two calls when `disabled`; nestable.
void beginDisabled(bool disabled);
void endDisabled();

} // namespace Prism::EditorUi
