#include "cliPorts.h"

#include "LanyxK1.h"
#include "MainLogic.h"
#include "Vandrel.h"
#include "uErrors.h"

namespace {

[[noreturn]] void RaiseInitError(int32_t AResult) {
  throw Exception(FormatStr(LoadResString(rsVandrelInitError), AResult));
}

}  // namespace

TPortLibrary::TPortLibrary(const std::string& ALogFile) {
  int32_t result = 0;
  if (!StartPortLibrary(result)) {
    if (result >= 0) VDL_Finalyze();
    RaiseInitError(result);
  }
  SetPortLibraryLog("");
  m_sLogError = SetPortLibraryLog(ALogFile);
}

TPortLibrary::~TPortLibrary() {
  CloseReaderPort();
  VDL_Finalyze();
}
