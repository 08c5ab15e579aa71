// The data folder at the start: made when it is not there, and held by one copy of the program (a
// second one is told and writes nothing there).
#pragma once

#include <filesystem>

// Makes the data folder and its parents when they are not there. When it cannot be made (something
// other than a folder in its place or in its path, a parent that refuses it), tells the player in
// one sentence, in a box and on stderr, and returns false: nothing the program keeps could be
// written, so the caller ends.
bool make_data_folder(const std::filesystem::path& folder);

// Takes the data folder's lock for the rest of the process's life. When another running copy
// holds it, tells the player in a box (and on stderr) and returns false: the caller ends before
// it writes anything in the folder. A folder where no lock can be made (one that refuses new
// files) is said on stderr and counts as free.
bool claim_data_folder(const std::filesystem::path& folder);
