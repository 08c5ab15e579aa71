// A command list that records the calls made on it (name and the arguments the tests look at)
// instead of sending them to a GPU, and small fake GPU objects to stand in for pipelines,
// framebuffers and textures.
#pragma once

#include "facet/render_interface.h"

#include <cstdint>
#include <string>
#include <vector>

namespace prism_workload_testing {

// Each override of the command list, apart from isValid, appends one entry to a list through add()
// and then fills in the arguments it keeps, so the list holds the calls in the order they were
// made. One entry type serves every kind of call, so its name must be read first to know what the
// other fields mean. Entries hold plain addresses and own nothing. No lock guards the list, so
// recording and reading must not overlap between threads. The fake objects mainly supply distinct
// addresses to compare with those recorded.
struct RecordedCall {
    std::string name;
    // Also holds a pipeline layout, the first barrier's texture, or the address of a buffer view.
    // It is borrowed, so compare it with a known address; the object behind it may already be
    // gone.
    const void* object = nullptr; // pipeline, framebuffer or descriptor set
    // Push constant calls store their byte size here and barriers() its stage bits. Calls that set
    // none of these leave it 0, which looks the same as a recorded index 0.
    uint32_t index = 0;           // set index, attachment index, or a count
    // For scissors the order is left, top, right, bottom, so the last two are edges, not a width
    // and height.
    uint32_t values[4] = {};      // draw counts, group counts, or a rectangle
    // clearDepth puts its depth in the first element, and setGraphicsPushConstants uses all four
    // for floats taken from the pushed data.
    float color[4] = {};          // clear values
    bool hasRect = false;         // a clear with a rectangle
};

// An argument left unnamed in an override is not recorded, so a test cannot check it without
// extending that override.
class RecordingCommandList final : public facet::RenderCommandList {
public:
    // Positions are stable until clear(), so a test can note calls.size() before a step and look
    // only at what follows.
    std::vector<RecordedCall> calls;

    // Start positions noted earlier no longer apply after this, since recording begins again at 0.
    void clear() { calls.clear(); }
    // Names of the calls from `from` on.
    std::vector<std::string> namesFrom(size_t from) const {
        std::vector<std::string> names;
        // A start at or past the end gives an empty result. With begin, dispatch, end recorded, a
        // start of 1 gives dispatch, end.
        for (size_t i = from; i < calls.size(); i++) names.push_back(calls[i].name);
        return names;
    }
    size_t count(const std::string& name) const {
        size_t n = 0;
        // The comparison adds 1 or 0. The whole name must match, so counting "drawInstanced"
        // leaves out "drawIndexedInstanced".
        for (const RecordedCall& c : calls) n += c.name == name;
        return n;
    }

    void begin() override { add("begin"); }
    void end() override { add("end"); }
    void barriers(uint32_t stages, const facet::RenderBufferBarrier*, uint32_t buffers,
                  const facet::RenderTextureBarrier* textures, uint32_t textureCount) override {
        RecordedCall& c = add("barriers");
        c.index = stages;
        c.values[0] = buffers;
        c.values[1] = textureCount;
        // Without textures the array is not read and object stays null. Only the first texture is
        // kept: no buffers and two textures give values of 0, 2, the first one's layout, 0.
        if (textureCount > 0) {
            c.object = textures[0].texture;
            c.values[2] = uint32_t(textures[0].layout);
        }
    }
    void dispatch(uint32_t x, uint32_t y, uint32_t z) override {
        RecordedCall& c = add("dispatch");
        c.values[0] = x;
        c.values[1] = y;
        c.values[2] = z;
    }
    void traceRays(uint32_t, uint32_t, uint32_t, facet::RenderBufferReference,
                   const facet::RenderShaderBindingGroupsInfo&) override {
        add("traceRays");
    }
    // The last argument, the first instance, is dropped, so values[3] stays 0.
    void drawInstanced(uint32_t vertices, uint32_t instances, uint32_t first, uint32_t) override {
        RecordedCall& c = add("drawInstanced");
        c.values[0] = vertices;
        c.values[1] = instances;
        c.values[2] = first;
    }
    // Here values[0] counts indices, not vertices; the vertex offset and the first instance are
    // dropped.
    void drawIndexedInstanced(uint32_t indices, uint32_t instances, uint32_t first, int32_t, uint32_t) override {
        RecordedCall& c = add("drawIndexedInstanced");
        c.values[0] = indices;
        c.values[1] = instances;
        c.values[2] = first;
    }
    void setPipeline(const facet::RenderPipeline* pipeline) override { add("setPipeline").object = pipeline; }
    void setComputePipelineLayout(const facet::RenderPipelineLayout* l) override {
        add("setComputePipelineLayout").object = l;
    }
    // Only the size is kept, never the data, unlike the graphics version below.
    void setComputePushConstants(uint32_t, const void*, uint32_t, uint32_t size) override {
        add("setComputePushConstants").index = size;
    }
    void setComputeDescriptorSet(facet::RenderDescriptorSet* set, uint32_t index) override {
        RecordedCall& c = add("setComputeDescriptorSet");
        c.object = set;
        c.index = index;
    }
    void setGraphicsPipelineLayout(const facet::RenderPipelineLayout* l) override {
        add("setGraphicsPipelineLayout").object = l;
    }
    void setGraphicsPushConstants(uint32_t, const void* data, uint32_t, uint32_t size) override {
        RecordedCall& c = add("setGraphicsPushConstants");
        c.index = size;
        // Eight 4-byte words must be present, because f[7] ends at byte 32. Word 0 is kept as a
        // raw integer and words 4 to 7, bytes 16 to 31, as floats. A smaller push records its size
        // alone, with values and color left at zero.
        if (size >= 32) {
            const float* f = static_cast<const float*>(data);
            c.values[0] = static_cast<const uint32_t*>(data)[0];
            c.color[0] = f[4];
            c.color[1] = f[5];
            c.color[2] = f[6];
            c.color[3] = f[7];
        }
    }
    void setGraphicsDescriptorSet(facet::RenderDescriptorSet* set, uint32_t index) override {
        RecordedCall& c = add("setGraphicsDescriptorSet");
        c.object = set;
        c.index = index;
    }
    void setGraphicsRootDescriptor(facet::RenderBufferReference, uint32_t) override { add("setGraphicsRootDescriptor"); }
    void setRaytracingPipelineLayout(const facet::RenderPipelineLayout*) override { add("setRaytracingPipelineLayout"); }
    void setRaytracingPushConstants(uint32_t, const void*, uint32_t, uint32_t) override {
        add("setRaytracingPushConstants");
    }
    void setRaytracingDescriptorSet(facet::RenderDescriptorSet*, uint32_t) override { add("setRaytracingDescriptorSet"); }
    // The address is that of the caller's view structure, not of the index buffer it describes.
    void setIndexBuffer(const facet::RenderIndexBufferView* view) override { add("setIndexBuffer").object = view; }
    void setVertexBuffers(uint32_t, const facet::RenderVertexBufferView* views, uint32_t count,
                          const facet::RenderInputSlot*) override {
        RecordedCall& c = add("setVertexBuffers");
        c.object = views;
        c.index = count;
    }
    void setViewports(const facet::RenderViewport*, uint32_t count) override { add("setViewports").index = count; }
    void setScissors(const facet::RenderRect* rects, uint32_t count) override {
        RecordedCall& c = add("setScissors");
        c.index = count;
        // Only the first rectangle is kept, while index tells how many were passed. The casts wrap
        // a negative edge: -1 is recorded as 4294967295.
        if (count > 0) {
            c.values[0] = uint32_t(rects[0].left);
            c.values[1] = uint32_t(rects[0].top);
            c.values[2] = uint32_t(rects[0].right);
            c.values[3] = uint32_t(rects[0].bottom);
        }
    }
    void setFramebuffer(const facet::RenderFramebuffer* framebuffer) override {
        add("setFramebuffer").object = framebuffer;
    }
    void setDepthBias(float, float, float) override { add("setDepthBias"); }
    void clearColor(uint32_t attachment, facet::RenderColor color, const facet::RenderRect* rects,
                    uint32_t count) override {
        RecordedCall& c = add("clearColor");
        c.index = attachment;
        c.color[0] = color.r;
        c.color[1] = color.g;
        c.color[2] = color.b;
        c.color[3] = color.a;
        // Both a pointer and a nonzero count are needed; otherwise the clear is recorded as having
        // no rectangle. The rectangle's edges are not kept.
        c.hasRect = rects != nullptr && count > 0;
    }
    // The two flags and the stencil value are not recorded, so a test sees the depth and whether a
    // rectangle was given, but not which aspects were cleared.
    void clearDepth(bool, bool, float depth, uint32_t, const facet::RenderRect* rects, uint32_t count) override {
        RecordedCall& c = add("clearDepth");
        c.color[0] = depth;
        c.hasRect = rects != nullptr && count > 0;
    }
    // From here on the copy, resolve, build and query calls record their name only, so tests can
    // check that they happened and in what order, but not on what.
    void copyBufferRegion(facet::RenderBufferReference, facet::RenderBufferReference, uint64_t) override {
        add("copyBufferRegion");
    }
    void copyTextureRegion(const facet::RenderTextureCopyLocation&, const facet::RenderTextureCopyLocation&, uint32_t,
                           uint32_t, uint32_t, const facet::RenderBox*) override {
        add("copyTextureRegion");
    }
    void copyBuffer(const facet::RenderBuffer*, const facet::RenderBuffer*) override { add("copyBuffer"); }
    void copyTexture(const facet::RenderTexture*, const facet::RenderTexture*) override { add("copyTexture"); }
    void resolveTexture(const facet::RenderTexture*, const facet::RenderTexture*) override { add("resolveTexture"); }
    void resolveTextureRegion(const facet::RenderTexture*, uint32_t, uint32_t, const facet::RenderTexture*,
                              const facet::RenderRect*, facet::RenderResolveMode) override {
        add("resolveTextureRegion");
    }
    void buildBottomLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                            const facet::RenderBottomLevelASBuildInfo&) override {
        add("buildBottomLevelAS");
    }
    void buildTopLevelAS(const facet::RenderAccelerationStructure*, facet::RenderBufferReference,
                         facet::RenderBufferReference, const facet::RenderTopLevelASBuildInfo&) override {
        add("buildTopLevelAS");
    }
    void discardTexture(const facet::RenderTexture*) override { add("discardTexture"); }
    void resetQueryPool(const facet::RenderQueryPool*, uint32_t, uint32_t) override { add("resetQueryPool"); }
    void writeTimestamp(const facet::RenderQueryPool*, uint32_t) override { add("writeTimestamp"); }
    bool isValid() const override { return true; }

private:
    // The reference points into the vector and may dangle after the next add(), which can move the
    // storage. Fill in the entry before recording another call.
    RecordedCall& add(const char* name) {
        // The new entry starts with its default values, so fields a call does not set read as
        // zero, null or false.
        calls.push_back({});
        calls.back().name = name;
        return calls.back();
    }
};

class FakePipeline final : public facet::RenderPipeline {
public:
    void setName(const std::string&) const override {}
    facet::RenderPipelineProgram getProgram(const std::string&) const override { return {}; }
    bool isValid() const override { return true; }
};

class FakeFramebuffer final : public facet::RenderFramebuffer {
public:
    // Both sizes are 0, so code that derives a viewport or a scissor from the framebuffer would
    // get an empty area.
    uint32_t getWidth() const override { return 0; }
    uint32_t getHeight() const override { return 0; }
    bool isValid() const override { return true; }
};

class FakeTexture final : public facet::RenderTexture {
public:
    std::unique_ptr<facet::RenderTextureView> createTextureView(const facet::RenderTextureViewDesc&) override {
        // The caller receives an empty pointer, so code run against this texture must not use the
        // view.
        return nullptr;
    }
    void setName(const std::string&) override {}
    bool isValid() const override { return true; }
};

} // namespace prism_workload_testing
