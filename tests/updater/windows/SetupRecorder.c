/* Stands in for an update's installer: writes the arguments it was started
   with and its own path, as UTF-8 lines, to the file that
   PELLOX_SETUP_RECORD names, then ends. */
#include <stdio.h>
#include <windows.h>

static void WriteUtf8(FILE* AFile, const wchar_t* AText) {
  char buffer[4096];
  const int n = WideCharToMultiByte(CP_UTF8, 0, AText, -1, buffer, sizeof buffer, NULL, NULL);
  if (n > 0) fprintf(AFile, "%s\n", buffer);
}

int main(void) {
  wchar_t record[MAX_PATH], self[MAX_PATH];
  if (!GetEnvironmentVariableW(L"PELLOX_SETUP_RECORD", record, MAX_PATH)) return 2;
  const wchar_t* args = GetCommandLineW();
  /* The program's name, quoted or not, and the blanks after it. */
  if (*args == L'"') {
    for (++args; *args && *args != L'"'; ++args) {
    }
    if (*args) ++args;
  } else {
    while (*args && *args != L' ' && *args != L'\t') ++args;
  }
  while (*args == L' ' || *args == L'\t') ++args;
  GetModuleFileNameW(NULL, self, MAX_PATH);
  /* Written under another name first, so that the test never reads half a record. */
  wchar_t partial[MAX_PATH + 8];
  swprintf(partial, MAX_PATH + 8, L"%ls.part", record);
  FILE* file = _wfopen(partial, L"wb");
  if (!file) return 3;
  WriteUtf8(file, args);
  WriteUtf8(file, self);
  fclose(file);
  return MoveFileExW(partial, record, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
