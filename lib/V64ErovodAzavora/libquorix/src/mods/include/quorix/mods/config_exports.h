// The functions exported to mods for their settings, version, dependencies, save file and
// paths, and the registration of every function the mod system exports by name.
//
// Arguments come in a0-a2 of the caller's context; results go to v0 (sign-extended) or f0.
// Guest strings are read byte by byte (address xor 3) with a length limit; strings handed to
// the mod are copies in mod heap blocks of (length & ~15) + 16 bytes, which the mod releases
// with "quorix_free_config_string" or "quorix_free". When the heap cannot supply a block the
// mod receives address 0. Game threads, one at a time; the lookups take the mod-context mutex.
#pragma once

#include "guestos/guest_context.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorix {

// Longest guest string an export reads (option ids, dependency ids), in bytes.
inline constexpr std::size_t max_export_string_bytes = 4096;

// Copies `text` into a fresh mod heap block as a NUL-terminated guest string; its guest address
// (sign-extended), or 0 when the heap has no block for it.
std::int64_t copy_string_to_mod_heap(std::uint8_t* rdram, const std::string& text);

// The integer "quorix_get_config_u32" gives for a Number: truncated toward zero, saturated to
// the signed 32-bit range, NaN as 0.
std::int32_t config_number_to_s32(double value);

// Registers the ten configuration, version, save and path exports, in this order:
// "quorix_get_config_u32", "quorix_get_config_double", "quorix_get_config_string",
// "quorix_free_config_string", "quorix_get_mod_version", "quorix_change_save_file",
// "quorix_get_save_file_path", "quorix_get_mod_folder_path", "quorix_get_mod_file_path",
// "quorix_is_dependency_met".
void register_config_exports();

} // namespace quorix

namespace quorix::mods {

// Readies the live translator and registers the heap, configuration and hook exports; the
// runtime start's register_exports.
void register_mod_runtime_exports();

} // namespace quorix::mods

// The exports themselves (with mod index: the caller's index bound by linking).
void quorix_get_config_u32(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
void quorix_get_config_double(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
void quorix_get_config_string(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
void quorix_free_config_string(std::uint8_t* rdram, GuestContext* ctx);
void quorix_get_mod_version(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
void quorix_get_save_file_path(std::uint8_t* rdram, GuestContext* ctx);
void quorix_get_mod_folder_path(std::uint8_t* rdram, GuestContext* ctx);
void quorix_get_mod_file_path(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
void quorix_is_dependency_met(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index);
