// The ownership of helper processes; each host's source starts, waits for and lets them go.
#include "platform/process.h"

#include <utility>

namespace platform {

ChildProcess::~ChildProcess() {
    let_go();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : handle_(std::exchange(other.handle_, 0)), id_(std::exchange(other.id_, 0)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        let_go();
        handle_ = std::exchange(other.handle_, 0);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

} // namespace platform
