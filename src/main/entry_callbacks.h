// The small callbacks the entry function defines itself for the input and thread tables.
#pragma once

#include "guestos/callbacks.h"

#include <cstdint>
#include <string>

// Every port has a standard controller; only port 0 reports an accessory.
ConnectedDeviceInfo get_connected_device_info(int port);

// Every game host thread is named "game".
std::string name_game_thread(std::uint32_t thread_address);
