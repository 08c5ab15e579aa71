// The unwind of a Windows x86-64 stack from a context, shared by the fault reporter and the
// stack sampler.
#include "windows_unwind.h"

namespace platform::detail {

int unwind_stack(CONTEXT context, std::uintptr_t* frames, int max) {
    int written = 0;
    while (written < max && context.Rip != 0 && context.Rsp != 0) {
        frames[written++] = static_cast<std::uintptr_t>(context.Rip);
        DWORD64 image_base = 0;
        PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (function == nullptr) {
            context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
            context.Rsp += 8;
            continue;
        }
        void* handler_data = nullptr;
        DWORD64 establisher_frame = 0;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data,
                         &establisher_frame, nullptr);
    }
    return written;
}

} // namespace platform::detail
