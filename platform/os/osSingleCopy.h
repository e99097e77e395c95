#pragma once
// The single-copy rule between copies of the program: a start-up lock (the
// named mutex) and a request channel (finding a copy, and the copy-data
// request that it handles before the sender goes on).
//
// On Windows these are the named mutex, a hidden top-level window of the
// class of that name, which FindWindowW finds, and WM_COPYDATA. The window
// gets the requests through the message loop of the thread that called
// Listen (any event loop pumps it): there Fd() is -1 and Dispatch only
// handles what waits in the queue. The second copy takes only a window whose
// process runs as this user.
//
// On Linux they live in the user's runtime folder: a flock'ed file
// "<name>.lock" and a Unix-domain socket "<name>.socket" (finding a copy is
// connecting to it; the request travels over the connection).
//
// The runtime folder is $XDG_RUNTIME_DIR when it is a folder of this user that
// nobody else may enter, else Veltrane/Pellox in the user's cache folder
// ($XDG_CACHE_HOME, ~/.cache), created 0700 and checked the same way: no other
// user can make that folder first. Peers of another user are refused on both
// ends (SO_PEERCRED).
//
// Failures are result values with errno set; nothing here throws. All
// descriptors are close-on-exec, so programs started later inherit nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The request of a second copy: the fields of the copy-data structure.
struct TOsCopyData {
  uintptr_t dwData = 0;
  uint32_t cbData = 0;
  const void* lpData = nullptr;  // cbData bytes, aligned for UTF-16 units; never null on delivery
};

// Requests with more bytes than this are dropped unread.
constexpr uint32_t OS_COPYDATA_MAX = 4096;

// Linux only: the runtime folder, without a trailing "/"; empty on failure (errno set).
std::string OsRuntimeDir();
// Linux only: creates APath with mode 0700 unless it exists; then it must be a real folder
// (no symbolic link) of this user without access for group or others.
bool OsMakePrivateDir(const std::string& APath);

// The start-up lock. Create opens (or creates) it without taking it; 0 on
// failure. Wait takes it, blocking without limit; Release gives it back.
uintptr_t OsCreateMutex(const std::string& AName);
bool OsWaitMutex(uintptr_t AMutex);
void OsReleaseMutex(uintptr_t AMutex);
void OsCloseMutex(uintptr_t AMutex);  // also releases it

// Connects to the copy that listens under AName; 0 when none does (no socket,
// the socket of a dead copy, or a peer of another user).
uintptr_t OsFindCopy(const std::string& AName);
// Sends the request and waits up to ATimeoutMs until the copy has handled it.
// False when the copy went away or refused the request, and with errno
// ETIMEDOUT when it did not answer in time (it is stopped or stuck).
bool OsSendCopyData(uintptr_t ACopy, const TOsCopyData& AData, uint32_t ATimeoutMs);
void OsCloseCopy(uintptr_t ACopy);

// The listening end. The owner watches Fd() for input (poll, QSocketNotifier)
// and calls Dispatch, which never blocks: it accepts connections, reads what
// has arrived and calls the handler for each complete request, then
// acknowledges it. The handler may run a nested event loop that calls
// Dispatch again. Malformed or oversized requests and peers of another user
// are dropped without a call.
class TOsCopyServer {
public:
  using THandler = std::function<void(const TOsCopyData& AData)>;

  TOsCopyServer();
  ~TOsCopyServer();  // removes the socket file while it is still ours
  TOsCopyServer(const TOsCopyServer&) = delete;
  TOsCopyServer& operator=(const TOsCopyServer&) = delete;

  // Takes the name: a socket file already there (of a copy that went away,
  // or of one still running without the single-copy rule) is replaced. The
  // start-up lock keeps two copies from doing this at once.
  bool Listen(const std::string& AName, THandler AHandler);
  int Fd() const;  // -1 before Listen
  void Dispatch();
  // From now on requests are refused unread: the sender's call fails at once,
  // as when this copy has gone, and it starts on its own (for a copy whose
  // window has closed and that is about to end).
  void Refuse();

private:
  struct TImpl;
  std::unique_ptr<TImpl> m_pImpl;
};
