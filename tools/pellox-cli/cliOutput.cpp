#include "cliOutput.h"

#include <ostream>

#include "MainLogic.h"
#include "cliFormat.h"

namespace {

void PrintError(bool AJson, std::ostream& AOut, std::ostream& AErr, const std::string& AMessage) {
  AErr << AMessage << '\n';
  if (AJson) AOut << JsonText(nlohmann::json{{"error", AMessage}}) << '\n';
}

}  // namespace

int RunReported(bool AJson, std::ostream& AOut, std::ostream& AErr, const std::function<TCliReport()>& ACommand) {
  try {
    const TCliReport report = ACommand();
    if (AJson)
      AOut << JsonText(report.m_oJson) << '\n';
    else
      AOut << report.m_sText;
    AOut.flush();
    if (!AOut) return ce_UsageError;
    return report.m_nOutcome == co_NoReader ? ce_NoReader : report.m_nOutcome == co_Failed ? ce_ReaderError : ce_Done;
  } catch (const ECliUsage& e) {
    PrintError(AJson, AOut, AErr, e.what());
    return ce_UsageError;
  } catch (const EFileError& e) {
    PrintError(AJson, AOut, AErr, e.what());
    return ce_UsageError;
  } catch (const ENoReader& e) {
    PrintError(AJson, AOut, AErr, e.what());
    return ce_NoReader;
  } catch (const Exception& e) {
    PrintError(AJson, AOut, AErr, e.what());
    return ce_ReaderError;
  } catch (const std::exception& e) {
    // Not the program's own (no memory, a broken assertion): still a message, never an abort.
    PrintError(AJson, AOut, AErr, ExceptionText(e));
    return ce_UsageError;
  }
}
