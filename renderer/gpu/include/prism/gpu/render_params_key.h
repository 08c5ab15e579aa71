// The key of one specialised raster shader: its 64-bit hash for the shader cache's maps and the
// statements that bake it into generated shader text. Pure functions, any thread.
#pragma once

#include "prism/hle/draw_call.h"

#include <cstdint>
#include <string>

namespace Prism {

// XXH3-64, seed 0, over the 20 bytes of the key.
uint64_t renderParamsHash(const RenderParams& key);

// "RenderParams rp;rp.omL = <omL>U;rp.omH = <omH>U;rp.ccL = <ccL>U;rp.ccH = <ccH>U;rp.flags = <flags>;"
// with every value in unsigned decimal.
std::string renderParamsText(const RenderParams& key);

} // namespace Prism
