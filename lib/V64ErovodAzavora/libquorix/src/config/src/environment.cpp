// The data folder and program version the option stores use, set at start-up.
#include "quorix/config/environment.h"

#include <mutex>

namespace quorix::config {

namespace {

// Stores one folder and one version for the whole process, with a single mutex around each read
// and write. The setters are meant to run before the stores ask, as both start out
// default-constructed.
std::mutex& environment_mutex() {
    static std::mutex m;
    return m;
}
std::filesystem::path& folder_storage() {
    static std::filesystem::path folder;
    return folder;
}
quorix::Version& version_storage() {
    static quorix::Version version;
    return version;
}

} // namespace

void set_config_folder(const std::filesystem::path& folder) {
    std::lock_guard lock(environment_mutex());
    folder_storage() = folder;
}

// Returns a copy made while the lock is held, so a later set_config_folder cannot change it under
// the caller.
std::filesystem::path get_config_folder() {
    std::lock_guard lock(environment_mutex());
    return folder_storage();
}

void set_project_version(const quorix::Version& version) {
    std::lock_guard lock(environment_mutex());
    version_storage() = version;
}

quorix::Version get_project_version() {
    std::lock_guard lock(environment_mutex());
    return version_storage();
}

// The name becomes one path component, so separators are refused: "a/b" fails, "my-mod.v2_x"
// passes.
bool is_safe_file_component(std::string_view name) {
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                        c == '.' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace quorix::config
