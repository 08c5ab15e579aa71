// The GPU buffers through which one framebuffer's bytes travel between RDRAM and textures:
// uploads decode console-order rows into a pool texture (optionally counting the pixels that
// changed since the previous upload), read-backs encode a render target into console-order
// rows and copy them into a CPU-readable slot. Recorded on the caller's worker; one thread.
#pragma once

#include "prism/gpu/descriptor_sets.h"

#include "facet/render_interface.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Prism {

class RenderTarget;
class RenderWorker;
class ShaderLibrary;
struct PooledTexture;

// The element format of a formatted view over rows of a pixel size: 8-bit for sizes 0 and 1,
// 16-bit for 2, 32-bit for 3, none above.
facet::RenderFormat pixelSizeViewFormat(uint8_t siz);

struct NativeTargetResource {
    static constexpr uint8_t NoView = 0xFF;

    std::unique_ptr<facet::RenderBuffer> dataBuffer;                  // default heap, shader-writable and formatted
    std::unique_ptr<facet::RenderBuffer> uploadBuffer;                // upload heap, `capacity` bytes
    std::unique_ptr<facet::RenderBufferFormattedView> inputView;      // input of an upload
    std::unique_ptr<facet::RenderBufferFormattedView> comparisonView; // compared against by the next upload
    std::unique_ptr<facet::RenderBufferFormattedView> outputView;     // written by a read-back
    std::unique_ptr<RDRAMToTextureInputDescriptorSet> inputDescriptorSet;
    uint32_t capacity = 0; // bytes of `dataBuffer`
    uint8_t inputViewSiz = NoView;
    uint8_t comparisonViewSiz = NoView;
    uint8_t outputViewSiz = NoView;

    void releaseViews();
};

struct NativeTargetReadback {
    std::unique_ptr<TextureToRDRAMOutputDescriptorSet> descriptorSet;
    std::unique_ptr<facet::RenderBuffer> readbackBuffer; // read-back heap
    uint32_t size = 0;                                   // bytes of `readbackBuffer`
};

class NativeTarget {
public:
    // Decodes `rows` rows of `width` pixels of console-order `bytes` (rows x row bytes) into the
    // pool entry. Compares with the previous upload unless this is the first since
    // `resetBufferHistory` or `noComparison` is set; a comparison submits the worker's list and
    // waits for it inside the call. Returns the changed pixels, or width x rows without a
    // comparison; 0 (nothing recorded) for an empty image or a missing pool entry.
    uint32_t copyRAMToTexture(RenderWorker* worker, PooledTexture* texture, uint32_t width, uint32_t rows, uint8_t siz,
                              uint8_t fmt, const uint8_t* bytes, bool noComparison, const ShaderLibrary* shaderLibrary);
    // Records the encoding of rows [rowStart, rowEnd) of the target into the next read-back slot.
    void copyTextureToRAM(RenderWorker* worker, RenderTarget* target, uint32_t width, uint32_t rowStart,
                          uint32_t rowEnd, uint8_t siz, uint8_t fmt, uint32_t ditherPattern, uint32_t ditherRandomSeed,
                          const ShaderLibrary* shaderLibrary);
    // After the GPU work completed: copies rows [rowStart, rowEnd) of the next unread slot into
    // `dst` (console order) and moves on. False, leaving `dst` alone, when no slot is pending or
    // the slot is shorter than the rows.
    bool readRows(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint8_t siz, uint8_t* dst);
    // Starts a new workload: the newest upload becomes resource 0, slots restart at 0.
    void resetBufferHistory();

    std::unique_ptr<facet::RenderBuffer> counterBuffer;   // 4 bytes, incremented by the diff pass
    std::unique_ptr<facet::RenderBuffer> counterReadback; // 4 bytes, read-back heap
    std::unique_ptr<RDRAMToTextureOutputDescriptorSet> counterDescriptorSet;
    std::vector<NativeTargetResource> resources;
    std::vector<NativeTargetReadback> readbacks;
    uint32_t resourceIndex = 0;           // next upload resource
    uint32_t readbackIndex = 0;           // next slot to record
    uint32_t readbackReadIndex = 0;       // next slot to copy into RDRAM
    uint32_t newestResource = UINT32_MAX; // resource last written by an upload or a read-back

private:
    void ensureCounter(facet::RenderDevice* device);
    void recreateData(facet::RenderDevice* device, NativeTargetResource& resource, uint32_t bytes);
};

} // namespace Prism
