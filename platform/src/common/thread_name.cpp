// Thread names as every host stores them: cut to the shortest limit among the hosts.
#include "platform/thread.h"

namespace platform {

std::string truncate_thread_name(std::string_view name) {
    if (name.size() <= max_thread_name_bytes) {
        return std::string(name);
    }
    std::size_t cut = max_thread_name_bytes;
    // Step back over UTF-8 continuation bytes so the cut falls between characters.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut));
}

} // namespace platform
