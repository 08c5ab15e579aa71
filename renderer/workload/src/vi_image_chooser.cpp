// The choice of the shown image for one present entry, and the rebuild of a picture from RDRAM.
#include "prism/workload/vi_image_chooser.h"

#include "prism/gpu/render_target.h"
#include "prism/gpu/render_worker.h"
#include "prism/user_configuration.h"

#include <algorithm>

namespace Prism {

VIImageChooser::VIImageChooser(VIImageChooserResources resources) : res(resources) {}

// Keeps the last three distinct VI states as a ring, which the SkipBuffering test in operator()
// searches. A VI that does not differ from the newest entry adds nothing, so repeated presents
// cannot push the other entries out. With newest at 2 the next entry goes to (2 + 1) % 3 = 0,
// overwriting the oldest.
void VIImageChooser::pushHistory(const VI& vi, uint32_t width) {
    if (!history[newest].vi.differs(vi)) {
        return;
    }
    newest = (newest + 1) % 3;
    history[newest] = {vi, width};
}

ChosenImage VIImageChooser::operator()(Present& entry) {
    int32_t presentationMode = EnhancementConfiguration::Console;
    std::array<float, 4> scale = {1.0f, 1.0f, 0.0f, 0.0f};
    {
        // The lock covers only the copying of these settings and is released before any GPU work
        // starts.
        std::lock_guard lock(res.shared->configurationMutex);
        presentationMode = res.shared->enhancementConfig.presentationMode;
        scale[0] = res.shared->resolutionScale[0];
        scale[1] = res.shared->resolutionScale[1];
    }

    // The entry's framebuffer operations run before the lookup below, so find() sees their result.
    // They also run for an entry whose VI turns out not to be visible.
    if (!entry.fbOperations.empty() && res.ramPool != nullptr && res.ramPoolMutex != nullptr) {
        std::lock_guard poolLock(*res.ramPoolMutex);
        std::unordered_set<RenderTarget*> resized;
        RenderWorkerExecution execution(res.presentWorker);
        res.framebufferManager->performOperationsAndChanges(res.presentWorker, res.ramPool, nullptr, res.shaderLibrary,
                                                            nullptr, entry.fbOperations, *res.renderTargets, scale, 0,
                                                            0, resized);
    }

    ChosenImage chosen;
    const VI& vi = entry.vi;
    if (!vi.visible()) {
        return chosen; // black, with the UI drawn over it
    }

    const bool forceRAM = res.showRDRAM != nullptr && res.showRDRAM->load();
    // Forcing RDRAM leaves both pointers null, which sends the entry to rebuildFromRAM even if a
    // framebuffer exists at the VI's address.
    TrackedFramebuffer* fb = forceRAM ? nullptr : res.framebufferManager->find(vi.fbAddress());
    TrackedFramebuffer* shown = fb;
    // A framebuffer viewed from the debugger replaces the VI's; without a target there the VI's
    // picture stays.
    if (entry.viewFramebuffer && !forceRAM) {
        if (TrackedFramebuffer* viewed = res.framebufferManager->find(entry.viewAddress)) {
            shown = viewed;
        }
    }
    if (shown == nullptr) {
        return rebuildFromRAM(entry);
    }

    // The displayed mark: only the shown framebuffer of the drawn list keeps it.
    bool marked = false;
    // The list is filled by the workload thread with the newest drawn framebuffer first, so the
    // first match is the most recent one.
    for (uint32_t address : res.shared->drawnFramebuffers) {
        TrackedFramebuffer* candidate = res.framebufferManager->find(address);
        if (candidate == nullptr) {
            continue;
        }
        res.marks->addresses.erase(address);
        bool matches = candidate == shown;
        // With SkipBuffering a drawn framebuffer may be shown before the VI points at it, if a
        // recent VI of the same geometry did. Say the game alternates between A and B, the VI is
        // on A and B was drawn last: B is in the history, so shown moves from A to B. A debugger
        // view turns this off, or it would replace the framebuffer picked there.
        if (!matches && presentationMode == EnhancementConfiguration::SkipBuffering && !entry.viewFramebuffer) {
            for (const HistoryEntry& h : history) {
                if (candidate->addressStart == h.vi.fbAddress() && candidate->width == h.width &&
                    candidate->siz == h.vi.fbSiz() && h.vi.sameGeometry(vi)) {
                    matches = true;
                    shown = candidate;
                    break;
                }
            }
        }
        if (matches) {
            res.marks->addresses.insert(address);
            marked = true;
            break;
        }
    }

    // The key is built after the loop because the loop may have replaced shown.
    const RenderTargetKey key(shown->addressStart, shown->width, shown->siz, Framebuffer::UsageColor);
    RenderTarget* target = res.renderTargets->get(key, true);
    if (target->isEmpty()) {
        chosen.kind = ChosenImage::EmptyTarget;
    } else {
        chosen.kind = ChosenImage::Shown;
        chosen.marked = marked;
        chosen.target = target;
        chosen.shownAddress = shown->addressStart;
        // Last written through a depth image: shown through its conversion to colour.
        if (shown->lastModifyingUsage != Framebuffer::UsageNone &&
            shown->lastModifyingUsage != Framebuffer::UsageColor && !shown->modifiedRegion.isNull()) {
            RenderTarget* other = res.renderTargets->get(
                RenderTargetKey(shown->addressStart, shown->width, shown->siz, shown->lastModifyingUsage), true);
            if (!other->isEmpty()) {
                const FixedRect& r = shown->modifiedRegion;
                // Negative edges are clamped before the size is taken, so the unsigned casts below
                // cannot wrap. A region from -40 to -8 gives left 0 and width max(-8 - 0, 0) = 0.
                const int32_t left = std::max(r.left(false), 0);
                const int32_t top = std::max(r.top(false), 0);
                const int32_t width = std::max(r.right(true) - left, 0);
                const int32_t height = std::max(r.bottom(true) - top, 0);
                RenderWorkerExecution execution(res.presentWorker);
                target->copyFromTarget(res.presentWorker, other, static_cast<uint32_t>(left),
                                       static_cast<uint32_t>(top), static_cast<uint32_t>(width),
                                       static_cast<uint32_t>(height), res.shaderLibrary);
            }
        }
    }
    // A repeated entry leaves the history alone. The width comes from the framebuffer at the VI's
    // own address and not from shown, which the debugger or SkipBuffering may have replaced;
    // without such a framebuffer the VI's own width is used.
    if (!entry.repeat) {
        pushHistory(vi, fb != nullptr ? fb->width : vi.fbSize().width);
    }
    return chosen;
}

// Draws the picture from the entry's RDRAM copy through a scratch framebuffer that takes its
// address, size and pixel size from the VI. The target is looked up with the same kind of key as
// in operator(), then resized to the VI's size at a scale of 1.
ChosenImage VIImageChooser::rebuildFromRAM(Present& entry) {
    rebuildCount++;
    const VI& vi = entry.vi;
    const VI::Size size = vi.fbSize();
    scratchFramebuffer.addressStart = vi.fbAddress();
    scratchFramebuffer.width = size.width;
    scratchFramebuffer.height = size.height;
    scratchFramebuffer.siz = vi.fbSiz();

    ChosenImage chosen;
    chosen.kind = ChosenImage::RebuiltFromRAM;
    // The result still says RebuiltFromRAM but has no target set, and the VI is not added to the
    // history.
    if (size.width == 0 || size.height == 0) {
        return chosen;
    }
    const RenderTargetKey key(scratchFramebuffer.addressStart, size.width, scratchFramebuffer.siz,
                              Framebuffer::UsageColor);
    RenderTarget* target = res.renderTargets->get(key, true);
    target->resize(res.presentWorker, size.width, size.height);
    target->resolutionScale = {1.0f, 1.0f, 0.0f, 0.0f};
    target->downsampleMultiplier = 1;
    scratchFramebuffer.nativeTarget.resetBufferHistory();
    {
        RenderWorkerExecution execution(res.presentWorker);
        target->clearColorTarget(res.presentWorker);
        // Only the whole rows the copy holds are drawn; the rest stays black.
        const uint32_t rowBytes = scratchFramebuffer.rowBytes(size.width);
        // The division drops a partial last row: if a row takes 640 bytes, a copy of 100000 bytes
        // holds 156 rows. The minimum is taken in 64 bits, before the value is narrowed.
        const uint64_t heldRows = rowBytes != 0 ? entry.rdramCopy.size() / rowBytes : 0;
        const uint32_t rows = static_cast<uint32_t>(std::min<uint64_t>(size.height, heldRows));
        if (rows > 0) {
            PooledTexture* texture = scratchFramebuffer.copyRAMToTexture(
                res.presentWorker, scratchPool, Framebuffer::UsageColor, 0, entry.rdramCopy.data(),
                scratchFramebuffer.addressStart, entry.rdramCopy.size(), rows, res.shaderLibrary);
            // Without a texture the target stays as cleared, and a black picture is returned.
            if (texture != nullptr) {
                target->copyFromRAMTexture(res.presentWorker, texture, size.width, rows, 0, res.shaderLibrary);
            }
        }
    }
    // Released after the execution block has closed, because the commands recorded there read the
    // texture taken from this pool.
    scratchPool.releaseAll();
    if (!entry.repeat) {
        pushHistory(vi, size.width);
    }
    chosen.target = target;
    return chosen;
}

} // namespace Prism
