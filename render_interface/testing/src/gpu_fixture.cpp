// The shared software-driver device of the GPU tests and the validation-log check.
#include "facet_testing/gpu_fixture.h"

#include "vulkan_device.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#if defined(__SANITIZE_THREAD__)
// The validation layer is not built with the sanitizer, which sees its accesses only through the
// calls it intercepts (memcpy, malloc, free); those made by the layer's own code, around its
// unsynchronised statistics, are ignored. The ignoring holds only while the layer stays loaded,
// and the Vulkan loader unloads it with the last instance: it is kept for the life of the process.
// The software driver is not built with the sanitizer either; its own threads (pipeline
// compilers, rasteriser workers) race on its internal state, so its races are named by library.
// Every GPU test binary links this fixture, so the suppressions hold for all of them.
extern "C" const char* __tsan_default_suppressions() {
    return "called_from_lib:libVkLayer_khronos_validation.so\nrace:libvulkan_lvp.so\n";
}
[[maybe_unused]] static const bool layerPinned = [] {
    dlopen("libVkLayer_khronos_validation.so", RTLD_NOW | RTLD_NODELETE);
    return true;
}();
#endif

namespace facet_testing {

namespace {

const char* const LayerManifest = "/usr/share/vulkan/explicit_layer.d/VkLayer_khronos_validation.json";

struct Shared {
    std::unique_ptr<facet::RenderInterface> renderInterface;
    std::unique_ptr<facet::RenderDevice> device;
    std::unique_ptr<facet::RenderCommandQueue> queue;
    std::string logPath;
    bool validation = false;
};

Shared& shared() {
    static Shared instance;
    return instance;
}

class GpuEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Shared& s = shared();
        if (std::filesystem::exists(LayerManifest) && std::getenv("FACET_NO_VALIDATION") == nullptr) {
            const auto dir = std::filesystem::temp_directory_path() / ("facet_tests_" + std::to_string(getpid()));
            std::filesystem::create_directories(dir);
            s.logPath = (dir / "validation.txt").string();
            std::ofstream(s.logPath, std::ios::trunc).close();
            std::ofstream settings(dir / "vk_layer_settings.txt");
            settings << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                     << "khronos_validation.report_flags = error\n"
                     << "khronos_validation.log_filename = " << s.logPath << "\n";
            settings.close();
            setenv("VK_LAYER_SETTINGS_PATH", dir.c_str(), 1);
            setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
            s.validation = true;
        }
        // Only the software driver: tests must not depend on the machine's GPU.
        setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.json", 0);
        s.renderInterface = facet::CreateVulkanInterface();
        if (s.renderInterface) {
            s.device = s.renderInterface->createDevice("");
        }
        if (s.device) {
            s.queue = s.device->createCommandQueue(facet::RenderCommandListType::DIRECT);
        }
    }
    void TearDown() override {
        Shared& s = shared();
        s.queue.reset();
        s.device.reset();
        s.renderInterface.reset();
        if (!s.logPath.empty()) {
            std::filesystem::remove_all(std::filesystem::path(s.logPath).parent_path());
        }
    }
};

[[maybe_unused]] const auto* const environment = ::testing::AddGlobalTestEnvironment(new GpuEnvironment);

} // namespace

void setFenceReportInterval(facet::RenderDevice* device, std::uint64_t nanoseconds) {
    static_cast<facet::VulkanDevice*>(device)->fenceReportIntervalNs = nanoseconds;
}

bool validationLayerActive() {
    return shared().validation;
}

std::size_t validationLogSize() {
    if (shared().logPath.empty()) {
        return 0;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(shared().logPath, error);
    return error ? 0 : static_cast<std::size_t>(size);
}

std::string validationMessagesSince(std::size_t from) {
    if (shared().logPath.empty()) {
        return {};
    }
    std::ifstream file(shared().logPath);
    std::stringstream text;
    text << file.rdbuf();
    const std::string all = text.str();
    return from < all.size() ? all.substr(from) : std::string();
}

void GpuTest::SetUp() {
    if (!shared().device) {
        GTEST_SKIP() << "no Vulkan device on this machine";
    }
    validationLogStart = validationLogSize();
}

void GpuTest::TearDown() {
    if (!shared().device || validationErrorsExpected) {
        return;
    }
    EXPECT_EQ(validationMessagesSince(validationLogStart), "") << "the validation layer reported errors";
}

facet::RenderInterface* GpuTest::renderInterface() {
    return shared().renderInterface.get();
}
facet::RenderDevice* GpuTest::device() {
    return shared().device.get();
}
facet::RenderCommandQueue* GpuTest::queue() {
    return shared().queue.get();
}

void GpuTest::runOnce(const std::function<void(facet::RenderCommandList&)>& record) {
    auto list = queue()->createCommandList();
    auto fence = device()->createCommandFence();
    list->begin();
    record(*list);
    list->end();
    const facet::RenderCommandList* lists[] = {list.get()};
    queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
}

std::vector<std::uint8_t> GpuTest::readTexture(facet::RenderTexture* texture, facet::RenderFormat format,
                                               std::uint32_t width, std::uint32_t height, std::uint32_t bytesPerTexel) {
    const std::uint64_t size = std::uint64_t(width) * height * bytesPerTexel;
    auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
    runOnce([&](facet::RenderCommandList& list) {
        facet::RenderTextureBarrier toCopy{texture, facet::RenderTextureLayout::COPY_SOURCE};
        list.barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toCopy, 1);
        list.copyTextureRegion(
            facet::RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, width, height, 1, width),
            facet::RenderTextureCopyLocation::Subresource(texture));
        facet::RenderTextureBarrier toRead{texture, facet::RenderTextureLayout::SHADER_READ};
        list.barriers(facet::RenderBarrierStage::COPY, nullptr, 0, &toRead, 1);
    });
    std::vector<std::uint8_t> bytes(size);
    std::memcpy(bytes.data(), readback->map(), size);
    readback->unmap();
    return bytes;
}

facet::RenderBufferDesc GpuTest::bufferDesc(std::uint64_t size, facet::RenderHeapType heap, std::uint32_t flags) {
    facet::RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return desc;
}

facet::RenderTextureDesc GpuTest::texture2D(std::uint32_t width, std::uint32_t height, facet::RenderFormat format,
                                            std::uint32_t flags, std::uint32_t layers) {
    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = layers;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

} // namespace facet_testing
