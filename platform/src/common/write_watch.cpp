// The write watch's ownership; each host's source arms and disarms.
#include "platform/write_watch.h"

#include <utility>

namespace platform {

WriteWatch::~WriteWatch() {
    close();
}

WriteWatch::WriteWatch(WriteWatch&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), thread_id_(std::exchange(other.thread_id_, 0)) {}

WriteWatch& WriteWatch::operator=(WriteWatch&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        thread_id_ = std::exchange(other.thread_id_, 0);
    }
    return *this;
}

} // namespace platform
