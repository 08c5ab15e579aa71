// Planning, building and installing the regenerated versions of hooked game functions.
#include "quorix/mods/regeneration.h"

#include "quorix/sections.h"

#include "n64quorix/code_context.h"

#include <cstdio>
#include <cstring>
#include <functional>

namespace quorix::mods {
namespace {

// Where a walk finds sections and their functions: the game's table or the patch sections.
struct SectionSource {
    // Held by reference, so a source must not outlive the map it was made from; both callers build
    // one on the stack for a single plan_hooks call.
    const VromToSectionMap& vrom_to_section;
    std::function<std::uint32_t(std::uint16_t)> ram_addr;
    std::function<std::pair<const RelocEntry*, std::size_t>(std::uint16_t)> relocs;
    // Takes a section index and an offset from the section's start, and fills the entry only as an
    // out parameter; a false result ends the planning.
    std::function<bool(std::uint16_t, std::uint32_t, FunctionTableEntry&)> find_function;
    // Keyed by native function pointer. The pair found there is passed on unchanged into the
    // deferred hook.
    const BasePatchedMap* base_patched; // null: nothing is deferred
    bool relocatable;                   // false: never relocatable
};

// Wraps one failure in a list, because the planners report errors as a list in which empty means
// success.
std::vector<ModLoadErrorDetails> plan_failure(CodeModLoadError code, const GameHookRequest& request) {
    return {{"", ModLoadError::CodeLoadFailed,
             code_mod_load_error_text(code) + ":" + function_place_text(request.section_rom, request.vram)}};
}

// Turns the requests into sections, functions, relocations and hook slots in one pass. Requests
// must be grouped by section and ascend by vram within it: the relocation cursor only moves
// forward, and a repeated function is recognised only right after its first request. On failure
// the plan keeps whatever was added before the failing request, so it must not be used.
std::vector<ModLoadErrorDetails> plan_hooks(const std::vector<GameHookRequest>& requests, const SectionSource& source,
                                            RegenerationPlan& plan) {
    bool in_section = false;
    std::uint32_t section_rom = 0;
    std::uint32_t section_vram = 0;
    std::uint16_t section_index = 0;
    std::pair<const RelocEntry*, std::size_t> relocs{nullptr, 0};
    std::size_t cursor = 0;
    bool has_previous = false;
    std::uint32_t previous_vram = 0;
    bool previous_deferred = false;
    std::pair<std::size_t, std::size_t> previous_patch{0, 0};

    // Files a hook under the function most recently added to the plan, whose index is
    // functions.size() - 1. It must therefore run after that function is pushed and before the
    // next one is. A deferred function has no such index, so its hook carries the patch pair and
    // the place instead.
    const auto record = [&plan](const GameHookRequest& r, bool deferred, std::pair<std::size_t, std::size_t> patch) {
        if (deferred) {
            plan.deferred_hooks.push_back({patch.first, patch.second, r.section_rom, r.vram, r.at_return, r.hook_slot});
        } else {
            (r.at_return ? plan.return_hooks : plan.entry_hooks)[plan.functions.size() - 1] = r.hook_slot;
        }
    };

    for (const GameHookRequest& request : requests) {
        // The flag, rather than a reserved ROM value, marks the first request, so a section at ROM
        // address 0 is still entered.
        if (!in_section || request.section_rom != section_rom) {
            const auto found = source.vrom_to_section.find(request.section_rom);
            if (found == source.vrom_to_section.end()) {
                return plan_failure(CodeModLoadError::HookedFunctionNotFound, request);
            }
            in_section = true;
            section_rom = request.section_rom;
            section_index = found->second;
            section_vram = source.ram_addr(section_index);
            relocs = source.relocs(section_index);
            // A null table may come with a count; zeroing it keeps the loops below from reading
            // through the null pointer and makes the section count as not relocatable.
            if (relocs.first == nullptr) {
                relocs.second = 0;
            }
            // Only the start indices are stored. A section's functions and relocations end where
            // the next section's begin, or at the end of the vectors for the last one.
            plan.sections.push_back({section_rom, section_vram, section_index, plan.functions.size(),
                                     plan.relocs.size(), source.relocatable && relocs.second > 0});
            // The cursor belongs to the old section's table. Forgetting the previous function
            // matters too, since overlays can share a vram: the same address in a new section is a
            // different function.
            cursor = 0;
            has_previous = false;
        }
        if (has_previous && request.vram == previous_vram) {
            record(request, previous_deferred, previous_patch); // a second hook of the same function
            continue;
        }
        const std::uint32_t offset = request.vram - section_vram;
        FunctionTableEntry entry{};
        if (!source.find_function(section_index, offset, entry)) {
            return plan_failure(CodeModLoadError::HookedFunctionNotFound, request);
        }
        // A size of 0 means there are no MIPS instructions to regenerate the function from.
        if (entry.size == 0) {
            return plan_failure(CodeModLoadError::FunctionNotHookable, request);
        }
        bool deferred = false;
        std::pair<std::size_t, std::size_t> patch{0, 0};
        if (source.base_patched != nullptr) {
            // A function found here gets no entry in plan.functions; its hooks go to
            // deferred_hooks with the pair from the map.
            if (const auto it = source.base_patched->find(entry.func); it != source.base_patched->end()) {
                deferred = true;
                patch = it->second;
            }
        }
        if (!deferred) {
            // Both vectors grow together, so index j means the same function in each.
            // regenerate_functions relies on this when it pairs a native entry with its
            // regenerated code.
            plan.functions.push_back({offset, entry.size});
            plan.native_entries.push_back(entry.func);
        }
        // The function's relocations, from a forward cursor over the ascending table.
        while (cursor < relocs.second && relocs.first[cursor].offset < offset) {
            ++cursor;
        }
        // The range is half open. For a function at 0x40 of size 0x40 and relocations at 0x10,
        // 0x40 and 0x80, the first is skipped above, the second is taken, and the cursor stops at
        // the third, which may belong to the next function.
        while (cursor < relocs.second && relocs.first[cursor].offset < offset + entry.size) {
            const RelocEntry& r = relocs.first[cursor++];
            plan.relocs.push_back({r.offset, r.target_section, r.target_section_offset, r.type});
        }
        record(request, deferred, patch);
        has_previous = true;
        previous_vram = request.vram;
        previous_deferred = deferred;
        previous_patch = patch;
    }
    return {};
}

} // namespace

// Plans hooks on the game's own functions: those in base_patched are deferred, and a section
// counts as relocatable when it has relocations.
std::vector<ModLoadErrorDetails> plan_game_hooks(const std::vector<GameHookRequest>& requests,
                                                 const VromToSectionMap& vrom_to_section,
                                                 const BasePatchedMap& base_patched, RegenerationPlan& plan) {
    const SectionSource source{vrom_to_section,
                               &quorix::get_section_ram_addr,
                               &quorix::get_section_relocs,
                               &quorix::find_section_function_entry,
                               &base_patched,
                               true};
    return plan_hooks(requests, source, plan);
}

// Plans hooks on functions of the patch sections. With no base_patched map each function is
// planned directly, and the sections stay fixed even if they have relocations.
std::vector<ModLoadErrorDetails> plan_patch_hooks(const std::vector<GameHookRequest>& requests,
                                                  const VromToSectionMap& patch_vrom_to_section,
                                                  RegenerationPlan& plan) {
    const SectionSource source{patch_vrom_to_section,
                               &quorix::get_patch_section_ram_addr,
                               &quorix::get_patch_section_relocs,
                               &quorix::find_patch_function_entry,
                               nullptr,
                               false};
    return plan_hooks(requests, source, plan);
}

// Describes the planned functions as a fresh context over the whole image. Returns false, with the
// context only partly filled, if a function's size is not a multiple of 4 or it runs past the end
// of the image.
bool build_regeneration_context(const RegenerationPlan& plan, std::span<const std::uint8_t> image,
                                N64Quorix::CodeContext& context) {
    context = N64Quorix::CodeContext();
    // The image is copied whole so that ROM addresses serve directly as file offsets.
    context.code_bytes.assign(image.begin(), image.end());
    context.sections.resize(plan.sections.size());
    context.functions.resize(plan.functions.size());
    for (std::size_t i = 0; i < plan.sections.size(); ++i) {
        const PlanSection& ps = plan.sections[i];
        N64Quorix::CodeSection& section = context.sections[i];
        section.file_offset = ps.rom;
        section.vram = ps.vram;
        section.size = 0;
        section.bss_size = 0;
        section.name = "patch_section_" + std::to_string(i);
        section.relocatable = ps.relocatable;
        const std::size_t functions_end =
            i + 1 < plan.sections.size() ? plan.sections[i + 1].first_function : plan.functions.size();
        for (std::size_t j = ps.first_function; j < functions_end; ++j) {
            const PlanFunction& pf = plan.functions[j];
            N64Quorix::CodeFunction& function = context.functions[j];
            function.vram = ps.vram + pf.offset;
            function.file_offset = ps.rom + pf.offset;
            // Widened to 64 bits so the bounds check cannot wrap: in 32 bits, 0xFFFFFFF0 + 0x20
            // would become 0x10 and pass.
            const std::uint64_t start = function.file_offset;
            if (pf.size % 4 != 0 || start + pf.size > image.size()) {
                return false;
            }
            function.words.resize(pf.size / 4);
            std::memcpy(function.words.data(), image.data() + start, pf.size); // big-endian, as in a binary
            function.name = "patch_function_" + std::to_string(j);
            // This is the position in the context, not the game's section index, which
            // regenerate_functions hands over separately.
            function.section_index = static_cast<std::uint16_t>(i);
            section.function_indices.push_back(j);
            // A list per address, because functions of different overlays can have the same vram.
            context.functions_by_vram[function.vram].push_back(j);
        }
        const std::size_t relocs_end =
            i + 1 < plan.sections.size() ? plan.sections[i + 1].first_reloc : plan.relocs.size();
        for (std::size_t k = ps.first_reloc; k < relocs_end; ++k) {
            const PlanReloc& pr = plan.relocs[k];
            N64Quorix::CodeReloc reloc;
            reloc.address = ps.vram + pr.offset;
            reloc.target_offset = pr.target_offset;
            // For an event the target offset doubles as the symbol index; other targets leave it
            // at 0.
            reloc.symbol_index = pr.target_section == N64Quorix::EVENT_SECTION ? pr.target_offset : 0;
            reloc.target_section = static_cast<std::uint16_t>(pr.target_section);
            reloc.type = static_cast<std::uint8_t>(pr.type);
            // The target section keeps its number from the source table and is not renumbered to
            // this context's sections.
            reloc.reference = true;
            section.relocs.push_back(reloc);
        }
    }
    return true;
}

// Generates code for the planned functions, then overwrites the start of each native one with a
// jump to it. The jumps lead into code obtained from the returned handle, so it has to be kept
// until restore_redirected_functions has run. On a null result, redirected is unchanged.
std::unique_ptr<ModCodeHandle> regenerate_functions(const RegenerationPlan& plan, std::span<const std::uint8_t> image,
                                                    std::vector<RedirectedFunction>& redirected) {
    N64Quorix::CodeContext context;
    if (!build_regeneration_context(plan, image, context)) {
        std::fprintf(stderr, "[mods] a hooked function lies outside the ROM image\n");
        return nullptr;
    }
    // Both settings have to be in place before the handle is constructed from the context.
    context.all_reference_sections_relocatable = true;
    context.use_lookup_for_all_function_calls = true;
    std::vector<std::uint64_t> section_indices;
    // Maps each context section, by position, back to its index in the source table.
    for (const PlanSection& s : plan.sections) {
        section_indices.push_back(s.section_index);
    }
    auto handle = std::make_unique<LiveQuorixilerCodeHandle>(context, runtime_code_handle_inputs(0), plan.entry_hooks,
                                                             plan.return_hooks, std::move(section_indices), true);
    // This check and the symbol resolution come before the first write, so a failure here leaves
    // the native functions untouched.
    if (!handle->good()) {
        return nullptr;
    }
    std::string ignored;
    if (handle->resolve_reference_symbols(context, ignored) != CodeModLoadError::Good) {
        return nullptr;
    }
    // Kept apart from the caller's list, so that a failure rolls back this call's jumps only.
    std::vector<RedirectedFunction> written;
    for (std::size_t j = 0; j < plan.native_entries.size(); ++j) {
        RedirectedFunction entry;
        entry.native = plan.native_entries[j];
        auto* code = reinterpret_cast<std::uint8_t*>(entry.native);
        // The bytes must be saved before the jump is written, or restoring would put the jump
        // back.
        std::memcpy(entry.saved.data(), code, entry.saved.size());
        const auto jump =
            platform::absolute_jump(reinterpret_cast<const void*>(native_function(handle->get_function_handle(j))));
        if (!platform::write_code(code, jump.data(), jump.size())) {
            std::fprintf(stderr, "[mods] the code of a hooked game function cannot be rewritten\n");
            // The entry whose write failed is not in the list yet; only the earlier ones are
            // undone.
            restore_redirected_functions(written);
            return nullptr;
        }
        written.push_back(entry);
    }
    redirected.insert(redirected.end(), written.begin(), written.end());
    return handle;
}

void restore_redirected_functions(std::vector<RedirectedFunction>& redirected) {
    // Newest first: if a function was redirected twice, the later entry saved the earlier jump,
    // and only the earlier entry holds the original bytes, so it has to be written last.
    for (auto it = redirected.rbegin(); it != redirected.rend(); ++it) {
        platform::write_code(reinterpret_cast<void*>(it->native), it->saved.data(), it->saved.size());
    }
    // Emptying the list makes a second call do nothing.
    redirected.clear();
}

} // namespace quorix::mods
