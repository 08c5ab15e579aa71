// How the Direct3D 12 back end numbers descriptors, computed without Direct3D: runs of free
// descriptor-heap slots, the slots of a descriptor set, the root parameters of a pipeline layout,
// the records of a shader table and the programs of a ray-tracing pipeline. Descriptor sets and
// root signatures are built from the same description and must number descriptors alike; both
// use this file.
#pragma once

#include "d3d12_rules.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace facet::d3d12 {

// Free runs of slots of one descriptor heap: best fit by length (the oldest of equal runs first),
// runs merged with free neighbours when returned. Any thread.
class DescriptorRuns {
public:
    explicit DescriptorRuns(std::uint32_t slotCount);
    // First slot of `count` consecutive free slots; NoSlot when none fits or `count` is 0.
    std::uint32_t allocate(std::uint32_t count);
    // Returns a run. A run outside the heap or overlapping a free one is refused (false) and
    // changes nothing.
    bool free(std::uint32_t first, std::uint32_t count);
    std::uint32_t freeCount() const;
    // The free runs as (first, length), by first slot.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> freeRuns() const;

private:
    using BySize = std::multimap<std::uint32_t, std::uint32_t>; // length -> first
    using ByOffset = std::map<std::uint32_t, std::pair<std::uint32_t, BySize::iterator>>;
    void insertRun(std::uint32_t first, std::uint32_t length);
    void eraseRun(ByOffset::iterator it);

    mutable std::mutex mutex;
    std::uint32_t size;
    std::uint32_t freeSlots;
    ByOffset byOffset;
    BySize bySize;
};

// Where each descriptor index of a set lives.
class DescriptorSetLayout {
public:
    enum class Kind : std::uint8_t { VIEW, SAMPLER, STATIC_SAMPLER };
    struct Location {
        RenderDescriptorRangeType type;
        Kind kind;
        std::uint32_t slot; // relative to the start of the view run, or of the sampler run
    };

    explicit DescriptorSetLayout(const RenderDescriptorSetDesc& desc);
    std::uint32_t viewCount() const { return views; }
    std::uint32_t samplerCount() const { return samplers; }
    std::uint32_t entryCount() const { return static_cast<std::uint32_t>(types.size()); }
    // The descriptor at `index`: indices past the last entry run on into a boundless last range.
    // Nothing for an index beyond the set's slots and for descriptors that have no slot of their
    // own (immutable samplers).
    std::optional<Location> locate(std::uint32_t index) const;

private:
    std::vector<RenderDescriptorRangeType> types;
    std::vector<Kind> kinds;
    std::vector<std::uint32_t> heapIndices;
    std::uint32_t views = 0;
    std::uint32_t samplers = 0;
};

// The root parameters of a pipeline layout, in the order the root signature takes them.
struct RootRange {
    std::uint32_t rangeKind = 0; // RangeKind
    std::uint32_t count = 0;     // UnboundedCount for a boundless last range
    std::uint32_t baseRegister = 0;
    std::uint32_t space = 0;
    std::uint32_t offset = 0; // descriptors from the table's start
};

struct RootParameter {
    std::uint32_t kind = 0; // RootParameterKind
    std::uint32_t shaderRegister = 0;
    std::uint32_t space = 0;
    std::uint32_t valueCount = 0; // constants
    std::uint32_t firstRange = 0; // tables: into viewRanges or samplerRanges
    std::uint32_t rangeCount = 0;
    bool samplerTable = false;
};

struct StaticSamplerPlan {
    const RenderSampler* sampler = nullptr;
    std::uint32_t shaderRegister = 0;
    std::uint32_t space = 0;
};

struct RootSignaturePlan {
    std::vector<RootParameter> parameters;
    std::vector<RootRange> viewRanges;
    std::vector<RootRange> samplerRanges;
    std::vector<StaticSamplerPlan> staticSamplers;
    std::vector<RenderPushConstantRange> pushConstantRanges;
    std::vector<std::uint32_t> setViewRootIndices;
    std::vector<std::uint32_t> setSamplerRootIndices;
    std::vector<std::pair<std::uint32_t, RenderRootDescriptorType>> rootDescriptorSlots;
    std::uint32_t flags = 0; // RootSignatureFlag
};

// Fills `plan` (its storage reused) from `desc`: push constants first, then per set a view table
// and a sampler table when it has such ranges, then the root descriptors.
void planRootSignature(const RenderPipelineLayoutDesc& desc, RootSignaturePlan& plan);

// The layout of a shader table: records of a 32-byte identifier and an 8-byte handle per root
// parameter, 64-byte aligned; groups in the order ray generation, miss, hit group, callable.
struct ShaderTableLayout {
    std::uint32_t stride = 0;
    RenderShaderBindingGroupsInfo groups;
    std::uint64_t totalSize = 0; // raised to a multiple of 256
};
ShaderTableLayout shaderTableLayout(std::uint32_t rootParameterCount, const RenderShaderBindingGroups& groups);

// One library export of a ray-tracing pipeline: exported under the program's name, taken from
// the library's symbol (`renameFrom`, empty when the names are the same).
struct ExportName {
    std::string name;
    std::string renameFrom;
};
ExportName exportName(const RenderRaytracingPipelineLibrarySymbol& symbol);

// The programs of a ray-tracing pipeline: every exported name and hit group, less the shaders
// that hit groups use. Names without a text are left out.
std::set<std::string> programNames(const RenderRaytracingPipelineDesc& desc);

} // namespace facet::d3d12
