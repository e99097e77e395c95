/* A library that a test plants in the current folder: it must never load from there. */
__declspec(dllexport) int PelloxPlanted(void) { return 42; }
