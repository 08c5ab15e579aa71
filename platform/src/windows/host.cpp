// Host facts on Windows.
#include "platform/host.h"

#include <windows.h>

namespace platform {

bool running_under_wine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

} // namespace platform
