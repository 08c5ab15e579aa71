// Render workers, scoped executions and the buffer uploader on the software driver.
#include "facet_testing/gpu_fixture.h"

#include "prism/gpu/buffer_uploader.h"
#include "prism/gpu/render_worker.h"

#include <cstring>
#include <numeric>
#include <vector>

using namespace Prism;
using facet_testing::GpuTest;

namespace {

class WorkerTest : public GpuTest {};

TEST_F(WorkerTest, EmptyExecutionsSubmitAndReuseListAndFence) {
    RenderWorker worker(device(), "Test Worker", facet::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    // The raw addresses are kept to show that the second cycle runs on the same objects and not on
    // recreated ones.
    const auto* list = worker.commandList.get();
    const auto* fence = worker.commandFence.get();
    for (int cycle = 0; cycle < 2; cycle++) {
        RenderWorkerExecution execution(&worker);
    }
    EXPECT_EQ(worker.commandList.get(), list);
    EXPECT_EQ(worker.commandFence.get(), fence);
    EXPECT_FALSE(device()->isDeviceLost());
}

// A software driver on a busy machine can take many seconds over one submission: the worker waits
// it out rather than count the device lost, and its list and fence serve the next cycle.
TEST_F(WorkerTest, WaitOutlastingTheFenceReportIntervalFinishesTheWork) {
    // 16 MiB hold 2^22 words, so a word's index never reaches bit 24, where the cycle number is
    // stored. A word left over from cycle 1 is therefore noticed in cycle 2.
    constexpr uint64_t size = 16ull << 20;
    auto upload = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::UPLOAD));
    auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
    RenderWorker worker(device(), "Slow Worker", facet::RenderCommandListType::DIRECT);
    ASSERT_TRUE(worker.isValid());
    // The interval is a thousandth of the value put back at the end, so that an ordinary wait runs
    // past it.
    facet_testing::setFenceReportInterval(device(), 10'000'000);
    testing::internal::CaptureStderr();
    for (uint32_t cycle = 1; cycle <= 2; cycle++) {
        auto* words = static_cast<uint32_t*>(upload->map());
        std::iota(words, words + size / 4, cycle << 24);
        upload->unmap();
        {
            // The inner scope matters: the execution's destructor submits the list and waits for
            // it, and the readback buffer may be mapped only after that.
            RenderWorkerExecution execution(&worker);
            // The repeats write the same bytes to the same place. They change nothing in the
            // result and only make the submission take longer.
            for (int i = 0; i < 24; i++) {
                worker.commandList->copyBufferRegion({readback.get(), 0}, {upload.get(), 0}, size);
            }
        }
        const auto* result = static_cast<const uint32_t*>(readback->map());
        // Checking every 4099th word samples 1024 of the 4194304 words, and the odd step lands at
        // a different offset in each 4096-word block.
        for (uint64_t i = 0; i < size / 4; i += 4099) {
            ASSERT_EQ(result[i], (cycle << 24) + uint32_t(i)) << "cycle " << cycle << ", word " << i;
        }
        readback->unmap();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    facet_testing::setFenceReportInterval(device(), 10'000'000'000ull);
    // Without this check the test would also pass on a machine fast enough never to reach the
    // waiting path.
    EXPECT_NE(log.find("still waiting"), std::string::npos) << "the work did not outlast the interval";
    EXPECT_FALSE(device()->isDeviceLost());
}

// The size plus half, rounded up to 256 and never less: 171 gives 256, 172 gives 258 and so 512,
// and 400 gives 600 and so 768.
TEST(BufferUploaderSizing, GrowsByHalfInStepsOf256) {
    EXPECT_EQ(BufferUploader::allocationSize(0), 256u);
    EXPECT_EQ(BufferUploader::allocationSize(171), 256u);
    EXPECT_EQ(BufferUploader::allocationSize(172), 512u);
    EXPECT_EQ(BufferUploader::allocationSize(400), 768u);
}

class UploaderTest : public GpuTest {
protected:
    // Opens its own execution on the worker, so call it only while the worker's list is not being
    // recorded. The pair's GPU buffer must hold at least `size` bytes.
    std::vector<uint8_t> readBack(RenderWorker& worker, BufferPair& pair, uint64_t size) {
        auto readback = device()->createBuffer(bufferDesc(size, facet::RenderHeapType::READBACK));
        {
            RenderWorkerExecution execution(&worker);
            worker.commandList->copyBufferRegion({readback.get(), 0}, {pair.gpuBuffer.get(), 0}, size);
        }
        std::vector<uint8_t> bytes(size);
        std::memcpy(bytes.data(), readback->map(), size);
        readback->unmap();
        return bytes;
    }

    // One frame as every caller runs it.
    void uploadFrame(RenderWorker& worker, BufferUploader& uploader, const std::vector<BufferUpload>& uploads) {
        uploader.submit(&worker, uploads);
        worker.commandList->begin();
        uploader.commandListBeforeBarriers(&worker);
        uploader.commandListCopyResources(&worker);
        uploader.commandListAfterBarriers(&worker);
        worker.commandList->end();
        // The list may be recorded while the uploader is still filling the upload buffer, but it
        // must not run before that is done, or the GPU would copy unfinished data.
        uploader.wait();
        worker.execute();
        // Waiting for the GPU lets the next frame replace the pair's buffers without pulling them
        // from under a running copy.
        worker.wait();
    }
};

TEST_F(UploaderTest, EmptyArrayMakesSmallestBuffersAndWaitReturnsAtOnce) {
    RenderWorker worker(device(), "Upload", facet::RenderCommandListType::DIRECT);
    BufferUploader uploader(device());
    // Nothing has been submitted yet, so a wait that expected a completion signal would hang here.
    uploader.wait();
    BufferPair pair;
    std::vector<uint8_t> data;
    // data() of an empty vector may be null, yet the pair must still get buffers because it has
    // none.
    BufferUpload upload{data.data(), 0, 0, 1, facet::RenderBufferFlag::STORAGE, {}, &pair};
    uploadFrame(worker, uploader, {upload});
    EXPECT_EQ(pair.allocatedSize, 256u);
    ASSERT_TRUE(pair.uploadBuffer && pair.gpuBuffer);
    EXPECT_TRUE(pair.views.empty());

    // No data but an existing pair: kept as it is.
    auto* gpu = pair.gpuBuffer.get();
    upload.data = nullptr;
    // 4096 bytes would outgrow the 256 allocated, so an unchanged pair shows that null data skips
    // the resize too.
    upload.end = 4096;
    uploadFrame(worker, uploader, {upload});
    EXPECT_EQ(pair.gpuBuffer.get(), gpu);
    EXPECT_EQ(pair.allocatedSize, 256u);
}

TEST_F(UploaderTest, OutgrownPairIsRecreatedAndCopiedFromElementZero) {
    RenderWorker worker(device(), "Upload", facet::RenderCommandListType::DIRECT);
    BufferUploader uploader(device());
    std::vector<uint32_t> data(100);
    std::iota(data.begin(), data.end(), 1u);
    BufferPair pair;
    const uint32_t flags = facet::RenderBufferFlag::FORMATTED;
    // 10 elements of 4 bytes are 40, plus half 60, which rounds up to 256.
    uploadFrame(worker, uploader, {{data.data(), 0, 10, 4, flags, {facet::RenderFormat::R32_UINT}, &pair}});
    EXPECT_EQ(pair.allocatedSize, 256u);
    EXPECT_EQ(pair.views.size(), 1u);

    // Only [60, 100) changed, but the buffers must grow: everything from element 0 is copied.
    uploadFrame(worker, uploader, {{data.data(), 60, 100, 4, flags, {facet::RenderFormat::R32_UINT}, &pair}});
    EXPECT_EQ(pair.allocatedSize, 768u);
    EXPECT_EQ(pair.views.size(), 1u);
    const auto bytes = readBack(worker, pair, 400);
    EXPECT_EQ(std::memcmp(bytes.data(), data.data(), 400), 0);

    // A changed range inside the buffers copies only that range.
    data[5] = 0xDEAD;
    data[50] = 0xBEEF;
    uploadFrame(worker, uploader, {{data.data(), 50, 51, 4, flags, {facet::RenderFormat::R32_UINT}, &pair}});
    const auto partial = readBack(worker, pair, 400);
    uint32_t words[100];
    std::memcpy(words, partial.data(), 400);
    EXPECT_EQ(words[50], 0xBEEFu);
    EXPECT_EQ(words[5], 6u);
}

TEST_F(UploaderTest, DestroyingWithAPendingSubmitStops) {
    RenderWorker worker(device(), "Upload", facet::RenderCommandListType::DIRECT);
    std::vector<uint8_t> data(64, 7);
    BufferPair pair;
    {
        // The uploader is destroyed without wait() or any recorded copy. The worker, data and pair
        // are declared outside this scope so that they outlive work still in progress.
        BufferUploader uploader(device());
        uploader.submit(&worker, {{data.data(), 0, 64, 1, 0, {}, &pair}});
    }
    // The submit still took effect: 64 bytes plus half are 96, which rounds up to 256.
    EXPECT_EQ(pair.allocatedSize, 256u);
}

} // namespace
