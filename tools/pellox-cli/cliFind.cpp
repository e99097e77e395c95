#include "cliFind.h"

std::string ReaderLine(const TReaderFacts& R) {
  return R.m_sPort.value_or("") + "\t" + RdModelName(R.m_nModel.value_or(rd_Undef)) + "\t" + R.m_sVersion.value_or("") +
         "\n";
}

TCliReport CmdFind(TCliContext& C) {
  TReaderFacts r;
  const TFoundReader f = SearchAll(C);
  r.m_sPort = f.m_sPort;
  AnnounceReader(C, f.m_oReader, r);
  return FactsReport(r, ReaderLine(r));
}
