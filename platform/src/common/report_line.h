// One line of a fault report, built in place: no allocation, no locale and no stdio lock, so that
// a signal handler or an unhandled-exception filter can write it. Each host's crash reporter writes
// the finished bytes out (data(), size()) and clears the line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::detail {

// The longest module name a report line carries, and the line's room for it and its numbers.
inline constexpr std::size_t report_module_name_limit = 259;

class ReportLine {
public:
    ReportLine& text(const char* s) {
        while (*s != '\0') {
            put(*s++);
        }
        return *this;
    }
    // `s` left-aligned in at least `width` columns.
    ReportLine& padded(const char* s, std::size_t width) {
        const std::size_t start = size_;
        text(s);
        while (size_ - start < width) {
            put(' ');
        }
        return *this;
    }
    ReportLine& hex(unsigned long long value, int min_digits = 1) {
        return digits(value, 16, "0123456789ABCDEF", min_digits, '0');
    }
    // %p's form: lower-case hexadecimal after "0x", "(nil)" for null.
    ReportLine& pointer(const void* p) {
        if (p == nullptr) {
            return text("(nil)");
        }
        return text("0x").digits(reinterpret_cast<std::uintptr_t>(p), 16, "0123456789abcdef", 1, '0');
    }
    // Right-aligned in at least `width` columns.
    ReportLine& number(unsigned long long value, int width = 1) { return digits(value, 10, "0123456789", width, ' '); }

    const char* data() const { return buffer_; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    // `value` in `base`, filled with `fill` on the left to at least `width` characters.
    ReportLine& digits(unsigned long long value, unsigned base, const char* alphabet, int width, char fill) {
        char out[24];
        int n = 0;
        do {
            out[n++] = alphabet[value % base];
            value /= base;
        } while (value != 0);
        for (int i = n; i < width; ++i) {
            put(fill);
        }
        while (n > 0) {
            put(out[--n]);
        }
        return *this;
    }
    void put(char c) {
        if (size_ < sizeof(buffer_)) {
            buffer_[size_++] = c;
        }
    }
    char buffer_[report_module_name_limit + 128];
    std::size_t size_ = 0;
};

} // namespace platform::detail
