// Installing mod files dropped on the window: the config modal shows the "mods" tab while the files are
// staged, problems are reported in one prompt, replacing installed mods is confirmed first, and the mod
// list is rescanned after a commit.
#pragma once

#include "quorix/version.h"

#include <filesystem>
#include <list>
#include <string>

namespace quorixui {

// One installed mod that a drop replaces. An installed file that no opened mod owns reads "?", an
// empty id and 0.0.0.
struct OverwriteLine {
    std::string installed_name;
    std::string new_name;
    std::string installed_id;
    std::string new_id;
    quorix::Version installed_version;
    quorix::Version new_version;
};

// "Old (1.0.0) -> New (1.1.0)", or "Name (1.0.0 -> 1.1.0)" when the names are equal.
std::string format_overwrite_line(const OverwriteLine& line);

// Installs the dropped files; ignored while a game runs. Examines and stages the files on the calling
// thread and returns when they are committed, cancelled or left to the overwrite prompt's buttons. The
// UI parts are posted to the UI task queue. Main thread (any thread but the UI thread's frame).
void drop_files(const std::list<std::filesystem::path>& paths);

} // namespace quorixui
