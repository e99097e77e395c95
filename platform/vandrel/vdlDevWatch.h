#pragma once
// Device notifications: inotify on /dev and on the folders of the extra ports.
// Each change of a serial device node (or of an extra port's name) queues a
// message; after each batch of changes the receiver gets the window message.

#include "osFd.h"
#include "vdlHandles.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// What one watched folder reports: the names listed, and in the system's
// device folder also every serial device node.
struct TVdlWatchFolder {
  std::vector<std::string> m_aNames;
  bool m_fSerialNodes = false;
};

// The folders to watch for the system's device folder ADevDir and the extra ports.
std::map<std::string, TVdlWatchFolder> VdlWatchFolders(const std::string& ADevDir,
                                                       const std::vector<std::string>& AExtraPorts);

// A network port's connection ended (AName): every subscription gets a
// removal, as for an unplugged adapter.
void VdlNotifyPortGone(const std::string& AName);

class TVdlDevWatch : public TVdlObject {
public:
  static int32_t Start(const std::map<std::string, TVdlWatchFolder>& AFolders, uintptr_t AWnd, uint32_t AMessage,
                       std::shared_ptr<TVdlDevWatch>& VWatch);
  ~TVdlDevWatch() override;
  // The oldest queued message (VDL_DD_ARRIVED...); false when there is none.
  bool Next(uint32_t& VKind);
  // Queues AKind and posts the message.
  void Post(uint32_t AKind);

  TVdlDevWatch(const TVdlDevWatch&) = delete;
  TVdlDevWatch& operator=(const TVdlDevWatch&) = delete;

private:
  TVdlDevWatch(TOsFd AInotify, TOsFd AWake, uintptr_t AWnd, uint32_t AMessage);
  void Loop();
  bool TakeEvents();  // true when a message was queued
  void Queue(uint32_t AKind);

  struct TWatch {
    std::string m_sFolder;
    TVdlWatchFolder m_oWhat;
  };

  const TOsFd m_hInotify;
  const TOsFd m_hWake;
  const uintptr_t m_hWnd;
  const uint32_t m_nMessage;
  std::map<int, TWatch> m_aWatches;  // by watch descriptor; set before the thread starts
  std::mutex m_oMutex;               // guards the queue
  std::deque<uint32_t> m_aQueue;
  std::thread m_oThread;
};
