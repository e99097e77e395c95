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

class CliTest : public ::testing::Test {
protected:
  CliTest() { std::filesystem::create_directory(m_oTmp.File("config")); }
  void TearDown() override {
    for (auto& r : m_aReaders) r->Stop();
  }

  // A virtual reader on a pty linked to ALink in the test's folder. The
  // port library's records hold port names of up to 33 characters.
  readersim::TReaderSim& StartReader(readersim::TReaderSimOptions AOptions = {}, const std::string& ALink = "ttyR") {
    AOptions.m_sLink = m_oTmp.File(ALink);
    EXPECT_LE(AOptions.m_sLink.size(), 33u) << "port name too long for the port list; set a shorter TMPDIR";
    m_aReaders.push_back(std::make_unique<readersim::TReaderSim>(AOptions));
    m_aReaders.back()->Start();
    std::string ports;
    for (auto& r : m_aReaders) ports += (ports.empty() ? "" : ":") + r->Path();
    setenv("PELLOX_EXTRA_PORTS", ports.c_str(), 1);  // m_oPorts puts the old value back
    return *m_aReaders.back();
  }
  std::string Port(size_t AIndex = 0) const { return m_aReaders.at(AIndex)->Path(); }

  TTempDir m_oTmp;
  TScopedEnv m_oConfig{"XDG_CONFIG_HOME", m_oTmp.File("config")};
  TScopedEnv m_oTmpDir{"TMPDIR", m_oTmp.Path()};
  TScopedEnv m_oPorts{"PELLOX_EXTRA_PORTS", ""};
  std::vector<std::unique_ptr<readersim::TReaderSim>> m_aReaders;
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
