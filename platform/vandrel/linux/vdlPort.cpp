#include "vdlPort.h"

#include "Vandrel.h"
#include "osEvents.h"
#include "vdlClock.h"
#include "vdlDevWatch.h"
#include "vdlErrors.h"
#include "vdlFdIo.h"
#include "vdlLog.h"
#include "vdlPortLine.h"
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

}  // namespace

int32_t TVdlPort::OpenSerial(const std::string& APath, const TVdlLineSettings& ASettings,
                             std::shared_ptr<TVdlPort>& VPort) {
  speed_t nSpeed = B0;
  if (!BaudConstant(ASettings.m_nBaudRate, nSpeed))
    return VdlFail(VDL_E_INVALID_ARG, "Cannot open " + APath + ": the baud rate " +
                                          std::to_string(ASettings.m_nBaudRate) + " is not supported.");
  TOsFd fd(::open(APath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return VdlOpenFailure(APath, errno);
  if (int nErr = PrepareDescriptor(fd.Get(), nSpeed, ASettings.m_fTwoStopBits)) {
    fd.Reset();  // before the search for holders, so that it does not find this attempt
    if (nErr == EWOULDBLOCK || nErr == EBUSY) return VdlOpenFailure(APath, EBUSY);
    if (nErr == ENOMEM) return VdlOpenFailure(APath, ENOMEM);
    return VdlFail(VDL_E_PORT_CONFIG,
                   "Cannot set the line of " + APath + " to " + VdlLineText(ASettings) + ": " + VdlSysText(nErr) + ".");
  }
  TVdlPortLinePtr pLine;
  if (int32_t r = VdlNewPortLine(APath, std::move(fd), pLine)) return r;
  return Start(APath, std::move(pLine), ASettings, false, nullptr, VPort);
}

void TVdlPortLineFree::operator()(TVdlPortLine* ALine) const { delete ALine; }

int32_t VdlNewPortLine(const std::string& APath, TOsFd AFd, TVdlPortLinePtr& VLine) {
  TVdlPortLinePtr pLine(new (std::nothrow) TVdlPortLine{std::move(AFd), TOsFd()});
  if (!pLine) return VdlOpenFailure(APath, ENOMEM);
  pLine->m_hWake.Reset(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!pLine->m_hWake) return VdlOpenFailure(APath, errno);
  VLine = std::move(pLine);
  return 0;
}

TVdlPort::~TVdlPort() {
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    m_fStop = true;
  }
  Wake();
  if (m_oReader.joinable()) m_oReader.join();
  if (!m_fSocket) ioctl(m_pLine->m_hFd.Get(), TIOCNXCL);
  m_pLine->m_hFd.Reset();  // releases the flock too
  m_pLine->m_hWake.Reset();
  VdlLog(VDL_LOG_PORT, "close " + m_sPath);
}

void TVdlPort::Wake() {
  uint64_t nOne = 1;
  (void)!::write(m_pLine->m_hWake.Get(), &nOne, sizeof nOne);
}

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
    pollfd aFds[2] = {{fWant ? m_pLine->m_hFd.Get() : -1, POLLIN, 0}, {m_pLine->m_hWake.Get(), POLLIN, 0}};
    if (::poll(aFds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      std::lock_guard<std::mutex> oLock(m_oMutex);
      FailLocked(VdlSysText(errno));
      return;
    }
    if (aFds[1].revents & POLLIN) {
      uint64_t nCount;
      (void)!::read(m_pLine->m_hWake.Get(), &nCount, sizeof nCount);
    }
    if (aFds[0].revents) TakeInput(aFds[0].revents);
  }
}

// Reads under the lock, so that Clear cannot fall between the read and the
// store of what was read.
void TVdlPort::TakeInput(int ARevents) {
  uint8_t aChunk[512];
  TVdlBytes aReply;
  {
    std::lock_guard<std::mutex> oLock(m_oMutex);
    // Only this thread adds to what is held: it is below the limit still.
    size_t nRoom = std::min(sizeof aChunk, VDL_MAX_BUFFERED - HeldLocked());
    ssize_t n = ::read(m_pLine->m_hFd.Get(), aChunk, nRoom);
    if (n > 0) {
      if (m_fSocket) {
        // An answer comes in pieces: acknowledged at once, a server that
        // holds small segments back (Nagle) sends the next piece without
        // waiting for our delayed acknowledgement.
        const int nOne = 1;
        setsockopt(m_pLine->m_hFd.Get(), IPPROTO_TCP, TCP_QUICKACK, &nOne, sizeof nOne);
      }
      TakeBytesLocked(aChunk, static_cast<size_t>(n), aReply);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      FailLocked(VdlSysText(errno) + ServerWordsLocked());  // a pty whose other side closed: EIO
    } else if (n == 0 && m_fSocket) {
      FailLocked("the server closed the connection" + ServerWordsLocked());
    } else if (ARevents & (POLLHUP | POLLERR)) {
      FailLocked("the line hung up");  // a tty hung up (unplugged adapter) reads 0 bytes
    }
    // Otherwise nothing new: the input was cleared between the poll and the read.
  }
  SendReply(aReply);
}

std::string TVdlPort::WriteLine(const uint8_t* AData, size_t ACount, uint64_t ADeadline) {
  const int nErr = VdlWriteAll(m_pLine->m_hFd.Get(), m_fSocket, AData, ACount, ADeadline);
  return !nErr ? std::string() : nErr == ETIMEDOUT ? "the line takes no more output" : VdlSysText(nErr);
}

int32_t TVdlPort::ClearSerial(bool AInput, bool AOutput) {
  std::lock_guard<std::mutex> oLock(m_oMutex);
  if (m_nError) return LineFailureLocked();
  if (tcflush(m_pLine->m_hFd.Get(), AInput && AOutput ? TCIOFLUSH : AInput ? TCIFLUSH : TCOFLUSH) != 0)
    return FailLocked(VdlSysText(errno));
  if (AInput) DropInputLocked();
  return 0;
}

// Only what is there now: a server that sends without end must not hold
// the clear.
void TVdlPort::DrainNetworkLocked(TVdlBytes& VSend) {
  const int fd = m_pLine->m_hFd.Get();
  int nQueued = 0;
  if (ioctl(fd, FIONREAD, &nQueued) != 0) nQueued = 0;
  uint8_t aChunk[512];
  for (size_t nLeft = static_cast<size_t>(std::max(nQueued, 0)); nLeft > 0;) {
    const ssize_t n = ::recv(fd, aChunk, std::min(sizeof aChunk, nLeft), MSG_DONTWAIT);
    if (n <= 0) break;
    nLeft -= static_cast<size_t>(n);
    if (m_pTelnet) {
      TVdlBytes aData;
      m_pTelnet->Take(aChunk, static_cast<size_t>(n), aData, VSend);
    }
  }
}
