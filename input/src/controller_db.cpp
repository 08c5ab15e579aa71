// Loading the controller database into SDL.
#include "quorixinput/controller_db.h"

#include <SDL.h>

#include <cstdio>

namespace quorixinput {

int load_controller_database(const std::filesystem::path& path) {
    const int added = SDL_GameControllerAddMappingsFromFile(path.string().c_str());
    if (added < 0) {
        std::fprintf(stderr, "Failed to load the controller database %s: %s\n", path.string().c_str(), SDL_GetError());
    }
    return added;
}

} // namespace quorixinput
