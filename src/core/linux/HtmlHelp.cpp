#include "HtmlHelp.h"

#include <chm_lib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "osAtomicFile.h"
#include "osIsolated.h"

namespace {

// The entry points, found once at start-up; the header gives only their types.
struct TChmLib {
  void* m_hLib = nullptr;
  decltype(&chm_open) m_pOpen = nullptr;
  decltype(&chm_close) m_pClose = nullptr;
  decltype(&chm_resolve_object) m_pResolve = nullptr;
  decltype(&chm_retrieve_object) m_pRetrieve = nullptr;
  decltype(&chm_enumerate) m_pEnumerate = nullptr;
};

TChmLib g_oChmLib;

template <typename T>
bool Entry(void* ALib, const char* AName, T& VEntry) {
  VEntry = reinterpret_cast<T>(::dlsym(ALib, AName));
  return VEntry != nullptr;
}

constexpr uint32_t STREAM_END = 0xFFFFFFFF;
constexpr size_t MAX_OBJECT_PATH = CHM_MAX_PATHLEN;

void AppendLength(std::string& VStream, uint32_t ALength) {
  for (int i = 0; i < 4; ++i) VStream += static_cast<char>((ALength >> (8 * i)) & 0xFF);
}

bool TakeLength(std::string_view AStream, size_t& VPos, uint32_t& VLength) {
  if (AStream.size() - VPos < 4) return false;
  VLength = 0;
  for (int i = 0; i < 4; ++i) VLength |= static_cast<uint32_t>(static_cast<uint8_t>(AStream[VPos + i])) << (8 * i);
  VPos += 4;
  return true;
}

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

bool LoadHtmlHelp(const std::string& ALibrary) {
  UnloadHtmlHelp();
  void* lib = ::dlopen(ALibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  TChmLib found;
  found.m_hLib = lib;
  if (!Entry(lib, "chm_open", found.m_pOpen) || !Entry(lib, "chm_close", found.m_pClose) ||
      !Entry(lib, "chm_resolve_object", found.m_pResolve) || !Entry(lib, "chm_retrieve_object", found.m_pRetrieve) ||
      !Entry(lib, "chm_enumerate", found.m_pEnumerate)) {
    ::dlclose(lib);
    return false;
  }
  g_oChmLib = found;
  return true;
}

void UnloadHtmlHelp() {
  if (g_oChmLib.m_hLib) ::dlclose(g_oChmLib.m_hLib);
  g_oChmLib = TChmLib();
}

bool HtmlHelpLoaded() { return g_oChmLib.m_hLib != nullptr; }

int ReadHelpTimeoutMs(uint64_t AFileSize) {
  return READ_HELP_BASE_MS +
         static_cast<int>(std::min<uint64_t>(AFileSize, MAX_HELP_FILE_BYTES) / READ_HELP_BYTES_PER_MS);
}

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

void AppendHelpObject(std::string& VStream, std::string_view APath, std::string_view AData) {
  AppendLength(VStream, static_cast<uint32_t>(APath.size()));
  VStream.append(APath);
  AppendLength(VStream, static_cast<uint32_t>(AData.size()));
  VStream.append(AData);
}

void AppendHelpStreamEnd(std::string& VStream) { AppendLength(VStream, STREAM_END); }

bool ParseHelpObjects(std::string_view AStream, THelpObjects& VObjects) {
  VObjects.clear();
  size_t pos = 0;
  for (;;) {
    uint32_t pathLen = 0, dataLen = 0;
    if (!TakeLength(AStream, pos, pathLen)) break;
    if (pathLen == STREAM_END) {
      if (pos == AStream.size()) return true;
      break;
    }
    if (pathLen == 0 || pathLen > MAX_OBJECT_PATH || AStream.size() - pos < pathLen) break;
    std::string path(AStream.substr(pos, pathLen));
    pos += pathLen;
    if (!TakeLength(AStream, pos, dataLen) || AStream.size() - pos < dataLen) break;
    VObjects.emplace(std::move(path), std::string(AStream.substr(pos, dataLen)));
    pos += dataLen;
  }
  VObjects.clear();
  return false;
}
