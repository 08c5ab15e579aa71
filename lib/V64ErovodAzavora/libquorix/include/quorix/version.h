// Version records of the program and of mods: major.minor.patch with an optional suffix.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quorix {

struct Version {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::uint32_t patch = 0;
    std::string suffix; // empty, or beginning with "-" or "+"

    // The version of a record not yet identified: every number 0xFFFFFFFF, no suffix.
    static Version unset() { return Version{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, {}}; }
    bool is_unset() const {
        return major == 0xFFFFFFFFu && minor == 0xFFFFFFFFu && patch == 0xFFFFFFFFu && suffix.empty();
    }

    // Parses "major.minor.patch[-suffix|+suffix]", each number 0-65535. Returns false on bad
    // text, leaving `out` untouched; on success `out` is fully replaced.
    static bool from_string(std::string_view text, Version& out);

    // "major.minor.patch" followed by the suffix; "unknown" for the unset version.
    std::string to_string() const;

    // Ordered by major, minor, patch as numbers; the suffix takes no part.
    friend bool operator==(const Version& a, const Version& b) { return a.compare(b) == 0; }
    friend bool operator<(const Version& a, const Version& b) { return a.compare(b) < 0; }
    friend bool operator>(const Version& a, const Version& b) { return a.compare(b) > 0; }
    friend bool operator<=(const Version& a, const Version& b) { return a.compare(b) <= 0; }
    friend bool operator>=(const Version& a, const Version& b) { return a.compare(b) >= 0; }
    friend bool operator!=(const Version& a, const Version& b) { return a.compare(b) != 0; }

    int compare(const Version& other) const;
};

} // namespace quorix
