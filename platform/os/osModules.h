#pragma once
// The running program's own file, and libraries loaded while it runs.
//
// A library loads from the path it is given, or for a bare name from the
// system's places for libraries; what it needs in turn comes from the same
// places. On Windows those are only the program's folder and System32, never
// the current folder or PATH, where a planted library could lie beside a
// document. Paths are UTF-8. Any thread.

#include <cstdint>
#include <string>

// A path that opens the running program's own file, even when the file was
// replaced since the program started (Linux: /proc/self/exe).
std::string OsProgramFile();
// The folder of the running program's file, links resolved; empty when the
// system cannot tell it.
std::string OsProgramDir();

// The library APath, loaded with everything it refers to resolved; 0 with the
// system's message in VError when it cannot be loaded.
uintptr_t OsLoadLibrary(const std::string& APath, std::string& VError);
// The address of the exported AName in a loaded library; null when it has none.
void* OsLibrarySymbol(uintptr_t ALibrary, const char* AName);
void OsFreeLibrary(uintptr_t ALibrary);
