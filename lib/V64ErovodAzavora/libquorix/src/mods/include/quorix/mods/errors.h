// Result codes of the mod system with their fixed texts: opening a mod, loading it at game start
// and loading its code. Operations pair a code with an error parameter (the offending id, key,
// value or number); callers join the two only when they show them.
#pragma once

#include <cstdint>
#include <string>

namespace quorix::mods {

enum class ModOpenError : std::int32_t {
    Good = 0,
    DoesNotExist = 1,
    NotAFileOrFolder = 2,
    FileReadError = 3,
    InvalidZipFile = 4,
    MissingManifest = 5,
    ManifestParseFailed = 6,
    InvalidManifestSchema = 7,
    IncorrectManifestFieldType = 8,
    MissingConfigSchemaField = 9,
    IncorrectConfigSchemaFieldType = 10,
    InvalidConfigSchemaDefault = 11,
    InvalidVersionString = 12,
    InvalidMinimumQuorixVersionString = 13,
    InvalidDependencyString = 14,
    MissingManifestField = 15,
    DuplicateMod = 16,
    WrongGame = 17,
    InvalidDisableOptionDependency = 18,
    InvalidHiddenOptionDependency = 19,
    DuplicateEnumStrings = 20,
};

enum class ModLoadError : std::int32_t {
    Good = 0,
    InvalidGame = 1,
    RequiresNewerVersion = 2,
    MissingDependency = 3,
    WrongDependencyVersion = 4,
    CodeLoadFailed = 5,
    RomPatchConflict = 6,
    InvalidRomPatch = 7,
};

enum class CodeModLoadError : std::int32_t {
    Good = 0,
    InternalError = 1,
    SymbolFileWithoutBinary = 2,
    BinaryWithoutSymbolFile = 3,
    SymbolFileParseFailed = 4,
    DependencyNotInManifest = 5,
    OfflineLibraryLoadFailed = 6,
    LibraryLoadFailed = 7,
    NativeExportNotFound = 8,
    QuorixileFailed = 9,
    ReferenceSymbolNotFound = 10,
    ImportNotFound = 11,
    CallbackEventNotFound = 12,
    ReplacedFunctionNotFound = 13,
    HooksUnavailable = 14,
    HookedFunctionNotFound = 15,
    FunctionNotHookable = 16,
    ReplacementFunctionNotFound = 17,
    ReplacesBasePatchedFunction = 18,
    ConflictsWithOtherMod = 19,
    DuplicateExports = 20,
    OfflineModFunctionHooked = 21,
    ApiVersionMissing = 22,
    ApiVersionUnsupported = 23,
};

// One failure of loading a mod at game start.
struct ModLoadErrorDetails {
    std::string mod_id; // for InvalidGame, the game's mod game id
    ModLoadError error = ModLoadError::Good;
    std::string error_param;
};

// The fixed text of a code; another value gives "Unknown mod opening error: " and the number.
std::string mod_open_error_text(ModOpenError error);
// The fixed text of a code; another value gives "Unknown mod loading error " and the number.
std::string mod_load_error_text(ModLoadError error);
// The fixed text of a code; another value gives "Unknown code mod loading error: " and the number.
std::string code_mod_load_error_text(CodeModLoadError error);

// Checks the API version a native mod library declares (-1 when it declares none). Only 1 is
// supported; an unsupported version is written to `error_param` as an unsigned number.
CodeModLoadError validate_api_version(std::int32_t api_version, std::string& error_param);

// The place of a game function in an error parameter: "section: 0x" and the section's ROM address
// in lower-case hexadecimal, " func: 0x" and the vram as eight lower-case hexadecimal digits.
std::string function_place_text(std::uint32_t section_rom, std::uint32_t vram);

} // namespace quorix::mods
