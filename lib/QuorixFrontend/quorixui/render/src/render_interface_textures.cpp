// Textures of the UI render interface: pixel uploads through the private copy queue, the two
// reserved textures, images from bytes and their release.
#include "quorixui/render/render_interface_prism.h"

#include <cstring>

namespace quorixui {

namespace {

// Turns pixels and named images into textures stored by handle. Raw pixels go through a staging
// buffer that is kept between uploads, while encoded images are handed to a decoder that records
// its own copy. Both routes use the same copy list and fence and wait on the CPU, so one upload
// ends before the next begins, and a texture enters the map only after its copy has finished.
// Release moves the set and the texture out through retire.
constexpr std::uint64_t RowPitchAlignment = 256;

// Rounds the byte size of a row of four-byte pixels up to a multiple of 256, the row spacing used
// in the staging buffer. Width 64 gives exactly 256, width 65 gives 260 and so 512, and width 1
// still takes 256.
std::uint64_t row_pitch(std::uint32_t width) {
    const std::uint64_t bytes = std::uint64_t(width) * 4;
    return (bytes + RowPitchAlignment - 1) / RowPitchAlignment * RowPitchAlignment;
}

} // namespace

// The list must already be ended. Once this returns true, the staging memory it read may be
// overwritten or freed.
bool RmlRenderInterface_Prism_impl::submit_copy_list_and_wait() {
    // The copy queue may share the device's only queue on the software driver; the back end
    // serialises submissions to it, and the wait keeps the presentation list from ever waiting on a copy.
    const facet::RenderCommandList* lists[] = {copy_command_list.get()};
    copy_queue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, copy_fence.get());
    return copy_queue->waitForCommandFence(copy_fence.get());
}

void RmlRenderInterface_Prism_impl::insert_texture(trellis::TextureHandle handle,
                                                   std::unique_ptr<facet::RenderTexture> texture) {
    TextureEntry entry;
    entry.set = texture_set_builder.create(device);
    // The set is given the raw pointer, so this comes before the move below empties texture.
    entry.set->setTexture(texture_descriptor_index, texture.get(), facet::RenderTextureLayout::SHADER_READ);
    entry.texture = std::move(texture);
    // No barrier to SHADER_READ is recorded here although the descriptor names that layout; false
    // marks the transition as still to be done.
    entry.shader_readable = false;
    textures[handle] = std::move(entry);
}

// Expects tightly packed rows of four-byte pixels. A false return comes before insert_texture, so
// the map is left as it was.
bool RmlRenderInterface_Prism_impl::upload_pixels(trellis::TextureHandle handle, const std::uint8_t* pixels,
                                                  std::uint32_t width, std::uint32_t height) {
    // Larger than the device takes: refused before any size arithmetic can overflow.
    const std::uint64_t max_size = device->getCapabilities().maxTextureSize;
    if (max_size != 0 && (width > max_size || height > max_size)) {
        return false;
    }
    const facet::RenderTextureDesc desc = texture_desc(width, height, facet::RenderFormat::R8G8B8A8_UNORM, 0);
    std::unique_ptr<facet::RenderTexture> texture = device->createTexture(desc);
    if (texture == nullptr || !texture->isValid()) {
        return false;
    }

    const std::uint64_t pitch = row_pitch(width);
    const std::uint64_t needed = pitch * height;
    // For 100 by 50 pixels the pitch is 512, needed is 25600 and the capacity becomes 38400, so
    // later uploads up to that size reuse the buffer.
    if (texture_upload_buffer == nullptr || texture_upload_capacity < needed) {
        // The previous upload was waited for, so the old staging buffer is idle.
        texture_upload_buffer.reset();
        texture_upload_capacity = 0;
        facet::RenderBufferDesc staging;
        staging.size = needed * 3 / 2;
        staging.heapType = facet::RenderHeapType::UPLOAD;
        texture_upload_buffer = device->createBuffer(staging);
        if (texture_upload_buffer == nullptr || !texture_upload_buffer->isValid()) {
            texture_upload_buffer.reset();
            return false;
        }
        texture_upload_capacity = staging.size;
    }
    auto* staged = static_cast<std::uint8_t*>(texture_upload_buffer->map());
    if (staged == nullptr) {
        return false;
    }
    const std::uint64_t packed = std::uint64_t(width) * 4;
    // The two match only when the width is a multiple of 64; otherwise each row starts at its own
    // pitch and the padding bytes are left unwritten.
    if (pitch == packed) {
        std::memcpy(staged, pixels, packed * height);
    } else {
        for (std::uint32_t row = 0; row < height; row++) {
            std::memcpy(staged + row * pitch, pixels + row * packed, packed);
        }
    }
    texture_upload_buffer->unmap();

    copy_command_list->begin();
    facet::RenderTextureBarrier barrier{texture.get(), facet::RenderTextureLayout::COPY_DEST};
    copy_command_list->barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &barrier, 1);
    // The footprint takes its row length in texels, hence pitch / 4: 512 bytes are 128 texels.
    copy_command_list->copyTextureRegion(facet::RenderTextureCopyLocation::Subresource(texture.get()),
                                         facet::RenderTextureCopyLocation::PlacedFootprint(
                                             texture_upload_buffer.get(), facet::RenderFormat::R8G8B8A8_UNORM, width,
                                             height, 1, static_cast<std::uint32_t>(pitch / 4), 0));
    copy_command_list->end();
    if (!submit_copy_list_and_wait()) {
        return false; // the copy never ran (reported by the back end): the texture holds nothing
    }

    insert_texture(handle, std::move(texture));
    return true;
}

// A failed upload leaves no entry in the map, so the next call tries again.
void RmlRenderInterface_Prism_impl::ensure_reserved_texture(trellis::TextureHandle handle) {
    if (textures.count(handle) != 0) {
        return;
    }
    const std::uint32_t pixel = handle == WhiteTexture ? 0xFFFFFFFFu : 0u;
    std::uint8_t bytes[4];
    std::memcpy(bytes, &pixel, sizeof(bytes));
    upload_pixels(handle, bytes, 1, 1);
}

bool RmlRenderInterface_Prism_impl::GenerateTexture(trellis::TextureHandle& texture_handle, const std::uint8_t* source,
                                                    const trellis::Vector2i& source_dimensions) {
    if (source_dimensions.x <= 0 || source_dimensions.y <= 0 || source == nullptr) {
        // Missing or empty pixels count as success and draw with the white texture.
        texture_handle = WhiteTexture;
        return true;
    }
    texture_handle = next_texture_handle++;
    // If the upload fails, the caller's handle is set but has no map entry; ReleaseTexture ignores
    // such handles.
    return upload_pixels(texture_handle, source, static_cast<std::uint32_t>(source_dimensions.x),
                         static_cast<std::uint32_t>(source_dimensions.y));
}

bool RmlRenderInterface_Prism_impl::LoadTexture(trellis::TextureHandle& texture_handle,
                                                trellis::Vector2i& texture_dimensions, const std::string& source) {
    // The newest image under a name wins, so a re-registered image shows once its texture is released.
    ImageFromBytes queued;
    while (image_queue.try_dequeue(queued)) {
        // The key is copied first because the move on the next line takes source along with the
        // rest.
        std::string name = queued.source;
        images.insert_or_assign(std::move(name), std::move(queued));
    }

    auto found = images.find(source);
    if (found == images.end()) {
        // An unknown name is not an error: it shows as one transparent pixel.
        texture_handle = TransparentTexture;
        texture_dimensions = {1, 1};
        return true;
    }
    const ImageFromBytes& image = found->second;

    // Kind 1 is raw four-byte pixels without row padding: 2 by 3 needs 24 bytes, and extra bytes
    // are ignored.
    if (image.kind == 1) {
        const std::uint64_t needed = std::uint64_t(image.width) * image.height * 4;
        if (image.width == 0 || image.height == 0 || image.bytes.size() < needed) {
            return false;
        }
        trellis::TextureHandle handle = next_texture_handle++;
        if (!upload_pixels(handle, reinterpret_cast<const std::uint8_t*>(image.bytes.data()), image.width,
                           image.height)) {
            return false;
        }
        texture_handle = handle;
        texture_dimensions = {static_cast<int>(image.width), static_cast<int>(image.height)};
        return true;
    }

    // Filled by the decoder and held out here, since the recorded copy may read it until the wait
    // below is over.
    std::unique_ptr<facet::RenderBuffer> staging;
    std::optional<DecodedImage> decoded;
    // The decoder gets its own copy: a later registration may replace the map's bytes.
    const std::vector<char> bytes = image.bytes;
    copy_command_list->begin();
    if (options.decoder) {
        decoded = options.decoder(device, copy_command_list.get(), reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size(), staging);
    }
    copy_command_list->end();
    const bool copied = submit_copy_list_and_wait();
    staging.reset();

    if (!copied || !decoded || decoded->texture == nullptr || !decoded->texture->isValid()) {
        return false;
    }
    texture_handle = next_texture_handle++;
    texture_dimensions = {static_cast<int>(decoded->width), static_cast<int>(decoded->height)};
    insert_texture(texture_handle, std::move(decoded->texture));
    return true;
}

void RmlRenderInterface_Prism_impl::ReleaseTexture(trellis::TextureHandle texture_handle) {
    // Handles up to TransparentTexture stay: LoadTexture may give that one to several callers, and
    // a release by one must not take it from the rest.
    if (texture_handle <= TransparentTexture) {
        return;
    }
    auto found = textures.find(texture_handle);
    if (found == textures.end()) {
        return;
    }
    // The frames recorded so far may still sample it.
    retire(std::move(found->second.set));
    retire(std::move(found->second.texture));
    textures.erase(found);
}

// Touches the queue alone; the image becomes visible when LoadTexture next drains it, and as kind
// 0 it goes to the decoder.
void RmlRenderInterface_Prism_impl::queue_image_from_bytes(const std::string& source, const std::vector<char>& bytes) {
    ImageFromBytes image;
    image.kind = 0;
    image.source = source;
    image.bytes = bytes;
    image_queue.enqueue(std::move(image));
}

} // namespace quorixui
