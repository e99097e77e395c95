#pragma once
// The folders that attempts to install an update leave in the temporary
// folder, one per attempt, named UPDATE_DIR_PREFIX and six random characters.
// A failed attempt removes its own at once; one with a checked installer
// cannot (the desktop's installer may still read it, or the user installs it
// by hand) and marks it for the next start.

#include <string>

inline constexpr const char* UPDATE_DIR_PREFIX = "Pellox-update-";

void MarkUpdateDirStarted(const std::string& ADir);
// The folder and what it holds; a failure is ignored, nothing depends on it.
void RemoveUpdateDir(const std::string& ADir);
// Removes this user's marked folders in the temporary folder (at start).
void RemoveUpdateLeftovers();
