#pragma once
// Virtual readers on pseudo-terminals in a private folder, and what the
// tests need around them: a deadline wait and the count of buffer clears.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ReaderSim.h"

// VDL_Port_Clear calls made by the protocol unit since the start of the
// process (the test links it through a --wrap of the library function).
int ClearCount();

// Waits for ACondition until the deadline; true when it held.
bool WaitFor(const std::function<bool()>& ACondition, std::chrono::milliseconds ADeadline = std::chrono::seconds(5));

class SimFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Starts a reader linked to a fresh path in the private folder.
  readersim::TReaderSim& StartSim(readersim::TReaderSimOptions AOptions = {});
  // A path in the private folder where no port exists.
  std::string MissingPort() const { return m_sDir + "/missing"; }
  // Opens the reader connection to the first reader.
  void Connect();
  // The path of the next link; it stays valid for a replacement reader.
  std::string NextLink() { return m_sDir + "/rd" + std::to_string(m_nLinks++); }
  readersim::TReaderSim& Sim(size_t AIndex = 0) { return *m_aSims.at(AIndex); }
  void StopSims() { m_aSims.clear(); }

  static readersim::TReaderSimOptions Fast() {
    readersim::TReaderSimOptions o;
    o.m_fPacing = false;
    return o;
  }

private:
  std::string m_sDir;
  int m_nLinks = 0;
  std::vector<std::unique_ptr<readersim::TReaderSim>> m_aSims;
};
