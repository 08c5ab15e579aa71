// Draws one raster draw offscreen with the ubershader or with the specialised pipeline of its
// key: fills the raster sets, the vertex buffers and a 4 x 4 texture by hand and reads the
// colour target back. Shared by the GPU tests and the benchmark.
#pragma once

#include "facet/render_interface.h"
#include "prism/gpu/shader_library.h"
#include "prism/gpu/spirv_optimizer.h"
#include "prism/hle/draw_call.h"
#include "prism/raster/raster_records.h"
#include "prism/raster/raster_shader.h"
#include "prism/raster/raster_shader_uber.h"

#include <memory>
#include <vector>

namespace raster_testing {

struct Vertex {
    float position[4]; // framebuffer pixels (x, y), depth, w
    float uv[2];
    float color[4];
};

struct Draw {
    Prism::RenderParams params;
    Prism::RDPParams rdp;
    uint32_t highlightColor = 0;
    std::vector<Prism::RDPTile> tiles;
    std::vector<Prism::GPUTileFields> gpuTiles;
    std::vector<Vertex> vertices;
    uint32_t repeat = 1; // instances of the same vertices, drawn one after another
};

// Two triangles covering the pixels [x0, x1) x [y0, y1) with one colour and uv from the corners.
std::vector<Vertex> quad(float x0, float y0, float x1, float y1, const float color[4], float u0 = 0, float v0 = 0,
                         float u1 = 0, float v1 = 0);

class Harness {
public:
    // `texels` fill gTextures slot 0 (RGBA8, texWidth x texHeight).
    Harness(facet::RenderInterface* renderInterface, facet::RenderDevice* device, facet::RenderCommandQueue* queue,
            uint32_t width, uint32_t height, const std::vector<uint32_t>& texels = {}, uint32_t texWidth = 4,
            uint32_t texHeight = 4);
    ~Harness();
    bool valid() const { return ok; }

    // The pixels (0xAABBGGRR) after clearing to `clear` and drawing; `specialized` picks the
    // key's own pipeline instead of the ubershader. Empty when the pipeline is missing.
    std::vector<uint32_t> render(const Draw& draw, bool specialized, uint32_t clear = 0);
    // Records and times nothing else: the draw alone, for the benchmark (milliseconds).
    double timeDraw(const Draw& draw, bool specialized);

    Prism::SpirvOptimizer optimizers[Prism::rasterOptimizerCount];
    std::unique_ptr<Prism::ShaderLibrary> library;
    std::unique_ptr<Prism::RasterShaderUber> uber;

private:
    struct Resources;
    bool record(const Draw& draw, bool specialized, uint32_t clear, bool readBack);
    facet::RenderDevice* device;
    facet::RenderCommandQueue* queue;
    uint32_t width, height;
    std::unique_ptr<Resources> r;
    bool ok = false;
};

} // namespace raster_testing
