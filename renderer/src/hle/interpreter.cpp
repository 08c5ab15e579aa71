// The two command loops: display lists through the current GBI and raw RDP lists through the
// RDP record, with the carry of a command split between two raw lists.
#include "prism/hle/interpreter.h"

#include "prism/hle/state.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Prism {

Interpreter::Interpreter(GBIDatabase database) : gbiManager(std::move(database)) {
    extendedFunction = gbiManager.getExtendedFunction();
}

void Interpreter::setup(State* s) {
    state = s;
    if (state != nullptr) {
        state->ext.interpreter = this;
        // The RDP table is installed once, so calling setup again with the same state keeps it.
        if (state->rdp->rdpGBI == nullptr) {
            state->rdp->setGBI(gbiManager.getGBIForRDP());
        }
    }
}

void Interpreter::loadUCodeGBI(uint32_t textAddress, uint32_t dataAddress, bool taskStart) {
    if (!taskStart) {
        // Work gathered under the old microcode is flushed before the tables change. At a task
        // start this step is skipped.
        state->flush();
    }
    textAddress &= 0xFFFFF8u;
    dataAddress &= 0xFFFFF8u;
    // The lookup runs only when the masked address pair changes, and a failed lookup is remembered
    // too, so an unknown microcode is not searched for again on each task. The callback below
    // still runs when the pair is unchanged.
    if (textAddress != lastTextAddress || dataAddress != lastDataAddress) {
        currentGBI = gbiManager.getGBIForUCode(state->RDRAM, state->rdramSize, textAddress, dataAddress);
        if (currentGBI != nullptr) {
            state->rsp->setGBI(*currentGBI);
        }
        lastTextAddress = textAddress;
        lastDataAddress = dataAddress;
    }
    if (currentGBI != nullptr) {
        const GBICallback callback = taskStart ? currentGBI->taskStartFunction : currentGBI->ucodeChangeFunction;
        if (callback != nullptr) {
            callback(state);
        }
    }
}

void Interpreter::openRun(uint32_t address) {
    // Starts the profiler that both list loops stop through endProfiling, so each of their exits
    // has to return that call.
    state->dlCpuProfiler.start();
    state->displayListAddress = address;
    state->displayListCounter++;
    state->checkFramebuffersInRAM();
}

double Interpreter::processDisplayLists(uint32_t address, DisplayList* first) {
    openRun(address);
    // An unknown microcode was reported when it was looked up; its lists draw nothing.
    if (currentGBI == nullptr) {
        return state->endProfiling();
    }
    // Return addresses left by a list that was cut short belong to no list of this run.
    state->displayListStack.clear();
    DisplayList* cursor = first;
    uint64_t commands = 0;
    while (cursor != nullptr) {
        // A microcode change inside the list may have left no GBI.
        if (currentGBI == nullptr || state->wordsAvailable(cursor) == 0 || ++commands > commandLimit) {
            break;
        }
        const uint8_t op = static_cast<uint8_t>(cursor->w0 >> 24);
        // An extendedOpcode of 0 means none is set. Otherwise it takes precedence over the table's
        // own entry.
        if (extendedOpcode != 0 && op == extendedOpcode) {
            extendedFunction(state, &cursor);
        } else if (const GBIFunction handler = currentGBI->map[op]; handler != nullptr) {
            handler(state, &cursor);
        }
        if (cursor == nullptr || closeStoppedWorkload()) {
            break;
        }
        // Handlers leave the cursor on the last word they used, so one that jumps must leave it
        // one command before its target. A null cursor ends the run.
        cursor++;
    }
    if (commands > commandLimit) {
        reportCommandLimit();
    }
    return state->endProfiling();
}

double Interpreter::processRDPLists(uint32_t address, DisplayList* first, DisplayList* last) {
    openRun(address);
    if (first == nullptr || last == nullptr || first >= last) {
        return state->endProfiling();
    }
    // The range never reaches past the end of RDRAM.
    const uint64_t available = state->wordsAvailable(first);
    // The range is cut before the carry is handled, as the copy into the carry buffer also reads
    // from it.
    if (static_cast<uint64_t>(last - first) > available) {
        last = first + available;
    }
    RDP& rdp = *state->rdp;
    if (rdp.rdpGBI == nullptr) {
        rdp.setGBI(gbiManager.getGBIForRDP());
    }
    const GBI& gbi = *rdp.rdpGBI;

    if (rdp.carryMissing > 0) {
        const uint64_t bytes = static_cast<uint64_t>(last - first) * sizeof(DisplayList);
        // Takes no more than the split command still lacks. If this list is too short as well, the
        // bytes are added to the buffer and the wait goes on into the next list.
        const auto count = static_cast<uint32_t>(std::min<uint64_t>(rdp.carryMissing, bytes));
        std::memcpy(rdp.carryBuffer + rdp.carryHeld, first, count);
        first += count / sizeof(DisplayList);
        if (count < rdp.carryMissing) {
            rdp.carryHeld += count;
            rdp.carryMissing -= count;
            return state->endProfiling();
        }
        DisplayList* carried = reinterpret_cast<DisplayList*>(rdp.carryBuffer);
        if (const GBIFunction handler = gbi.map[(carried->w0 >> 24) & 0x3F]; handler != nullptr) {
            handler(state, &carried);
        }
        // Cleared after the handler, which reads the command from the carry buffer.
        rdp.carryHeld = 0;
        rdp.carryMissing = 0;
    }

    uint64_t commands = 0;
    while (first < last) {
        if (++commands > commandLimit) {
            break;
        }
        const uint8_t op = static_cast<uint8_t>((first->w0 >> 24) & 0x3F);
        if (extendedOpcode != 0 && op == extendedOpcode) {
            DisplayList* cursor = first;
            extendedFunction(state, &cursor);
            if (cursor == nullptr) {
                break;
            }
            first = cursor + 1;
            continue;
        }
        const uint32_t words = rdp.commandWordCounts[op];
        // The list ends inside a command. One of four words with a single word present holds 8
        // bytes and misses 24, which the next raw list supplies.
        if (static_cast<uint64_t>(last - first) < words) {
            const auto held = static_cast<uint32_t>((last - first) * sizeof(DisplayList));
            std::memcpy(rdp.carryBuffer, first, held);
            rdp.carryHeld = held;
            rdp.carryMissing = 8 * words - held;
            break;
        }
        if (const GBIFunction handler = gbi.map[op]; handler != nullptr) {
            // The handler gets a copy of the cursor because the advance comes from the word count
            // table and not from where the handler leaves it.
            DisplayList* copy = first;
            handler(state, &copy);
        }
        if (closeStoppedWorkload()) {
            break;
        }
        first += words;
    }
    if (commands > commandLimit) {
        reportCommandLimit();
    }
    return state->endProfiling();
}

// Returns true when a handler asked for the lists to stop, which makes both loops leave. The flag
// is cleared here so that it does not end the next run as well.
bool Interpreter::closeStoppedWorkload() {
    if (!state->listsStopped) {
        return false;
    }
    // The workload holds what was drawn so far; closing it lets the next task start afresh.
    state->fullSync();
    state->listsStopped = false;
    state->displayListStack.clear();
    return true;
}

void Interpreter::reportCommandLimit() {
    // The message is printed once per interpreter, so a game that hits the limit on each frame
    // does not fill the log.
    if (!commandLimitReported) {
        commandLimitReported = true;
        std::fprintf(stderr,
                     "Display list stopped after %llu commands: a list that runs longer is taken to loop on itself, "
                     "and the rest of it is skipped.\n",
                     static_cast<unsigned long long>(commandLimit));
    }
}

} // namespace Prism
