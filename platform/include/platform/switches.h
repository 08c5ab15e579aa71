// Diagnostic switches: environment variables that turn on a library's logs and traces, or the
// test build's aids. Each library lists its switches once, in a header of its own (switches.h),
// as Switch constants; everything reads them through switch_value, never through getenv.
#pragma once

namespace platform {

// One switch of a library's list: the variable's name, what setting it does there, and which
// builds read it ("both": the shipped program and its test build; "test build": only the test
// build). The texts are static strings.
struct Switch {
    const char* name;
    const char* effect;
    const char* builds;
};

// The switch's value as the environment holds it (possibly empty), or null when it is unset.
// Any thread; the pointer stays valid while nothing changes the environment.
const char* switch_value(const Switch& which);

// True when the switch is set, to any value.
inline bool switch_set(const Switch& which) {
    return switch_value(which) != nullptr;
}

} // namespace platform
