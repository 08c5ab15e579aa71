// Colour, depth and JSON helpers shared by texture dumps, the framebuffer renderer and presets.
#include "prism/gpu/color_helpers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace Prism {

// Converts between packed N64-style values and plain ones: tile and image records to JSON objects,
// 16-bit and 32-bit colours to and from floats, and 16-bit depth to a float. The functions are
// independent and keep no state. The JSON writers replace whatever the value held before.
void toJsonTile(json& value, const LoadTile& tile) {
    value = json::object();
    value["fmt"] = unsigned(tile.fmt);
    value["siz"] = unsigned(tile.siz);
    value["line"] = unsigned(tile.line);
    value["tmem"] = unsigned(tile.tmem);
    value["palette"] = unsigned(tile.palette);
    value["cms"] = unsigned(tile.cms);
    value["cmt"] = unsigned(tile.cmt);
    value["masks"] = unsigned(tile.masks);
    value["maskt"] = unsigned(tile.maskt);
    value["shifts"] = unsigned(tile.shifts);
    value["shiftt"] = unsigned(tile.shiftt);
    value["uls"] = unsigned(tile.uls);
    value["ult"] = unsigned(tile.ult);
    value["lrs"] = unsigned(tile.lrs);
    value["lrt"] = unsigned(tile.lrt);
}

void toJsonTextureImage(json& value, const ImageDescription& image) {
    value = json::object();
    value["address"] = unsigned(image.address);
    value["fmt"] = unsigned(image.fmt);
    value["siz"] = unsigned(image.siz);
    value["width"] = unsigned(image.width);
}

float4 rgba16ToFloat4(uint16_t c) {
    // Repeats the top three bits at the bottom so that 5 bits span the full range: 31 becomes 255
    // and 16 becomes 132.
    const auto widen = [](uint32_t v) { return static_cast<float>((v << 3) | (v >> 2)) / 255.0f; };
    return {widen(c >> 11), widen((c >> 6) & 31), widen((c >> 1) & 31), (c & 1) ? 1.0f : 0.0f};
}

uint32_t float4ToRGBA32(const float4& c) {
    const auto channel = [](float v) {
        const float x = std::max(std::min(v * 255.0f, 255.0f), 0.0f);
        const float t = std::trunc(x);
        // The factor just under 2 makes an exact half round down, so 127.5 gives 127.
        return static_cast<uint32_t>(t + std::trunc((x - t) * 1.99999988f));
    };
    return (channel(c.x) << 24) | (channel(c.y) << 16) | (channel(c.z) << 8) | channel(c.w);
}

float4 rgba32ToFloat4(uint32_t c) {
    return {static_cast<float>(c >> 24) / 255.0f, static_cast<float>((c >> 16) & 255) / 255.0f,
            static_cast<float>((c >> 8) & 255) / 255.0f, static_cast<float>(c & 255) / 255.0f};
}

float depthToFloat(uint16_t z) {
    const uint32_t e = z >> 13;
    const uint32_t m = (z >> 2) & 0x7FF;
    const uint32_t shift = e <= 6 ? 6 - e : 0;
    // The exponent picks a segment start and a step that shrinks towards the far end. Exponent 0
    // starts at 0 with step 64, exponent 1 at 131072 with step 32. Exponent 7 with mantissa 2047
    // gives 262143, which is 1.0. The low two bits of z are ignored.
    const uint32_t value = (m << shift) - (0x40000u >> e) + 0x40000u;
    return static_cast<float>(static_cast<double>(value) / 262143.0);
}

std::string formatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // Measuring consumes an argument list, so it works on a copy and leaves args for the second
    // pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        text.resize(static_cast<std::size_t>(length));
        // The extra byte is the terminator, written over the string's own. A failed or empty
        // format skips this and returns an empty string.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

} // namespace Prism
