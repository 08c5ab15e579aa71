// The shared Direct3D 12 test device and helpers.
#include "d3d12_fixture.h"

#include <d3dcompiler.h>

#include <cstring>

namespace facet_d3d12_testing {

using namespace facet;

namespace {

std::unique_ptr<RenderInterface> sharedInterface;
std::unique_ptr<RenderDevice> sharedDevice;
std::unique_ptr<RenderCommandQueue> sharedQueue;
std::string sharedTrace;

// The shared device is asked for by a name no adapter has, so it is the best adapter.
constexpr const char* UnknownAdapterName = "no adapter is called this";

} // namespace

void D3D12Test::SetUpTestSuite() {
    if (!sharedInterface) {
        testing::internal::CaptureStderr();
        sharedInterface = CreateD3D12Interface();
        if (sharedInterface) {
            sharedDevice = sharedInterface->createDevice(UnknownAdapterName);
        }
        sharedTrace = testing::internal::GetCapturedStderr();
        if (sharedDevice) {
            sharedQueue = sharedDevice->createCommandQueue(RenderCommandListType::DIRECT);
        }
    }
}

void D3D12Test::TearDownTestSuite() {}

void D3D12Test::SetUp() {
    ASSERT_NE(sharedInterface, nullptr) << "no DXGI factory";
    ASSERT_NE(sharedDevice, nullptr) << "no Direct3D 12 device";
    ASSERT_TRUE(sharedQueue && sharedQueue->isValid());
}

const std::string& D3D12Test::creationTrace() {
    return sharedTrace;
}

D3D12Interface* D3D12Test::renderInterface() {
    return static_cast<D3D12Interface*>(sharedInterface.get());
}
D3D12Device* D3D12Test::device() {
    return static_cast<D3D12Device*>(sharedDevice.get());
}
RenderCommandQueue* D3D12Test::queue() {
    return sharedQueue.get();
}

void D3D12Test::runOnce(const std::function<void(RenderCommandList&)>& record) {
    auto list = queue()->createCommandList();
    auto fence = device()->createCommandFence();
    ASSERT_TRUE(list->isValid());
    list->begin();
    record(*list);
    list->end();
    const RenderCommandList* lists[] = {list.get()};
    queue()->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence.get());
    ASSERT_TRUE(queue()->waitForCommandFence(fence.get()));
}

std::unique_ptr<RenderShader> D3D12Test::compile(const char* source, const char* target) {
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    const HRESULT result =
        D3DCompile(source, std::strlen(source), "test.hlsl", nullptr, nullptr, "main", target, 0, 0, &code, &errors);
    EXPECT_TRUE(SUCCEEDED(result)) << (errors != nullptr ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    std::unique_ptr<RenderShader> shader;
    if (code != nullptr) {
        shader =
            device()->createShader(code->GetBufferPointer(), code->GetBufferSize(), "main", RenderShaderFormat::DXIL);
        code->Release();
    }
    if (errors != nullptr) {
        errors->Release();
    }
    return shader;
}

std::vector<std::uint32_t> D3D12Test::readTexture(RenderTexture* texture, RenderFormat format, std::uint32_t width,
                                                  std::uint32_t height) {
    const std::uint32_t rowTexels = (width * 4 + 255) / 256 * 64; // rows 256-byte aligned
    auto readback = device()->createBuffer(bufferDesc(std::uint64_t(rowTexels) * 4 * height, RenderHeapType::READBACK));
    runOnce([&](RenderCommandList& list) {
        list.copyTextureRegion(
            RenderTextureCopyLocation::PlacedFootprint(readback.get(), format, width, height, 1, rowTexels),
            RenderTextureCopyLocation::Subresource(texture));
    });
    std::vector<std::uint32_t> texels(std::size_t(width) * height);
    const auto* mapped = static_cast<const std::uint32_t*>(readback->map());
    if (mapped != nullptr) {
        for (std::uint32_t y = 0; y < height; y++) {
            std::memcpy(&texels[std::size_t(y) * width], mapped + std::size_t(y) * rowTexels, width * 4);
        }
        readback->unmap();
    }
    return texels;
}

RenderBufferDesc D3D12Test::bufferDesc(std::uint64_t size, RenderHeapType heap, std::uint32_t flags) {
    RenderBufferDesc desc;
    desc.size = size;
    desc.heapType = heap;
    desc.flags = flags;
    return desc;
}

RenderTextureDesc D3D12Test::texture2D(std::uint32_t width, std::uint32_t height, RenderFormat format,
                                       std::uint32_t flags) {
    RenderTextureDesc desc;
    desc.dimension = RenderTextureDimension::TEXTURE_2D;
    desc.width = width;
    desc.height = height;
    desc.depth = 1;
    desc.mipLevels = 1;
    desc.arraySize = 1;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

TestWindow::TestWindow(int width, int height) {
    static const wchar_t* className = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"FacetD3D12TestWindow";
        RegisterClassW(&wc);
        return L"FacetD3D12TestWindow";
    }();
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    window = CreateWindowExW(0, className, L"facet d3d12 test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                             rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
}

TestWindow::~TestWindow() {
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

void TestWindow::resizeClient(int width, int height) {
    RECT rect{0, 0, width, height};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top, SWP_NOMOVE | SWP_NOZORDER);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageW(&msg);
    }
}

} // namespace facet_d3d12_testing
