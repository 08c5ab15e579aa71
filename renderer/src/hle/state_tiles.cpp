// Texture tiles of a draw call: their capture with the draw state, the full-sync checks against
// the texels the draws used, and the TMEM replay that gives every tile the hash of its texture.
#include "prism/hle/render_flags.h"
#include "prism/hle/state.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace Prism {

namespace {

// The low four bits of a tile shift give a power of two. 0 to 10 shrink the coordinate (2^-v, so 3
// gives 0.125), while 11 to 15 enlarge it (2^(16-v), so 11 gives 32 and 15 gives 2).
float shiftScale(uint32_t v) {
    v &= 15;
    return v <= 10 ? std::ldexp(1.0f, -static_cast<int>(v)) : std::ldexp(1.0f, 16 - static_cast<int>(v));
}

// Addressing of one axis for the native samplers: 0 wrap, 1 mirror, 2 clamp.
uint32_t addressing(uint32_t cm) {
    // Clamp wins over mirror: a tile with both bits set (3) yields 2, so its mirroring is lost
    // here. captureTiles therefore checks separately whether such a tile can use a native sampler.
    return (cm & 2u) ? 2u : (cm & 1u);
}

// Gives the texels one axis can reach: the smaller of the mask's period and the clamped extent.
// The bounds are in quarter texels, so ul 0 and lr 124 give 124 / 4 + 1 = 32. A zero mask counts
// as clamped, since nothing would wrap it, and leaves the extent as the one limit.
uint16_t sampleSize(uint8_t mask, uint8_t cm, uint16_t ul, uint16_t lr) {
    const bool clamp = mask == 0 || (cm & 2u);
    uint32_t size = 0xFFFF;
    if (clamp) {
        const int32_t d = static_cast<int32_t>(lr) - static_cast<int32_t>(ul);
        // Rounds towards minus infinity, where plain division would round towards zero. Bounds in
        // the wrong order give zero or less after the + 1, and the max below turns that into a
        // single texel.
        const int32_t floored = d >= 0 ? d / 4 : -((-d + 3) / 4);
        size = static_cast<uint32_t>(std::max(1, floored + 1));
    }
    // The exponent stops at 15 so that the result still fits the 16-bit return value; mask 5 gives
    // 32.
    const uint32_t maskSize = mask != 0 ? (1u << std::min<uint32_t>(mask, 15)) : 0xFFFFu;
    return static_cast<uint16_t>(std::min(maskSize, size));
}

bool exceedsTMEM(const LoadTile& t, uint16_t width, uint16_t height) {
    const uint32_t limit = (t.siz == 3 && t.fmt == 0) ? 2048u : 4096u;
    const uint32_t bytes =
        (static_cast<uint32_t>(width) << std::min<uint32_t>(t.siz, 2)) / 2u + (8u * height - 8u) * t.line;
    return limit < bytes;
}

// The format must consume exactly one unsigned value. Text beyond 255 characters is cut off, not
// overrun, so longer warnings need a bigger buffer.
std::string tileText(const char* fmt, uint32_t k) {
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), fmt, k);
    return buffer;
}

} // namespace

// Appends one slot per tile to rdpTiles and callTiles, which stay index for index in step, and
// stores the slots' range in the draw call. The later passes, checkTextureTiles and
// processTMEMLoads, work from this snapshot because the RDP's tile registers may have changed by
// then.
void State::captureTiles() {
    Workload& w = currentWorkload();
    DrawData& dd = w.drawData;
    const uint64_t om = static_cast<uint64_t>(drawCall.omL) | (static_cast<uint64_t>(drawCall.omH) << 32);
    uint32_t count;
    // With the texture LOD bit set, the draw's mip level count decides how many tiles it needs;
    // otherwise the combiner inputs decide.
    if (drawCall.omH & 0x10000u) {
        count = drawCall.textureLevels;
    } else {
        const bool t0 = combinerUsesTexel(drawCall.ccL, drawCall.ccH, om, 0, false);
        const bool t1 = combinerUsesTexel(drawCall.ccL, drawCall.ccH, om, 1, false);
        // Texel 1 comes from the tile after textureTile, so a combiner that reads just texel 1
        // still takes two slots, keeping that tile in second place. Texel 0 alone takes one,
        // neither takes none.
        count = (!t0 && !t1) ? 0 : (t1 ? 1u : 0u) + 1u;
    }
    count = std::min<uint32_t>(count, 8);
    const auto first = static_cast<uint32_t>(dd.rdpTiles.size());
    dd.rdpTiles.resize(first + count);
    dd.callTiles.resize(first + count);
    drawCall.tileIndex = first;
    drawCall.tileCount = count;

    const RDP& r = *rdp;
    const bool copyWithGPU = emulatorConfig().copyWithGPU;
    const bool textureOn = drawCall.textureOn != 0;
    for (uint32_t i = 0; i < count; i++) {
        // There are eight tile descriptors and the numbering wraps: with textureTile 7, the second
        // tile is descriptor 0.
        const uint32_t index = (drawCall.textureTile + i) & 7u;
        const LoadTile& D = r.tiles[index];
        DrawCallTile& ct = dd.callTiles[first + i];
        ct = DrawCallTile();
        // A tile without a line length keeps its slot, because tileIndex + i must go on naming the
        // i-th tile, but it is not marked valid and the later passes step over it.
        if (D.line == 0) {
            continue;
        }
        ct.valid = 1;
        ct.tile = D;
        ct.tlut = r.otherModeH & 0xC000u;
        ct.lineWidth = (D.siz == 3 && D.fmt == 0)
                           ? (static_cast<uint32_t>(D.line) << 2)
                           : (static_cast<uint32_t>(D.line) << (4u - std::min<uint32_t>(D.siz, 3)));
        ct.sampleWidth = sampleSize(D.masks, D.cms, D.uls, D.lrs);
        ct.sampleHeight = sampleSize(D.maskt, D.cmt, D.ult, D.lrt);
        ct.rawTMEM = exceedsTMEM(D, ct.sampleWidth, ct.sampleHeight) ? 1 : 0;

        RDPTile& rt = dd.rdpTiles[first + i];
        rt.fmt = D.fmt;
        rt.siz = D.siz;
        // TMEM lines and addresses count 64-bit words; the tile record holds bytes.
        rt.stride = 8u * D.line;
        rt.address = 8u * D.tmem;
        rt.palette = D.palette;
        // Stored as a size in texels instead of an exponent, with 0 for an axis that has no mask.
        rt.masks = D.masks != 0 ? (1u << std::min<uint32_t>(D.masks, 15)) : 0;
        rt.maskt = D.maskt != 0 ? (1u << std::min<uint32_t>(D.maskt, 15)) : 0;
        rt.shifts = shiftScale(D.shifts);
        rt.shiftt = shiftScale(D.shiftt);
        rt.uls = D.uls;
        rt.ult = D.ult;
        // With texturing off the tile collapses to its upper-left texel: the lower-right corner
        // equals the upper-left one, and the clamp bits set below keep coordinates from wrapping
        // out of it.
        rt.lrs = textureOn ? D.lrs : D.uls;
        rt.lrt = textureOn ? D.lrt : D.ult;
        rt.cms = D.cms | ((D.masks == 0 || !textureOn) ? 2u : 0u);
        rt.cmt = D.cmt | ((D.maskt == 0 || !textureOn) ? 2u : 0u);

        bool eligible = true;
        // A native sampler can clamp at the texture's edge but cannot repeat a masked texture and
        // then clamp further out. A masked and clamped axis therefore qualifies when its extent
        // equals the mask's period: uls 0, lrs 124 and mask 5 give 32 = 32, while lrs 60 gives 16
        // and does not.
        if (D.masks != 0 && (D.cms & 2u) &&
            ((static_cast<int32_t>(D.lrs) + 4) >> 2) - (D.uls >> 2) != (1 << std::min<uint32_t>(D.masks, 15))) {
            eligible = false;
        }
        if (D.maskt != 0 && (D.cmt & 2u) &&
            ((static_cast<int32_t>(D.lrt) + 4) >> 2) - (D.ult >> 2) != (1 << std::min<uint32_t>(D.maskt, 15))) {
            eligible = false;
        }

        TileCopyLookup lookup;
        if (framebufferManager != nullptr) {
            lookup = framebufferManager->findTileCopiesInTMEM(D.tmem, ct.lineWidth, D.siz, D.fmt, D.uls);
        }
        ct.fromRDRAM = lookup.fromFramebuffer ? 1 : 0;
        if (copyWithGPU && lookup.width != 0) {
            ct.tileCopyUsed = 1;
            // The hash field has two meanings: the id of a framebuffer tile copy here, a texture
            // hash in the other branch. tileCopyUsed tells them apart, and reinterpretTile relies
            // on the id to name its source.
            ct.hash = lookup.id;
            ct.tileCopyWidth = lookup.width;
            ct.tileCopyHeight = lookup.height;
            // A palette lookup forces a reinterpretation even when the lookup did not ask for one,
            // because the copied texels must first be turned into palette indices.
            ct.reinterpretTile = (ct.tlut != 0 || lookup.reinterpret) ? 1 : 0;
            ct.reinterpretSiz = lookup.siz;
            ct.reinterpretFmt = lookup.fmt;
            // A copy sampled as it is holds the target's own texels, whose alpha is the coverage
            // count the draws left; the console reads a 16-bit colour image's alpha bit, the
            // count's top bit, so such a tile reads its alpha that way (a reinterpreted copy is
            // already in the console's format).
            const bool coverageAlpha = ct.reinterpretTile == 0 && lookup.siz == 2 && lookup.fmt == 0;
            ct.tileCopyFormat = static_cast<uint8_t>(coverageAlpha ? 7u ^ tileCopyCoverageAlpha : 7u);
            rt.nativeSampler = 0;
        } else {
            // A nonzero replacement hash spares processTMEMLoads from hashing the tile's contents;
            // zero means the hash is still to be found.
            ct.hash = r.tileReplacementHashes[index];
            const uint32_t S = addressing(D.cms | (D.masks == 0 ? 2u : 0u));
            const uint32_t T = addressing(D.cmt | (D.maskt == 0 ? 2u : 0u));
            // Zero means no native sampler; otherwise the two addressing modes pack into 1 to 9.
            // Mirror on S and clamp on T give 1 + 3 * 1 + 2 = 6.
            rt.nativeSampler = eligible ? 1 + 3 * S + T : 0;
        }
    }
}

// Adds the loads recorded since the last capture to the current draw call, as a range that ends at
// the newest load. With 10 loads, 7 of them captured before, and a count of 0, the call gets index
// 7 and count 3. Capturing again at 12 loads widens that to count 5, still from index 7.
void State::captureLoadRange() {
    Workload& w = currentWorkload();
    const auto n = static_cast<uint32_t>(w.drawData.loadOperations.size());
    drawCall.loadCount += n - w.lastLoadOperationCount;
    drawCall.loadIndex = n - drawCall.loadCount;
    w.lastLoadOperationCount = n;
}

// Uses the texture coordinate range the draws recorded to settle tileCopyUsed, rawTMEM and the
// sample size. processTMEMLoads branches on these values, so they have to be final before it runs.
void State::checkTextureTiles(Workload& w) {
    const bool developer = userConfig().developerMode;
    auto& tiles = w.drawData.callTiles;
    for (size_t k = 0; k < tiles.size(); k++) {
        DrawCallTile& ct = tiles[k];
        if (!ct.valid) {
            continue;
        }
        const LoadTile& t = ct.tile;
        const bool clampS = (t.cms & 2u) || t.masks == 0;
        const bool clampT = (t.cmt & 2u) || t.maskt == 0;
        const auto index = static_cast<uint32_t>(k);
        if (developer && clampS && t.uls > t.lrs) {
            WorkloadWarning warning;
            warning.text = tileText("Texture tile #%u: The tile uses horizontal clamp, but the left coordinate is a "
                                    "higher value than the right coordinate. Only one column of pixels can be used.",
                                    index);
            w.addTileWarning(std::move(warning), index);
        }
        if (developer && clampT && t.ult > t.lrt) {
            WorkloadWarning warning;
            warning.text =
                tileText("Texture tile #%u: The tile uses vertical clamp, but the top coordinate is a higher "
                         "value than the bottom coordinate. Only one row of pixels can be used.",
                         index);
            w.addTileWarning(std::move(warning), index);
        }
        if (!ct.tileCopyUsed && !ct.rawTMEM) {
            continue;
        }
        // Turns a coordinate range into texels relative to the tile's origin. A maximum of 63 with
        // shift 1 and ul 16 gives ceil(31.5) - 4 = 28. A minimum above the maximum means no
        // coordinates were recorded, and the widest range is then assumed.
        const auto range = [](int32_t minimum, int32_t maximum, uint8_t shift, uint16_t ul, int64_t& lo, int64_t& hi) {
            lo = INT32_MIN;
            hi = INT32_MAX;
            if (minimum <= maximum) {
                const double scale = shiftScale(shift);
                lo = static_cast<int64_t>(std::trunc(minimum * scale)) - (ul >> 2);
                hi = static_cast<int64_t>(std::trunc(std::ceil(maximum * scale))) - (ul >> 2);
            }
        };
        int64_t s0, s1, t0, t1;
        range(ct.minTexcoordX, ct.maxTexcoordX, t.shifts, t.uls, s0, s1);
        range(ct.minTexcoordY, ct.maxTexcoordY, t.shiftt, t.ult, t0, t1);
        if (clampS) {
            s0 = std::max<int64_t>(s0, 0);
            s1 = std::min<int64_t>(s1, (static_cast<int64_t>(t.lrs) - t.uls + 3) >> 2);
        }
        if (clampT) {
            t0 = std::max<int64_t>(t0, 0);
            t1 = std::min<int64_t>(t1, (static_cast<int64_t>(t.lrt) - t.ult + 3) >> 2);
        }
        if (t.masks != 0) {
            const int64_t m = int64_t{1} << std::min<uint32_t>(t.masks, 15);
            // A range that starts below zero wraps round to the far end of the texture, so the
            // whole mask period counts as reached. Otherwise the reach stops at one period, as
            // further repeats touch the same texels.
            s1 = s0 < 0 ? m : std::min(m, s1);
        }
        if (t.maskt != 0) {
            const int64_t m = int64_t{1} << std::min<uint32_t>(t.maskt, 15);
            t1 = t0 < 0 ? m : std::min(m, t1);
        }
        if (ct.tileCopyUsed) {
            if (s1 > ct.tileCopyWidth || t1 > ct.tileCopyHeight) {
                ct.tileCopyUsed = 0;
            } else {
                // The copy covers what the draws reach, so the tile is no longer sampled from raw
                // TMEM and needs no size warning.
                ct.rawTMEM = 0;
            }
        }
        if (!ct.rawTMEM) {
            continue;
        }
        bool warn = true;
        // Sizes this large come from the tile's mask or clamp bounds, not from what was drawn.
        // They give way to the measured reach and the TMEM test is repeated; if the tile now fits,
        // it leaves the raw path and the warning is dropped.
        if (ct.sampleWidth > 4096 || ct.sampleHeight > 4096) {
            ct.sampleWidth = static_cast<uint16_t>(s1);
            ct.sampleHeight = static_cast<uint16_t>(t1);
            ct.rawTMEM = exceedsTMEM(t, ct.sampleWidth, ct.sampleHeight) ? 1 : 0;
            warn = ct.rawTMEM != 0;
        }
        if (developer && warn) {
            WorkloadWarning warning;
            warning.text = tileText("Texture tile #%u: The tile can sample more bytes than what TMEM can hold due to "
                                    "using a big mask or big clamp coordinates. Unable to provide a fast path for "
                                    "texture sampling.",
                                    index);
            w.addTileWarning(std::move(warning), index);
        }
    }
}

// Walks the pair's draw calls in order, applying each call's loads before its tiles are hashed, so
// every tile sees TMEM as it was at its draw. Both cursors belong to the caller and only move
// forward, which lets successive pairs continue where the previous one stopped.
void State::processTMEMLoads(Workload& w, FramebufferPair& pair, uint32_t& loadCursor, uint32_t& tileCursor) {
    DrawData& dd = w.drawData;
    const uint64_t workloadId = workloadIdCounter + 1;
    TextureCacheInterface* cache = ext.textureCache;
    TextureManagerInterface* textures = ext.textureManager;
    // Loads are copied into TMEM only when a tile is about to read it, and at the end: a run of
    // loads between two reads copies only what survives it.
    uint32_t replayed = loadCursor;
    const auto replay = [&] {
        rdp->replayLoads(dd.loadOperations.data() + replayed, loadCursor - replayed);
        replayed = loadCursor;
    };
    for (uint32_t p = 0; p < pair.projectionCount && p < pair.projections.size(); p++) {
        for (const DrawCall& call : pair.projections[p].drawCalls) {
            // The sum is made in 64 bits so that it cannot wrap, then held to the number of
            // recorded loads.
            const uint64_t loadEnd =
                std::min<uint64_t>(static_cast<uint64_t>(call.loadIndex) + call.loadCount, dd.loadOperations.size());
            for (; loadCursor < loadEnd; loadCursor++) {
                const LoadOperation& op = dd.loadOperations[loadCursor];
                // Remembers the latest load for each of the 512 TMEM word addresses; a later load
                // to the same address replaces the earlier one. This is updated at once, even
                // while the copy into TMEM itself is still deferred.
                rdp->tmemLoadOperations[op.tile.tmem & 0x1FFu] = op;
            }
            const uint64_t tileEnd =
                std::min<uint64_t>(static_cast<uint64_t>(call.tileIndex) + call.tileCount, dd.callTiles.size());
            while (tileCursor < tileEnd) {
                DrawCallTile& ct = dd.callTiles[tileCursor];
                if (ct.valid && !ct.tileCopyUsed) {
                    if (textures != nullptr) {
                        // Only a tile whose hash must be computed from its contents needs TMEM
                        // brought up to date.
                        if (ct.hash == 0) {
                            replay();
                        }
                        if (ct.hash != 0) {
                            textures->addTMEMTexture(*this, cache, workloadId, ct.sampleWidth, ct.sampleHeight,
                                                     ct.hash);
                        } else if (ct.rawTMEM) {
                            // A raw tile may sample anywhere in TMEM, so its hash covers all 4096
                            // bytes.
                            ct.hash = textures->hashTMEM(*this, ct.tile, cache, workloadId, 0, 4096, ct.sampleWidth,
                                                         ct.sampleHeight, ct.tlut);
                        } else {
                            ct.hash = textures->addRAMTexture(*this, ct.tile, cache, workloadId, ct.sampleWidth,
                                                              ct.sampleHeight, ct.tlut);
                        }
                        noteTextureUse(w, ct.hash);
                    }
                } else if (ct.valid && ct.reinterpretTile) {
                    // The palette is hashed out of TMEM, so pending loads must land first.
                    replay();
                    reinterpretTile(w, call, ct, pair);
                }
                tileCursor++;
            }
        }
    }
    // The replay position is local to this call. Loads still pending here would be skipped by the
    // next pair, which starts from loadCursor.
    replay();
}

void State::noteTextureUse(const Workload& w, uint64_t hash) {
    // A texture the texture cache already holds is not queued again: only this mark keeps the
    // display-list thread, closing the workloads after this one, from evicting it before the
    // workload thread has drawn this workload with it.
    if (ext.textureCache != nullptr && hash != 0) {
        ext.textureCache->noteTextureUse(hash, w.frameCounter);
    }
}

// Replaces a tile's copy id with the id of a copy converted to the tile's own format. An equal
// request seen before reuses its result; a new one queues an operation in the pair's
// startOperations.
void State::reinterpretTile(const Workload& w, const DrawCall& call, DrawCallTile& ct, FramebufferPair& pair) {
    FramebufferManagerInterface* fbm = framebufferManager.get();
    if (fbm == nullptr) {
        return;
    }
    const LoadTile& t = ct.tile;
    const auto copyId = static_cast<uint32_t>(ct.hash);
    struct Key {
        uint32_t copyId;
        uint32_t siz;
        uint32_t fmt;
        float ulScaleS, ulScaleT;
        uint32_t texelShiftS, texelShiftT;
        uint32_t texelMaskS, texelMaskT;
        // The key is hashed as raw bytes. This field fills the gap before the 64-bit hash, so no
        // unset padding byte can make equal keys differ.
        uint32_t pad;
        uint64_t tlutHash;
    } key{copyId, ct.reinterpretSiz, ct.reinterpretFmt, 1.0f, 1.0f, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0};
    const auto dsdx = static_cast<int16_t>(call.rectDsdx);
    const int32_t l = dsdx >> 10;
    // Catches rectangles that step over whole texels in a tile narrower than the copied format.
    // The step has 10 fraction bits: 2048 is 2 texels per pixel. It must be a whole power of two,
    // and the lower bound keeps l at 2 or more, so the remainder below never divides by zero.
    if (t.siz < ct.reinterpretSiz && (dsdx & 0x3FF) == 0 && dsdx >= 2048 && (l & (l - 1)) == 0) {
        if ((t.uls & 3u) == 0) {
            // Minus a power of two clears the low bits of the column: l = 2 gives 0xFFFFFFFE. The
            // shift keeps the start's place within the step, so uls 4 (texel 1) gives 1.
            key.texelMaskS = static_cast<uint32_t>(-l);
            key.texelShiftS = static_cast<uint32_t>((t.uls / 4) % l);
        }
        if (enhancementConfig().reinterpretationFixULS && (1u << (ct.reinterpretSiz - t.siz)) >= t.uls / 4u) {
            key.ulScaleS = 0.0f;
        }
    }
    if (ct.tlut != 0 && ext.textureManager != nullptr) {
        // The palette of a 4-bit tile is 256 bytes; the range never leaves TMEM.
        const uint32_t offset = t.siz == 0 ? 2048u + 128u * (t.palette & 15u) : 2048u;
        // Palette 15 starts at 2048 + 1920 = 3968, which leaves 128 bytes to hash instead of 256.
        const uint32_t size = std::min<uint32_t>(t.siz == 0 ? 256u : 2048u, 4096u - offset);
        key.tlutHash = ext.textureManager->hashTMEM(*this, t, ext.textureCache, workloadIdCounter + 1, offset, size,
                                                    ct.sampleWidth, ct.sampleHeight, ct.tlut);
        noteTextureUse(w, key.tlutHash);
    }
    const uint64_t hash = XXH3_64bits(&key, sizeof(key));
    const auto it = fbm->reinterpretations.find(hash);
    if (it != fbm->reinterpretations.end()) {
        ct.hash = it->second;
        return;
    }
    const uint32_t id = fbm->nextTileCopyId(ct.tileCopyWidth, ct.tileCopyHeight);
    pair.startOperations.push_back(fbm->makeReinterpretOperation(
        copyId, ct.reinterpretSiz, ct.reinterpretFmt, id, t.siz, t.fmt, key.ulScaleS, key.ulScaleT, key.texelShiftS,
        key.texelShiftT, key.texelMaskS, key.texelMaskT, key.tlutHash, ct.tlut));
    // Registered under the key so that later tiles with the same key take this id and do not queue
    // the conversion again.
    fbm->reinterpretations.emplace(hash, id);
    ct.hash = id;
}

} // namespace Prism
