// The texture-pack database: JSON form, hash index, filters and resolution against a pack.
#include "prism/textures/replacement_database.h"

#include "prism/textures/file_system.h"

#include "platform/json_reading.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace Prism {
namespace {

// Reads and writes a texture-pack database as JSON and matches its entries to the files of a pack.
// Parsing fills the texture list and then builds the index from hash to list position, which
// lookups and additions share. Resolution first lists the pack's images by the key in their names,
// then finds a file for each texture, by its own path or by that key, and records it under its
// hash. Filters and defaults settle any operation or shift left on auto, and can be applied again
// later without searching the pack.
constexpr const char* autoPathTexts[] = {"prism", "rice"};
constexpr const char* operationTexts[] = {"preload", "stream", "stall", "auto"};
constexpr const char* shiftTexts[] = {"none", "half", "auto"};

// The enumerator's number is the index into the texts, so the array order must match the enum. A
// value past the end is written as the first text.
template <typename Enum, size_t N> void enumToJson(nlohmann::json& j, Enum value, const char* const (&texts)[N]) {
    const auto index = static_cast<uint32_t>(value);
    j = texts[index < N ? index : 0];
}

// Text matching is exact, including case. An unknown text or a value that is not a string becomes
// enumerator 0.
template <typename Enum, size_t N> Enum enumFromJson(const nlohmann::json& j, const char* const (&texts)[N]) {
    if (j.is_string()) {
        const auto& text = j.get_ref<const std::string&>();
        for (size_t i = 0; i < N; i++) {
            if (text == texts[i]) {
                return static_cast<Enum>(i);
            }
        }
    }
    return static_cast<Enum>(0);
}

// The fallback covers only an absent key. A key that is present with an unknown text goes through
// enumFromJson and becomes enumerator 0 instead.
template <typename Enum> Enum enumValue(const nlohmann::json& j, const char* key, Enum fallback) {
    const auto found = j.find(key);
    return found == j.end() ? fallback : found->template get<Enum>();
}

void replaceBackslashes(std::string& text) {
    std::replace(text.begin(), text.end(), '\\', '/');
}

// Changes only A to Z, so the result does not depend on the locale and the bytes of UTF-8
// characters stay intact.
std::string toLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The extension of the last path component, as file-system paths define it: from its last dot,
// none when that dot is the component's first character.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.find_last_of('.');
    // "tex.v2/wood" has its last dot in the folder part and ".png" starts with it, so neither has
    // an extension.
    if (dot == std::string::npos || dot < nameStart || dot == nameStart) {
        return {};
    }
    const std::string name = path.substr(nameStart);
    // The last dot of ".." is its second character, so it passes the test above and needs its own
    // case.
    if (name == "..") {
        return {};
    }
    return path.substr(dot);
}

} // namespace

// Matches the whole text, with ? for one character and * for any run, slashes included. Only the
// latest star is remembered, so no recursion is needed. For "ab/c.png" against "*.png", the star
// first takes nothing, then grows one character at a time until the dot at index 4 matches.
bool matchWildcard(const std::string& text, const std::string& wildcard) {
    size_t t = 0;
    size_t w = 0;
    bool starSeen = false;
    size_t ws = 0;
    size_t ts = 0;
    while (t < text.size()) {
        if (w < wildcard.size() && (wildcard[w] == '?' || wildcard[w] == text[t])) {
            t++;
            w++;
        } else if (w < wildcard.size() && wildcard[w] == '*') {
            starSeen = true;
            ws = w;
            ts = t;
            w++;
        } else if (!starSeen) {
            return false;
        } else {
            // After a mismatch the latest star takes one more character, and matching restarts
            // just behind it in the pattern.
            ts++;
            t = ts;
            w = ws + 1;
        }
    }
    // The text is used up, so what is left of the pattern may only be stars, which match nothing.
    return std::all_of(wildcard.begin() + static_cast<std::ptrdiff_t>(std::min(w, wildcard.size())), wildcard.end(),
                       [](char c) { return c == '*'; });
}

// The key is the numeric hash, so "1F" and "1f" name the same texture. An existing entry is
// overwritten in place, which keeps its index and all others valid.
uint32_t ReplacementDatabase::addReplacement(const ReplacementTexture& texture) {
    const uint64_t hash = stringToHash(texture.hashes.prism);
    const auto found = textureIndexByHash.find(hash);
    if (found != textureIndexByHash.end()) {
        textures[found->second] = texture;
        return found->second;
    }
    const auto index = static_cast<uint32_t>(textures.size());
    textureIndexByHash[hash] = index;
    textures.push_back(texture);
    return index;
}

// Returns a copy; an unknown hash gives a default-constructed texture.
ReplacementTexture ReplacementDatabase::getReplacement(uint64_t hash) const {
    const auto found = textureIndexByHash.find(hash);
    return found == textureIndexByHash.end() ? ReplacementTexture{} : textures[found->second];
}

// Needed whenever textures is filled or reordered without addReplacement, as the stored positions
// would be stale. If two entries share a hash, the later one is indexed.
void ReplacementDatabase::buildHashMaps() {
    textureIndexByHash.clear();
    for (size_t i = 0; i < textures.size(); i++) {
        if (!textures[i].hashes.prism.empty()) {
            textureIndexByHash[stringToHash(textures[i].hashes.prism)] = static_cast<uint32_t>(i);
        }
    }
}

ReplacementOperation ReplacementDatabase::resolveOperation(const std::string& path,
                                                           ReplacementOperation operation) const {
    if (operation != ReplacementOperation::Auto) {
        return operation;
    }
    ReplacementOperation result = configuration.defaultOperation;
    for (const auto& filter : operationFilters) {
        if (matchWildcard(path, filter.wildcard)) {
            result = filter.operation;
        }
    }
    return result;
}

// Follows the same order as operations: explicit value, then last matching filter, then default.
ReplacementShift ReplacementDatabase::resolveShift(const std::string& path, ReplacementShift shift) const {
    if (shift != ReplacementShift::Auto) {
        return shift;
    }
    ReplacementShift result = configuration.defaultShift;
    for (const auto& filter : shiftFilters) {
        if (matchWildcard(path, filter.wildcard)) {
            result = filter.shift;
        }
    }
    return result;
}

// Starts from the stored database value, not the earlier result, so changed filters or defaults
// take full effect on a map that is already resolved.
void ReplacementDatabase::resolveOperations(ReplacementResolvedPathMap& map) const {
    for (auto& [hash, resolved] : map) {
        resolved.operation = resolveOperation(resolved.relativePath, resolved.databaseOperation);
    }
}

void ReplacementDatabase::resolveShifts(ReplacementResolvedPathMap& map) const {
    for (auto& [hash, resolved] : map) {
        resolved.shift = resolveShift(resolved.relativePath, resolved.databaseShift);
    }
}

// Adds this pack's files to a map that may already hold entries from others. Hashes already
// present are kept, so packs must be resolved from highest to lowest priority.
void ReplacementDatabase::resolvePaths(const FileSystem& fileSystem, uint32_t fileSystemIndex,
                                       ReplacementResolvedPathMap& map, ReplacementPathSet* preloadSet) const {
    std::unordered_map<std::string, std::string> autoPaths;
    for (auto it = fileSystem.begin(), end = fileSystem.end(); it != end; ++it) {
        const std::string& path = *it;
        const std::string extension = toLowerAscii(extensionOf(path));
        if (extension != ".dds" && extension != ".png") {
            continue;
        }
        const size_t slash = path.find_last_of("/\\");
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string key;
        if (configuration.autoPath == ReplacementAutoPath::Prism) {
            // The key ends at the first dot, not the last: "0123abcd.mip.dds" gives "0123abcd".
            const size_t dot = name.find('.');
            if (dot == std::string::npos) {
                continue;
            }
            key = name.substr(0, dot);
        } else {
            // The key lies between the first # and the last underscore:
            // "GAME#1A2B3C4D#0#2_all.png" gives "1A2B3C4D#0#2". Names without both marks in that
            // order are skipped.
            const size_t hashMark = name.find('#');
            const size_t underscore = name.find_last_of('_');
            if (hashMark == std::string::npos || underscore == std::string::npos || hashMark >= underscore) {
                continue;
            }
            key = name.substr(hashMark + 1, underscore - hashMark - 1);
        }
        std::string stored = path;
        replaceBackslashes(stored);
        // Keys are stored in lower case. Two files with the same key leave the one visited later.
        autoPaths[toLowerAscii(key)] = std::move(stored);
    }

    auto add = [&](uint64_t hash, const std::string& relativePath, ReplacementOperation operation,
                   ReplacementShift shift) {
        // The first entry for a hash wins, and a skipped one does not reach the preload set
        // either.
        if (map.contains(hash)) {
            return;
        }
        ReplacementResolvedPath resolved;
        resolved.fileSystemIndex = fileSystemIndex;
        resolved.hash = hash;
        resolved.relativePath = relativePath;
        resolved.operation = resolveOperation(relativePath, operation);
        // The unresolved value is kept beside the result so that resolveOperations can decide
        // again later.
        resolved.databaseOperation = operation;
        resolved.shift = resolveShift(relativePath, shift);
        resolved.databaseShift = shift;
        if (resolved.operation == ReplacementOperation::Preload && preloadSet != nullptr) {
            preloadSet->insert(relativePath);
        }
        map.emplace(hash, std::move(resolved));
    };

    for (const auto& texture : textures) {
        if (!texture.path.empty()) {
            std::string path = texture.path;
            replaceBackslashes(path);
            // The extension in the database is only a hint: it is removed and the known ones are
            // tried in list order, so an entry naming a .png can resolve to another format.
            path = removeKnownExtension(path);
            if (!isSafePackPath(path)) {
                continue;
            }
            for (const char* extension : ReplacementKnownExtensions) {
                std::string canonical = fileSystem.makeCanonical(path + extension);
                // Both tests are needed: a folder gives an empty name for a missing file, while a
                // zip returns the name unchanged whether or not it exists.
                if (!canonical.empty() && fileSystem.exists(canonical)) {
                    replaceBackslashes(canonical);
                    add(stringToHash(texture.hashes.prism), canonical, texture.operation, texture.shift);
                    break;
                }
            }
        } else {
            // Whichever naming scheme selects the file, the map is keyed by the prism hash.
            const std::string& key =
                configuration.autoPath == ReplacementAutoPath::Prism ? texture.hashes.prism : texture.hashes.rice;
            const auto found = autoPaths.find(key);
            if (found != autoPaths.end()) {
                add(stringToHash(texture.hashes.prism), found->second, texture.operation, texture.shift);
            }
        }
    }
}

// Reads hexadecimal, so "1f" gives 31, and ignores text after the digits. Zero means unreadable as
// well as a true zero.
uint64_t ReplacementDatabase::stringToHash(const std::string& text) {
    // strtoull sets errno on overflow but does not clear it, so an older ERANGE would be mistaken
    // for one from this call.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 16);
    if (end == text.c_str()) {
        return 0;
    }
    // strtoull accepts a sign; a hash never has one, so a negated value would be a misreading.
    const size_t first = text.find_first_not_of(" \t\n\v\f\r");
    if (first != std::string::npos && (text[first] == '-' || text[first] == '+')) {
        return 0;
    }
    // Text too large for 64 bits gives the highest value instead of a wrapped one.
    return errno == ERANGE ? UINT64_MAX : static_cast<uint64_t>(value);
}

std::string ReplacementDatabase::hashToString(uint64_t hash) {
    // Sixteen digits and the terminator. Zero padding gives a fixed width: 31 becomes
    // "000000000000001f".
    char text[17];
    std::snprintf(text, sizeof(text), "%016" PRIx64, hash);
    return text;
}

// Compares in lower case but cuts the original, so the rest of the path keeps its case. At most
// one extension is removed.
std::string ReplacementDatabase::removeKnownExtension(const std::string& path) {
    const std::string lower = toLowerAscii(path);
    for (const char* extension : ReplacementKnownExtensions) {
        const std::string ext = extension;
        if (lower.size() >= ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0) {
            return path.substr(0, path.size() - ext.size());
        }
    }
    return path;
}

// This and the following pairs are found by nlohmann::json through argument-dependent lookup, so
// they must stay in the namespace of their types.
void to_json(nlohmann::json& j, const ReplacementAutoPath& value) {
    enumToJson(j, value, autoPathTexts);
}
void from_json(const nlohmann::json& j, ReplacementAutoPath& value) {
    value = enumFromJson<ReplacementAutoPath>(j, autoPathTexts);
}
void to_json(nlohmann::json& j, const ReplacementOperation& value) {
    enumToJson(j, value, operationTexts);
}
void from_json(const nlohmann::json& j, ReplacementOperation& value) {
    value = enumFromJson<ReplacementOperation>(j, operationTexts);
}
void to_json(nlohmann::json& j, const ReplacementShift& value) {
    enumToJson(j, value, shiftTexts);
}
void from_json(const nlohmann::json& j, ReplacementShift& value) {
    value = enumFromJson<ReplacementShift>(j, shiftTexts);
}

void to_json(nlohmann::json& j, const ReplacementConfiguration& value) {
    j = nlohmann::json::object();
    j["autoPath"] = value.autoPath;
    j["defaultOperation"] = value.defaultOperation;
    j["defaultShift"] = value.defaultShift;
    // Writes the current version whatever the object holds, as the output is always in the current
    // layout.
    j["configurationVersion"] = ReplacementConfiguration::CurrentConfigurationVersion;
    j["hashVersion"] = value.hashVersion;
}

void from_json(const nlohmann::json& j, ReplacementConfiguration& value) {
    // Must be read first, because the default shift below depends on it. A file without a version
    // counts as version 1.
    value.configurationVersion = j.value("configurationVersion", uint32_t(1));
    value.autoPath = enumValue(j, "autoPath", ReplacementAutoPath::Prism);
    value.defaultOperation = enumValue(j, "defaultOperation", ReplacementOperation::Stream);
    // Files before version 3 that name no shift get none, and later ones get half, so older packs
    // keep their alignment.
    value.defaultShift =
        enumValue(j, "defaultShift", value.configurationVersion >= 3 ? ReplacementShift::Half : ReplacementShift::None);
    value.hashVersion = j.value("hashVersion", uint32_t(1));
}

void to_json(nlohmann::json& j, const ReplacementHashes& value) {
    j = nlohmann::json{{"prism", value.prism}, {"rice", value.rice}};
}

void from_json(const nlohmann::json& j, ReplacementHashes& value) {
    // The older key "prismv1" is used only when "prism" is absent; saving writes "prism" alone.
    value.prism = j.value("prism", j.value("prismv1", std::string()));
    value.rice = j.value("rice", std::string());
}

void to_json(nlohmann::json& j, const ReplacementTexture& value) {
    j = nlohmann::json{{"path", value.path}, {"hashes", value.hashes}};
    // Auto is left out because reading an absent key gives Auto again, so nothing is lost in a
    // round trip.
    if (value.operation != ReplacementOperation::Auto) {
        j["operation"] = value.operation;
    }
    if (value.shift != ReplacementShift::Auto) {
        j["shift"] = value.shift;
    }
}

void from_json(const nlohmann::json& j, ReplacementTexture& value) {
    value.path = j.value("path", std::string());
    value.hashes = j.value("hashes", ReplacementHashes{});
    value.operation = enumValue(j, "operation", ReplacementOperation::Auto);
    value.shift = enumValue(j, "shift", ReplacementShift::Auto);
}

void to_json(nlohmann::json& j, const ReplacementOperationFilter& value) {
    j = nlohmann::json{{"wildcard", value.wildcard}, {"operation", value.operation}};
}

void from_json(const nlohmann::json& j, ReplacementOperationFilter& value) {
    value.wildcard = j.value("wildcard", std::string());
    // Resolved paths use forward slashes, so a pattern with backslashes would not match them.
    replaceBackslashes(value.wildcard);
    value.operation = enumValue(j, "operation", ReplacementOperation::Stream);
}

void to_json(nlohmann::json& j, const ReplacementShiftFilter& value) {
    j = nlohmann::json{{"wildcard", value.wildcard}, {"shift", value.shift}};
}

void from_json(const nlohmann::json& j, ReplacementShiftFilter& value) {
    value.wildcard = j.value("wildcard", std::string());
    replaceBackslashes(value.wildcard);
    // A filter without a shift means half, unlike a texture, where a missing shift stays auto.
    value.shift = enumValue(j, "shift", ReplacementShift::Half);
}

void to_json(nlohmann::json& j, const ReplacementDatabase& value) {
    j = nlohmann::json::object();
    j["configuration"] = value.configuration;
    j["textures"] = value.textures;
    j["operationFilters"] = value.operationFilters;
    j["shiftFilters"] = value.shiftFilters;
    j["extraFiles"] = value.extraFiles;
}

void from_json(const nlohmann::json& j, ReplacementDatabase& value) {
    // Starts from a fresh object so that no entries or index positions from an earlier load
    // remain.
    value = ReplacementDatabase{};
    value.configuration = j.value("configuration", ReplacementConfiguration{});
    value.textures = j.value("textures", std::vector<ReplacementTexture>{});
    value.operationFilters = j.value("operationFilters", std::vector<ReplacementOperationFilter>{});
    value.shiftFilters = j.value("shiftFilters", std::vector<ReplacementShiftFilter>{});
    value.extraFiles = j.value("extraFiles", std::vector<std::string>{});
    // Must follow the reading of textures, since the index stores positions in that list.
    value.buildHashMaps();
    // Raised only after the configuration was read, when the old version has already chosen the
    // default shift. That shift is now an explicit value, so saving under the current version
    // keeps its meaning.
    value.configuration.configurationVersion = ReplacementConfiguration::CurrentConfigurationVersion;
}

// The size bounds the copy, so the bytes need no terminator. The conversion throws when a field
// has the wrong JSON type.
ReplacementDatabase parseReplacementDatabase(const uint8_t* bytes, size_t size) {
    const nlohmann::json j = platform::parse_json(std::string(reinterpret_cast<const char*>(bytes), size));
    return j.get<ReplacementDatabase>();
}

std::string writeReplacementDatabase(const ReplacementDatabase& database) {
    const nlohmann::json j = database;
    // Indents by four spaces and ends the text with a newline.
    return j.dump(4) + "\n";
}

} // namespace Prism
