#pragma once
// Starting programs, always with an argument vector and never through a
// command interpreter, and opening files and links with the user's handler.

#include <cstdint>
#include <string>
#include <vector>

// True when APath names a regular file that this user may execute.
bool osIsExecutableFile(const std::string& APath);

// Starts AArgs[0] with the arguments AArgs, detached: the program is not our
// child, so it leaves no zombie behind and outlives us. A name without "/" is
// searched in PATH (on Windows as CreateProcessW searches). On Linux the
// program gets a fresh session, default signal handling and no descriptors
// beyond stdin, stdout and stderr; on Windows it inherits no handles. Returns
// 0, or the errno of the failed start (a missing program gives ENOENT).
int osSpawnDetached(const std::vector<std::string>& AArgs);

// What a program started with osSpawnAndWait did within the wait.
struct TOsSpawnResult {
  int m_nError = 0;      // the errno of a failed start; 0 when it started
  int m_nExitCode = -1;  // its exit status (128 + signal when killed); -1 while it still runs
};

// Starts AArgs as osSpawnDetached does, but waits up to AWaitMs for the
// program to end, for its exit status. One that still runs then goes on by
// itself; it is reaped in the background when it ends, so it never stays a
// zombie.
TOsSpawnResult osSpawnAndWait(const std::vector<std::string>& AArgs, uint32_t AWaitMs);

// The system's text for an errno value.
std::string osErrorText(int AErrno);

// Opens APath with the user's handler for it: a program is started with the
// blank-separated AParams, anything else (a document, a link) goes to the
// desktop's opener (xdg-open; ShellExecuteW "open" on Windows). Empty when
// done, else the message that says what failed.
std::string osShellOpen(const std::string& APath, const std::string& AParams);
