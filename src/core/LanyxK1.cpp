#include "LanyxK1.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>
#include <thread>

#include "LanyxK1Answer.h"
#include "Vandrel.h"
#include "osCodePage.h"
#include "osEvents.h"
#include "uErrors.h"

namespace {

constexpr uint32_t BAUD_RATE = 9600;
constexpr uint8_t STOP_BITS_TWO = 2;

constexpr uint8_t CMD_GET_VERSION = 0x28;
constexpr uint8_t CMD_READ_CONFIG = 0x2A;
constexpr uint8_t CMD_WRITE_CONFIG = 0x1C;
constexpr uint8_t CMD_WRITE_CODE_KEY = 0x1A;
constexpr uint8_t CMD_WRITE_KEY = 0x5F;
constexpr uint8_t STATUS_OLD_FIRMWARE = 4;  // the old firmware's answer to the version query
constexpr uint8_t PROBE_SEQ = 1;
constexpr uint32_t PROBE_TIMEOUT_MS = 500;

constexpr int COMMAND_TRIES = 3;
constexpr uint32_t READ_TIMEOUT_MS = 1500;
constexpr uint32_t WRITE_TIMEOUT_MS = 1000;

uint32_t ReadLE32(const uint8_t* A) {
  return uint32_t(A[0]) | uint32_t(A[1]) << 8 | uint32_t(A[2]) << 16 | uint32_t(A[3]) << 24;
}


int32_t OpenPort(const std::string& AName, uint32_t APortKind, bool ATwoStopBits, uintptr_t& VPort) {
  std::u16string name = OsUtf8ToUtf16(AName);
  TVdlPortParams params{};
  params.m_pName = name.c_str();
  params.m_nKind = APortKind;
  params.m_nBaudRate = BAUD_RATE;
  params.m_nStopBits = ATwoStopBits ? STOP_BITS_TWO : 0;
  VPort = 0;
  int32_t r = VDL_Port_Open(&VPort, &params);
  if (r < 0) VPort = 0;
  return r;
}

int32_t AskNotification(uintptr_t APort, uintptr_t AEvent) { return VDL_Port_SetNotification(APort, AEvent, 0, 0, 1); }

[[noreturn]] void RaiseEventError(int AErrno) {
  throw EOSError(std::string("Cannot create an event: ") + std::strerror(AErrno));
}

// The common judgement of an answer: status 0x55 and ADataCount data bytes.
int32_t JudgeAnswer(const TBytes& AAnswer, size_t ADataCount) {
  if (AAnswer.empty()) return RD_BAD_ANSWER;
  if (AAnswer[0] != RD_STATUS_OK) return RD_STATUS_BASE - AAnswer[0];
  if (AAnswer.size() < 1 + ADataCount) return RD_BAD_ANSWER;
  return 0;
}

// The answer to command 0x28 (version query, probe, search): the reader
// information word, or 0 from a reader of the old firmware (status 4).
int32_t JudgeInfoAnswer(const TBytes& AAnswer, uint32_t& VInfo) {
  if (!AAnswer.empty() && AAnswer[0] == STATUS_OLD_FIRMWARE) {
    VInfo = 0;
    return 0;
  }
  int32_t r = JudgeAnswer(AAnswer, 4);
  if (r == 0) VInfo = ReadLE32(&AAnswer[1]);
  return r;
}

// One port during a search (and the single-port probe): the port, its own
// input event and the bytes received so far.
class _TFindPortInfo {
public:
  _TFindPortInfo() : m_hEvent(OsCreateEvent()) {}
  ~_TFindPortInfo() {
    ClosePort();
    if (m_hEvent) OsCloseEvent(m_hEvent);
  }
  _TFindPortInfo(const _TFindPortInfo&) = delete;
  _TFindPortInfo& operator=(const _TFindPortInfo&) = delete;

  void ClosePort() {
    if (m_hPort) VDL_CloseHandle(m_hPort);
    m_hPort = 0;
  }
  // Opens the port with input notification on m_hEvent; on failure the port is closed.
  int32_t Open(const std::string& AName, uint32_t APortKind, bool ATwoStopBits) {
    int32_t r = OpenPort(AName, APortKind, ATwoStopBits, m_hPort);
    if (r < 0) return r;
    int32_t n = AskNotification(m_hPort, m_hEvent);
    if (n < 0) {
      ClosePort();
      return n;
    }
    return r;
  }
  // Reads what waits into the answer's assembler; true when a frame is
  // complete and holds the version answer (a broken frame is dropped).
  bool Poll(uint32_t& VValue);

  uintptr_t m_hPort = 0;
  uintptr_t m_hEvent = 0;
  TAnswerAssembler m_oAnswer;
};

bool _TFindPortInfo::Poll(uint32_t& VValue) {
  const uint32_t room = static_cast<uint32_t>(m_oAnswer.FreeCount());
  uint32_t waiting = 0, got = 0;
  if (VDL_Port_GetInCount(m_hPort, &waiting) < 0 || waiting == 0) return false;
  if (VDL_Port_Read(m_hPort, m_oAnswer.FreeSpace(), std::min(waiting, room), &got) < 0) return false;
  TBytes payload;
  // A frame that is no version answer leaves the bytes behind it to be judged.
  for (int added = static_cast<int>(std::min(got, room)); m_oAnswer.Commit(added, payload); added = 0)
    if (JudgeInfoAnswer(payload, VValue) == 0) return true;
  return false;
}

TBytes ProbeFrame() { return BuildFrame(CMD_GET_VERSION, PROBE_SEQ, {RD_PROBE_DATA}); }

int32_t WriteFrame(uintptr_t APort, const TBytes& AFrame) {
  return VDL_Port_Write(APort, AFrame.data(), static_cast<uint32_t>(AFrame.size()));
}

// The names that the port library connects over the network.
bool IsNetworkPort(const std::string& AName) {
  return AName.rfind("rfc2217://", 0) == 0 || AName.rfind("socket://", 0) == 0;
}

uint32_t TimeLeft(uint32_t AStart, uint32_t ATimeoutMs) {
  uint32_t elapsed = OsGetTickCount() - AStart;
  return elapsed >= ATimeoutMs ? 0 : ATimeoutMs - elapsed;
}

struct TResultRow {
  int32_t m_nCode;
  int m_nId;
};

constexpr TResultRow g_aResultTexts[] = {
    {VDL_E_PORT_NOT_EXIST, rsPortNotExist},
    {VDL_E_PORT_BUSY, rsPortBusy},
    {VDL_E_PORT_IO, rsErrorPort},
    {VDL_E_PORT_CONFIG, rsErrorConfigPort},
    {static_cast<int32_t>(0x80040208), rsUnableLoadFtd2xx},
    {VDL_E_OUT_OF_MEMORY, rsNotEnoughMemory},
    {VDL_E_TOO_MANY_FILES, rsTooManyFiles},
    {RD_NO_ANSWER, rsNotResponding},
    {RD_BAD_ANSWER, rsIncorrectResponse},
    {RD_STATUS_BASE - 1, rsStatusChecksum},
    {RD_STATUS_BASE - 2, rsStatusInvalidCommand},
    {RD_STATUS_BASE - 3, rsStatusIncorrectData},
    {RD_STATUS_BASE - 4, rsStatusResources},
    {RD_STATUS_BASE - 5, rsStatusHardware},
    {RD_STATUS_BASE - 6, rsStatusCardValidity},
    {RD_STATUS_BASE - 7, rsStatusCardResponse},
    {RD_STATUS_BASE - 8, rsStatusAuthorization},
    {RD_STATUS_BASE - 9, rsStatusCardRefuse},
};

}  // namespace

// ---- The reader connection

namespace {

// The bytes of the calling thread's last exchange that ended in RD_NO_FRAME.
thread_local uint64_t t_nJunkBytes = 0;

int32_t NoAnswer(uint64_t AReceived) {
  if (AReceived == 0) return RD_NO_ANSWER;
  t_nJunkBytes = AReceived;
  return RD_NO_FRAME;
}

// ReadAnswer, with VReceived counting every byte read, and a frame for which
// AStale holds (its sequence and command bytes) dropped as it comes.
int32_t ReadFrame(uintptr_t APort, uintptr_t AEvent, uint32_t ATimeoutMs,
                  const std::function<bool(uint8_t ASeq, uint8_t ACmd)>& AStale, TBytes& VAnswer, uint64_t& VReceived) {
  VAnswer.clear();
  TAnswerAssembler answer;
  const uint32_t start = OsGetTickCount();
  for (;;) {
    uint32_t waiting = 0;
    int32_t r = VDL_Port_GetInCount(APort, &waiting);
    if (r < 0) return r;
    if (waiting > 0) {
      const uint32_t room = static_cast<uint32_t>(answer.FreeCount());
      uint32_t got = 0;
      r = VDL_Port_Read(APort, answer.FreeSpace(), std::min(waiting, room), &got);
      if (r < 0) return r;
      got = std::min(got, room);
      VReceived += got;
      for (int added = static_cast<int>(got); answer.Commit(added, VAnswer); added = 0) {
        // A broken frame carries no bytes to trust.
        if (VAnswer.empty() || !AStale || !AStale(answer.Seq(), answer.Cmd())) return 0;
        VAnswer.clear();
      }
    }
    // A stream of bytes that never forms a frame must not outlast the timeout.
    const uint32_t left = TimeLeft(start, ATimeoutMs);
    if (left == 0 || !WaitInput(APort, AEvent, left, waiting)) {
      // A port that failed meanwhile reports its own code rather than silence.
      r = VDL_Port_GetInCount(APort, &waiting);
      return r < 0 ? r : RD_NO_ANSWER;
    }
  }
}

}  // namespace


int32_t TReaderConnection::Open(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits) {
  Close();
  int32_t r = OpenPort(APortName, APortKind, ATwoStopBits, m_hPort);
  if (r < 0) return r;
  if (!m_hEvent) m_hEvent = OsCreateEvent();
  if (!m_hEvent) {
    // Without the event no answer could ever be waited for.
    int e = errno;
    Close();
    RaiseEventError(e);
  }
  AskNotification(m_hPort, m_hEvent);
  return r;
}

void TReaderConnection::Close() {
  if (m_hPort) VDL_CloseHandle(m_hPort);
  m_hPort = 0;
  if (m_hEvent) OsCloseEvent(m_hEvent);
  m_hEvent = 0;
  m_nLineFailure = 0;
  m_aTimedOut = {};  // a new line carries no answers of the old one
}

bool TReaderConnection::LineFailed() const {
  uint32_t count = 0;
  return m_hPort != 0 && VDL_Port_GetInCount(m_hPort, &count) < 0;
}

bool TReaderConnection::IsLate(uint8_t ASeq, uint8_t ACmd) const {
  return std::any_of(m_aTimedOut.begin(), m_aTimedOut.end(), [&](const TTimedOut& A) {
    const uint8_t age = static_cast<uint8_t>(m_nSeq - A.m_nSeq);
    return A.m_fSet && A.m_nSeq == ASeq && A.m_nCmd == ACmd && age > 0 && age <= LATE_WINDOW;
  });
}

int32_t TReaderConnection::Exchange(uint8_t ACmd, const TBytes& AData, int ATries, uint32_t ATimeoutMs,
                                    TBytes& VAnswer) {
  VAnswer.clear();
  if (!m_hPort) return m_nLineFailure ? m_nLineFailure : VDL_E_PORT_IO;
  int32_t r = VDL_E_FAIL;
  ++m_nSeq;
  const TBytes frame = BuildFrame(ACmd, m_nSeq, AData);
  // The answer of an earlier exchange that timed out may come now: it names
  // that exchange in its sequence and command bytes. Any other frame is taken,
  // so that a reader whose firmware fills these bytes otherwise still works.
  const auto late = [this](uint8_t ASeq, uint8_t ACmd) { return IsLate(ASeq, ACmd); };
  uint64_t received = 0;
  for (int i = 0; i < ATries; ++i) {
    r = WriteFrame(m_hPort, frame);
    if (r >= 0) r = ReadFrame(m_hPort, m_hEvent, ATimeoutMs, late, VAnswer, received);
    if (r != RD_NO_ANSWER) break;
    VDL_Port_Clear(m_hPort, -1, -1);
    // A try that timed out may still be answered, after a later one too.
    if (i == 0) m_aTimedOut[m_nTimedOut++ % m_aTimedOut.size()] = {true, m_nSeq, ACmd};
  }
  if (r == RD_NO_ANSWER) r = NoAnswer(received);
  // Here a failure other than silence comes from the port itself (an adapter
  // pulled out, say): close it, so that the next operation opens it again
  // instead of failing on the dead handle forever.
  if (r < 0 && !IsNoAnswer(r) && ATries > 0) {
    Close();
    m_nLineFailure = r;
  }
  return r;
}

bool WaitInput(uintptr_t APort, uintptr_t AEvent, uint32_t ATimeoutMs, uint32_t& VCount) {
  const uint32_t start = OsGetTickCount();
  for (;;) {
    // Reset before asking the count: input arriving after the question sets it again.
    OsResetEvent(AEvent);
    VCount = 0;
    if (VDL_Port_GetInCount(APort, &VCount) < 0) return false;
    if (VCount > 0) return true;
    const uint32_t left = TimeLeft(start, ATimeoutMs);
    if (left == 0) return false;
    switch (OsWaitForEvent(AEvent, left)) {
      case OS_WAIT_OBJECT_0: continue;
      case OS_WAIT_TIMEOUT: return VDL_Port_GetInCount(APort, &VCount) >= 0 && VCount > 0;
      default: return false;
    }
  }
}

int32_t ReadAnswer(uintptr_t APort, uintptr_t AEvent, uint32_t ATimeoutMs, TBytes& VAnswer) {
  uint64_t received = 0;
  const int32_t r = ReadFrame(APort, AEvent, ATimeoutMs, nullptr, VAnswer, received);
  return r == RD_NO_ANSWER ? NoAnswer(received) : r;
}

// ---- Search and probe

namespace {

// Opens every port of the search, each with an entry of VList; the result of
// each open, in list order, and the message of each failure (VTexts). A
// network port may take seconds to connect: those connect side by side, each
// message made on its thread, which has the library's text of the failure.
// Serial ports open on the caller's thread, which keeps the text of a refusal
// for the caller. A port that finds no thread or no descriptor while
// connections are under way waits until they are done, which gives back their
// threads (and the descriptors of those that failed), and then opens in turn:
// its open needs the port library's reader thread.
std::vector<int32_t> OpenSearchPorts(const std::vector<std::string>& APorts, uint32_t APortKind, bool ATwoStopBits,
                                     std::vector<std::unique_ptr<_TFindPortInfo>>& VList,
                                     std::vector<std::string>& VTexts) {
  std::vector<int32_t> opened(APorts.size(), VDL_E_FAIL);
  VTexts.assign(APorts.size(), std::string());
  std::vector<size_t> waiting;  // the ports that wait for the connections under way
  auto open = [&](_TFindPortInfo* AInfo, size_t AIndex) {
    opened[AIndex] = AInfo->Open(APorts[AIndex], APortKind, ATwoStopBits);
    VTexts[AIndex] = ResultText(opened[AIndex]);
  };
  {
    std::vector<std::jthread> connecting;  // joined before the waiting ports open
    for (size_t i = 0; i < APorts.size(); ++i) {
      VList.push_back(std::make_unique<_TFindPortInfo>());
      _TFindPortInfo* info = VList.back().get();
      if (info->m_hEvent && IsNetworkPort(APorts[i])) {
        try {
          connecting.emplace_back(open, info, i);
          continue;
        } catch (const std::system_error&) {
          // no thread to be had, and its open would need one as well
          if (!connecting.empty()) {
            waiting.push_back(i);
            continue;
          }
        }
      }
      if (info->m_hEvent) open(info, i);
      const bool wanting = !info->m_hEvent || opened[i] == VDL_E_OUT_OF_MEMORY || opened[i] == VDL_E_TOO_MANY_FILES;
      if (wanting && !connecting.empty()) waiting.push_back(i);
    }
  }
  for (size_t i : waiting) {
    if (!VList[i]->m_hEvent) VList[i] = std::make_unique<_TFindPortInfo>();
    if (VList[i]->m_hEvent) open(VList[i].get(), i);
  }
  return opened;
}

}  // namespace

int32_t FindReaderPort(const std::vector<std::string>& APorts, uint32_t APortKind, bool ATwoStopBits, int& VIndex,
                       uint32_t& VValue, const TPortFilter& AReportRefusal, std::vector<TPortFailure>* VFailures) {
  constexpr uint32_t SEARCH_MS = PROBE_TIMEOUT_MS;
  VIndex = -1;
  VValue = 0;
  std::vector<std::unique_ptr<_TFindPortInfo>> list;
  std::vector<uintptr_t> events;
  std::vector<size_t> owners;  // list index of each event in the wait set
  // Without any open port, a port refused for lack of permission is what
  // the user can mend (its text names the group to join).
  int32_t none = RD_NO_PORT_OPENED;
  bool quietRefusal = false;  // a refused port that counts as one without a reader
  std::vector<std::string> texts;
  const std::vector<int32_t> opened = OpenSearchPorts(APorts, APortKind, ATwoStopBits, list, texts);
  for (size_t i = 0; i < list.size(); ++i) {
    // A network port is one the user named: why it failed is worth telling.
    if (VFailures && opened[i] < 0 && IsNetworkPort(APorts[i])) VFailures->push_back({APorts[i], opened[i], texts[i]});
    if (opened[i] >= 0) {
      events.push_back(list[i]->m_hEvent);
      owners.push_back(i);
    } else if (opened[i] == VDL_E_ACCESS_DENIED) {
      if (!AReportRefusal || AReportRefusal(APorts[i]))
        none = opened[i];
      else
        quietRefusal = true;
    }
  }
  if (events.empty()) return none == RD_NO_PORT_OPENED && quietRefusal ? 0 : none;

  const TBytes probe = ProbeFrame();
  bool anyOpen = false;
  for (auto& info : list) {
    if (info->m_hPort && WriteFrame(info->m_hPort, probe) < 0) info->ClosePort();
    anyOpen = anyOpen || info->m_hPort != 0;
  }

  const uint32_t start = OsGetTickCount();
  for (uint32_t left; anyOpen && VIndex < 0 && (left = TimeLeft(start, SEARCH_MS)) > 0;) {
    const uint32_t w = OsWaitForEvents(static_cast<uint32_t>(events.size()), events.data(), left);
    if (w >= OS_WAIT_OBJECT_0 + events.size()) break;  // timeout or failure
    OsResetEvent(events[w - OS_WAIT_OBJECT_0]);
    const size_t idx = owners[w - OS_WAIT_OBJECT_0];
    _TFindPortInfo& info = *list[idx];
    if (info.m_hPort && info.Poll(VValue)) {
      info.ClosePort();
      VIndex = static_cast<int>(idx);
    }
  }
  for (size_t i = 0; VIndex < 0 && i < list.size(); ++i) {
    if (list[i]->m_hPort && list[i]->Poll(VValue)) VIndex = static_cast<int>(i);
  }
  return 0;
}

int32_t ProbePort(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits, uint32_t& VValue) {
  VValue = 0;
  _TFindPortInfo probe;  // closes port and event on every way out
  if (!probe.m_hEvent) RaiseEventError(errno);
  int32_t r = probe.Open(APortName, APortKind, ATwoStopBits);
  if (r < 0) return r;
  r = WriteFrame(probe.m_hPort, ProbeFrame());
  if (r < 0) return r;
  TBytes answer;
  r = ReadAnswer(probe.m_hPort, probe.m_hEvent, PROBE_TIMEOUT_MS, answer);
  if (r < 0) return r;
  return JudgeInfoAnswer(answer, VValue);
}

// ---- Commands

int32_t TReaderConnection::RdGetVersion(uint32_t& VInfo) {
  VInfo = 0;
  TBytes answer;
  int32_t r = Exchange(CMD_GET_VERSION, {}, 1, PROBE_TIMEOUT_MS, answer);
  if (r < 0) return r;
  return JudgeInfoAnswer(answer, VInfo);
}

int32_t TReaderConnection::RdReadConfig(TReaderConfig& VConfig) {
  TBytes answer;
  int32_t r = Exchange(CMD_READ_CONFIG, {0x00}, COMMAND_TRIES, READ_TIMEOUT_MS, answer);
  if (r < 0) return r;
  r = JudgeAnswer(answer, 4);
  if (r < 0) return r;
  VConfig.m_nState = answer[1];
  VConfig.m_oFormat = {answer[2] & 0x3F, (answer[2] & 0x40) != 0, answer[3], answer[4]};
  return 0;
}

int32_t TReaderConnection::WriteCommand(uint8_t ACmd, const TBytes& AData) {
  TBytes answer;
  int32_t r = Exchange(ACmd, AData, COMMAND_TRIES, WRITE_TIMEOUT_MS, answer);
  return r < 0 ? r : JudgeAnswer(answer, 0);
}

int32_t TReaderConnection::RdWriteConfig(const TOutFormat& AFormat) {
  const uint8_t mode = static_cast<uint8_t>((AFormat.m_nMode & 0x3F) | (AFormat.m_fNoParity ? 0x40 : 0));
  return WriteCommand(CMD_WRITE_CONFIG,
                      {mode, static_cast<uint8_t>(AFormat.m_nUid1K), static_cast<uint8_t>(AFormat.m_nUidUL)});
}

int32_t TReaderConnection::RdWriteCodeKey(const TMifKey& AKey, int ABlock) {
  TBytes data(AKey.begin(), AKey.end());
  data.push_back(static_cast<uint8_t>(ABlock));
  return WriteCommand(CMD_WRITE_CODE_KEY, data);
}

int32_t TReaderConnection::RdWriteKey(int AEntry, bool AKeyB, const TMifKey& AKey) {
  // Sized once: an insert behind two bytes made GCC 12 warn of a copy out of bounds.
  TBytes data(2 + AKey.size());
  data[0] = AKeyB ? 1 : 0;
  data[1] = static_cast<uint8_t>(AEntry);
  std::copy(AKey.begin(), AKey.end(), data.begin() + 2);
  return WriteCommand(CMD_WRITE_KEY, data);
}

void DecodeRdInfo(uint32_t AInfo, TRdModel& VModel, bool& VOldFirmware, uint32_t& VVersion) {
  VOldFirmware = AInfo == 0;
  VModel = RdModelFromInfoCode(static_cast<uint8_t>(AInfo >> 24));
  VVersion = (AInfo >> 24) | (AInfo >> 8 & 0xFF00) | (AInfo << 8 & 0xFF0000) | AInfo << 24;
}

std::string ResultText(int32_t ACode) {
  if (ACode >= 0) return {};
  if (ACode == RD_NO_FRAME) return FormatStr(LoadResString(rsNoAnswerFrame), t_nJunkBytes);
  for (const TResultRow& row : g_aResultTexts)
    if (row.m_nCode == ACode) return LoadResString(row.m_nId);
  // The format's %s says what the number means, so that no message ends in an
  // empty colon.
  int32_t shown = ACode;
  std::string text;
  if (ACode == RD_NO_PORT_OPENED) {
    text = LoadResString(rsNoPortOpened);
  } else if (ACode <= RD_STATUS_BASE && ACode >= RD_STATUS_BASE - 0xFF) {
    // A status without a text of its own, 0 among them; from 10 on it is shown as -s.
    if (ACode < RD_STATUS_BASE) shown = ACode - RD_STATUS_BASE;
    text = LoadResString(rsUnknownStatus);
  } else if (const char* library = VDL_GetErrorText(ACode)) {
    text = library;  // the library's codes are shown as they are
  }
  return FormatStr(LoadResString(rsErrorCode), shown, text);
}

void CheckResult(int32_t ACode) {
  if (ACode < 0) throw Exception(ResultText(ACode));
}

bool IsNoAnswer(int32_t ACode) { return ACode == RD_NO_ANSWER || ACode == RD_NO_FRAME; }

bool IsNoReader(int32_t ACode) { return IsNoAnswer(ACode) || ACode == VDL_E_PORT_NOT_EXIST; }
