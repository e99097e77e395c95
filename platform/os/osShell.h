#pragma once
// Starting programs on Linux: always with an argument vector, never through a shell.

#include <string>
#include <vector>

// True when APath names a regular file that this user may execute.
bool osIsExecutableFile(const std::string& APath);

// Starts AArgs[0] with the arguments AArgs, detached: the program is not our
// child, so it leaves no zombie behind and outlives us. A name without "/" is
// searched in PATH. The program gets a fresh session, default signal handling
// and no descriptors beyond stdin, stdout and stderr. Returns 0, or the errno
// of the failed start (a missing program gives ENOENT).
int osSpawnDetached(const std::vector<std::string>& AArgs);

// The system's text for an errno value.
std::string osErrorText(int AErrno);
