#pragma once
// Virtual readers on pseudo-terminals in a private folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ReaderSim.h"
#include "VirtualReaders.h"

class SimFixture : public ::testing::Test {
protected:
  void TearDown() override;

  // Starts a reader linked to a fresh path in the private folder.
  readersim::TReaderSim& StartSim(readersim::TReaderSimOptions AOptions = {});
  // A path in the private folder where no port exists.
  std::string MissingPort() const { return m_oReaders.File("missing"); }
  // Opens the reader connection to the first reader.
  void Connect();
  // The path of the next link; it stays valid for a replacement reader.
  std::string NextLink() { return m_oReaders.File("rd" + std::to_string(m_nLinks++)); }
  readersim::TReaderSim& Sim(size_t AIndex = 0) { return m_oReaders.At(AIndex); }
  void StopSims() { m_oReaders.Stop(); }

  static readersim::TReaderSimOptions Fast() {
    readersim::TReaderSimOptions o;
    o.m_fPacing = false;
    return o;
  }
  // AOptions with the configuration the tests read back: state 3, mode 0x47
  // (parity off), UID lengths 0x21 and 0x80.
  static readersim::TReaderSimOptions WithKnownConfig(readersim::TReaderSimOptions AOptions) {
    AOptions.m_nState = 3;
    AOptions.m_nMode = 0x47;
    AOptions.m_nUid4 = 0x21;
    AOptions.m_nUid7 = 0x80;
    return AOptions;
  }

private:
  TVirtualReaders m_oReaders{"pellox-link-"};
  int m_nLinks = 0;
};
