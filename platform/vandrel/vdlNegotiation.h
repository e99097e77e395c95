#pragma once
// The RFC 2217 negotiation of an rfc2217:// port's open, without I/O: it
// takes what the server sends and gives what goes back, so that the open
// drives it over the socket and the fuzzer from memory.
//
// Our offers first; once the server has COM-PORT-OPTION on our side and
// BINARY both ways, the line settings (flow control, baud rate, data size,
// parity, stop size) and a purge of both buffers. The server answers each
// setting with the value it set: another value is a line we cannot use. The
// negotiation is done when the baud rate, data size, parity and stop size are
// answered; an answer to the flow control that comes meanwhile is checked too.

#include "vdlTelnet.h"

#include <cstdint>
#include <string>
#include <vector>

struct TVdlLineSettings;

class TVdlNegotiation {
public:
  // AShown: HOST:PORT as the messages name the server.
  TVdlNegotiation(const std::string& AShown, const TVdlLineSettings& ASettings, TVdlTelnet& VTelnet);

  // Our offers, which open the negotiation.
  TVdlBytes Start();
  // Takes bytes from the server; what goes back is appended to VSend. 0 while
  // all is well, else the failure's code with its text recorded; a failure
  // stands, even when the answers awaited came in the same bytes.
  int32_t Take(const uint8_t* AData, size_t ACount, TVdlBytes& VSend);
  bool Done() const { return m_fSent && m_nAwaited == 0 && !m_fFailed; }
  // The failure when the time is up, with its text recorded.
  int32_t TimedOut() const;

private:
  struct TLineRequest {
    uint8_t m_nRequest;
    TVdlBytes m_aValue;
    const char* m_sWhat;
    bool m_fAwaited;  // the open waits for its answer; the others are checked if they come meanwhile
    bool m_fAnswered = false;
  };

  int32_t Failure(int32_t ACode, const std::string& AWhy) const;
  void AddSettings(TVdlBytes& VSend);
  int32_t Check(const TVdlComAnswer& AAnswer);
  int32_t Judge(const std::vector<TVdlComAnswer>& AAnswers, TVdlBytes& VSend);

  const std::string m_sShown;
  std::vector<TLineRequest> m_aRequests;
  TVdlTelnet& m_oTelnet;
  bool m_fSent = false;
  int m_nAwaited = 0;
  bool m_fFailed = false;
};
