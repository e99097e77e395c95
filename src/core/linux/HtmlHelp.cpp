// The help library, chmlib, loaded at start-up; files read in a child process.
#include "HtmlHelp.h"

#include <chm_lib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <vector>

#include "osAtomicFile.h"
#include "osIsolated.h"
#include "osModules.h"

namespace {

// The entry points, found once at start-up; the header gives only their types.
struct TChmLib {
  uintptr_t m_hLib = 0;
  decltype(&chm_open) m_pOpen = nullptr;
  decltype(&chm_close) m_pClose = nullptr;
  decltype(&chm_resolve_object) m_pResolve = nullptr;
  decltype(&chm_retrieve_object) m_pRetrieve = nullptr;
  decltype(&chm_enumerate) m_pEnumerate = nullptr;
};

TChmLib g_oChmLib;

template <typename T>
bool Entry(uintptr_t ALib, const char* AName, T& VEntry) {
  VEntry = reinterpret_cast<T>(OsLibrarySymbol(ALib, AName));
  return VEntry != nullptr;
}

static_assert(MAX_HELP_OBJECT_PATH == CHM_MAX_PATHLEN);

bool WriteAll(int AFd, const std::string& AData) {
  size_t done = 0;
  while (done < AData.size()) {
    const ssize_t n = ::write(AFd, AData.data() + done, AData.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The child's side: every object read in full, or a failure.
class THelpFileReader {
public:
  THelpFileReader(chmFile* AFile, int AFd) : m_pFile(AFile), m_hFd(AFd) {}

  bool Run() {
    chmUnitInfo info{};
    // The system record and the full-text index are no "normal" objects, so
    // the enumeration leaves them out; a file without an index is searched by titles.
    if (g_oChmLib.m_pResolve(m_pFile, "/#SYSTEM", &info) != CHM_RESOLVE_SUCCESS || !Send(info)) return false;
    for (const char* index : HELP_INDEX_OBJECTS)
      if (g_oChmLib.m_pResolve(m_pFile, index, &info) == CHM_RESOLVE_SUCCESS && !Send(info)) return false;
    if (!g_oChmLib.m_pEnumerate(m_pFile, CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, &Each, this)) return false;
    if (!m_fOk) return false;
    std::string end;
    AppendHelpStreamEnd(end);
    return WriteAll(m_hFd, end);
  }

private:
  static int Each(chmFile*, chmUnitInfo* AInfo, void* AContext) {
    auto* self = static_cast<THelpFileReader*>(AContext);
    self->m_fOk = self->Send(*AInfo);
    return self->m_fOk ? CHM_ENUMERATOR_CONTINUE : CHM_ENUMERATOR_FAILURE;
  }

  bool Send(chmUnitInfo& AInfo) {
    m_nTotal += AInfo.length;
    if (m_nTotal > MAX_HELP_FILE_BYTES) return false;
    std::vector<unsigned char> data(AInfo.length);
    if (AInfo.length > 0 &&
        g_oChmLib.m_pRetrieve(m_pFile, &AInfo, data.data(), 0, static_cast<LONGINT64>(AInfo.length)) !=
            static_cast<LONGINT64>(AInfo.length))
      return false;
    std::string record;
    AppendHelpObject(record, AInfo.path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    return WriteAll(m_hFd, record);
  }

  chmFile* m_pFile;
  int m_hFd;
  bool m_fOk = true;
  unsigned long long m_nTotal = 0;
};

}  // namespace

const char* const HTML_HELP_LIBRARY = "libchm.so.1";

bool LoadHtmlHelp(const std::string& ALibrary) {
  UnloadHtmlHelp();
  std::string error;
  const uintptr_t lib = OsLoadLibrary(ALibrary, error);
  if (!lib) return false;
  TChmLib found;
  found.m_hLib = lib;
  if (!Entry(lib, "chm_open", found.m_pOpen) || !Entry(lib, "chm_close", found.m_pClose) ||
      !Entry(lib, "chm_resolve_object", found.m_pResolve) || !Entry(lib, "chm_retrieve_object", found.m_pRetrieve) ||
      !Entry(lib, "chm_enumerate", found.m_pEnumerate)) {
    OsFreeLibrary(lib);
    return false;
  }
  g_oChmLib = found;
  return true;
}

void UnloadHtmlHelp() {
  OsFreeLibrary(g_oChmLib.m_hLib);
  g_oChmLib = TChmLib();
}

bool HtmlHelpLoaded() { return g_oChmLib.m_hLib != 0; }

bool ShowHelpInViewer(uintptr_t, const std::string&, const std::string&) { return false; }

bool ReadHelpFile(const std::string& AFileName, THelpObjects& VObjects) {
  VObjects.clear();
  if (!HtmlHelpLoaded()) return false;
  // A FIFO, a device, a link loop or a huge file is refused before the child starts.
  TOsFd fd;
  struct stat st;
  if (!OsOpenRegularFile(AFileName, O_RDONLY, fd).Ok() || ::fstat(fd.Get(), &st) != 0 || st.st_size <= 0 ||
      static_cast<uint64_t>(st.st_size) > MAX_HELP_FILE_BYTES)
    return false;
  // The child inherits the descriptor and opens the file through it.
  const std::string opened = "/proc/self/fd/" + std::to_string(fd.Get());
  std::string stream;
  const bool read = osRunIsolated(
      [&](int AFd) {
        chmFile* file = g_oChmLib.m_pOpen(opened.c_str());
        if (!file) return 1;
        const bool ok = THelpFileReader(file, AFd).Run();
        g_oChmLib.m_pClose(file);
        return ok ? 0 : 1;
      },
      MAX_HELP_FILE_BYTES + (1u << 20), ReadHelpTimeoutMs(static_cast<uint64_t>(st.st_size)), stream);
  return read && ParseHelpObjects(stream, VObjects);
}
