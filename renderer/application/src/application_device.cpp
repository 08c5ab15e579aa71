// The render interface and device of set-up: API resolution, creation with the Automatic
// fall-back, the device description and the driver workarounds.
#include "prism/application/application.h"

#include "facet/vulkan_interface.h"

#include <cinttypes>
#include <cstdio>

namespace Prism {

namespace {

// PCI vendor ids, compared with the device description's vendor to choose a branch in
// applyDriverWorkarounds.
constexpr uint32_t vendorNvidia = 0x10DE;
constexpr uint32_t vendorIntel = 0x8086;
constexpr uint32_t vendorAmd = 0x1002;

} // namespace

// The D3D12 factory returns an empty pointer, so on this platform a D3D12 request leaves
// renderInterface null. With the Automatic setting setupDevice then moves on to Vulkan; with D3D12
// chosen explicitly it ends in GraphicsAPINotFound.
GraphicsFactories GraphicsFactories::platform() {
    GraphicsFactories factories;
    factories.createD3D12 = [] { return std::unique_ptr<facet::RenderInterface>(); };
    factories.createVulkan = [] { return facet::CreateVulkanInterface(); };
    factories.resolveGraphicsAPI = &UserConfiguration::resolveGraphicsAPI;
    return factories;
}

// Success here means only that the API value was usable: renderInterface and device may both still
// be null, and setupDevice tests them afterwards. Automatic has no case of its own and would land
// in the default branch, so the value must be resolved first.
Application::SetupResult Application::createInterface(UserConfiguration::GraphicsAPI api) {
    switch (api) {
    case UserConfiguration::GraphicsAPI::D3D12:
        renderInterface = factories.createD3D12 ? factories.createD3D12() : nullptr;
        break;
    case UserConfiguration::GraphicsAPI::Vulkan:
        renderInterface = factories.createVulkan ? factories.createVulkan() : nullptr;
        break;
    case UserConfiguration::GraphicsAPI::Metal:
        std::fprintf(stderr, "Metal is not supported on this platform. Please select a different Graphics API.\n");
        return SetupResult::InvalidGraphicsAPI;
    default:
        std::fprintf(stderr, "Unknown Graphics API specified in configuration.\n");
        return SetupResult::InvalidGraphicsAPI;
    }
    std::fprintf(stderr, "[prismsetup] render interface created = %p; creating device\n",
                 static_cast<void*>(renderInterface.get()));
    if (renderInterface != nullptr) {
        device = renderInterface->createDevice("");
        std::fprintf(stderr, "[prismsetup] createDevice -> %p\n", static_cast<void*>(device.get()));
    }
    return SetupResult::Success;
}

// Replaces a working D3D12 device with a Vulkan one. The new device is not passed through
// applyDriverWorkarounds again.
Application::SetupResult Application::fallBackToVulkan() {
    std::fprintf(stdout, "Falling back to Vulkan due to device workaround.\n");
    std::fflush(stdout);
    // The device goes before the interface that created it.
    device.reset();
    renderInterface.reset();
    renderInterface = factories.createVulkan ? factories.createVulkan() : nullptr;
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        return SetupResult::GraphicsAPINotFound;
    }
    // Recorded once the Vulkan interface exists, because the swap chain, the inspector and the
    // game editor later read this value to learn which API is in use.
    resolvedGraphicsAPI = static_cast<int32_t>(UserConfiguration::GraphicsAPI::Vulkan);
    device = renderInterface->createDevice("");
    if (device == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }
    return SetupResult::Success;
}

Application::SetupResult Application::applyDriverWorkarounds(const facet::RenderDeviceDescription& description) {
    using API = UserConfiguration::GraphicsAPI;
    // Set ahead of the early return, so the user's choice counts for Vulkan too; the vendor rules
    // below are for D3D12 only.
    hardwareResolve = userConfig.hardwareResolve != UserConfiguration::HardwareResolve::Disabled;
    if (resolvedGraphicsAPI != static_cast<int32_t>(API::D3D12)) {
        return SetupResult::Success;
    }
    const bool automaticAPI = userConfig.graphicsAPI == API::Automatic;
    const uint64_t driver = description.driverVersion;
    bool fallBack = false;
    switch (description.vendor) {
    case vendorNvidia:
        if (userConfig.hardwareResolve == UserConfiguration::HardwareResolve::Automatic) {
            // The bound is exclusive after adding one: driver 0x200000000F19BD still gets hardware
            // resolve, 0x200000000F19BE does not.
            hardwareResolve = driver + 1 < 0x200000000F19BFull;
        }
        // Applies only while the API is Automatic; an explicit D3D12 choice is kept. The bound is
        // inclusive.
        fallBack = automaticAPI && driver <= 0x1E0000000E1D5Aull;
        break;
    // Unlike the NVIDIA rule this ignores automaticAPI, so an older driver moves to Vulkan even
    // when D3D12 was chosen explicitly. The first AMD test behaves the same way.
    case vendorIntel: fallBack = driver < 0x1F000000650844ull; break;
    case vendorAmd:
        if (driver < 0x1800142B080005ull) {
            fallBack = true;
        } else if (automaticAPI) {
            // The vendor id cannot tell GPU generations apart, so the name is searched: "AMD
            // Radeon RX 7900 XT" matches, "AMD Radeon RX 6800" does not.
            const bool rdna3 = description.name.find("AMD Radeon RX 7") != std::string::npos ||
                               description.name.find("AMD Radeon(TM) RX 7") != std::string::npos;
            // An Automatic colour format together with preferHDR is the combination for which
            // setupGpu turns HDR on, so a user who picked Standard or High keeps D3D12.
            fallBack = rdna3 && userConfig.internalColorFormat == UserConfiguration::InternalColorFormat::Automatic &&
                       device->getCapabilities().preferHDR;
        }
        break;
    default: break;
    }
    // Must stay the last step: fallBackToVulkan destroys the device that description may refer
    // into.
    return fallBack ? fallBackToVulkan() : SetupResult::Success;
}

Application::SetupResult Application::setupDevice() {
    using API = UserConfiguration::GraphicsAPI;
    const API configured = userConfig.graphicsAPI;
    const API resolved = factories.resolveGraphicsAPI ? factories.resolveGraphicsAPI(configured)
                                                      : UserConfiguration::resolveGraphicsAPI(configured);
    resolvedGraphicsAPI = static_cast<int32_t>(resolved);
    std::fprintf(stderr, "[prismsetup] resolved API = %d\n", resolvedGraphicsAPI);

    // A device that is already set is kept; only the resolved API is worked out again.
    if (device == nullptr) {
        SetupResult result = createInterface(resolved);
        if (result != SetupResult::Success) {
            return result;
        }
        // The other API is tried once, and only for Automatic. An explicit choice that yields no
        // device falls through to the errors below.
        if (configured == API::Automatic && device == nullptr) {
            if (resolvedGraphicsAPI == static_cast<int32_t>(API::D3D12)) {
                std::fprintf(stderr, "Unable to initialize a D3D12 device. Falling back to Vulkan.\n");
                resolvedGraphicsAPI = static_cast<int32_t>(API::Vulkan);
            } else {
                std::fprintf(stderr, "Unable to initialize a Vulkan device. Falling back to D3D12.\n");
                resolvedGraphicsAPI = static_cast<int32_t>(API::D3D12);
            }
            renderInterface.reset();
            result = createInterface(static_cast<API>(resolvedGraphicsAPI));
            if (result != SetupResult::Success) {
                return result;
            }
        }
    }
    // Tested before the device, so that a failed interface is reported as GraphicsAPINotFound and
    // not as a lack of suitable hardware.
    if (renderInterface == nullptr) {
        std::fprintf(stderr, "Unable to initialize graphics API.\n");
        return SetupResult::GraphicsAPINotFound;
    }
    if (device == nullptr) {
        std::fprintf(stderr, "Unable to find compatible graphics device.\n");
        return SetupResult::GraphicsDeviceNotFound;
    }

    const facet::RenderDeviceDescription& description = device->getDescription();
    std::fprintf(stdout, "Device Name: %s\n", description.name.c_str());
    std::fprintf(stdout, "Device Vendor: 0x%X\n", description.vendor);
    std::fprintf(stdout, "Driver Version: 0x%" PRIx64 "\n", description.driverVersion);
    std::fflush(stdout);
    return applyDriverWorkarounds(description);
}

} // namespace Prism
