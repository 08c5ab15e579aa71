// The texture-pack action queue: posted from the UI and the mod system, drained by the gfx thread
// at the start of each graphics task; and the check of a mod's texture-pack switch option.
#include "quorixui/prism_context.h"

#include "quorixui/program_config.h"

#include <concurrentqueue/concurrentqueue.h>

#include <algorithm>
#include <vector>

namespace quorixui::renderer {

namespace {

// Collects requests to switch texture packs on or off and turns them into a single reload of the
// replacement directories. Posting only queues an action; the enabled and secondary-disabled sets
// change when PrismContext drains the queue, after which the surviving ids are sorted, resolved to
// paths and loaded. The path lookup has to be installed before a drain for packs to get real
// paths. A separate check decides whether a mod's config option can act as its texture-pack
// switch.
moodycamel::ConcurrentQueue<TexturePackAction>& action_queue() {
    static moodycamel::ConcurrentQueue<TexturePackAction> queue(1024);
    return queue;
}

std::function<std::filesystem::path(const std::string&)>& mod_path_lookup() {
    static std::function<std::filesystem::path(const std::string&)> lookup;
    return lookup;
}

const std::string texture_pack_option_id = "_quorix_texture_pack_enabled";

} // namespace

void post_texture_pack_action(TexturePackAction action) {
    // A queue that cannot grow drops the action.
    action_queue().enqueue(std::move(action));
}

void secondary_enable_texture_pack(const std::string& mod_id) {
    post_texture_pack_action(TexturePackSecondaryEnableAction{mod_id});
}

void secondary_disable_texture_pack(const std::string& mod_id) {
    post_texture_pack_action(TexturePackSecondaryDisableAction{mod_id});
}

void set_mod_path_lookup(std::function<std::filesystem::path(const std::string&)> lookup) {
    mod_path_lookup() = std::move(lookup);
}

void PrismContext::apply_texture_pack_actions() {
    bool rebuild = false;
    TexturePackAction action;
    while (action_queue().try_dequeue(action)) {
        // Any dequeued action forces a reload, even one that leaves both sets as they were. The
        // whole queue is emptied first, so ten queued toggles cost one reload.
        rebuild = true;
        std::visit(
            [this](auto& a) {
                using T = std::decay_t<decltype(a)>;
                // The secondary set works as a veto over the enabled set. Enabling A and then
                // secondary-disabling it leaves A unloaded; a secondary enable lifts the veto but
                // never adds a pack that isn't enabled.
                if constexpr (std::is_same_v<T, TexturePackEnableAction>)
                    enabled_texture_packs.insert(a.mod_id);
                else if constexpr (std::is_same_v<T, TexturePackDisableAction>)
                    enabled_texture_packs.erase(a.mod_id);
                else if constexpr (std::is_same_v<T, TexturePackSecondaryEnableAction>)
                    secondary_disabled_texture_packs.erase(a.mod_id);
                else if constexpr (std::is_same_v<T, TexturePackSecondaryDisableAction>)
                    secondary_disabled_texture_packs.insert(a.mod_id);
            },
            action);
    }
    if (!rebuild)
        return;
    std::vector<std::string> ids;
    for (const std::string& id : enabled_texture_packs) {
        if (secondary_disabled_texture_packs.count(id) == 0)
            ids.push_back(id);
    }
    // Sorting makes the load order depend on the ids alone, not on set iteration or the order of
    // toggles.
    std::sort(ids.begin(), ids.end());
    if (ids.empty()) {
        app->clear_replacement_directories();
        return;
    }
    std::vector<ReplacementPackLocation> packs;
    packs.reserve(ids.size());
    const auto& lookup = mod_path_lookup();
    // Without an installed lookup each pack still gets an entry, with an empty path.
    for (const std::string& id : ids)
        packs.push_back(ReplacementPackLocation{lookup ? lookup(id) : std::filesystem::path(), std::string()});
    app->load_replacement_directories(packs);
}

bool is_texture_pack_enable_option(const quorix::config::ConfigOption& option, bool report_errors) {
    // An ordinary option is rejected silently; messages are only for options that use the reserved
    // id with an unsuitable type.
    if (option.id != texture_pack_option_id)
        return false;
    if (option.type == quorix::config::ConfigOptionType::Bool)
        return true;
    const std::string start =
        "Mod has the special config option id for enabling an HD texture pack (\"" + option.id + "\"), but ";
    if (option.type == quorix::config::ConfigOptionType::Enum) {
        const auto* choices = std::get_if<quorix::config::ConfigOptionEnum>(&option.variant);
        // An enum must offer exactly two choices to stand in for off and on, so three choices are
        // refused.
        if (choices != nullptr && choices->options.size() == 2)
            return true;
        if (report_errors)
            message_box((start + "the config option doesn't have exactly 2 values.").c_str());
        return false;
    }
    if (report_errors)
        message_box((start + "the config option is not an enum.").c_str());
    return false;
}

} // namespace quorixui::renderer
