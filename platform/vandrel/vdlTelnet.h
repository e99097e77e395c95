#pragma once
// The telnet side of an rfc2217:// port (RFC 854, RFC 1143 in short, RFC 2217):
// what goes over the connection besides the line's own bytes. No I/O here:
// the port feeds received bytes in and sends what comes out, so tests and the
// fuzzer drive it from memory.
//
// We ask for BINARY both ways (frames hold CR and NUL), SUPPRESS-GO-AHEAD
// both ways, and COM-PORT-OPTION on our side; every other option the server
// offers or asks for is refused (ECHO among them). A refusal of BINARY or of
// COM-PORT-OPTION is kept for the open to report.

#include <cstddef>
#include <cstdint>
#include <vector>

using TVdlBytes = std::vector<uint8_t>;

namespace vdltn {
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr uint8_t OPT_BINARY = 0, OPT_ECHO = 1, OPT_SGA = 3, OPT_COM_PORT = 44;
// COM-PORT-OPTION requests; the server's answer carries the request plus 100.
constexpr uint8_t CPO_SET_BAUDRATE = 1, CPO_SET_DATASIZE = 2, CPO_SET_PARITY = 3, CPO_SET_STOPSIZE = 4,
                  CPO_SET_CONTROL = 5, CPO_PURGE_DATA = 12;
constexpr uint8_t CPO_ANSWER = 100;
constexpr uint8_t CPO_PARITY_NONE = 1, CPO_CONTROL_NO_FLOW = 1, CPO_PURGE_BOTH = 3;
}  // namespace vdltn

// A COM-PORT-OPTION answer of the server: the request it answers, its value.
struct TVdlComAnswer {
  uint8_t m_nRequest;
  TVdlBytes m_aValue;
};

class TVdlTelnet {
public:
  // Our offers, which open the negotiation.
  TVdlBytes Offers();
  // Takes bytes from the server: the line's bytes go to VData, our replies to
  // its negotiation to VReply, the COM-PORT-OPTION answers completed in
  // these bytes to VAnswers in their order (dropped without VAnswers: in the
  // data phase they are notices of the server's lines, nothing for us).
  void Take(const uint8_t* AData, size_t ACount, TVdlBytes& VData, TVdlBytes& VReply,
            std::vector<TVdlComAnswer>* VAnswers = nullptr);

  // COM-PORT-OPTION is ours and BINARY holds both ways.
  bool Ready() const;
  // The needed option that the server refused (OPT_BINARY, OPT_COM_PORT), or -1.
  int Refused() const { return m_nRefused; }

  // The line's bytes with every IAC doubled, appended to VOut.
  static void Escape(const uint8_t* AData, size_t ACount, TVdlBytes& VOut);
  static TVdlBytes ComPortRequest(uint8_t ARequest, const TVdlBytes& AValue);

private:
  enum class TSide : uint8_t { No, Asked, Yes };
  enum class TState : uint8_t { Data, Iac, Verb, Sub, SubIac };
  void Negotiate(uint8_t AVerb, uint8_t AOption, TVdlBytes& VReply);
  void EndSub(std::vector<TVdlComAnswer>* VAnswers);

  TSide m_aUs[256]{};   // options on our side (WILL/WONT)
  TSide m_aHim[256]{};  // options on the server's side (DO/DONT)
  TState m_nState = TState::Data;
  uint8_t m_nVerb = 0;
  TVdlBytes m_aSub;
  int m_nRefused = -1;
};
