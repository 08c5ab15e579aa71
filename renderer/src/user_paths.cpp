// The renderer's user folder.
#include "prism/user_paths.h"

#include "prism/utf8.h"

#include "platform/files.h"
#include "platform/paths.h"

#include <cstdio>
#include <system_error>

namespace Prism {

// Works out the user folder and the file paths inside it, makes the folder on request, and turns a
// comma-separated extension list into patterns. An empty path stands for no folder: deriveDataPath
// returns it when the lookup fails, and setup then derives no file paths. Making the folder is a
// separate step that reports failure through its result.
std::filesystem::path UserPaths::deriveDataPath(std::string_view appId) {
    try {
        return platform::data_folder(appId);
    } catch (const std::filesystem::filesystem_error&) {
        return {};
    } catch (const platform::NoDataFolder&) {
        return {};
    }
}

void UserPaths::setup(const std::filesystem::path& path) {
    userPath = path;
    if (path.empty()) {
        return;
    }
    gamesPath = path / "games";
    configurationPath = path / "prism.json";
    imguiPath = path / "prism-imgui.ini";
    logPath = path / "prism.log";
}

bool UserPaths::createFolder() const {
    std::error_code ec;
    if (std::filesystem::is_directory(userPath, ec)) {
        return true;
    }
    std::filesystem::create_directories(userPath, ec);
    // Asks again after creating, because a file under this name is not a folder even if no error
    // was set.
    if (ec || !std::filesystem::is_directory(userPath, ec)) {
        std::fprintf(stderr, "The renderer's user folder \"%s\" could not be made (%s); nothing is kept there.\n",
                     platform::path_text(userPath).c_str(),
                     ec ? ec.message().c_str() : "something else is in its place");
        return false;
    }
    return true;
}

FileFilter::FileFilter(std::string_view name_, std::string_view pattern_)
    : name(utf8ToUtf16(name_)), pattern(utf8ToUtf16(pattern_)), nameUtf8(name_), patternUtf8(pattern_) {}

std::vector<std::string> FileFilter::patterns() const {
    const auto cased = [](std::string text, bool upper) {
        for (char& c : text) {
            if (upper && c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            } else if (!upper && c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        return text;
    };
    std::vector<std::string> result;
    size_t start = 0;
    // The list "png, JPG" gives *.png, *.PNG, *.jpg and *.JPG. With no further comma, end is the
    // size, start moves past it and the loop ends.
    while (start <= patternUtf8.size()) {
        size_t end = patternUtf8.find(',', start);
        if (end == std::string::npos) {
            end = patternUtf8.size();
        }
        std::string extension = patternUtf8.substr(start, end - start);
        extension.erase(0, extension.find_first_not_of(' '));
        // The line above has already emptied a blank piece; npos + 1 wraps to 0 here, so this
        // erase is valid too.
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (!extension.empty()) {
            const std::string lower = cased(extension, false);
            const std::string upper = cased(extension, true);
            result.push_back("*." + lower);
            // An extension without letters, such as 001, has one form and is added once.
            if (upper != lower) {
                result.push_back("*." + upper);
            }
        }
        start = end + 1;
    }
    return result;
}

} // namespace Prism
