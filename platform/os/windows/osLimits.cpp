// Windows has no per-process limit of open files that a program could raise:
// handles are bounded by memory alone (the C runtime's descriptors, which the
// program does not use for ports, by its own table of 8192).

#include "osLimits.h"

bool OsRaiseOpenFileLimit() { return true; }

long OsOpenFileRoom() { return OS_FILE_ROOM_UNKNOWN; }
