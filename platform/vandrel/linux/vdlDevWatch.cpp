#include "vdlDevWatch.h"

#include "Vandrel.h"
#include "osMessages.h"
#include "vdlErrors.h"
#include "vdlLog.h"
#include "vdlNetPort.h"
#include "vdlPortList.h"
#include "vdlText.h"

#include "osFd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t VDL_WATCH_MASK = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;

bool IsSerialNode(const std::string& AName) { return AName.rfind("tty", 0) == 0 || AName.rfind("rfcomm", 0) == 0; }

uint32_t KindOf(uint32_t AMask) {
  if (AMask & (IN_CREATE | IN_MOVED_TO)) return VDL_DD_ARRIVED;
  if (AMask & (IN_DELETE | IN_MOVED_FROM)) return VDL_DD_REMOVED;
  return VDL_DD_CHANGED;
}

// The code of a watch that could not be made, by the system's reason.
int32_t WatchFailure(int AErrno) {
  switch (AErrno) {
    case EMFILE:
    case ENFILE: return VDL_E_TOO_MANY_FILES;
    case ENOMEM: return VDL_E_OUT_OF_MEMORY;
    default: return VDL_E_FAIL;
  }
}

}  // namespace

constexpr const char* VDL_DEV_DIR = "/dev";

// What one watched folder reports: the names listed, and in the system's
// device folder also every serial device node.
struct TVdlWatchFolder {
  std::vector<std::string> m_aNames;
  bool m_fSerialNodes = false;
};

// inotify on /dev and on the folders of the extra ports.
class TVdlInotifyWatch : public TVdlDevWatch {
public:
  static int32_t Start(const std::map<std::string, TVdlWatchFolder>& AFolders, uintptr_t AWnd, uint32_t AMessage,
                       std::shared_ptr<TVdlDevWatch>& VWatch);
  ~TVdlInotifyWatch() override;

private:
  TVdlInotifyWatch(TOsFd AInotify, TOsFd AWake, uintptr_t AWnd, uint32_t AMessage)
      : TVdlDevWatch(AWnd, AMessage), m_hInotify(std::move(AInotify)), m_hWake(std::move(AWake)) {}
  void Loop();
  bool TakeEvents();  // true when a message was queued

  struct TWatch {
    std::string m_sFolder;
    TVdlWatchFolder m_oWhat;
  };

  const TOsFd m_hInotify;
  const TOsFd m_hWake;
  std::map<int, TWatch> m_aWatches;  // by watch descriptor; set before the thread starts
  std::thread m_oThread;
};

// The folders to watch for the system's device folder ADevDir and the extra ports.
std::map<std::string, TVdlWatchFolder> VdlWatchFolders(const std::string& ADevDir,
                                                       const std::vector<std::string>& AExtraPorts) {
  std::map<std::string, TVdlWatchFolder> aFolders;
  aFolders[ADevDir].m_fSerialNodes = true;
  for (const std::string& sPath : AExtraPorts) {
    if (VdlIsNetworkName(sPath)) continue;  // no node to watch
    size_t nSlash = sPath.find_last_of('/');
    std::string sFolder = nSlash == std::string::npos ? "." : nSlash == 0 ? "/" : sPath.substr(0, nSlash);
    aFolders[sFolder].m_aNames.push_back(sPath.substr(nSlash == std::string::npos ? 0 : nSlash + 1));
  }
  return aFolders;
}

int32_t TVdlInotifyWatch::Start(const std::map<std::string, TVdlWatchFolder>& AFolders, uintptr_t AWnd,
                                uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch) {
  TOsFd hInotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!hInotify) return VdlFail(WatchFailure(errno), "Cannot watch for devices: " + VdlSysText(errno) + ".");
  TOsFd hWake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!hWake) return VdlFail(WatchFailure(errno), "Cannot watch for devices: " + VdlSysText(errno) + ".");
  std::shared_ptr<TVdlInotifyWatch> pWatch;
  try {
    pWatch.reset(new TVdlInotifyWatch(std::move(hInotify), std::move(hWake), AWnd, AMessage));
  } catch (const std::bad_alloc&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  }
  try {
    for (const auto& [sFolder, oWhat] : AFolders) {
      // A folder that does not exist yet is not watched; its ports are
      // still listed once they appear.
      int wd = inotify_add_watch(pWatch->m_hInotify.Get(), sFolder.c_str(), VDL_WATCH_MASK | IN_ONLYDIR);
      if (wd < 0) {
        VdlLog(VDL_LOG_ERROR, "cannot watch " + sFolder + ": " + VdlSysText(errno));
        continue;
      }
      pWatch->m_aWatches[wd] = TWatch{sFolder, oWhat};
      VdlLog(VDL_LOG_DEVICE, "watching " + sFolder);
    }
    pWatch->m_oThread = std::thread(&TVdlInotifyWatch::Loop, pWatch.get());
  } catch (const std::bad_alloc&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  } catch (const std::system_error&) {
    return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: no thread.");
  }
  if (!pWatch->Register()) return VdlFail(VDL_E_OUT_OF_MEMORY, "Cannot watch for devices: out of memory.");
  VWatch = std::move(pWatch);
  return 0;
}

TVdlInotifyWatch::~TVdlInotifyWatch() {
  uint64_t nOne = 1;
  (void)!::write(m_hWake.Get(), &nOne, sizeof nOne);
  if (m_oThread.joinable()) m_oThread.join();
}

void TVdlInotifyWatch::Loop() {
  for (;;) {
    pollfd aFds[2] = {{m_hInotify.Get(), POLLIN, 0}, {m_hWake.Get(), POLLIN, 0}};
    if (::poll(aFds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      VdlLog(VDL_LOG_ERROR, "device watch ends: " + VdlSysText(errno));
      return;
    }
    if (aFds[1].revents) return;
    if ((aFds[0].revents & POLLIN) && TakeEvents()) PostMessage();
  }
}

bool TVdlInotifyWatch::TakeEvents() {
  alignas(inotify_event) char aBuf[4096];
  bool fQueued = false;
  for (;;) {
    ssize_t n = ::read(m_hInotify.Get(), aBuf, sizeof aBuf);
    if (n <= 0) return fQueued;
    for (ssize_t i = 0; i < n;) {
      const auto* pEvent = reinterpret_cast<const inotify_event*>(aBuf + i);
      i += static_cast<ssize_t>(sizeof(inotify_event) + pEvent->len);
      uint32_t nKind = 0;
      std::string sWhat;
      if (pEvent->mask & IN_Q_OVERFLOW) {
        nKind = VDL_DD_CHANGED;  // events were lost: the list may have changed in any way
        sWhat = "(events lost)";
      } else if (pEvent->len) {
        auto it = m_aWatches.find(pEvent->wd);
        if (it == m_aWatches.end()) continue;
        const std::string sName = pEvent->name;
        const TVdlWatchFolder& oWhat = it->second.m_oWhat;
        if (!(oWhat.m_fSerialNodes && IsSerialNode(sName)) &&
            std::find(oWhat.m_aNames.begin(), oWhat.m_aNames.end(), sName) == oWhat.m_aNames.end())
          continue;
        nKind = KindOf(pEvent->mask);
        sWhat = it->second.m_sFolder + "/" + sName;
      } else {
        continue;
      }
      VdlLog(VDL_LOG_DEVICE, std::string("device ") + VdlDeviceChangeText(nKind) + " " + sWhat);
      Queue(nKind);
      fQueued = true;
    }
  }
}

int32_t VdlStartDevWatch(uintptr_t AWnd, uint32_t AMessage, std::shared_ptr<TVdlDevWatch>& VWatch) {
  return TVdlInotifyWatch::Start(VdlWatchFolders(VDL_DEV_DIR, VdlExtraPorts()), AWnd, AMessage, VWatch);
}
