#include "cliPorts.h"

#include "LanyxK1.h"
#include "MainLogic.h"
#include "Vandrel.h"
#include "osCodePage.h"
#include "uErrors.h"

namespace {

constexpr uint32_t VDL_INIT_FLAGS = 2;
constexpr uint32_t VDL_LOG_ALL = 0xFFFFFFFF;
constexpr uint32_t VDL_MAX_PORTS = 16;

// A zero-terminated UTF-16 field of the library's records as UTF-8.
template <size_t N>
std::string FieldText(const char16_t (&AField)[N]) {
  std::string bytes;
  for (size_t i = 0; i < N && AField[i] != 0; ++i) {
    bytes += static_cast<char>(AField[i] & 0xFF);
    bytes += static_cast<char>(AField[i] >> 8);
  }
  return OsDecodeText(TTextEncoding::Utf16LE, bytes);
}

// UTF-8 to zero-terminated UTF-16 for the library's arguments.
std::u16string Utf16Text(const std::string& AText) {
  std::string bytes;
  OsEncodeText(TTextEncoding::Utf16LE, AText, bytes);
  std::u16string s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    s += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
  return s;
}

[[noreturn]] void RaiseInitError(int32_t AResult) {
  throw Exception(FormatStr(LoadResString(rsVandrelInitError), AResult));
}

}  // namespace

TPortLibrary::TPortLibrary(const std::string& ALogFile) {
  const int32_t r = VDL_Initialize(nullptr, VDL_INIT_FLAGS);
  if (r < 0) RaiseInitError(r);
  const uint32_t v = VDL_GetVersion();
  if ((v & 0xFF) != 1 || ((v >> 8) & 0xFF) != 0x12) {
    VDL_Finalyze();
    RaiseInitError(r);
  }
  VDL_SetLog(0, nullptr, 0);
  if (!ALogFile.empty()) {
    const std::u16string path = Utf16Text(ALogFile);
    VDL_SetLog(0, path.c_str(), VDL_LOG_ALL);
  }
}

TPortLibrary::~TPortLibrary() {
  CloseReaderPort();
  VDL_Finalyze();
}

std::vector<std::string> ListPorts() {
  uintptr_t list = 0;
  uint32_t count = 0;
  CheckResult(VDL_GetPortInfoList(&list, &count, VDL_PORT_KIND_SERIAL, VDL_MAX_PORTS));
  std::vector<std::string> ports;
  for (uint32_t i = 0; i < count; ++i) {
    TVdlPortInfo info{};
    VDL_GetPortInfo(list, i, &info);
    if (info.m_nKind == 1)
      ports.push_back(FieldText(info.m_sName));
    else if (info.m_nKind == 2 && info.m_sFriendly[0] != 0)
      ports.push_back(FieldText(info.m_sFriendly));
  }
  VDL_CloseHandle(list);
  SortPortNames(ports);
  return ports;
}

