// libFuzzer entry of the preset fuzz target.
#include "preset_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prism_fuzz::runPresetInput(data, size);
    return 0;
}
