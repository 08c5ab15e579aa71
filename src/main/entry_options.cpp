/*
 * Turns the text of switches and arguments into checked values, without reading the environment
 * itself. Numbers in decimal go through one strtol wrapper, and each caller then applies its own
 * range and default. Nothing here prints or keeps state.
 */
#include "entry_options.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

std::optional<long> decimal_option(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    // strtol reports overflow only through errno and never clears it, so an older error would
    // otherwise reject a good number.
    errno = 0;
    const long n = std::strtol(value, &end, 10);
    if (errno != 0 || end == value) {
        return std::nullopt;
    }
    return n;
}

bool has_show_console(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strcmp(argv[i], "--show-console") == 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::filesystem::path> autoboot_rom(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    if (*value == '\0' || std::strcmp(value, "1") == 0) {
        return std::filesystem::path("tvn2.z64");
    }
    return std::filesystem::path(value);
}

int renderdoc_delay_seconds(const char* value) {
    const std::optional<long> n = decimal_option(value);
    // Out-of-range values fall back to 8 and are not clamped: "0" and "86401" (over a day) both
    // give 8.
    return n && *n >= 1 && *n <= 86400 ? static_cast<int>(*n) : 8;
}

int sample_delay_seconds(const char* value) {
    const std::optional<long> n = decimal_option(value);
    return n && *n >= 2 && *n <= 86400 ? static_cast<int>(*n) : 4;
}

std::optional<std::uint32_t> write_watch_target(const char* value) {
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(value, &end, 16);
    if (errno != 0 || end == value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

int write_watch_backtrace_limit(const char* value) {
    const std::optional<long> n = decimal_option(value);
    if (!n) {
        return 12;
    }
    // Clamped, unlike the delays: "-3" gives 0 and "2000000" gives 1000000, which also keeps the
    // cast within int.
    return *n < 0 ? 0 : static_cast<int>(*n > 1000000 ? 1000000 : *n);
}
