#pragma once
// What the pellox-cli end-to-end tests share: a private folder for the
// settings and the virtual readers' links, the readers themselves, and the
// port list that the program sees (PELLOX_EXTRA_PORTS).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ReaderSim.h"
#include "TestSupport.h"
#include "VirtualReaders.h"

class CliTest : public ::testing::Test {
protected:
  CliTest() { std::filesystem::create_directory(m_oTmp.File("config")); }
  void TearDown() override { m_oTmp.Stop(); }

  // A virtual reader on a pty linked to ALink in the test's folder. The
  // port library's records hold port names of up to 33 characters.
  readersim::TReaderSim& StartReader(readersim::TReaderSimOptions AOptions = {}, const std::string& ALink = "ttyR") {
    AOptions.m_sLink = m_oTmp.File(ALink);
    EXPECT_LE(AOptions.m_sLink.size(), 33u) << "port name too long for the port list; set a shorter TMPDIR";
    readersim::TReaderSim& reader = m_oTmp.Start(std::move(AOptions), ALink);
    m_oTmp.Publish();  // m_oPorts puts the old value back
    return reader;
  }
  std::string Port(size_t AIndex = 0) const { return m_oTmp.At(AIndex).Path(); }

  // The settings, the readers' links and the temporary files.
  TVirtualReaders m_oTmp{"pellox-test-"};
  TScopedEnv m_oConfig{"XDG_CONFIG_HOME", m_oTmp.File("config")};
  TScopedEnv m_oTmpDir{"TMPDIR", m_oTmp.Path()};
  TScopedEnv m_oPorts{"PELLOX_EXTRA_PORTS", ""};
};

inline bool Contains(const std::string& AText, const std::string& APart) {
  return AText.find(APart) != std::string::npos;
}

inline std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> a;
  size_t p = 0;
  while (p < AText.size()) {
    const size_t e = AText.find('\n', p);
    a.push_back(AText.substr(p, e - p));
    if (e == std::string::npos) break;
    p = e + 1;
  }
  return a;
}
