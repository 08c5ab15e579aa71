// A fresh temporary working folder for tests that write diagnostic files; the previous working
// folder comes back and the temporary one is removed at the end of the scope.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace facet_testing {

class ScopedWorkingFolder {
public:
    ScopedWorkingFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "prism-present-XXXXXX").string();
        folder = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        previous = std::filesystem::current_path();
        if (!folder.empty())
            std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() {
        std::filesystem::current_path(previous);
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }
    bool valid() const { return !folder.empty(); }

private:
    std::string folder;
    std::filesystem::path previous;
};

} // namespace facet_testing
