// What a port does the same on every system: its input buffer and event,
// the telnet side of network ports, failures and their texts. The line
// itself is the system's (linux/vdlPort.cpp, windows/vdlPort.cpp).
#include "vdlPort.h"

#include "Vandrel.h"
#include "osEvents.h"
#include "vdlClock.h"
#include "vdlDevWatch.h"
#include "vdlErrors.h"
#include "vdlLog.h"
#include "vdlNetPort.h"
#include "vdlText.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

int32_t NoMemory(const std::string& APath) {
  return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot open " + APath + ": " + VdlSysText(ENOMEM) + ".");
}

}  // namespace

std::string VdlLineText(const TVdlLineSettings& ASettings) {
  return std::to_string(ASettings.m_nBaudRate) + (ASettings.m_fTwoStopBits ? " 8N2" : " 8N1");
}

int32_t TVdlPort::Open(const std::string& APath, const TVdlLineSettings& ASettings, std::shared_ptr<TVdlPort>& VPort) {
  if (VdlIsNetworkName(APath)) return OpenNetwork(APath, ASettings, VPort);
  return OpenSerial(APath, ASettings, VPort);
}

int32_t TVdlPort::OpenNetwork(const std::string& AName, const TVdlLineSettings& ASettings,
                              std::shared_ptr<TVdlPort>& VPort) {
  TVdlNetAddress oAddress;
  if (!VdlParseNetworkName(AName, oAddress))
    return VdlFail(VDL_E_INVALID_ARG,
                   "Cannot open " + AName + ": a network port is named rfc2217://HOST:PORT or socket://HOST:PORT.");
  TVdlPortLinePtr pLine;
  std::unique_ptr<TVdlTelnet> pTelnet;
  if (int32_t r = VdlOpenNetwork(oAddress, ASettings, pLine, pTelnet)) return r;
  return Start(AName, std::move(pLine), ASettings, true, std::move(pTelnet), VPort);
}

int32_t TVdlPort::Start(const std::string& APath, TVdlPortLinePtr ALine, const TVdlLineSettings& ASettings,
                        bool ASocket, std::unique_ptr<TVdlTelnet> ATelnet, std::shared_ptr<TVdlPort>& VPort) {
  std::shared_ptr<TVdlPort> pPort;
  try {
    pPort.reset(new TVdlPort(APath, std::move(ALine), ASettings.m_nBaudRate, ASocket, std::move(ATelnet)));
  } catch (const std::bad_alloc&) {
    return NoMemory(APath);
  }
  try {
    pPort->m_oReader = std::thread(&TVdlPort::ReaderLoop, pPort.get());
  } catch (const std::system_error&) {
    return NoMemory(APath);  // the port's destructor closes the line
  }
  VPort = std::move(pPort);
  VdlLog(VDL_LOG_PORT, "open " + APath + " " + VdlLineText(ASettings));
  return 0;
}

TVdlPort::TVdlPort(const std::string& APath, TVdlPortLinePtr ALine, uint32_t ABaudRate, bool ASocket,
                   std::unique_ptr<TVdlTelnet> ATelnet)
    : m_sPath(APath),
      m_pLine(std::move(ALine)),
      m_nBaudRate(ABaudRate),
      m_fSocket(ASocket),
      m_pTelnet(std::move(ATelnet)) {}

std::string TVdlPort::ServerWordsLocked() const {
  const std::string& AText = m_sText;
  const size_t nEnd = AText.find_last_not_of("\r\n");
  if (nEnd == std::string::npos || nEnd + 1 == AText.size()) return {};
  const size_t nCut = AText.find_last_of("\r\n", nEnd);
  const size_t nStart = nCut == std::string::npos ? 0 : nCut + 1;
  if (nEnd + 1 - nStart < 4) return {};
  return ", saying \"" + AText.substr(nStart, nEnd + 1 - nStart) + "\"";
}

// The first failure also sets the event: a waiter learns of it at once
// instead of sitting out its timeout.
int32_t TVdlPort::FailLocked(const std::string& AText) {
  if (m_nError) return LineFailureLocked();
  m_sError = "The port " + m_sPath + " stopped working (" + AText + "). Check that " +
             (m_fSocket ? "the server runs and can be reached" : "the adapter is plugged in") +
             ", then choose the port again.";
  m_nError = VdlFail(VDL_E_PORT_IO, m_sError);
  if (m_hEvent) OsSetEvent(m_hEvent);
  // No device node tells of a network port that went away.
  if (m_fSocket) VdlNotifyPortGone(m_sPath);
  return m_nError;
}

// The line failed on the reader thread, perhaps: the caller that meets the
// failure gets its text on its own thread.
int32_t TVdlPort::LineFailureLocked() const { return VdlFailAgain(m_nError, m_sError); }

void TVdlPort::TakeBytesLocked(const uint8_t* ARaw, size_t ACount, TVdlBytes& VReply) {
  TVdlBytes aData;
  const uint8_t* pData = ARaw;
  if (m_pTelnet) {
    m_pTelnet->Take(ARaw, ACount, aData, VReply);
    m_nCommands += ACount - aData.size();
    pData = aData.data();
    ACount = aData.size();
  }
  if (!ACount) return;
  if (m_fSocket) NoteTextLocked(pData, ACount);
  m_aInput.insert(m_aInput.end(), pData, pData + ACount);
  VdlLogBytes("RX " + m_sPath, pData, ACount);
  if (m_hEvent) OsSetEvent(m_hEvent);
}

// A server that turns a client away says why in a line of text before it
// closes (ser2net: "Port's device already in use"); frames are no text.
void TVdlPort::NoteTextLocked(const uint8_t* AData, size_t ACount) {
  constexpr size_t VDL_MAX_TEXT = 120;
  for (size_t i = 0; i < ACount; ++i) {
    const uint8_t b = AData[i];
    if ((b >= 0x20 && b < 0x7F) || b == '\r' || b == '\n') {
      m_sText += static_cast<char>(b);
      if (m_sText.size() > VDL_MAX_TEXT) m_sText.erase(0, m_sText.size() - VDL_MAX_TEXT);
    } else {
      m_sText.clear();
    }
  }
}

// Replies to the server's negotiation are a few bytes: a connection that
// cannot take them fails at the next write.
void TVdlPort::SendReply(const TVdlBytes& AReply) {
  if (AReply.empty()) return;
  std::lock_guard<std::mutex> oLock(m_oWriteMutex);
  (void)WriteLine(AReply.data(), AReply.size(), VdlNowMs() + VDL_WRITE_GRACE_MS);
}

int32_t TVdlPort::Write(const uint8_t* AData, uint32_t ACount) {
  std::lock_guard<std::mutex> oWriteLock(m_oWriteMutex);
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_nError) return LineFailureLocked();
    ResumeLocked(HeldLocked() >= VDL_MAX_BUFFERED);  // an answer is awaited now
  }
  VdlLogBytes("TX " + m_sPath, AData, ACount);
  const uint64_t nDeadline = VdlNowMs() + VDL_WRITE_GRACE_MS + uint64_t(ACount) * 10000u / m_nBaudRate;
  TVdlBytes aEscaped;
  if (m_pTelnet) {
    TVdlTelnet::Escape(AData, ACount, aEscaped);
    AData = aEscaped.data();
    ACount = static_cast<uint32_t>(aEscaped.size());
  }
  const std::string sFailure = WriteLine(AData, ACount, nDeadline);
  if (!sFailure.empty()) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return FailLocked(sFailure);
  }
  return 0;
}

int32_t TVdlPort::GetInCount(uint32_t& VCount) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  VCount = static_cast<uint32_t>(m_aInput.size());
  return VCount == 0 && m_nError ? LineFailureLocked() : 0;
}

int32_t TVdlPort::Read(uint8_t* ABuf, uint32_t AMax, uint32_t& VRead) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  const bool fWasFull = HeldLocked() >= VDL_MAX_BUFFERED;
  VRead = static_cast<uint32_t>(std::min<size_t>(AMax, m_aInput.size()));
  std::copy_n(m_aInput.begin(), VRead, ABuf);
  m_aInput.erase(m_aInput.begin(), m_aInput.begin() + VRead);
  ResumeLocked(fWasFull);
  return VRead == 0 && AMax && m_nError ? LineFailureLocked() : 0;
}

int32_t TVdlPort::Clear(bool AInput, bool AOutput) {
  if (!AInput && !AOutput) return 0;
  if (m_fSocket) return ClearNetwork(AInput, AOutput);
  return ClearSerial(AInput, AOutput);
}

void TVdlPort::DropInputLocked() {
  const bool fWasFull = HeldLocked() >= VDL_MAX_BUFFERED;
  m_aInput.clear();
  ResumeLocked(fWasFull);
}

void TVdlPort::ResumeLocked(bool AWasFull) {
  m_nCommands = 0;
  if (AWasFull && HeldLocked() < VDL_MAX_BUFFERED) Wake();
}

// What the connection holds already goes, as a tty's driver buffer does; an
// RFC 2217 server is asked to purge its own buffers.
int32_t TVdlPort::ClearNetwork(bool AInput, bool AOutput) {
  std::lock_guard<std::mutex> oWriteLock(m_oWriteMutex);
  TVdlBytes aSend;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    if (m_nError) return LineFailureLocked();
    if (AInput) {
      DrainNetworkLocked(aSend);
      // An end of the connection is left to the reader thread, which reports it.
      DropInputLocked();
    }
    if (m_pTelnet) {
      const uint8_t nWhich = AInput && AOutput ? vdltn::CPO_PURGE_BOTH : AInput ? 1 : 2;
      const TVdlBytes aPurge = TVdlTelnet::ComPortRequest(vdltn::CPO_PURGE_DATA, {nWhich});
      aSend.insert(aSend.end(), aPurge.begin(), aPurge.end());
    }
  }
  const std::string sFailure = WriteLine(aSend.data(), aSend.size(), VdlNowMs() + VDL_WRITE_GRACE_MS);
  if (!sFailure.empty()) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return FailLocked(sFailure);
  }
  return 0;
}

void TVdlPort::SetNotification(uintptr_t AEvent) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_hEvent = AEvent;
}
