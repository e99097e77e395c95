// Stands in for a program of the installation that is still running while
// an installer runs: started with two paths, it creates the first once it
// runs and ends once the second exists (or after a minute).
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const HANDLE started = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (started == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(started);
  for (int i = 0; i < 600; ++i) {
    if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES) return 0;
    Sleep(100);
  }
  return 3;
}
