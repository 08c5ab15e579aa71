// Frame matching: projection groups and their pairing, transforms by matrix-group id and through
// the draw-call join, tiles and look-ats, and the per-vertex deltas.
#include "prism/motion/motion_frame.h"

#include "prism/gpu/buffer_uploader.h"
#include "prism/transform.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <map>

namespace Prism {

namespace {

// Finds, for every element of the newest frame, its partner in the frame before. `build` gathers
// projections into groups; `match` then works in two stages. First, workloads at the same list
// position are paired and their world transforms with a fixed id are joined by walking two sorted
// id lists. Then projection groups are paired by how close their matrices are, and draw calls with
// equal keys propose partners for the remaining transforms, tiles and look-ats. The used and
// matched marks are shared by both stages, so id matches go first and take precedence. Changed
// vertex data is uploaded last.
constexpr uint32_t NoId = 0;
// The two reserved ids: a world transform with `NoId` is not paired at all, and one with `AutoId`
// is paired through its draw calls alone. Any other value is a real id.
constexpr uint32_t AutoId = 0xFFFFFFFF;

// What a draw call brings to the join; kept as fields, so no index can spill into another.
struct DrawKeyValue {
    // `member` is the place of the projection in its group and `call` the place of the draw call
    // in that projection, so an entry means something only beside the group it was gathered from.
    uint32_t member = 0;
    uint32_t call = 0;
    bool pairable = false;       // some transform in range matches through draw calls
    bool tilesFollow = false;    // some transform in range has tile != 0
    bool tilesByTexture = false; // some transform in range has tile == 2
};

// Draw calls by key, each key's entries in insertion order: an open-addressed table from key to
// entry list. The table and the entry lists are kept between frames (cleared, not freed), so a
// frame of known size allocates nothing.
struct DrawKeyIndex {
    static constexpr uint32_t Empty = UINT32_MAX;
    struct Slot {
        // The key of a slot counts only while `list` is not `Empty`; `clear` resets the list and
        // leaves the old key behind.
        uint64_t key = 0;
        uint32_t list = Empty;
    };
    std::vector<Slot> table;                        // size a power of two, at most half full
    std::vector<uint32_t> slotOfList;               // where each used list sits in `table`
    std::vector<uint64_t> keys;                     // the key of each used list
    std::vector<std::vector<DrawKeyValue>> entries; // by list
    // Lists from 0 up to this number are in use. Those beyond it are empty vectors that keep their
    // storage for later keys.
    uint32_t used = 0;

    // Visits only the slots recorded in `slotOfList`, so the cost follows the number of keys in
    // use and not the size of the table.
    void clear() {
        for (uint32_t i = 0; i < used; i++) {
            entries[i].clear();
            table[slotOfList[i]].list = Empty;
        }
        used = 0;
    }
    // The shift mixes higher bits of the key into the ones the mask keeps. The mask must be the
    // table size minus one, with the size a power of two.
    static size_t home(uint64_t key, size_t mask) { return size_t(key ^ (key >> 29)) & mask; }
    void grow() {
        const size_t size = table.empty() ? 64 : table.size() * 2;
        table.assign(size, Slot{});
        // Every key is placed again because its home depends on the table size. The used keys are
        // distinct, so a free slot is all that is looked for, and `slotOfList` is updated so that
        // `clear` still finds each of them.
        for (uint32_t i = 0; i < used; i++) {
            size_t at = home(keys[i], size - 1);
            while (table[at].list != Empty)
                at = (at + 1) & (size - 1);
            table[at] = {keys[i], i};
            slotOfList[i] = uint32_t(at);
        }
    }
    void add(uint64_t key, const DrawKeyValue& value) {
        // The table grows before the search, which keeps at least half the slots free; the probe
        // loops here and in `find` end only because they meet a free slot. With 64 slots the 32nd
        // key still fits (2 * 32 = 64) and a 33rd doubles the table.
        if (2 * (size_t(used) + 1) > table.size())
            grow();
        const size_t mask = table.size() - 1;
        size_t at = home(key, mask);
        while (table[at].list != Empty && table[at].key != key)
            at = (at + 1) & mask;
        if (table[at].list == Empty) {
            // `entries`, `keys` and `slotOfList` grow together, so one list number indexes all
            // three. Growing may move the lists, so a pointer returned by `find` holds only until
            // the next `add`.
            if (used == entries.size()) {
                entries.emplace_back();
                keys.push_back(0);
                slotOfList.push_back(0);
            }
            table[at] = {key, used};
            keys[used] = key;
            slotOfList[used] = uint32_t(at);
            used++;
        }
        entries[table[at].list].push_back(value);
    }
    const std::vector<DrawKeyValue>* find(uint64_t key) const {
        // Besides saving time, this protects an index that was never filled: its table has size 0,
        // and the mask computed below would wrap round.
        if (used == 0)
            return nullptr;
        const size_t mask = table.size() - 1;
        for (size_t at = home(key, mask); table[at].list != Empty; at = (at + 1) & mask) {
            if (table[at].key == key)
                return &entries[table[at].list];
        }
        return nullptr;
    }
};

// Entries of one key are paired each with each up to this many on both sides; beyond it the
// k-th current entry pairs with the previous entries of rank k - window to k + window, so a frame
// of many alike draws stays linear and a draw added or dropped before them still pairs.
constexpr size_t maxCrossJoinedEntries = 8;
// One rank to either side is enough for a single draw added or dropped earlier in the frame:
// current entry 12 is tried with previous entries 11, 12 and 13.
constexpr size_t rankWindow = 1;

// Used for projection groups as well as for world transforms, so the two numbers index whichever
// lists the candidates were made from. A lower score is a better pair.
struct Candidate {
    uint32_t current = 0;
    uint32_t previous = 0;
    float score = 0.0f;
};

// Ascending score, equal scores in generation order.
void sortCandidates(std::vector<Candidate>& candidates) {
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score < b.score; });
}

// Tells which of a workload's two delta lists have to be uploaded. The flags of single pairs are
// merged per slot, and the upload step at the end of `match` reads them.
struct DeltaFlags {
    bool positions = false;
    bool texcoords = false;
};

// Transforms with a broken group index are treated as never interpolated.
const MatrixGroup& groupOf(const DrawData& d, const std::vector<uint32_t>& indices, uint32_t i) {
    // Kept static because the function returns a reference, which has to stay valid after the
    // call.
    static const MatrixGroup never = [] {
        MatrixGroup g;
        g.matrixId = NoId;
        return g;
    }();
    if (i >= indices.size() || indices[i] >= d.transformGroups.size()) {
        return never;
    }
    return d.transformGroups[indices[i]];
}

const MatrixGroup& worldGroup(const Workload& w, uint32_t t) {
    return groupOf(w.drawData, w.drawData.worldGroupIndices, t);
}

const MatrixGroup& projectionGroup(const Workload& w, uint32_t t) {
    return groupOf(w.drawData, w.drawData.viewProjGroupIndices, t);
}

const float4x4& matrixAt(const std::vector<float4x4>& list, uint32_t i) {
    static const float4x4 identity = float4x4::identity();
    // An index past the end yields the identity, so comparisons and scores can go on without a
    // check at every call.
    return i < list.size() ? list[i] : identity;
}

// The pointer leads into the ring's workload, so it may be used only until that workload is
// refilled.
const Projection* projectionOf(std::span<Workload> ring, const ProjectionRef& r) {
    if (r.workloadSlot >= ring.size())
        return nullptr;
    const Workload& w = ring[r.workloadSlot];
    if (r.pairIndex >= w.fbPairs.size())
        return nullptr;
    const FramebufferPair& pair = w.fbPairs[r.pairIndex];
    if (r.projectionIndex >= pair.projections.size())
        return nullptr;
    return &pair.projections[r.projectionIndex];
}

uint32_t transformIndexOf(std::span<Workload> ring, const ProjectionRef& r) {
    const Projection* p = projectionOf(ring, r);
    // A reference that leads nowhere gives index 0, the same as a real first transform; callers
    // that index a list with the result still compare it with the list's size or go through
    // `matrixAt`.
    return p != nullptr ? static_cast<uint32_t>(p->transformIndex) : 0;
}

// Copies the history of a record, keeping the destination's pairing fields.
void copyHistory(TransformMotion& dst, const TransformMotion& src) {
    const uint32_t index = dst.matchedIndex;
    const uint8_t matched = dst.matched;
    dst = src;
    dst.matchedIndex = index;
    dst.matched = matched;
}

TransformMotion defaultMotion() {
    TransformMotion m;
    m.reset();
    m.matchedIndex = 0;
    m.matched = 0;
    return m;
}

void buildGroupIdMap(const Workload& w, GroupIdMap& map, std::vector<uint32_t>& ungrouped) {
    map.clear();
    ungrouped.clear();
    const uint32_t count = static_cast<uint32_t>(w.drawData.worldTransforms.size());
    for (uint32_t t = 0; t < count; t++) {
        const MatrixGroup& g = worldGroup(w, t);
        // Transforms with `AutoId`, and those whose ordering is not 0, do not enter the map. Ids
        // 7, 3, 7 at transforms 0, 1, 2 become (3, 1), (7, 0), (7, 2).
        if (g.matrixId == AutoId)
            continue;
        if (g.matrixId == NoId) {
            ungrouped.push_back(t);
        } else if (g.ordering == 0) {
            map.entries.emplace_back(g.matrixId, t);
        }
    }
    // Transforms go in ascending, so ordering by (id, transform) keeps equal ids in use order.
    if (!std::is_sorted(map.entries.begin(), map.entries.end())) {
        std::sort(map.entries.begin(), map.entries.end());
    }
}

bool projectionFitsGroup(std::span<Workload> ring, const ProjectionGroup& group, const ProjectionRef& candidate) {
    // A candidate is compared with the first member only, so small matrix differences cannot add
    // up along a growing group. The group must not be empty, and both references must be in range,
    // since the ring and the pairs are indexed directly.
    const ProjectionRef& f = group.front();
    if (candidate.workloadSlot != f.workloadSlot || candidate.pairIndex != f.pairIndex) {
        const FramebufferPair& a = ring[f.workloadSlot].fbPairs[f.pairIndex];
        const FramebufferPair& b = ring[candidate.workloadSlot].fbPairs[candidate.pairIndex];
        const bool aDepth = a.usesDepthRead || a.usesDepthWrite;
        const bool bDepth = b.usesDepthRead || b.usesDepthWrite;
        // Differing depth addresses separate two pairs only when both use depth; a pair drawn
        // without depth can still join a group that has it.
        if (aDepth && bDepth && a.depthAddress != b.depthAddress)
            return false;
        if (a.colorImage.address != b.colorImage.address || a.colorImage.fmt != b.colorImage.fmt ||
            a.colorImage.siz != b.colorImage.siz || a.colorImage.width != b.colorImage.width) {
            return false;
        }
    }
    const DrawData& da = ring[f.workloadSlot].drawData;
    const DrawData& db = ring[candidate.workloadSlot].drawData;
    const uint32_t ta = transformIndexOf(ring, f), tb = transformIndexOf(ring, candidate);
    // The tolerance takes in rounding noise between matrices meant to be the same; a real camera
    // change starts a new group.
    if (matrixDifference(matrixAt(da.viewTransforms, ta), matrixAt(db.viewTransforms, tb)) > 1e-6f)
        return false;
    if (matrixDifference(matrixAt(da.projTransforms, ta), matrixAt(db.projTransforms, tb)) > 1e-6f)
        return false;
    return true;
}

float length3(float4 v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float det3(const float4x4& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

float4 normalized3(float4 v) {
    const float l = length3(v);
    // A row of length zero stays zero instead of being divided by zero. The fourth lane is 0, so a
    // four-lane dot product of two such rows is the dot product of their directions.
    return l > 0.0f ? float4{v.x / l, v.y / l, v.z / l, 0.0f} : float4{};
}

// `valid` stays false for a pair that must not be made at all. A part still at FLT_MAX counts as
// not measured and is left out of the total.
struct TransformScore {
    float distance = FLT_MAX, rotation = FLT_MAX, screen = FLT_MAX;
    bool valid = false;
};

// What scoring needs of one transform on its own, worked out once however many pairs it is in:
// the sign of its 3x3 block, its normalised rows and its translation on screen.
struct TransformFeatures {
    float det = 0.0f;
    float4 rows[3];
    float4 screen;
};

TransformFeatures transformFeatures(const float4x4& m, const float4x4& ref) {
    TransformFeatures f;
    f.det = det3(m);
    for (int r = 0; r < 3; r++)
        f.rows[r] = normalized3(m.row(r));
    float4 p = m.row(3);
    // The translation is projected as a point, so its fourth lane has to be 1 for the translation
    // of `ref` to count.
    p.w = 1.0f;
    p = p * ref;
    // A point with w close to zero is left undivided, as the division would give huge or infinite
    // coordinates.
    if (std::fabs(p.w) >= 1e-6f)
        p = p * (1.0f / p.w);
    f.screen = p;
    return f;
}

TransformScore scoreTransformPair(const float4x4& cur, const TransformFeatures& curF, const float4x4& prev,
                                  const TransformFeatures& prevF, const TransformMotion* record) {
    TransformScore s;
    // Opposite signs mean that one transform mirrors and the other does not, so they are not the
    // same object. A determinant of zero on either side makes the product 0 and does not rule the
    // pair out.
    if (curF.det * prevF.det < 0.0f)
        return s;
    // The previous translation is moved on by its last step, which favours objects that keep their
    // speed. With previous x 10 and a last step of 2, a transform now at 12 has distance 0 and one
    // still at 10 has distance 2.
    float4 predicted = prev.row(3);
    if (record != nullptr)
        predicted = predicted + record->lastDelta;
    s.distance = length3(cur.row(3) - predicted);
    s.rotation = 0.0f;
    for (int r = 0; r < 3; r++) {
        // Each row adds 0 when the directions agree, 1 at a right angle and 2 when they are
        // opposed, so the sum runs from 0 to 6.
        s.rotation += 1.0f - dot4(curF.rows[r], prevF.rows[r]);
    }
    s.screen = length3(curF.screen - prevF.screen);
    s.valid = true;
    return s;
}

// Features of the transforms of one workload, each computed on first use.
struct FeatureCache {
    std::vector<TransformFeatures> features;
    std::vector<uint8_t> known;

    // Old features are left in place and merely marked unknown. This has to be called before a
    // different `ref` is used, because `get` does not notice that the matrix has changed.
    void reset(size_t count) {
        features.resize(count);
        known.assign(count, 0);
    }
    const TransformFeatures& get(const std::vector<float4x4>& transforms, uint32_t i, const float4x4& ref) {
        if (!known[i]) {
            features[i] = transformFeatures(transforms[i], ref);
            known[i] = 1;
        }
        return features[i];
    }
};

// Sorts (current, previous) pairs ascending and drops repeats. Pairs are bucketed by their
// current index when the indices are dense enough, which is the usual case; else sorted.
void sortUnique(std::vector<std::pair<uint32_t, uint32_t>>& pairs, std::vector<uint32_t>& starts,
                std::vector<std::pair<uint32_t, uint32_t>>& sorted) {
    uint32_t top = 0;
    for (const auto& p : pairs)
        top = std::max(top, p.first);
    // Small or sparse lists are sorted directly: counting would touch one entry per possible
    // index. With 100 pairs, a highest index of 400 still uses the buckets and 401 does not.
    if (pairs.size() < 32 || top > 4 * pairs.size()) {
        std::sort(pairs.begin(), pairs.end());
    } else {
        // Counts are stored one place further on, so that the running sum turns them into bucket
        // starts. First indices 2, 0, 2 give the counts 0, 1, 0, 2 and the starts 0, 1, 1, 3:
        // bucket 0 begins at 0 and bucket 2 at 1.
        starts.assign(size_t(top) + 2, 0);
        for (const auto& p : pairs)
            starts[p.first + 1]++;
        for (size_t i = 1; i < starts.size(); i++)
            starts[i] += starts[i - 1];
        sorted.resize(pairs.size());
        for (const auto& p : pairs)
            sorted[starts[p.first]++] = p;
        // Each bucket (now ending at starts[t]) holds few pairs: order them by previous index.
        size_t begin = 0;
        for (uint32_t t = 0; t <= top; t++) {
            const size_t end = starts[t];
            if (end - begin > 1)
                std::sort(sorted.begin() + begin, sorted.begin() + end);
            begin = end;
        }
        // The swap leaves the old storage in `sorted`, where the next call can use it again.
        pairs.swap(sorted);
    }
    // `unique` removes only neighbours that are equal, so the list has to be fully sorted by now
    // on either path.
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
}

// The draw-call keys of one frame's groups (perspective, orthographic), kept for the next match,
// where that frame is the previous one: its workloads are not refilled in between, so its keys
// are the same. Tied to one build of the frame.
struct KeptKeys {
    uint64_t buildId = 0;
    std::array<std::vector<DrawKeyIndex>, 2> groups;
    // Marks the groups whose index was really filled during that match. An unmarked index may
    // still hold keys of an older frame and must not be read.
    std::array<std::vector<uint8_t>, 2> filled;
};

struct Scratch {
    std::vector<Candidate> groupCandidates;
    std::vector<bool> currentMarked, previousMarked;
    DrawKeyIndex previousKeys; // a previous group's keys when none were kept
    // Filled in any order, then sorted with duplicates removed.
    std::vector<std::pair<uint32_t, uint32_t>> transformPairs, tilePairs, lookAtPairs;
    std::vector<Candidate> transformCandidates;
    FeatureCache currentFeatures, previousFeatures;
    std::vector<uint32_t> pairStarts;
    std::vector<std::pair<uint32_t, uint32_t>> sortedPairs;
    std::vector<const Projection*> currentProjections, previousProjections;
    // Two stores, so the keys of the previous frame can be read while those of the current frame
    // are written.
    KeptKeys kept[2];
    // Holds an entry only for slots with something to upload, so an empty map lets `match` skip
    // the upload step.
    std::map<uint32_t, DeltaFlags> workloadFlags;
    GroupIdMap previousIdMap;
    std::vector<uint32_t> previousUngrouped;
    std::vector<BufferUpload> uploads;
};

Scratch& scratch() {
    thread_local Scratch s;
    return s;
}

float roundHalfAway(float v) {
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return std::round(v);
}

// Start and count of the vertices of world transform t; count 0 when the starts are broken.
void vertexRange(const Workload& w, uint32_t t, uint32_t& first, uint32_t& count) {
    const auto& starts = w.drawData.worldVertexStarts;
    const uint32_t vertices = w.drawData.vertexCount();
    first = 0;
    count = 0;
    if (t >= starts.size() || starts[t] > vertices)
        return;
    // A range ends where the next transform's begins, and the last one ends at the vertex count.
    // With starts 0, 4, 10 and 12 vertices, transform 1 has 6 vertices from 4 on and transform 2
    // has 2 from 10 on.
    const uint32_t end = t + 1 < starts.size() ? starts[t + 1] : vertices;
    if (end < starts[t] || end > vertices)
        return;
    first = starts[t];
    count = end - starts[t];
}

bool spans(const std::vector<float>& v, uint64_t first, uint64_t count, uint32_t width) {
    // `width` is the number of floats per vertex. The 64-bit arguments keep the product from
    // wrapping before it is compared.
    return (first + count) * width <= v.size();
}

// Makes `t` the continuation of `u`: fills the motion record, marks `u` as used and writes the
// vertex deltas the group asks for. The result says which delta lists to upload. Indices out of
// range change nothing and give empty flags.
DeltaFlags pairTransforms(Workload& W, const Workload& P, WorkloadMotion& M, const WorkloadMotion* PM, uint32_t t,
                          uint32_t u, const float2& wrap) {
    DeltaFlags flags;
    if (t >= M.worldMotions.size() || t >= W.drawData.worldTransforms.size() ||
        u >= P.drawData.worldTransforms.size()) {
        return flags;
    }
    // Every field but the history is set below: only the history is taken over.
    TransformMotion& R = M.worldMotions[t];
    // Must come before the decisions, which build on the last translation delta and the older
    // decomposition. Without previous records the default record that `match` assigned is the
    // starting point.
    if (PM != nullptr && u < PM->worldMotions.size())
        R.continueFrom(PM->worldMotions[u]);
    const MatrixGroup& G = worldGroup(W, t);
    const float4x4& prev = P.drawData.worldTransforms[u];
    const float4x4& cur = W.drawData.worldTransforms[t];
    R.decideTranslation(prev, cur, G.position);
    R.decideRotation(G.rotation, G.scale, G.skew);
    R.decidePerspective(G.perspective);
    R.storeDecomposition(cur, G.mode);
    R.matchedIndex = u;
    R.matched = 1;
    if (u < M.prevWorldUsed.size())
        M.prevWorldUsed[u] = true;

    uint32_t J, N, I, L;
    vertexRange(W, t, J, N);
    vertexRange(P, u, I, L);
    DrawData& wd = W.drawData;
    const DrawData& pd = P.drawData;
    bool positionsChanged = false;
    // Deltas go vertex by vertex, so both ranges must have the same length. Positions are also
    // compared for texture-coordinate mode 2, even if no position deltas are wanted, because that
    // mode depends on whether they changed.
    const bool hashPositions = N == L && (G.vertices != 0 || G.texcoords == 2);
    if (hashPositions && spans(wd.posFloats, J, N, 3) && spans(pd.posFloats, I, L, 3)) {
        const uint64_t a = XXH3_64bits(wd.posFloats.data() + 3ull * J, 12ull * N);
        const uint64_t b = XXH3_64bits(pd.posFloats.data() + 3ull * I, 12ull * L);
        // Comparing hashes of the raw bytes, 12 per vertex, finds meshes that did not change;
        // those get no position deltas written and do not ask for an upload.
        positionsChanged = a != b;
        if (G.vertices != 0 && positionsChanged && spans(wd.velFloats, J, N, 3)) {
            for (uint64_t k = 0; k < 3ull * N; k++) {
                wd.velFloats[3ull * J + k] = wd.posFloats[3ull * J + k] - pd.posFloats[3ull * I + k];
            }
            flags.positions = true;
        }
    }
    if (N == L && G.texcoords != 0) {
        // Set as soon as the group asks for texture-coordinate motion on ranges of equal length,
        // even if the step below is skipped or finds no change.
        flags.texcoords = true;
        // Mode 2 moves texture coordinates only on a mesh whose positions stayed the same.
        const bool skip = G.texcoords == 2 && positionsChanged;
        if (!skip && N > 0 && spans(wd.tcFloats, J, N, 2) && spans(pd.tcFloats, I, L, 2) &&
            spans(wd.tcVelFloats, J, N, 2)) {
            const uint64_t a = XXH3_64bits(wd.tcFloats.data() + 2ull * J, 8ull * N);
            const uint64_t b = XXH3_64bits(pd.tcFloats.data() + 2ull * I, 8ull * L);
            if (a != b) {
                // Takes the shorter way round a repeating texture. With period 32 a jump of 30
                // exceeds 16, so one period is taken off and the delta becomes -2; a jump of 10
                // stays as it is. A period of 0 turns this off.
                const auto wrapped = [](float d, float period) {
                    if (period > 0.0f && std::fabs(d) > 0.5f * period)
                        d -= roundHalfAway(d / period) * period;
                    return d;
                };
                for (uint64_t k = 0; k < N; k++) {
                    const float du = wd.tcFloats[2 * (J + k)] - pd.tcFloats[2 * (I + k)];
                    const float dv = wd.tcFloats[2 * (J + k) + 1] - pd.tcFloats[2 * (I + k) + 1];
                    wd.tcVelFloats[2 * (J + k)] = wrapped(du, wrap.x);
                    wd.tcVelFloats[2 * (J + k) + 1] = wrapped(dv, wrap.y);
                }
            }
        }
    }
    return flags;
}

void addDrawCallKeys(uint32_t member, const Workload& w, const Projection* projection, DrawKeyIndex& keys) {
    if (projection == nullptr)
        return;
    const uint32_t transforms = static_cast<uint32_t>(w.drawData.worldTransforms.size());
    for (uint32_t c = 0; c < projection->drawCalls.size(); c++) {
        const DrawCall& call = projection->drawCalls[c];
        DrawKeyValue value;
        value.member = member;
        value.call = c;
        uint32_t hash = 0;
        if (call.minWorldMatrix <= call.maxWorldMatrix) {
            // The range is cut at the number of transforms the workload has. A call whose first
            // index is above its last has no transforms: it keeps hash 0, and all three marks stay
            // false.
            for (uint32_t t = call.minWorldMatrix; t <= call.maxWorldMatrix && t < transforms; t++) {
                const MatrixGroup& g = worldGroup(w, t);
                value.pairable |= g.matrixId == AutoId || (g.matrixId != NoId && g.ordering == 1);
                value.tilesFollow |= g.tile != 0;
                value.tilesByTexture |= g.tile == 2;
                // The multiplication makes the hash depend on the order of the ids. Ids 5 and 7
                // give 5 first and then 7 ^ 165 = 162, while 7 and 5 give another value.
                hash = g.matrixId ^ (hash * 33u);
            }
        }
        keys.add(drawCallKey(call, hash), value);
    }
}

// Null means that there is no history to continue: the frame was never matched, or this slot had
// no partner in it. Callers then pair without an earlier delta.
const WorkloadMotion* previousRecords(const MotionFrame* previous, uint32_t slot) {
    if (previous == nullptr || previous->valid == 0 || slot >= previous->workloadMotions.size())
        return nullptr;
    const WorkloadMotion& pm = previous->workloadMotions[slot];
    return pm.valid ? &pm : nullptr;
}

struct Matcher {
    std::span<Workload> ring;
    MotionFrame& current;
    const MotionFrame* previous; // null when not usable
    bool& tilesMoved;
    bool& lookAtsMoved;
    KeptKeys& currentKept;        // this frame's keys, kept for the next match
    const KeptKeys* previousKept; // the previous frame's, when kept for its build

    // `kind` 0 for the perspective groups, 1 for the orthographic ones; `i` and `j` the groups'
    // places in their lists.
    void matchGroupPair(const ProjectionGroup& S, const ProjectionGroup& T, int kind, uint32_t i, uint32_t j);
    void matchGroups(const std::vector<ProjectionGroup>& cur, const std::vector<ProjectionGroup>& prev, int kind);
};

void Matcher::matchGroupPair(const ProjectionGroup& S, const ProjectionGroup& T, int kind, uint32_t i, uint32_t j) {
    if (S.empty() || T.empty())
        return;
    const uint32_t wSlot = S.front().workloadSlot, pSlot = T.front().workloadSlot;
    if (wSlot >= ring.size() || pSlot >= ring.size())
        return;
    Workload& W = ring[wSlot];
    const Workload& PW = ring[pSlot];
    WorkloadMotion& M = current.workloadMotions[wSlot];
    // A workload without a counterpart in the previous frame has no records sized for it, so its
    // groups cannot be paired.
    if (!M.valid)
        return;
    const WorkloadMotion* PM = previousRecords(previous, pSlot);
    Scratch& s = scratch();
    DrawKeyIndex& currentKeys = currentKept.groups[kind][i];
    // The store keeps its tables between frames, so the keys of an earlier frame have to go before
    // new ones are added.
    currentKeys.clear();
    currentKept.filled[kind][i] = 1;
    // A previous group that found no partner in its own match has no kept keys; these are then
    // gathered into the scratch index further down.
    const bool previousKnown =
        previousKept != nullptr && j < previousKept->filled[kind].size() && previousKept->filled[kind][j] != 0;
    const DrawKeyIndex& previousKeys = previousKnown ? previousKept->groups[kind][j] : s.previousKeys;
    // Each member's projection, looked up once for the key index and the join.
    s.currentProjections.clear();
    for (const ProjectionRef& r : S)
        s.currentProjections.push_back(projectionOf(ring, r));
    s.previousProjections.clear();
    for (const ProjectionRef& r : T)
        s.previousProjections.push_back(projectionOf(ring, r));

    bool carried = false;
    uint32_t h = 0;
    for (uint32_t g = 0; g < S.size(); g++) {
        // Comes before all the `continue` statements below, so that the draw calls of each member
        // are indexed whether or not its projection finds a partner.
        addDrawCallKeys(g, ring[S[g].workloadSlot], s.currentProjections[g], currentKeys);
        const uint32_t t = transformIndexOf(ring, S[g]);
        if (t >= M.projMotions.size())
            continue;
        // The transforms of a group are equal, so once one member is settled the later ones copy
        // its record. Until then member g is tried with the previous member of the same rank.
        if (carried) {
            M.projMotions[t] = M.projMotions[h];
            continue;
        }
        if (g >= T.size())
            continue;
        h = t;
        carried = true;
        TransformMotion& R = M.projMotions[t];
        // A transform index shared with an earlier group may be matched already. Its record is
        // kept, and since `carried` is set it still passes to the members that follow.
        if (R.matched)
            continue;
        const Workload& member = ring[S[g].workloadSlot];
        const Workload& partner = ring[T[g].workloadSlot];
        const uint32_t u = transformIndexOf(ring, T[g]);
        const MatrixGroup& G = projectionGroup(member, t);
        uint8_t pos = G.position, rot = G.rotation, sca = G.scale, skew = G.skew, decompose = G.mode;
        bool matched = false;
        if (G.matrixId == NoId) {
            R = defaultMotion();
        } else if (G.matrixId == AutoId) {
            // Automatic projections are matched on the strength of the group pairing alone, with
            // all four components on and the stored decomposition off. A projection with a real id
            // needs the same id on the other side.
            matched = true;
            pos = rot = sca = skew = 1;
            decompose = 0;
        } else {
            matched = projectionGroup(partner, u).matrixId == G.matrixId;
        }
        if (matched) {
            // The copy precedes the decisions because they read the earlier delta and
            // decomposition; `copyHistory` leaves the pairing fields alone, and these are set a
            // few lines below.
            if (PM != nullptr && u < PM->projMotions.size())
                copyHistory(R, PM->projMotions[u]);
            const float4x4& prevView = matrixAt(partner.drawData.viewTransforms, u);
            const float4x4& curView = matrixAt(member.drawData.viewTransforms, t);
            R.decideTranslation(prevView, curView, pos);
            R.decideRotation(rot, sca, skew);
            R.storeDecomposition(curView, decompose);
            R.matchedIndex = u;
            R.matched = 1;
        } else {
            // Lets the next member try with its own partner instead of copying a record that was
            // not matched.
            carried = false;
        }
    }
    if (!previousKnown) {
        s.previousKeys.clear();
        for (uint32_t g = 0; g < T.size(); g++) {
            addDrawCallKeys(g, ring[T[g].workloadSlot], s.previousProjections[g], s.previousKeys);
        }
    }

    s.transformPairs.clear();
    s.tilePairs.clear();
    s.lookAtPairs.clear();
    const DrawData& wd = W.drawData;
    const DrawData& pd = PW.drawData;
    // The pairs that one current and one previous draw call of the same key bring.
    const auto joinPair = [&](const DrawKeyValue& cv, const DrawKeyValue& pv) {
        const Projection* cp = s.currentProjections[cv.member];
        const Projection* pp = s.previousProjections[pv.member];
        if (cp == nullptr || pp == nullptr || cv.call >= cp->drawCalls.size() || pv.call >= pp->drawCalls.size()) {
            return;
        }
        const DrawCall& K = cp->drawCalls[cv.call];
        const DrawCall& L = pp->drawCalls[pv.call];
        // The marks only say that some transform in each range can be paired, so each one is
        // checked again below. Ranges of equal length are paired place by place: 4 to 6 against 10
        // to 12 gives (4, 10), (5, 11), (6, 12).
        if (cv.pairable && pv.pairable && K.minWorldMatrix <= K.maxWorldMatrix &&
            L.minWorldMatrix <= L.maxWorldMatrix &&
            K.maxWorldMatrix - K.minWorldMatrix == L.maxWorldMatrix - L.minWorldMatrix) {
            const uint32_t length = K.maxWorldMatrix - K.minWorldMatrix;
            for (uint32_t k = 0; k <= length; k++) {
                const uint32_t ct = K.minWorldMatrix + k, pt = L.minWorldMatrix + k;
                const MatrixGroup& cg = worldGroup(W, ct);
                const MatrixGroup& pg = worldGroup(PW, pt);
                if (cg.matrixId == pg.matrixId &&
                    (cg.matrixId == AutoId || (cg.matrixId != NoId && cg.ordering == 1))) {
                    s.transformPairs.emplace_back(ct, pt);
                }
            }
        }
        if (K.tileCount == L.tileCount && K.tileCount != 0 && cv.tilesFollow && pv.tilesFollow) {
            for (uint32_t k = 0; k < K.tileCount; k++) {
                // Computed in 64 bits so that a start index near the top of the 32-bit range
                // cannot wrap back into the list. Later tiles lie further out still, so the first
                // one out of range ends the loop.
                const uint64_t ct = uint64_t(K.tileIndex) + k, pt = uint64_t(L.tileIndex) + k;
                if (ct >= wd.rdpTiles.size() || pt >= pd.rdpTiles.size())
                    break;
                // When both calls ask for it, tiles pair only if their texture hashes agree. A
                // mismatch skips that one tile and the rest of the call is still tried.
                if (cv.tilesByTexture && pv.tilesByTexture) {
                    if (ct >= wd.callTiles.size() || pt >= pd.callTiles.size() ||
                        wd.callTiles[ct].hash != pd.callTiles[pt].hash) {
                        continue;
                    }
                }
                s.tilePairs.emplace_back(uint32_t(ct), uint32_t(pt));
            }
        }
        constexpr uint32_t lightingAndTexgen = 0x60000;
        // Both bits have to be set on both sides; with only one of them, the draws bring no
        // look-at pair.
        if ((K.geometryMode & lightingAndTexgen) == lightingAndTexgen &&
            (L.geometryMode & lightingAndTexgen) == lightingAndTexgen) {
            const auto slotOf = [](const DrawData& d, const DrawCall& call, uint32_t& slot) {
                if (call.faceIndicesStart >= d.faceIndices.size())
                    return false;
                // The vertex of the call's first face index stands for the whole draw, so a call
                // brings at most one look-at slot.
                const uint32_t vertex = d.faceIndices[call.faceIndicesStart];
                if (vertex >= d.lookAtIndices.size())
                    return false;
                slot = d.lookAtIndices[vertex] >> 2;
                return true;
            };
            uint32_t cs = 0, ps = 0;
            if (slotOf(wd, K, cs) && slotOf(pd, L, ps))
                s.lookAtPairs.emplace_back(cs, ps);
        }
    };
    // The order of the join does not matter: the pairs are sorted afterwards.
    for (uint32_t list = 0; list < currentKeys.used; list++) {
        const std::vector<DrawKeyValue>* found = previousKeys.find(currentKeys.keys[list]);
        if (found == nullptr)
            continue;
        const std::vector<DrawKeyValue>& currentEntries = currentKeys.entries[list];
        const std::vector<DrawKeyValue>& previousEntries = *found;
        // The full cross join makes at most 8 * 8 = 64 pairs for a key. Beyond that, the rank
        // window limits each current entry to three.
        if (currentEntries.size() <= maxCrossJoinedEntries && previousEntries.size() <= maxCrossJoinedEntries) {
            for (const DrawKeyValue& cv : currentEntries) {
                for (const DrawKeyValue& pv : previousEntries)
                    joinPair(cv, pv);
            }
        } else {
            const size_t m = previousEntries.size();
            for (size_t k = 0; k < currentEntries.size(); k++) {
                // The test keeps the unsigned subtraction from wrapping below 0. With 10 previous
                // entries, k = 9 tries 8 and 9, and k = 12 starts past the end and tries none.
                const size_t first = k > rankWindow ? k - rankWindow : 0;
                const size_t last = std::min(m, k + rankWindow + 1);
                for (size_t j = first; j < last; j++)
                    joinPair(currentEntries[k], previousEntries[j]);
            }
        }
    }

    // Duplicates are common, since many draws share a transform or a tile. Tiles and look-ats have
    // no score, so this order also decides which pair wins: the lowest current index first, then
    // the lowest previous one.
    for (auto* pairs : {&s.transformPairs, &s.tilePairs, &s.lookAtPairs}) {
        sortUnique(*pairs, s.pairStarts, s.sortedPairs);
    }

    // Transforms through the draw calls, best score first.
    const float4x4& CV = matrixAt(wd.viewProjTransforms, transformIndexOf(ring, S.front()));
    const float4x4& PV = matrixAt(pd.viewProjTransforms, transformIndexOf(ring, T.front()));
    s.transformCandidates.clear();
    // The caches have to start afresh for each pair of groups, because the screen positions in
    // them depend on the view-projection matrices chosen just above.
    s.currentFeatures.reset(wd.worldTransforms.size());
    s.previousFeatures.reset(pd.worldTransforms.size());
    for (const auto& [t, u] : s.transformPairs) {
        if (t >= wd.worldTransforms.size() || u >= pd.worldTransforms.size())
            continue;
        const TransformMotion* record = PM != nullptr && u < PM->worldMotions.size() ? &PM->worldMotions[u] : nullptr;
        const TransformScore score =
            scoreTransformPair(wd.worldTransforms[t], s.currentFeatures.get(wd.worldTransforms, t, CV),
                               pd.worldTransforms[u], s.previousFeatures.get(pd.worldTransforms, u, PV), record);
        if (!score.valid)
            continue;
        float total = 0.0f;
        for (float part : {score.distance, score.rotation, score.screen}) {
            // NaN and infinity fail this comparison like an unmeasured part and add nothing, so
            // the total can be ordered by the sort below.
            if (part < FLT_MAX)
                total += part;
        }
        s.transformCandidates.push_back({t, u, total});
    }
    sortCandidates(s.transformCandidates);
    DeltaFlags flags;
    // Going from best to worst, each pair is taken if both sides are still free. Transforms paired
    // earlier by id, or by another group of the same workload, are already marked and stay as they
    // are.
    for (const Candidate& c : s.transformCandidates) {
        if (c.current >= M.worldMotions.size() || M.worldMotions[c.current].matched)
            continue;
        if (c.previous < M.prevWorldUsed.size() && M.prevWorldUsed[c.previous])
            continue;
        const DeltaFlags f = pairTransforms(W, PW, M, PM, c.current, c.previous, current.texcoordWrap);
        flags.positions |= f.positions;
        flags.texcoords |= f.texcoords;
    }
    if (flags.positions || flags.texcoords) {
        DeltaFlags& entry = s.workloadFlags[wSlot];
        entry.positions |= flags.positions;
        entry.texcoords |= flags.texcoords;
    }

    for (const auto& [t, u] : s.tilePairs) {
        if (t >= M.tileMotions.size() || M.tileMotions[t].matched)
            continue;
        if (u < M.prevTileUsed.size() && M.prevTileUsed[u])
            continue;
        const RDPTile& N = wd.rdpTiles[t];
        const RDPTile& O = pd.rdpTiles[u];
        // Tiles that differ in format, size, stride, mask, clamp or shift are sampled differently,
        // so sliding from one to the other would not show a scrolling texture.
        if (N.fmt != O.fmt || N.siz != O.siz || N.stride != O.stride || N.masks != O.masks || N.maskt != O.maskt ||
            N.cms != O.cms || N.cmt != O.cmt || N.shifts != O.shifts || N.shiftt != O.shiftt) {
            continue;
        }
        TileMotion& R = M.tileMotions[t];
        if (PM != nullptr && u < PM->tileMotions.size())
            R = PM->tileMotions[u];
        const float n[4] = {N.uls, N.ult, N.lrs, N.lrt};
        const float o[4] = {O.uls, O.ult, O.lrs, O.lrt};
        bool moved = false;
        for (int c = 0; c < 4; c++) {
            const bool sAxis = c == 0 || c == 2;
            const float w = static_cast<float>(sAxis ? N.masks : N.maskt);
            const uint32_t clamp = sAxis ? N.cms : N.cmt;
            bool unchanged = false;
            // Checks whether the tile is where its last step would have put it, allowing for a
            // wrap. With w = 32 the period is 128: from 120 with offset 10, 130 wraps to 2. A tile
            // now at 2 is on course, keeps its offset, and is interpolated from -8 instead of
            // jumping back from 120.
            if (clamp == 0) {
                double a = roundHalfAway(n[c]);
                double b = roundHalfAway(o[c] + R.offset[c]);
                // A mask of 0 has no period, so the wrap, which would divide by zero, is left out.
                if (w != 0.0f) {
                    const double period = 4.0 * w;
                    a = a - std::floor(a / period) * period;
                    b = b - std::floor(b / period) * period;
                }
                unchanged = a == b;
            }
            R.from[c] = n[c] - R.offset[c];
            const float d = n[c] - o[c];
            // Only a step shorter than half the wrap period replaces the offset. With w = 32 the
            // limit is 64; a longer jump is taken for a wrap and the earlier offset stays.
            if (!unchanged && std::fabs(d) < 2.0f * w)
                R.offset[c] = d;
            moved |= d != 0.0f;
        }
        R.matched = 1;
        if (u < M.prevTileUsed.size())
            M.prevTileUsed[u] = true;
        tilesMoved |= moved;
    }

    for (const auto& [t, u] : s.lookAtPairs) {
        if (t >= M.lookAtMotions.size() || M.lookAtMotions[t].matched)
            continue;
        if (u < M.prevLookAtUsed.size() && M.prevLookAtUsed[u])
            continue;
        if (t >= wd.rspLookAt.size() || u >= pd.rspLookAt.size())
            continue;
        LookAtMotion& R = M.lookAtMotions[t];
        if (PM != nullptr && u < PM->lookAtMotions.size())
            R = PM->lookAtMotions[u];
        R.matched = 1;
        const RSPLookAt& c = wd.rspLookAt[t];
        const RSPLookAt& p = pd.rspLookAt[u];
        // Stored as current minus previous, because the look-at processor steps back from the
        // current direction by a share of this.
        R.deltaX = {c.x.x - p.x.x, c.x.y - p.x.y, c.x.z - p.x.z, 0.0f};
        R.deltaY = {c.y.x - p.y.x, c.y.y - p.y.y, c.y.z - p.y.z, 0.0f};
        if (u < M.prevLookAtUsed.size())
            M.prevLookAtUsed[u] = true;
        lookAtsMoved = true;
    }
}

// Scores every current group against every previous one by the difference of their view and
// projection matrices, then takes pairs from the closest up, using each group once. Only the first
// members are compared, as they represent their groups.
void Matcher::matchGroups(const std::vector<ProjectionGroup>& cur, const std::vector<ProjectionGroup>& prev, int kind) {
    Scratch& s = scratch();
    s.groupCandidates.clear();
    for (uint32_t i = 0; i < cur.size(); i++) {
        for (uint32_t j = 0; j < prev.size(); j++) {
            if (cur[i].empty() || prev[j].empty())
                continue;
            const ProjectionRef& a = cur[i].front();
            const ProjectionRef& b = prev[j].front();
            const DrawData& da = ring[a.workloadSlot].drawData;
            const DrawData& db = ring[b.workloadSlot].drawData;
            const uint32_t ta = transformIndexOf(ring, a), tb = transformIndexOf(ring, b);
            const float score = matrixDifference(matrixAt(da.viewTransforms, ta), matrixAt(db.viewTransforms, tb)) +
                                matrixDifference(matrixAt(da.projTransforms, ta), matrixAt(db.projTransforms, tb));
            s.groupCandidates.push_back({i, j, score});
        }
    }
    s.currentMarked.assign(cur.size(), false);
    s.previousMarked.assign(prev.size(), false);
    sortCandidates(s.groupCandidates);
    // matchGroupPair reuses the scratch, so walk a copy of the order.
    const std::vector<Candidate> order = s.groupCandidates;
    for (const Candidate& c : order) {
        if (s.currentMarked[c.current] || s.previousMarked[c.previous])
            continue;
        // Both groups are marked before the call, so they count as used even if `matchGroupPair`
        // returns early without pairing anything.
        s.currentMarked[c.current] = true;
        s.previousMarked[c.previous] = true;
        matchGroupPair(cur[c.current], prev[c.previous], kind, c.current, c.previous);
    }
}

} // namespace

// The fields are packed into 28 bytes without gaps, so no padding bytes reach the hash and equal
// draws give equal keys from one frame to the next.
uint64_t drawCallKey(const DrawCall& call, uint32_t idHash) {
    // The record is little-endian: on a little-endian host the fields are copied as they are.
    uint8_t record[28];
    const uint64_t combine = uint64_t(call.ccL) | (uint64_t(call.ccH) << 32);
    const uint64_t otherMode = uint64_t(call.omL) | (uint64_t(call.omH) << 32);
    const uint32_t geometryMode = call.geometryMode;
    const uint32_t triangleCount = call.triangleCount;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(record, &combine, 8);
        std::memcpy(record + 8, &otherMode, 8);
        std::memcpy(record + 16, &geometryMode, 4);
        std::memcpy(record + 20, &triangleCount, 4);
        std::memcpy(record + 24, &idHash, 4);
    } else {
        const auto put = [&](int at, uint64_t v, int bytes) {
            for (int i = 0; i < bytes; i++)
                record[at + i] = uint8_t(v >> (8 * i));
        };
        put(0, combine, 8);
        put(8, otherMode, 8);
        put(16, geometryMode, 4);
        put(20, triangleCount, 4);
        put(24, idHash, 4);
    }
    return XXH3_64bits(record, sizeof(record));
}

size_t GroupIdMap::count(uint32_t id) const {
    const auto byId = [](const std::pair<uint32_t, uint32_t>& e, uint32_t v) { return e.first < v; };
    // The entries are sorted by id, so the search lands on the first one with this id and the loop
    // counts its neighbours. An id that is not present gives 0.
    const auto first = std::lower_bound(entries.begin(), entries.end(), id, byId);
    size_t n = 0;
    for (auto it = first; it != entries.end() && it->first == id; ++it)
        n++;
    return n;
}

void MotionFrame::build(std::span<Workload> ring, const uint32_t* slots, uint32_t count) {
    static std::atomic<uint64_t> builds{0};
    // Numbers start at 1, which leaves 0 to mean that no build has taken place; the key stores
    // start with 0 as well. The counter is atomic because the static is shared by all threads.
    buildId = ++builds;
    valid = 0;
    scene = PresetScene();
    perspectiveGroups.clear();
    orthographicGroups.clear();
    workloadIndices.clear();
    for (uint32_t i = 0; i < count && slots != nullptr; i++) {
        if (slots[i] < ring.size() && slots[i] < RingSize)
            workloadIndices.push_back(slots[i]);
    }
    for (uint32_t slot : workloadIndices) {
        const Workload& w = ring[slot];
        // The counts say how many entries are in use and the vectors may be longer; taking the
        // smaller of the two also guards against a count that exceeds the vector.
        const uint32_t pairs = std::min<uint32_t>(w.fbPairCount, static_cast<uint32_t>(w.fbPairs.size()));
        for (uint32_t p = 0; p < pairs; p++) {
            const FramebufferPair& pair = w.fbPairs[p];
            const uint32_t projections =
                std::min<uint32_t>(pair.projectionCount, static_cast<uint32_t>(pair.projections.size()));
            for (uint32_t j = 0; j < projections; j++) {
                const int32_t type = pair.projections[j].type;
                std::vector<ProjectionGroup>* list = type == Projection::Perspective    ? &perspectiveGroups
                                                     : type == Projection::Orthographic ? &orthographicGroups
                                                                                        : nullptr;
                if (list == nullptr)
                    continue;
                const ProjectionRef ref{slot, p, j};
                // The reference joins the first group that fits, in the order the groups were
                // opened, so the result depends on the order of the slots. Projections that are
                // neither perspective nor orthographic were skipped above.
                auto group = std::find_if(list->begin(), list->end(),
                                          [&](const ProjectionGroup& g) { return projectionFitsGroup(ring, g, ref); });
                if (group != list->end()) {
                    group->push_back(ref);
                } else {
                    list->push_back({ref});
                }
            }
        }
    }
    // Each record back to its empty state, its vectors keeping their storage for the next match.
    workloadMotions.resize(RingSize);
    for (WorkloadMotion& m : workloadMotions) {
        m.projMotions.clear();
        m.worldMotions.clear();
        m.tileMotions.clear();
        m.lookAtMotions.clear();
        m.prevWorldUsed.clear();
        m.prevTileUsed.clear();
        m.prevLookAtUsed.clear();
        m.prevWorkloadIndex = 0;
        m.valid = 0;
        m.groupIdMap.clear();
        m.ungroupedTransforms.clear();
    }
}

void MotionFrame::match(RenderWorker* worker, std::span<Workload> ring, const MotionFrame& previousFrame,
                        BufferUploader* uploader, const MotionUploadTargets* targets, bool& velocitiesUploaded,
                        bool& tilesMoved, bool& lookAtsMoved) {
    // Set even if nothing finds a partner, so that the next frame can use this one as its previous
    // frame.
    valid = 1;
    tilesMoved = false;
    lookAtsMoved = false;
    velocitiesUploaded = false;
    const bool distinct = &previousFrame != this;
    // Null when the previous frame was never matched, which means that its records hold no
    // history. Its workloads and groups are still used for pairing below.
    const MotionFrame* previous = distinct && previousFrame.valid ? &previousFrame : nullptr;
    Scratch& s = scratch();
    s.workloadFlags.clear();

    // Workloads are paired by their place in the two lists, not by slot. With three current and
    // two previous workloads, the third has no partner and its record stays invalid.
    const size_t positions = distinct ? std::min(workloadIndices.size(), previousFrame.workloadIndices.size()) : 0;
    for (size_t i = 0; i < positions; i++) {
        const uint32_t wSlot = workloadIndices[i], pSlot = previousFrame.workloadIndices[i];
        if (wSlot >= ring.size() || pSlot >= ring.size())
            continue;
        Workload& W = ring[wSlot];
        const Workload& P = ring[pSlot];
        WorkloadMotion& M = workloadMotions[wSlot];
        M.prevWorkloadIndex = pSlot;
        M.valid = 1;
        const DrawData& wd = W.drawData;
        const DrawData& pd = P.drawData;
        // Fresh default records, one per element of the current workload, with the used marks
        // sized to the previous one. Later steps index both by position, so this has to be done
        // before any pairing.
        M.projMotions.assign(wd.viewProjTransforms.size(), defaultMotion());
        M.worldMotions.assign(wd.worldTransforms.size(), defaultMotion());
        M.tileMotions.assign(wd.rdpTiles.size(), TileMotion{});
        M.lookAtMotions.assign(wd.rspLookAt.size(), LookAtMotion{});
        M.prevWorldUsed.assign(pd.worldTransforms.size(), false);
        M.prevTileUsed.assign(pd.rdpTiles.size(), false);
        M.prevLookAtUsed.assign(pd.rspLookAt.size(), false);
        buildGroupIdMap(W, M.groupIdMap, M.ungroupedTransforms);
        const WorkloadMotion* PM = previousRecords(previous, pSlot);
        // The previous workload's map is the one built when it was current; without its
        // records it is built here.
        const GroupIdMap* previousMap = &s.previousIdMap;
        if (PM != nullptr) {
            previousMap = &PM->groupIdMap;
        } else {
            buildGroupIdMap(P, s.previousIdMap, s.previousUngrouped);
        }

        DeltaFlags flags;
        auto a = M.groupIdMap.entries.begin();
        auto b = previousMap->entries.begin();
        // Both lists ascend by id, so one pass finds all common ids. Equal ids pair in use order:
        // with current (7, 0), (7, 2) and previous (7, 1), transform 0 continues 1 and transform 2
        // finds no partner here.
        while (a != M.groupIdMap.entries.end() && b != previousMap->entries.end()) {
            if (a->first < b->first) {
                ++a;
            } else if (b->first < a->first) {
                ++b;
            } else {
                const DeltaFlags f = pairTransforms(W, P, M, PM, a->second, b->second, texcoordWrap);
                flags.positions |= f.positions;
                flags.texcoords |= f.texcoords;
                ++a;
                ++b;
            }
        }
        if (flags.positions || flags.texcoords) {
            DeltaFlags& entry = s.workloadFlags[wSlot];
            entry.positions |= flags.positions;
            entry.texcoords |= flags.texcoords;
        }
        for (uint32_t t : M.ungroupedTransforms)
            M.worldMotions[t] = defaultMotion();
    }

    if (distinct) {
        // The previous frame's keys when this thread kept them for its current build; this
        // frame's go into the other store.
        const KeptKeys* previousKept = nullptr;
        int store = 0;
        for (int k = 0; k < 2; k++) {
            if (previousFrame.buildId != 0 && s.kept[k].buildId == previousFrame.buildId) {
                previousKept = &s.kept[k];
                store = 1 - k;
            }
        }
        KeptKeys& currentKept = s.kept[store];
        currentKept.buildId = buildId;
        const size_t counts[2] = {perspectiveGroups.size(), orthographicGroups.size()};
        for (int kind = 0; kind < 2; kind++) {
            // The lists of indices only grow, so tables of earlier frames stay available for
            // reuse. This happens before the matcher runs, since it holds references into them.
            if (currentKept.groups[kind].size() < counts[kind])
                currentKept.groups[kind].resize(counts[kind]);
            // Clears all marks, so that a group left without a partner in this match does not
            // offer keys of an older frame to the next one.
            currentKept.filled[kind].assign(counts[kind], 0);
        }
        Matcher matcher{ring, *this, previous, tilesMoved, lookAtsMoved, currentKept, previousKept};
        matcher.matchGroups(perspectiveGroups, previousFrame.perspectiveGroups, 0);
        matcher.matchGroups(orthographicGroups, previousFrame.orthographicGroups, 1);
    }

    if (s.workloadFlags.empty() || uploader == nullptr || targets == nullptr)
        return;
    s.uploads.clear();
    for (const auto& [slot, flags] : s.workloadFlags) {
        Workload& w = ring[slot];
        const auto add = [&](const std::vector<float>& data, BufferPair* target) {
            if (target == nullptr || data.empty())
                return;
            // The whole delta list of the workload is uploaded, float by float, and not just the
            // changed ranges. The upload keeps a pointer into the workload's vector, which must
            // not be resized before the submit.
            BufferUpload upload;
            upload.data = data.data();
            upload.begin = 0;
            upload.end = data.size();
            upload.stride = sizeof(float);
            upload.bufferFlags = facet::RenderBufferFlag::FORMATTED;
            upload.formats = {facet::RenderFormat::R32_FLOAT};
            upload.target = target;
            s.uploads.push_back(std::move(upload));
        };
        if (flags.positions)
            add(w.drawData.velFloats, targets->velocities[slot]);
        if (flags.texcoords)
            add(w.drawData.tcVelFloats, targets->tcVelocities[slot]);
    }
    // The caller's flag turns true only when something was really submitted; null targets or empty
    // lists can leave the queue empty although flags were set.
    if (!s.uploads.empty()) {
        uploader->submit(worker, s.uploads);
        velocitiesUploaded = true;
    }
}

bool MotionFrame::hasCameraOverride(std::span<Workload> ring) const {
    for (uint32_t slot : workloadIndices) {
        // `build` leaves the overrides as they are, so a camera stays on for its slot until the
        // caller turns it off. The slot is checked again because the index list is public.
        if (slot < ring.size() && slot < RingSize && cameraOverrides[slot].enabled)
            return true;
    }
    return false;
}

} // namespace Prism
