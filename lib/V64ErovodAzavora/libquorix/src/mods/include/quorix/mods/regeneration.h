// The regeneration of hooked game functions: game functions that mods hook (and no loaded mod
// replaces) are translated again from the ROM image with their hook calls, and their
// ahead-of-time native code is redirected to the new code by a jump written over its first
// bytes. The bytes it overwrote are kept, so the redirection can be undone.
//
// Game start thread, mod-context mutex held, before any game thread.
#pragma once

#include "quorix/mods/errors.h"
#include "quorix/mods/live_code_handle.h"

#include "platform/code_patch.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace N64Quorix {
class CodeContext;
}

namespace quorix::mods {

// One hooked place in game code.
struct GameHookRequest {
    std::uint32_t section_rom = 0; // ROM address of the game section holding the function
    std::uint32_t vram = 0;
    bool at_return = false;
    std::size_t hook_slot = 0;
};

struct PlanSection {
    std::uint32_t rom = 0;
    std::uint32_t vram = 0;
    std::uint16_t section_index = 0; // in the game's (or the patch) section table
    std::size_t first_function = 0;  // its first entry in RegenerationPlan::functions
    std::size_t first_reloc = 0;     // its first entry in RegenerationPlan::relocs
    bool relocatable = false;
};

struct PlanFunction {
    std::uint32_t offset = 0; // from its section's vram
    std::uint32_t size = 0;   // MIPS bytes
};

struct PlanReloc {
    std::uint32_t offset = 0; // from its section's vram
    std::uint32_t target_section = 0;
    std::uint32_t target_offset = 0;
    std::uint32_t type = 0;
};

// A hook on a game function whose native code is a base patch's: served by the second pass.
struct DeferredHook {
    std::size_t patch_section = 0;
    std::size_t patch_function = 0;
    std::uint32_t section_rom = 0;
    std::uint32_t vram = 0;
    bool at_return = false;
    std::size_t hook_slot = 0;
};

// What one pass translates; sections, functions and relocations each grouped by section.
struct RegenerationPlan {
    std::vector<PlanSection> sections;
    std::vector<PlanFunction> functions;
    std::vector<PlanReloc> relocs;
    std::vector<NativeFunction> native_entries; // parallel to functions
    HookSlotMap entry_hooks;                    // position in functions -> hook slot
    HookSlotMap return_hooks;
    std::vector<DeferredHook> deferred_hooks;
};

// A native function redirected to regenerated code, with the bytes the jump overwrote.
struct RedirectedFunction {
    NativeFunction native = nullptr;
    std::array<std::uint8_t, platform::code_patch_bytes> saved{};
};

using BasePatchedMap = std::unordered_map<NativeFunction, std::pair<std::size_t, std::size_t>>;
using VromToSectionMap = std::unordered_map<std::uint32_t, std::uint16_t>;

// Fills `plan` from requests sorted by section ROM address, then vram. At most one error:
// HookedFunctionNotFound or FunctionNotHookable, as {"", CodeLoadFailed, "<text>:section: 0x<rom>
// func: 0x<vram, 8 digits>"}.
std::vector<ModLoadErrorDetails> plan_game_hooks(const std::vector<GameHookRequest>& requests,
                                                 const VromToSectionMap& vrom_to_section,
                                                 const BasePatchedMap& base_patched, RegenerationPlan& plan);
// The same over the patch sections; nothing is deferred.
std::vector<ModLoadErrorDetails> plan_patch_hooks(const std::vector<GameHookRequest>& requests,
                                                  const VromToSectionMap& patch_vrom_to_section,
                                                  RegenerationPlan& plan);

// The code context of a plan: sections "patch_section_<i>", functions "patch_function_<j>" with
// their MIPS words copied from `image` at their ROM addresses. False (context left partial) when
// a function's words lie outside the image.
bool build_regeneration_context(const RegenerationPlan& plan, std::span<const std::uint8_t> image,
                                N64Quorix::CodeContext& context);

// Translates the plan's functions from `image`, binds their calls into game code and redirects
// every native entry to its new code, appending each to `redirected`. Null (nothing redirected)
// when the words lie outside the image, translation fails or a reference has no target.
std::unique_ptr<ModCodeHandle> regenerate_functions(const RegenerationPlan& plan, std::span<const std::uint8_t> image,
                                                    std::vector<RedirectedFunction>& redirected);

// Writes the saved bytes back over every redirected function, last first, and empties the list.
void restore_redirected_functions(std::vector<RedirectedFunction>& redirected);

} // namespace quorix::mods
