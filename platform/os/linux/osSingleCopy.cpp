#include "osSingleCopy.h"

#include "osEvents.h"
#include "osFd.h"
#include "osFolders.h"

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// On the wire a request is this header followed by cbData bytes; the answer
// is one byte, written after the handler returned.
struct TWireHeader {
  uint32_t Magic;
  uint32_t cbData;
  uint64_t dwData;
};
constexpr uint32_t WIRE_MAGIC = 0x31584C50;  // "PLX1"
constexpr uint8_t WIRE_ACK = 1;
// Connections that have not sent a whole request yet; the oldest one makes room.
constexpr size_t MAX_PENDING = 16;

uintptr_t FdToHandle(int AFd) { return static_cast<uintptr_t>(AFd) + 1; }
int HandleToFd(uintptr_t AHandle) { return static_cast<int>(AHandle - 1); }

bool IsPrivateDir(const std::string& APath) {
  struct stat st;
  if (lstat(APath.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    errno = EACCES;
    return false;
  }
  return true;
}

std::string LockPath(const std::string& ADir, const std::string& AName) { return ADir + "/" + AName + ".lock"; }
std::string SocketPath(const std::string& ADir, const std::string& AName) { return ADir + "/" + AName + ".socket"; }

bool MakeAddress(const std::string& APath, sockaddr_un& VAddr) {
  std::memset(&VAddr, 0, sizeof VAddr);
  VAddr.sun_family = AF_UNIX;
  if (APath.size() >= sizeof VAddr.sun_path) {
    errno = ENAMETOOLONG;
    return false;
  }
  std::memcpy(VAddr.sun_path, APath.data(), APath.size());
  return true;
}

bool PeerIsUser(int AFd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(AFd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  if (cred.uid != getuid()) {
    errno = EACCES;
    return false;
  }
  return true;
}

bool SendAll(int AFd, const void* AData, size_t ASize) {
  auto p = static_cast<const uint8_t*>(AData);
  while (ASize > 0) {
    ssize_t r = send(AFd, p, ASize, MSG_NOSIGNAL);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += r;
    ASize -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

std::string OsRuntimeDir() {
  const char* env = getenv("XDG_RUNTIME_DIR");
  if (env != nullptr && env[0] == '/') {
    std::string dir = env;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (IsPrivateDir(dir)) return dir;
  }
  // In the user's own folders, where no other user can make it first.
  const std::string cache = osCacheHome();
  if (cache.empty()) {
    errno = ENOENT;
    return {};
  }
  const std::string dir = cache + "/Veltrane/Pellox";
  return osForceDirectories(dir) && OsMakePrivateDir(dir) ? dir : std::string();
}

bool OsMakePrivateDir(const std::string& APath) {
  if (mkdir(APath.c_str(), 0700) == 0) {
    // The umask may have taken more than group and other rights.
    if (chmod(APath.c_str(), 0700) != 0) return false;
  } else if (errno != EEXIST) {
    return false;
  }
  return IsPrivateDir(APath);
}

uintptr_t OsCreateMutex(const std::string& AName) {
  std::string dir = OsRuntimeDir();
  if (dir.empty()) return 0;
  int fd = open(LockPath(dir, AName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return 0;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
    close(fd);
    errno = EACCES;
    return 0;
  }
  return FdToHandle(fd);
}

bool OsWaitMutex(uintptr_t AMutex) {
  while (flock(HandleToFd(AMutex), LOCK_EX) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

void OsReleaseMutex(uintptr_t AMutex) { flock(HandleToFd(AMutex), LOCK_UN); }

void OsCloseMutex(uintptr_t AMutex) { close(HandleToFd(AMutex)); }

uintptr_t OsFindCopy(const std::string& AName) {
  std::string dir = OsRuntimeDir();
  sockaddr_un addr;
  if (dir.empty() || !MakeAddress(SocketPath(dir, AName), addr)) return 0;
  TOsFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (fd.Get() < 0) return 0;
  // A socket file without a listener (its copy died) gives ECONNREFUSED.
  int r;
  do {
    r = connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  } while (r != 0 && errno == EINTR);
  if (r != 0 || !PeerIsUser(fd.Get())) return 0;
  return FdToHandle(fd.Release());
}

bool OsSendCopyData(uintptr_t ACopy, const TOsCopyData& AData, uint32_t ATimeoutMs) {
  if (AData.cbData > OS_COPYDATA_MAX || (AData.cbData > 0 && AData.lpData == nullptr)) {
    errno = EINVAL;
    return false;
  }
  int fd = HandleToFd(ACopy);
  TWireHeader header{WIRE_MAGIC, AData.cbData, AData.dwData};
  if (!SendAll(fd, &header, sizeof header) || !SendAll(fd, AData.lpData, AData.cbData)) return false;
  // A copy that is stopped or stuck never answers: wait for it a while only.
  const uint32_t start = OsGetTickCount();
  for (;;) {
    const uint32_t waited = OsGetTickCount() - start;
    pollfd p{fd, POLLIN, 0};
    const int n = waited >= ATimeoutMs ? 0 : poll(&p, 1, static_cast<int>(ATimeoutMs - waited));
    if (n > 0) break;
    if (n == 0) {
      errno = ETIMEDOUT;
      return false;
    }
    if (errno != EINTR) return false;
  }
  uint8_t ack = 0;
  ssize_t r;
  do {
    r = recv(fd, &ack, 1, 0);
  } while (r < 0 && errno == EINTR);
  if (r == 0) errno = ECONNRESET;
  return r == 1 && ack == WIRE_ACK;
}

void OsCloseCopy(uintptr_t ACopy) { close(HandleToFd(ACopy)); }

struct TOsCopyServer::TImpl {
  // A connection until its request is complete. The body is kept in UTF-16
  // units so that the handler can read the block in place.
  struct TConn {
    TOsFd Fd;
    TWireHeader Header{};
    size_t HeaderRead = 0;
    std::vector<char16_t> Body;
    size_t BodyRead = 0;
  };

  TOsFd Listener;
  TOsFd Epoll;
  THandler Handler;
  std::string Path;
  dev_t PathDev = 0;
  ino_t PathIno = 0;
  std::map<uint64_t, TConn> Conns;  // by serial number; 0 stands for the listener
  uint64_t NextSerial = 1;
  bool Refusing = false;

  bool StillOurs() const {
    struct stat st;
    return !Path.empty() && lstat(Path.c_str(), &st) == 0 && st.st_dev == PathDev && st.st_ino == PathIno;
  }

  void Drop(uint64_t ASerial) {
    auto it = Conns.find(ASerial);
    if (it == Conns.end()) return;
    epoll_ctl(Epoll.Get(), EPOLL_CTL_DEL, it->second.Fd.Get(), nullptr);
    Conns.erase(it);
  }

  void AcceptAll() {
    for (;;) {
      TOsFd fd(accept4(Listener.Get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (fd.Get() < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      if (Refusing || !PeerIsUser(fd.Get())) continue;  // closed unanswered
      if (Conns.size() >= MAX_PENDING) Drop(Conns.begin()->first);
      uint64_t serial = NextSerial++;
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u64 = serial;
      if (epoll_ctl(Epoll.Get(), EPOLL_CTL_ADD, fd.Get(), &ev) != 0) continue;
      Conns[serial].Fd = std::move(fd);
    }
  }

  // Reads what has arrived; true when the request is complete.
  bool ReadSome(TConn& AConn, bool& VFailed) {
    for (;;) {
      uint8_t* dest;
      size_t want;
      if (AConn.HeaderRead < sizeof AConn.Header) {
        dest = reinterpret_cast<uint8_t*>(&AConn.Header) + AConn.HeaderRead;
        want = sizeof AConn.Header - AConn.HeaderRead;
      } else if (AConn.BodyRead < AConn.Header.cbData) {
        dest = reinterpret_cast<uint8_t*>(AConn.Body.data()) + AConn.BodyRead;
        want = AConn.Header.cbData - AConn.BodyRead;
      } else {
        return true;
      }
      ssize_t r = recv(AConn.Fd.Get(), dest, want, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      if (r <= 0) {
        VFailed = true;
        return false;
      }
      if (AConn.HeaderRead < sizeof AConn.Header) {
        AConn.HeaderRead += static_cast<size_t>(r);
        if (AConn.HeaderRead == sizeof AConn.Header) {
          if (AConn.Header.Magic != WIRE_MAGIC || AConn.Header.cbData > OS_COPYDATA_MAX) {
            VFailed = true;
            return false;
          }
          // Never empty, so that the handler always gets a block.
          AConn.Body.assign(AConn.Header.cbData / 2 + 1, u'\0');
        }
      } else {
        AConn.BodyRead += static_cast<size_t>(r);
      }
    }
  }

  void Serve(uint64_t ASerial) {
    auto it = Conns.find(ASerial);
    if (it == Conns.end()) return;  // dropped meanwhile, e.g. by a nested Dispatch
    bool failed = false;
    bool complete = ReadSome(it->second, failed);
    if (failed || Refusing) {
      Drop(ASerial);
      return;
    }
    if (!complete) return;
    // Out of the table and the wait set first: the handler may run Dispatch
    // again, and nothing may wake it for this connection meanwhile.
    epoll_ctl(Epoll.Get(), EPOLL_CTL_DEL, it->second.Fd.Get(), nullptr);
    TConn conn = std::move(it->second);
    Conns.erase(it);
    TOsCopyData data;
    data.dwData = static_cast<uintptr_t>(conn.Header.dwData);
    data.cbData = conn.Header.cbData;
    data.lpData = conn.Body.data();
    Handler(data);
    const uint8_t ack = WIRE_ACK;
    send(conn.Fd.Get(), &ack, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
  }
};

TOsCopyServer::TOsCopyServer() : m_pImpl(std::make_unique<TImpl>()) {}

TOsCopyServer::~TOsCopyServer() {
  if (m_pImpl->StillOurs()) unlink(m_pImpl->Path.c_str());
}

bool TOsCopyServer::Listen(const std::string& AName, THandler AHandler) {
  TImpl& d = *m_pImpl;
  std::string dir = OsRuntimeDir();
  if (dir.empty()) return false;
  std::string path = SocketPath(dir, AName);
  // Bound under a name of this process, then renamed over the final name in
  // one step, so that the name never points to nothing while a copy runs.
  std::string temp = path + "." + std::to_string(getpid());
  sockaddr_un addr;
  if (!MakeAddress(temp, addr)) return false;
  TOsFd listener(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  TOsFd ep(epoll_create1(EPOLL_CLOEXEC));
  if (listener.Get() < 0 || ep.Get() < 0) return false;
  unlink(temp.c_str());
  if (bind(listener.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return false;
  struct stat st;
  if (chmod(temp.c_str(), 0600) != 0 || listen(listener.Get(), SOMAXCONN) != 0 ||
      rename(temp.c_str(), path.c_str()) != 0 || lstat(path.c_str(), &st) != 0) {
    int err = errno;
    unlink(temp.c_str());
    errno = err;
    return false;
  }
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  if (epoll_ctl(ep.Get(), EPOLL_CTL_ADD, listener.Get(), &ev) != 0) return false;
  d.Listener = std::move(listener);
  d.Epoll = std::move(ep);
  d.Handler = std::move(AHandler);
  d.Path = path;
  d.PathDev = st.st_dev;
  d.PathIno = st.st_ino;
  return true;
}

int TOsCopyServer::Fd() const { return m_pImpl->Epoll.Get(); }

void TOsCopyServer::Dispatch() {
  epoll_event events[MAX_PENDING + 1];
  int n;
  do {
    n = epoll_wait(m_pImpl->Epoll.Get(), events, static_cast<int>(MAX_PENDING + 1), 0);
  } while (n < 0 && errno == EINTR);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == 0)
      m_pImpl->AcceptAll();
    else
      m_pImpl->Serve(events[i].data.u64);
  }
}

void TOsCopyServer::Refuse() {
  m_pImpl->Refusing = true;
  // Those that wait for an answer get theirs now: none.
  while (!m_pImpl->Conns.empty()) m_pImpl->Drop(m_pImpl->Conns.begin()->first);
}
