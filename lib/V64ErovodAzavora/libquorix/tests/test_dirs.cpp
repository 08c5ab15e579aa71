// Temporary configuration folders and small file helpers for the runtime's tests.
#include "test_dirs.h"

#include "quorix/paths.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quorix_tests {

TempConfigDir::TempConfigDir() {
    // mkdtemp overwrites the six trailing X characters in place, so the pattern has to be a
    // writable string that ends with them.
    std::string pattern = (std::filesystem::temp_directory_path() / "quorix-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
    quorix::set_config_path(path_);
}

TempConfigDir::~TempConfigDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, since an exception
    // leaving a destructor would end the process.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_file(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, the same result as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    // The stream creates a file but not its folders.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace quorix_tests
