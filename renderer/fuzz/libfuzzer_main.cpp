// libFuzzer entry of the display-list fuzz target.
#include "display_list_harness.h"

// The harness's RDRAM and microcode database are made on first use and kept: made here, before
// any input, so that an input's run frees all it allocates and libFuzzer has no cause to run it
// a second time to look for a leak.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint8_t empty[4] = {};
    prism_fuzz::runDisplayListInput(empty, sizeof(empty));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prism_fuzz::runDisplayListInput(data, size);
    return 0;
}
