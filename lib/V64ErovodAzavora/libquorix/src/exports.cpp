// Name registries of the functions and events exported to mod code.
#include "quorix/exports.h"

#include "fnv1a.h"

#include <string>
#include <unordered_map>

namespace quorix {
namespace {

// Keeps the exported functions in one map per function type, filled by the register functions and
// read by the find functions. Keys are owned strings, while the transparent hash and
// std::equal_to<> let a string_view be looked up without building a string. The maps have no lock,
// so registration must not overlap with other uses.
template <typename T> using NameMap = std::unordered_map<std::string, T, detail::Fnv1aHash, std::equal_to<>>;

NameMap<NativeFunction>& exports() {
    static NameMap<NativeFunction> m;
    return m;
}

NameMap<NativeFunctionWithModIndex>& exports_with_mod_index() {
    static NameMap<NativeFunctionWithModIndex> m;
    return m;
}

const NameMap<std::int64_t>& base_events() {
    static const NameMap<std::int64_t> m;
    return m;
}

template <typename T> T find_in(const NameMap<T>& map, std::string_view name, T missing) {
    const auto it = map.find(name);
    return it == map.end() ? missing : it->second;
}

} // namespace

void register_base_export(std::string_view name, NativeFunction func) {
    // The first function registered under a name stays; try_emplace ignores a later one without
    // any report.
    exports().try_emplace(std::string(name), func);
}

void register_base_export_with_mod_index(std::string_view name, NativeFunctionWithModIndex func) {
    exports_with_mod_index().try_emplace(std::string(name), func);
}

NativeFunction find_base_export(std::string_view name) {
    return find_in<NativeFunction>(exports(), name, nullptr);
}

NativeFunctionWithModIndex find_base_export_with_mod_index(std::string_view name) {
    return find_in<NativeFunctionWithModIndex>(exports_with_mod_index(), name, nullptr);
}

std::int64_t find_base_event(std::string_view name) {
    // A name that is not found gives -1, so 0 remains usable as an event's value.
    return find_in<std::int64_t>(base_events(), name, -1);
}

std::size_t num_base_events() {
    return base_events().size();
}

} // namespace quorix
