// The texture replacement panel: a texture's hash, its copy to the clipboard, replacing it in a
// folder pack, and the pack's entry for it.
#include "prism/inspector/editor_widgets.h"
#include "prism/inspector/file_dialog.h"
#include "prism/inspector/game_editor.h"

#include <imgui.h>

#include <cinttypes>
#include <cstdio>
#include <system_error>

namespace Prism {
namespace {

// The modal is drawn just while the popup with this id is open, so the call has to run every
// frame, and EndPopup is paired with a successful BeginPopupModal alone. The part of the button
// label after "##" sets its id and is not shown.
void refusalPopup(const char* id, const char* message, const char* close) {
    if (ImGui::BeginPopupModal(id, nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
        EditorUi::textLine(message);
        if (EditorUi::button(close)) {
            ImGui::CloseCurrentPopup();
        }
        ImGui::EndPopup();
    }
}

} // namespace

// Gives the file's path inside the pack, or an empty path when there is none. With the pack at
// /packs/a, the file /packs/a/ui/x.dds gives ui/x.dds, while /packs/b/x.dds gives ../b/x.dds and
// is turned down.
std::filesystem::path packRelativePath(const std::filesystem::path& packDirectory, const std::filesystem::path& file) {
    std::error_code error;
    // Both paths are resolved first, because the comparison below works on the text of the paths
    // alone: a symbolic link or a ".." left in one of them would give a wrong answer.
    const std::filesystem::path base = std::filesystem::weakly_canonical(packDirectory, error);
    if (error) {
        return {};
    }
    const std::filesystem::path target = std::filesystem::weakly_canonical(file, error);
    if (error) {
        return {};
    }
    std::filesystem::path relative = target.lexically_relative(base);
    // A file outside the pack gives a path that climbs out of it (or none): that is no pack path.
    if (relative.empty() || relative.is_absolute() || relative == "." ||
        (!relative.empty() && *relative.begin() == "..")) {
        return {};
    }
    return relative;
}

void inspectTextureReplacement(EditorTextureCache* textures, uint64_t hash, uint32_t shiftHint) {
    // Sixteen digits and the terminating zero: 0x1a becomes 000000000000001a.
    char hex[17];
    std::snprintf(hex, sizeof(hex), "%016" PRIx64, hash);
    EditorUi::text("Hash: 0x%s", hex);
    ImGui::SameLine();
    // The button is tested first, so it is drawn even without a texture cache; a click then does
    // nothing.
    if (EditorUi::button("Replace") && textures != nullptr) {
        // The file dialog opens only for a pack loaded as a single directory with a hash version
        // of 5 or more. An empty path from the dialog changes nothing.
        if (!textures->singleDirectory()) {
            ImGui::OpenPopup("Replace directory only");
        } else if (textures->hashVersion() <= 4) {
            ImGui::OpenPopup("Replace outdated");
        } else {
            const std::filesystem::path file = FileDialog::getOpenFilename({FileFilter("Image Files", "dds,png")});
            if (!file.empty()) {
                const std::filesystem::path relative = packRelativePath(textures->packDirectory(), file);
                if (relative.empty()) {
                    ImGui::OpenPopup("Replace error");
                } else {
                    // The entry gets forward slashes and UTF-8 on every platform; the copy turns
                    // the char8_t text into a plain std::string.
                    const std::u8string text = relative.generic_u8string();
                    textures->addReplacement(hash, std::string(text.begin(), text.end()), shiftHint);
                }
            }
        }
    }
    ImGui::SameLine();
    if (EditorUi::button("Copy hash")) {
        ImGui::SetClipboardText(hex);
    }
    // These ids must match the OpenPopup calls above letter for letter. The three calls stand
    // before the early returns below, so an open popup is still drawn for a texture that has no
    // replacement.
    refusalPopup("Replace error", "The texture must be relative to the current texture pack's directory.",
                 "Close##replaceError");
    refusalPopup("Replace outdated",
                 "The texture database must be upgraded before being able to do manual replacements (use the "
                 "texture hasher tool).",
                 "Close##replaceOutdated");
    refusalPopup("Replace directory only",
                 "Textures can only be replaced when loading a texture pack as a single directory.",
                 "Close##replaceDirectoryOnly");
    if (textures == nullptr) {
        return;
    }
    const std::optional<EditorReplacementEntry> entry = textures->findReplacement(hash);
    // An entry whose hash is zero counts as no entry.
    if (!entry || entry->hash == 0) {
        return;
    }
    const bool singleDirectory = textures->singleDirectory();
    // Nothing may return between here and endDisabled, or the disabled state would stay open.
    EditorUi::beginDisabled(!singleDirectory);
    EditorUi::text("Replacement: %s", entry->path.c_str());
    // The combo's index is the stored value itself, so the order of the names matters: a shift of
    // 1 shows as "Half", and picking "Auto" stores 2.
    int shift = static_cast<int>(entry->shift);
    if (EditorUi::combo("Shift", &shift, {"None", "Half", "Auto"})) {
        textures->setShift(hash, static_cast<uint32_t>(shift));
    }
    int operation = static_cast<int>(entry->operation);
    if (EditorUi::combo("Operation", &operation, {"Preload", "Stream", "Stall", "Auto"})) {
        textures->setOperation(hash, static_cast<uint32_t>(operation));
    }
    EditorUi::endDisabled();
    if (!singleDirectory) {
        EditorUi::textLine("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

} // namespace Prism
