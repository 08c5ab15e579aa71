// Windows thread naming, identity, priority and stack reserve for fault reports. The process's
// threads are listed from a Tool Help snapshot.
#include "platform/thread.h"

#include "platform/wide_text.h"

#include <windows.h>

#include <tlhelp32.h>

namespace platform {
namespace {

using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);

// The description calls exist from Windows 10 1607 on; older systems keep no thread names.
template <typename F> F kernelFunction(const char* name) {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(kernel, name))) : nullptr;
}

// Room for the fault reporter on a thread whose stack overflowed.
constexpr ULONG fault_stack_bytes = 64 * 1024;

thread_local bool fault_stack_reserved = false;

} // namespace

bool install_thread_signal_stack() {
    if (fault_stack_reserved) {
        return true;
    }
    ULONG bytes = fault_stack_bytes;
    fault_stack_reserved = SetThreadStackGuarantee(&bytes) != 0;
    return fault_stack_reserved;
}

bool set_current_thread_name(std::string_view name) {
    static const auto set = kernelFunction<SetDescription>("SetThreadDescription");
    if (set == nullptr) {
        return false;
    }
    try {
        const std::wstring wide = utf8_to_wide(truncate_thread_name(name));
        return SUCCEEDED(set(GetCurrentThread(), wide.c_str()));
    } catch (const std::exception&) {
        return false;
    }
}

std::string current_thread_name() {
    static const auto get = kernelFunction<GetDescription>("GetThreadDescription");
    PWSTR wide = nullptr;
    if (get == nullptr || FAILED(get(GetCurrentThread(), &wide)) || wide == nullptr) {
        return {};
    }
    std::string out;
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes > 1) {
        out.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, out.data(), bytes, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes - 1));
    }
    LocalFree(wide);
    return out;
}

std::uint32_t current_thread_id() {
    return static_cast<std::uint32_t>(GetCurrentThreadId());
}

// The host gives a process no record of the call another of its threads waits in.
std::optional<BlockedFileCall> blocked_file_call(std::uint32_t) {
    return std::nullopt;
}

std::vector<std::uint32_t> process_thread_ids() {
    std::vector<std::uint32_t> ids;
    // The snapshot holds every thread of the system; only this process's are kept.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return ids;
    }
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID == process) {
            ids.push_back(static_cast<std::uint32_t>(entry.th32ThreadID));
        }
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(snapshot);
    return ids;
}

bool set_current_thread_priority(int level) {
    static constexpr int priority_for_level[] = {
        THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,  THREAD_PRIORITY_NORMAL,
        THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST, THREAD_PRIORITY_TIME_CRITICAL,
    };
    const int clamped = level < -3 ? -3 : (level > 3 ? 3 : level);
    return SetThreadPriority(GetCurrentThread(), priority_for_level[clamped + 3]) != 0;
}

} // namespace platform
