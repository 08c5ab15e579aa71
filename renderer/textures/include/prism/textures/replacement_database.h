// The texture-pack database "prism.json": its records, JSON reading and writing, the hash index,
// operation and shift resolution through wildcard filters, and the resolution of entries to files
// of a pack. A plain value without locks.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Prism {

class FileSystem;

inline constexpr const char* ReplacementDatabaseFilename = "prism.json";
inline constexpr const char* ReplacementLowMipCacheFilename = "prism-low-mip-cache.bin";
inline constexpr const char* ReplacementPackExtension = ".prz";
inline constexpr const char* ReplacementKnownExtensions[] = {".dds", ".png"};

enum class ReplacementAutoPath : uint32_t { Prism = 0, Rice = 1 };
enum class ReplacementOperation : uint32_t { Preload = 0, Stream = 1, Stall = 2, Auto = 3 };
enum class ReplacementShift : uint32_t { None = 0, Half = 1, Auto = 2 };

struct ReplacementConfiguration {
    static constexpr uint32_t CurrentConfigurationVersion = 3;

    ReplacementAutoPath autoPath = ReplacementAutoPath::Prism;
    ReplacementOperation defaultOperation = ReplacementOperation::Stream;
    ReplacementShift defaultShift = ReplacementShift::Half;
    uint32_t configurationVersion = CurrentConfigurationVersion;
    uint32_t hashVersion = 5;

    bool operator==(const ReplacementConfiguration&) const = default;
};

struct ReplacementHashes {
    std::string prism; // 16 lowercase hexadecimal digits, or empty
    std::string rice;

    bool operator==(const ReplacementHashes&) const = default;
};

struct ReplacementTexture {
    std::string path; // pack-relative, with or without extension; empty: found by auto path
    ReplacementHashes hashes;
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;

    bool operator==(const ReplacementTexture&) const = default;
};

struct ReplacementOperationFilter {
    std::string wildcard;
    ReplacementOperation operation = ReplacementOperation::Stream;

    bool operator==(const ReplacementOperationFilter&) const = default;
};

struct ReplacementShiftFilter {
    std::string wildcard;
    ReplacementShift shift = ReplacementShift::Half;

    bool operator==(const ReplacementShiftFilter&) const = default;
};

// Where one database entry's file lies in one pack, with its resolved operation and shift.
struct ReplacementResolvedPath {
    uint32_t fileSystemIndex = 0;
    uint64_t hash = 0;
    std::string relativePath; // "/" separators, with extension
    ReplacementOperation operation = ReplacementOperation::Auto;
    ReplacementOperation databaseOperation = ReplacementOperation::Auto;
    ReplacementShift shift = ReplacementShift::Auto;
    ReplacementShift databaseShift = ReplacementShift::Auto;

    bool operator==(const ReplacementResolvedPath&) const = default;
};

using ReplacementResolvedPathMap = std::unordered_map<uint64_t, ReplacementResolvedPath>;
using ReplacementPathSet = std::unordered_set<std::string>;

// Whole-text match with '?' (one byte) and '*' (any run); bytes compared exactly.
bool matchWildcard(const std::string& text, const std::string& wildcard);

struct ReplacementDatabase {
    ReplacementConfiguration configuration;
    std::vector<ReplacementTexture> textures;
    std::vector<ReplacementOperationFilter> operationFilters;
    std::vector<ReplacementShiftFilter> shiftFilters;
    std::vector<std::string> extraFiles;
    std::unordered_map<uint64_t, uint32_t> textureIndexByHash;

    // Adds an entry, or overwrites the one with the same prism hash; returns its index.
    uint32_t addReplacement(const ReplacementTexture& texture);
    // A copy of the entry indexed under the hash, or a default entry.
    ReplacementTexture getReplacement(uint64_t hash) const;
    void buildHashMaps();
    ReplacementOperation resolveOperation(const std::string& path, ReplacementOperation operation) const;
    ReplacementShift resolveShift(const std::string& path, ReplacementShift shift) const;
    void resolveOperations(ReplacementResolvedPathMap& map) const;
    void resolveShifts(ReplacementResolvedPathMap& map) const;
    // Fills `map` (entries already present stay) and, when given, the preload set. File-system
    // walk errors propagate as std::filesystem::filesystem_error.
    void resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex, ReplacementResolvedPathMap& map,
                      ReplacementPathSet* preloadSet) const;

    static uint64_t stringToHash(const std::string& text);
    static std::string hashToString(uint64_t hash);
    static std::string removeKnownExtension(const std::string& path);

    // Equal content; the derived index is not compared.
    bool operator==(const ReplacementDatabase& other) const {
        return configuration == other.configuration && textures == other.textures &&
               operationFilters == other.operationFilters && shiftFilters == other.shiftFilters &&
               extraFiles == other.extraFiles;
    }
};

// JSON conversions; reading throws nlohmann::json::exception on a value of the wrong type.
void to_json(nlohmann::json& j, const ReplacementAutoPath& value);
void from_json(const nlohmann::json& j, ReplacementAutoPath& value);
void to_json(nlohmann::json& j, const ReplacementOperation& value);
void from_json(const nlohmann::json& j, ReplacementOperation& value);
void to_json(nlohmann::json& j, const ReplacementShift& value);
void from_json(const nlohmann::json& j, ReplacementShift& value);
void to_json(nlohmann::json& j, const ReplacementConfiguration& value);
void from_json(const nlohmann::json& j, ReplacementConfiguration& value);
void to_json(nlohmann::json& j, const ReplacementHashes& value);
void from_json(const nlohmann::json& j, ReplacementHashes& value);
void to_json(nlohmann::json& j, const ReplacementTexture& value);
void from_json(const nlohmann::json& j, ReplacementTexture& value);
void to_json(nlohmann::json& j, const ReplacementOperationFilter& value);
void from_json(const nlohmann::json& j, ReplacementOperationFilter& value);
void to_json(nlohmann::json& j, const ReplacementShiftFilter& value);
void from_json(const nlohmann::json& j, ReplacementShiftFilter& value);
void to_json(nlohmann::json& j, const ReplacementDatabase& value);
void from_json(const nlohmann::json& j, ReplacementDatabase& value);

// Parses "prism.json" bytes (no comments) into a database; throws nlohmann::json::exception.
ReplacementDatabase parseReplacementDatabase(const uint8_t* bytes, size_t size);
// The file text: sorted keys, 4-space indentation, a final newline.
std::string writeReplacementDatabase(const ReplacementDatabase& database);

} // namespace Prism
