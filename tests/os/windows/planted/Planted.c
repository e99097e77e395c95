/* A library that a test plants in the current folder, where it must never load
   from, and that carries a version of its own for another. */
__declspec(dllexport) int PelloxPlanted(void) { return 42; }
