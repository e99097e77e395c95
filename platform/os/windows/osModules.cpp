/*
 * Finds the running program's path and folder and loads libraries at run time, with UTF-8 for
 * callers and UTF-16 towards Windows. OsLoadLibrary turns the module handle into a number, 0 on
 * failure, which OsLibrarySymbol and OsFreeLibrary turn back. Addresses taken from a library hold
 * only until it is unloaded.
 */
#include "osModules.h"

#include <windows.h>

#include <filesystem>

#include "osCodePage.h"

namespace {

// Nothing from the current folder or PATH, for the library and for what it needs.
constexpr DWORD SEARCH_FLAGS = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

std::string Utf8(const wchar_t* AText, size_t ACount) {
  return OsUtf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(AText), ACount));
}

std::wstring ModuleFileName() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) return {};
    // A count equal to the buffer size means a cut path: one of 300 characters fills the first
    // 260, then fits in 520.
    if (n < name.size()) {
      name.resize(n);
      return name;
    }
    name.resize(name.size() * 2);  // cut short: a longer buffer
  }
}

std::string ErrorText(DWORD ACode) {
  wchar_t* text = nullptr;
  // The system allocates the text, hence LocalFree below. Inserts are ignored because no arguments
  // are passed for them.
  const DWORD n =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, ACode, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string s = n ? Utf8(text, n) : "error " + std::to_string(ACode);
  ::LocalFree(text);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

}  // namespace

std::string OsProgramFile() {
  const std::wstring name = ModuleFileName();
  return Utf8(name.data(), name.size());
}

std::string OsProgramDir() {
  const std::wstring dir = std::filesystem::path(ModuleFileName()).parent_path().native();
  return Utf8(dir.data(), dir.size());
}

uintptr_t OsLoadLibrary(const std::string& APath, std::string& VError) {
  const std::u16string name = OsUtf8ToUtf16(APath);
  HMODULE lib = ::LoadLibraryExW(reinterpret_cast<const wchar_t*>(name.c_str()), nullptr, SEARCH_FLAGS);
  // Read at once, before another call can replace the error code; on success VError keeps its old
  // content.
  if (!lib) VError = ErrorText(::GetLastError());
  return reinterpret_cast<uintptr_t>(lib);
}

void* OsLibrarySymbol(uintptr_t ALibrary, const char* AName) {
  return reinterpret_cast<void*>(::GetProcAddress(reinterpret_cast<HMODULE>(ALibrary), AName));
}

void OsFreeLibrary(uintptr_t ALibrary) {
  if (ALibrary) ::FreeLibrary(reinterpret_cast<HMODULE>(ALibrary));
}
