#pragma once
// Work that may crash or hang on bad input (a library reading a damaged
// file), done in a child process of its own so that the caller survives it.
// Linux only: the child is a fork, which Windows does not have.

#include <cstddef>
#include <functional>
#include <string>

// Runs AWork in a forked child, which writes its result to the descriptor it
// is given and returns its exit status. Gives true with what it wrote in
// VOutput when the child ended with status 0 within ATimeoutMs; false when it
// crashed, failed, took longer (it is killed then), wrote more than
// AMaxBytes, or could not be started. Blocks the calling thread meanwhile.
// The child only runs AWork and leaves with _exit: no atexit handlers, no
// destructors of the parent's objects.
bool osRunIsolated(const std::function<int(int AFd)>& AWork, size_t AMaxBytes, int ATimeoutMs, std::string& VOutput);
