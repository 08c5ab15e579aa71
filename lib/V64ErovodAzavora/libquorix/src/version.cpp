/*
 * Turns text such as "1.2.3-rc1" into three numbers and a suffix, prints it back and orders
 * versions. Parsing is strict: all three numbers must be present, and the output is written only
 * once the whole text has passed, so a refused text leaves it as it was. The suffix is kept for
 * printing but plays no part in the comparison.
 */
#include "quorix/version.h"

#include <optional>

namespace quorix {
namespace {

// An unsigned decimal number 0-65535 filling all of `part`.
std::optional<std::uint32_t> parse_whole(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : part) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        v = v * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so v stays below 655360 and cannot overflow however long the
        // text is.
        if (v > 65535) {
            return std::nullopt;
        }
    }
    return v;
}

} // namespace

bool Version::from_string(std::string_view text, Version& out) {
    if (text.empty()) {
        return false;
    }
    const std::size_t first = text.find('.');
    if (first == std::string_view::npos || first + 1 >= text.size()) {
        return false;
    }
    const std::size_t second = text.find('.', first + 1);
    if (second == std::string_view::npos) {
        return false;
    }
    const auto major = parse_whole(text.substr(0, first));
    const auto minor = parse_whole(text.substr(first + 1, second - first - 1));
    if (!major || !minor) {
        return false;
    }
    const std::string_view rest = text.substr(second + 1);
    std::size_t digits = 0;
    // For "3-rc1" this stops after one digit, leaving "-rc1" as the suffix. With no digit at all,
    // parse_whole refuses the empty part.
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        ++digits;
    }
    const auto patch = parse_whole(rest.substr(0, digits));
    if (!patch) {
        return false;
    }
    std::string_view suffix = rest.substr(digits);
    if (!suffix.empty() && suffix[0] != '-' && suffix[0] != '+') {
        return false;
    }
    out.major = *major;
    out.minor = *minor;
    out.patch = *patch;
    out.suffix = std::string(suffix);
    return true;
}

std::string Version::to_string() const {
    if (is_unset()) {
        return "unknown";
    }
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch) + suffix;
}

int Version::compare(const Version& o) const {
    if (major != o.major) {
        return major < o.major ? -1 : 1;
    }
    if (minor != o.minor) {
        return minor < o.minor ? -1 : 1;
    }
    if (patch != o.patch) {
        return patch < o.patch ? -1 : 1;
    }
    // Versions that differ only in suffix count as equal: 1.2.3-rc1 and 1.2.3 give 0.
    return 0;
}

} // namespace quorix
