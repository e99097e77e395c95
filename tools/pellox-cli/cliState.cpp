#include "cliState.h"

#include "MainLogic.h"

std::string ReaderStateLine(const TReaderFacts& R) {
  return std::to_string(R.m_nState.value_or(-1)) + "\t" + RdStateText(R.m_nState.value_or(-1)) + "\n";
}

TCliReport CmdState(TCliContext& C, const std::string& APort) {
  TReaderFacts r;
  OpenPort(C, APort, false, r);
  QueryVersion(C, r);
  r.m_nState = C.m_oSession.ReadConfig().m_nState;
  return FactsReport(r, ReaderStateLine(r));
}
