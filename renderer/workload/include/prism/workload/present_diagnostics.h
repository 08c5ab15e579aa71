// Diagnostics of the render and present path: switches read once per process from the
// environment, append-only log files in the working folder, and the luminance capture of presented
// images (a CSV of mean brightness and a few BMP snapshots).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Prism {

struct PresentDiagnosticsSettings {
    bool presentLog = false; // JTN_PRESENT_LOG: periodic lines on stderr
    bool luminance = false;  // JTN_PRESENT_LUM: the CSV logs and the luminance capture
    int bmpStart = 600;      // JTN_BMP_START: first present number written as a BMP
    int bmpCount = 13;       // JTN_BMP_COUNT
    int lumEnd = 1500;       // JTN_LUM_END: presents from 239 up to this one are captured
    static constexpr int firstCapture = 239;

    // Read on the first call (thread-safe), then fixed.
    static const PresentDiagnosticsSettings& fromEnvironment();
};

// A file opened for writing on first use, never over a named pipe or a folder; while it cannot be
// opened nothing is written and the next line tries again (the first failure says why on stderr).
// Lines are flushed at once. One thread writes each file.
class DiagnosticFile {
public:
    explicit DiagnosticFile(std::string name) : name(std::move(name)) {}
    ~DiagnosticFile();
    DiagnosticFile(const DiagnosticFile&) = delete;
    DiagnosticFile& operator=(const DiagnosticFile&) = delete;

    void writeLine(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    std::string name;
    std::FILE* file = nullptr;
    bool toldFailure = false;
};

// Milliseconds of the steady clock, for the log lines.
double diagnosticMilliseconds();

// The mean of the first three bytes of every 8th pixel of every 8th row of a 32-bit image.
double sampledLuminance(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitchBytes);
// A 32-bit top-down BMP of the image: a 54-byte header and `height` rows of width x 4 bytes.
std::vector<uint8_t> bmpImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitchBytes);

} // namespace Prism
