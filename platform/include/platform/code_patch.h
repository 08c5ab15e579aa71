// Rewriting the first bytes of native code in place: the absolute jump that redirects a native
// function, and the write that puts it (or the saved original bytes) there. x86-64 only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

// Bytes saved before a redirection and written back to undo it; the jump takes the first 12.
inline constexpr std::size_t code_patch_bytes = 16;
inline constexpr std::size_t absolute_jump_bytes = 12;

// The absolute jump to `target`: mov rax, imm64; jmp rax (48 B8 <8 bytes little-endian> FF E0).
std::array<std::uint8_t, absolute_jump_bytes> absolute_jump(const void* target);

// Copies `length` bytes over native code at `code`. Every page the range touches (both, when it
// straddles a page boundary) is writable only during the copy and readable and executable before
// and after it. Returns false, writing nothing, when the protection cannot be changed. No thread
// may run the code meanwhile.
bool write_code(void* code, const void* bytes, std::size_t length);

} // namespace platform
