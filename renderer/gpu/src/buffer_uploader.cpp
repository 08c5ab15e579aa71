// Buffer uploader: pair sizing, the host-copy thread and the recorded GPU copies.
#include "prism/gpu/buffer_uploader.h"

#include "prism/gpu/render_worker.h"
#include "prism/thread_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prism {

namespace {

// Barrier lists of the recording thread, reused from call to call.
thread_local std::vector<facet::RenderBufferBarrier> beforeBarriers;
// Each call clears its list before filling it, which keeps the capacity. Since the lists are per
// thread, two threads recording at once never touch each other's barriers.
thread_local std::vector<facet::RenderBufferBarrier> afterBarriers;

} // namespace

BufferUploader::BufferUploader(facet::RenderDevice* device) : device(device) {
    // Started in the constructor body, after the member initialisers have run, so the loop finds
    // the mutexes and condition variables already constructed.
    thread = std::thread(&BufferUploader::threadLoop, this);
}

BufferUploader::~BufferUploader() {
    {
        // The flag changes under workMutex so that the loop cannot test its predicate, miss this
        // change and then sleep through the notification below.
        std::lock_guard<std::mutex> lock(workMutex);
        running = false;
    }
    workCondition.notify_all();
    // The loop reads uploads, so the thread has to end before the list is cleared.
    thread.join();
    uploads.clear();
}

// Adds half again as headroom, with a floor of 256 bytes, then rounds up to a multiple of 256. For
// example 1000 becomes 1500 and then 1536, while 0 gives 256.
uint64_t BufferUploader::allocationSize(uint64_t needed) {
    const uint64_t grown = std::max<uint64_t>(256, needed * 3 / 2);
    return (grown + 255) / 256 * 256;
}

// The host copy, both barrier passes and the GPU copy all use this one test, so they agree on
// which uploads take part.
bool BufferUploader::active(const BufferUpload& upload) const {
    return upload.data != nullptr && upload.begin < upload.end && upload.target != nullptr &&
           upload.target->uploadBuffer && upload.target->gpuBuffer;
}

// Takes the list, makes or grows buffer pairs, then wakes the copy thread. It blocks while that
// thread is still copying an earlier job, because the thread keeps workMutex for the whole copy.
// The command list methods read the adjusted uploads without a lock, so they belong after this
// call and not beside another one.
void BufferUploader::submit(RenderWorker* worker, const std::vector<BufferUpload>& list) {
    {
        std::lock_guard<std::mutex> lock(workMutex);
        if (&list != &uploads) {
            uploads = list;
        }
        facet::RenderDevice* creator = worker->device;
        for (BufferUpload& upload : uploads) {
            BufferPair* pair = upload.target;
            if (pair == nullptr) {
                continue;
            }
            const uint64_t needed = upload.end * upload.stride;
            // An upload with no data or an empty range never causes growth, but a pair without a
            // GPU buffer is still created below, at 256 bytes or more, so its views exist.
            const bool grow = upload.data != nullptr && upload.begin < upload.end && pair->allocatedSize < needed;
            if (pair->gpuBuffer && !grow) {
                continue;
            }
            // The views belong to the old GPU buffer, so they go before that buffer is replaced.
            pair->views.clear();
            pair->allocatedSize = allocationSize(needed);
            facet::RenderBufferDesc desc;
            desc.size = pair->allocatedSize;
            desc.heapType = facet::RenderHeapType::UPLOAD;
            pair->uploadBuffer = creator->createBuffer(desc);
            desc.heapType = facet::RenderHeapType::DEFAULT;
            desc.flags = upload.bufferFlags;
            pair->gpuBuffer = creator->createBuffer(desc);
            for (facet::RenderFormat format : upload.formats) {
                pair->views.push_back(pair->gpuBuffer->createBufferFormattedView(format));
            }
            // New buffers hold none of the earlier contents, so the upload is widened to start at
            // element 0. Only the stored copy in uploads changes, and the copy thread and the
            // recorded copies both read it there.
            upload.begin = 0;
        }
        job = true;
    }
    workCondition.notify_all();
}

void BufferUploader::commandListBeforeBarriers(RenderWorker* worker) {
    beforeBarriers.clear();
    for (const BufferUpload& upload : uploads) {
        if (active(upload)) {
            beforeBarriers.push_back({upload.target->gpuBuffer.get(), facet::RenderBufferAccess::WRITE});
        }
    }
    if (!beforeBarriers.empty()) {
        worker->commandList->barriers(facet::RenderBarrierStage::COPY, beforeBarriers.data(),
                                      static_cast<uint32_t>(beforeBarriers.size()), nullptr, 0);
    }
}

void BufferUploader::commandListCopyResources(RenderWorker* worker) {
    for (const BufferUpload& upload : uploads) {
        if (!active(upload)) {
            continue;
        }
        // Source and destination share the same offset, as the upload buffer mirrors the GPU
        // buffer byte for byte.
        const uint64_t offset = upload.begin * upload.stride;
        worker->commandList->copyBufferRegion({upload.target->gpuBuffer.get(), offset},
                                              {upload.target->uploadBuffer.get(), offset},
                                              (upload.end - upload.begin) * upload.stride);
    }
}

void BufferUploader::commandListAfterBarriers(RenderWorker* worker) {
    afterBarriers.clear();
    for (const BufferUpload& upload : uploads) {
        if (active(upload)) {
            afterBarriers.push_back({upload.target->gpuBuffer.get(), facet::RenderBufferAccess::READ});
        }
    }
    if (!afterBarriers.empty()) {
        // Later work in any of these three stages may read the buffers, so the barrier covers them
        // all.
        const uint32_t allStages =
            facet::RenderBarrierStage::GRAPHICS | facet::RenderBarrierStage::COMPUTE | facet::RenderBarrierStage::COPY;
        worker->commandList->barriers(allStages, afterBarriers.data(), static_cast<uint32_t>(afterBarriers.size()),
                                      nullptr, 0);
    }
}

// Returns at once when no job is pending. Otherwise it sleeps until the thread has finished with
// the upload buffers that the recorded copies read.
void BufferUploader::wait() {
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCondition.wait(lock, [this] { return !job; });
}

void BufferUploader::threadLoop() {
    setCurrentThreadName("Prism Buffer");
    while (running) {
        std::unique_lock<std::mutex> workLock(workMutex);
        workCondition.wait(workLock, [this] { return !running || job; });
        // A wake for shutdown skips the copies but still clears job below, which releases a
        // waiter.
        if (running) {
            for (const BufferUpload& upload : uploads) {
                if (!active(upload)) {
                    continue;
                }
                const uint64_t begin = upload.begin * upload.stride;
                const uint64_t end = upload.end * upload.stride;
                facet::RenderBuffer* buffer = upload.target->uploadBuffer.get();
                // A buffer that could not be created or mapped is never written through.
                if (end > upload.target->allocatedSize || !buffer->isValid()) {
                    continue;
                }
                auto* mapped = static_cast<uint8_t*>(buffer->map(0, nullptr));
                if (mapped == nullptr) {
                    continue;
                }
                // The data pointer is the start of the whole array, not of the changed range. With
                // begin 10, end 20 and stride 16, bytes 160 to 320 are copied to the same place.
                std::memcpy(mapped + begin, static_cast<const uint8_t*>(upload.data) + begin, end - begin);
                const facet::RenderRange written{begin, end};
                buffer->unmap(0, &written);
            }
        }
        {
            // workMutex is still held here, so a new submit cannot set job between the copy and
            // this reset and have its request erased. The lock order is workMutex first, then
            // doneMutex.
            std::lock_guard<std::mutex> doneLock(doneMutex);
            job = false;
        }
        doneCondition.notify_all();
    }
}

} // namespace Prism
