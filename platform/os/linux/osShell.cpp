#include "osShell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

extern char** environ;

bool osIsExecutableFile(const std::string& APath) {
  struct stat st;
  return ::stat(APath.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(APath.c_str(), X_OK) == 0;
}

namespace {

// What posix_spawnp needs, prepared before the fork so that the forked
// child only calls posix_spawnp and _exit.
class TSpawnSetup {
public:
  explicit TSpawnSetup(const std::vector<std::string>& AArgs) {
    for (const std::string& a : AArgs) m_aArgv.push_back(const_cast<char*>(a.c_str()));
    m_aArgv.push_back(nullptr);
    ::posix_spawnattr_init(&m_oAttr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&m_oAttr, &none);
    ::posix_spawnattr_setsigdefault(&m_oAttr, &all);
    ::posix_spawnattr_setflags(&m_oAttr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    ::posix_spawn_file_actions_init(&m_oActions);
    // Serial ports and the single-copy lock must not live on in the started program.
    ::posix_spawn_file_actions_addclosefrom_np(&m_oActions, 3);
  }
  ~TSpawnSetup() {
    ::posix_spawn_file_actions_destroy(&m_oActions);
    ::posix_spawnattr_destroy(&m_oAttr);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;

  int Spawn(pid_t& VPid) { return ::posix_spawnp(&VPid, m_aArgv[0], &m_oActions, &m_oAttr, m_aArgv.data(), environ); }

private:
  std::vector<char*> m_aArgv;
  posix_spawnattr_t m_oAttr;
  posix_spawn_file_actions_t m_oActions;
};

}  // namespace

int osSpawnDetached(const std::vector<std::string>& AArgs) {
  if (AArgs.empty() || AArgs[0].empty()) return ENOENT;
  TSpawnSetup setup(AArgs);
  // An intermediate process starts the program and ends at once, handing
  // back the start's result as its exit status; the program is then
  // adopted by init and reaped there.
  const pid_t mid = ::fork();
  if (mid < 0) return errno;
  if (mid == 0) {
    pid_t pid;
    _exit(setup.Spawn(pid) & 0xFF);
  }
  int status = 0;
  while (::waitpid(mid, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : ECHILD;
}

namespace {

// The end of one started program, told by the thread that reaps it.
struct TChildEnd {
  std::mutex m_oMutex;
  std::condition_variable m_oEnded;
  bool m_fEnded = false;
  int m_nStatus = 0;
};

int ExitCodeOf(int AStatus) { return WIFEXITED(AStatus) ? WEXITSTATUS(AStatus) : 128 + WTERMSIG(AStatus); }

}  // namespace

TOsSpawnResult osSpawnAndWait(const std::vector<std::string>& AArgs, uint32_t AWaitMs) {
  TOsSpawnResult result;
  if (AArgs.empty() || AArgs[0].empty()) {
    result.m_nError = ENOENT;
    return result;
  }
  pid_t pid = 0;
  if ((result.m_nError = TSpawnSetup(AArgs).Spawn(pid)) != 0) return result;
  // The reaper blocks in waitpid until the program ends, however long that is.
  auto end = std::make_shared<TChildEnd>();
  std::thread reaper([pid, end] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::lock_guard<std::mutex> lock(end->m_oMutex);
    end->m_fEnded = true;
    end->m_nStatus = status;
    end->m_oEnded.notify_all();
  });
  std::unique_lock<std::mutex> lock(end->m_oMutex);
  if (end->m_oEnded.wait_for(lock, std::chrono::milliseconds(AWaitMs), [&] { return end->m_fEnded; })) {
    result.m_nExitCode = ExitCodeOf(end->m_nStatus);
    lock.unlock();
    reaper.join();
  } else {
    lock.unlock();
    reaper.detach();
  }
  return result;
}

std::string osErrorText(int AErrno) {
  char buf[256];
  // The GNU strerror_r returns the text, which may or may not be in buf.
  return ::strerror_r(AErrno, buf, sizeof buf);
}

namespace {

// Splits at blanks; runs of blanks give no empty arguments.
std::vector<std::string> SplitAtBlanks(const std::string& AText) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while ((pos = AText.find_first_not_of(' ', pos)) != std::string::npos) {
    const size_t end = AText.find(' ', pos);
    parts.push_back(AText.substr(pos, end - pos));
    pos = end;
  }
  return parts;
}

// How long the window waits for xdg-open to tell whether it found a handler.
// A failure (no handler, no desktop tool) comes within a fraction of a
// second; on a desktop xdg-open hands over and ends soon after; without one
// it may run the handler in the foreground, which then holds the window for
// the whole wait and is left running after it.
constexpr uint32_t XDG_OPEN_WAIT_MS = 2000;

// The meaning of xdg-open's exit statuses, as its manual gives them.
std::string XdgOpenFailure(int AExitCode) {
  switch (AExitCode) {
    case 1: return "error in command line syntax";
    case 2: return "the file does not exist";
    case 3: return "a required tool could not be found";
    case 4: return "the action failed";
    default: return "it failed";
  }
}

}  // namespace

std::string osShellOpen(const std::string& APath, const std::string& AParams) {
  std::vector<std::string> args;
  if (osIsExecutableFile(APath)) {
    // With a "/" the name is taken as a path, never searched in PATH.
    args.push_back(APath.find('/') == std::string::npos ? "./" + APath : APath);
    for (std::string& p : SplitAtBlanks(AParams)) args.push_back(std::move(p));
    if (int err = osSpawnDetached(args)) return osErrorText(err) + " (" + args[0] + ")";
    return {};
  }
  // xdg-open takes only the file or link; a leading "-" would read as an option.
  args = {"xdg-open", (!APath.empty() && APath[0] == '-') ? "./" + APath : APath};
  const TOsSpawnResult r = osSpawnAndWait(args, XDG_OPEN_WAIT_MS);
  if (r.m_nError != 0) return osErrorText(r.m_nError) + " (" + args[0] + ")";
  if (r.m_nExitCode > 0)
    return "Cannot open \"" + APath + "\": " + XdgOpenFailure(r.m_nExitCode) + " (xdg-open, exit status " +
           std::to_string(r.m_nExitCode) + ").";
  return {};
}
