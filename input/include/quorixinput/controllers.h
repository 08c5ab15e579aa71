// Controller identity (what SDL reports about a controller, so that it is recognised in later
// runs), the association of identities with profiles, controllers parked while single-player
// mode is on, and the controls file "controls.json" that stores profiles and associations.
// Thread safety: the association list and parked map are locked; any thread may call these.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quorixinput {

struct ControllerGuid {
    std::uint64_t key = 0; // XXH3-64 of vendor, product, version, crc16 (little-endian 32-bit each)
    std::string serial;    // SDL's joystick serial; empty when SDL has none
    std::uint32_t vendor = 0;
    std::uint32_t product = 0;
    std::uint32_t version = 0;
    std::uint32_t crc16 = 0;

    bool operator==(const ControllerGuid&) const = default;
};

struct ControllerAssociation {
    ControllerGuid guid;
    int profile = -1;
};

// The identity key of the four numbers of an identity.
std::uint64_t compute_controller_key(const ControllerGuid& guid);
// The identity of an open controller; all zero (key included) for null or one without a joystick.
ControllerGuid get_controller_guid(SDL_GameController* controller);
// "SERIAL_<serial>_VID_<vendor>_PID_<product>_VERSION_<version>_CRC16_<crc16>".
std::string get_controller_profile_key(const ControllerGuid& guid);
// Association position for the identity's key, -1 when absent.
int find_controller_entry(const ControllerGuid& guid);
// Sets or appends the association of the identity's key; returns its position.
int assign_controller_profile(const ControllerGuid& guid, int profile);
// The profile associated with the controller's key; -1 for null, a zero key or no association.
int get_controller_profile(SDL_GameController* controller);
// The profile keyed by the identity's profile key, created with the controller defaults.
int get_or_create_controller_profile(const ControllerGuid& guid);
// Keeps an identity seen in single-player mode for assign_pending_controllers.
void park_controller(const ControllerGuid& guid);
// Gives every parked identity its profile and association, then forgets them.
void assign_pending_controllers();
// Copies of the association list and the parked identities.
std::vector<ControllerAssociation> get_controller_associations();
std::vector<ControllerGuid> get_parked_controllers();

// Writes profiles and associations through the crash-safe replacement; false when the file
// could not be written (the previous file and its backup stay intact). Main thread.
bool save_input_profiles(const std::filesystem::path& path);
// Creates the single-player profiles, then reads the file (or its backup). False when neither
// could be read: the single-player profiles then hold the defaults. Entries of the wrong
// shape are skipped one by one. Main thread, once at start-up after the defaults were set.
bool load_input_profiles(const std::filesystem::path& path);

} // namespace quorixinput
