// A shared object of the program's version that exports no update entry: a
// file of another build put where the update part belongs.
extern "C" __attribute__((visibility("default"))) int PelloxSomethingElse() { return 0; }
