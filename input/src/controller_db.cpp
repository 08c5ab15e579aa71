// Loading the controller database into SDL.
#include "quorixinput/controller_db.h"

#include <SDL.h>

#include <cstdio>

namespace quorixinput {

int load_controller_database(const std::filesystem::path& path) {
    // The database is optional: without it SDL's built-in mappings serve, which is worth a note, not an error.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec) && !ec) {
        std::fprintf(stderr, "No controller database at %s; using SDL's built-in controller mappings\n",
                     path.string().c_str());
        return 0;
    }
    const int added = SDL_GameControllerAddMappingsFromFile(path.string().c_str());
    if (added < 0) {
        std::fprintf(stderr, "Failed to load the controller database %s: %s\n", path.string().c_str(), SDL_GetError());
    }
    return added;
}

} // namespace quorixinput
