/*
 * Decodes stored PNG files into packed pixels and thins them on request, with stb_image compiled
 * in here as static functions that read only from memory.
 */
#include "pictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace whole_program_testing {

whole_program::RegionPixels picture(const std::string& name) {
    whole_program::RegionPixels p;
    std::ifstream in(std::string(WHOLE_PROGRAM_PICTURES) + "/" + name, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0, channels = 0;
    // The final 3 asks for three bytes per pixel whatever the file holds, which the packing below
    // relies on; a missing file gives no bytes and ends in the null branch.
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 3);
    if (data == nullptr) {
        ADD_FAILURE() << "the picture " << name << " is not read";
        return p;
    }
    p.width = w;
    p.height = h;
    p.rgb.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < p.rgb.size(); ++i) {
        // Bytes 0x10, 0x20, 0x30 pack to 0x102030.
        p.rgb[i] = std::uint32_t{data[3 * i]} << 16 | std::uint32_t{data[3 * i + 1]} << 8 | data[3 * i + 2];
    }
    stbi_image_free(data);
    return p;
}

whole_program::RegionPixels every_second(const whole_program::RegionPixels& pixels) {
    whole_program::RegionPixels out;
    // Rounded up to match the loops, which start at 0: width 5 takes x = 0, 2, 4, so 3 columns.
    out.width = (pixels.width + 1) / 2;
    out.height = (pixels.height + 1) / 2;
    for (int y = 0; y < pixels.height; y += 2) {
        for (int x = 0; x < pixels.width; x += 2) {
            out.rgb.push_back(pixels.rgb[static_cast<std::size_t>(y * pixels.width + x)]);
        }
    }
    return out;
}

} // namespace whole_program_testing
