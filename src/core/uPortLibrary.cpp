#include "uPortLibrary.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>

#include "LanyxK1.h"
#include "Vandrel.h"
#include "osCodePage.h"
#include "osFolders.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUtils.h"

void SortPortNames(std::vector<std::string>& VPorts) {
  auto lower = [](unsigned char c) { return std::tolower(c); };
  std::stable_sort(VPorts.begin(), VPorts.end(), [&](const std::string& A, const std::string& B) {
    return std::lexicographical_compare(A.begin(), A.end(), B.begin(), B.end(),
                                        [&](char x, char y) { return lower(x) < lower(y); });
  });
}

namespace {

// A name field of the port information, which need not end in a zero.
template <size_t N>
std::string PortInfoName(const char16_t (&AField)[N]) {
  size_t len = 0;
  while (len < N && AField[len] != 0) ++len;
  return OsUtf16ToUtf8(std::u16string_view(AField, len));
}

// The port library's list of the present ports. It holds at most as many as
// asked for, so a full list is asked for again with twice the room.
uint32_t OpenPortInfoList(uintptr_t& VList) {
  constexpr uint32_t FIRST_ASK = 16;
  for (uint32_t max = FIRST_ASK;; max *= 2) {
    uint32_t count = 0;
    CheckResult(VDL_GetPortInfoList(&VList, &count, VDL_PORT_KIND_SERIAL, max));
    if (count < max || max > UINT32_MAX / 2) return count;
    VDL_CloseHandle(VList);
  }
}

}  // namespace

std::vector<std::string> ReadPortList() {
  uintptr_t list = 0;
  const uint32_t count = OpenPortInfoList(list);
  std::vector<std::string> ports;
  for (uint32_t i = 0; i < count; ++i) {
    TVdlPortInfo info{};
    VDL_GetPortInfo(list, i, &info);
    if (info.m_nKind == VDL_PORT_KIND_SERIAL)
      ports.push_back(PortInfoName(info.m_sName));
    else if (info.m_nKind == VDL_PORT_KIND_NAMED && info.m_sFriendly[0] != 0)
      ports.push_back(PortInfoName(info.m_sFriendly));
  }
  VDL_CloseHandle(list);
  SortPortNames(ports);
  return ports;
}

bool IsNetworkPortName(const std::string& AName) {
  static const std::regex kName(R"(^(rfc2217|socket)://(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9._-]+):([0-9]{1,5})$)");
  std::smatch m;
  if (!std::regex_match(AName, m, kName)) return false;
  const int port = std::stoi(m[3].str());
  return port >= 1 && port <= 65535;
}

std::vector<std::string> ReadPortList(const std::vector<std::string>& ANetworkPorts) {
  std::vector<std::string> ports = ReadPortList();
  for (const std::string& port : ANetworkPorts)
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
  SortPortNames(ports);
  return ports;
}

TPortLibrary::TPortLibrary(const std::string& ALogFile) {
  constexpr uint32_t INIT_FLAGS = 2;
  constexpr uint32_t VERSION_MAJOR = 1, VERSION_MINOR = 0x12;
  const int32_t result = VDL_Initialize(nullptr, INIT_FLAGS);
  const uint32_t version = result < 0 ? 0 : VDL_GetVersion();
  if ((version & 0xFF) != VERSION_MAJOR || ((version >> 8) & 0xFF) != VERSION_MINOR) {
    if (result >= 0) VDL_Finalyze();
    throw Exception(FormatStr(LoadResString(rsVandrelInitError), result));
  }
  SetPortLibraryLog("");
  m_sLogError = SetPortLibraryLog(ALogFile);
}

TPortLibrary::~TPortLibrary() { VDL_Finalyze(); }

bool MayHoldReader(const std::string& APort) { return VdlIsReaderPort(APort); }

void ReleaseAllPorts() { VDL_Finalyze(); }

void RegisterReaderAdapters() {
  // FTDI's FT232R and the maker's two adapters under the same vendor.
  static const TVdlUsbId kReaderUsbIds[] = {{0x0403, 0x6001}, {0x0403, 0x6015}, {0x0403, 0x6010}, {0, 0}};
  // The device record's values for the readers' line: its type, 9600 baud and the frame code.
  constexpr uint32_t READER_DEVICE_TYPE = 5;
  constexpr uint32_t READER_BAUD_RATE = 9600;
  constexpr uint8_t READER_FRAME = 13;
  TVdlDeviceRec device{};
  device.m_pUsbIds = kReaderUsbIds;
  device.m_nType = READER_DEVICE_TYPE;
  device.m_nBaudRate = READER_BAUD_RATE;
  device.m_nFrame = READER_FRAME;
  VDL_RegSerialDevice(&device);
}

TDeviceWatch::TDeviceWatch(uintptr_t AReceiver, uint32_t AMessage) {
  constexpr uint32_t NOTIFY_FLAGS = 1;  // what the library's record asks for
  TVdlNotifyRec notify{};
  notify.m_nType = VDL_NOTIFY_TYPE;
  notify.m_hWnd = AReceiver;
  notify.m_nMessage = AMessage;
  notify.m_nFlags = NOTIFY_FLAGS;
  if (VDL_DD_SetNotification(&m_hNotify, &notify) < 0) m_hNotify = 0;
}

TDeviceWatch::~TDeviceWatch() {
  if (m_hNotify != 0) VDL_CloseHandle(m_hNotify);
}

TDeviceWatch::TChanges TDeviceWatch::Take() {
  TChanges changes;
  uint32_t kind = 0;
  uintptr_t param = 0;
  while (m_hNotify != 0 && VDL_DD_GetNextMessage(m_hNotify, &kind, &param) == 0) {
    if (kind < VDL_DD_ARRIVED || kind > VDL_DD_CHANGED) continue;
    changes.m_fChanged = true;
    if (kind == VDL_DD_REMOVED)
      changes.m_fWent = true;
    else
      changes.m_fCame = true;
  }
  return changes;
}

std::string DebugLogPath(const std::string& ASettingsFile) {
  std::filesystem::path log(ASettingsFile);
  log.replace_extension(".log");
  return log.string();
}

std::string PrepareDebugLog(const std::string& ASettingsFile) {
  const std::string log = DebugLogPath(ASettingsFile);
  osForceDirectories(std::filesystem::path(log).parent_path().string());
  return log;
}

std::string SetPortLibraryLog(const std::string& APath) {
  constexpr uint32_t LOG_ALL = 0xFFFFFFFF;
  if (APath.empty()) {
    VDL_SetLog(0, nullptr, 0);
    return {};
  }
  const std::u16string path = OsUtf8ToUtf16(APath);
  const int32_t result = VDL_SetLog(0, path.c_str(), LOG_ALL);
  return result < 0 ? VDL_GetErrorText(result) : std::string();
}
