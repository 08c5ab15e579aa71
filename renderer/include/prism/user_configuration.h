// The renderer's three settings records: the persistent user configuration with its validation
// and its JSON form ("prism.json"), and the emulator and enhancement switches, which are never
// stored.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace Prism {

struct UserConfiguration {
    enum class GraphicsAPI : int32_t { D3D12 = 0, Vulkan = 1, Metal = 2, Automatic = 3 };
    enum class Resolution : int32_t { Original = 0, WindowIntegerScale = 1, Manual = 2 };
    enum class Antialiasing : int32_t { None = 0, MSAA2X = 1, MSAA4X = 2, MSAA8X = 3 };
    enum class Filtering : int32_t { Nearest = 0, Linear = 1, AntiAliasedPixelScaling = 2 };
    enum class AspectRatio : int32_t { Original = 0, Expand = 1, Manual = 2 };
    enum class Upscale2D : int32_t { Original = 0, ScaledOnly = 1, All = 2 };
    enum class RefreshRate : int32_t { Original = 0, Display = 1, Manual = 2 };
    enum class InternalColorFormat : int32_t { Standard = 0, High = 1, Automatic = 2 };
    enum class HardwareResolve : int32_t { Disabled = 0, Enabled = 1, Automatic = 2 };

    // 16/9 in single precision, kept as a double.
    static constexpr double defaultAspectTarget = static_cast<double>(16.0f / 9.0f);
    // 0.1 in single precision, the lower bound of both aspect targets.
    static constexpr double minimumAspectTarget = static_cast<double>(0.1f);

    GraphicsAPI graphicsAPI = GraphicsAPI::Automatic;         // 0..3, Metal -> Automatic
    Resolution resolution = Resolution::WindowIntegerScale;   // 0..2
    int32_t displayBuffering = 0;                             // 0 or 1
    Antialiasing antialiasing = Antialiasing::None;           // 0..3
    double resolutionMultiplier = 2.0;                        // 0..32
    int32_t downsampleMultiplier = 1;                         // 1..32
    Filtering filtering = Filtering::AntiAliasedPixelScaling; // 0..2
    AspectRatio aspectRatio = AspectRatio::Original;          // 0..2
    double aspectTarget = defaultAspectTarget;                // 0.1..100
    AspectRatio extAspectRatio = AspectRatio::Original;       // 0..2
    double extAspectTarget = defaultAspectTarget;             // 0.1..100
    Upscale2D upscale2D = Upscale2D::ScaledOnly;              // 0..2
    bool threePointFiltering = true;
    RefreshRate refreshRate = RefreshRate::Original;                          // 0..2
    int32_t refreshRateTarget = 60;                                           // 10..1000
    InternalColorFormat internalColorFormat = InternalColorFormat::Automatic; // 0..2
    HardwareResolve hardwareResolve = HardwareResolve::Automatic;             // 0..2
    bool idleWorkActive = true;
    bool developerMode = false;

    // Clamps every field into its range; Metal becomes Automatic.
    void validate();

    // 2, 4 or 8 for the MSAA settings, 1 otherwise.
    uint32_t msaaSampleCount() const { return sampleCountFromAntialiasing(antialiasing); }
    static uint32_t sampleCountFromAntialiasing(Antialiasing antialiasing);

    // False only for Metal.
    static bool isGraphicsAPISupported(GraphicsAPI api);
    // Automatic becomes Vulkan, the only API this platform offers; other values are unchanged.
    static GraphicsAPI resolveGraphicsAPI(GraphicsAPI api);

    // Reads the settings file format. A syntax or type error writes "JSON parsing error: %s\n"
    // to stderr, resets every field to its default and returns false. Does not validate.
    bool readConfiguration(std::istream& stream);
    // Writes the settings file format; false when the stream failed.
    bool writeConfiguration(std::ostream& stream) const;

    bool operator==(const UserConfiguration&) const = default;
};

struct EmulatorConfiguration {
    bool postBlendNoise = true;
    bool postBlendNoiseNegative = false;
    bool renderToRAM = true;
    bool copyWithGPU = true;
};

struct EnhancementConfiguration {
    enum PresentationMode : int32_t { Console = 0, SkipBuffering = 1, PresentEarly = 2 };

    bool reinterpretationFixULS = true;
    int32_t presentationMode = Console;
    bool removeBlackBorders = true;
    bool fixRectLR = true;
    bool forceBranch = false;
    bool fixBilerpMismatch = true;
    bool framebufferFastPath = true;
    bool scaleLOD = false;
};

} // namespace Prism
