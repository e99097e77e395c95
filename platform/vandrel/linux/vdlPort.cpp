#include "vdlPort.h"

#include "Vandrel.h"
#include "osEvents.h"
#include "vdlDevWatch.h"
#include "vdlErrors.h"
#include "vdlFdIo.h"
#include "vdlLog.h"
#include "vdlNetPort.h"
#include "vdlText.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace {

// More than any answer of a reader; past it the reader thread stops taking
// input until the caller reads, and the driver's buffer fills instead.
constexpr size_t VDL_MAX_BUFFERED = 64 * 1024;

// A write that the line cannot take within this (plus the time of the bytes
// themselves) fails: without flow control a sound line always drains.
constexpr uint32_t VDL_WRITE_GRACE_MS = 1000;

bool BaudConstant(uint32_t ABaudRate, speed_t& VSpeed) {
  static const struct {
    uint32_t m_nRate;
    speed_t m_nSpeed;
  } aRates[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};
  for (const auto& oRate : aRates)
    if (oRate.m_nRate == ABaudRate) {
      VSpeed = oRate.m_nSpeed;
      return true;
    }
  return false;
}

// Every line option in one place, read back afterwards: tcsetattr succeeds
// when only some of the options took. Gives 0 or an errno value.
int ConfigureLine(int AFd, speed_t ASpeed, bool ATwoStopBits) {
  termios oTerm{};
  if (tcgetattr(AFd, &oTerm) != 0) return errno;
  oTerm.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | INPCK);
  oTerm.c_oflag &= ~OPOST;
  oTerm.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  oTerm.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  oTerm.c_cflag |= CS8 | CLOCAL | CREAD | (ATwoStopBits ? CSTOPB : 0);
  oTerm.c_cc[VMIN] = 0;
  oTerm.c_cc[VTIME] = 0;
  if (cfsetispeed(&oTerm, ASpeed) != 0 || cfsetospeed(&oTerm, ASpeed) != 0) return EINVAL;
  if (tcsetattr(AFd, TCSANOW, &oTerm) != 0) return errno;

  termios oCheck{};
  if (tcgetattr(AFd, &oCheck) != 0) return errno;
  const tcflag_t nCflags = CSIZE | PARENB | CSTOPB | CRTSCTS | HUPCL | CLOCAL | CREAD;
  const tcflag_t nLflags = ECHO | ICANON | ISIG | IEXTEN;
  const bool fTook = (oCheck.c_cflag & nCflags) == (oTerm.c_cflag & nCflags) &&
                     (oCheck.c_lflag & nLflags) == (oTerm.c_lflag & nLflags) && !(oCheck.c_oflag & OPOST) &&
                     (oCheck.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP)) == 0 && oCheck.c_cc[VMIN] == 0 &&
                     oCheck.c_cc[VTIME] == 0 && cfgetispeed(&oCheck) == ASpeed && cfgetospeed(&oCheck) == ASpeed;
  return fTook ? 0 : EINVAL;
}

// Unix98 pty slaves have the majors 136 to 143, the old BSD ones 3.
bool IsPtySlave(int AFd) {
  struct stat st {};
  if (fstat(AFd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  const unsigned nMajor = major(st.st_rdev);
  return (nMajor >= 136 && nMajor <= 143) || nMajor == 3;
}

std::string LineText(const TVdlLineSettings& ASettings) {
  return std::to_string(ASettings.m_nBaudRate) + (ASettings.m_fTwoStopBits ? " 8N2" : " 8N1");
}

// The open after the descriptor exists: lock, line settings, fresh buffers.
// Gives 0 or an errno value; EWOULDBLOCK means another open holds the lock.
int PrepareDescriptor(int AFd, speed_t ASpeed, bool ATwoStopBits) {
  // flock keeps out our own second open and cooperating programs (root
  // passes TIOCEXCL); TIOCEXCL keeps out every other open of the tty. A pty
  // outlives us while its owner runs, and so would its exclusive flag after
  // a SIGKILL: there the flock alone, which goes with the process.
  if (flock(AFd, LOCK_EX | LOCK_NB) != 0) return errno;
  if (!IsPtySlave(AFd) && ioctl(AFd, TIOCEXCL) != 0) return errno;
  if (int nErr = ConfigureLine(AFd, ASpeed, ATwoStopBits)) return nErr;
  // Input from before the open was not meant for us.
  tcflush(AFd, TCIOFLUSH);
  return 0;
}

// ", saying ..." with the server's last line of text, when the last bytes it
// sent were one; else empty.
std::string ServerWords(const std::string& AText) {
  const size_t nEnd = AText.find_last_not_of("\r\n");
  if (nEnd == std::string::npos || nEnd + 1 == AText.size()) return {};
  const size_t nCut = AText.find_last_of("\r\n", nEnd);
  const size_t nStart = nCut == std::string::npos ? 0 : nCut + 1;
  if (nEnd + 1 - nStart < 4) return {};
  return ", saying \"" + AText.substr(nStart, nEnd + 1 - nStart) + "\"";
}

}  // namespace

int32_t TVdlPort::Open(const std::string& APath, const TVdlLineSettings& ASettings, std::shared_ptr<TVdlPort>& VPort) {
  speed_t nSpeed = B0;
  if (!BaudConstant(ASettings.m_nBaudRate, nSpeed))
    return VdlFail(VDL_E_INVALID_ARG, "Cannot open " + APath + ": the baud rate " +
                                          std::to_string(ASettings.m_nBaudRate) + " is not supported.");
  if (VdlIsNetworkName(APath)) return OpenNetwork(APath, ASettings, VPort);
  TOsFd fd(::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return VdlOpenFailure(APath, errno);
  if (int nErr = PrepareDescriptor(fd.Get(), nSpeed, ASettings.m_fTwoStopBits)) {
    fd.Reset();  // before the search for holders, so that it does not find this attempt
    if (nErr == EWOULDBLOCK || nErr == EBUSY) return VdlOpenFailure(APath, EBUSY);
    if (nErr == ENOMEM) return VdlOpenFailure(APath, ENOMEM);
    return VdlFail(VDL_E_PORT_CONFIG,
                   "Cannot set the line of " + APath + " to " + LineText(ASettings) + ": " + VdlSysText(nErr) + ".");
  }
  return Start(APath, std::move(fd), ASettings, false, nullptr, VPort);
}

int32_t TVdlPort::OpenNetwork(const std::string& AName, const TVdlLineSettings& ASettings,
                              std::shared_ptr<TVdlPort>& VPort) {
  TVdlNetAddress oAddress;
  if (!VdlParseNetworkName(AName, oAddress))
    return VdlFail(VDL_E_INVALID_ARG,
                   "Cannot open " + AName + ": a network port is named rfc2217://HOST:PORT or socket://HOST:PORT.");
  TOsFd fd;
  std::unique_ptr<TVdlTelnet> pTelnet;
  if (int32_t r = VdlOpenNetwork(oAddress, ASettings, fd, pTelnet)) return r;
  return Start(AName, std::move(fd), ASettings, true, std::move(pTelnet), VPort);
}

int32_t TVdlPort::Start(const std::string& APath, TOsFd AFd, const TVdlLineSettings& ASettings, bool ASocket,
                        std::unique_ptr<TVdlTelnet> ATelnet, std::shared_ptr<TVdlPort>& VPort) {
  std::shared_ptr<TVdlPort> pPort;
  try {
    pPort.reset(new TVdlPort(APath, std::move(AFd), ASettings.m_nBaudRate, ASocket, std::move(ATelnet)));
  } catch (const std::bad_alloc&) {
    return VdlOpenFailure(APath, ENOMEM);
  }
  if (!pPort->m_hWake) return VdlOpenFailure(APath, errno);
  try {
    pPort->m_oReader = std::thread(&TVdlPort::ReaderLoop, pPort.get());
  } catch (const std::system_error&) {
    return VdlOpenFailure(APath, ENOMEM);  // the port's destructor closes the descriptors
  }
  VPort = std::move(pPort);
  VdlLog(VDL_LOG_PORT, "open " + APath + " " + LineText(ASettings));
  return 0;
}

TVdlPort::TVdlPort(const std::string& APath, TOsFd AFd, uint32_t ABaudRate, bool ASocket,
                   std::unique_ptr<TVdlTelnet> ATelnet)
    : m_sPath(APath),
      m_hFd(std::move(AFd)),
      m_hWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_nBaudRate(ABaudRate),
      m_fSocket(ASocket),
      m_pTelnet(std::move(ATelnet)) {}

TVdlPort::~TVdlPort() {
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_fStop = true;
  }
  Wake();
  if (m_oReader.joinable()) m_oReader.join();
  if (!m_fSocket) ioctl(m_hFd.Get(), TIOCNXCL);
  m_hFd.Reset();  // releases the flock too
  m_hWake.Reset();
  VdlLog(VDL_LOG_PORT, "close " + m_sPath);
}

void TVdlPort::Wake() {
  uint64_t nOne = 1;
  (void)!::write(m_hWake.Get(), &nOne, sizeof nOne);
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

void TVdlPort::ReaderLoop() {
  for (;;) {
    bool fWant;
    {
      std::lock_guard<std::mutex> oLock(m_oMutex);
      if (m_fStop) return;
      fWant = !m_nError && HeldLocked() < VDL_MAX_BUFFERED;
    }
    // A negative descriptor is left out by poll(): a failed line or a full
    // buffer is not watched, so neither can make this loop spin. Telnet
    // commands count toward the buffer until the caller reads, writes or
    // clears: a server that sends them without end cannot either.
    pollfd aFds[2] = {{fWant ? m_hFd.Get() : -1, POLLIN, 0}, {m_hWake.Get(), POLLIN, 0}};
    if (::poll(aFds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::lock_guard<std::mutex> oLock(m_oMutex);
      FailLocked(VdlSysText(errno));
      return;
    }
    if (aFds[1].revents & POLLIN) {
      uint64_t nCount;
      (void)!::read(m_hWake.Get(), &nCount, sizeof nCount);
    }
    if (aFds[0].revents) TakeInput(aFds[0].revents);
  }
}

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
  (void)VdlWriteAll(m_hFd.Get(), true, AReply.data(), AReply.size(), VdlNowMs() + VDL_WRITE_GRACE_MS);
}

// Reads under the lock, so that Clear cannot fall between the read and the
// store of what was read.
void TVdlPort::TakeInput(short ARevents) {
  uint8_t aChunk[512];
  TVdlBytes aReply;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // Only this thread adds to what is held: it is below the limit still.
    size_t nRoom = std::min(sizeof aChunk, VDL_MAX_BUFFERED - HeldLocked());
    ssize_t n = ::read(m_hFd.Get(), aChunk, nRoom);
    if (n > 0) {
      if (m_fSocket) {
        // An answer comes in pieces: acknowledged at once, a server that
        // holds small segments back (Nagle) sends the next piece without
        // waiting for our delayed acknowledgement.
        const int nOne = 1;
        setsockopt(m_hFd.Get(), IPPROTO_TCP, TCP_QUICKACK, &nOne, sizeof nOne);
      }
      TakeBytesLocked(aChunk, static_cast<size_t>(n), aReply);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      FailLocked(VdlSysText(errno) + ServerWords(m_sText));  // a pty whose other side closed: EIO
    } else if (n == 0 && m_fSocket) {
      FailLocked("the server closed the connection" + ServerWords(m_sText));
    } else if (ARevents & (POLLHUP | POLLERR)) {
      FailLocked("the line hung up");  // a tty hung up (unplugged adapter) reads 0 bytes
    }
    // Otherwise nothing new: the input was cleared between the poll and the read.
  }
  SendReply(aReply);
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
  if (int nErr = VdlWriteAll(m_hFd.Get(), m_fSocket, AData, ACount, nDeadline)) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return FailLocked(nErr == ETIMEDOUT ? "the line takes no more output" : VdlSysText(nErr));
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
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_nError) return LineFailureLocked();
  if (tcflush(m_hFd.Get(), AInput && AOutput ? TCIOFLUSH : AInput ? TCIFLUSH : TCOFLUSH) != 0)
    return FailLocked(VdlSysText(errno));
  if (AInput) DropInputLocked();
  return 0;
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
      // Only what is there now: a server that sends without end must not
      // hold the clear.
      int nQueued = 0;
      if (ioctl(m_hFd.Get(), FIONREAD, &nQueued) != 0) nQueued = 0;
      uint8_t aChunk[512];
      for (size_t nLeft = static_cast<size_t>(std::max(nQueued, 0)); nLeft > 0;) {
        const ssize_t n = ::recv(m_hFd.Get(), aChunk, std::min(sizeof aChunk, nLeft), MSG_DONTWAIT);
        if (n <= 0) break;
        nLeft -= static_cast<size_t>(n);
        if (m_pTelnet) {
          TVdlBytes aData;
          m_pTelnet->Take(aChunk, static_cast<size_t>(n), aData, aSend);
        }
      }
      // An end of the connection is left to the reader thread, which reports it.
      DropInputLocked();
    }
    if (m_pTelnet) {
      const uint8_t nWhich = AInput && AOutput ? vdltn::CPO_PURGE_BOTH : AInput ? 1 : 2;
      const TVdlBytes aPurge = TVdlTelnet::ComPortRequest(vdltn::CPO_PURGE_DATA, {nWhich});
      aSend.insert(aSend.end(), aPurge.begin(), aPurge.end());
    }
  }
  if (int nErr = VdlWriteAll(m_hFd.Get(), true, aSend.data(), aSend.size(), VdlNowMs() + VDL_WRITE_GRACE_MS)) {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    return FailLocked(VdlSysText(nErr));
  }
  return 0;
}

void TVdlPort::SetNotification(uintptr_t AEvent) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  m_hEvent = AEvent;
}
