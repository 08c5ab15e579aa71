// The display-list interpreter: selects the GBI of a graphics task's microcode and walks display
// lists and raw RDP lists through its handler tables. Runs on the one thread that delivers
// graphics tasks; keeps no drawing state of its own.
#pragma once

#include "prism/hle/gbi.h"
#include "prism/hle/gbi_manager.h"

#include <cstdint>

namespace Prism {

class State;

class Interpreter {
public:
    // Commands run at most per display list or raw list: a list that loops on itself ends there.
    static constexpr uint64_t defaultCommandLimit = uint64_t{1} << 22;

    State* state = nullptr; // not owned
    GBIManager gbiManager;
    GBI* currentGBI = nullptr;  // null until a lookup succeeded
    uint8_t extendedOpcode = 0; // 0: extended commands off
    GBIFunction extendedFunction = nullptr;
    uint32_t lastTextAddress = 0;
    uint32_t lastDataAddress = 0;
    uint64_t commandLimit = defaultCommandLimit;

    explicit Interpreter(GBIDatabase database = GBIDatabase::builtIn());
    Interpreter(const Interpreter&) = delete;
    Interpreter& operator=(const Interpreter&) = delete;

    // Binds the State and makes this the State's interpreter.
    void setup(State* state);
    // Selects the GBI of the microcode at (text, data); looks it up only when the pair changed.
    void loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool taskStart);
    // Runs one display list from `first` (a host pointer into the State's RDRAM); returns the
    // accumulated display-list milliseconds. Without a GBI nothing runs. A list past the command
    // limit, or whose texture loads pass the frame's budget (the frame is then closed with a
    // full sync), stops with a line on stderr.
    double processDisplayLists(uint32_t address, DisplayList* first);
    // Runs the raw RDP commands in [first, last); an incomplete last command is kept and
    // finished by the next call.
    double processRDPLists(uint32_t address, DisplayList* first, DisplayList* last);

private:
    bool commandLimitReported = false;

    void openRun(uint32_t address);
    // True, after a full sync, when a command stopped the lists (State::listsStopped).
    bool closeStoppedWorkload();
    void reportCommandLimit();
};

} // namespace Prism
