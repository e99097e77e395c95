// Every test of this folder runs with a private XDG_CONFIG_HOME and TMPDIR,
// so nothing can reach the real user's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "TestSupport.h"

namespace {

class TPrivateHome : public testing::Environment {
public:
  void SetUp() override {
    m_oDir.emplace("pellox-home-");
    std::filesystem::create_directories(m_oDir->File("tmp"));
    m_oConfig.emplace("XDG_CONFIG_HOME", m_oDir->File("config"));
    m_oTmp.emplace("TMPDIR", m_oDir->File("tmp"));
  }
  void TearDown() override {
    m_oTmp.reset();
    m_oConfig.reset();
    m_oDir.reset();
  }

private:
  std::optional<TTempDir> m_oDir;
  std::optional<TScopedEnv> m_oConfig, m_oTmp;
};

const auto* g_pHome = testing::AddGlobalTestEnvironment(new TPrivateHome);

}  // namespace
