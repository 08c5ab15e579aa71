// Code patching through mprotect.
#include "platform/code_patch.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

namespace platform {
namespace {

#if defined(__x86_64__)
constexpr bool is_x86_64 = true;
#else
constexpr bool is_x86_64 = false;
#endif
static_assert(is_x86_64, "the redirection jump is x86-64 code; another processor needs its own");

constexpr int code_protection = PROT_READ | PROT_EXEC;

} // namespace

std::array<std::uint8_t, absolute_jump_bytes> absolute_jump(const void* target) {
    std::array<std::uint8_t, absolute_jump_bytes> jump{0x48, 0xB8};
    const auto address = reinterpret_cast<std::uint64_t>(target);
    std::memcpy(jump.data() + 2, &address, 8); // little-endian on x86-64
    jump[10] = 0xFF;
    jump[11] = 0xE0;
    return jump;
}

bool write_code(void* code, const void* bytes, std::size_t length) {
    if (length == 0) {
        return true;
    }
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(code) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(code) + length + page - 1) & ~(page - 1);
    void* pages = reinterpret_cast<void*>(first);
    if (mprotect(pages, end - first, code_protection | PROT_WRITE) != 0) {
        return false;
    }
    std::memcpy(code, bytes, length);
    const bool restored = mprotect(pages, end - first, code_protection) == 0;
    __builtin___clear_cache(static_cast<char*>(code), static_cast<char*>(code) + length);
    return restored;
}

} // namespace platform
