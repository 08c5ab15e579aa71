// The rule for ids that name files of the option stores and the mod system (settings-tab files,
// mod settings files, native library names).
#pragma once

#include <string_view>

namespace quorix::config {

// True when `name` is one safe file name: non-empty, only ASCII letters, digits, '_', '.' and
// '-', and neither "." nor "..".
bool is_safe_file_component(std::string_view name);

} // namespace quorix::config
