// A helper for the Windows process tests: writes each argument after the first, in UTF-8 and
// followed by a zero byte, into the file its first argument names, as the C runtime parsed them
// from its command line, and ends with status 7.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string utf8_of(const wchar_t* wide) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminator
    return text;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        return 2;
    }
    std::FILE* out = _wfopen(argv[1], L"wb");
    if (out == nullptr) {
        return 3;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string arg = utf8_of(argv[i]);
        std::fwrite(arg.data(), 1, arg.size(), out);
        std::fputc('\0', out);
    }
    std::fclose(out);
    return 7;
}
