#pragma once
// The resource limits of the program: how many files it may open. Windows has
// no such limit below memory: there the raise succeeds at once and the room is
// OS_FILE_ROOM_UNKNOWN.

// Raises the soft limit of open files to the hard one, for a program that
// opens many ports at once: each port takes descriptors of its own, and the
// usual soft limit (1024) is far below the usual hard one. False when the
// limit could not be raised; the program then runs with the one it has.
bool OsRaiseOpenFileLimit();

// How many more files this process may open now: the soft limit less the
// descriptors open. OS_FILE_ROOM_UNKNOWN when it cannot be told (no limit,
// or the open descriptors cannot be counted). Any thread; reads a folder.
inline constexpr long OS_FILE_ROOM_UNKNOWN = 1L << 30;
long OsOpenFileRoom();
