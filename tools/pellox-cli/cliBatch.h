#pragma once
// What the commands on many readers share (apply, inventory): the ports
// named or found, a session per port on threads of their own, the reader met
// on each port, and the outcome of the batch.

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cliContext.h"
#include "uAppConst.h"

// What apply did on one port.
enum TApplyOutcome : int { ao_Configured, ao_Failed, ao_NoReader };
struct TApplyResult {
  std::string m_sPort;
  TApplyOutcome m_nOutcome = ao_Failed;
  std::string m_sMessage;  // the failure's text
  std::optional<TRdModel> m_nModel;
  std::optional<std::string> m_sVersion;
};

// APorts, or every present port when it is empty or "auto" alone; each port
// once (a port named twice would only find itself busy). VNamed: ports were
// named. Raises ECliUsage when "auto" stands beside other ports.
std::vector<std::string> BatchPorts(const std::vector<std::string>& APorts, bool& VNamed);

template <typename TResult>
size_t CountOf(const std::vector<TResult>& AResults, TApplyOutcome AOutcome) {
  return static_cast<size_t>(
      std::count_if(AResults.begin(), AResults.end(), [&](const TResult& r) { return r.m_nOutcome == AOutcome; }));
}

// The connections of a batch that are open at once. Each port takes
// descriptors and a thread of the port library, and the program needs a few
// descriptors beside them (its files, the adapters' descriptions): a port
// opens while others are open only when that leaves some to spare, and one
// whose open still finds no descriptor or thread waits until another port
// has closed, then tries again. With no other port open, a port that finds
// no room is not tried and one that fails so stands. Any thread.
class TBatchSlots {
public:
  // Opens ASession anew on its port; the result code of the last try.
  // Raises what the open raises (EOSError: no event) when no other port is open.
  int32_t Open(TReaderSession& ASession);
  // A connection that Open opened was closed.
  void Closed();

private:
  // The descriptors left, less those that the opens under way will take.
  long Room() const;

  std::mutex m_oMutex;
  std::condition_variable m_oChanged;
  size_t m_nOpen = 0;
  size_t m_nOpening = 0;
  uint64_t m_nCloses = 0;  // how many closed so far
};

// On one port: a session of its own with the line setting ATwoStopBits, the
// open (through ASlots) and the version query. Where a reader is, AWork
// (given the reader unless it told no version) and ao_Configured, or
// ao_Failed with the text of the Exception it raised. A port that does not
// exist or where nothing answers has no reader; so has, where ports were
// found rather than named (ANamed false), one that the user may not open and
// that may not hold a reader (MayHoldReader: a PC's own serial port).
void WorkOnPort(bool ATwoStopBits, const std::string& APort, bool ANamed, TBatchSlots& ASlots, TApplyResult& VResult,
                const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&)>& AWork);

// AWork(0) to AWork(ACount - 1), each once, on as many threads at once as
// there are items and threads to be had, the calling thread among them; all
// have ended when it returns.
void RunOnThreads(size_t ACount, const std::function<void(size_t AIndex)>& AWork);

// The batch: the ports (BatchPorts), WorkOnPort with AWork on every one at
// once (RunOnThreads), the context's progress with ALine of each result as it
// finishes, one at a time. The results are in the order of the ports.
// VOutcome: co_NoReader when no port had a reader; co_Failed when a reader
// failed, or a port that was named had none; else co_Done.
template <typename TResult>
std::vector<TResult> RunBatch(
    TCliContext& C, const std::vector<std::string>& APorts,
    const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&, TResult&)>& AWork,
    std::string (*ALine)(const TResult&), TCliOutcome& VOutcome) {
  bool named = false;
  const std::vector<std::string> ports = BatchPorts(APorts, named);
  const bool twoStopBits = C.m_oSession.TwoStopBits();
  std::vector<TResult> results(ports.size());
  TBatchSlots slots;
  std::mutex progress;
  RunOnThreads(ports.size(), [&](size_t i) {
    TResult& r = results[i];
    WorkOnPort(twoStopBits, ports[i], named, slots, r,
               [&](TReaderSession& S, const std::optional<TReaderInfo>& AReader) { AWork(S, AReader, r); });
    std::lock_guard<std::mutex> lock(progress);
    if (C.m_oProgress) C.m_oProgress(ALine(r));
  });
  const size_t failed = CountOf(results, ao_Failed);
  if (failed == 0 && CountOf(results, ao_Configured) == 0)
    VOutcome = co_NoReader;
  else
    VOutcome = failed > 0 || (named && CountOf(results, ao_NoReader) > 0) ? co_Failed : co_Done;
  return results;
}

// {"port", "status", "message", "model", "version"} of one port; ADone is
// the status of ao_Configured, the message is a failure's.
nlohmann::json ResultJson(const TApplyResult& AResult, const char* ADone);
