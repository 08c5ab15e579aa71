// Event listeners named in markup: an attribute value "name" or "name:argument" resolves to the callback
// registered under the name, called with the argument (":" included) and the event. UI thread.
#pragma once

#include "trellis/event.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace trellis {
class Element;
}

namespace quorixui {

// 64-bit FNV-1a over the bytes of a string.
struct Fnv1aHash {
    std::size_t operator()(std::string_view text) const noexcept {
        std::uint64_t hash = 0xCBF29CE484222325ull;
        for (unsigned char c : text)
            hash = (hash ^ c) * 0x100000001B3ull;
        return static_cast<std::size_t>(hash);
    }
};

using UiEventCallback = void (*)(const std::string& argument, trellis::Event& event);

class UiEventListener final : public trellis::EventListener {
public:
    UiEventListener(UiEventCallback callback, std::string argument)
        : callback_(callback), argument_(std::move(argument)) {}
    void ProcessEvent(trellis::Event& event) override;
    const std::string& argument() const { return argument_; }

private:
    UiEventCallback callback_;
    std::string argument_;
};

class UiEventListenerInstancer {
public:
    UiEventListenerInstancer();
    virtual ~UiEventListenerInstancer() = default;
    // The listener for an attribute value (owned by the instancer; the same one for the same value), or
    // null when no callback is registered under the name before the first ':'.
    virtual trellis::EventListener* InstanceEventListener(const std::string& value, trellis::Element* element);
    // Registers (or replaces) the callback of a name.
    void register_callback(const std::string& name, UiEventCallback callback);

private:
    std::unordered_map<std::string, UiEventCallback, Fnv1aHash> callbacks_;
    std::unordered_map<std::string, UiEventListener, Fnv1aHash> listeners_;
};

} // namespace quorixui
