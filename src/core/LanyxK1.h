#pragma once
// The reader protocol: frames, the one reader connection, search and probe,
// the reader commands and their result codes.
//
// Error model: every operation returns a signed 32-bit result code, 0 for
// success: the port library's negative codes unchanged, 0x80004005 (exchange
// without tries), -1 (search: no port could be opened; VDL_E_ACCESS_DENIED
// instead when one of them was refused for lack of permission), -100 (no
// answer in time), -102 (no answer in time, but bytes that held none: noise,
// another device, a server that sends without end), -101 (empty or short
// answer; a bad checksum gives an empty answer), -150 - s (reader status s).
// CheckResult turns a negative code into an Exception whose message is
// ResultText of the code; that of -102 names how many bytes came in the
// calling thread's last exchange or read that ended so.
// Blocking: calls block the calling thread while they wait: up to 500 ms for
// a search, a probe or the version query, tries x timeout for a command
// (3 x 1500 ms to read the configuration, 3 x 1000 ms for a write).
// Threads: a TReaderConnection is used from one thread at a time; several
// connections on distinct ports may each run on a thread of their own (the
// port library allows one call per port at a time). Search and probe keep no
// state between calls. The free connection and command functions below work
// on the connection of the default reader session (uReaderSession.h).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "LanyxK1Frame.h"
#include "uAppConst.h"
#include "uMifKeys.h"
#include "uRdModels.h"

constexpr int32_t RD_NO_ANSWER = -100;
constexpr int32_t RD_BAD_ANSWER = -101;
constexpr int32_t RD_NO_FRAME = -102;
constexpr int32_t RD_NO_PORT_OPENED = -1;
constexpr int32_t RD_STATUS_BASE = -150;
constexpr uint8_t RD_STATUS_OK = 0x55;
constexpr uint8_t RD_PROBE_DATA = 0x00;

// The output configuration of a reader, as the configuration read gives it
// and the configuration write takes it.
struct TOutFormat {
  int m_nMode = 0;
  bool m_fNoParity = false;
  uint32_t m_nUid1K = 0;
  uint32_t m_nUidUL = 0;
  bool operator==(const TOutFormat&) const = default;
};

// A configuration read: the reader's state and its output format.
struct TReaderConfig {
  int m_nState = -1;
  TOutFormat m_oFormat;
};

// One reader connection: an open port, its input event and the sequence
// counter, which starts at 0 and steps before each exchange. Closed when it goes.
class TReaderConnection {
public:
  TReaderConnection() = default;
  ~TReaderConnection() { Close(); }
  TReaderConnection(const TReaderConnection&) = delete;
  TReaderConnection& operator=(const TReaderConnection&) = delete;

  bool IsOpen() const { return m_hPort != 0; }
  // Closes first; raises EOSError when no input event can be made.
  int32_t Open(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits);
  void Close();
  // True while open on a line that failed (its adapter pulled out, say) and
  // holds no more input; such a connection carries nothing any more.
  bool LineFailed() const;
  // A failure of the port itself (not silence) closes the connection, so that
  // the next operation opens it again. A command on a closed connection sends
  // nothing and gives the failure that closed it (VDL_E_PORT_IO when it was
  // closed on purpose), so that the rest of the operation ends with it.
  int32_t Exchange(uint8_t ACmd, const TBytes& AData, int ATries, uint32_t ATimeoutMs, TBytes& VAnswer);
  // The failure of the port that closed the connection; 0 while it is open
  // or after a Close.
  int32_t LineFailure() const { return m_nLineFailure; }

  // The commands; outputs are written only on success (VInfo is 0 on failure).
  int32_t RdGetVersion(uint32_t& VInfo);
  int32_t RdReadConfig(TReaderConfig& VConfig);
  int32_t RdWriteConfig(const TOutFormat& AFormat);
  int32_t RdWriteCodeKey(const TMifKey& AKey, int ABlock);
  int32_t RdWriteKey(int AEntry, bool AKeyB, const TMifKey& AKey);

private:
  // An exchange that timed out, whose answer may still come.
  struct TTimedOut {
    bool m_fSet = false;
    uint8_t m_nSeq = 0;
    uint8_t m_nCmd = 0;
  };
  // How many exchanges back a late answer is still recognised.
  static constexpr uint8_t LATE_WINDOW = 8;

  int32_t WriteCommand(uint8_t ACmd, const TBytes& AData);
  // Whether a frame with these bytes answers a recent exchange that timed out.
  bool IsLate(uint8_t ASeq, uint8_t ACmd) const;

  uintptr_t m_hPort = 0;
  uintptr_t m_hEvent = 0;
  uint8_t m_nSeq = 0;
  int32_t m_nLineFailure = 0;
  std::array<TTimedOut, 4> m_aTimedOut{};
  size_t m_nTimedOut = 0;
};

// The reader connection of the default session (LanyxK1Default.cpp)
bool IsReaderPortOpen();
int32_t OpenReaderPort(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits);
void CloseReaderPort();
int32_t Exchange(uint8_t ACmd, const TBytes& AData, int ATries, uint32_t ATimeoutMs, TBytes& VAnswer);

// Waiting for input and assembling an answer on an open port
bool WaitInput(uintptr_t APort, uintptr_t AEvent, uint32_t ATimeoutMs, uint32_t& VCount);
int32_t ReadAnswer(uintptr_t APort, uintptr_t AEvent, uint32_t ATimeoutMs, TBytes& VAnswer);

// Search and probe, outside the connection. A port refused for lack of
// permission makes the search fail with that refusal when no port opens; one
// for which AReportRefusal gives false counts as a port without a reader
// instead (empty: every refusal counts). VFailures, when given, gets the
// network ports that could not be opened, with the message of why.
using TPortFilter = std::function<bool(const std::string& APort)>;
struct TPortFailure {
  std::string m_sPort;
  int32_t m_nCode;
  std::string m_sMessage;  // ResultText of the code, with the library's text of that open
};
int32_t FindReaderPort(const std::vector<std::string>& APorts, uint32_t APortKind, bool ATwoStopBits, int& VIndex,
                       uint32_t& VValue, const TPortFilter& AReportRefusal = nullptr,
                       std::vector<TPortFailure>* VFailures = nullptr);
int32_t ProbePort(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits, uint32_t& VValue);

// Commands on the default session's connection
int32_t RdGetVersion(uint32_t& VInfo);
int32_t RdReadConfig(int& VState, int& VMode, bool& VNoParity, uint32_t& VUid1K, uint32_t& VUidUL);
int32_t RdWriteConfig(int AMode, bool ANoParity, uint32_t AUid1K, uint32_t AUidUL);
int32_t RdWriteCodeKey(const TMifKey& AKey, int ABlock);
int32_t RdWriteKey(int AEntry, bool AKeyB, const TMifKey& AKey);

void DecodeRdInfo(uint32_t AInfo, TRdModel& VModel, bool& VOldFirmware, uint32_t& VVersion);
std::string ResultText(int32_t ACode);
void CheckResult(int32_t ACode);  // raises Exception(ResultText) when negative
// Whether a result says that no answer came in time (-100, -102).
bool IsNoAnswer(int32_t ACode);
// Whether a result says that no reader is there: no answer, or no such port.
bool IsNoReader(int32_t ACode);
