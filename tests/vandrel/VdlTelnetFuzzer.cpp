// What an rfc2217:// server sends goes through the telnet layer: any bytes,
// cut anywhere, must give the same line bytes, replies and answers as in one
// piece, and a reply is always a whole three-byte command.

#include "vdlTelnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  TVdlTelnet oWhole, oCut;
  oWhole.Offers();
  oCut.Offers();
  TVdlBytes aData1, aReply1, aData2, aReply2;
  std::vector<TVdlComAnswer> aAnswers1, aAnswers2;
  oWhole.Take(AData, ASize, aData1, aReply1, &aAnswers1);
  const size_t nCut = ASize ? AData[0] % (ASize + 1) : 0;
  oCut.Take(AData, nCut, aData2, aReply2, &aAnswers2);
  oCut.Take(AData + nCut, ASize - nCut, aData2, aReply2, &aAnswers2);
  if (aData1 != aData2 || aReply1 != aReply2 || aReply1.size() % 3 != 0) __builtin_trap();
  if (oWhole.Ready() != oCut.Ready() || oWhole.Refused() != oCut.Refused()) __builtin_trap();
  if (aAnswers1.size() != aAnswers2.size()) __builtin_trap();
  for (size_t i = 0; i < aAnswers1.size(); ++i)
    if (aAnswers1[i].m_nRequest != aAnswers2[i].m_nRequest || aAnswers1[i].m_aValue != aAnswers2[i].m_aValue)
      __builtin_trap();
  // Line bytes escaped and taken back are themselves.
  TVdlBytes aEscaped, aBack, aNone;
  TVdlTelnet::Escape(AData, ASize, aEscaped);
  TVdlTelnet oLine;
  oLine.Take(aEscaped.data(), aEscaped.size(), aBack, aNone);
  if (aBack != TVdlBytes(AData, AData + ASize) || !aNone.empty()) __builtin_trap();
  return 0;
}
