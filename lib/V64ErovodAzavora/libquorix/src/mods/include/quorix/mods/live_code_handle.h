// The code handle of code translated from MIPS while the game starts: mod code that ships a
// symbol file and a binary, and the regenerated game functions that mods hook.
#pragma once

#include "quorix/mods/code_handle.h"

#include "n64quorix/live_generator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace quorix::mods {

using HookSlotMap = std::unordered_map<std::size_t, std::size_t>; // function index -> hook slot

class LiveQuorixilerCodeHandle final : public ModCodeHandle {
public:
    // Translates every function of `context`, stopping at the first that fails. The entry and
    // return hook maps make the translated functions call run_hook. `section_address_indices`
    // (empty: identity) picks the element of the section address array each section reads; with
    // `use_runtime_section_addresses` that array is the runtime's, else one of the handle's own,
    // all zero until set_local_section_address. Game start thread.
    LiveQuorixilerCodeHandle(const N64Quorix::CodeContext& context, const ModCodeHandleInputs& inputs,
                             const HookSlotMap& entry_hooks, const HookSlotMap& return_hooks,
                             std::vector<std::uint64_t> section_address_indices, bool use_runtime_section_addresses);
    ~LiveQuorixilerCodeHandle() override;

    // True when every function translated and the translator's output is good.
    bool good() override { return is_good_; }
    std::int32_t get_api_version() override { return 1; }
    void set_imported_function(std::size_t import_index, FunctionRef function) override;
    CodeModLoadError resolve_reference_symbols(const N64Quorix::CodeContext& context,
                                               std::string& error_param) override;
    std::uint32_t get_base_event_index() override { return base_event_index_; }
    // Ignored on a handle that uses the runtime's array, and for an index out of range.
    void set_local_section_address(std::size_t section_index, std::int32_t address) override;
    FunctionRef get_function_handle(std::size_t function_index) override;

private:
    std::uint32_t base_event_index_ = 0;
    N64Quorix::LiveGeneratorOutput output_;
    bool is_good_ = false;
    std::unique_ptr<std::int32_t[]> local_section_addresses_; // null with the runtime's array
    std::size_t num_local_sections_ = 0;
};

} // namespace quorix::mods
