// The dropped-mod flow over the installer: the waiting notification, the error and overwrite prompts,
// commit or cancel, and the rescan of the mod list.
#include "quorixui/drop_files.h"

#include "quorix/mods/facades.h"
#include "quorix/mods/installer.h"
#include "quorix/paths.h"
#include "quorixui/config_modal_seam.h"
#include "quorixui/mod_menu_hooks.h"
#include "quorixui/prompt.h"
#include "quorixui/tabbed_modal.h"
#include "quorixui/ui_context.h"
#include "quorixui/ui_state.h"
#include "quorixui/ui_tasks.h"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace quorixui {

namespace {

std::string join_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i != 0) {
            text += "\n";
        }
        text += lines[i];
    }
    return text;
}

// Posted, so that a prompt opened from a prompt button's action is not hidden by that button's handler.
void show_install_errors(const std::vector<std::string>& errors) {
    queue_ui_task([text = join_lines(errors)] {
        open_info_prompt("Error Installing Mods", text, "OK", nullptr, ButtonStyle::Tertiary);
    });
}

// Selects the "mods" tab when the modal has one, hides every shown context and opens the config modal.
void show_config_modal_on_mods_tab() {
    TabbedModal* modal = nullptr;
    try {
        modal = config::get_modal();
    } catch (const std::runtime_error&) {
        return; // no config modal yet: the prompts still show
    }
    hide_all_contexts();
    ContextId previous = try_close_current_context();
    ContextId modal_context = modal->get_context();
    modal_context.open();
    modal->set_selected_tab_by_id("mods");
    modal->open();
    modal_context.close();
    if (!previous.is_null()) {
        previous.open();
    }
}

// Posts `task` so that it runs after the tasks that the tasks queued so far will queue. Opening the
// notification cancels a prompt it replaces, and that prompt's cancel action may post a task that
// looks whether a prompt is still shown (the apply-or-discard question keeps its edits when it
// was replaced); closing the notification must come after that look.
void queue_ui_task_after_pending(std::function<void()> task) {
    queue_ui_task([task = std::move(task)]() mutable { queue_ui_task(std::move(task)); });
}

bool game_started() {
    const auto started = frontend_hooks().is_game_started;
    return started != nullptr && started();
}

// Commits, rescans the mods folder and has the mod list reload. The folder is scanned here rather than
// by the list, so that the mods are opened again even when no mod menu exists. Commit failures are
// reported, not dropped.
void commit_installation(const ModInstallation& installation) {
    std::vector<std::string> errors;
    installation.commit(errors);
    if (!errors.empty()) {
        show_install_errors(errors);
    }
    quorix::mods::scan_mods();
    update_mod_list(false);
}

std::vector<OverwriteLine> overwrite_lines(const ModInstallation& installation) {
    std::vector<OverwriteLine> lines;
    for (const PendingModInstall& pending : installation.pending_installs) {
        if (!pending.needs_overwrite_confirmation) {
            continue;
        }
        OverwriteLine line{"?", pending.display_name, {}, pending.mod_id, {}, pending.version};
        const std::filesystem::path installed_file = quorix::get_mods_folder_path() / pending.mod_path.filename();
        line.installed_id = quorix::mods::get_mod_id_from_path(installed_file);
        if (!line.installed_id.empty()) {
            if (const auto details = quorix::mods::get_mod_details(line.installed_id)) {
                line.installed_name = details->display_name;
                line.installed_version = details->version;
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace

std::string format_overwrite_line(const OverwriteLine& line) {
    if (line.installed_name != line.new_name) {
        return line.installed_name + " (" + line.installed_version.to_string() + ") -> " + line.new_name + " (" +
               line.new_version.to_string() + ")";
    }
    return line.installed_name + " (" + line.installed_version.to_string() + " -> " + line.new_version.to_string() +
           ")";
}

void drop_files(const std::list<std::filesystem::path>& paths) {
    if (game_started()) {
        return;
    }
    queue_ui_task([] {
        show_config_modal_on_mods_tab();
        open_notification("Installing Mods", "Please Wait");
    });

    ModInstallation installation;
    prepare_mod_installation(std::vector<std::filesystem::path>(paths.begin(), paths.end()), installation);

    if (!installation.errors.empty()) {
        // The error prompt takes the notification's place.
        queue_ui_task_after_pending([text = join_lines(installation.errors)] {
            open_info_prompt("Error Installing Mods", text, "OK", nullptr, ButtonStyle::Tertiary);
        });
        std::vector<std::string> cancel_errors;
        installation.cancel(cancel_errors);
        for (const std::string& error : cancel_errors) {
            std::fprintf(stderr, "[jtn][ui] %s\n", error.c_str());
        }
        return;
    }

    const std::vector<OverwriteLine> lines = overwrite_lines(installation);
    if (lines.empty()) {
        std::vector<std::string> errors;
        installation.commit(errors);
        quorix::mods::scan_mods();
        update_mod_list(false);
        queue_ui_task_after_pending([text = join_lines(errors), failed = !errors.empty()] {
            close_prompt();
            if (failed) {
                open_info_prompt("Error Installing Mods", text, "OK", nullptr, ButtonStyle::Tertiary);
            }
        });
        return;
    }

    std::vector<std::string> texts;
    for (const OverwriteLine& line : lines) {
        texts.push_back(format_overwrite_line(line));
    }
    auto staged = std::make_shared<const ModInstallation>(std::move(installation));
    queue_ui_task_after_pending([content = join_lines(texts), staged] {
        open_choice_prompt(
            "Overwrite Mods?", content, "Overwrite", "Cancel",
            [staged] {
                quorix::mods::close_mods();
                commit_installation(*staged);
            },
            [staged] {
                std::vector<std::string> errors;
                staged->cancel(errors);
                if (!errors.empty()) {
                    show_install_errors(errors);
                }
            },
            ButtonStyle::Success, ButtonStyle::Danger, true);
    });
}

} // namespace quorixui
