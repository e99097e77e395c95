// The virtual reader's line on Linux: a pty of its own in raw mode at 9600
// baud, its slave linked to the --link path; an eventfd wakes the waits.
#include "SimLine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "ReaderSim.h"

namespace readersim {

namespace {

[[noreturn]] void Fail(const std::string& AWhat) { throw std::runtime_error(AWhat + ": " + std::strerror(errno)); }

}  // namespace

int64_t NowUs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepUntilUs(int64_t AUs) {
  timespec ts{static_cast<time_t>(AUs / 1000000), static_cast<long>(AUs % 1000000) * 1000};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

std::string SystemUsage(const std::string& AOptions) {
  return "usage: reader-sim --link PATH [options]\n" + AOptions + "SIGUSR1 prints the key table on standard error.\n";
}

bool CheckLineOptions(const TReaderSimOptions& AOptions, std::string& VError) {
  if (!AOptions.m_sPort.empty()) {
    VError = "--port serves a COM port of Windows; here the reader makes a pty: use --link PATH";
    return false;
  }
  if (AOptions.m_sLink.empty()) {
    VError = "--link PATH is required";
    return false;
  }
  return true;
}

struct TSimLine::TImpl {
  std::string m_sLink, m_sPath, m_sSlave;
  int m_hMaster = -1, m_hSlave = -1, m_hWake = -1;
  bool m_fLinked = false;

  ~TImpl() {
    for (int fd : {m_hMaster, m_hSlave, m_hWake})
      if (fd >= 0) close(fd);
    if (!m_fLinked) return;
    char target[256];
    ssize_t n = readlink(m_sLink.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, n) == m_sSlave) unlink(m_sLink.c_str());
  }

  void Open() {
    m_hMaster = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hMaster < 0) Fail("posix_openpt");
    char name[128];
    if (grantpt(m_hMaster) || unlockpt(m_hMaster) || ptsname_r(m_hMaster, name, sizeof name)) Fail("pty");
    m_sSlave = name;
    // Our own slave descriptor keeps the pty alive while no client has it
    // open, so the master never reports a hang-up between clients.
    m_hSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_hSlave < 0) Fail("open " + m_sSlave);
    termios tio;
    if (tcgetattr(m_hSlave, &tio)) Fail("tcgetattr");
    cfmakeraw(&tio);
    cfsetspeed(&tio, B9600);
    if (tcsetattr(m_hSlave, TCSANOW, &tio)) Fail("tcsetattr");
    if (fcntl(m_hMaster, F_SETFL, fcntl(m_hMaster, F_GETFL) | O_NONBLOCK)) Fail("fcntl");
    m_hWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_hWake < 0) Fail("eventfd");
    m_sPath = m_sSlave;
    if (m_sLink.empty()) return;
    struct stat st;
    // Replace a stale link of an earlier run, never anything else.
    if (lstat(m_sLink.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        errno = EEXIST;
        Fail(m_sLink);
      }
      unlink(m_sLink.c_str());
    }
    if (symlink(m_sSlave.c_str(), m_sLink.c_str())) Fail("symlink " + m_sLink);
    m_fLinked = true;
    m_sPath = m_sLink;
  }
};

TSimLine::TSimLine(const TReaderSimOptions& AOptions) : m_pImpl(new TImpl) {
  m_pImpl->m_sLink = AOptions.m_sLink;
  m_pImpl->Open();
}

TSimLine::~TSimLine() = default;

const std::string& TSimLine::Path() const { return m_pImpl->m_sPath; }
const std::string& TSimLine::SlavePath() const { return m_pImpl->m_sSlave; }
bool TSimLine::IsOpen() const { return m_pImpl->m_hMaster >= 0; }

TSimLine::TEvent TSimLine::Wait(int ATimeoutMs) {
  TImpl& L = *m_pImpl;
  pollfd fds[2] = {{L.m_hWake, POLLIN, 0}, {L.m_hMaster, POLLIN, 0}};
  int r;
  while ((r = poll(fds, L.m_hMaster >= 0 ? 2 : 1, ATimeoutMs)) < 0 && errno == EINTR) {}
  if (r < 0 || fds[0].revents) return TEvent::Wake;  // a wait that fails ends the service as well
  if (r == 0) return TEvent::Quiet;
  return fds[1].revents & POLLIN ? TEvent::Input : TEvent::Failed;
}

bool TSimLine::SleepUnlessWoken(int64_t AUs) {
  // The wake descriptor is left set: the service loop ends on it.
  pollfd wake{m_pImpl->m_hWake, POLLIN, 0};
  for (int64_t now; (now = NowUs()) < AUs;)
    if (poll(&wake, 1, static_cast<int>((AUs - now + 999) / 1000)) > 0) return false;
  return true;
}

ptrdiff_t TSimLine::Read(uint8_t* ABuf, size_t AMax) {
  ssize_t n = read(m_pImpl->m_hMaster, ABuf, AMax);
  return n < 0 && errno == EAGAIN ? 0 : n;
}

ptrdiff_t TSimLine::Write(const uint8_t* AData, size_t ACount) {
  ssize_t w = write(m_pImpl->m_hMaster, AData, ACount);
  if (w < 0 && errno == EAGAIN) {
    pollfd f{m_pImpl->m_hMaster, POLLOUT, 0};
    poll(&f, 1, 100);
    return 0;
  }
  return w == 0 ? -1 : w;
}

void TSimLine::HangUp() {
  TImpl& L = *m_pImpl;
  close(L.m_hMaster);
  close(L.m_hSlave);
  L.m_hMaster = L.m_hSlave = -1;
}

void TSimLine::Wake() {
  uint64_t one = 1;
  if (write(m_pImpl->m_hWake, &one, sizeof one) < 0) {
    // the eventfd cannot be full: the thread is woken
  }
}

}  // namespace readersim
