// Benchmark: one frame of 2,000 textured quads recorded through the UI render interface on the
// software driver (never submitted), timed beside a memcpy of the same vertex and index bytes.
#include "quorixui/render/render_interface_prism.h"

#include "facet/vulkan_interface.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// At 80 quads per row and a 16-pixel pitch, 2000 quads make 25 rows covering 1280 x 400 pixels, so
// every quad lies inside the target.
constexpr int Quads = 2000;
constexpr int Frames = 50;
constexpr std::uint32_t Width = 1280, Height = 720;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main() {
    // Only the software driver, so runs compare between machines.
    setenv("VK_ICD_FILENAMES", "/usr/share/vulkan/icd.d/lvp_icd.json", 0);
    // A missing interface leaves the device null too, so the single check below handles both
    // failures.
    auto render_interface = facet::CreateVulkanInterface();
    auto device = render_interface ? render_interface->createDevice() : nullptr;
    if (!device) {
        std::fprintf(stderr, "no Vulkan device\n");
        return 1;
    }
    auto queue = device->createCommandQueue(facet::RenderCommandListType::DIRECT);
    auto list = queue->createCommandList();

    facet::RenderTextureDesc desc;
    desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
    desc.width = Width;
    desc.height = Height;
    desc.depth = desc.mipLevels = desc.arraySize = 1;
    desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
    desc.flags = facet::RenderTextureFlag::RENDER_TARGET;
    auto target = device->createTexture(desc);
    // The framebuffer description only points at this array, so the array has to live until
    // createFramebuffer has run.
    const facet::RenderTexture* colors[] = {target.get()};
    facet::RenderFramebufferDesc framebuffer_desc;
    framebuffer_desc.colorAttachments = colors;
    framebuffer_desc.colorAttachmentsCount = 1;
    auto framebuffer = device->createFramebuffer(framebuffer_desc);

    {
        // One frame in flight: nothing is submitted, so nothing is ever in use.
        quorixui::RenderInterfaceOptions options;
        options.frames_in_flight = 1;
        // Declared in an inner block so that it is destroyed before the device and interface it
        // borrows.
        quorixui::RmlRenderInterface_Prism_impl ui(render_interface.get(), device.get(), options);
        std::vector<std::uint8_t> pixels(64 * 64 * 4, 200);
        trellis::TextureHandle texture = 0;
        if (!ui.GenerateTexture(texture, pixels.data(), {64, 64})) {
            std::fprintf(stderr, "texture creation failed\n");
            return 1;
        }

        std::vector<trellis::Vertex> vertices;
        std::vector<int> indices;
        for (int i = 0; i < Quads; i++) {
            // The integer division picks the row: quad 85 is column 5 of row 1, at x = 80, y = 16.
            // Sides of 14 leave a 2-pixel gap between neighbours.
            const float x = float(i % 80) * 16, y = float(i / 80) * 16;
            // Alpha 200 and a texture keep these quads from qualifying as opaque solid rectangles,
            // which the render interface turns into clears instead of draws.
            const trellis::Colourb c{255, 255, 255, 200};
            vertices.insert(vertices.end(), {{{x, y}, c, {0, 0}},
                                             {{x + 14, y}, c, {1, 0}},
                                             {{x + 14, y + 14}, c, {1, 1}},
                                             {{x, y + 14}, c, {0, 1}}});
        }
        // Two triangles sharing the 0-2 diagonal. The indices count from each quad's own first
        // vertex, so the same six serve every call.
        const int quad_indices[6] = {0, 1, 2, 0, 2, 3};

        // The order matters: the target enters the colour-write layout before it is bound, and
        // geometry may only be drawn between the interface's start and end.
        auto record_frame = [&] {
            list->begin();
            facet::RenderTextureBarrier barrier{target.get(), facet::RenderTextureLayout::COLOR_WRITE};
            list->barriers(facet::RenderBarrierStage::GRAPHICS, nullptr, 0, &barrier, 1);
            list->setFramebuffer(framebuffer.get());
            ui.start(list.get(), Width, Height);
            for (int i = 0; i < Quads; i++) {
                // RenderGeometry takes a non-const index pointer, so each call gets a fresh copy
                // of the constant indices.
                int local[6];
                std::memcpy(local, quad_indices, sizeof(local));
                ui.RenderGeometry(&vertices[i * 4], 4, local, 6, texture, {});
            }
            ui.end(list.get(), framebuffer.get());
            list->end();
        };
        record_frame(); // warm-up: buffers reach their size
        const auto start = std::chrono::steady_clock::now();
        // Every pass submits the same geometry, so with multisampling end can composite the UI it
        // kept instead of drawing it again.
        for (int f = 0; f < Frames; f++)
            record_frame();
        const double frame_seconds = seconds_since(start) / Frames;

        const std::size_t vertex_bytes = vertices.size() * sizeof(trellis::Vertex);
        const std::size_t index_bytes = std::size_t(Quads) * sizeof(quad_indices);
        std::vector<std::uint8_t> source(vertex_bytes + index_bytes, 1), destination(vertex_bytes + index_bytes);
        const int copies = 2000;
        const auto copy_start = std::chrono::steady_clock::now();
        for (int i = 0; i < copies; i++) {
            // Changing one byte per pass makes each copy differ from the last, so the compiler
            // cannot fold the loop into one memcpy.
            source[i % source.size()] = std::uint8_t(i);
            std::memcpy(destination.data(), source.data(), source.size());
        }
        const double copy_seconds = seconds_since(copy_start) / copies;
        // The volatile store uses a copied byte, which keeps the copies from being dropped as dead
        // code.
        volatile std::uint8_t sink = destination[destination.size() / 2];
        (void)sink;

        std::printf("quads per frame:        %d (%zu vertex + %zu index bytes)\n", Quads, vertex_bytes, index_bytes);
        std::printf("record one frame:       %.3f ms\n", frame_seconds * 1e3);
        std::printf("memcpy of those bytes:  %.3f ms\n", copy_seconds * 1e3);
    }
    return 0;
}
