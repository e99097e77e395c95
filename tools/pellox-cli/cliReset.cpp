#include "cliReset.h"

TCliReport CmdReset(TCliContext& C, const std::string& APort) {
  TReaderFacts r;
  OpenPort(C, APort, true, r);
  SendFormat(C, TOutFormat{}, false, r);
  return FactsReport(r);
}
