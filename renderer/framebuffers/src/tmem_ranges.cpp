// TMEM ranges: which TMEM words hold bytes a load read out of a framebuffer, the mapping of a
// load onto a framebuffer rectangle, the lookup of the tile copy behind a TMEM address, and
// tile-copy ids.
#include "prism/framebuffers/framebuffer_manager.h"

#include <algorithm>

namespace Prism {

namespace {

// findTileCopies passes over ranges that fail this test, so resetting a description to {} is
// enough to stop its tile copy from being sampled while the range itself stays listed.
bool isValid(const TileCopyDescription& tile) {
    return tile.left < tile.right && tile.top < tile.bottom;
}

// One past the last word, so ranges are half-open: word 100 with count 20 covers 100 to 119.
uint32_t entryEnd(const TMEMRangeEntry& e) {
    return e.word + e.count;
}

void setEnd(TMEMRangeEntry& e, uint32_t end) {
    e.count = end - e.word;
}

// Rounds up to a multiple of 32: 33 gives 64 and 64 stays 64. Near-equal tile sizes thus share one
// allocation size.
uint32_t roundedTo32(uint32_t v) {
    return (v + 31) & ~31u;
}

} // namespace

// Turns the guest byte range start to end into a pixel rectangle of the framebuffer, or returns
// false when no single rectangle fits. A nonzero lineWidth and rows set the rectangle's size;
// where they are zero it is worked out from the byte range.
bool FramebufferManager::computeTileCopyRegion(const Framebuffer& fb, uint32_t start, uint32_t end, uint32_t lineWidth,
                                               uint32_t rows, TileCopyDescription& tile, bool) {
    // Bytes per row. The shift by siz counts half bytes, so 320 pixels at siz 2 make 1280 half
    // bytes, or 640 bytes.
    const uint64_t r = (uint64_t(fb.width) << fb.siz) >> 1;
    // 4-bit framebuffers (no whole bytes per pixel) and empty rows never map.
    const uint64_t bpp = (uint64_t(1) << fb.siz) >> 1;
    if (r == 0 || bpp == 0) {
        return false;
    }
    // The rows the target holds, not only those the last workload drew: a frame drawn in two
    // workloads keeps the first one's lower rows when the second stops short of them.
    const uint64_t fbStart = fb.addressStart;
    const uint64_t fbEnd = fbStart + r * fb.heldHeight;
    uint64_t s = start;
    if (s < fbStart) {
        // A load that begins above the framebuffer skips whole rows, which keeps its column. With
        // 640-byte rows and a start 100 bytes early, s lands 540 bytes into the first row.
        s += (fbStart - s + r - 1) / r * r;
    }
    if (s >= fbEnd || end <= s) {
        return false;
    }
    const uint64_t offset = s - fbStart;
    const uint64_t lastRow = (std::min<uint64_t>(end, fbEnd) - fbStart + r - 1) / r;
    const uint64_t firstRow = offset / r;
    // A start in the middle of a pixel has no column to map to.
    if (offset % bpp != 0) {
        return false;
    }
    const uint64_t inRow = offset % r;
    const uint64_t column = inRow / bpp;
    const uint64_t left = column;
    const uint64_t top = firstRow;
    uint64_t right = lineWidth != 0 ? left + lineWidth : column + (r - inRow) / bpp;
    uint64_t bottom;
    if (rows != 0) {
        bottom = top + rows;
    } else {
        // Only full rows count, but a load shorter than a row still gives one: 2048 bytes over
        // 640-byte rows make 3 rows.
        const uint64_t n = r <= end - s ? (end - s) / r : 1;
        bottom = top + n;
        // Bytes that start mid-row and run over several rows wrap around the edge, which one
        // rectangle can't describe.
        if (inRow != 0 && n > 1) {
            return false;
        }
    }
    right = std::min<uint64_t>(right, fb.width);
    bottom = std::min({bottom, uint64_t(fb.heldHeight), lastRow});
    if (bottom <= top || right <= left) {
        return false;
    }
    tile = {};
    tile.address = fb.addressStart;
    tile.siz = fb.siz;
    tile.fmt = fb.format;
    tile.left = uint32_t(left);
    tile.top = uint32_t(top);
    tile.right = uint32_t(right);
    tile.bottom = uint32_t(bottom);
    // The line width asked for is kept even when right was clipped to the framebuffer, because
    // findTileCopies compares it with the line width of the sampling tile.
    tile.lineWidth = lineWidth != 0 ? lineWidth : uint32_t(right - left);
    tile.ditherPattern = dominantDitherPattern(fb.ditherPatternCounts);
    return true;
}

// Appends the range without removing what it overlaps. The pointers handed out in newEntries, like
// the reference held in clearTMEMRange, are used across a push_back, so the container has to keep
// its elements in place as it grows.
void FramebufferManager::insertTileCopyToTMEM(uint32_t address, uint32_t tmemAddress, uint32_t count, uint32_t mask,
                                              bool split, bool overlapsFramebuffer,
                                              std::vector<TMEMRangeEntry*>* newEntries) {
    if (newEntries != nullptr) {
        newEntries->clear();
    }
    TMEMRangeEntry entry;
    entry.framebufferAddress = address;
    entry.word = tmemAddress & mask;
    entry.count = count;
    entry.mask = mask;
    entry.split = split;
    entry.overlap = overlapsFramebuffer;
    entry.description.address = address;
    tmemRanges.push_back(entry);
    if (newEntries != nullptr) {
        newEntries->push_back(&tmemRanges.back());
    }
    // A split load also fills the same words 256 higher. findTileCopies asks for both halves, with
    // equal count and id, before it matches a 32-bit tile.
    if (split) {
        entry.word += 256;
        tmemRanges.push_back(entry);
        if (newEntries != nullptr) {
            newEntries->push_back(&tmemRanges.back());
        }
    }
}

// Removes the given words from the listed ranges, erasing, trimming or cutting entries in two. A
// trimmed entry loses its description, since its rectangle no longer fits the words left, but it
// keeps its overlap flag.
void FramebufferManager::clearTMEMRange(uint32_t tmemAddress, uint32_t count, uint32_t mask) {
    const uint64_t size = uint64_t(mask) + 1;
    uint64_t start = tmemAddress & mask;
    uint64_t end = start + count;
    // A range past the end wraps to word 0. With mask 511, start 500 and count 20, the nested call
    // clears 500 to 511 and the loop clears 0 to 7. The min with start stops an oversized count
    // from covering the first part twice.
    if (end > size) {
        clearTMEMRange(uint32_t(start), uint32_t(size - start), mask);
        end = std::min<uint64_t>(count - (size - start), start);
        start = 0;
    }
    for (auto it = tmemRanges.begin(); it != tmemRanges.end();) {
        TMEMRangeEntry& e = *it;
        const uint64_t es = e.word;
        const uint64_t ee = entryEnd(e);
        if (!(es < end && ee > start)) {
            ++it;
            continue;
        }
        bool erase = false;
        if (es >= start && ee <= end) {
            erase = true;
        } else if (es > start) {
            e.description = {};
            e.count = uint32_t(ee - end);
            e.word = uint32_t(end);
        } else if (ee < end) {
            e.description = {};
            setEnd(e, uint32_t(start));
            erase = e.count == 0;
        } else {
            // The cleared words lie inside the entry: clearing 40 to 59 of 0 to 99 leaves 0 to 39
            // here and 60 to 99 in the tail. The description is reset before the copy so that both
            // pieces lose it. An entry that begins exactly at start ends up empty and is erased.
            e.description = {};
            if (ee != end) {
                TMEMRangeEntry tail = e;
                tail.word = uint32_t(end);
                tail.count = uint32_t(ee - end);
                tmemRanges.push_back(tail);
            }
            setEnd(e, uint32_t(start));
            erase = e.count == 0;
        }
        it = erase ? tmemRanges.erase(it) : std::next(it);
    }
}

TileCopyMatch FramebufferManager::findTileCopies(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz,
                                                 uint8_t fmt) const {
    TileCopyMatch result;
    const bool rgba32 = fmt == 0 && siz == 3;
    // 32-bit texels are looked up through their lower half; the upper one is checked further down.
    const uint32_t a = rgba32 ? (tmemAddress & 255) : tmemAddress;
    const TMEMRangeEntry* match = nullptr;
    for (const TMEMRangeEntry& e : tmemRanges) {
        if (!(e.word <= a && a < entryEnd(e))) {
            continue;
        }
        if (e.overlap) {
            result.overlapSeen = 1;
        }
        // The first covering range with a usable rectangle wins. Ranges without one still raise
        // overlapSeen on the way.
        if (isValid(e.description)) {
            match = &e;
            break;
        }
    }
    const uint8_t overlapSeen = result.overlapSeen;
    // A failed match still reports the overlap, so the caller can tell framebuffer bytes without a
    // usable copy from ordinary texture data.
    const auto noMatch = [&] {
        TileCopyMatch none;
        none.overlapSeen = overlapSeen;
        return none;
    };
    if (match == nullptr) {
        return noMatch();
    }
    const TileCopyDescription& tile = match->description;
    bool needs;
    if (siz == 2 && tile.siz == 2) {
        // Between 16-bit tiles, formats 0 and 5 stand in for each other without reinterpretation.
        const bool depthPair = (fmt == 5 && tile.fmt == 0) || (fmt == 0 && tile.fmt == 5);
        needs = depthPair ? false : fmt != tile.fmt;
    } else {
        needs = tile.siz == 1 ? true : fmt != tile.fmt;
    }
    uint32_t width = tile.right - tile.left;
    const uint32_t w = tile.lineWidth;
    if (w == lineWidth && tile.siz == siz) {
        // The copy is sampled as it is.
    } else if (w < lineWidth && tile.siz > siz) {
        const uint32_t d = tile.siz - siz;
        // Narrower texels must fill the same line exactly. A 32-wide copy at siz 2 read at siz 0
        // needs a lineWidth of 128, and its width is scaled by 4 to match.
        if ((uint64_t(w) << d) != lineWidth) {
            return noMatch();
        }
        width <<= d;
        needs = true;
    } else if (w > lineWidth && tile.siz < siz) {
        const uint32_t d = siz - tile.siz;
        // The reverse case: a 64-wide copy at siz 1 read at siz 2 needs a lineWidth of 32, and its
        // width is halved.
        if ((uint64_t(lineWidth) << d) != w) {
            return noMatch();
        }
        width >>= d;
        lineWidth = w >> d;
        needs = true;
    } else {
        return noMatch();
    }
    if (rgba32) {
        const bool otherHalf = std::any_of(tmemRanges.begin(), tmemRanges.end(), [&](const TMEMRangeEntry& e) {
            return e.tileCopyId == match->tileCopyId && e.word == match->word + 256 && e.count == match->count;
        });
        if (!otherHalf) {
            return noMatch();
        }
    }
    result.tileCopyId = match->tileCopyId;
    result.width = width;
    result.height = tile.bottom - tile.top;
    result.lineWidth = lineWidth;
    result.siz = tile.siz;
    result.fmt = tile.fmt;
    result.needsReinterpretation = needs ? 1 : 0;
    return result;
}

TileCopyLookup FramebufferManager::findTileCopiesInTMEM(uint32_t tmemAddress, uint32_t lineWidth, uint8_t siz,
                                                        uint8_t fmt, uint16_t) {
    const TileCopyMatch match = findTileCopies(tmemAddress, lineWidth, siz, fmt);
    TileCopyLookup lookup;
    lookup.fromFramebuffer = match.overlapSeen != 0;
    // Id 0 means no copy, which works because nextTileCopyId hands out ids from 1 up.
    // fromFramebuffer is already set by then and survives this return.
    if (match.tileCopyId == 0) {
        return lookup;
    }
    lookup.id = uint32_t(match.tileCopyId);
    lookup.width = uint16_t(std::min<uint32_t>(match.width, 0xFFFF));
    lookup.height = uint16_t(std::min<uint32_t>(match.height, 0xFFFF));
    lookup.siz = match.siz;
    lookup.fmt = match.fmt;
    lookup.reinterpret = match.needsReinterpretation != 0;
    return lookup;
}

// Picks a slot for a new tile copy and stamps it with the current generation, so that later calls
// in the same workload can't hand it out again.
uint32_t FramebufferManager::nextTileCopyId(uint32_t width, uint32_t height) {
    const uint32_t w = roundedTo32(width);
    const uint32_t h = roundedTo32(height);
    TileCopy* slot = nullptr;
    uint64_t id = 0;
    for (auto& [key, copy] : tileCopies) {
        // A slot of an earlier workload with the right allocation is reused; so is one that never
        // got a texture, which keeps the slots bounded where this instance makes no textures.
        if (copy.generation != generation &&
            ((copy.textureWidth == w && copy.textureHeight == h) || copy.texture == nullptr)) {
            slot = &copy;
            id = key;
            break;
        }
    }
    if (slot == nullptr) {
        // A new id is one above the highest in use, or 1 when the map is empty.
        for (const auto& [key, copy] : tileCopies) {
            id = std::max(id, key);
        }
        id++;
        slot = &tileCopies[id];
        slot->id = id;
    }
    slot->width = width;
    slot->height = height;
    slot->generation = generation;
    return uint32_t(id);
}

} // namespace Prism
