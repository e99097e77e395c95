#pragma once
// What the commands on many readers share (apply, inventory): the ports
// named or found, a thread and a reader session per port, the reader met on
// each port, and the outcome of the batch.

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cliCommands.h"

// APorts, or every present port when it is empty or "auto" alone; each port
// once (a port named twice would only find itself busy). VNamed: ports were
// named. Raises ECliUsage when "auto" stands beside other ports.
std::vector<std::string> BatchPorts(const std::vector<std::string>& APorts, bool& VNamed);

template <typename TResult>
size_t CountOf(const std::vector<TResult>& AResults, TApplyOutcome AOutcome) {
  return static_cast<size_t>(
      std::count_if(AResults.begin(), AResults.end(), [&](const TResult& r) { return r.m_nOutcome == AOutcome; }));
}

// On one port: a session of its own with the context's line setting, the
// open and the version query. Where a reader is, AWork (given the reader
// unless it told no version) and ao_Configured, or ao_Failed with the text
// of the Exception it raised.
void WorkOnPort(bool ATwoStopBits, const std::string& APort, TApplyResult& VResult,
                const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&)>& AWork);

// The batch: the ports (BatchPorts), WorkOnPort with AWork on every one at
// once, each on its own thread (in turn where no thread is to be had), the
// context's progress with ALine of each result as it finishes, one at a
// time. The results are in the order of the ports. VOutcome: co_NoReader
// when no port had a reader; co_Failed when a reader failed, or a port that
// was named had none; else co_Done.
template <typename TResult>
std::vector<TResult> RunBatch(
    TCliContext& C, const std::vector<std::string>& APorts,
    const std::function<void(TReaderSession&, const std::optional<TReaderInfo>&, TResult&)>& AWork,
    std::string (*ALine)(const TResult&), TCliOutcome& VOutcome) {
  bool named = false;
  const std::vector<std::string> ports = BatchPorts(APorts, named);
  const bool twoStopBits = C.m_oSession.TwoStopBits();
  std::vector<TResult> results(ports.size());
  std::mutex progress;
  {
    std::vector<std::jthread> workers;
    workers.reserve(ports.size());
    for (size_t i = 0; i < ports.size(); ++i) {
      auto work = [&, i] {
        TResult& r = results[i];
        WorkOnPort(twoStopBits, ports[i], r,
                   [&](TReaderSession& S, const std::optional<TReaderInfo>& AReader) { AWork(S, AReader, r); });
        std::lock_guard<std::mutex> lock(progress);
        if (C.m_oProgress) C.m_oProgress(ALine(r));
      };
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        work();  // no thread to be had: this port waits its turn here
      }
    }
  }  // every worker is joined here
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
