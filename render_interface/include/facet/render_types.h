// The enumerations, bit sets and description records that every render object call takes.
// Records are plain values; a zero-filled record means unknown enums, null pointers, zero counts.
//
// Sections: enumerations; bit sets; resource records; descriptor and layout records; shader and
// pipeline records; recording records; framebuffer and swap-chain records; ray-tracing records;
// capabilities and description.
#pragma once

#include "facet/render_format.h"
#include "facet/render_window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace facet {

// The records below hold these classes only through raw pointers, so declarations are enough here.
// Nothing in a record keeps the object it points to alive; the caller does.
class RenderBuffer;
class RenderTexture;
class RenderTextureView;
class RenderSampler;
class RenderShader;
class RenderPipelineLayout;

// ---- Enumerations -------------------------------------------------------------------------

enum class RenderHeapType : std::uint32_t { UNKNOWN = 0, DEFAULT, UPLOAD, READBACK, GPU_UPLOAD };
enum class RenderTextureDimension : std::uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D };
// TEXTURE_CUBE exists for views but not for textures: a cube is created as a 2D texture with the
// CUBE flag and six layers per cube, and the view then reads those layers as faces.
enum class RenderTextureViewDimension : std::uint32_t { UNKNOWN = 0, TEXTURE_1D, TEXTURE_2D, TEXTURE_3D, TEXTURE_CUBE };
enum class RenderTextureArrangement : std::uint32_t { UNKNOWN = 0, ROW_MAJOR };
// Zero is IDENTITY here, not an unknown value, so a zero-filled mapping leaves its channels in
// place. ZERO is a different thing: it makes the channel read as constant 0.
enum class RenderSwizzle : std::uint8_t { IDENTITY = 0, ZERO, ONE, R, G, B, A };
enum class RenderFilter : std::uint32_t { UNKNOWN = 0, NEAREST, LINEAR };
enum class RenderMipmapMode : std::uint32_t { UNKNOWN = 0, NEAREST, LINEAR };
enum class RenderTextureAddressMode : std::uint32_t { UNKNOWN = 0, WRAP, MIRROR, CLAMP, BORDER, MIRROR_ONCE };
enum class RenderBorderColor : std::uint32_t { UNKNOWN = 0, TRANSPARENT_BLACK, OPAQUE_BLACK, OPAQUE_WHITE };
// The test reads "incoming value FUNCTION stored value". The numbering starts one higher than
// Vulkan's VkCompareOp (LESS is 2 here, 1 there), so converting to Vulkan takes a translation, not
// a cast.
enum class RenderComparisonFunction : std::uint32_t {
    UNKNOWN = 0,
    NEVER,
    LESS,
    EQUAL,
    LESS_EQUAL,
    GREATER,
    NOT_EQUAL,
    GREATER_EQUAL,
    ALWAYS
};
enum class RenderShaderFormat : std::uint32_t { UNKNOWN = 0, DXIL, SPIRV };
enum class RenderDescriptorRangeType : std::uint32_t {
    UNKNOWN = 0,
    CONSTANT_BUFFER,
    FORMATTED_BUFFER,
    READ_WRITE_FORMATTED_BUFFER,
    TEXTURE,
    READ_WRITE_TEXTURE,
    SAMPLER,
    STRUCTURED_BUFFER,
    READ_WRITE_STRUCTURED_BUFFER,
    BYTE_ADDRESS_BUFFER,
    READ_WRITE_BYTE_ADDRESS_BUFFER,
    ACCELERATION_STRUCTURE
};
enum class RenderInputSlotClassification : std::uint32_t { UNKNOWN = 0, PER_VERTEX_DATA, PER_INSTANCE_DATA };
enum class RenderBlend : std::uint32_t {
    UNKNOWN = 0,
    ZERO,
    ONE,
    SRC_COLOR,
    INV_SRC_COLOR,
    SRC_ALPHA,
    INV_SRC_ALPHA,
    DEST_ALPHA,
    INV_DEST_ALPHA,
    DEST_COLOR,
    INV_DEST_COLOR,
    SRC_ALPHA_SAT,
    BLEND_FACTOR,
    INV_BLEND_FACTOR,
    SRC1_COLOR,
    INV_SRC1_COLOR,
    SRC1_ALPHA,
    INV_SRC1_ALPHA
};
// SUBTRACT is source minus destination and REV_SUBTRACT the reverse. MIN and MAX compare the raw
// values and ignore the blend factors.
enum class RenderBlendOperation : std::uint32_t { UNKNOWN = 0, ADD, SUBTRACT, REV_SUBTRACT, MIN, MAX };
// REVERSE inverts the destination and INVERTED the source. With source 1100 and destination 1010,
// AND_REVERSE gives 0100, AND_INVERTED 0010, OR_REVERSE 1101, OR_INVERTED 1011 and EQUIV 1001.
enum class RenderLogicOperation : std::uint32_t {
    UNKNOWN = 0,
    CLEAR,
    SET,
    COPY,
    COPY_INVERTED,
    NOOP,
    INVERT,
    AND,
    NAND,
    OR,
    NOR,
    XOR,
    EQUIV,
    AND_REVERSE,
    AND_INVERTED,
    OR_REVERSE,
    OR_INVERTED
};
// With 8-bit stencil, incrementing 255 stays at 255 for the CLAMP form and becomes 0 for the WRAP
// form; decrementing 0 likewise stays 0 or becomes 255.
enum class RenderStencilOp : std::uint32_t {
    UNKNOWN = 0,
    KEEP,
    ZERO,
    REPLACE,
    INCREMENT_AND_CLAMP,
    DECREMENT_AND_CLAMP,
    INVERT,
    INCREMENT_AND_WRAP,
    DECREMENT_AND_WRAP
};
// TRIANGLE_FAN needs the triangleFan capability.
enum class RenderPrimitiveTopology : std::uint32_t {
    UNKNOWN = 0,
    POINT_LIST,
    LINE_LIST,
    LINE_STRIP,
    TRIANGLE_LIST,
    TRIANGLE_STRIP,
    TRIANGLE_FAN
};
enum class RenderCullMode : std::uint32_t { UNKNOWN = 0, NONE, FRONT, BACK };
// Every value but COUNTER_CLOCKWISE means clockwise.
enum class RenderFrontFace : std::uint32_t { UNKNOWN = 0, CLOCKWISE, COUNTER_CLOCKWISE };
// These are exclusive states, not bits: a texture barrier names the one layout the texture is to
// be in afterwards.
enum class RenderTextureLayout : std::uint32_t {
    UNKNOWN = 0,
    GENERAL,
    SHADER_READ,
    COLOR_WRITE,
    DEPTH_WRITE,
    DEPTH_READ,
    COPY_SOURCE,
    COPY_DEST,
    RESOLVE_SOURCE,
    RESOLVE_DEST,
    PRESENT
};
enum class RenderCommandListType : std::uint32_t { UNKNOWN = 0, DIRECT, COMPUTE, COPY };
enum class RenderTextureCopyType : std::uint32_t { UNKNOWN = 0, SUBRESOURCE, PLACED_FOOTPRINT };
// There is no UNKNOWN here, so a zero-initialised mode is already a real choice, MIN.
enum class RenderResolveMode : std::uint32_t { MIN = 0, MAX, AVERAGE };
enum class RenderRootDescriptorType : std::uint32_t { UNKNOWN = 0, CONSTANT_BUFFER, SHADER_RESOURCE, UNORDERED_ACCESS };
enum class RenderRaytracingPipelineLibrarySymbolType : std::uint32_t {
    UNKNOWN = 0,
    RAYGEN,
    MISS,
    CLOSEST_HIT,
    ANY_HIT,
    INTERSECTION,
    CALLABLE
};
// A bottom-level structure holds geometry; a top-level one holds placed instances that refer to
// bottom-level structures, so the bottom level has to be built first.
enum class RenderAccelerationStructureType : std::uint32_t { UNKNOWN = 0, TOP_LEVEL, BOTTOM_LEVEL };
enum class RenderDeviceType : std::uint32_t { UNKNOWN = 0, INTEGRATED, DISCRETE, VIRTUAL, CPU };

// ---- Bit sets (combined as std::uint32_t) -------------------------------------------------

namespace RenderBufferFlag {
// An unscoped enum inside a namespace keeps the names qualified while still letting values combine
// without casts: VERTEX | INDEX is 0x3 and goes straight into a std::uint32_t field.
enum : std::uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    INDEX = 0x2,
    STORAGE = 0x4,
    CONSTANT = 0x8,
    FORMATTED = 0x10,
    ACCELERATION_STRUCTURE = 0x20,
    ACCELERATION_STRUCTURE_INPUT = 0x40,
    ACCELERATION_STRUCTURE_SCRATCH = 0x80,
    SHADER_BINDING_TABLE = 0x100,
    UNORDERED_ACCESS = 0x200
};
}
namespace RenderTextureFlag {
// Bits are numbered separately from RenderBufferFlag, and both travel as std::uint32_t, so the
// compiler does not catch a mix-up: UNORDERED_ACCESS is 0x8 here but 0x200 for buffers.
enum : std::uint32_t {
    NONE = 0,
    RENDER_TARGET = 0x1,
    DEPTH_TARGET = 0x2,
    STORAGE = 0x4,
    UNORDERED_ACCESS = 0x8,
    CUBE = 0x10
};
}
namespace RenderShaderStageFlag {
enum : std::uint32_t {
    NONE = 0,
    VERTEX = 0x1,
    GEOMETRY = 0x2,
    PIXEL = 0x4,
    COMPUTE = 0x8,
    RAYGEN = 0x10,
    ANY_HIT = 0x20,
    CLOSEST_HIT = 0x40,
    MISS = 0x80,
    CALLABLE = 0x200
};
}
namespace RenderBarrierStage {
enum : std::uint32_t { NONE = 0, GRAPHICS = 0x1, COMPUTE = 0x2, COPY = 0x4 };
}
namespace RenderBufferAccess {
enum : std::uint32_t { NONE = 0, READ = 0x1, WRITE = 0x2 };
}
namespace RenderSampleCount {
// Each bit has the value of the sample count it stands for, so a count can be tested against a
// mask directly: a mask of 0x5 contains 1 and 4, and mask & 2 is zero.
enum : std::uint32_t {
    COUNT_1 = 0x1,
    COUNT_2 = 0x2,
    COUNT_4 = 0x4,
    COUNT_8 = 0x8,
    COUNT_16 = 0x10,
    COUNT_32 = 0x20,
    COUNT_64 = 0x40
};
}
namespace RenderColorWriteEnable {
// The 8-bit base matches renderTargetWriteMask. Combining values with | promotes to int, so
// storing the result back in a std::uint8_t is a narrowing conversion.
enum : std::uint8_t { NONE = 0, RED = 0x1, GREEN = 0x2, BLUE = 0x4, ALPHA = 0x8, ALL = 0xF };
}

// ---- Resource records ---------------------------------------------------------------------

struct RenderBufferDesc {
    std::uint64_t size = 0;
    // Chooses who can reach the memory: DEFAULT is for the GPU, UPLOAD for CPU writes, READBACK
    // for CPU reads, and GPU_UPLOAD for GPU-local memory that the CPU can write directly.
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    std::uint32_t flags = 0; // RenderBufferFlag bits
    bool committed = false;  // an allocation of its own instead of a place in a shared block
};

// Offsets are in sixteenths, so -8 is half a pixel left or up of the centre and 4 is a quarter
// pixel right or down. The range is lopsided because +8 would already belong to the next pixel.
struct RenderMultisamplingLocation {
    std::int8_t x = 0; // sixteenths of a pixel from the centre, -8 .. 7
    std::int8_t y = 0;
};

// A default record means ordinary single sampling. The array has room for 16 locations, so custom
// locations cannot describe the 32 and 64 sample counts.
struct RenderMultisampling {
    std::uint32_t sampleCount = 1;
    RenderMultisamplingLocation sampleLocations[16] = {};
    bool sampleLocationsEnabled = false;
};

struct RenderColor {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};

struct RenderClearValue {
    RenderFormat format = RenderFormat::UNKNOWN;
    // The format tells which member is meant. Both share storage, with depth lying over color.r,
    // so setting depth after a colour destroys the red value.
    union {
        RenderColor color;
        struct {
            float depth;
            std::uint8_t stencil;
        };
    };
    // Needed because RenderColor has default member initialisers: without a constructor that picks
    // a union member, the default constructor would be deleted. It starts with the colour active
    // and all zero.
    RenderClearValue() : color() {}
};

struct RenderTextureDesc {
    RenderTextureDimension dimension = RenderTextureDimension::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    // The upper bound is the full chain down to 1 texel: a 256 x 256 texture can have 9 levels
    // (256, 128, ... 1).
    std::uint32_t mipLevels = 0; // at least 1
    std::uint32_t arraySize = 0; // at least 1; 6 x cubes for cube textures
    RenderMultisampling multisampling;
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureArrangement textureArrangement = RenderTextureArrangement::UNKNOWN;
    // Borrowed pointer, so the clear value must live until the create call returns. Direct3D 12
    // clears fastest when the later clear uses this same value.
    const RenderClearValue* optimizedClearValue = nullptr; // ignored on Vulkan
    std::uint32_t flags = 0;                               // RenderTextureFlag bits
    bool committed = false;
};

// Each field says what the shader sees in that channel. To show a one-channel texture as opaque
// grey, set r, g and b to R and a to ONE.
struct RenderComponentMapping {
    RenderSwizzle r = RenderSwizzle::IDENTITY;
    RenderSwizzle g = RenderSwizzle::IDENTITY;
    RenderSwizzle b = RenderSwizzle::IDENTITY;
    RenderSwizzle a = RenderSwizzle::IDENTITY;
};

struct RenderTextureViewDesc {
    RenderFormat format = RenderFormat::UNKNOWN;
    RenderTextureViewDimension dimension = RenderTextureViewDimension::UNKNOWN;
    // With 10 mips in the texture and mipSlice 3, a request for all mips yields the 7 from level 3
    // to level 9.
    std::uint32_t mipLevels = 0; // clamped to the mips from mipSlice on; 0xFFFFFFFF = all
    std::uint32_t mipSlice = 0;
    std::uint32_t arraySize = 0; // clamped to the layers from arrayIndex on; 0xFFFFFFFF = all
    // Counted in layers, not cubes: the second cube of a cube array starts at arrayIndex 6 and
    // takes an arraySize of 6.
    std::uint32_t arrayIndex = 0;
    RenderComponentMapping componentMapping;
};

struct RenderBufferStructuredView {
    // The stride is in bytes but firstElement counts structures: stride 32 with firstElement 4
    // starts the view at byte 128.
    std::uint32_t structureByteStride = 0;
    std::uint32_t firstElement = 0;
};

struct RenderRange {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

struct RenderBufferReference {
    const RenderBuffer* ref = nullptr;
    std::uint64_t offset = 0;
};

struct RenderSamplerDesc {
    RenderFilter minFilter = RenderFilter::UNKNOWN;
    RenderFilter magFilter = RenderFilter::UNKNOWN;
    RenderMipmapMode mipmapMode = RenderMipmapMode::UNKNOWN;
    RenderTextureAddressMode addressU = RenderTextureAddressMode::UNKNOWN;
    RenderTextureAddressMode addressV = RenderTextureAddressMode::UNKNOWN;
    RenderTextureAddressMode addressW = RenderTextureAddressMode::UNKNOWN;
    // The bias is added to the computed level of detail before the clamp to minLOD and maxLOD.
    float mipLODBias = 0.0f;
    std::uint32_t maxAnisotropy = 0;
    bool anisotropyEnabled = false;
    RenderComparisonFunction comparisonFunc = RenderComparisonFunction::UNKNOWN;
    // A comparison sampler returns the result of testing a reference against the texels, as shadow
    // maps need, instead of the texels themselves.
    bool comparisonEnabled = false;
    RenderBorderColor borderColor = RenderBorderColor::UNKNOWN;
    float minLOD = 0.0f;
    // Left at 0 together with minLOD, this clamps sampling to the most detailed mip. Raise it to
    // at least the last mip level for the whole chain to be used.
    float maxLOD = 0.0f;
    std::uint32_t shaderVisibility = 0; // Direct3D 12 static-sampler visibility; ignored on Vulkan
};

struct RenderPoolDesc {
    RenderHeapType heapType = RenderHeapType::UNKNOWN;
    // When maxBlockCount is not 0 it has to be at least this value, or the two bounds contradict
    // each other.
    std::uint32_t minBlockCount = 0;
    std::uint32_t maxBlockCount = 0; // 0 = no bound
    bool useLinearAlgorithm = false;
    bool allowOnlyBuffers = false; // Direct3D 12 only
};

// The structure lives inside an existing buffer, taking size bytes from buffer.offset. The build
// info's accelerationStructureSize tells how large that must be.
struct RenderAccelerationStructureDesc {
    RenderAccelerationStructureType type = RenderAccelerationStructureType::UNKNOWN;
    RenderBufferReference buffer;
    std::uint64_t size = 0;
};

// ---- Descriptor and layout records ---------------------------------------------------------

struct RenderDescriptorRange {
    RenderDescriptorRangeType type = RenderDescriptorRangeType::UNKNOWN;
    std::uint32_t count = 0;
    std::uint32_t binding = 0;
    // Points to an array of sampler pointers, not to one sampler. Immutable samplers become part
    // of the layout, so they are not written into sets later.
    const RenderSampler* const* immutableSampler = nullptr; // `count` samplers for SAMPLER ranges, or null
};

// Descriptors are addressed by one flat index over the ranges in order.
struct RenderDescriptorSetDesc {
    // With ranges of count 2, 3 and 1, the second range starts at flat index 2 and the third is
    // index 5. The binding numbers play no part in this, so reordering the ranges changes the
    // indices callers use.
    const RenderDescriptorRange* descriptorRanges = nullptr;
    std::uint32_t descriptorRangesCount = 0;
    // Only the last range can be boundless, because the flat index of a range after it would
    // depend on its variable size.
    bool lastRangeIsBoundless = false;
    std::uint32_t boundlessRangeSize = 0; // on Vulkan 0 counts as 1
};

// Offset and size are in bytes and must be multiples of 4: offset 16 with size 16 covers bytes 16
// to 31. Vulkan push constants have no set or binding; a Direct3D 12 root constant needs both, as
// register space and register.
struct RenderPushConstantRange {
    std::uint32_t binding = 0;
    std::uint32_t set = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    std::uint32_t stageFlags = 0; // RenderShaderStageFlag bits
};

// The type picks the register class: register 3 in space 1 is b3 for CONSTANT_BUFFER, t3 for
// SHADER_RESOURCE and u3 for UNORDERED_ACCESS, each in space1.
struct RenderRootDescriptorDesc {
    std::uint32_t shaderRegister = 0;
    std::uint32_t registerSpace = 0;
    RenderRootDescriptorType type = RenderRootDescriptorType::UNKNOWN;
};

struct RenderPipelineLayoutDesc {
    const RenderPushConstantRange* pushConstantRanges = nullptr;
    std::uint32_t pushConstantRangesCount = 0;
    const RenderDescriptorSetDesc* descriptorSetDescs = nullptr;
    std::uint32_t descriptorSetDescsCount = 0;
    const RenderRootDescriptorDesc* rootDescriptorDescs = nullptr; // Direct3D 12 only
    std::uint32_t rootDescriptorDescsCount = 0;
    // A local root signature takes its arguments from shader-table records, not from the command
    // list.
    bool isLocal = false;          // Direct3D 12 only
    // Direct3D 12 rejects a pipeline with vertex input elements unless its root signature allows
    // an input layout.
    bool allowInputLayout = false; // Direct3D 12 only
};

// ---- Shader and pipeline records -----------------------------------------------------------

struct RenderSpecConstant {
    std::uint32_t index = 0;
    // Raw 32 bits whatever the constant's type in the shader: a float of 1.0 has to be passed as
    // its bit pattern 0x3F800000.
    std::uint32_t value = 0;
};

struct RenderComputePipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* computeShader = nullptr;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
    // Thread-group size the shader declares; used by back ends that need it outside the code.
    std::uint32_t threadGroupSizeX = 0;
    std::uint32_t threadGroupSizeY = 0;
    std::uint32_t threadGroupSizeZ = 0;
};

// RenderInputElement::slotIndex refers to this index. The stride is the number of bytes between
// two vertices, or between two instances for PER_INSTANCE_DATA.
struct RenderInputSlot {
    std::uint32_t index = 0;
    std::uint32_t stride = 0;
    RenderInputSlotClassification classification = RenderInputSlotClassification::UNKNOWN;
};

struct RenderInputElement {
    // Direct3D 12 matches shader inputs by semantic name and index, Vulkan by location, so
    // portable code fills in both.
    const char* semanticName = nullptr;
    std::uint32_t semanticIndex = 0;
    std::uint32_t location = 0;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t slotIndex = 0;
    // Bytes from the start of one vertex in the slot. A float3 position at 0, a float3 normal at
    // 12 and a float2 coordinate at 24 give a slot stride of 32.
    std::uint32_t alignedByteOffset = 0;
};

// The result is source x srcBlend, blendOp, destination x dstBlend. With SRC_ALPHA, INV_SRC_ALPHA,
// ADD and source alpha 0.25, source 0.8 over destination 0.4 gives 0.2 + 0.3 = 0.5. Alpha has its
// own factors and operation.
struct RenderBlendDesc {
    bool blendEnabled = false;
    RenderBlend srcBlend = RenderBlend::UNKNOWN;
    RenderBlend dstBlend = RenderBlend::UNKNOWN;
    RenderBlendOperation blendOp = RenderBlendOperation::UNKNOWN;
    RenderBlend srcBlendAlpha = RenderBlend::UNKNOWN;
    RenderBlend dstBlendAlpha = RenderBlend::UNKNOWN;
    RenderBlendOperation blendOpAlpha = RenderBlendOperation::UNKNOWN;
    // The default of 0 writes no channel, so it has to be set, usually to ALL, even when blending
    // is off.
    std::uint8_t renderTargetWriteMask = 0; // RenderColorWriteEnable bits
};

// failOp applies when the stencil test fails, depthFailOp when stencil passes but depth fails, and
// passOp when both pass.
struct RenderStencilOpDesc {
    RenderStencilOp passOp = RenderStencilOp::UNKNOWN;
    RenderStencilOp failOp = RenderStencilOp::UNKNOWN;
    RenderStencilOp depthFailOp = RenderStencilOp::UNKNOWN;
    RenderComparisonFunction compareFunction = RenderComparisonFunction::UNKNOWN;
};

struct RenderGraphicsPipelineDesc {
    const RenderPipelineLayout* pipelineLayout = nullptr;
    const RenderShader* vertexShader = nullptr;
    const RenderShader* geometryShader = nullptr;
    const RenderShader* pixelShader = nullptr;
    RenderComparisonFunction depthFunction = RenderComparisonFunction::UNKNOWN;
    bool depthClipEnabled = false; // false clamps depth instead of clipping
    // A constant offset in units of the depth format's resolution; slopeScaledDepthBias adds an
    // amount that grows with the triangle's depth slope, and depthBiasClamp limits the sum when it
    // is not 0.
    std::int32_t depthBias = 0;
    float depthBiasClamp = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    bool dynamicDepthBiasEnabled = false;
    bool depthEnabled = false;
    bool depthWriteEnabled = false;
    bool stencilEnabled = false;
    // The mask is applied to both the reference and the stored value. At 0 both sides become 0, so
    // EQUAL always passes and LESS never does. A write mask of 0 leaves the stencil unchanged.
    std::uint32_t stencilReadMask = 0;
    std::uint32_t stencilWriteMask = 0;
    std::uint32_t stencilReference = 0;
    RenderStencilOpDesc stencilFrontFace;
    RenderStencilOpDesc stencilBackFace;
    RenderMultisampling multisampling;
    // Turns the pixel shader's alpha into a sample coverage mask, so it gives graded edges only
    // with more than one sample.
    bool alphaToCoverageEnabled = false;
    RenderPrimitiveTopology primitiveTopology = RenderPrimitiveTopology::UNKNOWN;
    RenderCullMode cullMode = RenderCullMode::UNKNOWN;
    RenderFrontFace frontFace = RenderFrontFace::UNKNOWN;
    // Formats, depth format and sample count have to agree with the attachments the pipeline draws
    // into.
    RenderFormat renderTargetFormat[8] = {};
    RenderBlendDesc renderTargetBlend[8] = {};
    std::uint32_t renderTargetCount = 0; // 0 .. 8
    // A logic operation works on the bits of the stored colour and takes the place of blending
    // rather than adding to it.
    bool logicOpEnabled = false;
    RenderLogicOperation logicOp = RenderLogicOperation::UNKNOWN;
    RenderFormat depthTargetFormat = RenderFormat::UNKNOWN;
    const RenderInputSlot* inputSlots = nullptr;
    std::uint32_t inputSlotsCount = 0;
    const RenderInputElement* inputElements = nullptr;
    std::uint32_t inputElementsCount = 0;
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

// Exporting under another name lets two libraries that both call their entry point "main" sit in
// one pipeline without a clash. Specialisation constants belong to the symbol, so one entry point
// can be exported in several variants.
struct RenderRaytracingPipelineLibrarySymbol {
    const char* importName = nullptr;
    RenderRaytracingPipelineLibrarySymbolType type = RenderRaytracingPipelineLibrarySymbolType::UNKNOWN;
    const char* exportName = nullptr; // null: importName names the program
    const RenderSpecConstant* specConstants = nullptr;
    std::uint32_t specConstantsCount = 0;
};

struct RenderRaytracingPipelineLibrary {
    const RenderShader* shader = nullptr;
    const RenderRaytracingPipelineLibrarySymbol* symbols = nullptr;
    std::uint32_t symbolsCount = 0;
};

// The parts are named by the symbols exported from the libraries. A part may be missing: triangle
// geometry needs no intersection shader, and a group without any-hit accepts its candidates
// directly.
struct RenderRaytracingPipelineHitGroup {
    const char* hitGroupName = nullptr;
    const char* closestHitName = nullptr;
    const char* anyHitName = nullptr;
    const char* intersectionName = nullptr;
};

struct RenderRaytracingPipelineDesc {
    const RenderRaytracingPipelineLibrary* libraries = nullptr;
    std::uint32_t librariesCount = 0;
    const RenderRaytracingPipelineHitGroup* hitGroups = nullptr;
    std::uint32_t hitGroupsCount = 0;
    const RenderPipelineLayout* pipelineLayout = nullptr;
    // In bytes, and at least as large as the largest payload any shader in the pipeline passes.
    std::uint32_t maxPayloadSize = 0;
    // In bytes; the built-in triangle attributes are two floats, so triangles need 8.
    std::uint32_t maxAttributeSize = 0;
    // A depth of 1 lets ray generation trace but not the hit or miss shaders it reaches; a
    // closest-hit shader that traces one shadow ray needs 2.
    std::uint32_t maxRecursionDepth = 0;
    bool stateUpdateEnabled = false;
};

struct RenderPipelineProgram {
    std::uint32_t programIndex = 0;
};

// ---- Recording records ---------------------------------------------------------------------

struct RenderBufferBarrier {
    RenderBuffer* buffer = nullptr;
    std::uint32_t accessBits = 0; // RenderBufferAccess bits; Direct3D 12 only
};

// Carries only the layout to move to. The current layout is not part of the record, so it has to
// be known elsewhere.
struct RenderTextureBarrier {
    RenderTexture* texture = nullptr;
    RenderTextureLayout layout = RenderTextureLayout::UNKNOWN;
};

struct RenderTexturePlacedFootprint {
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t depth = 0;
    // May exceed width to satisfy row alignment. Direct3D 12 wants row pitches in multiples of 256
    // bytes: 100 texels of 4 bytes are 400 bytes, rounded up to 512, so rowWidth is 128.
    std::uint32_t rowWidth = 0; // row pitch in texels
    std::uint64_t offset = 0;   // bytes into the buffer
};

struct RenderTextureCopyLocation {
    const RenderTexture* texture = nullptr; // for SUBRESOURCE
    const RenderBuffer* buffer = nullptr;   // for PLACED_FOOTPRINT
    RenderTextureCopyType type = RenderTextureCopyType::UNKNOWN;
    // The type field says which member is valid. They overlap, so the footprint must not be read
    // for SUBRESOURCE or the other way round; the two factories below set type, pointer and member
    // together.
    union {
        RenderTexturePlacedFootprint placedFootprint;
        struct {
            std::uint32_t index; // mip level
            std::uint32_t arrayIndex;
        } subresource;
    };
    // Required because the footprint has default member initialisers, which would otherwise delete
    // the default constructor. The type stays UNKNOWN until a factory or the caller sets it.
    RenderTextureCopyLocation() : placedFootprint() {}

    // Leaves the buffer pointer null. The defaults select the top mip of the first layer.
    static RenderTextureCopyLocation Subresource(const RenderTexture* texture, std::uint32_t mip = 0,
                                                 std::uint32_t layer = 0) {
        RenderTextureCopyLocation loc;
        loc.texture = texture;
        loc.type = RenderTextureCopyType::SUBRESOURCE;
        loc.subresource.index = mip;
        loc.subresource.arrayIndex = layer;
        return loc;
    }
    static RenderTextureCopyLocation PlacedFootprint(const RenderBuffer* buffer, RenderFormat format,
                                                     std::uint32_t width, std::uint32_t height, std::uint32_t depth,
                                                     std::uint32_t rowWidth, std::uint64_t offset = 0) {
        RenderTextureCopyLocation loc;
        loc.buffer = buffer;
        loc.type = RenderTextureCopyType::PLACED_FOOTPRINT;
        // Filled by position, so this order must follow the field order of
        // RenderTexturePlacedFootprint. Four neighbours are all std::uint32_t, and swapping two of
        // them there would still compile here.
        loc.placedFootprint = {format, width, height, depth, rowWidth, offset};
        return loc;
    }
};

// A default box is empty. A 2D region still needs a depth of one: 64 x 64 texels starting at x =
// 16 are left 16, top 0, front 0, right 80, bottom 64, back 1.
struct RenderBox {
    std::uint32_t left = 0, top = 0, front = 0, right = 0, bottom = 0, back = 0; // right/bottom/back exclusive
};

struct RenderRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0; // right/bottom exclusive
};

struct RenderViewport {
    // maxDepth is the one field that does not default to 0, so a viewport given only a position
    // and size covers the full 0 to 1 depth range.
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f, minDepth = 0.0f, maxDepth = 1.0f;
};

struct RenderIndexBufferView {
    RenderBufferReference buffer;
    // In bytes, not indices: 36 indices of R16_UINT are 72.
    std::uint32_t size = 0;
    RenderFormat format = RenderFormat::UNKNOWN; // R16_UINT, R32_UINT or R8_UINT
};

// There is no stride here; it is stated by the RenderInputSlot.
struct RenderVertexBufferView {
    RenderBufferReference buffer;
    std::uint32_t size = 0;
};

// ---- Framebuffer and swap-chain records ----------------------------------------------------

struct RenderFramebufferDesc {
    const RenderTexture* const* colorAttachments = nullptr;
    const RenderTextureView* const* colorAttachmentViews = nullptr; // may be null; a given entry wins
    std::uint32_t colorAttachmentsCount = 0;
    const RenderTexture* depthAttachment = nullptr;
    const RenderTextureView* depthAttachmentView = nullptr; // wins over depthAttachment
    // Read-only depth can be tested against and sampled by shaders in the same pass, which goes
    // with the DEPTH_READ layout.
    bool depthAttachmentReadOnly = false;
};

struct RenderSwapChainDesc {
    RenderWindow renderWindow;
    RenderFormat format = RenderFormat::UNKNOWN;
    std::uint32_t textureCount = 0;
    bool presentWaitEnabled = false;   // needs the presentWait capability
    std::uint32_t maxFrameLatency = 0; // 0: wait never blocks
};

// ---- Ray-tracing records -------------------------------------------------------------------

struct RenderBottomLevelASMesh {
    RenderBufferReference indexBuffer;
    RenderBufferReference vertexBuffer;
    RenderFormat indexFormat = RenderFormat::UNKNOWN;
    RenderFormat vertexFormat = RenderFormat::UNKNOWN;
    // The mesh is a triangle list, so 36 indices make 12 primitives.
    std::uint32_t indexCount = 0;
    std::uint32_t vertexCount = 0;
    std::uint32_t vertexStride = 0;
    // Opaque geometry skips any-hit shaders, which makes tracing cheaper but rules out alpha
    // testing there.
    bool isOpaque = false;
};

// Links sizing and building: the sizes tell the caller how large the scratch and result buffers
// must be, and the stored records then feed the build itself.
struct RenderBottomLevelASBuildInfo {
    std::uint32_t meshCount = 0;
    std::uint32_t primitiveCount = 0; // sum over meshes
    // Fast build suits structures rebuilt often, fast trace those built once and traced many
    // times. Vulkan does not allow both preferences on one build.
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    // Bytes of temporary memory the GPU needs during the build; builds that may overlap must not
    // share the same scratch range.
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
    std::vector<std::uint8_t> buildData;            // back-end geometry records, one per mesh
    // Meshes of 12 and 20 triangles give the entries 12 and 20, and a primitiveCount of 32.
    std::vector<std::uint32_t> meshPrimitiveCounts; // one per mesh, for the build ranges
};

struct RenderTopLevelASInstance {
    RenderBufferReference bottomLevelAS;
    // The 64-byte instance record keeps 24 bits for this and for the hit-group contribution, and 8
    // bits for the mask, so larger values do not fit.
    std::uint32_t instanceID = 0;
    // A ray sees the instance only if this mask AND the ray's own mask is not zero. The default 0
    // hides it from every ray; 0xFF shows it to each ray with a non-zero mask.
    std::uint32_t instanceMask = 0;
    std::uint32_t instanceContributionToHitGroupIndex = 0;
    std::uint32_t cullDisable = 0;
    // The default is all zeros, not identity. For an unmoved instance set [0][0], [1][1] and
    // [2][2] to 1; the translation goes in the last column, [0][3], [1][3] and [2][3].
    float transform[3][4] = {}; // row-major 3 x 4
};

struct RenderTopLevelASBuildInfo {
    // Three instances take 192 bytes.
    std::vector<std::uint8_t> instancesBufferData; // 64-byte instance records; the caller uploads them
    std::uint32_t instanceCount = 0;
    bool preferFastBuild = false;
    bool preferFastTrace = false;
    std::uint64_t scratchSize = 0;
    std::uint64_t accelerationStructureSize = 0;
};

struct RenderShaderBindingGroup {
    const std::uint32_t* programIndices = nullptr;
    std::uint32_t count = 0;
};

struct RenderShaderBindingGroups {
    RenderShaderBindingGroup rayGen;
    RenderShaderBindingGroup miss;
    RenderShaderBindingGroup hitGroup;
    RenderShaderBindingGroup callable;
};

struct RenderShaderBindingGroupInfo {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint32_t stride = 0;
    std::uint32_t startIndex = 0;
};

struct RenderShaderBindingGroupsInfo {
    RenderShaderBindingGroupInfo rayGen;
    RenderShaderBindingGroupInfo miss;
    RenderShaderBindingGroupInfo hitGroup;
    RenderShaderBindingGroupInfo callable;
};

// The CPU-side bytes of the table together with where its groups lie. The caller copies the bytes
// into a buffer of its own, so group offsets have to be added to wherever they end up.
struct RenderShaderBindingTableInfo {
    std::vector<std::uint8_t> tableBufferData;
    RenderShaderBindingGroupsInfo groups;
};

// ---- Capabilities and description ----------------------------------------------------------

struct RenderInterfaceCapabilities {
    // Shader code has to be supplied in this format, so check it before choosing between DXIL and
    // SPIR-V binaries.
    RenderShaderFormat shaderFormat = RenderShaderFormat::UNKNOWN;
};

// Everything starts as unsupported, so a back end has to switch on what it finds and a field it
// leaves alone reads as missing.
struct RenderDeviceCapabilities {
    bool geometryShader = false;
    bool raytracing = false;
    bool raytracingStateUpdate = false;
    bool sampleLocations = false;
    bool depthBounds = false;
    bool resolveModes = false;
    bool descriptorIndexing = false;
    bool scalarBlockLayout = false;
    bool bufferDeviceAddress = false;
    bool mirrorClampToEdge = false;
    bool presentWait = false;
    bool displayTiming = false;
    std::uint64_t maxTextureSize = 0;
    bool preferHDR = false;
    bool triangleFan = false;
    bool dynamicDepthBias = false;
    // Unified memory: CPU and GPU share the same physical memory, so a staging copy may bring no
    // gain.
    bool uma = false;
    bool gpuUploadHeap = false;
    bool queryPools = false;
};

struct RenderDeviceDescription {
    std::string name = "Unknown";
    RenderDeviceType type = RenderDeviceType::UNKNOWN;
    std::uint32_t vendor = 0;
    std::uint64_t driverVersion = 0;
    std::uint64_t dedicatedVideoMemory = 0;
};

} // namespace facet
