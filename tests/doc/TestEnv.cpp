// Every test of this folder runs with a private XDG_CONFIG_HOME and TMPDIR,
// so nothing can reach the real user's files.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class TPrivateHome : public testing::Environment {
public:
  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pellox-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    m_sDir = tmpl;
    setenv("XDG_CONFIG_HOME", (m_sDir + "/config").c_str(), 1);
    std::filesystem::create_directories(m_sDir + "/tmp");
    setenv("TMPDIR", (m_sDir + "/tmp").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(m_sDir, ec);
  }

private:
  std::string m_sDir;
};

const auto* g_pHome = testing::AddGlobalTestEnvironment(new TPrivateHome);

}  // namespace
