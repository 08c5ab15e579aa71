// Texture packs as mods: ".prz" packages, with or without a manifest, carry a "prism.json"
// database; enabling or disabling such a mod switches its pack in the renderer.
#pragma once

namespace quorix::mods {
class ModContext;
}

// The file inside a package that marks it as a texture pack.
inline constexpr const char* texture_pack_content_file = "prism.json";

// Registers the texture-pack content type and the ".prz" container (no manifest required) on
// `context`. False, registering no container, when ".prz" was registered before. The caller holds
// the mod-context mutex.
bool register_texture_pack_mods(quorix::mods::ModContext& context);
