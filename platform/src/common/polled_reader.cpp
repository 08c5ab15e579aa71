// The polled reader's ownership; each host's source opens, reads and closes.
#include "platform/polled_reader.h"

#include <utility>

namespace platform {

PolledReader::~PolledReader() {
    close();
}

PolledReader::PolledReader(PolledReader&& other) noexcept
    : handle_(std::exchange(other.handle_, closed)), pipe_(std::exchange(other.pipe_, false)) {}

PolledReader& PolledReader::operator=(PolledReader&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, closed);
        pipe_ = std::exchange(other.pipe_, false);
    }
    return *this;
}

} // namespace platform
