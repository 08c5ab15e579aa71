// A Direct3D 12 device shared by the back end's Windows tests (run under Wine in CI), with helpers
// that record and wait, compile HLSL to shader-model-5 bytecode, read textures back and open a
// window.
#pragma once

#include "d3d12_objects.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace facet_d3d12_testing {

class D3D12Test : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    static facet::D3D12Interface* renderInterface();
    // What the shared interface and device wrote to standard error while they were made.
    static const std::string& creationTrace();
    static facet::D3D12Device* device();
    static facet::RenderCommandQueue* queue();

    // Records with `record` on the shared direct queue, submits and waits for the GPU.
    static void runOnce(const std::function<void(facet::RenderCommandList&)>& record);
    // Compiles HLSL for `target` ("vs_5_0", "ps_5_0", "cs_5_0"); fails the test on an error.
    static std::unique_ptr<facet::RenderShader> compile(const char* source, const char* target);
    // The first mip of a 2D texture of 4-byte texels, read through a copy; the texture must be in
    // the copy-source layout, and stays there.
    static std::vector<std::uint32_t> readTexture(facet::RenderTexture* texture, facet::RenderFormat format,
                                                  std::uint32_t width, std::uint32_t height);

    static facet::RenderBufferDesc bufferDesc(std::uint64_t size, facet::RenderHeapType heap, std::uint32_t flags = 0);
    static facet::RenderTextureDesc texture2D(std::uint32_t width, std::uint32_t height, facet::RenderFormat format,
                                              std::uint32_t flags = 0);
};

// A visible top-level window with a client area of the given size; destroyed with the object.
class TestWindow {
public:
    TestWindow(int width, int height);
    ~TestWindow();
    HWND handle() const { return window; }
    void resizeClient(int width, int height);

private:
    HWND window = nullptr;
};

// A 4-byte texel as the copy returns it (R in the low byte).
constexpr std::uint32_t rgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

} // namespace facet_d3d12_testing
