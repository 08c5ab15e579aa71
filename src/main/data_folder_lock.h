// The one copy of the program on a data folder: a second one is told and writes nothing there.
#pragma once

#include <filesystem>

// Takes the data folder's lock for the rest of the process's life. When another running copy
// holds it, tells the player in a box (and on stderr) and returns false: the caller ends before
// it writes anything in the folder. A folder where no lock can be made (one that refuses new
// files) is said on stderr and counts as free.
bool claim_data_folder(const std::filesystem::path& folder);
