// Shaders, root signatures (pipeline layouts) and pipeline state objects.
#include "d3d12_objects.h"

#include <algorithm>
#include <cstdio>

namespace facet {

namespace {

// Turns the renderer's neutral descriptions into Direct3D 12 shaders, root signatures and pipeline
// states. A shader copies its bytecode, a layout builds its root signature from the plan that
// planRootSignature fills, and the compute and graphics constructors fetch both through the two
// small helpers here, so shaders and layout must exist first. Enum values from the d3d12 mapping
// functions are cast to the native types, which means their numbers must match the Direct3D
// headers. When a Direct3D create call fails, the COM pointer is set to null instead of an
// exception being thrown, so users of these objects must test it.
D3D12_SHADER_BYTECODE bytecodeOf(const RenderShader* shader) {
    const auto* s = static_cast<const D3D12Shader*>(shader);
    // A null shader and one without bytecode give the same result, a null pointer with length 0,
    // which is how Direct3D marks a stage as absent. Otherwise the struct points into the shader's
    // own storage, so the shader must stay alive until the create call has returned.
    if (s == nullptr || s->bytecode.empty()) {
        return {nullptr, 0};
    }
    return {s->bytecode.data(), s->bytecode.size()};
}

// Gives null both for a missing layout and for one whose CreateRootSignature call failed, so the
// pipeline constructors cover both cases with one null test.
ID3D12RootSignature* rootSignatureOf(const RenderPipelineLayout* layout) {
    const auto* l = static_cast<const D3D12PipelineLayout*>(layout);
    return l != nullptr ? l->rootSignature : nullptr;
}

} // namespace

D3D12Shader::D3D12Shader(D3D12Device* device, const void* data, std::uint64_t size, const char* entryPointName,
                         RenderShaderFormat format)
    : entryPointName(entryPointName != nullptr ? entryPointName : ""), device(device), format(format) {
    // The bytes are copied, so the caller may free its buffer once the constructor returns. Null
    // data or a size of 0 leaves bytecode empty, and bytecodeOf then reports the stage as absent.
    if (data != nullptr && size > 0) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        bytecode.assign(bytes, bytes + size);
    }
}

// ---- Root signatures -----------------------------------------------------------------------------------

D3D12PipelineLayout::D3D12PipelineLayout(D3D12Device* device, const RenderPipelineLayoutDesc& desc) : device(device) {
    // Scratch storage per thread, reused by every layout made on it.
    thread_local d3d12::RootSignaturePlan plan;
    // Clearing these vectors keeps their capacity, so later layouts on the thread seldom allocate.
    // Nothing may hold a pointer into them after the constructor ends, because the next layout
    // overwrites them.
    thread_local std::vector<D3D12_ROOT_PARAMETER> parameters;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> viewRanges;
    thread_local std::vector<D3D12_DESCRIPTOR_RANGE> samplerRanges;
    thread_local std::vector<D3D12_STATIC_SAMPLER_DESC> staticSamplers;

    d3d12::planRootSignature(desc, plan);
    // A null set array counts as zero sets, whatever descriptorSetDescsCount says.
    setCount = desc.descriptorSetDescs != nullptr ? desc.descriptorSetDescsCount : 0;
    // These tables are stored before serialization, so they are filled in even when the root
    // signature cannot be created.
    pushConstantRanges = plan.pushConstantRanges;
    setViewRootIndices = plan.setViewRootIndices;
    setSamplerRootIndices = plan.setSamplerRootIndices;
    rootDescriptorSlots = plan.rootDescriptorSlots;
    rootParameterCount = static_cast<std::uint32_t>(plan.parameters.size());

    auto toRange = [](const d3d12::RootRange& r) {
        D3D12_DESCRIPTOR_RANGE range{};
        // The cast relies on rangeKind using the numbers of D3D12_DESCRIPTOR_RANGE_TYPE: 0 for
        // SRV, 1 for UAV, 2 for CBV and 3 for sampler.
        range.RangeType = static_cast<D3D12_DESCRIPTOR_RANGE_TYPE>(r.rangeKind);
        range.NumDescriptors = r.count;
        range.BaseShaderRegister = r.baseRegister;
        range.RegisterSpace = r.space;
        range.OffsetInDescriptorsFromTableStart = r.offset;
        return range;
    };
    // Both range arrays are complete before any table points into them.
    viewRanges.clear();
    samplerRanges.clear();
    for (const auto& r : plan.viewRanges) {
        viewRanges.push_back(toRange(r));
    }
    for (const auto& r : plan.samplerRanges) {
        samplerRanges.push_back(toRange(r));
    }
    parameters.clear();
    for (const d3d12::RootParameter& p : plan.parameters) {
        D3D12_ROOT_PARAMETER parameter{};
        parameter.ShaderVisibility = D3D12_SHADER_VISIBILITY_ALL;
        parameter.ParameterType = static_cast<D3D12_ROOT_PARAMETER_TYPE>(p.kind);
        switch (p.kind) {
        case d3d12::RootParameterKind::CONSTANTS:
            // The braces follow the field order of D3D12_ROOT_CONSTANTS, whose last field counts
            // 32-bit values and not bytes, so a 16-byte block needs a valueCount of 4.
            parameter.Constants = {p.shaderRegister, p.space, p.valueCount};
            break;
        case d3d12::RootParameterKind::TABLE:
            parameter.DescriptorTable.NumDescriptorRanges = p.rangeCount;
            // firstRange indexes whichever array samplerTable selects: a view table with
            // firstRange 2 and rangeCount 3 covers viewRanges[2] to viewRanges[4]. Samplers have
            // their own array and tables because Direct3D forbids mixing them with views in one
            // table.
            parameter.DescriptorTable.pDescriptorRanges =
                (p.samplerTable ? samplerRanges.data() : viewRanges.data()) + p.firstRange;
            break;
        // What remains are root descriptors, which bind a buffer by its GPU address without a
        // descriptor heap entry, so a register and a space are all they need.
        default: parameter.Descriptor = {p.shaderRegister, p.space}; break;
        }
        parameters.push_back(parameter);
    }
    staticSamplers.clear();
    for (const d3d12::StaticSamplerPlan& s : plan.staticSamplers) {
        const auto* sampler = static_cast<const D3D12Sampler*>(s.sampler);
        D3D12_STATIC_SAMPLER_DESC desc{};
        if (sampler != nullptr) {
            const D3D12_SAMPLER_DESC& d = sampler->samplerDesc;
            desc.Filter = d.Filter;
            desc.AddressU = d.AddressU;
            desc.AddressV = d.AddressV;
            desc.AddressW = d.AddressW;
            desc.MipLODBias = d.MipLODBias;
            desc.MaxAnisotropy = d.MaxAnisotropy;
            desc.ComparisonFunc = d.ComparisonFunc;
            desc.MinLOD = d.MinLOD;
            desc.MaxLOD = d.MaxLOD;
            // A static sampler picks its border colour from a short fixed enum, not from four
            // floats as in D3D12_SAMPLER_DESC. That is why the colour is taken from the sampler's
            // borderColor and not from samplerDesc.
            desc.BorderColor = static_cast<D3D12_STATIC_BORDER_COLOR>(d3d12::staticBorderColor(sampler->borderColor));
            desc.ShaderVisibility =
                static_cast<D3D12_SHADER_VISIBILITY>(d3d12::staticSamplerVisibility(sampler->shaderVisibility));
        } else {
            // Address modes and comparison functions start at 1 in Direct3D, so a zeroed
            // description would be rejected; a slot without a sampler gets legal values instead.
            // The fields left at 0 are valid: point filtering, visibility to all stages, and a LOD
            // range of 0 to 0.
            desc.AddressU = desc.AddressV = desc.AddressW = D3D12_TEXTURE_ADDRESS_MODE_WRAP;
            desc.ComparisonFunc = D3D12_COMPARISON_FUNC_NEVER;
        }
        // Register and space come from the plan and not from the sampler, so one sampler object
        // can fill several slots.
        desc.ShaderRegister = s.shaderRegister;
        desc.RegisterSpace = s.space;
        staticSamplers.push_back(desc);
    }

    D3D12_ROOT_SIGNATURE_DESC rootDesc{};
    rootDesc.NumParameters = static_cast<UINT>(parameters.size());
    rootDesc.pParameters = parameters.data();
    rootDesc.NumStaticSamplers = static_cast<UINT>(staticSamplers.size());
    rootDesc.pStaticSamplers = staticSamplers.data();
    rootDesc.Flags = static_cast<D3D12_ROOT_SIGNATURE_FLAGS>(plan.flags);
    ID3DBlob* blob = nullptr;
    ID3DBlob* error = nullptr;
    // Serializing also validates the description, and on failure the error blob usually holds the
    // reason as text. The constructor then returns before CreateRootSignature is tried.
    if (FAILED(D3D12SerializeRootSignature(&rootDesc, D3D_ROOT_SIGNATURE_VERSION_1, &blob, &error))) {
        std::fprintf(stderr, "%s\n", error != nullptr ? static_cast<const char*>(error->GetBufferPointer()) : "");
        releaseCom(error);
        releaseCom(blob);
        return;
    }
    releaseCom(error);
    if (!d3dSucceeded(device->d3dDevice->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(),
                                                             IID_PPV_ARGS(&rootSignature)),
                      "CreateRootSignature")) {
        rootSignature = nullptr;
    }
    // The device builds its own object from the serialized bytes, so the blob is finished with
    // whether or not the call succeeded.
    releaseCom(blob);
}

D3D12PipelineLayout::~D3D12PipelineLayout() {
    releaseCom(rootSignature);
}

// ---- Pipelines ------------------------------------------------------------------------------------------

D3D12Pipeline::~D3D12Pipeline() {
    releaseCom(pipelineState);
}

void D3D12Pipeline::setName(const std::string& name) const {
    // Naming a pipeline whose creation failed is allowed and does nothing.
    if (pipelineState != nullptr) {
        pipelineState->SetName(wideName(name).c_str());
    }
}

D3D12ComputePipeline::D3D12ComputePipeline(D3D12Device* device, const RenderComputePipelineDesc& desc)
    : D3D12Pipeline(device, Type::COMPUTE) {
    D3D12_COMPUTE_PIPELINE_STATE_DESC stateDesc{};
    stateDesc.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    stateDesc.CS = bytecodeOf(desc.computeShader);
    // Compute needs both a root signature and a shader, so the create call is skipped when either
    // is absent.
    if (stateDesc.pRootSignature == nullptr || stateDesc.CS.pShaderBytecode == nullptr) {
        return;
    }
    if (FAILED(device->d3dDevice->CreateComputePipelineState(&stateDesc, IID_PPV_ARGS(&pipelineState)))) {
        pipelineState = nullptr;
    }
}

D3D12GraphicsPipeline::D3D12GraphicsPipeline(D3D12Device* device, const RenderGraphicsPipelineDesc& desc)
    : D3D12Pipeline(device, Type::GRAPHICS) {
    // The slots are copied so they outlast the caller's description. Direct3D keeps neither vertex
    // strides nor the exact topology in a pipeline state; both are given on the command list,
    // which is why the object stores them itself.
    if (desc.inputSlots != nullptr) {
        inputSlots.assign(desc.inputSlots, desc.inputSlots + desc.inputSlotsCount);
    }
    topology = d3d12::pipelineTopology(desc.primitiveTopology);
    const auto cull = d3d12::cullMode(desc.cullMode);
    // A cull mode with no Direct3D counterpart stops creation here. inputSlots and topology are
    // already set at this point.
    if (!cull) {
        return;
    }
    D3D12_GRAPHICS_PIPELINE_STATE_DESC s{};
    s.pRootSignature = rootSignatureOf(desc.pipelineLayout);
    s.VS = bytecodeOf(desc.vertexShader);
    s.GS = bytecodeOf(desc.geometryShader);
    s.PS = bytecodeOf(desc.pixelShader);
    s.BlendState.AlphaToCoverageEnable = desc.alphaToCoverageEnabled;
    s.BlendState.IndependentBlendEnable = FALSE;
    // Direct3D 12 allows at most 8 render targets, and RenderTarget and RTVFormats have 8 entries
    // each, so the clamp keeps the loop inside both arrays. A count of 10 becomes 8, and
    // NumRenderTargets later uses the same clamped number.
    const std::uint32_t targets = std::min<std::uint32_t>(desc.renderTargetCount, 8);
    for (std::uint32_t i = 0; i < targets; i++) {
        const RenderBlendDesc& b = desc.renderTargetBlend[i];
        D3D12_RENDER_TARGET_BLEND_DESC& t = s.BlendState.RenderTarget[i];
        t.BlendEnable = b.blendEnabled;
        t.LogicOpEnable = desc.logicOpEnabled;
        t.SrcBlend = static_cast<D3D12_BLEND>(d3d12::blendFactor(b.srcBlend));
        t.DestBlend = static_cast<D3D12_BLEND>(d3d12::blendFactor(b.dstBlend));
        t.BlendOp = static_cast<D3D12_BLEND_OP>(d3d12::blendOperation(b.blendOp));
        t.SrcBlendAlpha = static_cast<D3D12_BLEND>(d3d12::blendFactor(b.srcBlendAlpha));
        t.DestBlendAlpha = static_cast<D3D12_BLEND>(d3d12::blendFactor(b.dstBlendAlpha));
        t.BlendOpAlpha = static_cast<D3D12_BLEND_OP>(d3d12::blendOperation(b.blendOpAlpha));
        t.LogicOp = static_cast<D3D12_LOGIC_OP>(d3d12::logicOperation(desc.logicOp));
        t.RenderTargetWriteMask = b.renderTargetWriteMask;
        s.RTVFormats[i] = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(desc.renderTargetFormat[i]));
    }
    // All bits are set so that no sample is masked out; the zero left by the initializer would
    // discard all of them.
    s.SampleMask = 0xFFFFFFFF;
    s.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    s.RasterizerState.CullMode = static_cast<D3D12_CULL_MODE>(*cull);
    s.RasterizerState.FrontCounterClockwise = desc.frontFace == RenderFrontFace::COUNTER_CLOCKWISE;
    s.RasterizerState.DepthBias = desc.depthBias;
    s.RasterizerState.DepthBiasClamp = desc.depthBiasClamp;
    s.RasterizerState.SlopeScaledDepthBias = desc.slopeScaledDepthBias;
    s.RasterizerState.DepthClipEnable = desc.depthClipEnabled;
    s.DepthStencilState.DepthEnable = desc.depthEnabled;
    s.DepthStencilState.DepthWriteMask =
        desc.depthWriteEnabled ? D3D12_DEPTH_WRITE_MASK_ALL : D3D12_DEPTH_WRITE_MASK_ZERO;
    s.DepthStencilState.DepthFunc = static_cast<D3D12_COMPARISON_FUNC>(d3d12::depthFunction(desc.depthFunction));
    s.DepthStencilState.StencilEnable = desc.stencilEnabled;
    s.DepthStencilState.StencilReadMask = static_cast<UINT8>(desc.stencilReadMask);
    s.DepthStencilState.StencilWriteMask = static_cast<UINT8>(desc.stencilWriteMask);
    auto face = [](const RenderStencilOpDesc& f) {
        D3D12_DEPTH_STENCILOP_DESC d{};
        d.StencilFailOp = static_cast<D3D12_STENCIL_OP>(d3d12::stencilOperation(f.failOp));
        d.StencilDepthFailOp = static_cast<D3D12_STENCIL_OP>(d3d12::stencilOperation(f.depthFailOp));
        d.StencilPassOp = static_cast<D3D12_STENCIL_OP>(d3d12::stencilOperation(f.passOp));
        // Stencil comparisons go through depthFunction too, because Direct3D uses
        // D3D12_COMPARISON_FUNC for both tests.
        d.StencilFunc = static_cast<D3D12_COMPARISON_FUNC>(d3d12::depthFunction(f.compareFunction));
        return d;
    };
    s.DepthStencilState.FrontFace = face(desc.stencilFrontFace);
    s.DepthStencilState.BackFace = face(desc.stencilBackFace);
    std::vector<D3D12_INPUT_ELEMENT_DESC> elements;
    // A null element array ends the loop at once and gives an empty input layout, which suits
    // vertex shaders that compute positions from SV_VertexID.
    for (std::uint32_t i = 0; desc.inputElements != nullptr && i < desc.inputElementsCount; i++) {
        const RenderInputElement& e = desc.inputElements[i];
        const bool perInstance = d3d12::elementPerInstance(desc.inputSlots, desc.inputSlotsCount, e.slotIndex);
        D3D12_INPUT_ELEMENT_DESC element{};
        // Only the pointer is stored, so the caller's string must stay alive until the pipeline
        // has been created.
        element.SemanticName = e.semanticName;
        element.SemanticIndex = e.semanticIndex;
        element.Format = static_cast<DXGI_FORMAT>(d3d12::dxgiFormat(e.format));
        element.InputSlot = e.slotIndex;
        element.AlignedByteOffset = e.alignedByteOffset;
        element.InputSlotClass =
            perInstance ? D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA : D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
        // Direct3D requires a step rate of 0 for per-vertex data, while 1 moves on to new data
        // after each instance.
        element.InstanceDataStepRate = perInstance ? 1 : 0;
        elements.push_back(element);
    }
    // The layout holds a raw pointer into elements, so nothing may be added to that vector between
    // here and the create call.
    s.InputLayout = {elements.data(), static_cast<UINT>(elements.size())};
    s.IBStripCutValue = static_cast<D3D12_INDEX_BUFFER_STRIP_CUT_VALUE>(d3d12::stripCut(desc.primitiveTopology));
    s.PrimitiveTopologyType = static_cast<D3D12_PRIMITIVE_TOPOLOGY_TYPE>(d3d12::topologyType(desc.primitiveTopology));
    s.NumRenderTargets = targets;
    // createDepthView passes its format through the same two functions, so pipeline and depth view
    // agree when they start from the same format.
    s.DSVFormat = static_cast<DXGI_FORMAT>(d3d12::depthStencilFormat(d3d12::dxgiFormat(desc.depthTargetFormat)));
    // An unset count of 0 means no multisampling, which Direct3D writes as 1.
    s.SampleDesc.Count = std::max<std::uint32_t>(1, desc.multisampling.sampleCount);
    if (s.pRootSignature == nullptr) {
        return;
    }
    if (FAILED(device->d3dDevice->CreateGraphicsPipelineState(&s, IID_PPV_ARGS(&pipelineState)))) {
        pipelineState = nullptr;
    }
}

D3D12RaytracingPipeline::D3D12RaytracingPipeline(D3D12Device* device, const RenderRaytracingPipelineDesc& desc)
    : D3D12Pipeline(device, Type::RAYTRACING),
      pipelineLayout(static_cast<const D3D12PipelineLayout*>(desc.pipelineLayout)) {
    std::fprintf(stderr, "[d3d12dev] ray-tracing pipelines are not available in this build\n");
}

} // namespace facet
