// Linked into every program of the build and run before its main: libraries
// load only from the program's own folder and System32, never from the
// current folder or PATH, where a planted library could lie beside a
// document. Qt's plugins load by full path, and what they need lies beside
// the program.

#include "osWin32.h"

namespace {

__attribute__((constructor(101))) void RestrictLibrarySearch() {
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace
