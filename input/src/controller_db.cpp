// Loading the controller database into SDL.
#include "quorixinput/controller_db.h"

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace quorixinput {

namespace {

int refuse(const std::filesystem::path& path, const char* reason) {
    std::fprintf(stderr, "Failed to load the controller database %s: %s\n", path.string().c_str(), reason);
    return -1;
}

} // namespace

int load_controller_database(const std::filesystem::path& path) {
    // The database is optional: without it SDL's built-in mappings serve, which is worth a note, not an error.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (status.type() == std::filesystem::file_type::not_found) {
        std::fprintf(stderr, "No controller database at %s; using SDL's built-in controller mappings\n",
                     path.string().c_str());
        return 0;
    }
    // SDL sizes its read buffer by what the stream reports; a folder or a device reports
    // nonsense, so SDL gets only the bytes of a regular file of a sane size, read here.
    if (ec || status.type() != std::filesystem::file_type::regular)
        return refuse(path, "not a regular file");
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec)
        return refuse(path, "cannot read its size");
    if (size > max_controller_database_bytes)
        return refuse(path, "larger than the largest database accepted");
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof())
        return refuse(path, "cannot be read");
    if (bytes.size() > max_controller_database_bytes)
        return refuse(path, "larger than the largest database accepted");
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (stream == nullptr)
        return refuse(path, SDL_GetError());
    const int added = SDL_GameControllerAddMappingsFromRW(stream, 1);
    if (added < 0)
        return refuse(path, SDL_GetError());
    return added;
}

} // namespace quorixinput
