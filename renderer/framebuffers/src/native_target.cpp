// Native targets: RDRAM rows to pool textures through the decode shaders, and render targets to
// RDRAM rows through the encode shaders and read-back slots.
#include "prism/framebuffers/native_target.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/texture_pool.h"
#include "prism/hle/framebuffer.h"

#include <cstring>
#include <utility>

namespace Prism {

namespace {

using facet::RenderBufferAccess::READ;
using facet::RenderBufferAccess::WRITE;
namespace Stage = facet::RenderBarrierStage;
using Layout = facet::RenderTextureLayout;

// The push-constant block of both directions.
struct FbCommonCB {
    // Position of the first pixel. Decoding passes zero; encoding passes the first row, so the
    // shader knows where in the buffer its rows belong.
    uint32_t offset[2];
    // Size of the area handled by the dispatch, not of the whole texture.
    uint32_t resolution[2];
    uint32_t fmt;
    uint32_t siz;
    uint32_t ditherPattern;
    uint32_t ditherRandomSeed;
    uint32_t usesHDR;
};

facet::RenderBufferDesc bufferDesc(uint64_t size, facet::RenderHeapType heap, uint32_t flags) {
    facet::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return desc;
}

// The formatted flag is what allows typed views, so one buffer can be read as 8, 16 or 32-bit
// elements depending on the pixel size.
constexpr uint32_t DataBufferFlags =
    facet::RenderBufferFlag::UNORDERED_ACCESS | facet::RenderBufferFlag::FORMATTED | facet::RenderBufferFlag::STORAGE;

// Reuses the view until the pixel size changes. Callers write the view into their descriptor set
// after this call, since a replaced view would leave the set with the old one.
void ensureView(NativeTargetResource& r, std::unique_ptr<facet::RenderBufferFormattedView>& view, uint8_t& viewSiz,
                uint8_t siz) {
    if (view == nullptr || viewSiz != siz) {
        view = r.dataBuffer->createBufferFormattedView(pixelSizeViewFormat(siz));
        viewSiz = siz;
    }
}

} // namespace

// Sizes 0 and 1 both read bytes, since a siz 0 pixel takes half a byte. The copy methods reject
// anything above 3 before asking for a view, so they never use UNKNOWN.
facet::RenderFormat pixelSizeViewFormat(uint8_t siz) {
    switch (siz) {
    case 0:
    case 1: return facet::RenderFormat::R8_UINT;
    case 2: return facet::RenderFormat::R16_UINT;
    case 3: return facet::RenderFormat::R32_UINT;
    default: return facet::RenderFormat::UNKNOWN;
    }
}

// Drops everything that refers to the data buffer. NoView stands for no pixel size, so the next
// ensureView builds a new view.
void NativeTargetResource::releaseViews() {
    inputDescriptorSet.reset();
    inputView.reset();
    comparisonView.reset();
    outputView.reset();
    inputViewSiz = comparisonViewSiz = outputViewSiz = NoView;
}

// Creates the 4-byte pixel counter on first use. The GPU writes it in device memory, and a second
// buffer in read-back memory lets the CPU see the value.
void NativeTarget::ensureCounter(facet::RenderDevice* device) {
    if (counterBuffer != nullptr) {
        return;
    }
    counterBuffer =
        device->createBuffer(bufferDesc(4, facet::RenderHeapType::DEFAULT,
                                        facet::RenderBufferFlag::UNORDERED_ACCESS | facet::RenderBufferFlag::STORAGE));
    counterReadback = device->createBuffer(bufferDesc(4, facet::RenderHeapType::READBACK, 0));
    counterDescriptorSet = std::make_unique<RDRAMToTextureOutputDescriptorSet>(device);
    const facet::RenderBufferStructuredView structured{4, 0};
    counterDescriptorSet->get()->setBuffer(counterDescriptorSet->gOutputCount, counterBuffer.get(), 4, &structured);
}

// The old contents are lost, so a caller that needs them must copy from another resource. The
// views go before the buffer they refer to. The upload buffer goes too, because its size follows
// capacity; copyRAMToTexture makes it again when needed.
void NativeTarget::recreateData(facet::RenderDevice* device, NativeTargetResource& r, uint32_t bytes) {
    r.releaseViews();
    r.uploadBuffer.reset();
    r.dataBuffer = device->createBuffer(bufferDesc(bytes, facet::RenderHeapType::DEFAULT, DataBufferFlags));
    r.capacity = bytes;
}

// Decodes RAM rows into a texture and returns how many pixels changed since the previous upload,
// or width times rows when there was nothing to compare with. Zero can also mean rejected input or
// a failed map. The caller must supply at least the computed length in bytes.
uint32_t NativeTarget::copyRAMToTexture(RenderWorker* worker, PooledTexture* texture, uint32_t width, uint32_t rows,
                                        uint8_t siz, uint8_t fmt, const uint8_t* bytes, bool noComparison,
                                        const ShaderLibrary* shaderLibrary) {
    // For 320 pixels at siz 2, a row is 320 << 2 >> 1 = 640 bytes, and 240 rows make 153600. The
    // 64-bit product lets the next check catch lengths that don't fit in 32 bits.
    const uint64_t len64 = uint64_t(rows) * ((uint64_t(width) << siz) >> 1);
    if (len64 == 0 || len64 > UINT32_MAX || texture == nullptr || siz > 3) {
        return 0;
    }
    const auto len = uint32_t(len64);
    facet::RenderDevice* device = worker->device;
    ensureCounter(device);

    // The diff pass skips every pixel past the end of the previous upload, so a previous upload
    // shorter than this one is not compared with: every pixel is decoded and counted.
    const bool compare = resourceIndex != 0 && !noComparison && resourceIndex - 1 < resources.size() &&
                         resources[resourceIndex - 1].dataBuffer != nullptr &&
                         resources[resourceIndex - 1].capacity >= len;
    if (resources.size() <= resourceIndex) {
        resources.resize(resourceIndex + 1);
    }
    // Each upload takes the next resource and leaves the previous one intact to compare with.
    const uint32_t current = resourceIndex++;
    // Taken after the resize above, which may move the elements and would leave an earlier
    // reference dangling.
    NativeTargetResource& r = resources[current];
    if (r.capacity < len) {
        recreateData(device, r, len);
    }
    if (r.uploadBuffer == nullptr) {
        r.uploadBuffer = device->createBuffer(bufferDesc(r.capacity, facet::RenderHeapType::UPLOAD, 0));
    }
    ensureView(r, r.inputView, r.inputViewSiz, siz);
    if (r.inputDescriptorSet == nullptr) {
        r.inputDescriptorSet = std::make_unique<RDRAMToTextureInputDescriptorSet>(device);
    }
    facet::RenderDescriptorSet* input = r.inputDescriptorSet->get();
    const facet::RenderBufferStructuredView structured{4, 0};
    input->setBuffer(r.inputDescriptorSet->gNewInput, r.dataBuffer.get(), 0, nullptr, r.inputView.get());
    input->setBuffer(r.inputDescriptorSet->gOutputCount, counterBuffer.get(), 4, &structured);
    if (compare) {
        NativeTargetResource& prev = resources[current - 1];
        // The previous upload may have used another pixel size, so it gets a separate view that
        // matches this one and its bytes are compared like for like.
        ensureView(prev, prev.comparisonView, prev.comparisonViewSiz, siz);
        input->setBuffer(r.inputDescriptorSet->gCurInput, prev.dataBuffer.get(), 0, nullptr, prev.comparisonView.get());
    } else {
        // The plain decode never reads the comparison slot; bind the input so the set is complete.
        input->setBuffer(r.inputDescriptorSet->gCurInput, r.dataBuffer.get(), 0, nullptr, r.inputView.get());
    }

    void* mapped = r.uploadBuffer->map();
    // Nothing has been recorded yet, so returning here leaves the command list unchanged.
    if (mapped == nullptr) {
        return 0;
    }
    std::memcpy(mapped, bytes, len);
    r.uploadBuffer->unmap();
    // resetBufferHistory uses this to decide which resource survives.
    newestResource = current;

    facet::RenderCommandList* list = worker->commandList.get();
    const ShaderRecord* upload = &shaderLibrary->rdramToTexture;
    // The counter is zeroed by a small dispatch. The barrier after it makes the diff pass start
    // counting only once the zero is in place.
    if (compare) {
        const facet::RenderBufferBarrier counterWrite{counterBuffer.get(), WRITE};
        list->barriers(Stage::COMPUTE, &counterWrite, 1, nullptr, 0);
        list->setPipeline(shaderLibrary->rdramToTextureResetCount.pipeline.get());
        list->setComputePipelineLayout(shaderLibrary->rdramToTextureResetCount.pipelineLayout.get());
        list->setComputeDescriptorSet(counterDescriptorSet->get(), 0);
        list->dispatch(1, 1, 1);
        list->barriers(Stage::COMPUTE, &counterWrite, 1, nullptr, 0);
        upload = &shaderLibrary->rdramToTextureDiff;
    }

    // The bytes go from the CPU-visible upload buffer to device memory. The two barriers order the
    // copy before the shader reads it.
    const facet::RenderBufferBarrier dataWrite{r.dataBuffer.get(), WRITE};
    list->barriers(Stage::COPY, &dataWrite, 1, nullptr, 0);
    list->copyBufferRegion({r.dataBuffer.get(), 0}, {r.uploadBuffer.get(), 0}, len);
    const facet::RenderBufferBarrier dataRead{r.dataBuffer.get(), READ};
    list->barriers(Stage::COMPUTE, &dataRead, 1, nullptr, 0);

    // Both pipelines bind the counter, so it gets a barrier even when nothing is compared.
    const facet::RenderBufferBarrier counterWrite{counterBuffer.get(), WRITE};
    const facet::RenderTextureBarrier general[] = {{texture->texture.get(), Layout::GENERAL},
                                                   {texture->auxTexture.get(), Layout::GENERAL}};
    list->barriers(Stage::COMPUTE, &counterWrite, 1, general, 2);
    list->setPipeline(upload->pipeline.get());
    list->setComputePipelineLayout(upload->pipelineLayout.get());
    list->setComputeDescriptorSet(input, 0);
    list->setComputeDescriptorSet(texture->writeDescriptorSet->get(), 1);
    const FbCommonCB constants{{0, 0}, {width, rows}, fmt, siz, 0, 0, shaderLibrary->usesHDR ? 1u : 0u};
    list->setComputePushConstants(0, &constants, 0, sizeof(constants));
    list->dispatch((width + 7) >> 3, (rows + 7) >> 3, 1);

    const facet::RenderTextureBarrier read[] = {{texture->texture.get(), Layout::SHADER_READ},
                                                {texture->auxTexture.get(), Layout::SHADER_READ}};
    list->barriers(Stage::GRAPHICS | Stage::COMPUTE | Stage::COPY, nullptr, 0, read, 2);
    // Without a comparison the count is already known, so there is no need to wait for the GPU.
    if (!compare) {
        return width * rows;
    }

    const facet::RenderBufferBarrier toCopy[] = {{counterBuffer.get(), READ}, {counterReadback.get(), WRITE}};
    list->barriers(Stage::COPY, toCopy, 2, nullptr, 0);
    list->copyBuffer(counterReadback.get(), counterBuffer.get());
    // The count exists only after the GPU has run, so the list is closed, executed and reopened.
    // Everything recorded earlier in it is submitted too, and pipelines and descriptor sets must
    // be bound again afterwards.
    list->end();
    worker->execute();
    worker->wait();
    list->begin();
    // Stays zero if the counter can't be mapped.
    uint32_t count = 0;
    if (const void* counter = counterReadback->map()) {
        std::memcpy(&count, counter, sizeof(count));
        counterReadback->unmap();
    }
    return count;
}

// Encodes the rows from rowStart up to, but not including, rowEnd into the current data buffer,
// then copies just those rows to a read-back slot. It only records commands; the bytes are there
// for readRows once the list has run.
void NativeTarget::copyTextureToRAM(RenderWorker* worker, RenderTarget* target, uint32_t width, uint32_t rowStart,
                                    uint32_t rowEnd, uint8_t siz, uint8_t fmt, uint32_t ditherPattern,
                                    uint32_t ditherRandomSeed, const ShaderLibrary* shaderLibrary) {
    const uint64_t rowBytes = (uint64_t(width) << siz) >> 1;
    // Counted from row 0 and not from rowStart, because rows keep their full offset in the buffer.
    const uint64_t len64 = uint64_t(rowEnd) * rowBytes;
    if (target == nullptr || target->isEmpty() || rowEnd <= rowStart || len64 == 0 || len64 > UINT32_MAX || siz > 3) {
        return;
    }
    const auto len = uint32_t(len64);
    facet::RenderDevice* device = worker->device;
    facet::RenderCommandList* list = worker->commandList.get();

    target->resolveTarget(worker, shaderLibrary);
    if (target->textureToRDRAMDescriptorSet == nullptr) {
        target->textureToRDRAMDescriptorSet = std::make_unique<TextureToRDRAMInputDescriptorSet>(device);
        target->textureToRDRAMDescriptorSet->get()->setTexture(target->textureToRDRAMDescriptorSet->gInput,
                                                               target->getResolvedTexture(), Layout::SHADER_READ,
                                                               target->getResolvedTextureView());
    }

    // Makes sure there is a current resource, since resourceIndex - 1 is used as its index below.
    if (resources.empty()) {
        resources.resize(1);
        resourceIndex = 1;
    } else if (resourceIndex == 0) {
        resourceIndex = 1;
    }
    uint32_t current = resourceIndex - 1;
    if (resources[current].capacity < len) {
        NativeTargetResource* old = nullptr;
        if (resources[current].dataBuffer != nullptr) {
            // Keep what the current resource holds: grow into the next one and copy it over.
            if (resources.size() <= resourceIndex) {
                resources.resize(resourceIndex + 1);
            }
            old = &resources[current];
            current = resourceIndex++;
        }
        NativeTargetResource& grown = resources[current];
        recreateData(device, grown, len);
        if (old != nullptr) {
            const facet::RenderBufferBarrier copy[] = {{old->dataBuffer.get(), READ}, {grown.dataBuffer.get(), WRITE}};
            list->barriers(Stage::COPY, copy, 2, nullptr, 0);
            // The whole old buffer fits, since growth happens only when its capacity is below the
            // new length.
            list->copyBufferRegion({grown.dataBuffer.get(), 0}, {old->dataBuffer.get(), 0}, old->capacity);
        }
    }
    NativeTargetResource& r = resources[current];
    newestResource = current;

    // One slot per call, taken in order; readRows consumes them in the same order.
    if (readbacks.size() <= readbackIndex) {
        readbacks.resize(readbackIndex + 1);
    }
    NativeTargetReadback& slot = readbacks[readbackIndex++];
    if (slot.size < len) {
        slot.readbackBuffer = device->createBuffer(bufferDesc(len, facet::RenderHeapType::READBACK, 0));
        slot.size = len;
    }
    if (slot.descriptorSet == nullptr) {
        slot.descriptorSet = std::make_unique<TextureToRDRAMOutputDescriptorSet>(device);
    }
    // Done after any growth, because the view must belong to the buffer finally chosen.
    ensureView(r, r.outputView, r.outputViewSiz, siz);
    slot.descriptorSet->get()->setBuffer(slot.descriptorSet->gOutput, r.dataBuffer.get(), 0, nullptr,
                                         r.outputView.get());

    const facet::RenderBufferBarrier dataWrite{r.dataBuffer.get(), WRITE};
    const facet::RenderTextureBarrier sourceRead{target->getResolvedTexture(), Layout::SHADER_READ};
    list->barriers(Stage::COMPUTE, &dataWrite, 1, &sourceRead, 1);
    const ShaderRecord* record = &shaderLibrary->textureToRDRAMColor;
    // Depth has its own encoders, with a separate one for multisampled targets.
    if (fmt == Framebuffer::depthFormat) {
        record = target->multisampling.sampleCount >= 2 ? &shaderLibrary->textureToRDRAMDepthMS
                                                        : &shaderLibrary->textureToRDRAMDepth;
    }
    list->setPipeline(record->pipeline.get());
    list->setComputePipelineLayout(record->pipelineLayout.get());
    const FbCommonCB constants{{0, rowStart},    {width, rowEnd - rowStart},      fmt, siz, ditherPattern,
                               ditherRandomSeed, shaderLibrary->usesHDR ? 1u : 0u};
    list->setComputePushConstants(0, &constants, 0, sizeof(constants));
    list->setComputeDescriptorSet(slot.descriptorSet->get(), 0);
    list->setComputeDescriptorSet(target->textureToRDRAMDescriptorSet->get(), 1);
    list->dispatch((width + 7) >> 3, (rowEnd - rowStart + 7) >> 3, 1);

    const facet::RenderBufferBarrier toCopy[] = {{r.dataBuffer.get(), READ}, {slot.readbackBuffer.get(), WRITE}};
    list->barriers(Stage::COPY, toCopy, 2, nullptr, 0);
    // The same offset is used on both sides. At 320 pixels and siz 2, rows 100 to 120 start at
    // byte 64000 and take 12800 bytes.
    const uint64_t offset = uint64_t(rowStart) * rowBytes;
    list->copyBufferRegion({slot.readbackBuffer.get(), offset}, {r.dataBuffer.get(), offset},
                           uint64_t(rowEnd - rowStart) * rowBytes);
}

// Copies the rows of the oldest unread slot to dst. Calls must match the order, row range, width
// and siz of the copyTextureToRAM calls. Nothing here waits for the GPU, so the recorded list must
// have finished first.
bool NativeTarget::readRows(uint32_t rowStart, uint32_t rowEnd, uint32_t width, uint8_t siz, uint8_t* dst) {
    if (readbackReadIndex >= readbackIndex || readbackReadIndex >= readbacks.size()) {
        return false;
    }
    // The slot counts as read from here on, even if a later check fails.
    NativeTargetReadback& slot = readbacks[readbackReadIndex++];
    const uint64_t rowBytes = (uint64_t(width) << siz) >> 1;
    const uint64_t begin = uint64_t(rowStart) * rowBytes;
    const uint64_t end = uint64_t(rowEnd) * rowBytes;
    if (rowEnd < rowStart || end > slot.size || slot.readbackBuffer == nullptr) {
        return false;
    }
    // An empty range succeeds without mapping or touching dst.
    if (end == begin) {
        return true;
    }
    const facet::RenderRange range{begin, end};
    const auto* mapped = static_cast<const uint8_t*>(slot.readbackBuffer->map(0, &range));
    if (mapped == nullptr) {
        return false;
    }
    // The mapped pointer stands for the start of the buffer, so the first row's offset is added.
    std::memcpy(dst, mapped + begin, end - begin);
    slot.readbackBuffer->unmap();
    return true;
}

// Starts a new round while keeping the newest data as resource 0, so the next upload has something
// to compare with. After three uploads the index is 3 and the newest is 2: resources 0 and 2 swap,
// the index becomes 1, and the next upload fills resource 1.
void NativeTarget::resetBufferHistory() {
    if (resourceIndex > 1 && newestResource < resources.size() && newestResource != 0) {
        // Swaps ownership of the buffers and their views; no GPU copy is needed.
        std::swap(resources[0], resources[newestResource]);
    }
    if (resourceIndex > 1) {
        resourceIndex = 1;
    }
    // With no resource in use there is no newest one, and UINT32_MAX fails the bounds check above.
    newestResource = resourceIndex == 1 ? 0 : UINT32_MAX;
    // Read-backs not yet fetched are forgotten, but the slots keep their buffers for reuse.
    readbackIndex = 0;
    readbackReadIndex = 0;
}

} // namespace Prism
