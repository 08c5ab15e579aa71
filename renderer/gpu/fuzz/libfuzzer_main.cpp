// libFuzzer entry of the SPIR-V optimizer fuzz target. The optimizer's failure lines go to
// standard error; a run that should not show them passes -close_fd_mask=2, which keeps
// libFuzzer's and the sanitizers' reports.
#include "spirv_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prism_spirv_fuzz::runInput(data, size);
    return 0;
}
