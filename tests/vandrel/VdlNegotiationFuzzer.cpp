// What an RFC 2217 server says during the open goes through the negotiation:
// any bytes, in pieces of any size (the first byte sets it), end it in one of
// its outcomes, never in another code; the line settings go out once, and
// only once the server made the options ready; it is done only when they went.
// The answers are checked as they come, so none is lost behind notices.

#include "Vandrel.h"
#include "vdlLineSettings.h"
#include "vdlNegotiation.h"

#include <algorithm>

using namespace vdltn;

namespace {

void Require(bool ACondition) {
  if (!ACondition) __builtin_trap();
}

// How often ABytes holds the COM-PORT-OPTION request ARequest.
size_t Requests(const TVdlBytes& ABytes, uint8_t ARequest) {
  const TVdlBytes aHead{IAC, SB, OPT_COM_PORT, ARequest};
  size_t n = 0;
  for (auto it = ABytes.begin(); (it = std::search(it, ABytes.end(), aHead.begin(), aHead.end())) != ABytes.end(); ++it)
    ++n;
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const size_t nPiece = AData[0] % 64 + 1;
  TVdlLineSettings oSettings;
  oSettings.m_fTwoStopBits = AData[0] & 0x40;
  TVdlTelnet oTelnet;
  TVdlNegotiation oNegotiation("bench1:2001", oSettings, oTelnet);
  TVdlBytes aSent = oNegotiation.Start();
  Require(Requests(aSent, CPO_SET_BAUDRATE) == 0);
  int32_t r = 0;
  for (size_t nPos = 1; nPos < ASize && r == 0 && !oNegotiation.Done(); nPos += nPiece) {
    const bool fWasReady = oTelnet.Ready();
    const size_t nBefore = aSent.size();
    r = oNegotiation.Take(AData + nPos, std::min(nPiece, ASize - nPos), aSent);
    // The settings follow the options: never before the server made them ready.
    if (Requests(TVdlBytes(aSent.begin() + nBefore, aSent.end()), CPO_SET_BAUDRATE) > 0)
      Require(oTelnet.Ready() || fWasReady);
  }
  Require(r == 0 || r == VDL_E_NET_PROTOCOL || r == VDL_E_PORT_CONFIG);
  Require(Requests(aSent, CPO_SET_BAUDRATE) <= 1 && Requests(aSent, CPO_PURGE_DATA) <= 1);
  if (oNegotiation.Done()) Require(r == 0 && Requests(aSent, CPO_SET_STOPSIZE) == 1);
  if (r == 0 && !oNegotiation.Done()) Require(oNegotiation.TimedOut() == VDL_E_NET_PROTOCOL);
  return 0;
}
