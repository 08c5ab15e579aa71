// The GUI library's Vulkan back end (built from the package's example sources with its own
// function pointers) over the render interface's native Vulkan objects. Every Vulkan object the
// inspector holds itself is made and destroyed through the render interface.
#include "inspector_vulkan.h"

#include "facet/vulkan_native.h"

#include <imgui.h>
#include <imgui_impl_vulkan.h>

#include <algorithm>
#include <cstdio>

namespace Prism {

namespace {

void checkResult(VkResult result) {
    Inspector::reportVulkanResult(static_cast<int32_t>(result));
}

PFN_vkVoidFunction loadFunction(const char* name, void* instance) {
    return facet::getInstanceProcAddress(static_cast<VkInstance>(instance), name);
}

} // namespace

Inspector::VulkanBackend::~VulkanBackend() {
    if (initialised) {
        ImGui_ImplVulkan_Shutdown();
    }
    facet::destroyRenderPass(device, static_cast<VkRenderPass>(renderPass));
    facet::destroyDescriptorPool(device, static_cast<VkDescriptorPool>(descriptorPool));
}

bool Inspector::VulkanBackend::setup(facet::RenderDevice* renderDevice, facet::RenderSwapChain* swapChain) {
    facet::VulkanNativeDevice native;
    facet::VulkanNativeQueue queue;
    facet::RenderCommandQueue* commandQueue = swapChain != nullptr ? swapChain->getCommandQueue() : nullptr;
    const facet::RenderFormat format = swapChain != nullptr ? swapChain->getFormat() : facet::RenderFormat::UNKNOWN;
    if (!facet::getVulkanNativeDevice(renderDevice, native) || commandQueue == nullptr ||
        !facet::getVulkanNativeQueue(commandQueue, queue) || format == facet::RenderFormat::UNKNOWN) {
        std::fprintf(stderr, "[prism][inspector] the swap chain gives no Vulkan queue or format: nothing is drawn\n");
        return false;
    }
    if (!ImGui_ImplVulkan_LoadFunctions(&loadFunction, native.instance)) {
        std::fprintf(stderr, "[prism][inspector] the Vulkan functions of the GUI could not be loaded\n");
        return false;
    }
    device = renderDevice;
    renderPass = facet::createRenderPass(renderDevice, &format, 1, facet::RenderFormat::UNKNOWN, 1);
    const VkDescriptorPoolSize fontSampler{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, 1};
    descriptorPool = facet::createDescriptorPool(renderDevice, &fontSampler, 1, false);
    if (renderPass == nullptr || descriptorPool == nullptr) {
        return false;
    }

    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = native.instance;
    info.PhysicalDevice = native.physicalDevice;
    info.Device = native.device;
    info.QueueFamily = queue.familyIndex;
    info.Queue = queue.queue;
    info.DescriptorPool = static_cast<VkDescriptorPool>(descriptorPool);
    info.Subpass = 0;
    info.MinImageCount = 2;
    // Vertex and index buffers are reused after this many frames: enough for every present
    // that can be in flight.
    info.ImageCount = std::max<uint32_t>(2, swapChain->getTextureCount());
    info.MSAASamples = VK_SAMPLE_COUNT_1_BIT;
    info.CheckVkResultFn = &checkResult;
    if (!ImGui_ImplVulkan_Init(&info, static_cast<VkRenderPass>(renderPass))) {
        std::fprintf(stderr, "[prism][inspector] the GUI's Vulkan back end did not start\n");
        return false;
    }
    initialised = true;

    // The fonts go up once, at construction: recorded on a list of the swap chain's queue and
    // waited for before the staging objects are freed.
    std::unique_ptr<facet::RenderCommandList> list = commandQueue->createCommandList();
    std::unique_ptr<facet::RenderCommandFence> fence = renderDevice->createCommandFence();
    if (list == nullptr || fence == nullptr) {
        return false;
    }
    list->begin();
    const bool recorded = ImGui_ImplVulkan_CreateFontsTexture(facet::getVulkanCommandBuffer(list.get()));
    list->end();
    const facet::RenderCommandList* lists[] = {list.get()};
    commandQueue->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    const bool uploaded = commandQueue->waitForCommandFence(fence.get());
    ImGui_ImplVulkan_DestroyFontUploadObjects();
    if (!recorded || !uploaded) {
        std::fprintf(stderr, "[prism][inspector] the GUI's fonts were not uploaded\n");
        return false;
    }
    return true;
}

void Inspector::VulkanBackend::newFrame() {
    ImGui_ImplVulkan_NewFrame();
}

bool Inspector::VulkanBackend::record(ImDrawData* data, facet::RenderCommandList* list) {
    const VkCommandBuffer commands = facet::beginForeignRecording(list);
    if (commands == VK_NULL_HANDLE) {
        return false;
    }
    ImGui_ImplVulkan_RenderDrawData(data, commands);
    return true;
}

} // namespace Prism
