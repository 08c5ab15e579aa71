// The fixed texts of the mod system's result codes.
#include "quorix/mods/errors.h"

#include <array>
#include <cstdio>
#include <string_view>

namespace quorix::mods {

namespace {

// Turns the mod system's result codes into fixed texts by using the code's number as an index into
// one of three tables. The position of an entry is therefore its meaning, and the tables must keep
// the order of their enums. A number outside its table yields a fallback text that ends in the
// number. Beside the tables, validate_api_version maps a mod's API version to a code, and
// function_place_text formats where a function lies.
constexpr std::array<std::string_view, 21> kOpenTexts{
    "Good",
    "Mod does not exist",
    "Mod is not a file or folder",
    "Error reading mod file(s)",
    "Mod is an invalid zip file",
    "Mod is missing a mod.json",
    "Failed to parse mod's mod.json",
    "Mod's mod.json has an invalid schema",
    "Incorrect type for field in mod.json",
    "Missing required field in config schema in mod.json",
    "Incorrect type for field in config schema in mod.json",
    "Invalid default for option in config schema in mod.json",
    "Invalid version string in mod.json",
    "Invalid minimum quorix version string in mod.json",
    "Invalid dependency string in mod.json",
    "Missing required field in mod.json",
    "Duplicate mod found",
    "Mod is for a different game",
    "Invalid disable option dependency in mod.json",
    "Invalid hidden option dependency in mod.json",
    "Duplicate enum strings found in mod.json (enum strings are case insensitive)",
};

// The declared size is also the bound that text_or checks. Too many entries fail to compile, but
// too few leave empty texts at the end without any error.
constexpr std::array<std::string_view, 8> kLoadTexts{
    "Good",
    "Invalid game",
    "Mod requires a newer version of this project",
    "Missing dependency",
    "Wrong dependency version",
    "Failed to load mod code",
    "ROM patch mod conflict",
    "Invalid ROM patch",
};

constexpr std::array<std::string_view, 24> kCodeTexts{
    "Good",
    "Code mod loading internal error",
    "Mod has a symbol file but no binary file",
    "Mod has a binary file but no symbol file",
    "Failed to parse mod symbol file",
    "Dependency is present in mod symbols but not in the manifest",
    "Failed to load offline mod library",
    "Failed to load mod library",
    "Failed to find native export",
    "Failed to quorixile mod",
    "Reference symbol does not exist",
    "Imported function not found",
    "Event for callback not found",
    "Function to be replaced does not exist",
    "Function hooks are currently unavailable in this project",
    "Function to be hooked does not exist",
    "Function is not hookable",
    "Failed to find replacement function",
    "Attempted to replace a function that's been patched by the base quorix",
    "Conflicts with other mod",
    "Duplicate exports in mod",
    "Offline quorixiled mod has a function hooked by another mod",
    "Mod DLL does not specify an API version",
    "Mod DLL has an unsupported API version",
};

template <std::size_t N>
std::string text_or(const std::array<std::string_view, N>& texts, std::int32_t value, std::string_view fallback) {
    // The cast to unsigned lets one comparison reject both ends: -1 becomes 4294967295, which is
    // past any table here.
    if (static_cast<std::uint32_t>(value) < N) {
        return std::string(texts[static_cast<std::uint32_t>(value)]);
    }
    // The number is appended in its signed form, so -1 shows as -1.
    return std::string(fallback) + std::to_string(value);
}

} // namespace

std::string mod_open_error_text(ModOpenError error) {
    // The fallback needs its own trailing space, since the number follows directly: code 21 reads
    // "Unknown mod opening error: 21".
    return text_or(kOpenTexts, static_cast<std::int32_t>(error), "Unknown mod opening error: ");
}

std::string mod_load_error_text(ModLoadError error) {
    return text_or(kLoadTexts, static_cast<std::int32_t>(error), "Unknown mod loading error ");
}

std::string code_mod_load_error_text(CodeModLoadError error) {
    return text_or(kCodeTexts, static_cast<std::int32_t>(error), "Unknown code mod loading error: ");
}

// Version 1 is the one accepted and -1 stands for no version given. error_param is written only
// for an unsupported version and otherwise keeps what the caller had in it.
CodeModLoadError validate_api_version(std::int32_t api_version, std::string& error_param) {
    if (api_version == 1) {
        return CodeModLoadError::Good;
    }
    if (api_version == -1) {
        return CodeModLoadError::ApiVersionMissing;
    }
    // Printed as unsigned, so 2 gives "2" and -2 gives "4294967294".
    error_param = std::to_string(static_cast<std::uint32_t>(api_version));
    return CodeModLoadError::ApiVersionUnsupported;
}

std::string function_place_text(std::uint32_t section_rom, std::uint32_t vram) {
    // The longest text is 36 characters plus the NUL, so nothing is cut off. The section has no
    // leading zeros while the function has eight digits, as in "section: 0x1000 func: 0x80001234".
    char text[48];
    std::snprintf(text, sizeof(text), "section: 0x%x func: 0x%08x", static_cast<unsigned>(section_rom),
                  static_cast<unsigned>(vram));
    return text;
}

} // namespace quorix::mods
