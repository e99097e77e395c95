#pragma once
// A reader session: one reader connection with the port it is for and the
// line setting, and the reader operations as whole steps. The main window,
// the keys dialog and the command-line tool all talk to readers through one.
//
// Error model: a step that fails raises Exception with ResultText of the
// result code (CheckResult); the steps that say so give an empty value or -1
// instead, unless the port itself failed: a lost line ("Error port.") always
// raises, and every later step raises it too until the connection is opened
// again. Nothing here opens a dialog or touches a document.
// Blocking: as the commands of LanyxK1.h: up to 500 ms for a search, a probe
// or the version query, 3 x 1500 ms for a configuration read, 3 x 1000 ms for
// each write.
// Threads: a session is used from one thread at a time. Sessions share no
// state, so several may work at once on distinct ports, each on its own
// thread; the port library may not be finalised meanwhile.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "LanyxK1.h"
#include "uAppConst.h"

// A reader as its information word tells it.
struct TReaderInfo {
  TRdModel m_nModel = rd_Undef;
  bool m_fOldFirmware = false;
  uint32_t m_nVersion = 0;  // packed, major in the lowest byte
};
TReaderInfo DecodeReaderInfo(uint32_t AInfo);
// "Reader found %s v%s" with the model's name and the version text.
std::string FoundReaderText(const TReaderInfo& AReader);

// The state a code key leads to: 3 for a key, 0 for six zero bytes with
// block 0; -1 when the reader's own rules decide (zero bytes, another block).
int CodeKeyState(const TMifKey& AKey, int ABlock);
// The configuration as the reader holds it after a write of AFormat: the
// fields cut to their bytes on the wire.
TOutFormat WireFormat(const TOutFormat& AFormat);

// A reader that a search or a probe found, and where.
struct TFoundReader {
  std::string m_sPort;
  TReaderInfo m_oReader;
};

class TReaderSession {
public:
  TReaderSession() = default;
  TReaderSession(const TReaderSession&) = delete;
  TReaderSession& operator=(const TReaderSession&) = delete;

  // The port in use, empty for none, and the two-stop-bits setting (two by
  // default). Both apply from the next open; an open connection stays as it is.
  const std::string& Port() const { return m_sPort; }
  void SetPort(const std::string& APort) { m_sPort = APort; }
  bool TwoStopBits() const { return m_fTwoStopBits; }
  void SetTwoStopBits(bool AValue) { m_fTwoStopBits = AValue; }

  bool IsOpen() const { return m_oConnection.IsOpen(); }
  void Close() { m_oConnection.Close(); }
  // Whether the open connection's line failed (an adapter pulled).
  bool LineFailed() const { return m_oConnection.LineFailed(); }

  // Opens the connection on Port() unless it is open.
  void Open();
  // Opens the connection anew on Port() and gives the result code: a failure
  // here is left for the next command to report.
  int32_t Reopen();

  // All the ports at once (sequence 1; the connection is not involved): the
  // first reader that answers, or none. Raises when not one port could be
  // opened (an empty list included), with why the network ports among them
  // failed where there are any; a refused port for which AReportRefusal
  // gives false counts as one without a reader (FindReaderPort).
  std::optional<TFoundReader> Search(const std::vector<std::string>& APorts,
                                     const TPortFilter& AReportRefusal = nullptr);
  // The text for a search that found no reader: ANone, and why each network
  // port of that search could not be opened.
  std::string NoReaderText(const std::string& ANone) const;
  // The reader on APrevious when it still answers a probe, without polling
  // the others; else Search over APorts.
  std::optional<TFoundReader> SearchPreferring(const std::string& APrevious, const std::vector<std::string>& APorts,
                                               const TPortFilter& AReportRefusal = nullptr);
  // The reader on one port, outside the connection.
  TReaderInfo Probe(const std::string& APort);

  // The commands, on the open connection.
  // The version query's own result code, for a caller that tells silence
  // from a refusal.
  int32_t RdGetVersion(uint32_t& VInfo) { return m_oConnection.RdGetVersion(VInfo); }
  // The version query; none when the reader does not answer it.
  std::optional<TReaderInfo> QueryVersion();
  TReaderConfig ReadConfig();
  // The state of a configuration read, or -1 when the read fails.
  int ReadStateOrUnknown();
  // AVerify: reads the configuration back, and raises "The reader did not
  // keep the configuration." unless it holds what went on the wire (mode
  // with parity, UID-4 and UID-7 options).
  void WriteConfig(const TOutFormat& AFormat, bool AVerify = false);
  // The code key and block (six zero bytes with block 0: back to UID
  // reading), then the state the reader is in, -1 when that read fails.
  // AVerify: a failed read raises, and so does a state other than the one
  // the key leads to (CodeKeyState).
  int ApplyCodeKey(const TMifKey& AKey, int ABlock, bool AVerify = false);
  void WriteKey(int AEntry, bool AKeyB, const TMifKey& AKey);
  // Key A entries 0 to 15, then key B 0 to 15; the first failure ends it.
  void WriteKeyTable(const TRdMfKeys& AKeys);

private:
  friend TReaderConnection& DefaultConnection();
  // Whether a best-effort command succeeded; raises instead when the port
  // itself failed.
  bool BestEffort(int32_t AResult) const;

  TReaderConnection m_oConnection;
  std::vector<TPortFailure> m_aSearchFailures;  // of the last search
  std::string m_sPort;
  bool m_fTwoStopBits = true;
};

// The session of the program's one reader connection (the main window's),
// on which the free functions of LanyxK1.h work.
TReaderSession& DefaultReaderSession();
// Its connection, on which the design's free functions of LanyxK1.h work
// (LanyxK1Default.cpp).
TReaderConnection& DefaultConnection();
