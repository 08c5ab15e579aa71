// Test helpers for input: a listener that records events and builders of synthetic SDL events.
#pragma once

#include "trellis/sdl_input.h"
#include "trellis/trellis.h"

#include <string>
#include <vector>

namespace trellis_test {

struct RecordedEvent {
    std::string type;
    std::string target;  // id of the target element
    std::string current; // id of the element whose listener ran
    trellis::EventPhase phase;
    std::string value; // the "value" parameter
    int button;        // the "button" parameter, -1 when absent
    friend bool operator==(const RecordedEvent&, const RecordedEvent&) = default;
};

class Recorder : public trellis::EventListener {
public:
    void ProcessEvent(trellis::Event& event) override {
        // A target destroyed by an earlier listener is gone: its id reads "".
        trellis::Element* target = event.GetTargetElement();
        log.push_back({std::string(event.GetType()), target ? target->GetId() : std::string(),
                       event.GetCurrentElement()->GetId(), event.GetPhase(),
                       event.GetParameter<std::string>("value", ""), event.GetParameter<int>("button", -1)});
    }
    // Listens to each event on the element, in the bubble (and with `capture`, also the capture) phase.
    void attach(trellis::Element* element, std::initializer_list<const char*> events, bool capture = false) {
        for (const char* e : events) {
            element->AddEventListener(e, this, false);
            if (capture)
                element->AddEventListener(e, this, true);
        }
    }
    std::vector<std::string> types() const {
        std::vector<std::string> out;
        for (const auto& e : log)
            out.push_back(e.type);
        return out;
    }
    std::vector<std::string> values() const {
        std::vector<std::string> out;
        for (const auto& e : log)
            out.push_back(e.value);
        return out;
    }
    std::vector<RecordedEvent> log;
};

inline SDL_Event sdl_motion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

inline SDL_Event sdl_button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

inline SDL_Event sdl_key(SDL_Keycode key, bool down = true, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

inline SDL_Event sdl_text(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
}

} // namespace trellis_test
