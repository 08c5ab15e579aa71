// GPU uploads of replacement images: RGBA8 pixels and DDS files into new textures, recorded on the
// caller's command list from an upload buffer that the caller keeps until the list has executed.
#include "prism/textures/texture.h"
#include "prism/textures/texture_decoding.h"

#include <cstring>

namespace Prism {
namespace {

// Turns image bytes in memory into a GPU texture in two stages: the CPU fills a mapped upload
// buffer, then copy commands are recorded from that buffer into the new texture. setRGBA8 handles
// a single level of plain pixels, and setDDS handles a file with its mip chain. Nothing is
// submitted here, and both leave the texture in the COPY_DEST layout, so the caller must submit
// the list and move the texture to a readable layout before sampling it.
std::unique_ptr<facet::RenderBuffer> createUploadBuffer(facet::RenderDevice* device, facet::RenderPool* pool,
                                                        std::mutex* poolMutex, uint64_t size) {
    facet::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = facet::RenderHeapType::UPLOAD;
    if (pool != nullptr) {
        // Declared outside the inner if so that a lock taken there is still held while the pool
        // creates the buffer. Without a mutex it stays empty and locks nothing.
        std::unique_lock<std::mutex> lock;
        if (poolMutex != nullptr) {
            lock = std::unique_lock<std::mutex>(*poolMutex);
        }
        return pool->createBuffer(desc);
    }
    return device->createBuffer(desc);
}

std::unique_ptr<facet::RenderTexture> createTexture2D(facet::RenderDevice* device, uint32_t width, uint32_t height,
                                                      uint32_t mipLevels, uint32_t format) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = mipLevels;
    desc.arraySize = 1;
    desc.format = static_cast<facet::RenderFormat>(format);
    return device->createTexture(desc);
}

} // namespace

void Texture::setRGBA8(facet::RenderDevice* device, facet::RenderCommandList* commandList, const uint8_t* pixels,
                       uint32_t textureWidth, uint32_t textureHeight, uint32_t rowPitch,
                       std::unique_ptr<facet::RenderBuffer>& uploadResource, facet::RenderPool* pool,
                       std::mutex* poolMutex) {
    constexpr uint32_t RGBA8 = uint32_t(facet::RenderFormat::R8G8B8A8_UNORM);
    format = RGBA8;
    width = textureWidth;
    height = textureHeight;
    mipmaps = 1;
    texture = createTexture2D(device, width, height, 1, RGBA8);
    const RGBA8UploadLayout layout = computeRGBA8UploadLayout(height, rowPitch);
    // The size of the upload buffer, row padding included, serves as the texture's memory size;
    // ReplacementMap does its byte accounting with this value.
    memorySize = layout.bufferSize;
    uploadResource = createUploadBuffer(device, pool, poolMutex, layout.bufferSize);
    auto* mapped = static_cast<uint8_t*>(uploadResource->map());
    // Padded rows have to be copied one by one. If a rowPitch of 400 is aligned to 512, row 3 is
    // read at byte 1200 and written at byte 1536. The 64-bit casts keep these products from
    // overflowing.
    if (layout.alignedPitch > rowPitch) {
        for (uint32_t y = 0; y < height; y++) {
            std::memcpy(mapped + uint64_t(y) * layout.alignedPitch, pixels + uint64_t(y) * rowPitch, rowPitch);
        }
    } else {
        // Here source and buffer share one pitch, so a single copy does; pixels must hold
        // layout.bufferSize bytes.
        std::memcpy(mapped, pixels, layout.bufferSize);
    }
    uploadResource->unmap();
    const facet::RenderTextureBarrier barrier{texture.get(), facet::RenderTextureLayout::COPY_DEST};
    commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    commandList->copyTextureRegion(
        facet::RenderTextureCopyLocation::Subresource(texture.get(), 0),
        facet::RenderTextureCopyLocation::PlacedFootprint(uploadResource.get(), facet::RenderFormat::R8G8B8A8_UNORM,
                                                          width, height, 1, layout.rowWidth, 0));
}

bool Texture::setDDS(facet::RenderDevice* device, facet::RenderCommandList* commandList, const uint8_t* bytes,
                     size_t size, std::unique_ptr<facet::RenderBuffer>& uploadResource, facet::RenderPool* pool,
                     std::mutex* poolMutex) {
    DDSUploadLayout layout;
    // Parsing comes before any member is written, so a rejected file leaves the texture as it was.
    if (!computeDDSUploadLayout(bytes, size, layout)) {
        return false;
    }
    const auto levelCount = static_cast<uint32_t>(layout.levels.size());
    format = layout.renderFormat;
    width = layout.width;
    height = layout.height;
    mipmaps = levelCount;
    memorySize = layout.totalBytes;
    texture = createTexture2D(device, layout.width, layout.height, levelCount, layout.renderFormat);
    uploadResource = createUploadBuffer(device, pool, poolMutex, layout.totalBytes);
    auto* mapped = static_cast<uint8_t*>(uploadResource->map());
    // The copies below skip the padding after rows and between levels, which would otherwise hold
    // undefined bytes.
    std::memset(mapped, 0, layout.totalBytes);
    for (const TextureLevelLayout& level : layout.levels) {
        // A level without row padding is copied in one piece. Otherwise rows are spread out: with
        // rowBytes 160 and alignedRow 256, row 2 moves from sourceOffset + 320 to offset + 512.
        if (level.rowBytes == level.alignedRow) {
            std::memcpy(mapped + level.offset, bytes + level.sourceOffset, uint64_t(level.rows) * level.rowBytes);
            continue;
        }
        for (uint32_t row = 0; row < level.rows; row++) {
            std::memcpy(mapped + level.offset + uint64_t(row) * level.alignedRow,
                        bytes + level.sourceOffset + uint64_t(row) * level.rowBytes, level.rowBytes);
        }
    }
    uploadResource->unmap();
    const facet::RenderTextureBarrier barrier{texture.get(), facet::RenderTextureLayout::COPY_DEST};
    commandList->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    const auto renderFormat = static_cast<facet::RenderFormat>(layout.renderFormat);
    // With an array size of 1, the subresource index equals the mip level.
    for (uint32_t m = 0; m < levelCount; m++) {
        const TextureLevelLayout& level = layout.levels[m];
        commandList->copyTextureRegion(
            facet::RenderTextureCopyLocation::Subresource(texture.get(), m),
            facet::RenderTextureCopyLocation::PlacedFootprint(uploadResource.get(), renderFormat, level.width,
                                                              level.height, 1, level.rowWidth, level.offset));
    }
    return true;
}

} // namespace Prism
