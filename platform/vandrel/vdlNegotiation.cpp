#include "vdlNegotiation.h"

#include "Vandrel.h"
#include "vdlErrors.h"
#include "vdlLineSettings.h"

using namespace vdltn;

namespace {

TVdlBytes Uint32Be(uint32_t AValue) {
  return {uint8_t(AValue >> 24), uint8_t(AValue >> 16), uint8_t(AValue >> 8), uint8_t(AValue)};
}

std::string ValueText(const TVdlBytes& AValue) {
  if (AValue.size() == 4)
    return std::to_string(uint32_t(AValue[0]) << 24 | uint32_t(AValue[1]) << 16 | uint32_t(AValue[2]) << 8 | AValue[3]);
  std::string s;
  for (uint8_t b : AValue) s += (s.empty() ? "" : " ") + std::to_string(b);
  return s.empty() ? "nothing" : s;
}

}  // namespace

TVdlNegotiation::TVdlNegotiation(const std::string& AShown, const TVdlLineSettings& S, TVdlTelnet& VTelnet)
    // Flow control first: a server that answers in order has answered it
    // before the awaited answers are in.
    : m_sShown(AShown),
      m_aRequests{{CPO_SET_CONTROL, {CPO_CONTROL_NO_FLOW}, "flow control", false},
                  {CPO_SET_BAUDRATE, Uint32Be(S.m_nBaudRate), "baud rate", true},
                  {CPO_SET_DATASIZE, {8}, "data size", true},
                  {CPO_SET_PARITY, {CPO_PARITY_NONE}, "parity", true},
                  {CPO_SET_STOPSIZE, {uint8_t(S.m_fTwoStopBits ? 2 : 1)}, "stop size", true}},
      m_oTelnet(VTelnet) {}

TVdlBytes TVdlNegotiation::Start() { return m_oTelnet.Offers(); }

int32_t TVdlNegotiation::Failure(int32_t ACode, const std::string& AWhy) const {
  return VdlFail(ACode, "The server at " + m_sShown + " " + AWhy + ".");
}

int32_t TVdlNegotiation::TimedOut() const {
  return Failure(VDL_E_NET_PROTOCOL, m_fSent ? "does not answer the line settings (RFC 2217) in time"
                                             : "does not answer the RFC 2217 negotiation in time");
}

void TVdlNegotiation::AddSettings(TVdlBytes& VSend) {
  for (const TLineRequest& r : m_aRequests) {
    const TVdlBytes aOne = TVdlTelnet::ComPortRequest(r.m_nRequest, r.m_aValue);
    VSend.insert(VSend.end(), aOne.begin(), aOne.end());
    m_nAwaited += r.m_fAwaited;
  }
  const TVdlBytes aPurge = TVdlTelnet::ComPortRequest(CPO_PURGE_DATA, {CPO_PURGE_BOTH});
  VSend.insert(VSend.end(), aPurge.begin(), aPurge.end());
  m_fSent = true;
}

// A server answers a request with the value it set: another value than ours
// is a line we cannot use.
int32_t TVdlNegotiation::Check(const TVdlComAnswer& AAnswer) {
  for (TLineRequest& r : m_aRequests) {
    if (r.m_nRequest != AAnswer.m_nRequest || r.m_fAnswered) continue;
    if (AAnswer.m_aValue != r.m_aValue)
      return Failure(VDL_E_PORT_CONFIG, std::string("set the ") + r.m_sWhat + " to " + ValueText(AAnswer.m_aValue) +
                                            " instead of " + ValueText(r.m_aValue));
    m_nAwaited -= r.m_fAwaited;
    r.m_fAnswered = true;
  }
  return 0;
}

int32_t TVdlNegotiation::Take(const uint8_t* AData, size_t ACount, TVdlBytes& VSend) {
  // The line's bytes from before the purge were not meant for us. The
  // answers are checked as they come: notices of the server's lines behind
  // them may be any number.
  TVdlBytes aData;
  std::vector<TVdlComAnswer> aAnswers;
  m_oTelnet.Take(AData, ACount, aData, VSend, &aAnswers);
  const int32_t r = Judge(aAnswers, VSend);
  m_fFailed = m_fFailed || r != 0;
  return r;
}

int32_t TVdlNegotiation::Judge(const std::vector<TVdlComAnswer>& AAnswers, TVdlBytes& VSend) {
  if (m_oTelnet.Refused() == OPT_COM_PORT)
    return Failure(VDL_E_NET_PROTOCOL, "refuses COM-PORT-OPTION (RFC 2217): it is no RFC 2217 port");
  if (m_oTelnet.Refused() == OPT_BINARY)
    return Failure(VDL_E_NET_PROTOCOL, "refuses binary transmission, which the reader's frames need");
  if (m_oTelnet.Ready() && !m_fSent) AddSettings(VSend);
  for (const TVdlComAnswer& oAnswer : AAnswers)
    if (int32_t r = Check(oAnswer)) return r;
  return 0;
}
