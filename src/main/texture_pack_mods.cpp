#include "texture_pack_mods.h"

#include "quorix/mods/mod_context.h"
#include "quorixui/prism_context.h"

namespace {

// Both run under the mod-context mutex; posting never blocks, and the gfx thread applies the
// packs at the start of its next graphics task.
void texture_pack_enabled(quorix::mods::ModContext&, quorix::mods::ModHandle& mod) {
    quorixui::renderer::post_texture_pack_action(quorixui::renderer::TexturePackEnableAction{mod.manifest.id});
}

void texture_pack_disabled(quorix::mods::ModContext&, quorix::mods::ModHandle& mod) {
    quorixui::renderer::post_texture_pack_action(quorixui::renderer::TexturePackDisableAction{mod.manifest.id});
}

} // namespace

bool register_texture_pack_mods(quorix::mods::ModContext& context) {
    if (context.container_types().contains(".prz")) {
        return false;
    }
    quorix::mods::ModContentType type;
    type.content_filename = texture_pack_content_file;
    // Replacing textures needs nothing from the game, so packs switch while it runs.
    type.allow_runtime_toggle = true;
    type.on_enabled = &texture_pack_enabled;
    type.on_disabled = &texture_pack_disabled;
    const quorix::mods::ModContentTypeId id = context.register_content_type(type);
    return context.register_container_type("prz", {id}, false);
}
