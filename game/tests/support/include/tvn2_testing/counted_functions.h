// A pool of trampolines that register native functions at guest vrams and count their runs: one
// trampoline per vram, each running its function between the pool's `Before` and `After` hooks
// (structs with a static `run(rdram, ctx)`). Each Tag gives a pool of its own.
#pragma once

#include "tvn2/guest_abi.h"

#include "quorix/sections.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>

namespace tvn2_testing {

struct NoHook {
    static void run(std::uint8_t*, GuestContext*) {}
};

template <typename Tag, std::size_t Count, typename Before = NoHook, typename After = NoHook> class CountedFunctions {
public:
    // Forgets every registration and count.
    static void clear() {
        slot_of_.clear();
        std::fill(std::begin(runs_), std::end(runs_), 0);
    }
    // Registers `fn` at `vram` through its trampoline (a vram registered before keeps its one).
    static void add(std::uint32_t vram, NativeFunction fn) {
        const auto [it, added] = slot_of_.try_emplace(vram, slot_of_.size());
        if (it->second >= Count) {
            slot_of_.erase(it);
            throw std::length_error("too many counted functions");
        }
        targets_[it->second] = fn;
        quorix::add_loaded_function(vram, entries()[it->second]);
    }
    // The function registered at `vram`, or null.
    static NativeFunction target(std::uint32_t vram) {
        const auto it = slot_of_.find(vram);
        return it == slot_of_.end() ? nullptr : targets_[it->second];
    }
    // How often the function at `vram` ran since it was registered (0 for a vram not registered).
    static std::uint64_t runs(std::uint32_t vram) {
        const auto it = slot_of_.find(vram);
        return it == slot_of_.end() ? 0 : runs_[it->second];
    }

private:
    template <std::size_t N> static void entry(std::uint8_t* rdram, GuestContext* ctx) {
        Before::run(rdram, ctx);
        ++runs_[N];
        targets_[N](rdram, ctx);
        After::run(rdram, ctx);
    }
    template <std::size_t... N> static constexpr std::array<NativeFunction, Count> make(std::index_sequence<N...>) {
        return {&entry<N>...};
    }
    static const std::array<NativeFunction, Count>& entries() {
        static const std::array<NativeFunction, Count> all = make(std::make_index_sequence<Count>{});
        return all;
    }

    static inline NativeFunction targets_[Count];
    static inline std::uint64_t runs_[Count];
    static inline std::map<std::uint32_t, std::size_t> slot_of_;
};

} // namespace tvn2_testing
