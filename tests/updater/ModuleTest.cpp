// The update module as the program finds it: missing, unreadable, something
// else, of another version or of another build of this one, each refused with
// its message before any of its code runs; a good one answers with the texts
// of the program's language.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "UpdateFixture.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

// The module's bytes with the version of its ELF note replaced.
std::string WithVersion(std::string ABytes, uint16_t AMajor) {
  const std::string name("Pellox\0\0", 8);
  const size_t at = ABytes.find(std::string("\x07\0\0\0\x08\0\0\0\x01\0\0\0", 12) + name);
  if (at == std::string::npos) throw std::runtime_error("the module carries no version note");
  ABytes[at + 20] = static_cast<char>(AMajor & 0xFF);
  ABytes[at + 21] = static_cast<char>(AMajor >> 8);
  return ABytes;
}

struct TModuleCase {
  const char* m_sName;
  std::function<void(const std::string& AModule, const std::string& APath)> m_oMake;
  std::function<std::string(const std::string& APath)> m_oMessage;
  bool m_fNeedsNonRoot = false;
};
void PrintTo(const TModuleCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

const std::string kUnable = "Unable to check for updates: the update part ";

class ModuleRefusedTest : public testing::TestWithParam<TModuleCase> {
protected:
  TShellRecorder m_oShell;
  TUpdateSettings m_oSettings = m_oShell.Settings(nullptr, "https://localhost/manifest.json");
  TTempDir m_oDir{"pellox-module-"};
};

TEST_P(ModuleRefusedTest, SaysWhyItCannotCheck) {
  const TModuleCase& c = GetParam();
  if (c.m_fNeedsNonRoot && geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = m_oDir.Path() + "/pellox-updater.so";
  c.m_oMake(ReadFile(m_oSettings.m_sModulePath), path);
  m_oSettings.m_sModulePath = path;
  TAppUpdateInfo info;
  for (int attempt = 0; attempt < 2; ++attempt) {  // a refusal is not kept: the second call looks again
    try {
      ModuleCheckUpdate(info, m_oSettings);
      FAIL() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(e.what(), c.m_oMessage(path));
    }
  }
}

const std::string kOwn = VersionText(GetFileVersion("/proc/self/exe"));

INSTANTIATE_TEST_SUITE_P(
    Cases, ModuleRefusedTest,
    testing::Values(
        TModuleCase{"Missing", [](const std::string&, const std::string&) {},
                    [](const std::string& APath) { return kUnable + APath + " is missing."; }},
        TModuleCase{"NotAModule", [](const std::string&, const std::string& APath) { WriteFile(APath, "#!/bin/sh\n"); },
                    [](const std::string& APath) {
                      return kUnable + APath + " cannot be loaded. It is not a module of this program.";
                    }},
        TModuleCase{
            "AnotherVersion",
            [](const std::string& AModule, const std::string& APath) { WriteFile(APath, WithVersion(AModule, 77)); },
            [](const std::string& APath) {
              return kUnable + APath + " belongs to another version of the program (" +
                     VersionText(GetFileVersion(APath)) + "; this is " + kOwn + ").";
            }},
        // Of the program's version, yet no update part of this build.
        TModuleCase{"NoEntry",
                    [](const std::string&, const std::string& APath) {
                      WriteFile(APath, ReadFile(PELLOX_FAKE_MODULE_NO_ENTRY));
                    },
                    [](const std::string& APath) {
                      return kUnable + APath + " cannot be loaded. It is not a module of this program.";
                    }},
        TModuleCase{"OtherInterface",
                    [](const std::string&, const std::string& APath) {
                      WriteFile(APath, ReadFile(PELLOX_FAKE_MODULE_OTHER_ABI));
                    },
                    [](const std::string& APath) {
                      return kUnable + APath +
                             " cannot be loaded. It was built for another interface of the program (" +
                             std::to_string(UPDATE_MODULE_ABI + 1) + "; this is " + std::to_string(UPDATE_MODULE_ABI) +
                             ").";
                    }},
        TModuleCase{"Unreadable",
                    [](const std::string& AModule, const std::string& APath) {
                      WriteFile(APath, AModule);
                      ::chmod(APath.c_str(), 0);
                    },
                    [](const std::string& APath) { return kUnable + APath + " cannot be loaded. Permission denied"; },
                    true}),
    [](const testing::TestParamInfo<TModuleCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// The module's messages come in the program's language, looked up at each call.
TEST(ModuleTest, AnswersInTheProgramsLanguage) {
  TShellRecorder shell;
  TUpdateSettings settings = shell.Settings(nullptr, "");
  TAppUpdateInfo info;
  for (const std::string text : {"first", "second"}) {
    SetResStringProvider([&](int ANumber, std::string& VText) {
      if (ANumber != ResStringNumber(rsUpdateNoAddress)) return false;
      VText = text;
      return true;
    });
    try {
      ModuleCheckUpdate(info, settings);
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), text);
    }
  }
  SetResStringProvider({});
}

}  // namespace
