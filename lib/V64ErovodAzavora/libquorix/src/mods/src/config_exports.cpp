// The configuration, version, dependency, save and path exports to mods.
#include "quorix/mods/config_exports.h"

#include "guestos/guest_memory.h"
#include "quorix/exports.h"
#include "quorix/mods/facades.h"
#include "quorix/mods/heap.h"
#include "quorix/mods/mod_hooks.h"
#include "quorix/paths.h"
#include "quorix/saves.h"

#include "n64quorix/live_generator.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <system_error>
#include <variant>

namespace quorix {
namespace {

// Serves the calls by which mods read their config values, version, dependency state and paths.
// Arguments come from guest registers r4 to r6 and results go back in r2, in f0 for a double, or
// through guest pointers for the version. Strings and paths are copied into mod heap blocks, which
// the mod can give back through quorix_free_config_string. What depends on the calling mod is
// looked up by its mod index through the facades, and register_mod_runtime_exports ties these
// exports to the heap and hook ones.
std::string read_string_arg(const std::uint8_t* rdram, std::int64_t address) {
    return guestos::read_guest_string(rdram, address, max_export_string_bytes);
}

// The value comes back by value, so the get_if pointers the callers take point into their own
// local copy and last as long as it does.
config::ConfigValueVariant option_value(const std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    return mods::get_mod_config_value(mod_index, read_string_arg(rdram, ctx->r4));
}

// `path` made absolute, as UTF-8, in a heap block; 0 when it cannot be made absolute.
std::int64_t copy_path_to_mod_heap(std::uint8_t* rdram, const std::filesystem::path& path) {
    std::error_code ec;
    // This overload reports failure through ec instead of throwing a filesystem_error into the
    // mod's call.
    const std::filesystem::path full = std::filesystem::absolute(path, ec);
    if (ec) {
        std::fprintf(stderr, "[quorix] a path for a mod cannot be made absolute: %s\n", ec.message().c_str());
        return 0;
    }
    // u8string yields char8_t elements, so the bytes are copied one for one into a std::string;
    // nothing is re-encoded.
    const std::u8string text = full.u8string();
    return copy_string_to_mod_heap(rdram, std::string(text.begin(), text.end()));
}

// Stores a 32-bit word at a guest address the mod gave, when it is an aligned word of RDRAM.
void store_guest_word(std::uint8_t* rdram, std::int64_t address, std::uint32_t value) {
    // A misaligned or out-of-range address is skipped silently. The remainder of a sign-extended
    // address can be negative, as -2 for 0x80001002, which also counts as misaligned.
    if (address % 4 == 0 && guestos::guest_range_ok(address, 4)) {
        guestos::store_u32(rdram, address, value);
    }
}

} // namespace

// The result is a guest address of a NUL-terminated copy that the mod owns, or 0 when the text is
// too long or the heap has no block for it.
std::int64_t copy_string_to_mod_heap(std::uint8_t* rdram, const std::string& text) {
    if (text.size() > 0xFFFFFFF0u) {
        return 0;
    }
    // Rounding down to 16 and adding 16 leaves room for the closing NUL at any length: 0 and 15
    // bytes take 16, while 16 bytes take 32.
    const auto bytes = static_cast<std::uint32_t>((text.size() & ~std::size_t{15}) + 16);
    void* block = mod_heap_alloc(rdram, bytes);
    if (block == nullptr) {
        return 0;
    }
    const std::int64_t address = guest_address_of(rdram, block);
    // The loop goes by size, so a NUL inside the text is copied too; a guest reading a C string
    // stops there.
    for (std::size_t i = 0; i < text.size(); ++i) {
        guestos::store_u8(rdram, address + static_cast<std::int64_t>(i), static_cast<std::uint8_t>(text[i]));
    }
    guestos::store_u8(rdram, address + static_cast<std::int64_t>(text.size()), 0);
    return address;
}

// Truncates toward zero and clamps: 2.9 gives 2, -2.9 gives -2, 1e10 gives 2147483647 and NaN
// gives 0. The tests must precede the cast, because converting an out-of-range double to an
// integer is undefined in C++.
std::int32_t config_number_to_s32(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double t = std::trunc(value);
    if (t <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    if (t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(t);
}

// Exports that answer for the calling mod are registered with its mod index; the others need only
// the guest registers.
void register_config_exports() {
    register_base_export_with_mod_index("quorix_get_config_u32", &quorix_get_config_u32);
    register_base_export_with_mod_index("quorix_get_config_double", &quorix_get_config_double);
    register_base_export_with_mod_index("quorix_get_config_string", &quorix_get_config_string);
    register_base_export("quorix_free_config_string", &quorix_free_config_string);
    register_base_export_with_mod_index("quorix_get_mod_version", &quorix_get_mod_version);
    register_base_export_with_mod_index("quorix_change_save_file", &quorix_change_save_file);
    register_base_export("quorix_get_save_file_path", &quorix_get_save_file_path);
    register_base_export("quorix_get_mod_folder_path", &quorix_get_mod_folder_path);
    register_base_export_with_mod_index("quorix_get_mod_file_path", &quorix_get_mod_file_path);
    register_base_export_with_mod_index("quorix_is_dependency_met", &quorix_is_dependency_met);
}

} // namespace quorix

namespace quorix::mods {

void register_mod_runtime_exports() {
    N64Quorix::init_live_generator();
    register_heap_exports();
    register_config_exports();
    register_hook_exports();
}

} // namespace quorix::mods

// Any numeric or boolean option can be read this way; a value of another type, such as a string,
// gives 0.
void quorix_get_config_u32(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const quorix::config::ConfigValueVariant value = quorix::option_value(rdram, ctx, mod_index);
    std::int64_t result = 0;
    if (const auto* u = std::get_if<std::uint32_t>(&value)) {
        // A 32-bit value sits sign-extended in a 64-bit MIPS register, so 0xFFFFFFFF becomes
        // 0xFFFFFFFFFFFFFFFF.
        result = sign_extend32(*u);
    } else if (const auto* d = std::get_if<double>(&value)) {
        result = quorix::config_number_to_s32(*d);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        result = *b ? 1 : 0;
    }
    ctx->r2 = result;
}

void quorix_get_config_double(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const quorix::config::ConfigValueVariant value = quorix::option_value(rdram, ctx, mod_index);
    double result = 0.0;
    if (const auto* u = std::get_if<std::uint32_t>(&value)) {
        // Converted as unsigned, so 0xFFFFFFFF reads as 4294967295.0 here and not as -1.
        result = static_cast<double>(*u);
    } else if (const auto* d = std::get_if<double>(&value)) {
        result = *d;
    } else if (const auto* b = std::get_if<bool>(&value)) {
        result = *b ? 1.0 : 0.0;
    }
    ctx->f0.d = result;
}

// Returns 0 for an option that is not a string as well as for a failed allocation. An empty string
// still gets a block holding just the NUL, so it is not 0.
void quorix_get_config_string(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const quorix::config::ConfigValueVariant value = quorix::option_value(rdram, ctx, mod_index);
    const auto* s = std::get_if<std::string>(&value);
    ctx->r2 = s != nullptr ? quorix::copy_string_to_mod_heap(rdram, *s) : 0;
}

// Config strings are ordinary mod heap blocks, and quorix_free reads the address from the same r4,
// so the context is passed on untouched.
void quorix_free_config_string(std::uint8_t* rdram, GuestContext* ctx) {
    quorix_free(rdram, ctx);
}

void quorix_get_mod_version(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const quorix::Version version = quorix::mods::get_mod_version(mod_index);
    // Only the low 32 bits of the register count; they are sign-extended again to form the guest
    // address. Each of the three pointers is checked by itself, so a bad one does not keep the
    // other parts from being written.
    quorix::store_guest_word(rdram, sign_extend32(static_cast<std::uint32_t>(ctx->r4)),
                             static_cast<std::uint32_t>(version.major));
    quorix::store_guest_word(rdram, sign_extend32(static_cast<std::uint32_t>(ctx->r5)),
                             static_cast<std::uint32_t>(version.minor));
    quorix::store_guest_word(rdram, sign_extend32(static_cast<std::uint32_t>(ctx->r6)),
                             static_cast<std::uint32_t>(version.patch));
}

void quorix_get_save_file_path(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r2 = quorix::copy_path_to_mod_heap(rdram, quorix::get_save_file_path());
}

void quorix_get_mod_folder_path(std::uint8_t* rdram, GuestContext* ctx) {
    ctx->r2 = quorix::copy_path_to_mod_heap(rdram, quorix::get_mods_folder_path());
}

void quorix_get_mod_file_path(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const std::filesystem::path path = quorix::mods::get_mod_file_path(mod_index);
    // The facade gives an empty path for an index that is not open, and the mod then gets 0.
    ctx->r2 = path.empty() ? 0 : quorix::copy_path_to_mod_heap(rdram, path);
}

void quorix_is_dependency_met(std::uint8_t* rdram, GuestContext* ctx, std::size_t mod_index) {
    const std::string id = quorix::read_string_arg(rdram, ctx->r4);
    // The mod receives the number of the DependencyStatus value, not a plain yes or no, so
    // renumbering that enum changes what mods see.
    ctx->r2 = static_cast<std::int64_t>(quorix::mods::get_dependency_status(mod_index, id));
}
