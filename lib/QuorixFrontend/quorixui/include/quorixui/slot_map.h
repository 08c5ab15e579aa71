// A paged slot map handing out 32-bit versioned keys: slot (bits 0-11), page (12-19), version
// (20-29). Values never move while they live. Not thread-safe; the UI context registry guards it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace quorixui {

template <typename T> class SlotMap {
public:
    static constexpr std::uint32_t page_slots = 4096;
    static constexpr std::uint32_t max_pages = 256;
    static constexpr std::uint32_t index_mask = 0xFFFFF;
    static constexpr std::uint32_t version_shift = 20;
    static constexpr std::uint32_t version_mask = 0x3FF;
    static constexpr std::uint32_t reuse_threshold = 64; // a freed slot waits until more keys than this are queued
    static constexpr std::uint16_t last_version = 1023;  // the highest version a key can carry; then the slot retires
    static constexpr std::uint32_t invalid_key = 0xFFFFFFFF;

    SlotMap() = default;
    SlotMap(const SlotMap&) = delete;
    SlotMap& operator=(const SlotMap&) = delete;

    // Stores a value made from `args` and returns its key; invalid_key when all 1,048,576 slots are used.
    template <typename... Args> std::uint32_t insert(Args&&... args) {
        if (free_keys_.size() > reuse_threshold) {
            const std::uint32_t key = free_keys_.front();
            free_keys_.pop_front();
            Slot& s = slot(key & index_mask);
            s.free = false;
            s.value.emplace(std::forward<Args>(args)...);
            ++live_;
            return key;
        }
        if (pages_.empty() || next_fresh_ == page_slots) {
            if (pages_.size() == max_pages)
                return invalid_key;
            pages_.push_back(std::make_unique<Slot[]>(page_slots));
            next_fresh_ = 0;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(pages_.size() - 1) * page_slots + next_fresh_++;
        Slot& s = slot(index);
        s.version = 1;
        s.free = false;
        s.value.emplace(std::forward<Args>(args)...);
        if (index > max_index_)
            max_index_ = index;
        ++live_;
        return index | (1u << version_shift);
    }

    // Whether `key` names a slot whose current version it carries.
    bool valid(std::uint32_t key) const {
        const std::uint32_t index = key & index_mask;
        if (index > max_index_ || (index / page_slots) >= pages_.size())
            return false;
        const Slot& s = pages_[index / page_slots][index % page_slots];
        return s.version == ((key >> version_shift) & version_mask);
    }

    // The value under a valid key, or null (also for a reserved slot that holds nothing).
    T* get(std::uint32_t key) {
        if (!valid(key))
            return nullptr;
        auto& v = slot(key & index_mask).value;
        return v ? &*v : nullptr;
    }

    // Takes the value out; nullopt when the key is not valid. The slot's version moves on, so the key
    // (and every older one) stops matching; a slot whose version would pass last_version is retired.
    std::optional<std::optional<T>> remove(std::uint32_t key) {
        if (!valid(key))
            return std::nullopt;
        Slot& s = slot(key & index_mask);
        std::optional<T> taken = std::move(s.value);
        s.value.reset();
        if (!s.free && s.version != 0 && s.version == ((key >> version_shift) & version_mask)) {
            ++s.version;
            s.free = true;
            --live_;
            if (s.version <= last_version) {
                free_keys_.push_back((key & index_mask) | (static_cast<std::uint32_t>(s.version) << version_shift));
            }
        }
        return std::optional<std::optional<T>>(std::move(taken));
    }

    // Calls f(key, value) for every live slot holding a value, in index order.
    template <typename F> void for_each(F&& f) {
        for (std::uint32_t index = 0; index <= max_index_ && index / page_slots < pages_.size(); ++index) {
            Slot& s = slot(index);
            if (s.free || s.version == 0 || !s.value)
                continue;
            f(index | (static_cast<std::uint32_t>(s.version & version_mask) << version_shift), *s.value);
        }
    }

    // Keys of every live slot, in index order.
    std::vector<std::uint32_t> keys() const {
        std::vector<std::uint32_t> out;
        for (std::uint32_t index = 0; index <= max_index_ && index / page_slots < pages_.size(); ++index) {
            const Slot& s = pages_[index / page_slots][index % page_slots];
            if (s.free || s.version == 0)
                continue;
            out.push_back(index | (static_cast<std::uint32_t>(s.version & version_mask) << version_shift));
        }
        return out;
    }

    std::size_t size() const { return live_; }
    std::size_t queued_free_keys() const { return free_keys_.size(); }

    // Drops every value, page and queued key.
    void clear() {
        pages_.clear();
        free_keys_.clear();
        live_ = 0;
        max_index_ = 0;
        next_fresh_ = 0;
    }

private:
    struct Slot {
        std::optional<T> value;
        std::uint16_t version = 0;
        bool free = false;
    };
    Slot& slot(std::uint32_t index) { return pages_[index / page_slots][index % page_slots]; }

    std::vector<std::unique_ptr<Slot[]>> pages_;
    std::deque<std::uint32_t> free_keys_;
    std::size_t live_ = 0;
    std::uint32_t max_index_ = 0;
    std::uint32_t next_fresh_ = 0;
};

} // namespace quorixui
