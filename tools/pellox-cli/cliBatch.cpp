#include "cliBatch.h"

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>

#include "LanyxK1.h"
#include "MainLogic.h"
#include "osLimits.h"
#include "uPortFailure.h"
#include "uPortLibrary.h"
#include "uUtils.h"

namespace {

void NoReader(TApplyResult& VResult, int32_t ACode, bool ANoReader) {
  VResult.m_nOutcome = ANoReader ? ao_NoReader : ao_Failed;
  VResult.m_sMessage = PortFailureText(ACode);
}

// The connection of one port while it is open: closed, and its slot given
// back, however the work ends.
class TBatchConnection {
public:
  TBatchConnection(TReaderSession& ASession, TBatchSlots& ASlots) : m_oSession(ASession), m_oSlots(ASlots) {}
  ~TBatchConnection() {
    m_oSession.Close();
    m_oSlots.Closed();
  }
  TBatchConnection(const TBatchConnection&) = delete;
  TBatchConnection& operator=(const TBatchConnection&) = delete;

private:
  TReaderSession& m_oSession;
  TBatchSlots& m_oSlots;
};

}  // namespace

std::vector<std::string> BatchPorts(const std::vector<std::string>& APorts, bool& VNamed) {
  VNamed = !APorts.empty() && !(APorts.size() == 1 && APorts[0] == CLI_PORT_AUTO);
  if (VNamed && std::find(APorts.begin(), APorts.end(), CLI_PORT_AUTO) != APorts.end())
    throw ECliUsage(LoadResString(rsCliAutoAlone));
  std::vector<std::string> ports;
  for (const std::string& p : VNamed ? APorts : KnownPorts())
    if (std::find(ports.begin(), ports.end(), p) == ports.end()) ports.push_back(p);
  return ports;
}

namespace {

// What a port takes: its device or socket, the port library's wake-up and the
// connection's event, and one more should a library take more.
constexpr long PORT_FILES = 4;
// What a port leaves for the program's own work (its files, the adapters'
// descriptions, a pipe of the runtime's) beside the other ports, and beside
// none.
constexpr long SPARE_FILES = 8;
constexpr long SPARE_ALONE = 1;

}  // namespace

long TBatchSlots::Room() const { return OsOpenFileRoom() - PORT_FILES * static_cast<long>(m_nOpening); }

int32_t TBatchSlots::Open(TReaderSession& ASession) {
  std::unique_lock<std::mutex> lock(m_oMutex);
  for (;;) {
    m_oChanged.wait(lock, [&] { return m_nOpen + m_nOpening == 0 || Room() >= PORT_FILES + SPARE_FILES; });
    if (m_nOpen + m_nOpening == 0 && Room() < PORT_FILES + SPARE_ALONE) return NoFileLeftCode();
    const uint64_t closes = m_nCloses;
    ++m_nOpening;
    lock.unlock();
    int32_t r = 0;
    std::exception_ptr noEvent;
    try {
      r = ASession.Reopen();
    } catch (const EOSError&) {
      noEvent = std::current_exception();  // no descriptor for the connection's event, as a rule
    }
    lock.lock();
    --m_nOpening;
    m_oChanged.notify_all();
    const bool wanting = noEvent || IsOutOfResources(r);
    if (!wanting) {
      if (r >= 0) ++m_nOpen;
      return r;
    }
    // Another port closed meanwhile: try again at once. Else wait for one
    // while any other is open or opening; alone, this failure stands.
    if (m_nCloses == closes && m_nOpen + m_nOpening == 0) {
      if (noEvent) std::rethrow_exception(noEvent);
      return r;
    }
    m_oChanged.wait(lock, [&] { return m_nCloses != closes || m_nOpen + m_nOpening == 0; });
  }
}

void TBatchSlots::Closed() {
  {
    std::lock_guard<std::mutex> lock(m_oMutex);
    --m_nOpen;
    ++m_nCloses;
  }
  m_oChanged.notify_all();
}

void WorkOnPort(bool ATwoStopBits, const std::string& APort, bool ANamed, TBatchSlots& ASlots, TApplyResult& VResult,
                const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&)>& AWork) {
  VResult.m_sPort = APort;
  try {
    TReaderSession session;
    session.SetTwoStopBits(ATwoStopBits);
    session.SetPort(APort);
    if (const int32_t opened = ASlots.Open(session); opened < 0)
      return NoReader(VResult, opened,
                      IsNoReader(opened) || (!ANamed && IsAccessDenied(opened) && !MayHoldReader(APort)));
    const TBatchConnection connection(session, ASlots);
    uint32_t info = 0;
    const int32_t asked = session.RdGetVersion(info);
    // Silence is no reader; a port failure closed the connection. Any other
    // answer comes from a reader, which may still take commands.
    if (IsNoAnswer(asked) || !session.IsOpen()) return NoReader(VResult, asked, IsNoReader(asked));
    std::optional<TReaderInfo> reader;
    if (asked >= 0) {
      reader = DecodeReaderInfo(info);
      VResult.m_nModel = reader->m_nModel;
      VResult.m_sVersion = VersionText(reader->m_nVersion);
    }
    AWork(session, reader);
    VResult.m_nOutcome = ao_Configured;
  } catch (const Exception& e) {
    VResult.m_nOutcome = ao_Failed;
    VResult.m_sMessage = e.what();
  }
}

void RunOnThreads(size_t ACount, const std::function<void(size_t AIndex)>& AWork) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i = next++; i < ACount; i = next++) AWork(i);
  };
  std::vector<std::jthread> threads;  // joined before the work's state goes
  threads.reserve(ACount);
  try {
    while (threads.size() + 1 < ACount) threads.emplace_back(work);
  } catch (const std::system_error&) {
    // no more threads to be had: those that started, and this one, share the rest
  }
  work();
}

nlohmann::json ResultJson(const TApplyResult& R, const char* ADone) {
  const char* status = R.m_nOutcome == ao_Configured ? ADone : R.m_nOutcome == ao_Failed ? "failed" : "noReader";
  nlohmann::json j{{"port", R.m_sPort}, {"status", status}};
  if (R.m_nOutcome != ao_Configured) j["message"] = R.m_sMessage;
  if (R.m_nModel) j["model"] = RdModelName(*R.m_nModel);
  if (R.m_sVersion) j["version"] = *R.m_sVersion;
  return j;
}
