// The Vulkan device: physical-device choice, extension and feature negotiation, queue
// families, the memory allocator, capabilities, the object factory, and memory pools.
#include "vulkan_device.h"

#include "vulkan_commands.h"
#include "vulkan_descriptors.h"
#include "vulkan_pipelines.h"
#include "vulkan_presentation.h"
#include "vulkan_resources.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace facet {

namespace {

// The set is a function-local static, so the reference and the c_str pointers the constructor
// takes from it stay valid for the whole program.
const std::set<std::string>& requiredDeviceExtensions() {
    static const std::set<std::string> extensions = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    return extensions;
}

// Names here are requests, not demands: one the device does not offer is left out of `supported`
// and the matching capability stays off.
const std::set<std::string>& optionalDeviceExtensions() {
    static const std::set<std::string> extensions = {
        VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME,
        VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME,
        VK_EXT_ROBUSTNESS_2_EXTENSION_NAME,
        VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME,
        VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME,
        VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
        VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME,
        VK_KHR_PIPELINE_LIBRARY_EXTENSION_NAME,
        VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME,
        VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME,
        VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME,
        VK_KHR_PRESENT_ID_EXTENSION_NAME,
        VK_KHR_PRESENT_WAIT_EXTENSION_NAME,
        VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME,
        "VK_KHR_portability_subset",
        // R8_UINT index buffers.
        VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME,
    };
    return extensions;
}

int typeScore(VkPhysicalDeviceType type) {
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU: return 4;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU: return 3;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU: return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU: return 1;
    // VK_PHYSICAL_DEVICE_TYPE_OTHER lands here. A score of 0 never beats the starting best of 0,
    // so such a device can be picked only by name.
    default: return 0;
    }
}

// Appends a copy of a queried feature record to the enable chain.
template <typename T>
void chainEnabled(std::vector<std::unique_ptr<std::uint8_t[]>>& storage, void*& head, const T& record) {
    // The copy lives on the heap, so its address holds while `storage` grows and moves its
    // unique_ptrs. The caller must keep `storage` alive until vkCreateDevice has read the chain.
    auto bytes = std::make_unique<std::uint8_t[]>(sizeof(T));
    std::memcpy(bytes.get(), &record, sizeof(T));
    auto* copy = reinterpret_cast<T*>(bytes.get());
    // This overwrites the link left from the query chain. Keeping the old link would drag in
    // records whose tests failed. New records go to the front, and Vulkan does not care about
    // their order.
    copy->pNext = head;
    head = copy;
    storage.push_back(std::move(bytes));
}

} // namespace

// One pass serves both rules: the best score is tracked while the name is searched for, so a name
// that matches nothing needs no second loop. With integrated, discrete, discrete and no name, the
// result is 1: index 0 scores 3, index 1 raises it to 4, and index 2 only equals it.
int choosePhysicalDevice(const std::vector<VkPhysicalDeviceProperties>& devices, const std::string& preferredName) {
    int chosen = -1;
    int bestScore = 0;
    for (std::size_t i = 0; i < devices.size(); i++) {
        const VkPhysicalDeviceProperties& properties = devices[i];
        // Type values beyond CPU are skipped before the name test, so even a device asked for by
        // name is passed over if its type is not one of the five known here.
        if (properties.deviceType > VK_PHYSICAL_DEVICE_TYPE_CPU) {
            continue;
        }
        // The match is exact and case-sensitive. It wins at once, even over a device with a higher
        // score, and the first of several devices with the same name is taken.
        if (!preferredName.empty() && preferredName == properties.deviceName) {
            return static_cast<int>(i);
        }
        const int score = typeScore(properties.deviceType);
        if (score > bestScore) {
            chosen = static_cast<int>(i);
            bestScore = score;
        }
    }
    return chosen;
}

// Passes run in the order graphics, compute, copy, and each marks its family as used for the
// tie-break of later ones. Take family 0 with graphics, compute, transfer and sparse, family 1
// with transfer and sparse, and family 2 with compute, transfer and sparse. Graphics gets 0, the
// only fit; compute gets 2, with 3 bits against 4; copy gets 1, with 2 bits. The result is {0, 2,
// 1}.
std::array<std::uint32_t, 3> chooseQueueFamilies(const std::vector<VkQueueFamilyProperties>& families) {
    const VkQueueFlags needs[3] = {VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT,
                                   VK_QUEUE_COMPUTE_BIT | VK_QUEUE_TRANSFER_BIT, VK_QUEUE_TRANSFER_BIT};
    std::vector<bool> used(families.size(), false);
    std::array<std::uint32_t, 3> chosen{};
    for (int pass = 0; pass < 3; pass++) {
        int candidate = -1;
        int bestBits = 32;
        for (std::size_t i = 0; i < families.size(); i++) {
            const VkQueueFamilyProperties& family = families[i];
            if ((family.queueFlags & needs[pass]) != needs[pass]) {
                continue;
            }
            // Fewer capability bits means a more specialised family. All reported flags count,
            // including ones no pass asks for, such as sparse binding.
            const int bits = std::popcount(static_cast<std::uint32_t>(family.queueFlags));
            bool take = bits < bestBits;
            if (!take && bits == bestBits && candidate >= 0) {
                // Two equal all-purpose families with one queue each give {0, 1, 0}: compute moves
                // to family 1 because 0 is taken, and by the copy pass both are used, so the first
                // stays.
                take = family.queueCount > families[candidate].queueCount || (!used[i] && used[candidate]);
            }
            if (take) {
                candidate = static_cast<int>(i);
                bestBits = bits;
            }
        }
        // A pass that finds no fit falls back to index 0. With an empty family list that index
        // does not exist, hence the bounds test before marking it and the matching one where the
        // constructor builds the queue infos.
        chosen[pass] = candidate < 0 ? 0 : static_cast<std::uint32_t>(candidate);
        if (chosen[pass] < used.size()) {
            used[chosen[pass]] = true;
        }
    }
    return chosen;
}

std::uint32_t clampImageCount(std::uint32_t wanted, std::uint32_t minImageCount, std::uint32_t maxImageCount) {
    // A maximum of 0 means the surface sets no upper limit.
    const std::uint32_t upper = maxImageCount == 0 ? UINT32_MAX : std::max(minImageCount, maxImageCount);
    // std::clamp requires its lower bound not to exceed its upper one, which the max() above
    // ensures. For example, wanted 2 with limits 3 and 0 gives 3, and wanted 5 with limits 2 and 3
    // gives 3.
    return std::clamp(wanted, minImageCount, upper);
}

// Failure is reported by state, not by exception: each early return prints a message and leaves
// `vk` null, so callers must check isValid() before using the device. The order matters:
// extensions decide which feature records may be queried, those records decide the capabilities
// and the enable chain, and the allocator and null buffer need the finished device.
VulkanDevice::VulkanDevice(VulkanInterface* renderInterface, const std::string& preferredDeviceName)
    : renderInterface(renderInterface) {
    description.name = "Unknown";
    const VkInstance instance = renderInterface->instance;
    std::uint32_t count = 0;
    // The first call only fetches the count and the second fills the array. The extension list and
    // queue families are read the same way.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    if (devices.empty()) {
        std::fprintf(stderr, "Unable to find devices that support Vulkan.\n");
        return;
    }
    std::vector<VkPhysicalDeviceProperties> properties(devices.size());
    for (std::size_t i = 0; i < devices.size(); i++) {
        vkGetPhysicalDeviceProperties(devices[i], &properties[i]);
    }
    const int chosen = choosePhysicalDevice(properties, preferredDeviceName);
    if (chosen < 0) {
        std::fprintf(stderr, "Unable to find a device with the required features.\n");
        return;
    }
    physicalDevice = devices[chosen];
    const VkPhysicalDeviceProperties& chosenProperties = properties[chosen];
    description.name = chosenProperties.deviceName;
    // The cast carries the number over unchanged, so RenderDeviceType has to number types 1 to 4
    // as Vulkan does. The `uma` test further down depends on this.
    description.type = (chosenProperties.deviceType >= 1 && chosenProperties.deviceType <= 4)
                           ? static_cast<RenderDeviceType>(chosenProperties.deviceType)
                           : RenderDeviceType::UNKNOWN;
    description.vendor = chosenProperties.vendorID;
    description.driverVersion = chosenProperties.driverVersion;

    count = 0;
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, available.data());
    // This starts as a copy of the full required set and loses each name the device offers, so
    // whatever remains is exactly what to report as missing.
    std::set<std::string> missing = requiredDeviceExtensions();
    std::set<std::string> supported;
    for (const auto& extension : available) {
        missing.erase(extension.extensionName);
        if (optionalDeviceExtensions().count(extension.extensionName)) {
            supported.insert(extension.extensionName);
        }
    }
    if (!missing.empty()) {
        for (const auto& name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create device. Required extensions are missing.\n");
        return;
    }
    physicalDeviceProperties = chosenProperties;
    // `supported` holds only names that are both offered and in the optional list, so asking for a
    // name absent from that list always gives false.
    const auto has = [&](const char* name) { return supported.count(name) != 0; };

    // Query the feature records of the offered extensions.
    VkPhysicalDeviceDescriptorIndexingFeaturesEXT indexing{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES_EXT};
    VkPhysicalDeviceScalarBlockLayoutFeaturesEXT scalar{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SCALAR_BLOCK_LAYOUT_FEATURES_EXT};
    VkPhysicalDeviceRobustness2FeaturesEXT robustness{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ROBUSTNESS_2_FEATURES_EXT};
    VkPhysicalDeviceBufferDeviceAddressFeaturesKHR address{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES_KHR};
    VkPhysicalDeviceAccelerationStructureFeaturesKHR accelerationStructure{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR};
    VkPhysicalDeviceRayTracingPipelineFeaturesKHR rayTracing{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR};
    VkPhysicalDevicePresentIdFeaturesKHR presentId{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_ID_FEATURES_KHR};
    VkPhysicalDevicePresentWaitFeaturesKHR presentWait{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PRESENT_WAIT_FEATURES_KHR};
    VkPhysicalDeviceIndexTypeUint8FeaturesEXT indexUint8{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_INDEX_TYPE_UINT8_FEATURES_EXT};
    // The portability record's type is only in the beta headers; its layout is a header and 15 booleans.
    struct PortabilityFeatures {
        VkStructureType sType;
        // Both `query` and chainEnabled write pNext, and Vulkan walks the chain through it, so
        // sType and pNext must stay the first two members in this order.
        void* pNext;
        VkBool32 features[15];
    } portability{static_cast<VkStructureType>(1000163000), nullptr, {}};

    // The ray tracing extensions are used together or not at all. If only one is offered, neither
    // record is queried and `raytracing` stays false.
    const bool rtPair =
        has(VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME) && has(VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME);
    const bool presentPair = has(VK_KHR_PRESENT_ID_EXTENSION_NAME) && has(VK_KHR_PRESENT_WAIT_EXTENSION_NAME);
    VkPhysicalDeviceFeatures2 features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2};
    void* queryChain = nullptr;
    // Links a record to the front of the query chain by address. The records are locals of this
    // constructor, so the chain must not be used after it returns.
    const auto query = [&](auto& record) {
        record.pNext = queryChain;
        queryChain = &record;
    };
    // A record is chained only if its extension is offered, because a driver need not know the
    // structures of others. Records left out keep their zeroed fields and read as unsupported.
    if (has(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME))
        query(indexing);
    if (has(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME))
        query(scalar);
    if (has(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME))
        query(robustness);
    if (has(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME))
        query(address);
    if (rtPair) {
        query(accelerationStructure);
        query(rayTracing);
    }
    if (presentPair) {
        query(presentId);
        query(presentWait);
    }
    if (has("VK_KHR_portability_subset"))
        query(portability);
    if (has(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME))
        query(indexUint8);
    features.pNext = queryChain;
    // Fills the core features and every chained record in one call. `features.features` is used
    // again for the device creation and for the geometry shader capability.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features);

    if (rtPair || has(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)) {
        VkPhysicalDeviceProperties2 properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2};
        void* chain = nullptr;
        if (rtPair) {
            // Assigning a fresh record sets sType and zeroes the rest. These are members rather
            // than locals because the limits are kept for use after construction.
            rtPipelineProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR};
            rtPipelineProperties.pNext = chain;
            chain = &rtPipelineProperties;
        }
        if (has(VK_EXT_SAMPLE_LOCATIONS_EXTENSION_NAME)) {
            sampleLocationProperties = {VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLE_LOCATIONS_PROPERTIES_EXT};
            sampleLocationProperties.pNext = chain;
            chain = &sampleLocationProperties;
        }
        properties2.pNext = chain;
        vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);
        // The query may have linked one member record to the other. Cutting the links leaves plain
        // data with no pointers into this object.
        rtPipelineProperties.pNext = nullptr;
        sampleLocationProperties.pNext = nullptr;
    }

    // Hand over the records whose tests passed, exactly as queried.
    std::vector<std::unique_ptr<std::uint8_t[]>> enableStorage;
    void* enableChain = nullptr;
    // All three features are needed before the capability is claimed. A device with partially
    // bound descriptors and runtime arrays but no variable counts gets `descriptorIndexing` false:
    // its extension name is still enabled below, but the feature record is held back.
    if (has(VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME) && indexing.descriptorBindingPartiallyBound &&
        indexing.descriptorBindingVariableDescriptorCount && indexing.runtimeDescriptorArray) {
        chainEnabled(enableStorage, enableChain, indexing);
        capabilities.descriptorIndexing = true;
    }
    if (has(VK_EXT_SCALAR_BLOCK_LAYOUT_EXTENSION_NAME) && scalar.scalarBlockLayout) {
        chainEnabled(enableStorage, enableChain, scalar);
        capabilities.scalarBlockLayout = true;
    }
    // Only nullDescriptor is tested, but the whole record is passed on, so the other robustness
    // features the device reports are switched on too.
    if (has(VK_EXT_ROBUSTNESS_2_EXTENSION_NAME) && robustness.nullDescriptor) {
        chainEnabled(enableStorage, enableChain, robustness);
        nullDescriptorSupported = true;
    }
    if (has(VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME) && address.bufferDeviceAddress) {
        chainEnabled(enableStorage, enableChain, address);
        capabilities.bufferDeviceAddress = true;
    }
    if (rtPair && accelerationStructure.accelerationStructure && rayTracing.rayTracingPipeline) {
        chainEnabled(enableStorage, enableChain, accelerationStructure);
        chainEnabled(enableStorage, enableChain, rayTracing);
        capabilities.raytracing = true;
    }
    // Waiting for a present relies on the id given to it, so both features must be there before
    // either is enabled.
    if (presentPair && presentId.presentId && presentWait.presentWait) {
        chainEnabled(enableStorage, enableChain, presentId);
        chainEnabled(enableStorage, enableChain, presentWait);
        capabilities.presentWait = true;
    }
    // No feature test here: Vulkan requires this extension to be enabled wherever it is offered,
    // and the record passes back the subset the device reported.
    if (has("VK_KHR_portability_subset")) {
        chainEnabled(enableStorage, enableChain, portability);
    }
    if (has(VK_EXT_INDEX_TYPE_UINT8_EXTENSION_NAME) && indexUint8.indexTypeUint8) {
        chainEnabled(enableStorage, enableChain, indexUint8);
        indexTypeUint8Supported = true;
    }

    std::uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
    queueFamilyIndices = chooseQueueFamilies(families);
    // Vulkan wants one create info per family, but the three roles may share one. The set turns
    // {0, 2, 2} into 0 and 2.
    std::set<std::uint32_t> usedFamilies(queueFamilyIndices.begin(), queueFamilyIndices.end());
    queueFamilies.resize(familyCount);
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    // The array length and the limit of 4 queues per family below belong together: Vulkan reads
    // one priority per queue, so raising the limit means lengthening the array.
    static const float priorities[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    for (std::uint32_t family : usedFamilies) {
        if (family >= familyCount) {
            continue;
        }
        const std::uint32_t queueCount = std::min(families[family].queueCount, 4u);
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueFamilyIndex = family;
        queueInfo.queueCount = queueCount;
        queueInfo.pQueuePriorities = priorities;
        queueInfos.push_back(queueInfo);
        // Families no role uses keep an empty queue list, so `queueFamilies` can be indexed by the
        // Vulkan family index without translation.
        queueFamilies[family].queues.resize(queueCount);
    }

    std::vector<const char*> extensionNames;
    // Only pointers are stored, so neither set may change until vkCreateDevice returns.
    for (const auto& name : requiredDeviceExtensions())
        extensionNames.push_back(name.c_str());
    for (const auto& name : supported)
        extensionNames.push_back(name.c_str());
    VkDeviceCreateInfo info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    info.pNext = enableChain;
    info.queueCreateInfoCount = static_cast<std::uint32_t>(queueInfos.size());
    info.pQueueCreateInfos = queueInfos.data();
    info.enabledExtensionCount = static_cast<std::uint32_t>(extensionNames.size());
    info.ppEnabledExtensionNames = extensionNames.data();
    // All core features the device reports are enabled. They go through this pointer, and Vulkan
    // forbids also putting a VkPhysicalDeviceFeatures2 in the pNext chain, which is why only the
    // extension records are chained there.
    info.pEnabledFeatures = &features.features;
    const VkResult result = vkCreateDevice(physicalDevice, &info, nullptr, &vk);
    // Negative VkResult values are errors, while positive ones are success codes. Clearing `vk`
    // makes isValid() false and keeps the destructor from destroying a device that was never made.
    // Capability flags set earlier stay set, so they mean nothing without isValid().
    if (result < 0) {
        vk = VK_NULL_HANDLE;
        std::fprintf(stderr, "vkCreateDevice failed with error code 0x%X.\n", static_cast<unsigned>(result));
        return;
    }
    // Points volk's global device functions directly at this device's driver entry points, so the
    // device calls that follow skip the loader's dispatch.
    volkLoadDevice(vk);
    enabledExtensions = supported;
    for (const auto& name : requiredDeviceExtensions())
        enabledExtensions.insert(name);
    for (std::uint32_t family = 0; family < familyCount; family++) {
        for (std::uint32_t i = 0; i < queueFamilies[family].queues.size(); i++) {
            // Asks only for queues requested at creation, since the list sizes were set from the
            // same queueCount. Fetching any other index is not allowed.
            vkGetDeviceQueue(vk, family, i, &queueFamilies[family].queues[i].vk);
        }
    }

    // Whether buffer addresses are enabled must be settled by now, as the allocator is told once,
    // at construction.
    allocator = std::make_unique<VulkanMemoryAllocator>(physicalDevice, vk, capabilities.bufferDeviceAddress);
    const VkPhysicalDeviceMemoryProperties& memory = allocator->memoryProperties();
    for (std::uint32_t i = 0; i < memory.memoryHeapCount; i++) {
        if (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) {
            // Takes the largest device-local heap, not the sum: heaps of 8 GiB and 256 MiB report
            // 8 GiB.
            description.dedicatedVideoMemory =
                std::max<std::uint64_t>(description.dedicatedVideoMemory, memory.memoryHeaps[i].size);
        }
    }
    bool hostVisibleDeviceMemory = false;
    const VkMemoryPropertyFlags both = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT | VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT;
    for (std::uint32_t i = 0; i < memory.memoryTypeCount; i++) {
        // One memory type must have both flags. Device-local memory in one type and host-visible
        // memory in another does not count.
        if ((memory.memoryTypes[i].propertyFlags & both) == both) {
            hostVisibleDeviceMemory = true;
        }
    }

    capabilities.geometryShader = features.features.geometryShader;
    capabilities.raytracingStateUpdate = false;
    // The record stays zeroed when the extension is absent, so the mask is 0 and the capability
    // false without a separate extension test.
    capabilities.sampleLocations = sampleLocationProperties.sampleLocationSampleCounts != 0;
    capabilities.depthBounds = true;
    capabilities.resolveModes = false;
    capabilities.mirrorClampToEdge = has(VK_KHR_SAMPLER_MIRROR_CLAMP_TO_EDGE_EXTENSION_NAME);
    capabilities.displayTiming = has(VK_GOOGLE_DISPLAY_TIMING_EXTENSION_NAME);
    capabilities.maxTextureSize = physicalDeviceProperties.limits.maxImageDimension2D;
    // Strictly more than 512 MiB is needed; a largest local heap of exactly 512 MiB gives false.
    capabilities.preferHDR = description.dedicatedVideoMemory > (512ull << 20);
    capabilities.triangleFan = true;
    capabilities.dynamicDepthBias = true;
    // The device type is tested as well because discrete cards can also expose host-visible video
    // memory, and that does not make their memory unified.
    capabilities.uma = description.type == RenderDeviceType::INTEGRATED && hostVisibleDeviceMemory;
    capabilities.gpuUploadHeap = capabilities.uma;
    capabilities.queryPools = true;
    loadStoreOpNoneSupported = has(VK_EXT_LOAD_STORE_OP_NONE_EXTENSION_NAME);

    // Vulkan accepts null handles in descriptors and vertex bindings only with nullDescriptor
    // enabled, so devices without it get a small real buffer. This comes last because making a
    // buffer needs the device and its allocator.
    if (!nullDescriptorSupported) {
        RenderBufferDesc nullDesc;
        nullDesc.size = 16;
        nullDesc.heapType = RenderHeapType::DEFAULT;
        nullDesc.flags = RenderBufferFlag::VERTEX;
        nullBuffer = createBuffer(nullDesc);
    }
}

// The order is fixed: the null buffer goes before the allocator, and the allocator before the
// VkDevice it was built on. Leaving the two members to their own destructors would run them after
// vkDestroyDevice. After a failed construction all three may be null, and this still works.
VulkanDevice::~VulkanDevice() {
    nullBuffer.reset();
    allocator.reset();
    if (vk != VK_NULL_HANDLE) {
        vkDestroyDevice(vk, nullptr);
    }
}

std::unique_ptr<RenderDescriptorSet> VulkanDevice::createDescriptorSet(const RenderDescriptorSetDesc& desc) {
    return std::make_unique<VulkanDescriptorSet>(this, desc);
}

std::unique_ptr<RenderShader> VulkanDevice::createShader(const void* data, std::uint64_t size,
                                                         const char* entryPointName, RenderShaderFormat format) {
    return std::make_unique<VulkanShader>(this, data, size, entryPointName, format);
}

std::unique_ptr<RenderSampler> VulkanDevice::createSampler(const RenderSamplerDesc& desc) {
    return std::make_unique<VulkanSampler>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createComputePipeline(const RenderComputePipelineDesc& desc) {
    return std::make_unique<VulkanComputePipeline>(this, desc);
}

std::unique_ptr<RenderPipeline> VulkanDevice::createGraphicsPipeline(const RenderGraphicsPipelineDesc& desc) {
    return std::make_unique<VulkanGraphicsPipeline>(this, desc);
}

// The previous pipeline is ignored and the pipeline is built from `desc` alone, in line with
// `raytracingStateUpdate` being reported as false.
std::unique_ptr<RenderPipeline> VulkanDevice::createRaytracingPipeline(const RenderRaytracingPipelineDesc& desc,
                                                                       const RenderPipeline*) {
    return std::make_unique<VulkanRaytracingPipeline>(this, desc);
}

std::unique_ptr<RenderCommandQueue> VulkanDevice::createCommandQueue(RenderCommandListType type) {
    return std::make_unique<VulkanCommandQueue>(this, type);
}

// The null argument is the pool. VulkanPool::createBuffer makes the same object but passes itself
// there, and textures follow the same pattern.
std::unique_ptr<RenderBuffer> VulkanDevice::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(this, nullptr, desc);
}

std::unique_ptr<RenderTexture> VulkanDevice::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(this, nullptr, desc);
}

std::unique_ptr<RenderAccelerationStructure>
VulkanDevice::createAccelerationStructure(const RenderAccelerationStructureDesc& desc) {
    return std::make_unique<VulkanAccelerationStructure>(this, desc);
}

std::unique_ptr<RenderPool> VulkanDevice::createPool(const RenderPoolDesc& desc) {
    return std::make_unique<VulkanPool>(this, desc);
}

std::unique_ptr<RenderPipelineLayout> VulkanDevice::createPipelineLayout(const RenderPipelineLayoutDesc& desc) {
    return std::make_unique<VulkanPipelineLayout>(this, desc);
}

std::unique_ptr<RenderCommandFence> VulkanDevice::createCommandFence() {
    return std::make_unique<VulkanCommandFence>(this);
}

std::unique_ptr<RenderCommandSemaphore> VulkanDevice::createCommandSemaphore() {
    return std::make_unique<VulkanCommandSemaphore>(this);
}

std::unique_ptr<RenderFramebuffer> VulkanDevice::createFramebuffer(const RenderFramebufferDesc& desc) {
    return std::make_unique<VulkanFramebuffer>(this, desc);
}

std::unique_ptr<RenderQueryPool> VulkanDevice::createQueryPool(std::uint32_t queryCount) {
    return std::make_unique<VulkanQueryPool>(this, queryCount);
}

// Returns a bit mask, not a count: 5 means 1 and 4 samples. It comes from device-wide limits, so
// `format` only selects between depth and colour, and all colour formats get the same answer.
std::uint32_t VulkanDevice::getSampleCountsSupported(RenderFormat format) const {
    return RenderFormatIsDepth(format) ? physicalDeviceProperties.limits.framebufferDepthSampleCounts
                                       : physicalDeviceProperties.limits.framebufferColorSampleCounts;
}

// A pool is tied to one memory type, chosen here from the heap type before any resource exists. If
// none is found, `vk` stays null and isValid() returns false.
VulkanPool::VulkanPool(VulkanDevice* device, const RenderPoolDesc& desc) : device(device) {
    MemoryRequest request;
    switch (desc.heapType) {
    // Device-local memory is set as a preference rather than a requirement, unlike a hard demand
    // that could leave the search with no match.
    case RenderHeapType::DEFAULT: request.preferred = VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT; break;
    case RenderHeapType::UPLOAD:
    case RenderHeapType::READBACK: request = memoryRequestForHeap(desc.heapType); break;
    default: break;
    }
    // UINT32_MAX sets every bit of the type mask, so no memory type is ruled out in advance; a
    // real resource would narrow it.
    const int typeIndex = device->allocator->findMemoryTypeIndex(UINT32_MAX, request);
    if (typeIndex < 0) {
        std::fprintf(stderr, "vmaFindMemoryTypeIndex failed with error code 0x%X.\n",
                     static_cast<unsigned>(VK_ERROR_FEATURE_NOT_PRESENT));
        return;
    }
    vk = device->allocator->createPool(static_cast<std::uint32_t>(typeIndex), desc.minBlockCount, desc.maxBlockCount,
                                       desc.useLinearAlgorithm);
}

// Reaches the allocator through the plain `device` pointer, so the pool must be destroyed before
// its device.
VulkanPool::~VulkanPool() {
    device->allocator->destroyPool(vk);
}

std::unique_ptr<RenderBuffer> VulkanPool::createBuffer(const RenderBufferDesc& desc) {
    return std::make_unique<VulkanBuffer>(device, this, desc);
}

std::unique_ptr<RenderTexture> VulkanPool::createTexture(const RenderTextureDesc& desc) {
    return std::make_unique<VulkanTexture>(device, this, desc);
}

} // namespace facet
