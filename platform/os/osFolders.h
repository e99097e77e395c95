#pragma once
// The user's folders on Linux, following the XDG base directories.

#include <string>

// $TMPDIR when it is an absolute path, else /tmp; without a trailing "/".
std::string osTempDir();
// $HOME when it is an absolute path, else the account's home folder; empty
// when there is none.
std::string osHomeDir();
// $XDG_CONFIG_HOME when it is an absolute path, else the home folder's
// .config; empty when there is no home folder.
std::string osConfigHome();
// $XDG_CACHE_HOME when it is an absolute path, else the home folder's
// .cache; empty when there is no home folder.
std::string osCacheHome();
// Creates APath with its missing parents (mode 0700, as for configuration
// folders); true when APath is a folder afterwards.
bool osForceDirectories(const std::string& APath);
// A new folder APrefix + six random characters, mode 0700, that no other user
// can enter or have made beforehand; its path, or empty with errno set.
std::string osMakePrivateDir(const std::string& APrefix);
