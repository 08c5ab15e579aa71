// Events delivered to elements: ids, parameters, phases and listeners. Dispatch runs capture, target
// and bubble phases over the element's ancestors; input handling builds on it.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace trellis {

class Element;

enum class EventId : int {
    Invalid = 0,
    Mousedown,
    Mouseup,
    Click,
    Dblclick,
    Mouseover,
    Mouseout,
    Mousemove,
    Mousescroll,
    Focus,
    Blur,
    Keydown,
    Keyup,
    Textinput,
    Change,
    Submit,
    Drag,
    Dragstart,
    Dragend,
    Dragover,
    Dragdrop,
    Dragout,
    Scroll,
    Resize,
    Load,
    Unload,
    Show,
    Hide,
    Count
};

// The event name ("mousedown"), or "" for Invalid.
std::string_view event_name(EventId id);
// The id of an event name; Invalid when unknown.
EventId event_id(std::string_view name);

enum class EventPhase : int { None = 0, Capture = 1, Target = 2, Bubble = 4 };

using Variant = std::variant<std::monostate, bool, int, float, std::string>;
using Dictionary = std::unordered_map<std::string, Variant>;

class Event {
public:
    Event(Element* target, EventId id, Dictionary parameters, bool interruptible = true)
        : target_(target), id_(id), parameters_(std::move(parameters)), interruptible_(interruptible) {}

    EventId GetId() const { return id_; }
    std::string_view GetType() const { return event_name(id_); }
    EventPhase GetPhase() const { return phase_; }
    // The target, or null once a listener has destroyed it.
    Element* GetTargetElement() const { return target_; }
    Element* GetCurrentElement() const { return current_; }
    const Dictionary& GetParameters() const { return parameters_; }
    // A parameter converted to T (int, float, bool or std::string), or `fallback` when absent or of another kind.
    template <typename T> T GetParameter(const std::string& name, T fallback) const;
    bool IsPropagating() const { return propagating_; }
    // Stops the event after the listeners of the current element have run; ignored when not interruptible.
    void StopPropagation() {
        if (interruptible_)
            propagating_ = false;
    }

    // Set by the dispatcher.
    void set_phase(EventPhase p) { phase_ = p; }
    void set_current(Element* e) { current_ = e; }
    void set_target(Element* e) { target_ = e; }

private:
    Element* target_;
    Element* current_ = nullptr;
    EventId id_;
    Dictionary parameters_;
    EventPhase phase_ = EventPhase::None;
    bool interruptible_;
    bool propagating_ = true;
};

template <typename T> T Event::GetParameter(const std::string& name, T fallback) const {
    const auto it = parameters_.find(name);
    if (it == parameters_.end())
        return fallback;
    const Variant& v = it->second;
    if constexpr (std::is_same_v<T, std::string>) {
        if (auto s = std::get_if<std::string>(&v))
            return *s;
        return fallback;
    } else {
        if (auto i = std::get_if<int>(&v))
            return static_cast<T>(*i);
        if (auto f = std::get_if<float>(&v))
            return static_cast<T>(*f);
        if (auto b = std::get_if<bool>(&v))
            return static_cast<T>(*b);
        return fallback;
    }
}

// Receives events of the elements it is attached to. Not owned by the elements.
class EventListener {
public:
    virtual ~EventListener() = default;
    virtual void ProcessEvent(Event& event) = 0;
    virtual void OnAttach(Element*) {}
    virtual void OnDetach(Element*) {}
};

} // namespace trellis
