// The renderer's user folder and the names of the files it keeps there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Prism {

struct UserPaths {
    std::filesystem::path userPath;
    std::filesystem::path gamesPath;         // "games"
    std::filesystem::path configurationPath; // "prism.json"
    std::filesystem::path imguiPath;         // "prism-imgui.ini", the inspector's layout
    std::filesystem::path logPath;           // "prism.log"

    // The user folder for `appId` under the program's data root; empty when the data root
    // cannot be determined.
    static std::filesystem::path deriveDataPath(std::string_view appId);

    // Stores `path` and, when it is not empty, the four file paths inside it.
    void setup(const std::filesystem::path& path);

    bool isEmpty() const { return userPath.empty(); }

    // Makes sure the user folder exists, creating missing parents; called only before something
    // is written into it. Returns whether it exists afterwards; when it does not (a file in its
    // place, a parent that refuses it), stderr says why. Never throws.
    bool createFolder() const;
};

// One file-dialog filter: a display name and its comma-separated extensions ("dds,png"), kept in
// UTF-16 and as given.
struct FileFilter {
    std::u16string name;
    std::u16string pattern;
    std::string nameUtf8;
    std::string patternUtf8;

    // Throws win32::Utf8ConversionException for invalid UTF-8.
    FileFilter(std::string_view name, std::string_view pattern);
    // The shell patterns of the extensions, each in lower and upper case: "*.dds", "*.DDS", ...
    std::vector<std::string> patterns() const;
};

} // namespace Prism
