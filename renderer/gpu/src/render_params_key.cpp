// The raster shader key: hash and baked-in text.
#include "prism/gpu/render_params_key.h"

#include <xxhash.h>

#include <cstring>

namespace Prism {

// Gives a raster shader key two forms: a 64-bit hash over the raw bytes of the struct, and shader
// source that declares rp and assigns the same settings as literals.
uint64_t renderParamsHash(const RenderParams& key) {
    uint8_t bytes[sizeof(RenderParams)];
    std::memcpy(bytes, &key, sizeof(bytes));
    return XXH3_64bits(bytes, sizeof(bytes));
}

std::string renderParamsText(const RenderParams& key) {
    std::string text = "RenderParams rp;";
    text += "rp.omL = " + std::to_string(key.omL) + "U;";
    text += "rp.omH = " + std::to_string(key.omH) + "U;";
    text += "rp.ccL = " + std::to_string(key.ccL) + "U;";
    text += "rp.ccH = " + std::to_string(key.ccH) + "U;";
    // Written without the U suffix of the other fields.
    text += "rp.flags = " + std::to_string(key.flags) + ";";
    return text;
}

} // namespace Prism
