// The registries through which mod code reaches runtime functions by name: exports, exports
// that receive the calling mod's index, and the game's base events (none for this game).
// Filled while the runtime starts, before any game thread; only read afterwards.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quorix {

// An export that also receives the index of the mod that calls it.
using NativeFunctionWithModIndex = void (*)(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);

// Adds an export; a name already registered keeps its first function.
void register_base_export(std::string_view name, NativeFunction func);
void register_base_export_with_mod_index(std::string_view name, NativeFunctionWithModIndex func);

// The registered function, or null.
NativeFunction find_base_export(std::string_view name);
NativeFunctionWithModIndex find_base_export_with_mod_index(std::string_view name);

// The index of a base event, or -1. This game declares none.
std::int64_t find_base_event(std::string_view name);
std::size_t num_base_events();

} // namespace quorix
