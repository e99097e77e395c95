#include "SimFixture.h"

#include "LanyxK1.h"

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
