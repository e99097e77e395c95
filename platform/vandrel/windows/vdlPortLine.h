#pragma once
// The line of a port on Windows: a COM port's file handle with its
// overlapped reads and writes, or a Winsock socket whose events the reader
// thread waits on; an event that wakes the reader thread.

#include "vdlLine.h"
#include "vdlWin32.h"

#include <cstdint>
#include <string>

struct TVdlPortLine {
  TVdlHandle m_hFile;                 // a COM port, else none
  SOCKET m_hSocket = INVALID_SOCKET;  // a network port, else none
  TVdlHandle m_hWake;                 // wakes the reader thread
  TVdlHandle m_hRead;                 // the reader's one-byte read, or the socket's events
  TVdlHandle m_hWrite;                // the writer's overlapped writes
  std::string m_sReserved;            // the COM name this process holds, freed with the line
  // The reader's one-byte read and the input clears so far, with their
  // count when the read was issued: a byte that a clear overtook is no
  // input. Guarded by the port's mutex.
  OVERLAPPED m_oRead{};
  uint8_t m_nByte = 0;
  bool m_fReadPending = false;
  uint64_t m_nClears = 0;
  uint64_t m_nReadClears = 0;
  TVdlHandle m_hNow;  // the reader's reads of what is there
  ~TVdlPortLine() {
    if (m_hSocket != INVALID_SOCKET) closesocket(m_hSocket);
  }
};

// The line for a COM port's handle (AFile) or a connected socket (ASocket);
// a failure code with its text recorded. The line owns what it is given,
// failure or not.
int32_t VdlNewPortLine(const std::string& APath, HANDLE AFile, SOCKET ASocket, TVdlPortLinePtr& VLine);
