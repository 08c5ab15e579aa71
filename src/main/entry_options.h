// The entry function's reading of its command line and of the environment switches it acts on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

// The decimal number at the start of `value` (as strtol reads it), or none for a null or empty
// text, one that starts with no number, or one beyond long's range.
std::optional<long> decimal_option(const char* value);

// True when an argument (after argv[0]) is exactly "--show-console".
bool has_show_console(int argc, char** argv);

// The ROM that JTN_AUTOBOOT names: none when the variable is unset; "tvn2.z64" for an empty value
// or "1"; else the value itself.
std::optional<std::filesystem::path> autoboot_rom(const char* value);

// Seconds before the RenderDoc capture (JTN_RDC_T): the decimal value, or 8 when it is absent,
// not a number or below 1.
int renderdoc_delay_seconds(const char* value);

// Seconds before the stack sample (JTN_SAMPLE): the decimal value, or 4 when it is below 2.
int sample_delay_seconds(const char* value);

// The watched guest word of JTN2K_WRITEWATCH (hexadecimal, an optional 0x prefix); none when
// the text is not a number.
std::optional<std::uint32_t> write_watch_target(const char* value);

// Backtraced hits of the write watch (JTN2K_WW_BT): the decimal value, 12 when absent.
int write_watch_backtrace_limit(const char* value);
