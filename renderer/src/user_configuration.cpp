// Validation and the JSON settings format of the user configuration.
#include "prism/user_configuration.h"

#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <string_view>

namespace Prism {

namespace {

using json = nlohmann::json;

// Brings user settings into range and moves them to and from JSON. Reading fills a local copy that
// starts with the defaults and assigns it once parsing is over, so a type error cannot leave a
// half-read configuration. Reading does not check ranges; validate does that and has to be called
// separately. Enumerations travel as strings through one table per type, used in both directions,
// so reading and writing agree on the names.
template <typename E> E clampEnum(E v, int32_t low, int32_t high) {
    return static_cast<E>(std::clamp(static_cast<int32_t>(v), low, high));
}

// The JSON strings of an enumeration, by value.
template <typename E, std::size_t N> struct EnumNames {
    std::array<std::string_view, N> names;

    // A value outside the table is written as its first name, so the file holds a known string
    // even when validate has not run.
    std::string_view write(E v) const {
        const auto i = static_cast<int32_t>(v);
        return (i >= 0 && static_cast<std::size_t>(i) < N) ? names[i] : names[0];
    }
    // Exact match; anything else, a non-string included, gives value 0.
    E read(const json& j) const {
        if (j.is_string()) {
            const auto& s = j.get_ref<const std::string&>();
            for (std::size_t i = 0; i < N; i++) {
                if (s == names[i]) {
                    return static_cast<E>(i);
                }
            }
        }
        return static_cast<E>(0);
    }
};

using UC = UserConfiguration;
// A name's position is the value of its enumerator, so the order here must follow the enumeration.
// The upper bounds in validate are the table sizes minus one and change with them.
constexpr EnumNames<UC::GraphicsAPI, 4> graphicsAPINames{{"D3D12", "Vulkan", "Metal", "Automatic"}};
constexpr EnumNames<UC::Resolution, 3> resolutionNames{{"Original", "WindowIntegerScale", "Manual"}};
constexpr EnumNames<UC::Antialiasing, 4> antialiasingNames{{"None", "MSAA2X", "MSAA4X", "MSAA8X"}};
constexpr EnumNames<UC::Filtering, 3> filteringNames{{"Nearest", "Linear", "AntiAliasedPixelScaling"}};
constexpr EnumNames<UC::AspectRatio, 3> aspectRatioNames{{"Original", "Expand", "Manual"}};
constexpr EnumNames<UC::Upscale2D, 3> upscale2DNames{{"Original", "ScaledOnly", "All"}};
constexpr EnumNames<UC::RefreshRate, 3> refreshRateNames{{"Original", "Display", "Manual"}};
constexpr EnumNames<UC::InternalColorFormat, 3> colorFormatNames{{"Standard", "High", "Automatic"}};
constexpr EnumNames<UC::HardwareResolve, 3> hardwareResolveNames{{"Disabled", "Enabled", "Automatic"}};

// A type error of the settings file; its text goes into the parsing-error line.
struct ConfigTypeError {
    std::string text;
};

double readDouble(const json& j, const char* key) {
    // Integer numbers pass too, so 2 and 2.0 are equally good for a double; a number written as a
    // string does not.
    if (!j.is_number()) {
        throw ConfigTypeError{std::string("type must be number for key \"") + key + "\""};
    }
    return j.get<double>();
}

// Integers saturate at the int32 range, so any JSON number converts without overflow.
int32_t readInt(const json& j, const char* key) {
    if (!j.is_number()) {
        throw ConfigTypeError{std::string("type must be number for key \"") + key + "\""};
    }
    constexpr auto low = std::numeric_limits<int32_t>::min();
    constexpr auto high = std::numeric_limits<int32_t>::max();
    // The library counts unsigned values as integers as well, so this test has to come first:
    // through int64_t the largest uint64_t would become -1 rather than saturate. 3000000000 ends
    // as 2147483647.
    if (j.is_number_unsigned()) {
        return static_cast<int32_t>(std::min<uint64_t>(j.get<uint64_t>(), high));
    }
    if (j.is_number_integer()) {
        return static_cast<int32_t>(std::clamp<int64_t>(j.get<int64_t>(), low, high));
    }
    // Converting a double outside the int32 range is undefined behaviour, so the clamp comes
    // before the cast. The cast drops the fraction: 2.9 becomes 2 and -2.9 becomes -2.
    return static_cast<int32_t>(std::clamp(j.get<double>(), static_cast<double>(low), static_cast<double>(high)));
}

bool readBool(const json& j, const char* key) {
    // Numbers are refused, so 0 and 1 do not stand for false and true.
    if (!j.is_boolean()) {
        throw ConfigTypeError{std::string("type must be boolean for key \"") + key + "\""};
    }
    return j.get<bool>();
}

} // namespace

void UserConfiguration::validate() {
    graphicsAPI = clampEnum(graphicsAPI, 0, 3);
    resolution = clampEnum(resolution, 0, 2);
    // Folds a count into a flag: 3 becomes 1 and -2 becomes 0.
    displayBuffering = displayBuffering > 0 ? 1 : 0;
    antialiasing = clampEnum(antialiasing, 0, 3);
    aspectRatio = clampEnum(aspectRatio, 0, 2);
    extAspectRatio = clampEnum(extAspectRatio, 0, 2);
    upscale2D = clampEnum(upscale2D, 0, 2);
    resolutionMultiplier = std::clamp(resolutionMultiplier, 0.0, 32.0);
    downsampleMultiplier = std::clamp(downsampleMultiplier, 1, 32);
    filtering = clampEnum(filtering, 0, 2);
    aspectTarget = std::clamp(aspectTarget, minimumAspectTarget, 100.0);
    extAspectTarget = std::clamp(extAspectTarget, minimumAspectTarget, 100.0);
    refreshRate = clampEnum(refreshRate, 0, 2);
    refreshRateTarget = std::clamp(refreshRateTarget, 10, 1000);
    internalColorFormat = clampEnum(internalColorFormat, 0, 2);
    hardwareResolve = clampEnum(hardwareResolve, 0, 2);
    // Runs after the clamp, when an out-of-range value has already settled. Metal is the API
    // isGraphicsAPISupported refuses; Automatic replaces it, which resolveGraphicsAPI turns into
    // Vulkan.
    if (graphicsAPI == GraphicsAPI::Metal) {
        graphicsAPI = GraphicsAPI::Automatic;
    }
}

uint32_t UserConfiguration::sampleCountFromAntialiasing(Antialiasing antialiasing) {
    switch (antialiasing) {
    case Antialiasing::MSAA2X: return 2;
    case Antialiasing::MSAA4X: return 4;
    case Antialiasing::MSAA8X: return 8;
    // Covers None and values outside the enumeration: one sample per pixel.
    default: return 1;
    }
}

bool UserConfiguration::isGraphicsAPISupported(GraphicsAPI api) {
    return api != GraphicsAPI::Metal;
}

// Replaces Automatic alone; another value comes back as it is, with no check of whether it is
// supported.
UserConfiguration::GraphicsAPI UserConfiguration::resolveGraphicsAPI(GraphicsAPI api) {
    return api == GraphicsAPI::Automatic ? GraphicsAPI::Vulkan : api;
}

bool UserConfiguration::readConfiguration(std::istream& stream) {
    UserConfiguration c;
    try {
        const json root = platform::parse_json(stream);
        if (!root.is_object()) {
            throw ConfigTypeError{"the root must be an object"};
        }
        const auto it = root.find("configuration");
        // A root object without this key is not an error: the defaults are kept and the stream
        // state decides the result.
        if (it != root.end()) {
            const json& j = *it;
            if (!j.is_object()) {
                throw ConfigTypeError{"\"configuration\" must be an object"};
            }
            // The presence check is required: operator[] on a const JSON object must not be given
            // a missing key.
            const auto has = [&](const char* key) { return j.contains(key); };
            // Enumerations are lenient where numbers and booleans are strict. "vulkan" in lower
            // case, or a number, yields value 0, D3D12, whatever the default is, while a wrong
            // type for displayBuffering rejects the whole file.
            if (has("graphicsAPI"))
                c.graphicsAPI = graphicsAPINames.read(j["graphicsAPI"]);
            if (has("resolution"))
                c.resolution = resolutionNames.read(j["resolution"]);
            if (has("displayBuffering"))
                c.displayBuffering = readInt(j["displayBuffering"], "displayBuffering");
            if (has("antialiasing"))
                c.antialiasing = antialiasingNames.read(j["antialiasing"]);
            if (has("resolutionMultiplier"))
                c.resolutionMultiplier = readDouble(j["resolutionMultiplier"], "resolutionMultiplier");
            if (has("downsampleMultiplier"))
                c.downsampleMultiplier = readInt(j["downsampleMultiplier"], "downsampleMultiplier");
            if (has("filtering"))
                c.filtering = filteringNames.read(j["filtering"]);
            if (has("aspectRatio"))
                c.aspectRatio = aspectRatioNames.read(j["aspectRatio"]);
            if (has("aspectTarget"))
                c.aspectTarget = readDouble(j["aspectTarget"], "aspectTarget");
            if (has("extAspectRatio"))
                c.extAspectRatio = aspectRatioNames.read(j["extAspectRatio"]);
            if (has("extAspectTarget"))
                c.extAspectTarget = readDouble(j["extAspectTarget"], "extAspectTarget");
            if (has("upscale2D"))
                c.upscale2D = upscale2DNames.read(j["upscale2D"]);
            if (has("threePointFiltering"))
                c.threePointFiltering = readBool(j["threePointFiltering"], "threePointFiltering");
            if (has("refreshRate"))
                c.refreshRate = refreshRateNames.read(j["refreshRate"]);
            if (has("refreshRateTarget"))
                c.refreshRateTarget = readInt(j["refreshRateTarget"], "refreshRateTarget");
            if (has("internalColorFormat"))
                c.internalColorFormat = colorFormatNames.read(j["internalColorFormat"]);
            if (has("hardwareResolve"))
                c.hardwareResolve = hardwareResolveNames.read(j["hardwareResolve"]);
            if (has("idleWorkActive"))
                c.idleWorkActive = readBool(j["idleWorkActive"], "idleWorkActive");
            if (has("developerMode"))
                c.developerMode = readBool(j["developerMode"], "developerMode");
        }
    } catch (const json::exception& e) {
        // The object goes back to its defaults, which also discards the values it held before the
        // call.
        std::fprintf(stderr, "JSON parsing error: %s\n", e.what());
        *this = UserConfiguration();
        return false;
    } catch (const ConfigTypeError& e) {
        std::fprintf(stderr, "JSON parsing error: %s\n", e.text.c_str());
        *this = UserConfiguration();
        return false;
    }
    *this = c;
    // The values read are already assigned, so false at this point reports a failed stream and
    // does not mean a reset, unlike the two returns above.
    return !stream.fail();
}

// Writes the same keys readConfiguration looks for, so a new setting has to be added in both.
// Numbers go out as they are, without validation.
bool UserConfiguration::writeConfiguration(std::ostream& stream) const {
    json j = json::object();
    j["graphicsAPI"] = graphicsAPINames.write(graphicsAPI);
    j["resolution"] = resolutionNames.write(resolution);
    j["displayBuffering"] = displayBuffering;
    j["antialiasing"] = antialiasingNames.write(antialiasing);
    j["resolutionMultiplier"] = resolutionMultiplier;
    j["downsampleMultiplier"] = downsampleMultiplier;
    j["filtering"] = filteringNames.write(filtering);
    j["aspectRatio"] = aspectRatioNames.write(aspectRatio);
    j["aspectTarget"] = aspectTarget;
    j["extAspectRatio"] = aspectRatioNames.write(extAspectRatio);
    j["extAspectTarget"] = extAspectTarget;
    j["upscale2D"] = upscale2DNames.write(upscale2D);
    j["threePointFiltering"] = threePointFiltering;
    j["refreshRate"] = refreshRateNames.write(refreshRate);
    j["refreshRateTarget"] = refreshRateTarget;
    j["internalColorFormat"] = colorFormatNames.write(internalColorFormat);
    j["hardwareResolve"] = hardwareResolveNames.write(hardwareResolve);
    j["idleWorkActive"] = idleWorkActive;
    j["developerMode"] = developerMode;
    json root = json::object();
    root["configuration"] = std::move(j);
    stream << root.dump(4) << "\n";
    // Flushing first brings out a write error that could otherwise stay hidden in the buffer until
    // after the check.
    stream.flush();
    return !stream.fail();
}

} // namespace Prism
