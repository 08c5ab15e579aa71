// A tile copy: a rectangle of a framebuffer's render target copied into a texture of its own,
// which draws sample as if it were the texture the game loaded from that framebuffer memory;
// also the result of a reinterpretation of another tile copy as a different texel format.
#pragma once

#include "facet/render_interface.h"

#include <cstdint>
#include <memory>

namespace Prism {

struct TileCopy {
    uint64_t id = 0;
    std::unique_ptr<facet::RenderTexture> texture; // null until created
    uint32_t textureWidth = 0;                     // allocated size, multiples of 32
    uint32_t textureHeight = 0;
    uint32_t address = 0; // start address of the source framebuffer
    uint32_t left = 0;    // source rectangle in render-target pixels
    uint32_t top = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t generation = 0; // manager generation that last handed out this id
    uint8_t scaleHorizontally = 1;
    uint8_t scaleVertically = 1;
    int32_t coordinateOffset[2] = {0, 0};
    int32_t coordinateMask[2] = {-1, -1}; // -1: no mask
    uint32_t ditherOffset[2] = {0, 0};
    uint32_t ditherPattern = 0;
    float horizontalScale = 1.0f; // texel-width ratio between the source and this copy
    uint8_t colorTargetGrown = 0;
    uint8_t depthTargetGrown = 0;
    uint8_t textureCreated = 0;
    uint8_t invalid = 0;
    std::unique_ptr<facet::RenderFramebuffer> framebuffer; // `texture` as its only attachment

    // Releases the framebuffer, then the texture.
    void releaseTexture();
};

} // namespace Prism
