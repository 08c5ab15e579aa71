// The shader library's `textureDecode` record, built from the module embedded in this library.
#include "prism/textures/texture_cache.h"

#include "facet/render_builders.h"

#include "textureDecodeCS.h"

namespace Prism {

// Returns false for a format other than SPIRV, leaving the library untouched, and also when no
// pipeline could be created.
bool setupTextureDecodeShader(ShaderLibrary& library, facet::RenderDevice* device, facet::RenderShaderFormat format) {
    if (format != facet::RenderShaderFormat::SPIRV) {
        return false;
    }
    const CachedTextureDescriptorSet set;
    facet::RenderPipelineLayoutBuilder builder;
    builder.begin();
    builder.addPushConstant(0, 0, sizeof(TextureDecodeCB), facet::RenderShaderStageFlag::COMPUTE);
    builder.addDescriptorSet(set.description());
    builder.end();
    std::unique_ptr<facet::RenderPipelineLayout> layout = builder.create(device);

    std::unique_ptr<facet::RenderShader> shader =
        device->createShader(textureDecodeCS_spirv, sizeof(textureDecodeCS_spirv), "CSMain", format);
    facet::RenderComputePipelineDesc desc;
    desc.pipelineLayout = layout.get();
    desc.computeShader = shader.get();
    desc.threadGroupSizeX = 8;
    desc.threadGroupSizeY = 8;
    desc.threadGroupSizeZ = 1;
    library.textureDecode.pipeline = device->createComputePipeline(desc);
    // The description refers to the layout by raw pointer, so ownership moves into the record
    // after the pipeline has been created. Moving the unique_ptr does not move the layout itself,
    // which lives on beside the pipeline, while the shader object is released when this function
    // returns.
    library.textureDecode.pipelineLayout = std::move(layout);
    return library.textureDecode.pipeline != nullptr;
}

} // namespace Prism
