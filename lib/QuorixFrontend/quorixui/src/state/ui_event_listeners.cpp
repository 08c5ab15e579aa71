// Event listeners named in markup, resolved through registered callbacks.
#include "quorixui/ui_event_listeners.h"

namespace quorixui {

// Resolves listener strings from markup to registered callbacks and keeps one listener per full
// string, shared by the elements that use the same string. The instancer owns the listeners, so
// their pointers must not be used after it is gone.
void UiEventListener::ProcessEvent(trellis::Event& event) {
    if (callback_)
        callback_(argument_, event);
}

UiEventListenerInstancer::UiEventListenerInstancer() : callbacks_(8), listeners_(8) {
    callbacks_.max_load_factor(1.0f);
    listeners_.max_load_factor(1.0f);
}

trellis::EventListener* UiEventListenerInstancer::InstanceEventListener(const std::string& value, trellis::Element*) {
    if (const auto it = listeners_.find(value); it != listeners_.end())
        return &it->second;
    const std::size_t colon = value.find(':');
    const std::string name = value.substr(0, colon);
    const auto callback = callbacks_.find(name);
    // An unknown name is not cached, so the same string can resolve once its callback is
    // registered.
    if (callback == callbacks_.end())
        return nullptr;
    std::string argument = colon == std::string::npos ? std::string() : value.substr(colon);
    auto [it, inserted] = listeners_.try_emplace(value, callback->second, std::move(argument));
    return &it->second;
}

void UiEventListenerInstancer::register_callback(const std::string& name, UiEventCallback callback) {
    // Registering a name again replaces its callback only for strings not yet instanced; cached
    // listeners are not rebuilt.
    callbacks_[name] = callback;
}

} // namespace quorixui
