// The mod heap's segregated-bin allocator and its two exports.
#include "quorix/mods/heap.h"

#include "guestos/guest_memory.h"
#include "quorix/exports.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

namespace quorix {
namespace {

// Control block fields (arena offsets).
constexpr std::uint32_t bins_at = 0;
// One bit per bin, set while the bin has a list. The 128 bytes before it hold 32 list heads of 4
// bytes, matching the 32 bits.
constexpr std::uint32_t mask_at = 128;
constexpr std::uint32_t capacity_at = 136;
constexpr std::uint32_t in_use_at = 140;
constexpr std::uint32_t peak_at = 144;
// The largest amount asked for, refused requests included.
constexpr std::uint32_t largest_at = 148;
constexpr std::uint32_t failed_at = 152;

// Fragment header fields (from the fragment's start).
constexpr std::uint32_t next_at = 0;
constexpr std::uint32_t prev_at = 4;
// Counts the whole fragment, header included, and is a multiple of min_fragment.
constexpr std::uint32_t size_at = 8;
// Only the first byte of this word is read and written.
constexpr std::uint32_t allocated_at = 12;
// The two bin links have meaning only while the fragment is free; insert sets them afresh each
// time.
constexpr std::uint32_t next_in_bin_at = 16;
constexpr std::uint32_t prev_in_bin_at = 20;

// Must stay a power of two: the capacity mask and the bins both depend on it.
constexpr std::uint32_t min_fragment = 32;
// With this limit the highest bin is 26 (0x80000000 / 32 is 2 to the 26th), well inside the 32-bit
// mask.
constexpr std::uint32_t max_capacity = 0x80000000u;

constexpr std::uint32_t heap_end_offset = 0x20000000u; // the 512 MiB mark, as an RDRAM offset

// The arena's words, reached only through offsets checked against the host-held capacity.
class Arena {
public:
    explicit Arena(const HeapArena& a) : base_(a.base), end_(heap_control_bytes + a.capacity) {}

    // memcpy reads the word without alignment or aliasing trouble; the value is in host byte
    // order.
    std::uint32_t get(std::uint32_t at) const {
        std::uint32_t v;
        std::memcpy(&v, base_ + at, 4);
        return v;
    }
    void put(std::uint32_t at, std::uint32_t v) { std::memcpy(base_ + at, &v, 4); }
    std::uint64_t get64(std::uint32_t at) const {
        std::uint64_t v;
        std::memcpy(&v, base_ + at, 8);
        return v;
    }
    void put64(std::uint32_t at, std::uint64_t v) { std::memcpy(base_ + at, &v, 8); }

    // A place where a fragment may start.
    bool fragment_ok(std::uint32_t off) const {
        // Offset 0 lies in the control block and so never passes, which lets 0 serve as the null
        // link.
        return off >= heap_control_bytes && off < end_ && (off - heap_control_bytes) % min_fragment == 0;
    }
    bool size_ok(std::uint32_t off, std::uint32_t size) const {
        // The offset must have passed fragment_ok first, or end_ - off could wrap.
        return size >= min_fragment && size % min_fragment == 0 && size <= end_ - off;
    }
    bool allocated(std::uint32_t off) const { return base_[off + allocated_at] != 0; }
    void set_allocated(std::uint32_t off, bool a) { base_[off + allocated_at] = a ? 1 : 0; }
    std::uint32_t size(std::uint32_t off) const { return get(off + size_at); }
    std::uint32_t next(std::uint32_t off) const { return get(off + next_at); }
    std::uint32_t prev(std::uint32_t off) const { return get(off + prev_at); }
    // A fragment that is there, free and whole.
    bool free_fragment(std::uint32_t off) const {
        // The order matters: the header may be read only after fragment_ok has placed the offset
        // inside the arena.
        return fragment_ok(off) && !allocated(off) && size_ok(off, size(off));
    }

    // The base-2 logarithm of the size in units of 32, rounded down: 32 goes to bin 0, 64 and 96
    // to bin 1, 128 to bin 2. The size must be at least 32.
    static std::uint32_t bin_of(std::uint32_t size) { return std::bit_width(size / min_fragment) - 1; }

    // Pushes the fragment to the front of its bin. Its size must already be written, because the
    // size picks the bin.
    void insert(std::uint32_t off) {
        const std::uint32_t bin = bin_of(size(off));
        const std::uint32_t head = get(bins_at + 4 * bin);
        const bool head_ok = fragment_ok(head);
        put(off + next_in_bin_at, head_ok ? head : 0);
        put(off + prev_in_bin_at, 0);
        if (head_ok) {
            put(head + prev_in_bin_at, off);
        }
        put(bins_at + 4 * bin, off);
        put(mask_at, get(mask_at) | (1u << bin));
    }

    // The bin is a parameter so that heap_allocate clears the list it really took the head from,
    // even if the stored size now points to another bin.
    void unlink(std::uint32_t off, std::uint32_t bin) {
        std::uint32_t next_in_bin = get(off + next_in_bin_at);
        std::uint32_t prev_in_bin = get(off + prev_in_bin_at);
        // A link that cannot be a fragment start is treated as the end of the list.
        next_in_bin = fragment_ok(next_in_bin) ? next_in_bin : 0;
        prev_in_bin = fragment_ok(prev_in_bin) ? prev_in_bin : 0;
        if (prev_in_bin != 0) {
            put(prev_in_bin + next_in_bin_at, next_in_bin);
        }
        if (next_in_bin != 0) {
            put(next_in_bin + prev_in_bin_at, prev_in_bin);
        }
        if (get(bins_at + 4 * bin) == off) {
            put(bins_at + 4 * bin, next_in_bin);
            if (next_in_bin == 0) {
                put(mask_at, get(mask_at) & ~(1u << bin));
            }
        }
    }
    // Call this before changing the size, or the wrong bin is updated.
    void unlink(std::uint32_t off) { unlink(off, bin_of(size(off))); }

    // Forgets the whole list. Its fragments stay unallocated but can no longer be found through
    // this bin.
    void drop_bin(std::uint32_t bin) {
        put(bins_at + 4 * bin, 0);
        put(mask_at, get(mask_at) & ~(1u << bin));
    }

    // The fragment `off` takes over the address-order successor `successor` had.
    void take_next_of(std::uint32_t off, std::uint32_t successor) {
        const std::uint32_t after = next(successor);
        const bool after_ok = fragment_ok(after);
        put(off + next_at, after_ok ? after : 0);
        if (after_ok) {
            put(after + prev_at, off);
        }
    }

    std::uint8_t* base() const { return base_; }
    std::uint32_t end() const { return end_; }

private:
    std::uint8_t* base_;
    std::uint32_t end_;
};

// Kept in host variables and not in guest memory; mod_heap_arena rebuilds the arena from them at
// each call.
std::uint32_t g_heap_offset = 0;
std::uint32_t g_heap_capacity = 0;
bool g_heap_ready = false;

} // namespace

// Starts with one free fragment spanning the whole capacity. On a null or unaligned base or too
// small a size it returns an empty arena, on which allocation returns null and freeing does
// nothing.
HeapArena heap_init(void* base_ptr, std::uint32_t size) {
    auto* base = static_cast<std::uint8_t*>(base_ptr);
    if (base == nullptr || reinterpret_cast<std::uintptr_t>(base) % 16 != 0 || size < heap_min_arena_bytes) {
        return {};
    }
    // Rounded down to a multiple of 32, so 1000 spare bytes give a capacity of 992.
    const std::uint32_t capacity = std::min(size - heap_control_bytes, max_capacity) & ~(min_fragment - 1);
    const HeapArena result{base, capacity};
    Arena a(result);
    // The bins and the mask must be zero before insert reads them. The first fragment's header
    // lies beyond the cleared bytes, so its fields are written one by one.
    std::memset(base, 0, heap_control_bytes);
    const std::uint32_t first = heap_control_bytes;
    a.put(first + next_at, 0);
    a.put(first + prev_at, 0);
    a.put(first + size_at, capacity);
    a.set_allocated(first, false);
    a.insert(first);
    // Stored for heap_stats; the bounds checks use the capacity in HeapArena.
    a.put(capacity_at, capacity);
    return result;
}

void* heap_allocate(const HeapArena& arena, std::uint32_t amount) {
    if (!arena) {
        return nullptr;
    }
    Arena a(arena);
    a.put(largest_at, std::max(a.get(largest_at), amount));
    // A request for 0 bytes returns null without counting as a failure.
    if (amount == 0) {
        return nullptr;
    }
    const auto fail = [&a]() -> void* {
        a.put64(failed_at, a.get64(failed_at) + 1);
        return nullptr;
    };
    // This bound also keeps the addition below from overflowing and the rounded size at or below
    // 0x80000000, which still fits 32 bits.
    if (amount > arena.capacity - heap_header_bytes) {
        return fail();
    }
    // Fragments are handed out in powers of two: amount plus header of 100 takes 128, and anything
    // up to 32 takes 32.
    const std::uint32_t fragment = std::bit_ceil(std::max(amount + heap_header_bytes, min_fragment));
    // Keeps the bins whose fragments are all large enough. A need of 128 starts at bin 2, which
    // holds sizes from 128 to 224, so looking at the head of a list is enough.
    std::uint32_t candidates = a.get(mask_at) & (~0u << Arena::bin_of(fragment));
    std::uint32_t off = 0;
    while (candidates != 0) {
        const auto bin = static_cast<std::uint32_t>(std::countr_zero(candidates));
        // Clears the lowest set bit, so bins are tried from the smallest up and the loop ends
        // after one pass over them.
        candidates &= candidates - 1;
        const std::uint32_t head = a.get(bins_at + 4 * bin);
        if (a.free_fragment(head) && a.size(head) >= fragment) {
            a.unlink(head, bin);
            off = head;
            break;
        }
        a.drop_bin(bin); // its list was overwritten
    }
    if (off == 0) {
        return fail();
    }
    // Both sizes are multiples of 32, so the leftover is either 0 or a usable fragment: 224 minus
    // 128 leaves 96.
    const std::uint32_t leftover = a.size(off) - fragment;
    a.put(off + size_at, fragment);
    if (leftover >= min_fragment) {
        const std::uint32_t rest = off + fragment;
        // The remainder must take over the old successor before the next link of off is redirected
        // to the remainder.
        a.take_next_of(rest, off);
        a.put(rest + prev_at, off);
        a.put(rest + size_at, leftover);
        a.set_allocated(rest, false);
        a.put(off + next_at, rest);
        a.insert(rest);
    }
    // Usage counts whole fragments, not the amounts requested.
    const std::uint32_t in_use = a.get(in_use_at) + fragment;
    a.put(in_use_at, in_use);
    a.put(peak_at, std::max(a.get(peak_at), in_use));
    a.set_allocated(off, true);
    return a.base() + off + heap_header_bytes;
}

// Ignores pointers that are not the start of an allocated block, including one already freed. Free
// neighbours are merged at once, so that space can serve larger requests again.
void heap_free(const HeapArena& arena, void* block) {
    if (!arena || block == nullptr) {
        return;
    }
    Arena a(arena);
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const auto base = reinterpret_cast<std::uintptr_t>(a.base());
    // The lower bound also keeps the subtraction below from wrapping.
    if (address < base + heap_control_bytes + heap_header_bytes || address >= base + a.end()) {
        return;
    }
    const auto off = static_cast<std::uint32_t>(address - base - heap_header_bytes);
    if (!a.fragment_ok(off) || !a.allocated(off) || !a.size_ok(off, a.size(off))) {
        return;
    }
    const std::uint32_t size = a.size(off);
    a.set_allocated(off, false);
    // The min stops the counter at 0 if the stored figure is smaller than the fragment.
    a.put(in_use_at, a.get(in_use_at) - std::min(a.get(in_use_at), size));

    const std::uint32_t prev = a.prev(off);
    const std::uint32_t next = a.next(off);
    // A neighbour is merged only when it is free and touches this fragment exactly.
    const bool prev_free = prev != 0 && a.free_fragment(prev) && prev + a.size(prev) == off;
    const bool next_free = next != 0 && next == off + size && a.free_fragment(next);
    if (prev_free && next_free) {
        // Both neighbours leave their bins while their sizes are still the old ones. Sizes 64, 32
        // and 96 then merge to 192, which insert files in bin 2.
        a.unlink(prev);
        a.unlink(next);
        a.put(prev + size_at, a.size(prev) + size + a.size(next));
        // A swallowed header gets size 0, so it fails size_ok if a stale address leads back to it.
        a.put(off + size_at, 0);
        a.take_next_of(prev, next);
        // Cleared last, since the merged size and the successor are read from this header first.
        a.put(next + size_at, 0);
        a.insert(prev);
    } else if (prev_free) {
        a.unlink(prev);
        a.put(prev + size_at, a.size(prev) + size);
        a.put(off + size_at, 0);
        a.take_next_of(prev, off);
        a.insert(prev);
    } else if (next_free) {
        a.unlink(next);
        a.put(off + size_at, size + a.size(next));
        a.take_next_of(off, next);
        a.put(next + size_at, 0);
        a.insert(off);
    } else {
        a.insert(off);
    }
}

// Reads the counters kept in the control block; the fragments are not walked.
HeapStats heap_stats(const HeapArena& arena) {
    if (!arena) {
        return {};
    }
    const Arena a(arena);
    HeapStats s;
    s.capacity = a.get(capacity_at);
    s.in_use = a.get(in_use_at);
    s.peak_in_use = a.get(peak_at);
    s.largest_request = a.get(largest_at);
    s.failed_requests = a.get64(failed_at);
    s.nonempty_bins = a.get(mask_at);
    return s;
}

void init_mod_heap(std::uint8_t* rdram, std::uint32_t start) {
    // Rounded up to 16 in 64 bits, so 0x80801234 becomes 0x80801240 and a start near the top of 32
    // bits cannot wrap to a small number.
    const std::uint64_t rounded = (static_cast<std::uint64_t>(start) + 15) & ~std::uint64_t{15};
    const auto offset = static_cast<std::uint32_t>(rounded - guestos::rdram_base_vram);
    std::printf("Initializing quorix heap at offset 0x%08X with size 0x%08X\n", offset, heap_end_offset - offset);
    // Cleared before the room is checked, so a refusal leaves no earlier heap in use.
    g_heap_ready = false;
    g_heap_offset = offset;
    g_heap_capacity = 0;
    // The mod code may leave too little room below the mark, or none at all.
    if (rounded < guestos::rdram_base_vram ||
        rounded - guestos::rdram_base_vram > heap_end_offset - heap_min_arena_bytes) {
        std::printf("The mod code leaves no room for the mod heap; mod allocations will fail\n");
        return;
    }
    const HeapArena arena = heap_init(rdram + offset, heap_end_offset - offset);
    g_heap_ready = static_cast<bool>(arena);
    g_heap_capacity = arena.capacity;
}

std::uint32_t mod_heap_offset() {
    return g_heap_offset;
}

HeapArena mod_heap_arena(std::uint8_t* rdram) {
    if (!g_heap_ready || rdram == nullptr) {
        return {};
    }
    return {rdram + g_heap_offset, g_heap_capacity};
}

void* mod_heap_alloc(std::uint8_t* rdram, std::uint32_t size) {
    return heap_allocate(mod_heap_arena(rdram), size);
}

void mod_heap_free(std::uint8_t* rdram, void* block) {
    heap_free(mod_heap_arena(rdram), block);
}

// A null block maps to 0, so a failed allocation reaches the mod as a null pointer. Other
// addresses are sign-extended, as 0x80801260 to 0xFFFFFFFF80801260.
std::int64_t guest_address_of(std::uint8_t* rdram, const void* block) {
    if (block == nullptr) {
        return 0;
    }
    const auto offset = static_cast<std::uint32_t>(static_cast<const std::uint8_t*>(block) - rdram);
    return guestos::sign_extend_addr(guestos::rdram_base_vram + offset);
}

void register_heap_exports() {
    register_base_export("quorix_alloc", &quorix_alloc);
    register_base_export("quorix_free", &quorix_free);
}

} // namespace quorix

// The size is the low 32 bits of r4.
void quorix_alloc(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r2 = quorix::guest_address_of(rdram, quorix::mod_heap_alloc(rdram, static_cast<std::uint32_t>(ctx->r4)));
}

void quorix_free(std::uint8_t* rdram, GuestContext* ctx) {
    const auto address = static_cast<std::uint32_t>(ctx->r4);
    const quorix::HeapArena arena = quorix::mod_heap_arena(rdram);
    if (address == 0 || !arena) {
        return;
    }
    // Only addresses inside the arena become host pointers.
    const std::uint32_t offset = address - guestos::rdram_base_vram;
    const std::uint32_t first = quorix::mod_heap_offset();
    // The first test keeps offset - first from wrapping. An address below the RDRAM base wraps to
    // a large offset and fails the second.
    if (offset < first || offset - first >= quorix::heap_control_bytes + arena.capacity) {
        return;
    }
    // Being inside the arena is not enough to be a block; heap_free makes the finer checks on the
    // header.
    quorix::heap_free(arena, rdram + offset);
}
