// libFuzzer entry of the display-list fuzz target.
#include "display_list_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prism_fuzz::runDisplayListInput(data, size);
    return 0;
}
