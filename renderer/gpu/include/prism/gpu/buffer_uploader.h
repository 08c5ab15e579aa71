// The buffer uploader: copies host arrays into upload-heap buffers on its own "Prism Buffer"
// thread while the caller records the GPU copies from those buffers into default-heap buffers.
// Calling order: submit; record the before-barriers, the copies and the after-barriers; end the
// list; wait(); then execute the list. The record calls run on the caller's thread between a
// submit and the next one.
#pragma once

#include "facet/render_interface.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Prism {

class RenderWorker;

// The two buffers that receive one array; owned by whoever lists it in its uploads.
struct BufferPair {
    std::unique_ptr<facet::RenderBuffer> uploadBuffer;                    // upload heap, written by the CPU
    std::unique_ptr<facet::RenderBuffer> gpuBuffer;                       // default heap, read by shaders
    std::vector<std::unique_ptr<facet::RenderBufferFormattedView>> views; // one per format, in order
    uint64_t allocatedSize = 0; // bytes of each buffer; 0 before the first creation
};

// One array to upload: elements [begin, end) of `data`.
struct BufferUpload {
    const void* data = nullptr; // element 0; not owned, valid until wait() returns
    uint64_t begin = 0;
    uint64_t end = 0;
    uint64_t stride = 0;      // bytes per element
    uint32_t bufferFlags = 0; // facet::RenderBufferFlag bits of the GPU buffer
    std::vector<facet::RenderFormat> formats;
    BufferPair* target = nullptr; // not owned
};

class BufferUploader {
public:
    // Starts the thread; throws std::system_error when it cannot be started. `device` is not owned.
    explicit BufferUploader(facet::RenderDevice* device);
    // Stops the thread without copying a pending request; the buffer pairs are not touched.
    ~BufferUploader();
    BufferUploader(const BufferUploader&) = delete;
    BufferUploader& operator=(const BufferUploader&) = delete;

    // Copies the list, grows the target pairs on the worker's device and hands the host copies
    // to the thread; returns at once. Waits for a copy still running.
    void submit(RenderWorker* worker, const std::vector<BufferUpload>& uploads);
    void commandListBeforeBarriers(RenderWorker* worker);
    void commandListCopyResources(RenderWorker* worker);
    void commandListAfterBarriers(RenderWorker* worker);
    // Returns when the thread has copied the last submitted request (at once if none).
    void wait();

    // Bytes a pair is created with for `needed` bytes: max(256, 1.5 x needed) rounded up to 256.
    static uint64_t allocationSize(uint64_t needed);

private:
    void threadLoop();
    bool active(const BufferUpload& upload) const;

    std::thread thread;
    std::atomic<bool> running{true};
    bool job = false;
    std::mutex workMutex;
    std::condition_variable workCondition;
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    facet::RenderDevice* device;
    std::vector<BufferUpload> uploads;
};

} // namespace Prism
