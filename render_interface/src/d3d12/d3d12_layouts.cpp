// Descriptor numbering of the Direct3D 12 back end.
#include "d3d12_layouts.h"

#include <algorithm>

namespace facet::d3d12 {

// ---- Descriptor runs ---------------------------------------------------------------------------------

DescriptorRuns::DescriptorRuns(std::uint32_t slotCount) : size(slotCount), freeSlots(slotCount) {
    // A heap without slots keeps no run at all, so every stored run holds at least one slot.
    if (slotCount > 0) {
        insertRun(0, slotCount);
    }
}

// Enters one free run into both indexes. The byOffset entry keeps the iterator of its bySize
// entry, which stays valid while other entries come and go because multimap iterators are stable.
// Outside the constructor the caller holds the mutex, and the run must not touch another free run,
// or the two would stay unmerged.
void DescriptorRuns::insertRun(std::uint32_t first, std::uint32_t length) {
    // Equal lengths go after the ones already there, so the oldest is found first.
    const BySize::iterator sizeEntry = bySize.emplace_hint(bySize.upper_bound(length), length, first);
    byOffset.emplace(first, std::make_pair(length, sizeEntry));
}

// Removes a run from both indexes. The stored iterator picks out the exact bySize entry, where a
// search by length could hit another run of equal length. It goes first because it is read from
// the byOffset entry.
void DescriptorRuns::eraseRun(ByOffset::iterator it) {
    bySize.erase(it->second.second);
    byOffset.erase(it);
}

// Cuts the request from the front of the shortest run that can hold it. With free runs (0, 10) and
// (20, 4), a request for 3 returns slot 20 and leaves (23, 1).
std::uint32_t DescriptorRuns::allocate(std::uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    // Passing this test does not promise a fit: the free slots may be split into runs that are
    // each too short.
    if (count == 0 || freeSlots < count) {
        return NoSlot;
    }
    const BySize::iterator fit = bySize.lower_bound(count);
    if (fit == bySize.end()) {
        return NoSlot;
    }
    // Both values are copied out because eraseRun invalidates `fit`.
    const std::uint32_t first = fit->second;
    const std::uint32_t length = fit->first;
    eraseRun(byOffset.find(first));
    // An exact fit leaves no remainder to store. A remainder is a new entry, so it queues behind
    // older runs of the same length.
    if (length > count) {
        insertRun(first + count, length - count);
    }
    freeSlots -= count;
    return first;
}

// Looks up the free neighbours on both sides, refuses any overlap, then joins what touches. With
// free runs (0, 4) and (8, 2), returning (4, 4) leaves the single run (0, 10).
bool DescriptorRuns::free(std::uint32_t first, std::uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    // Compares by subtraction because `first + count` could wrap around. The test of `first` comes
    // before it so that `size - first` cannot wrap either.
    if (count == 0 || first >= size || size - first < count) {
        return false;
    }
    std::uint32_t start = first;
    std::uint32_t end = first + count;
    // `next` starts strictly after `first`. A free run that starts exactly at `first` is therefore
    // `prev`, and the second overlap test catches it, as when the same run is returned twice.
    ByOffset::iterator next = byOffset.upper_bound(first);
    if (next != byOffset.end() && next->first < end) {
        return false; // overlaps a free run
    }
    ByOffset::iterator prev = next;
    bool hasPrev = false;
    if (prev != byOffset.begin()) {
        --prev;
        hasPrev = true;
        if (prev->first + prev->second.first > first) {
            return false; // lies inside a free run
        }
    }
    // Changes begin only here, after the last refusal, so a refused run leaves the count and both
    // indexes as they were.
    freeSlots += count;
    if (hasPrev && prev->first + prev->second.first == start) {
        start = prev->first;
        eraseRun(prev);
    }
    // `next` is still valid after `prev` was erased, since erasing from a map invalidates only the
    // erased element.
    if (next != byOffset.end() && next->first == end) {
        end = next->first + next->second.first;
        eraseRun(next);
    }
    insertRun(start, end - start);
    return true;
}

std::uint32_t DescriptorRuns::freeCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return freeSlots;
}

// Copies the runs under the lock, so the result is a snapshot that other threads may outdate at
// once.
std::vector<std::pair<std::uint32_t, std::uint32_t>> DescriptorRuns::freeRuns() const {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (const auto& [first, entry] : byOffset) {
        runs.emplace_back(first, entry.first);
    }
    return runs;
}

// ---- Descriptor set layout --------------------------------------------------------------------------

DescriptorSetLayout::DescriptorSetLayout(const RenderDescriptorSetDesc& desc) {
    const std::uint32_t rangeCount = desc.descriptorRanges != nullptr ? desc.descriptorRangesCount : 0;
    // Adds one entry to the three parallel vectors. `grow` is how many slots the entry takes in
    // its run, and the entry records the first of them.
    auto append = [&](const RenderDescriptorRange& range, std::uint32_t grow) {
        types.push_back(range.type);
        if (range.immutableSampler != nullptr) {
            kinds.push_back(Kind::STATIC_SAMPLER);
            // Only keeps the vectors equally long: locate returns before it reads the slot of a
            // static sampler.
            heapIndices.push_back(views);
        } else if (range.type == RenderDescriptorRangeType::SAMPLER) {
            kinds.push_back(Kind::SAMPLER);
            heapIndices.push_back(samplers);
            samplers += grow;
        } else {
            kinds.push_back(Kind::VIEW);
            heapIndices.push_back(views);
            views += grow;
        }
    };
    for (std::uint32_t r = 0; r < rangeCount; r++) {
        const RenderDescriptorRange& range = desc.descriptorRanges[r];
        // A boundless last range gets one entry but reserves `boundlessRangeSize` slots. Two
        // textures followed by a boundless texture range of size 100 give 3 entries and 102 view
        // slots.
        if (desc.lastRangeIsBoundless && r + 1 == rangeCount) {
            append(range, range.immutableSampler != nullptr ? 0 : desc.boundlessRangeSize);
        } else {
            // Each descriptor gets its own entry, so set indices count through the ranges in
            // order. Immutable samplers use up indices too, although they take no slot.
            for (std::uint32_t i = 0; i < range.count; i++) {
                append(range, 1);
            }
        }
    }
}

// Clamps the index to the last entry and adds the excess to that entry's slot. With 2 textures and
// a boundless range of 100, index 50 uses entry 2 and gives slot 2 + 48 = 50, while index 102
// gives slot 102 and is refused.
std::optional<DescriptorSetLayout::Location> DescriptorSetLayout::locate(std::uint32_t index) const {
    if (types.empty()) {
        return std::nullopt;
    }
    const std::uint32_t last = static_cast<std::uint32_t>(types.size()) - 1;
    const std::uint32_t m = std::min(index, last);
    const Kind kind = kinds[m];
    if (kind == Kind::STATIC_SAMPLER) {
        return std::nullopt;
    }
    // Summed in 64 bits so that a huge index cannot wrap around to a valid slot.
    const std::uint64_t slot = std::uint64_t(heapIndices[m]) + (index - m);
    // Without a boundless last range, the last entry already holds the final slot of its run, so
    // this bound refuses every index past it.
    const std::uint32_t runLength = kind == Kind::SAMPLER ? samplers : views;
    if (slot >= runLength) {
        return std::nullopt;
    }
    return Location{types[m], kind, static_cast<std::uint32_t>(slot)};
}

// ---- Root signature -------------------------------------------------------------------------------------

namespace {

std::uint32_t viewRangeKind(RenderDescriptorRangeType type) {
    switch (type) {
    case RenderDescriptorRangeType::CONSTANT_BUFFER: return RangeKind::CBV;
    case RenderDescriptorRangeType::READ_WRITE_FORMATTED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_TEXTURE:
    case RenderDescriptorRangeType::READ_WRITE_STRUCTURED_BUFFER:
    case RenderDescriptorRangeType::READ_WRITE_BYTE_ADDRESS_BUFFER: return RangeKind::UAV;
    // Whatever is neither a constant buffer nor writable is read through a shader resource view.
    // Samplers do not get here, as planRootSignature handles them first.
    default: return RangeKind::SRV;
    }
}

} // namespace

// Parameter positions follow from the order of the pushes, and the recorded root indices are the
// size of `parameters` just before a push. Moving a block therefore renumbers the parameters after
// it.
void planRootSignature(const RenderPipelineLayoutDesc& desc, RootSignaturePlan& plan) {
    plan.parameters.clear();
    plan.viewRanges.clear();
    plan.samplerRanges.clear();
    plan.staticSamplers.clear();
    plan.pushConstantRanges.clear();
    plan.setViewRootIndices.clear();
    plan.setSamplerRootIndices.clear();
    plan.rootDescriptorSlots.clear();

    const std::uint32_t pushCount = desc.pushConstantRanges != nullptr ? desc.pushConstantRangesCount : 0;
    for (std::uint32_t i = 0; i < pushCount; i++) {
        const RenderPushConstantRange& range = desc.pushConstantRanges[i];
        RootParameter p;
        p.kind = RootParameterKind::CONSTANTS;
        p.shaderRegister = range.binding;
        p.space = range.set;
        // Root constants are counted in 32-bit values, rounded up: 10 bytes take 3 values.
        p.valueCount = (range.size + 3) / 4;
        plan.parameters.push_back(p);
        plan.pushConstantRanges.push_back(range);
    }

    const std::uint32_t setCount = desc.descriptorSetDescs != nullptr ? desc.descriptorSetDescsCount : 0;
    for (std::uint32_t s = 0; s < setCount; s++) {
        const RenderDescriptorSetDesc& set = desc.descriptorSetDescs[s];
        const std::uint32_t rangeCount = set.descriptorRanges != nullptr ? set.descriptorRangesCount : 0;
        // The ranges of all sets share two vectors, so the start of this set's part is noted to
        // find its tables' ranges later.
        const auto firstView = static_cast<std::uint32_t>(plan.viewRanges.size());
        const auto firstSampler = static_cast<std::uint32_t>(plan.samplerRanges.size());
        std::uint32_t viewOffset = 0;
        std::uint32_t samplerOffset = 0;
        for (std::uint32_t r = 0; r < rangeCount; r++) {
            const RenderDescriptorRange& range = set.descriptorRanges[r];
            // Immutable samplers become part of the root signature and advance no table offset,
            // just as DescriptorSetLayout gives them no slot.
            if (range.immutableSampler != nullptr) {
                for (std::uint32_t k = 0; k < range.count; k++) {
                    plan.staticSamplers.push_back({range.immutableSampler[k], range.binding, s});
                }
                continue;
            }
            // Must stay the same condition as in DescriptorSetLayout, or table and set would
            // disagree on the last range.
            const bool boundless = set.lastRangeIsBoundless && r + 1 == rangeCount;
            RootRange rr;
            rr.count = boundless ? UnboundedCount : range.count;
            rr.baseRegister = range.binding;
            rr.space = s;
            if (range.type == RenderDescriptorRangeType::SAMPLER) {
                rr.rangeKind = RangeKind::SAMPLER;
                rr.offset = samplerOffset;
                // Samplers and views are counted apart, as in DescriptorSetLayout. Two textures,
                // one sampler and three buffers get view offsets 0 and 2 and sampler offset 0.
                samplerOffset += range.count;
                plan.samplerRanges.push_back(rr);
            } else {
                rr.rangeKind = viewRangeKind(range.type);
                rr.offset = viewOffset;
                viewOffset += range.count;
                plan.viewRanges.push_back(rr);
            }
        }
        // Stored for every set so that the vector can be indexed by set number. For a set without
        // views it is the index of whatever parameter comes next, so it does not show that a table
        // exists.
        plan.setViewRootIndices.push_back(static_cast<std::uint32_t>(plan.parameters.size()));
        if (plan.viewRanges.size() > firstView) {
            RootParameter p;
            p.kind = RootParameterKind::TABLE;
            p.firstRange = firstView;
            p.rangeCount = static_cast<std::uint32_t>(plan.viewRanges.size()) - firstView;
            plan.parameters.push_back(p);
        }
        plan.setSamplerRootIndices.push_back(static_cast<std::uint32_t>(plan.parameters.size()));
        // Samplers need a table of their own because Direct3D 12 does not let them share one with
        // views.
        if (plan.samplerRanges.size() > firstSampler) {
            RootParameter p;
            p.kind = RootParameterKind::TABLE;
            p.samplerTable = true;
            p.firstRange = firstSampler;
            p.rangeCount = static_cast<std::uint32_t>(plan.samplerRanges.size()) - firstSampler;
            plan.parameters.push_back(p);
        }
    }

    const std::uint32_t rootCount = desc.rootDescriptorDescs != nullptr ? desc.rootDescriptorDescsCount : 0;
    for (std::uint32_t i = 0; i < rootCount; i++) {
        const RenderRootDescriptorDesc& root = desc.rootDescriptorDescs[i];
        RootParameter p;
        switch (root.type) {
        case RenderRootDescriptorType::CONSTANT_BUFFER: p.kind = RootParameterKind::CBV; break;
        case RenderRootDescriptorType::SHADER_RESOURCE: p.kind = RootParameterKind::SRV; break;
        case RenderRootDescriptorType::UNORDERED_ACCESS: p.kind = RootParameterKind::UAV; break;
        default: p.kind = RootParameterKind::INVALID; break;
        }
        p.shaderRegister = root.shaderRegister;
        p.space = root.registerSpace;
        plan.rootDescriptorSlots.emplace_back(static_cast<std::uint32_t>(plan.parameters.size()), root.type);
        plan.parameters.push_back(p);
    }

    plan.flags = (desc.isLocal ? std::uint32_t(RootSignatureFlag::LOCAL) : 0u) |
                 (desc.allowInputLayout ? std::uint32_t(RootSignatureFlag::ALLOW_INPUT_LAYOUT) : 0u);
}

// ---- Shader tables ------------------------------------------------------------------------------------

ShaderTableLayout shaderTableLayout(std::uint32_t rootParameterCount, const RenderShaderBindingGroups& groups) {
    ShaderTableLayout layout;
    // Rounds the record up to 64 bytes: 4 root parameters need exactly 64, and 5 need 72 and get
    // 128.
    layout.stride = (8 * rootParameterCount + 32 + 63) & ~63u;
    std::uint64_t offset = 0;
    auto place = [&](const RenderShaderBindingGroup& group, RenderShaderBindingGroupInfo& info) {
        info = {};
        // An absent group keeps zero offset, size and stride and takes no room in the table.
        if (group.count == 0 || group.programIndices == nullptr) {
            return;
        }
        info.stride = layout.stride;
        info.size = std::uint64_t(layout.stride) * group.count;
        info.offset = offset;
        // The stride is a multiple of 64, so each group starts aligned without padding. With
        // stride 128, one ray generation and two miss records lie at 0 and 128, and the 384 bytes
        // are raised to a total of 512.
        offset += info.size;
    };
    place(groups.rayGen, layout.groups.rayGen);
    place(groups.miss, layout.groups.miss);
    place(groups.hitGroup, layout.groups.hitGroup);
    place(groups.callable, layout.groups.callable);
    layout.totalSize = (offset + 255) & ~std::uint64_t(255);
    return layout;
}

// ---- Ray-tracing programs -----------------------------------------------------------------------------

ExportName exportName(const RenderRaytracingPipelineLibrarySymbol& symbol) {
    ExportName e;
    const std::string import = symbol.importName != nullptr ? symbol.importName : "";
    e.name = symbol.exportName != nullptr ? symbol.exportName : import;
    // A symbol without an export name falls back to its import name, so nothing is renamed.
    if (e.name != import) {
        e.renameFrom = import;
    }
    return e;
}

// Gathers names in a set, so duplicates collapse and the result is sorted by name rather than by
// order of declaration.
std::set<std::string> programNames(const RenderRaytracingPipelineDesc& desc) {
    std::set<std::string> names;
    for (std::uint32_t l = 0; desc.libraries != nullptr && l < desc.librariesCount; l++) {
        const RenderRaytracingPipelineLibrary& library = desc.libraries[l];
        for (std::uint32_t s = 0; library.symbols != nullptr && s < library.symbolsCount; s++) {
            std::string name = exportName(library.symbols[s]).name;
            if (!name.empty()) {
                names.insert(std::move(name));
            }
        }
    }
    for (std::uint32_t h = 0; desc.hitGroups != nullptr && h < desc.hitGroupsCount; h++) {
        const RenderRaytracingPipelineHitGroup& group = desc.hitGroups[h];
        if (group.hitGroupName != nullptr) {
            names.insert(group.hitGroupName);
        }
        // These shaders are reached through their hit group, not by their own name. If a library
        // exports Gen and Hit and group HG uses Hit, the result is Gen and HG.
        for (const char* shader : {group.closestHitName, group.anyHitName, group.intersectionName}) {
            if (shader != nullptr) {
                names.erase(shader);
            }
        }
    }
    return names;
}

} // namespace facet::d3d12
