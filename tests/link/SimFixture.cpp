#include "SimFixture.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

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

bool WaitFor(const std::function<bool()>& ACondition, std::chrono::milliseconds ADeadline) {
  const auto end = std::chrono::steady_clock::now() + ADeadline;
  while (!ACondition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

void SimFixture::SetUp() {
  const char* tmp = std::getenv("TMPDIR");
  std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellox-link-XXXXXX";
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  m_sDir = templ;
}

void SimFixture::TearDown() {
  CloseReaderPort();
  m_aSims.clear();
  rmdir(m_sDir.c_str());
}

readersim::TReaderSim& SimFixture::StartSim(readersim::TReaderSimOptions AOptions) {
  if (AOptions.m_sLink.empty()) AOptions.m_sLink = NextLink();
  m_aSims.push_back(std::make_unique<readersim::TReaderSim>(AOptions));
  m_aSims.back()->Start();
  return *m_aSims.back();
}

void SimFixture::Connect() { ASSERT_EQ(OpenReaderPort(Sim().Path(), 1, false), 0); }
