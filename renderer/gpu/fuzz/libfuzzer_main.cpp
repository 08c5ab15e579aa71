// libFuzzer entry of the SPIR-V optimizer fuzz target.
#include "spirv_harness.h"

#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The optimizer's failure lines would flood the run.
    std::freopen("/dev/null", "w", stderr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prism_spirv_fuzz::runInput(data, size);
    return 0;
}
