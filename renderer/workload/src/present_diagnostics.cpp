// Diagnostic switches, log files and the luminance and BMP helpers of the present path.
#include "prism/workload/present_diagnostics.h"

#include "prism/timers.h"

#include "platform/files.h"
#include "switches.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Prism {

namespace {

// The fallback applies only when the switch has no value; text that is not a number goes through
// atoi and gives 0.
int switchInt(const platform::Switch& which, int fallback) {
    const char* text = platform::switch_value(which);
    return text != nullptr ? std::atoi(text) : fallback;
}

// Writes v lowest byte first, whatever the host's byte order: 54 becomes 36 00 00 00 in hex. The
// vector must already reach at + 4 bytes, as nothing here grows it.
void putU32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

const PresentDiagnosticsSettings& PresentDiagnosticsSettings::fromEnvironment() {
    // Built once, on the first call, so switches changed later have no effect.
    static const PresentDiagnosticsSettings settings = [] {
        PresentDiagnosticsSettings s;
        s.presentLog = platform::switch_set(WorkloadSwitches::presentLog);
        s.luminance = platform::switch_set(WorkloadSwitches::presentLuminance);
        s.bmpStart = switchInt(WorkloadSwitches::bmpStart, 600);
        s.bmpCount = switchInt(WorkloadSwitches::bmpCount, 13);
        s.lumEnd = switchInt(WorkloadSwitches::luminanceEnd, 1500);
        return s;
    }();
    return settings;
}

DiagnosticFile::~DiagnosticFile() {
    if (file != nullptr) {
        std::fclose(file);
    }
}

// The file is opened by the first line written. A failed open drops the line and is tried again on
// the next call, but reported only once.
void DiagnosticFile::writeLine(const char* format, ...) {
    if (file == nullptr) {
        std::string problem;
        file = platform::open_diagnostic_file(name, platform::FileMode::text, &problem);
        if (file == nullptr) {
            if (!toldFailure) {
                std::fprintf(stderr, "[jtn] %s cannot be written (%s)\n", name.c_str(), problem.c_str());
                toldFailure = true;
            }
            return;
        }
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file, format, args);
    va_end(args);
    // Flushed per line so that the log stays complete up to a crash.
    std::fflush(file);
}

double diagnosticMilliseconds() {
    return nanosecondsToMilliseconds(monotonicNanoseconds());
}

// Averages the first three bytes of every eighth pixel in every eighth row, giving 0 to 255. A
// 1920x1080 image takes 240 * 135 = 32400 samples; an empty one returns 0.
double sampledLuminance(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitchBytes) {
    double sum = 0.0;
    uint64_t count = 0;
    for (uint32_t y = 0; y < height; y += 8) {
        const uint8_t* row = pixels + size_t(y) * rowPitchBytes;
        for (uint32_t x = 0; x < width; x += 8) {
            const uint8_t* p = row + size_t(x) * 4;
            sum += (double(p[0]) + double(p[1]) + double(p[2])) / 3.0;
            count++;
        }
    }
    return count != 0 ? sum / double(count) : 0.0;
}

std::vector<uint8_t> bmpImage(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t rowPitchBytes) {
    const uint32_t imageSize = width * height * 4;
    std::vector<uint8_t> out(54 + size_t(imageSize), 0);
    out[0] = 'B';
    out[1] = 'M';
    putU32(out, 2, imageSize + 54);
    // Pixels start after the 14-byte file header and the 40-byte info header.
    putU32(out, 10, 54);
    putU32(out, 14, 40);
    putU32(out, 18, width);
    putU32(out, 22, static_cast<uint32_t>(-static_cast<int32_t>(height))); // top-down rows
    out[26] = 1;                                                           // one plane
    out[28] = 32;                                                          // bits per pixel
    putU32(out, 34, imageSize);
    // Copying by row drops any padding in the source pitch. Rows of four-byte pixels already meet
    // BMP's four-byte alignment, so none is added.
    for (uint32_t y = 0; y < height; y++) {
        std::memcpy(out.data() + 54 + size_t(y) * width * 4, pixels + size_t(y) * rowPitchBytes, size_t(width) * 4);
    }
    return out;
}

} // namespace Prism
