// The Vulkan interface: loader, instance with the window system's surface extensions, and the
// list of device names.
#include "vulkan_device.h"

#include "facet/vulkan_interface.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <set>

namespace facet {

namespace {

// The static set is built on first use, and the returned reference stays valid for the rest of the
// program.
const std::set<std::string>& requiredInstanceExtensions() {
    static const std::set<std::string> extensions = {"VK_KHR_surface"};
    return extensions;
}

// Surface extensions of the window systems SDL may run on; enabled when offered.
const std::set<std::string>& optionalInstanceExtensions() {
    static const std::set<std::string> extensions = {"VK_KHR_xlib_surface", "VK_KHR_xcb_surface",
                                                     "VK_KHR_wayland_surface"};
    return extensions;
}

// The instance extensions SDL asks for its windows, when SDL video and its Vulkan loader are up.
std::vector<std::string> sdlInstanceExtensions() {
    std::vector<std::string> names;
    // Without SDL video the list stays empty, so the instance then demands only VK_KHR_surface.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        return names;
    }
    // A video driver without Vulkan (the dummy driver) leaves SDL's extension query unset, and
    // calling it would jump through a null pointer: loading the Vulkan library tells first.
    if (SDL_Vulkan_LoadLibrary(nullptr) != 0) {
        return names;
    }
    unsigned int count = 0;
    std::vector<const char*> list;
    // The first call only asks for the count, the second fills the list. If either fails, the list
    // ends up empty, so no unfilled pointer reaches the loop below.
    if (SDL_Vulkan_GetInstanceExtensions(nullptr, &count, nullptr)) {
        list.resize(count);
        if (!SDL_Vulkan_GetInstanceExtensions(nullptr, &count, list.data())) {
            list.clear();
        }
    }
    // The names are copied into strings before the library is unloaded, so the result does not
    // depend on pointers obtained from SDL.
    for (const char* name : list) {
        names.emplace_back(name);
    }
    // Balances SDL_Vulkan_LoadLibrary above. SDL counts its loads, so a library that is also in
    // use elsewhere stays loaded.
    SDL_Vulkan_UnloadLibrary();
    return names;
}

} // namespace

// Each step needs the one before it, and the first failure prints a message and returns early with
// no instance. A constructor has no result to return, so CreateVulkanInterface asks isValid()
// afterwards.
VulkanInterface::VulkanInterface() {
    // volk finds the Vulkan loader and fills the global function pointers, so no vk function may
    // be called before this succeeds.
    if (volkInitialize() != VK_SUCCESS) {
        std::fprintf(stderr, "volkInitialize failed with error code 0x%X.\n",
                     static_cast<unsigned>(VK_ERROR_INITIALIZATION_FAILED));
        return;
    }
    appInfo = {VK_STRUCTURE_TYPE_APPLICATION_INFO};
    appInfo.pApplicationName = "facet";
    appInfo.applicationVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.pEngineName = "facet";
    appInfo.engineVersion = VK_MAKE_VERSION(1, 0, 0);
    appInfo.apiVersion = VK_MAKE_VERSION(1, 2, 0);

    std::uint32_t count = 0;
    vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    std::vector<VkExtensionProperties> available(count);
    vkEnumerateInstanceExtensionProperties(nullptr, &count, available.data());

    std::set<std::string> required = requiredInstanceExtensions();
    for (const auto& name : sdlInstanceExtensions()) {
        required.insert(name);
    }
    // Starts as a copy of the required names and loses each one the loader offers; whatever
    // remains is missing. With VK_KHR_surface and VK_KHR_xcb_surface required and only the first
    // offered, VK_KHR_xcb_surface is left and reported.
    std::set<std::string> missing = required;
    std::set<std::string> optional;
    for (const auto& extension : available) {
        missing.erase(extension.extensionName);
        // A window-system extension that SDL already asked for is skipped here, so that no name is
        // enabled twice.
        if (optionalInstanceExtensions().count(extension.extensionName) && !required.count(extension.extensionName)) {
            optional.insert(extension.extensionName);
        }
    }
    if (!missing.empty()) {
        for (const auto& name : missing) {
            std::fprintf(stderr, "Missing required extension: %s.\n", name.c_str());
        }
        std::fprintf(stderr, "Unable to create instance. Required extensions are missing.\n");
        return;
    }
    // These pointers refer to the strings inside both sets, which must stay unchanged until
    // vkCreateInstance returns.
    std::vector<const char*> names;
    for (const auto& name : required)
        names.push_back(name.c_str());
    for (const auto& name : optional)
        names.push_back(name.c_str());

    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &appInfo;
    info.enabledExtensionCount = static_cast<std::uint32_t>(names.size());
    info.ppEnabledExtensionNames = names.data();
    const VkResult result = vkCreateInstance(&info, nullptr, &instance);
    // Vulkan error codes are negative, while zero and positive values are success codes.
    if (result < 0) {
        instance = VK_NULL_HANDLE;
        std::fprintf(stderr, "vkCreateInstance failed with error code 0x%X.\n", static_cast<unsigned>(result));
        return;
    }
    // Loads the instance-level functions. The device enumeration below calls through them, so it
    // has to come later.
    volkLoadInstance(instance);
    capabilities.shaderFormat = RenderShaderFormat::SPIRV;

    count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(device, &properties);
        // The CPU type has the highest value of the core device types, so this drops only devices
        // that report a type beyond the known ones.
        if (properties.deviceType <= VK_PHYSICAL_DEVICE_TYPE_CPU) {
            deviceNames.emplace_back(properties.deviceName);
        }
    }
}

// Vulkan requires everything made from the instance to be destroyed first, so devices must be gone
// before the interface.
VulkanInterface::~VulkanInterface() {
    if (instance != VK_NULL_HANDLE) {
        vkDestroyInstance(instance, nullptr);
    }
}

// The device receives a pointer to this interface and so must not outlive it. A device that fails
// to set itself up is destroyed here and the caller gets null.
std::unique_ptr<RenderDevice> VulkanInterface::createDevice(const std::string& preferredDeviceName) {
    auto device = std::make_unique<VulkanDevice>(this, preferredDeviceName);
    if (!device->isValid()) {
        return nullptr;
    }
    return device;
}

// Turns a failed constructor into a null result, so callers never hold an interface that reports
// itself invalid.
std::unique_ptr<RenderInterface> CreateVulkanInterface() {
    auto renderInterface = std::make_unique<VulkanInterface>();
    if (!renderInterface->isValid()) {
        return nullptr;
    }
    return renderInterface;
}

} // namespace facet
