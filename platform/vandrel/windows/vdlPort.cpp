#include "vdlPort.h"

#include "Vandrel.h"
#include "osEvents.h"
#include "vdlClock.h"
#include "vdlErrors.h"
#include "vdlLog.h"
#include "vdlPortLine.h"
#include "vdlSetupApi.h"
#include "vdlText.h"
#include "vdlWin32.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

// "COM3" and "\\.\COM3" open the same port; the device namespace also
// reaches COM10 and above, which the plain name does not.
std::wstring DevicePath(const std::string& APath) {
  const std::wstring s = VdlWide(APath);
  return s.rfind(L"\\\\", 0) == 0 ? s : L"\\\\.\\" + s;
}

// 8 data bits, no parity, the stop bits asked for, no flow control of any
// kind; DTR and RTS on, as a terminal program leaves them for the adapter.
bool ConfigureLine(HANDLE AFile, uint32_t ABaudRate, bool ATwoStopBits) {
  DCB oDcb{};
  oDcb.DCBlength = sizeof oDcb;
  if (!GetCommState(AFile, &oDcb)) return false;
  oDcb.BaudRate = ABaudRate;
  oDcb.ByteSize = 8;
  oDcb.Parity = NOPARITY;
  oDcb.StopBits = ATwoStopBits ? TWOSTOPBITS : ONESTOPBIT;
  oDcb.fBinary = TRUE;
  oDcb.fParity = FALSE;
  oDcb.fOutxCtsFlow = FALSE;
  oDcb.fOutxDsrFlow = FALSE;
  oDcb.fDtrControl = DTR_CONTROL_ENABLE;
  oDcb.fDsrSensitivity = FALSE;
  oDcb.fOutX = FALSE;
  oDcb.fInX = FALSE;
  oDcb.fErrorChar = FALSE;
  oDcb.fNull = FALSE;
  oDcb.fRtsControl = RTS_CONTROL_ENABLE;
  oDcb.fAbortOnError = FALSE;
  if (!SetCommState(AFile, &oDcb)) return false;
  // Read back: a driver may take the call and keep another rate.
  DCB oCheck{};
  oCheck.DCBlength = sizeof oCheck;
  if (!GetCommState(AFile, &oCheck)) return false;
  if (oCheck.BaudRate != ABaudRate || oCheck.ByteSize != 8 || oCheck.Parity != NOPARITY ||
      oCheck.StopBits != oDcb.StopBits || oCheck.fOutxCtsFlow || oCheck.fOutX || oCheck.fInX) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // No timeouts: a read waits for every byte it asks for, and the reader
  // asks only for one, or for what is there. Writes are bounded by the
  // writer's own wait.
  COMMTIMEOUTS oTimeouts{};
  if (!SetCommTimeouts(AFile, &oTimeouts)) return false;
  // Input from before the open was not meant for us.
  return PurgeComm(AFile, PURGE_RXABORT | PURGE_RXCLEAR | PURGE_TXABORT | PURGE_TXCLEAR) != 0;
}

// The COM ports open in this process. Windows refuses a second open by
// itself (no sharing); Wine does not, and a second open of ours must fail
// there as well.
struct TVdlOpenPorts {
  std::mutex m_oMutex;
  std::set<std::string> m_aNames;
};

TVdlOpenPorts& OpenPorts() {
  static TVdlOpenPorts& s_oPorts = *new TVdlOpenPorts;  // threads may close ports during exit
  return s_oPorts;
}

bool Reserve(const std::string& AName) {
  std::lock_guard<std::mutex> oLock(OpenPorts().m_oMutex);
  return OpenPorts().m_aNames.insert(AName).second;
}

void Release(const std::string& AName) {
  if (AName.empty()) return;
  std::lock_guard<std::mutex> oLock(OpenPorts().m_oMutex);
  OpenPorts().m_aNames.erase(AName);
}

// What the driver holds, at once, into ABuf: the count (0 for none), or
// VFailure. The read asks for no more than the driver reports waiting, so
// that it ends at once whatever the driver makes of the timeouts (Wine
// waits for the whole count).
DWORD ReadNow(TVdlPortLine& L, uint8_t* ABuf, DWORD AMax, std::string& VFailure) {
  DWORD nErrors = 0;
  COMSTAT oStat{};
  if (!ClearCommError(L.m_hFile.Get(), &nErrors, &oStat)) {
    VFailure = VdlWin32Text(GetLastError());
    return 0;
  }
  const DWORD nWant = std::min(AMax, oStat.cbInQue);
  if (nWant == 0) return 0;
  OVERLAPPED oRead{};
  oRead.hEvent = L.m_hNow.Get();
  ResetEvent(oRead.hEvent);
  DWORD nDone = 0;
  if (ReadFile(L.m_hFile.Get(), ABuf, nWant, &nDone, &oRead)) return nDone;
  DWORD nErr = GetLastError();
  if (nErr == ERROR_IO_PENDING && GetOverlappedResult(L.m_hFile.Get(), &oRead, &nDone, TRUE)) return nDone;
  if (nErr == ERROR_IO_PENDING) nErr = GetLastError();
  VFailure = VdlWin32Text(nErr);
  return 0;
}

}  // namespace

void TVdlPortLineFree::operator()(TVdlPortLine* ALine) const {
  if (!ALine) return;
  ALine->m_hFile.Reset();
  Release(ALine->m_sReserved);
  delete ALine;
}

int32_t VdlNewPortLine(const std::string& APath, HANDLE AFile, SOCKET ASocket, TVdlPortLinePtr& VLine) {
  TVdlPortLinePtr pLine(new (std::nothrow) TVdlPortLine);
  if (!pLine) {
    if (AFile) CloseHandle(AFile);
    if (ASocket != INVALID_SOCKET) closesocket(ASocket);
    return VdlOpenFailure(APath, ERROR_NOT_ENOUGH_MEMORY);
  }
  pLine->m_hFile.Reset(AFile);
  pLine->m_hSocket = ASocket;
  pLine->m_hWake.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  pLine->m_hRead.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  pLine->m_hWrite.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  pLine->m_hNow.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!pLine->m_hWake || !pLine->m_hRead || !pLine->m_hWrite || !pLine->m_hNow)
    return VdlOpenFailure(APath, GetLastError());
  pLine->m_oRead.hEvent = pLine->m_hRead.Get();
  if (ASocket != INVALID_SOCKET && WSAEventSelect(ASocket, pLine->m_hRead.Get(), FD_READ | FD_CLOSE) != 0)
    return VdlOpenFailure(APath, WSAGetLastError());
  VLine = std::move(pLine);
  return 0;
}

int32_t TVdlPort::OpenSerial(const std::string& APath, const TVdlLineSettings& ASettings,
                             std::shared_ptr<TVdlPort>& VPort) {
  if (ASettings.m_nBaudRate == 0)
    return VdlFail(VDL_E_INVALID_ARG, "Cannot open " + APath + ": the baud rate 0 is not supported.");
  const std::string sName = VdlComName(APath);
  if (!Reserve(sName)) return VdlOpenFailure(APath, ERROR_ACCESS_DENIED);
  // No sharing: a second open, ours or another program's, is refused.
  HANDLE hFile = CreateFileW(DevicePath(APath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OVERLAPPED, nullptr);
  if (hFile == INVALID_HANDLE_VALUE) {
    const DWORD nErr = GetLastError();
    Release(sName);
    return VdlOpenFailure(APath, nErr);
  }
  if (!ConfigureLine(hFile, ASettings.m_nBaudRate, ASettings.m_fTwoStopBits)) {
    const DWORD nErr = GetLastError();
    CloseHandle(hFile);
    Release(sName);
    return VdlFail(VDL_E_PORT_CONFIG, "Cannot set the line of " + APath + " to " + VdlLineText(ASettings) + ": " +
                                          VdlWin32Text(nErr) + ".");
  }
  TVdlPortLinePtr pLine;
  if (int32_t r = VdlNewPortLine(APath, hFile, INVALID_SOCKET, pLine)) {
    Release(sName);
    return r;
  }
  pLine->m_sReserved = sName;
  return Start(APath, std::move(pLine), ASettings, false, nullptr, VPort);
}

TVdlPort::~TVdlPort() {
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_fStop = true;
  }
  Wake();
  if (m_oReader.joinable()) m_oReader.join();
  m_pLine->m_hFile.Reset();
  VdlLog(VDL_LOG_PORT, "close " + m_sPath);
}

void TVdlPort::Wake() { SetEvent(m_pLine->m_hWake.Get()); }

// A COM port: a one-byte overlapped read waits for input (it ends when a
// byte came, with any timeouts and under Wine alike); once it ends, what the
// driver holds besides is read at once. Reads are issued and taken under
// the lock, so that Clear, which cancels a waiting read, orders with them.
// A socket: its FD_READ and FD_CLOSE events. The wake event ends the wait
// for a stop, or for room once the caller read.
void TVdlPort::ReaderLoop() {
  TVdlPortLine& L = *m_pLine;
  // The one-byte read ended (AOk, ADone bytes), under the lock: the byte,
  // unless a clear came after the read was issued, and what the driver
  // holds besides.
  auto takeByteLocked = [&](bool AOk, DWORD ADone) {
    TVdlBytes aReply;  // none: a COM port has no telnet
    if (!AOk) {
      // A read that a clear cancelled is issued again; any other end of it
      // (an adapter pulled out aborts its reads too) is the line's failure.
      const DWORD nErr = GetLastError();
      if (nErr != ERROR_OPERATION_ABORTED || L.m_nReadClears == L.m_nClears) FailLocked(VdlWin32Text(nErr));
      return;
    }
    // Without timeouts a read ends empty only when the line is gone (a pty
    // whose other side closed, under Wine).
    if (ADone == 0) {
      FailLocked("the line hung up");
      return;
    }
    if (L.m_nReadClears != L.m_nClears) return;
    TakeBytesLocked(&L.m_nByte, 1, aReply);
    uint8_t aChunk[512];
    std::string sFailure;
    const DWORD nRead =
        ReadNow(L, aChunk, static_cast<DWORD>(std::min(sizeof aChunk, VDL_MAX_BUFFERED - HeldLocked())), sFailure);
    if (!sFailure.empty())
      FailLocked(sFailure);
    else if (nRead)
      TakeBytesLocked(aChunk, nRead, aReply);
  };
  for (;;) {
    bool fWant;
    {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      if (m_fStop) break;
      fWant = !m_nError && HeldLocked() < VDL_MAX_BUFFERED;
      if (fWant && L.m_hFile && !L.m_fReadPending) {
        L.m_nReadClears = L.m_nClears;
        ResetEvent(L.m_oRead.hEvent);
        DWORD nDone = 0;
        if (ReadFile(L.m_hFile.Get(), &L.m_nByte, 1, &nDone, &L.m_oRead)) {
          takeByteLocked(true, nDone);
          continue;
        }
        if (const DWORD nErr = GetLastError(); nErr != ERROR_IO_PENDING) {
          FailLocked(VdlWin32Text(nErr));
          continue;
        }
        L.m_fReadPending = true;
      }
    }
    HANDLE aWait[2] = {L.m_hWake.Get(), L.m_hRead.Get()};
    const DWORD nWait = WaitForMultipleObjects(fWant ? 2 : 1, aWait, FALSE, INFINITE);
    if (nWait == WAIT_OBJECT_0 + 1) {
      if (!L.m_hFile) {
        TakeInput(0);
        continue;
      }
      std::lock_guard<std::mutex> oLock(m_oMutex);
      if (!L.m_fReadPending) continue;
      DWORD nDone = 0;
      const bool fOk = GetOverlappedResult(L.m_hFile.Get(), &L.m_oRead, &nDone, FALSE);
      L.m_fReadPending = false;
      takeByteLocked(fOk, nDone);
    } else if (nWait == WAIT_FAILED) {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      FailLocked(VdlWin32Text(GetLastError()));
      break;
    }
  }
  if (L.m_fReadPending) {
    DWORD nDone = 0;
    CancelIoEx(L.m_hFile.Get(), &L.m_oRead);
    GetOverlappedResult(L.m_hFile.Get(), &L.m_oRead, &nDone, TRUE);
  }
}

// A socket: its events are read and the bytes it holds taken, under the
// lock, so that Clear cannot fall between the receive and the store.
void TVdlPort::TakeInput(int) {
  TVdlPortLine& L = *m_pLine;
  TVdlBytes aReply;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    WSANETWORKEVENTS oEvents{};
    WSAEnumNetworkEvents(L.m_hSocket, L.m_hRead.Get(), &oEvents);
    uint8_t aChunk[512];
    const size_t nRoom = std::min(sizeof aChunk, VDL_MAX_BUFFERED - HeldLocked());
    const int n = recv(L.m_hSocket, reinterpret_cast<char*>(aChunk), static_cast<int>(nRoom), 0);
    if (n > 0) {
      TakeBytesLocked(aChunk, static_cast<size_t>(n), aReply);
    } else if (n == 0) {
      FailLocked("the server closed the connection" + ServerWordsLocked());
    } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
      FailLocked(VdlWin32Text(WSAGetLastError()) + ServerWordsLocked());
    }
  }
  SendReply(aReply);
}

std::string TVdlPort::WriteLine(const uint8_t* AData, size_t ACount, uint64_t ADeadline) {
  TVdlPortLine& L = *m_pLine;
  size_t nDone = 0;
  while (nDone < ACount) {
    const uint64_t nNow = VdlNowMs();
    if (nNow >= ADeadline) return "the line takes no more output";
    const DWORD nWaitMs = static_cast<DWORD>(std::min<uint64_t>(ADeadline - nNow, MAXDWORD - 1));
    if (L.m_hSocket != INVALID_SOCKET) {
      const int n = send(L.m_hSocket, reinterpret_cast<const char*>(AData + nDone),
                         static_cast<int>(std::min<size_t>(ACount - nDone, 1 << 20)), 0);
      if (n > 0) {
        nDone += static_cast<size_t>(n);
        continue;
      }
      if (WSAGetLastError() != WSAEWOULDBLOCK) return VdlWin32Text(WSAGetLastError());
      WSAPOLLFD oPoll{L.m_hSocket, POLLWRNORM, 0};
      const int nReady = WSAPoll(&oPoll, 1, static_cast<INT>(std::min<DWORD>(nWaitMs, 0x7FFFFFFF)));
      if (nReady < 0) return VdlWin32Text(WSAGetLastError());
      continue;
    }
    OVERLAPPED oWrite{};
    oWrite.hEvent = L.m_hWrite.Get();
    ResetEvent(oWrite.hEvent);
    DWORD nWritten = 0;
    const DWORD nCount = static_cast<DWORD>(std::min<size_t>(ACount - nDone, MAXDWORD));
    if (!WriteFile(L.m_hFile.Get(), AData + nDone, nCount, &nWritten, &oWrite)) {
      const DWORD nErr = GetLastError();
      if (nErr != ERROR_IO_PENDING) return VdlWin32Text(nErr);
      if (WaitForSingleObject(oWrite.hEvent, nWaitMs) != WAIT_OBJECT_0) {
        CancelIoEx(L.m_hFile.Get(), &oWrite);
        GetOverlappedResult(L.m_hFile.Get(), &oWrite, &nWritten, TRUE);
        return "the line takes no more output";
      }
      if (!GetOverlappedResult(L.m_hFile.Get(), &oWrite, &nWritten, FALSE)) return VdlWin32Text(GetLastError());
    }
    nDone += nWritten;
  }
  return {};
}

int32_t TVdlPort::ClearSerial(bool AInput, bool AOutput) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_nError) return LineFailureLocked();
  TVdlPortLine& L = *m_pLine;
  const DWORD nFlags = (AInput ? PURGE_RXCLEAR : 0) | (AOutput ? PURGE_TXCLEAR : 0);
  if (!PurgeComm(L.m_hFile.Get(), nFlags)) return FailLocked(VdlWin32Text(GetLastError()));
  if (AInput) {
    // A byte that the reader's read took before now is dropped when it is
    // taken; a read still waiting is cancelled, and the reader issues a new one.
    ++L.m_nClears;
    if (L.m_fReadPending) CancelIoEx(L.m_hFile.Get(), &L.m_oRead);
    DropInputLocked();
  }
  return 0;
}

// Only what is there now: a server that sends without end must not hold
// the clear.
void TVdlPort::DrainNetworkLocked(TVdlBytes& VSend) {
  const SOCKET s = m_pLine->m_hSocket;
  u_long nQueued = 0;
  if (ioctlsocket(s, FIONREAD, &nQueued) != 0) nQueued = 0;
  uint8_t aChunk[512];
  for (size_t nLeft = nQueued; nLeft > 0;) {
    const int n = recv(s, reinterpret_cast<char*>(aChunk), static_cast<int>(std::min(sizeof aChunk, nLeft)), 0);
    if (n <= 0) break;
    nLeft -= static_cast<size_t>(n);
    if (m_pTelnet) {
      TVdlBytes aData;
      m_pTelnet->Take(aChunk, static_cast<size_t>(n), aData, VSend);
    }
  }
}
