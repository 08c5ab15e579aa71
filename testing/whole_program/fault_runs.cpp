// The runs under faults by name (fault_runs.h); each is written in the file of its subject.
#include "fault_runs.h"

#include "fault_steps.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace whole_program {
namespace {

struct NamedRun {
    const char* name;
    int (*run)(const FaultRunOptions&);
};
constexpr NamedRun runs[] = {
    {"window-closed", &fault::window_closed},   {"box-at-interrupt", &fault::box_at_interrupt},
    {"display-lost", &fault::display_lost},     {"launcher-box", &fault::launcher_box},
    {"dialog-fifo", &fault::dialog_fifo},       {"odd-folders", &fault::odd_folders},
    {"rom-refused", &fault::rom_refused},       {"two-instances", &fault::two_instances},
    {"large-controls", &fault::large_controls}, {"linked-files", &fault::linked_files},
    {"start-held", &fault::start_held},         {"start-refused", &fault::start_refused},
    {"no-display", &fault::no_display},         {"edited-settings", &fault::edited_settings},
    {"held-close", &fault::held_close},
};

} // namespace

bool is_fault_run(const std::string& name) {
    return std::any_of(std::begin(runs), std::end(runs), [&](const NamedRun& r) { return name == r.name; });
}

int run_fault(const std::string& name, const FaultRunOptions& options) {
    // Each step is seen at once, also when a guard ends the run.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (const NamedRun& r : runs) {
        if (name == r.name) {
            return r.run(options);
        }
    }
    return 2;
}

} // namespace whole_program
