#include "cliProbe.h"

#include "cliFind.h"

TCliReport CmdProbe(TCliContext& C, const std::string& APort) {
  if (APort == CLI_PORT_AUTO) return CmdFind(C);
  TReaderFacts r;
  const TReaderInfo reader = C.m_oSession.Probe(APort);
  r.m_sPort = APort;
  AnnounceReader(C, reader, r);
  return FactsReport(r, ReaderLine(r));
}
