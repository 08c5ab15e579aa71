/*
 * Answers two runtime callbacks with fixed values and keeps no state.
 */
#include "entry_callbacks.h"

ConnectedDeviceInfo get_connected_device_info(int port) {
    return ConnectedDeviceInfo{1, port == 0 ? 1u : 0u};
}

std::string name_game_thread(std::uint32_t) {
    return "game";
}
