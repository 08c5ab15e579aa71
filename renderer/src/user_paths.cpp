// The renderer's user folder.
#include "prism/user_paths.h"

#include "prism/utf8.h"

#include "platform/paths.h"

#include <system_error>

namespace Prism {

std::filesystem::path UserPaths::deriveDataPath(std::string_view appId) {
    try {
        return platform::data_folder(appId);
    } catch (const std::filesystem::filesystem_error&) {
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
    const auto status = std::filesystem::status(userPath, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        throw std::filesystem::filesystem_error("status", userPath, ec);
    }
    if (!ec && std::filesystem::is_directory(status)) {
        return true;
    }
    std::filesystem::create_directories(userPath, ec);
    if (ec) {
        throw std::filesystem::filesystem_error("create_directories", userPath, ec);
    }
    return std::filesystem::is_directory(userPath);
}

FileFilter::FileFilter(std::string_view name_, std::string_view pattern_)
    : name(utf8ToUtf16(name_)), pattern(utf8ToUtf16(pattern_)) {}

} // namespace Prism
