// The screen update: VI change detection, the framebuffer refresh from RDRAM, the RDRAM copy of
// the shown image and the hand-over of a present entry.
#include "prism/application/screen_update.h"
#include "switches.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace Prism {

namespace {

// Decides on each screen update whether the shown image changed, and if so fills the present
// queue's write entry and hands it over. The scanned VI is compared with the previous one, the
// framebuffer at its address is hashed against the hash stored for it, and the shown RDRAM is
// copied and hashed. The two ids in the shared state tie each present to the latest workload.
// While paused, the last workload and present are queued again under new ids.
bool presentLogEnabled() {
    static const bool enabled = platform::switch_set(ApplicationSwitches::presentLog);
    return enabled;
}

} // namespace

ScreenUpdater::ScreenUpdater(State& state, ScreenQueues* queues, const EnhancementConfiguration& enhancementConfig)
    : state(state), queues(queues), enhancementConfig(enhancementConfig) {}

void ScreenUpdater::replayPaused() {
    // Both entries are edited in place below, so the queues must be done with them first.
    queues->waitForIdle(state.workloadIdCounter, state.presentId);
    Workload& workload = queues->lastWorkload();
    // The editor draws over the replayed frame once the workload thread has let go of it.
    if (runEditor) {
        runEditor(workload);
    }
    Present& present = queues->lastPresent();
    state.workloadIdCounter++;
    workload.workloadId = state.workloadIdCounter;
    // Taken before presentId moves on, so the workload names the earlier present while the present
    // names the new workload. With counters at 7 and 12, the workload becomes 8 with present 12,
    // and the present becomes 13 with workload 8.
    workload.presentId = state.presentId;
    workload.paused = true;
    state.presentId++;
    present.presentId = state.presentId;
    present.workloadId = state.workloadIdCounter;
    present.repeat = true;
    present.viewAddress = viewAddress;
    present.viewFramebuffer = viewFramebuffer;
    queues->replayWorkload();
    queues->replayPresent();
}

void ScreenUpdater::trace(const VI& vi, bool visible, uint32_t fbAddress) {
    // Tested before the increment, so the 1st, 61st and 121st calls are due.
    const bool due = (traceCounter % 60) == 0;
    traceCounter++;
    if (!due || !presentLogEnabled()) {
        return;
    }
    const Framebuffer* fb = state.framebufferManager != nullptr ? state.framebufferManager->find(fbAddress) : nullptr;
    std::fprintf(stderr,
                 "[jtn][present] visible=%d fbAddr=0x%X fbFound=%d fbW=%d viW=%d siz=%d/%d serrate=%d origin=0x%X "
                 "h=%u..%u v=%u..%u xs=0x%X/0x%X ys=0x%X/0x%X\n",
                 visible ? 1 : 0, fbAddress, fb != nullptr ? 1 : 0, fb != nullptr ? static_cast<int>(fb->width) : -1,
                 static_cast<int>(vi.width), fb != nullptr ? static_cast<int>(fb->siz) : -1,
                 static_cast<int>(vi.fbSiz()), static_cast<int>((vi.status >> 6) & 1u), vi.origin,
                 (vi.hStart >> 16) & 0x3FFu, vi.hStart & 0x3FFu, (vi.vStart >> 16) & 0x3FFu, vi.vStart & 0x3FFu,
                 (vi.xScale >> 16) & 0xFFFu, vi.xScale & 0xFFFu, (vi.yScale >> 16) & 0xFFFu, vi.yScale & 0xFFFu);
}

void ScreenUpdater::updateScreen(const VI& scanned, bool forced) {
    // replayPaused uses the queues unchecked and relies on this return.
    if (queues == nullptr) {
        return;
    }
    VI vi = scanned;
    if (placeholderShown) {
        // Done on the copy before the comparison, so previousVI keeps the blanked status too.
        vi.status &= ~3u; // blank: the present draws no VI picture
    }
    if (!forced && paused) {
        replayPaused();
        // The editor runs inside replayPaused and can end the pause; the normal update then goes
        // on.
        if (paused) {
            return;
        }
    }

    // The slot stays the write entry until advanceToNextPresent, so an update that presents
    // nothing leaves its lists behind for the next one to clear.
    Present& entry = queues->writeEntry();
    entry.fbOperations.clear();
    entry.rdramCopy.clear();

    const bool skipOnVI =
        !queues->presentDebugToggle() && enhancementConfig.presentationMode == EnhancementConfiguration::PresentEarly;
    const uint32_t fbAddress = vi.fbAddress();
    const VI::Size fbSize = vi.fbSize();
    const uint8_t fbSiz = vi.fbSiz();
    const bool visible = vi.visible();

    bool viChanged = false;
    // A forced update leaves previousVI and the VI history alone, so the next scanned VI is still
    // compared with the last scanned one.
    if (!forced) {
        viChanged = vi.differs(previousVI);
        previousVI = vi;
        if (visible && viChanged) {
            state.updateScreenChangedProfiler.logAndRestart();
            viHistory.pushVI(vi, fbSize.width);
            // viCount holds the unchanged updates since the last push, and this one is not in it
            // yet: two unchanged updates and then a change give an interval of 3.
            viHistory.pushFrameInterval(viCount + 1);
            viCount = 0;
        } else if (visible) {
            viCount++;
        }
        // In Present Early mode the full sync presents; a VI update only feeds the history.
        if (skipOnVI) {
            return;
        }
    }

    state.updateScreenCpuProfiler.start();
    trace(vi, visible, fbAddress);

    bool framebufferUpdated = false;
    bool ramChanged = false;
    if (visible) {
        Framebuffer* fb = state.framebufferManager != nullptr ? state.framebufferManager->find(fbAddress) : nullptr;
        if (fb != nullptr && fb->width == fbSize.width && fb->siz == fbSiz) {
            // The bytes the framebuffer manager hashes: those drawn so far, clipped to RDRAM.
            const uint64_t size = fb->maxModifiedBytes != 0 ? fb->maxModifiedBytes : fb->rdramBytes;
            const uint64_t start = fb->addressStart;
            const uint64_t end = std::min<uint64_t>(start + size, state.rdramSize);
            // A framebuffer that starts past the end of RDRAM would make the unsigned length wrap.
            if (start < end) {
                const uint64_t hash = XXH3_64bits(state.RDRAM + start, end - start);
                if (hash != fb->rdramHash) {
                    // The processor wrote the framebuffer: the present shows its RDRAM contents.
                    queues->uploadFramebuffer(*fb, state.RDRAM, entry.fbOperations);
                    // The new hash is kept only once a RAM write was queued; otherwise the old one
                    // stays and the next update tries again.
                    if (!entry.fbOperations.empty() &&
                        entry.fbOperations.front().type == FramebufferOperation::WriteRAM) {
                        fb->rdramHash = hash;
                        framebufferUpdated = true;
                    } else {
                        entry.fbOperations.clear();
                    }
                }
            }
        }

        if (fbSiz == 2 || fbSiz == 3) {
            // siz 2 is two bytes a pixel and siz 3 four: 320 x 240 gives 76800 << 1 = 153600 or
            // 76800 << 2 = 307200 bytes.
            uint64_t byteCount = (static_cast<uint64_t>(fbSize.width) * fbSize.height) << (fbSiz - 1);
            // Only what lies inside RDRAM is copied.
            const uint64_t available = fbAddress < state.rdramSize ? state.rdramSize - fbAddress : 0;
            if (byteCount > available) {
                byteCount = available;
            }
            if (byteCount > 0) {
                entry.rdramCopy.assign(state.RDRAM + fbAddress, state.RDRAM + fbAddress + byteCount);
            }
            const uint64_t hash = XXH3_64bits(entry.rdramCopy.data(), entry.rdramCopy.size());
            ramChanged = hash != rdramHash;
            rdramHash = hash;
        }
    }

    const bool present = visible ? (viChanged || framebufferUpdated || forced || ramChanged) : (viChanged || forced);
    if (present) {
        entry.vi = vi;
        state.presentId++;
        entry.presentId = state.presentId;
        entry.workloadId = state.workloadIdCounter;
        entry.repeat = false;
        entry.viewAddress = viewAddress;
        entry.viewFramebuffer = viewFramebuffer;
        // Comes after the last field is set, since it hands the entry over.
        queues->advanceToNextPresent();
        if (!forced && ramChanged) {
            viHistory.pushFrameInterval(viCount);
            viCount = 0;
        }
    }

    state.updateScreenCpuProfiler.end();
}

} // namespace Prism
