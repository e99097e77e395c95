// The design's free functions of LanyxK1.h: the default session's connection.

#include "LanyxK1.h"
#include "uReaderSession.h"

bool IsReaderPortOpen() { return DefaultConnection().IsOpen(); }

int32_t OpenReaderPort(const std::string& APortName, uint32_t APortKind, bool ATwoStopBits) {
  return DefaultConnection().Open(APortName, APortKind, ATwoStopBits);
}

void CloseReaderPort() { DefaultConnection().Close(); }

int32_t Exchange(uint8_t ACmd, const TBytes& AData, int ATries, uint32_t ATimeoutMs, TBytes& VAnswer) {
  return DefaultConnection().Exchange(ACmd, AData, ATries, ATimeoutMs, VAnswer);
}

int32_t RdGetVersion(uint32_t& VInfo) { return DefaultConnection().RdGetVersion(VInfo); }

int32_t RdReadConfig(int& VState, int& VMode, bool& VNoParity, uint32_t& VUid1K, uint32_t& VUidUL) {
  TReaderConfig c;
  const int32_t r = DefaultConnection().RdReadConfig(c);
  if (r < 0) return r;
  VState = c.m_nState;
  VMode = c.m_oFormat.m_nMode;
  VNoParity = c.m_oFormat.m_fNoParity;
  VUid1K = c.m_oFormat.m_nUid1K;
  VUidUL = c.m_oFormat.m_nUidUL;
  return 0;
}

int32_t RdWriteConfig(int AMode, bool ANoParity, uint32_t AUid1K, uint32_t AUidUL) {
  return DefaultConnection().RdWriteConfig({AMode, ANoParity, AUid1K, AUidUL});
}

int32_t RdWriteCodeKey(const TMifKey& AKey, int ABlock) { return DefaultConnection().RdWriteCodeKey(AKey, ABlock); }

int32_t RdWriteKey(int AEntry, bool AKeyB, const TMifKey& AKey) {
  return DefaultConnection().RdWriteKey(AEntry, AKeyB, AKey);
}
