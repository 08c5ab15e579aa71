// The code context's table operations.
#include "n64quorix/code_context.h"

namespace N64Quorix {

std::size_t CodeContext::add_dependency(const std::string& name) {
    const auto it = dependency_indices.find(name);
    if (it != dependency_indices.end()) {
        return it->second;
    }
    const std::size_t index = dependencies.size();
    dependencies.push_back(name);
    dependency_indices.emplace(name, index);
    imports_by_name.resize(dependencies.size());
    dependency_events_by_name.resize(dependencies.size());
    return index;
}

std::size_t CodeContext::add_import(const std::string& name, std::size_t dependency_index) {
    const std::size_t index = imports.size();
    if (dependency_index < imports_by_name.size()) {
        imports_by_name[dependency_index][name] = index;
    }
    imports.push_back(ImportSymbol{name, IMPORT_SECTION, 0, true, dependency_index});
    return index;
}

bool CodeContext::add_dependency_event(const std::string& name, std::size_t dependency_index, std::size_t& out_index) {
    if (dependency_index >= dependencies.size()) {
        return false;
    }
    auto& by_name = dependency_events_by_name[dependency_index];
    const auto it = by_name.find(name);
    if (it != by_name.end()) {
        out_index = it->second;
        return true;
    }
    out_index = dependency_events.size();
    dependency_events.push_back(DependencyEvent{dependency_index, name});
    by_name.emplace(name, out_index);
    return true;
}

void CodeContext::add_callback(std::size_t dependency_event_index, std::size_t function_index) {
    callbacks.push_back(CallbackRecord{function_index, dependency_event_index});
}

std::size_t CodeContext::add_event(const std::string& name) {
    const std::size_t index = events.size();
    symbols_by_name[name] = SymbolRef{EVENT_SECTION, index};
    events.push_back(EventSymbol{name, EVENT_SECTION, 0, true});
    return index;
}

} // namespace N64Quorix
