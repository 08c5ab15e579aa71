// A swap chain over two offscreen textures (64 x 48 unless told otherwise) made on any device, with
// acquire and present bookkeeping, for tests that present without a window.
#pragma once

#include "facet/render_interface.h"

#include <atomic>
#include <memory>

namespace facet_testing {

// Acquisitions and presents go through the queue with empty submissions, so the semaphores the
// presenter hands over are signalled and waited on as a real swap chain would.
class OffscreenSwapChain final : public facet::RenderSwapChain {
public:
    // Textures, the command list and the fence are made once here and reused for the object's
    // whole life. The device is needed only during construction, but the queue is kept as a plain
    // pointer and must outlive this object.
    OffscreenSwapChain(facet::RenderDevice* device, facet::RenderCommandQueue* queue, uint32_t width = 64,
                       uint32_t height = 48)
        : queue(queue), width(width), height(height) {
        for (auto& t : textures) {
            facet::RenderTextureDesc desc;
            desc.dimension = facet::RenderTextureDimension::TEXTURE_2D;
            desc.width = width;
            desc.height = height;
            desc.depth = 1;
            desc.mipLevels = 1;
            desc.arraySize = 1;
            desc.format = facet::RenderFormat::B8G8R8A8_UNORM;
            desc.flags = facet::RenderTextureFlag::RENDER_TARGET;
            t = device->createTexture(desc);
        }
        list = queue->createCommandList();
        fence = device->createCommandFence();
    }

    // Shares one list and one fence with acquireTexture, so the two must not run at the same time.
    bool present(uint32_t index, facet::RenderCommandSemaphore** waits, uint32_t waitCount) override {
        // Stored before the submission, so after a failed present it already holds the new index
        // while presents has not moved.
        lastPresented = index;
        list->begin();
        list->end();
        const facet::RenderCommandList* lists[] = {list.get()};
        queue->executeCommandLists(lists, 1, waits, waitCount, nullptr, 0, fence.get());
        // Blocking here until the GPU is done lets the next call record into the same list and
        // reuse the same fence.
        if (!queue->waitForCommandFence(fence.get())) {
            return false;
        }
        presents++;
        return true;
    }
    // Nothing is left to wait for, since present and acquireTexture each block on the fence
    // themselves.
    void wait() override {}
    // Keeps the textures and their size; it only clears the request and counts the call, even when
    // a lost surface makes it return false.
    bool resize() override {
        resizeNeeded = false;
        resizes++;
        return !surfaceLost.load();
    }
    bool isSurfaceLost() const override { return surfaceLost.load(); }
    bool needsResize() const override { return resizeNeeded.load(); }
    void setVsyncEnabled(bool) override {}
    bool isVsyncEnabled() const override { return false; }
    uint32_t getWidth() const override { return width; }
    uint32_t getHeight() const override { return height; }
    // Wraps the index, so 2 gives texture 0 and 3 gives texture 1.
    facet::RenderTexture* getTexture(uint32_t i) override { return textures[i % 2].get(); }
    uint32_t getTextureCount() const override { return 2; }
    // Hands out 0, 1, 0, 1 and so on, whether or not the earlier image was presented. When the
    // wait fails, the output index, next and the count stay as they were, so a retry gets the same
    // image.
    bool acquireTexture(facet::RenderCommandSemaphore* signal, uint32_t* index) override {
        list->begin();
        list->end();
        const facet::RenderCommandList* lists[] = {list.get()};
        queue->executeCommandLists(lists, 1, nullptr, 0, &signal, 1, fence.get());
        if (!queue->waitForCommandFence(fence.get())) {
            return false;
        }
        *index = next;
        next = (next + 1) % 2;
        acquisitions++;
        return true;
    }
    facet::RenderWindow getWindow() const override { return {}; }
    bool isEmpty() const override { return false; }
    uint32_t getRefreshRate() const override { return refreshRate.load(); }
    bool isValid() const override { return true; }
    facet::RenderCommandQueue* getCommandQueue() const override { return queue; }
    facet::RenderFormat getFormat() const override { return facet::RenderFormat::B8G8R8A8_UNORM; }

    // Atomic so that a test can read the counters and set the flags while another thread presents.
    std::atomic<int> presents{0};
    std::atomic<uint32_t> lastPresented{0};
    std::atomic<int> acquisitions{0};
    std::atomic<bool> resizeNeeded{false};
    std::atomic<uint32_t> refreshRate{0};
    std::atomic<bool> surfaceLost{false}; // every resize fails, for good
    std::atomic<int> resizes{0};

private:
    facet::RenderCommandQueue* queue;
    uint32_t width;
    uint32_t height;
    std::unique_ptr<facet::RenderTexture> textures[2];
    std::unique_ptr<facet::RenderCommandList> list;
    std::unique_ptr<facet::RenderCommandFence> fence;
    uint32_t next = 0;
};

} // namespace facet_testing
