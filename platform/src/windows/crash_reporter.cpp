// The terminate handler and the fault reporter on Windows. Processor faults arrive as structured
// exceptions; the last chance to see one is the unhandled-exception filter, which reports it with
// its own exception code and the stack unwound from the faulting instruction, then ends the
// process with that code (no debugger or error box is started). The fault may strike inside the
// allocator or with the stack used up: the report is built in place, the modules were listed at
// installation, and the stack is unwound from the fault's context through the unwind tables.
#include "platform/crash_reporter.h"

#include "platform/thread.h"

#include "../common/report_line.h"
#include "../common/terminate_report.h"
#include "../common/windows_unwind.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <io.h>
#include <psapi.h>
#include <string>

namespace platform {
namespace {

using detail::report_module_name_limit;
using detail::ReportLine;

constexpr int report_max_frames = 64;

// The file name after the last separator of a UTF-16 path, as UTF-8 cut to `size` - 1 bytes.
void report_module_name(const wchar_t* path, char* out, std::size_t size) {
    const wchar_t* base = path;
    for (const wchar_t* p = path; *p != L'\0'; ++p) {
        if (*p == L'/' || *p == L'\\') {
            base = p + 1;
        }
    }
    const int n = WideCharToMultiByte(CP_UTF8, 0, base, -1, out, static_cast<int>(size), nullptr, nullptr);
    if (n <= 0) {
        out[0] = '\0';
    }
    out[size - 1] = '\0';
}

// The modules loaded when the reporters were installed: the fault reporter may not ask the loader,
// whose lock the faulting thread may hold.
struct ReportModule {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char name[report_module_name_limit + 1] = {};
};
constexpr int report_max_modules = 256;
ReportModule report_modules[report_max_modules];
int report_module_count = 0;

void note_report_modules() {
    HMODULE handles[report_max_modules];
    DWORD needed = 0;
    if (K32EnumProcessModules(GetCurrentProcess(), handles, sizeof(handles), &needed) == 0) {
        return;
    }
    const int count = static_cast<int>(std::min<DWORD>(needed / sizeof(HMODULE), report_max_modules));
    report_module_count = 0;
    for (int i = 0; i < count; ++i) {
        MODULEINFO info{};
        if (K32GetModuleInformation(GetCurrentProcess(), handles[i], &info, sizeof(info)) == 0) {
            continue;
        }
        ReportModule& m = report_modules[report_module_count];
        m.start = reinterpret_cast<std::uintptr_t>(info.lpBaseOfDll);
        m.end = m.start + info.SizeOfImage;
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(handles[i], path, MAX_PATH);
        path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
        report_module_name(path, m.name, sizeof(m.name));
        ++report_module_count;
    }
}

const ReportModule* report_module_of(std::uintptr_t address) {
    for (int i = 0; i < report_module_count; ++i) {
        if (address >= report_modules[i].start && address < report_modules[i].end) {
            return &report_modules[i];
        }
    }
    return nullptr;
}

// Writes the line to the handle behind standard error and clears it.
void write_out(ReportLine& line) {
    HANDLE out = reinterpret_cast<HANDLE>(_get_osfhandle(2));
    if (out == INVALID_HANDLE_VALUE || out == nullptr) {
        out = GetStdHandle(STD_ERROR_HANDLE);
    }
    std::size_t done = 0;
    while (done < line.size()) {
        DWORD n = 0;
        if (WriteFile(out, line.data() + done, static_cast<DWORD>(line.size() - done), &n, nullptr) == 0 || n == 0) {
            break;
        }
        done += n;
    }
    line.clear();
}

void report_fault_frame(int index, std::uintptr_t address) {
    const ReportModule* module = report_module_of(address);
    ReportLine line;
    line.text("  #").number(static_cast<unsigned>(index), 2).text("  ");
    line.padded(module != nullptr ? module->name : "?", 20).text("  +0x");
    line.hex(address - (module != nullptr ? module->start : 0)).text("  (0x").hex(address).text(")\n");
    write_out(line);
}

LONG WINAPI report_unhandled_exception(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    const unsigned long code = record->ExceptionCode;
    ReportLine line;
    line.text("\n==== [jtn] unhandled exception 0x").hex(code, 8).text(" at ").pointer(record->ExceptionAddress);
    line.text(" ====\n");
    write_out(line);
    // The name as the host keeps it; reading it may allocate, which the report otherwise avoids.
    const std::string name = current_thread_name();
    line.text("[jtn]   thread \"").text(name.c_str()).text("\" (id ");
    line.number(GetCurrentThreadId()).text(")\n");
    write_out(line);
    if (code == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        // The first parameter is 1 for a write, 0 for a read and 8 for running code.
        line.text("[jtn]   access ").text(record->ExceptionInformation[0] == 1 ? "WRITE" : "READ");
        line.text(" address 0x").hex(record->ExceptionInformation[1]).text("\n");
        write_out(line);
    }
    std::uintptr_t frames[report_max_frames];
    const int count = detail::unwind_stack(*pointers->ContextRecord, frames, report_max_frames);
    for (int i = 0; i < count; ++i) {
        report_fault_frame(i, frames[i]);
    }
    line.text("==== [jtn] end backtrace ====\n");
    write_out(line);
    // Ends as the fault would have, with its code as the status, and without a debugger's or the
    // system's error box, which would hold a process that nobody watches.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void print_stack_frame(int index, std::uintptr_t address) {
    // No symbols without the debug help library: the module and the offset into it.
    HMODULE module = nullptr;
    char name[report_module_name_limit + 1] = "?";
    std::uintptr_t base = 0;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCWSTR>(address), &module) != 0) {
        wchar_t path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
        path[length < MAX_PATH ? length : MAX_PATH - 1] = L'\0';
        report_module_name(path, name, sizeof(name));
        base = reinterpret_cast<std::uintptr_t>(module);
    }
    std::fprintf(stderr, "  #%2d  %-20s  +0x%llX  (0x%llX)\n", index, name,
                 static_cast<unsigned long long>(address - base), static_cast<unsigned long long>(address));
}

void install_crash_reporter() {
    std::set_terminate(detail::report_terminate);
    // Room to report a fault from a blown stack.
    install_thread_signal_stack();
    note_report_modules();
    // No system error box for a fault the filter does not end (it ends every one).
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(&report_unhandled_exception);
}

} // namespace platform
