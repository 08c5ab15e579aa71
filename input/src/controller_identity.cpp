// Controller identities, their association with profiles, and controllers parked while
// single-player mode is on.
#include "internal.h"
#include "quorixinput/controllers.h"
#include "quorixinput/profiles.h"

#include <xxhash.h>

#include <mutex>
#include <unordered_map>

namespace quorixinput {
namespace {

// Turns an SDL controller into an identity with a 64-bit key and maps that key to a profile index.
// The list holds the associations, the index finds them by key, and the parked map holds
// controllers that wait for a profile until assign_pending_controllers runs. This one mutex guards
// all three, and calls into the profile table are made without holding it.
std::mutex associations_mutex;
std::vector<ControllerAssociation> associations;
// Holds positions rather than pointers, so growth of the vector does not break it. Entries are
// never erased singly, which keeps the positions valid.
std::unordered_map<std::uint64_t, std::size_t> association_index;
std::unordered_map<std::uint64_t, ControllerGuid> parked;

// Writes a fixed byte order so the hash is the same on every host: 0x1234 becomes 34 12 00 00.
void put_le32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v);
    out[1] = static_cast<std::uint8_t>(v >> 8);
    out[2] = static_cast<std::uint8_t>(v >> 16);
    out[3] = static_cast<std::uint8_t>(v >> 24);
}

} // namespace

// The serial is not hashed, so controllers alike in these four numbers share one key and one
// association. Changing the order or the seed changes every key.
std::uint64_t compute_controller_key(const ControllerGuid& guid) {
    std::uint8_t bytes[16];
    put_le32(bytes, guid.vendor);
    put_le32(bytes + 4, guid.product);
    put_le32(bytes + 8, guid.version);
    put_le32(bytes + 12, guid.crc16);
    return XXH3_64bits_withSeed(bytes, sizeof bytes, 0);
}

ControllerGuid get_controller_guid(SDL_GameController* controller) {
    ControllerGuid guid;
    SDL_Joystick* joystick = controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
    if (!joystick) {
        return guid;
    }
    // SDL returns null when there is no serial, and a std::string must not be assigned from null.
    if (const char* serial = SDL_JoystickGetSerial(joystick)) {
        guid.serial = serial;
    }
    Uint16 vendor = 0, product = 0, version = 0, crc16 = 0;
    SDL_GetJoystickGUIDInfo(SDL_JoystickGetGUID(joystick), &vendor, &product, &version, &crc16);
    guid.vendor = vendor;
    guid.product = product;
    guid.version = version;
    guid.crc16 = crc16;
    // Has to follow the four assignments above, as the key is computed from them.
    guid.key = compute_controller_key(guid);
    return guid;
}

// Numbers are decimal: serial A1 with 1, 2, 3, 4 gives SERIAL_A1_VID_1_PID_2_VERSION_3_CRC16_4.
// The controls file stores this text, so another format would no longer find saved profiles.
std::string get_controller_profile_key(const ControllerGuid& guid) {
    return "SERIAL_" + guid.serial + "_VID_" + std::to_string(guid.vendor) + "_PID_" + std::to_string(guid.product) +
           "_VERSION_" + std::to_string(guid.version) + "_CRC16_" + std::to_string(guid.crc16);
}

int find_controller_entry(const ControllerGuid& guid) {
    std::lock_guard lock(associations_mutex);
    const auto it = association_index.find(guid.key);
    return it == association_index.end() ? -1 : static_cast<int>(it->second);
}

// A known key keeps its position and the identity stored first; only its profile changes.
int assign_controller_profile(const ControllerGuid& guid, int profile) {
    std::lock_guard lock(associations_mutex);
    if (const auto it = association_index.find(guid.key); it != association_index.end()) {
        associations[it->second].profile = profile;
        return static_cast<int>(it->second);
    }
    associations.push_back({guid, profile});
    association_index.emplace(guid.key, associations.size() - 1);
    return static_cast<int>(associations.size() - 1);
}

int get_controller_profile(SDL_GameController* controller) {
    if (!controller) {
        return -1;
    }
    const ControllerGuid guid = get_controller_guid(controller);
    // Key 0 counts as no identity, which covers a controller without a joystick.
    if (guid.key == 0) {
        return -1;
    }
    std::lock_guard lock(associations_mutex);
    const auto it = association_index.find(guid.key);
    return it == association_index.end() ? -1 : associations[it->second].profile;
}

int get_or_create_controller_profile(const ControllerGuid& guid) {
    const std::string key = get_controller_profile_key(guid);
    if (const int existing = find_input_profile(key); existing >= 0) {
        return existing;
    }
    const int index = add_input_profile(key, "Controller", DeviceType::Controller, false);
    // Only a new profile is filled with defaults; an existing one returned above keeps the user's
    // bindings.
    reset_profile_bindings(index, DeviceType::Controller);
    return index;
}

void park_controller(const ControllerGuid& guid) {
    std::lock_guard lock(associations_mutex);
    parked[guid.key] = guid;
}

void assign_pending_controllers() {
    std::unordered_map<std::uint64_t, ControllerGuid> pending;
    {
        std::lock_guard lock(associations_mutex);
        // Swapping empties the parked map under the lock, and the loop then runs unlocked because
        // assign_controller_profile takes the same non-recursive mutex. A controller parked
        // meanwhile waits for the next call.
        pending.swap(parked);
    }
    for (const auto& [key, guid] : pending) {
        assign_controller_profile(guid, get_or_create_controller_profile(guid));
    }
}

std::vector<ControllerAssociation> get_controller_associations() {
    std::lock_guard lock(associations_mutex);
    return associations;
}

std::vector<ControllerGuid> get_parked_controllers() {
    std::lock_guard lock(associations_mutex);
    std::vector<ControllerGuid> out;
    // The order is that of the hash map, so callers cannot rely on it.
    for (const auto& [key, guid] : parked) {
        out.push_back(guid);
    }
    return out;
}

namespace detail {

// List and index are cleared together, or old positions would point past the end of the list.
void reset_associations() {
    std::lock_guard lock(associations_mutex);
    associations.clear();
    association_index.clear();
    parked.clear();
}

} // namespace detail
} // namespace quorixinput
