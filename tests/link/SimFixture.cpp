#include "SimFixture.h"

#include <atomic>

#include "LanyxK1.h"

// The mangled name of int32_t VDL_Port_Clear(uintptr_t, int32_t, int32_t).
extern "C" int32_t __real__Z14VDL_Port_Clearmii(uintptr_t APort, int32_t AInput, int32_t AOutput);

namespace {
std::atomic<int> g_nClears{0};
}

extern "C" int32_t __wrap__Z14VDL_Port_Clearmii(uintptr_t APort, int32_t AInput, int32_t AOutput) {
  ++g_nClears;
  return __real__Z14VDL_Port_Clearmii(APort, AInput, AOutput);
}

int ClearCount() { return g_nClears; }

void SimFixture::TearDown() {
  CloseReaderPort();
  m_aSims.clear();
}

readersim::TReaderSim& SimFixture::StartSim(readersim::TReaderSimOptions AOptions) {
  if (AOptions.m_sLink.empty()) AOptions.m_sLink = NextLink();
  m_aSims.push_back(std::make_unique<readersim::TReaderSim>(AOptions));
  m_aSims.back()->Start();
  return *m_aSims.back();
}

void SimFixture::Connect() { ASSERT_EQ(OpenReaderPort(Sim().Path(), 1, false), 0); }
