#include "SimFixture.h"

#include "LanyxK1.h"

void SimFixture::TearDown() {
  CloseReaderPort();
  m_oReaders.Stop();
}

readersim::TReaderSim& SimFixture::StartSim(readersim::TReaderSimOptions AOptions) {
  if (AOptions.m_sLink.empty()) AOptions.m_sLink = NextLink();
  return m_oReaders.Start(std::move(AOptions), std::string());
}

void SimFixture::Connect() { ASSERT_EQ(OpenReaderPort(Sim().Path(), 1, false), 0); }
