// pellox-cli: readers and documents from the command line, on the same units
// as the window.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <thread>

#include "MainLogic.h"
#include "cliArgs.h"
#include "cliContext.h"
#include "cliLanguage.h"
#include "cliOutput.h"
#include "osEndSignals.h"
#include "osLimits.h"
#include "osLocale.h"
#include "osModules.h"
#include "uPortLibrary.h"
#include "uUtils.h"

namespace {

TCliReport RunCommand(const TCliArgs& A) {
  std::optional<TPortLibrary> library;
  if (A.m_pCommand->m_fPorts) {
    library.emplace(A.m_sLog);
    // Which ports may well hold a reader: a refused one that may not counts as
    // one without a reader in apply and inventory, as in the window's search.
    RegisterReaderAdapters();
  }
  TCliContext C;
  C.m_oSession.SetTwoStopBits(A.m_fTwoStopBits);
  C.m_fVerify = A.m_fVerify;
  C.m_oStatus = [](const std::string& AText) { std::cerr << AText << std::endl; };
  // Standard output holds only the JSON object when there is one.
  C.m_oProgress = [&A](const std::string& AText) { (A.m_fJson ? std::cerr : std::cout) << AText << std::endl; };
  if (library && !library->LogError().empty())
    std::cerr << FormatStr(LoadResString(rsCliLogWarning), library->LogError()) << '\n';
  return A.m_pCommand->m_pRun(C, A);
}

// A signal from outside ends the command at once: the ports are closed (and
// with them their locks) and the exit code is 128 + the signal.
void EndOnSignals() {
  if (OsCatchEndSignals() < 0) return;
  std::thread([] {
    const int nSignal = OsWaitEndSignal();
    if (nSignal == 0) return;
    ReleaseAllPorts();
    std::_Exit(OsSignalExitCode(nSignal));
  }).detach();
}

// The window's interface language, unless --lang names another.
std::unique_ptr<TCliLanguage> LoadLanguage(const std::string& ALangOption) {
  return std::make_unique<TCliLanguage>(
      !ALangOption.empty()
          ? ALangOption
          : InterfaceLanguageFile(CliLanguageFolder(), SettingsLanguage(), OsUserDefaultLangId() & 0xFFFF));
}

// A command line that does not parse: the message in the language that the
// line asks for, as far as that can be told.
int UsageFailure(const std::vector<std::string>& AWords) {
  std::unique_ptr<TCliLanguage> language;  // while the message is written
  try {
    language = LoadLanguage(LangOption(AWords));
    ParseCliArgs(AWords);
  } catch (const ECliUsage& e) {
    std::cerr << "pellox-cli: " << e.what() << '\n' << FormatStr(LoadResString(rsCliTryHelp), "pellox-cli") << '\n';
  } catch (const std::exception& e) {
    std::cerr << "pellox-cli: " << e.what() << '\n';
  }
  return ce_UsageError;
}

}  // namespace

int main(int AArgc, char** AArgv) {
  const std::vector<std::string> words(AArgv + 1, AArgv + AArgc);
  TCliArgs args;
  try {
    args = ParseCliArgs(words);
  } catch (const std::exception&) {
    return UsageFailure(words);
  }
  if (args.m_fHelp) {
    std::cout << CliUsage(ShippedLanguageFiles());
    return ce_Done;
  }
  if (args.m_fVersion) {
    std::cout << "pellox-cli " << VersionText(GetFileVersion(OsProgramFile())) << '\n';
    return ce_Done;
  }

  EndOnSignals();
  // apply and inventory open every port at once, each with descriptors of its own.
  OsRaiseOpenFileLimit();
  return RunReported(args.m_fJson, std::cout, std::cerr, [&] {
    const std::unique_ptr<TCliLanguage> language = LoadLanguage(args.m_sLang);
    return RunCommand(args);
  });
}
