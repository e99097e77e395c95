#include "vdlTelnet.h"

using namespace vdltn;

namespace {

// A subnegotiation longer than any COM-PORT-OPTION answer is cut there.
constexpr size_t VDL_MAX_SUB = 64;

bool WantUs(uint8_t AOption) { return AOption == OPT_BINARY || AOption == OPT_SGA || AOption == OPT_COM_PORT; }
bool WantHim(uint8_t AOption) { return AOption == OPT_BINARY || AOption == OPT_SGA; }
bool Needed(uint8_t AOption) { return AOption == OPT_BINARY || AOption == OPT_COM_PORT; }

void Put(TVdlBytes& VOut, uint8_t AVerb, uint8_t AOption) { VOut.insert(VOut.end(), {IAC, AVerb, AOption}); }

}  // namespace

TVdlBytes TVdlTelnet::Offers() {
  TVdlBytes a;
  for (uint8_t nOption : {OPT_BINARY, OPT_SGA, OPT_COM_PORT}) {
    m_aUs[nOption] = TSide::Asked;
    Put(a, WILL, nOption);
  }
  for (uint8_t nOption : {OPT_BINARY, OPT_SGA}) {
    m_aHim[nOption] = TSide::Asked;
    Put(a, DO, nOption);
  }
  return a;
}

bool TVdlTelnet::Ready() const {
  return m_aUs[OPT_COM_PORT] == TSide::Yes && m_aUs[OPT_BINARY] == TSide::Yes && m_aHim[OPT_BINARY] == TSide::Yes;
}

// Replies only where our state changes, so two sides never answer each
// other's answers for ever.
void TVdlTelnet::Negotiate(uint8_t AVerb, uint8_t AOption, TVdlBytes& VReply) {
  const bool fOurs = AVerb == DO || AVerb == DONT;
  TSide& nSide = fOurs ? m_aUs[AOption] : m_aHim[AOption];
  const bool fWanted = fOurs ? WantUs(AOption) : WantHim(AOption);
  if (AVerb == DO || AVerb == WILL) {
    if (!fWanted)
      Put(VReply, AVerb == DO ? WONT : DONT, AOption);
    else if (nSide == TSide::No)
      Put(VReply, AVerb == DO ? WILL : DO, AOption);
    if (fWanted) nSide = TSide::Yes;
    return;
  }
  // DONT or WONT: the option is off, whatever we wanted.
  if (nSide == TSide::Yes) Put(VReply, AVerb == DONT ? WONT : DONT, AOption);
  if (nSide != TSide::No && Needed(AOption) && m_nRefused < 0) m_nRefused = AOption;
  nSide = TSide::No;
}

void TVdlTelnet::EndSub(std::vector<TVdlComAnswer>* VAnswers) {
  m_nState = TState::Data;
  if (!VAnswers || m_aSub.size() < 2 || m_aSub[0] != OPT_COM_PORT || m_aSub[1] <= CPO_ANSWER) return;
  VAnswers->push_back(
      TVdlComAnswer{static_cast<uint8_t>(m_aSub[1] - CPO_ANSWER), TVdlBytes(m_aSub.begin() + 2, m_aSub.end())});
}

void TVdlTelnet::Take(const uint8_t* AData, size_t ACount, TVdlBytes& VData, TVdlBytes& VReply,
                      std::vector<TVdlComAnswer>* VAnswers) {
  for (size_t i = 0; i < ACount; ++i) {
    const uint8_t b = AData[i];
    switch (m_nState) {
      case TState::Data:
        if (b == IAC)
          m_nState = TState::Iac;
        else
          VData.push_back(b);
        break;
      case TState::Iac:
        m_nState = TState::Data;
        if (b == IAC) {
          VData.push_back(IAC);
        } else if (b >= WILL && b <= DONT) {
          m_nVerb = b;
          m_nState = TState::Verb;
        } else if (b == SB) {
          m_aSub.clear();
          m_nState = TState::Sub;
        }
        // Other commands (NOP, GA, a stray SE, ...) carry nothing for us.
        break;
      case TState::Verb:
        m_nState = TState::Data;
        Negotiate(m_nVerb, b, VReply);
        break;
      case TState::Sub:
        if (b == IAC)
          m_nState = TState::SubIac;
        else if (m_aSub.size() < VDL_MAX_SUB)
          m_aSub.push_back(b);
        break;
      case TState::SubIac:
        if (b == IAC) {
          if (m_aSub.size() < VDL_MAX_SUB) m_aSub.push_back(IAC);
          m_nState = TState::Sub;
        } else {
          EndSub(VAnswers);
          // A command without the SE: the subnegotiation ended, the command counts.
          if (b != SE) {
            m_nState = TState::Iac;
            --i;
          }
        }
        break;
    }
  }
}

void TVdlTelnet::Escape(const uint8_t* AData, size_t ACount, TVdlBytes& VOut) {
  VOut.reserve(VOut.size() + ACount);
  for (size_t i = 0; i < ACount; ++i) {
    VOut.push_back(AData[i]);
    if (AData[i] == IAC) VOut.push_back(IAC);
  }
}

TVdlBytes TVdlTelnet::ComPortRequest(uint8_t ARequest, const TVdlBytes& AValue) {
  TVdlBytes a{IAC, SB, OPT_COM_PORT, ARequest};
  Escape(AValue.data(), AValue.size(), a);
  a.insert(a.end(), {IAC, SE});
  return a;
}
