// A render interface on the recording device, with helpers to run frames and make quads.
#pragma once

#include "facet_testing/recording_device.h"
#include "quorixui/render/render_interface_prism.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace quorixui_render_test {

// Corners and indices are held by value, so a test can move one corner or swap an index before
// drawing, and compare the bytes afterwards.
struct Quad {
    std::vector<trellis::Vertex> vertices;
    std::vector<int> indices;
};

// Translucent by default, so that it is drawn: an opaque one-colour rectangle on whole pixels is
// written as a clear instead.
inline Quad quad(float x, float y, float w, float h, trellis::Colourb colour = {255, 255, 255, 200}) {
    Quad q;
    // Corners run from the top left along the top edge and round: quad(5, 5, 10, 10) gives (5, 5),
    // (15, 5), (15, 15), (5, 15).
    q.vertices = {{{x, y}, colour, {0, 0}},
                  {{x + w, y}, colour, {1, 0}},
                  {{x + w, y + h}, colour, {1, 1}},
                  {{x, y + h}, colour, {0, 1}}};
    // The two triangles share the diagonal from corner 0 to corner 2, so together they fill the
    // rectangle without overlap.
    q.indices = {0, 1, 2, 0, 2, 3};
    return q;
}

// A decoder for tests: bytes "IMG" w h pixel-byte... decode to a w x h texture; anything else fails.
// Every call is remembered with the bytes it was given.
struct FakeDecoder {
    // Shared, because decoder() hands out a function that keeps its own copy of the pointer: the
    // test and the interface see one list, whichever of them is destroyed first.
    std::shared_ptr<std::vector<std::vector<char>>> calls = std::make_shared<std::vector<std::vector<char>>>();

    quorixui::ImageDecoder decoder() const {
        auto seen = calls;
        return [seen](facet::RenderDevice* device, facet::RenderCommandList* list, const std::uint8_t* bytes,
                      std::size_t size,
                      std::unique_ptr<facet::RenderBuffer>& staging) -> std::optional<quorixui::DecodedImage> {
            // Recorded before the check, so rejected input is counted as a call too.
            seen->emplace_back(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + size);
            // The size test comes first: it keeps the three compared bytes and the two size bytes
            // after them within the input.
            if (size < 5 || std::memcmp(bytes, "IMG", 3) != 0) {
                return std::nullopt;
            }
            facet::RenderTextureDesc desc;
            desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
            desc.width = bytes[3];
            desc.height = bytes[4];
            desc.depth = desc.mipLevels = desc.arraySize = 1;
            desc.format = facet::RenderFormat::R8G8B8A8_UNORM;
            facet::RenderBufferDesc buffer;
            buffer.size = 16;
            buffer.heapType = facet::RenderHeapType::UPLOAD;
            staging = device->createBuffer(buffer);
            return quorixui::DecodedImage{device->createTexture(desc), desc.width, desc.height};
        };
    }
};

// Each test gets a fresh device, log and interface. Member order matters here: the list is built
// from the device's log, and the interface is destroyed first because it is declared last.
class FakeRenderTest : public ::testing::Test {
protected:
    explicit FakeRenderTest(std::uint32_t sample_counts = facet::RenderSampleCount::COUNT_1 |
                                                          facet::RenderSampleCount::COUNT_4,
                            std::uint32_t frames_in_flight = 2)
        : device(sample_counts), frames_in_flight(frames_in_flight) {}

    void SetUp() override { make(); }

    void make() {
        // The old interface goes before its successor is built, while the device it points to
        // still exists, so a test may call make() again after changing the members it reads.
        ui.reset();
        quorixui::RenderInterfaceOptions options;
        options.frames_in_flight = frames_in_flight;
        options.decoder = decoder.decoder();
        ui = std::make_unique<quorixui::RmlRenderInterface_Prism_impl>(&interface, &device, options);
    }

    void begin(int width = 640, int height = 480) {
        // Advanced before start, so that whatever start records already falls under the new frame
        // number.
        device.log.frame++;
        ui->start(&list, width, height);
    }
    // Ends on the fixture's own framebuffer; a test with another target calls ui->end itself.
    void finish() { ui->end(&list, &framebuffer); }

    void draw(const Quad& q, trellis::TextureHandle texture = 0, trellis::Vector2f translation = {}) {
        // RenderGeometry takes pointers to mutable data, so it gets copies and the caller's quad
        // stays as it was for later comparison.
        auto vertices = q.vertices;
        auto indices = q.indices;
        ui->RenderGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), texture,
                           translation);
    }

    const facet_testing::RecordingLog& log() const { return device.log; }

    facet_testing::RecordingInterface interface;
    facet_testing::RecordingDevice device;
    facet_testing::RecordingCommandList list{device.log};
    facet_testing::RecordingFramebuffer framebuffer{640, 480};
    FakeDecoder decoder;
    std::uint32_t frames_in_flight;
    std::unique_ptr<quorixui::RmlRenderInterface_Prism_impl> ui;
};

} // namespace quorixui_render_test
