#pragma once
// One open serial port. A reader thread moves the input into the port's own
// buffer as it arrives and sets the bound event only when new bytes came
// (or the line failed), so that unread input never keeps waking a waiter.

#include "vdlHandles.h"
#include "vdlLine.h"
#include "vdlLineSettings.h"
#include "vdlTelnet.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>


// More than any answer of a reader; past it the reader thread stops taking
// input until the caller reads, and the driver's buffer fills instead.
constexpr size_t VDL_MAX_BUFFERED = 64 * 1024;

// A write that the line cannot take within this (plus the time of the bytes
// themselves) fails: without flow control a sound line always drains.
constexpr uint32_t VDL_WRITE_GRACE_MS = 1000;

class TVdlPort : public TVdlObject {
public:
  // Opens APath raw and locked with ASettings, or a network port by its URL
  // (vdlNetPort.h); a failure code with its text recorded.
  static int32_t Open(const std::string& APath, const TVdlLineSettings& ASettings, std::shared_ptr<TVdlPort>& VPort);
  ~TVdlPort() override;

  int32_t Write(const uint8_t* AData, uint32_t ACount);
  int32_t GetInCount(uint32_t& VCount);
  int32_t Read(uint8_t* ABuf, uint32_t AMax, uint32_t& VRead);
  int32_t Clear(bool AInput, bool AOutput);
  // AEvent (an osEvents handle, 0 for none) is set from now on when input arrives.
  void SetNotification(uintptr_t AEvent);

  TVdlPort(const TVdlPort&) = delete;
  TVdlPort& operator=(const TVdlPort&) = delete;

private:
  TVdlPort(const std::string& APath, TVdlPortLinePtr ALine, uint32_t ABaudRate, bool ASocket,
           std::unique_ptr<TVdlTelnet> ATelnet);
  static int32_t OpenSerial(const std::string& APath, const TVdlLineSettings& ASettings,
                            std::shared_ptr<TVdlPort>& VPort);
  static int32_t OpenNetwork(const std::string& AName, const TVdlLineSettings& ASettings,
                             std::shared_ptr<TVdlPort>& VPort);
  // The port around an open line, with its reader thread running.
  static int32_t Start(const std::string& APath, TVdlPortLinePtr ALine, const TVdlLineSettings& ASettings, bool ASocket,
                       std::unique_ptr<TVdlTelnet> ATelnet, std::shared_ptr<TVdlPort>& VPort);
  void ReaderLoop();
  // What the line reports (AEvents: the system's readiness bits) taken in.
  void TakeInput(int AEvents);
  void Wake();
  // The line's part of a write: every byte of AData by ADeadline; "" when
  // done, else what went wrong.
  std::string WriteLine(const uint8_t* AData, size_t ACount, uint64_t ADeadline);
  int32_t ClearSerial(bool AInput, bool AOutput);
  // What the connection holds now goes through the telnet state (whose
  // replies go to VSend) and is dropped.
  void DrainNetworkLocked(TVdlBytes& VSend);
  // The line's bytes in ARaw, telnet undone; our telnet replies go to VReply.
  void TakeBytesLocked(const uint8_t* ARaw, size_t ACount, TVdlBytes& VReply);
  void NoteTextLocked(const uint8_t* AData, size_t ACount);
  // ", saying ..." with the server's last line of text, when the last bytes
  // it sent were one; else empty.
  std::string ServerWordsLocked() const;
  void SendReply(const TVdlBytes& AReply);
  int32_t ClearNetwork(bool AInput, bool AOutput);
  void DropInputLocked();
  // What counts toward the buffer's limit: the line's bytes and the telnet
  // commands taken since the caller last read, wrote or cleared.
  size_t HeldLocked() const { return m_aInput.size() + m_nCommands; }
  // The caller took its turn: the commands count afresh, and a reader thread
  // that stopped at the limit (AWasFull) goes on.
  void ResumeLocked(bool AWasFull);
  int32_t FailLocked(const std::string& AText);
  int32_t LineFailureLocked() const;

  const std::string m_sPath;
  const TVdlPortLinePtr m_pLine;
  const uint32_t m_nBaudRate;
  const bool m_fSocket;                   // a network port
  std::unique_ptr<TVdlTelnet> m_pTelnet;  // rfc2217://; guarded by m_oMutex
  std::mutex m_oWriteMutex;               // one writer at a time; taken before m_oMutex, never after

  std::mutex m_oMutex;  // guards everything below
  std::deque<uint8_t> m_aInput;
  size_t m_nCommands = 0;  // telnet command bytes since the caller's last turn
  uintptr_t m_hEvent = 0;
  std::string m_sText;   // network ports: the printable bytes received since the last other byte
  int32_t m_nError = 0;  // the line's failure, once it failed
  std::string m_sError;  // and its text
  bool m_fStop = false;
  std::thread m_oReader;
};
