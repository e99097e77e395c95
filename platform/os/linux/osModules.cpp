#include "osModules.h"

#include <dlfcn.h>

#include <filesystem>

namespace {

constexpr const char* OWN_FILE = "/proc/self/exe";

}  // namespace

std::string OsProgramFile() { return OWN_FILE; }

std::string OsProgramDir() {
  std::error_code ec;
  return std::filesystem::read_symlink(OWN_FILE, ec).parent_path();
}

uintptr_t OsLoadLibrary(const std::string& APath, std::string& VError) {
  // Local: a library's copies of the program's units stay its own.
  void* lib = ::dlopen(APath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) VError = ::dlerror();
  return reinterpret_cast<uintptr_t>(lib);
}

void* OsLibrarySymbol(uintptr_t ALibrary, const char* AName) {
  return ::dlsym(reinterpret_cast<void*>(ALibrary), AName);
}

void OsFreeLibrary(uintptr_t ALibrary) {
  if (ALibrary) ::dlclose(reinterpret_cast<void*>(ALibrary));
}
