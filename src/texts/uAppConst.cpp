#include "uAppConst.h"

#include <cstdio>
#include <cstring>
#include <vector>

const std::array<const char*, 4> RdModelNames = {"", "Lanyx-K1", "Parvel 2K", "Parvel 3K"};

namespace {

const std::array<TResStringEntry, 122> g_aTable = {{
    {rsProductName, 1, "Quorvane"},
    {rsSaveChanges, 2, "Save changes?"},
    {rsAuto, 3, "Auto"},
    {rsDriversUrl, 4, PELLOX_DRIVERS_URL},
    {rsMailTo, 5, "mailto:" PELLOX_MAIL_ADDRESS "?subject=Quorvane v%s"},
    {rsVandrelInitError, 6, "Initialize Vandrel.dll error %d."},
    {rsDocFilter, 7, "Documents (*.rcf)|*.rcf|All files (*.*)|*.*"},
    {rsAutoPort, 8, "Auto (%s)"},
    {rsSuccessfully, 9, "Successfully."},
    {rsSelectPort, 11, "Select port."},
    {rsStateUid, 12, "Reader UID"},
    {rsStateMapObject, 13, "The reader of the code on the key sectors of the map object."},
    {rsStateInitCard, 14, "The reader of the code on the key sectors of the initialization card."},
    {rsStateRs485, 15, "The reader of the code entered on the key sectors through the RS-485."},
    {rsUnableRunHelp, 16, "Unable to run the help file."},
    {rsNoname, 17, "<Noname>"},
    {rsConfigRead, 18, "Configuration read successfully."},
    {rsConfigWritten, 19, "Configuration write successfully."},
    {rsErrorCode, 20, "Error %d: %s"},
    {rsPortNotExist, 21, "Port not exist."},
    {rsPortBusy, 22, "Port is busy."},
    {rsErrorPort, 23, "Error port."},
    {rsErrorConfigPort, 24, "Error configure the port."},
    {rsUnableLoadFtd2xx, 25, "Unable to load \"FTD2XX.DLL\"."},
    {rsNotEnoughMemory, 26, "Not enough memory."},
    {rsNotResponding, 27, "Device is not responding."},
    {rsIncorrectResponse, 28, "Device has returned an incorrect response."},
    {rsStatusChecksum, 29, "Checksum error."},
    {rsStatusInvalidCommand, 30, "Invalid command (not listed)."},
    {rsStatusIncorrectData, 31, "Incorrect data."},
    {rsStatusResources, 32, "Device resources are exhausted (tried to record a key out of range)."},
    {rsStatusHardware, 33, "Hardware failure in the performance of (card not answer)."},
    {rsStatusCardValidity, 34, "The validity of the card is not detected."},
    {rsStatusCardResponse, 35, "Card gave unrecognized response."},
    {rsStatusAuthorization, 36, "Error authorization cards."},
    {rsStatusCardRefuse, 37, "Card refuse to execute commands / Can not write to memory."},
    {rsKeyA, 38, "Key A"},
    {rsKeyB, 39, "Key B"},
    {rsIncorrectValue, 40, "Incorrect value."},
    {rsKeyWritten, 41, "Key successfully written."},
    {rsNoUpdates, 42, "No updates."},
    {rsUpdateAvailable, 43, "An update is available for %s. Install?"},
    {rsReaderFound, 45, "Reader found %s v%s"},
    {rsMsgError, 52, "Error"},
    {rsMsgInformation, 53, "Information"},
    {rsMsgConfirm, 54, "Confirm"},
    {rsMsgYes, 55, "&Yes"},
    {rsMsgNo, 56, "&No"},
    {rsMsgOK, 57, "OK"},
    {rsMsgCancel, 58, "Cancel"},
    {rsMsgHelp, 59, "&Help"},
    {rsMaskInvalid, 60, "Invalid input value"},
    {rsMaskInvalidEscape, 61, "Invalid input value.  Use escape key to abandon changes"},
    {rsUpdateNoAddress, 62, "This build has no address for the update check."},
    {rsUpdateNotHttps, 63, "Only https addresses are used for updates: %s"},
    {rsDownloadFailed, 64, "Download of %s failed: %s"},
    {rsDownloadStatus, 65, "The server answered %s with HTTP status %d."},
    {rsDownloadRedirects, 66, "Too many redirects for %s."},
    {rsDownloadTooLarge, 67, "%s is larger than %d MiB."},
    {rsManifestType, 68, "The update manifest is not valid: wrong type at %s."},
    {rsPackageDamaged, 69, "The update package is damaged: %s"},
    {rsPackageNoInstaller, 70, "The update package holds no installer (%s)."},
    {rsInstallerUnsigned, 71, "The installer %s of the update is not signed."},
    {rsInstallerBadSignature, 72, "The signature of the installer %s is not valid."},
    {rsUpdateOpenPage, 73,
     "An update is available for %s. This build cannot check its signature: open its address in the browser?"},
    {rsDownloadProgress, 74, "Received %d KB of %d KB"},
    {rsDownloadProgressSize, 75, "Received %d KB"},
    {rsUpdateModuleMissing, 84, "Unable to check for updates: the update part %s is missing."},
    {rsUpdateModuleUnreadable, 85, "Unable to check for updates: the update part %s cannot be loaded. %s"},
    {rsUpdateModuleVersion, 86,
     "Unable to check for updates: the update part %s belongs to another version of the program (%s; this is %s)."},
    {rsReaderPortGone, 90, "The reader's port %s was disconnected."},
    {rsNetworkPortTitle, 91, "Network port"},
    {rsNetworkPortPrompt, 92, "Port of a serial device server, rfc2217://HOST:PORT or socket://HOST:PORT:"},
    {rsNetworkPortInvalid, 93,
     "%s is not the name of a network port. Write rfc2217://HOST:PORT or socket://HOST:PORT."},
    // the result texts that the program adds
    {rsNoPortOpened, 80, "No serial port could be opened."},
    {rsUnknownStatus, 81, "The reader reported an unknown status."},
    // the files and the single copy
    {rsCopyNoAnswer, 76, "Another copy of the program is running but does not answer. This copy starts on its own."},
    {rsReplaceFile, 77, "%s already exists.\nDo you want to replace it?"},
    {rsConfigNotKept, 100, "The reader did not keep the configuration."},
    // names and descriptions that screen readers speak where no caption serves
    {rsAccReaderPages, 110, "Reader settings"},
    {rsAccFormatPages, 111, "Output format"},
    {rsAccExtConLevel, 112, "Active level"},
    {rsAccKeyHint, 113, "Six bytes in hexadecimal, as in 01.23.45.67.89.AB"},
    {rsAccSetKeyHint, 114, "Writes the code key and its block to the reader"},
    {rsAccCodeResetHint, 115, "The reader reads the card's UID again"},
    {rsAccKeyTable, 116, "Keys A and B of sectors 1 to 16"},
    {rsAccKeyTableHint, 117,
     "Type a key as six hexadecimal bytes. Enter keeps it, Escape undoes it, Tab goes to the next cell, Ctrl+Tab "
     "leaves the table."},
    {rsAccDownload, 118, "Download progress"},
    {rsAccHelpContents, 119, "Contents"},
    {rsAccHelpFound, 120, "Found pages"},
    {rsAccHelpPage, 121, "Help page"},
    {rsAccMaker, 122, "About the maker"},
    // the search
    {rsNoReaderFound, 123, "No reader answered."},
    // what came instead of an answer; why a search found no reader
    {rsNoAnswerFrame, 130, "The device sent %u bytes, but no answer."},
    {rsSearchPortFailed, 131, "The port %s could not be opened: %s"},
    // the update part that is none of ours
    {rsUpdateModuleForeign, 140, "It is not a module of this program."},
    {rsUpdateModuleAbi, 141, "It was built for another interface of the program (%d; this is %d)."},
    // documents and pellox-cli
    {rsDocDamaged, 142, "The file %s is damaged: it was read as far as it goes."},
    {rsCliDocDamaged, 143, "%s: the document is damaged (it is not well-formed XML); it is not used."},
    {rsTransportKeysOnly, 144,
     "%s: the document's key table holds only the transport key FF.FF.FF.FF.FF.FF, which would replace the keys of the "
     "readers (a document saved by read holds no key table). To write it all the same, add %s."},
    {rsTooManyFiles, 145, "No more ports can be opened: the limit of open files is reached."},
    {rsPortHeldBy, 146, "It is held by %s."},
    {rsApplyConfigured, 147, "%s: configured"},
    {rsApplySummary, 148, "%d configured, %d failed, %d without a reader"},
    {rsInventoryLine, 149, "%s: %s, state %d, mode %d%s, UID-4 %s, UID-7 %s"},
    {rsInventoryNoParity, 150, ", no parity"},
    {rsInventorySummary, 151, "%d readers, %d failed, %d without a reader"},
    {rsKeysWrittenToReader, 152, "Written to the reader"},
    {rsCliNoConfiguration, 153, "%s: the document holds no reader configuration"},
    {rsCliNotADocument, 154, "%s: not a document of this program"},
    {rsCliNoSuchFile, 155, "%s: the file does not exist"},
    {rsCliLogWarning, 156, "pellox-cli: warning: %s The command runs without a debug log."},
    {rsCliAutoAlone, 157, "the port auto stands for all ports and stands alone"},
    {rsCliUnknownCommand, 158, "unknown command %s"},
    {rsCliUnknownOption, 159, "unknown option %s"},
    {rsCliOptionValue, 160, "option %s needs a value"},
    {rsCliNoCommand, 161, "no command given"},
    {rsCliUsageLine, 162, "usage: %s"},
    {rsCliOptionBelongs, 163, "option %s belongs to: %s"},
    {rsCliTryHelp, 164, "Try '%s --help'."},
    {rsTransportCodeKey, 165,
     "%s: the document's code key is the transport key FF.FF.FF.FF.FF.FF, which would switch the readers to reading "
     "the key sectors with it (a document saved by read holds no code key). To write it all the same, add %s."},
    {rsSearching, 200, "Searching for a reader..."},
}};

TResStringProvider& Provider() {
  static TResStringProvider s_oProvider;
  return s_oProvider;
}

const TResStringEntry* FindEntry(int AId) {
  for (const auto& e : g_aTable)
    if (e.m_nId == AId) return &e;
  return nullptr;
}

}  // namespace

const std::array<TResStringEntry, 122>& ResStringTable() { return g_aTable; }

int ResStringNumber(int AId) {
  const TResStringEntry* e = FindEntry(AId);
  return e ? e->m_nNumber : 0;
}

std::string BuiltinResString(int AId) {
  const TResStringEntry* e = FindEntry(AId);
  return e ? e->m_sText : std::string();
}

std::string LoadResString(int AId) {
  int n = ResStringNumber(AId);
  std::string s;
  if (n > 0 && Provider() && Provider()(n, s)) return s;
  return BuiltinResString(AId);
}

void SetResStringProvider(TResStringProvider AProvider) { Provider() = std::move(AProvider); }

std::string FormatStrV(const std::string& AFormat, const std::vector<TFmtArg>& AArgs) {
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < AFormat.size(); ++i) {
    char c = AFormat[i];
    if (c != '%') {
      out += c;
      continue;
    }
    size_t j = i + 1;
    if (j < AFormat.size() && AFormat[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    while (j < AFormat.size() && std::strchr("-+ #0123456789.", AFormat[j])) ++j;
    if (j >= AFormat.size()) {
      out.append(AFormat, i, std::string::npos);
      break;
    }
    char conv = AFormat[j];
    std::string directive = AFormat.substr(i, j - i);
    const TFmtArg* arg = next < AArgs.size() ? &AArgs[next] : nullptr;
    if (std::strchr("dsuxX", conv) == nullptr) {
      out.append(AFormat, i, j - i + 1);  // not ours: kept as written
      i = j;
      continue;
    }
    ++next;
    char buf[512];
    if (conv == 's') {
      if (arg && std::holds_alternative<std::string>(*arg)) {
        const std::string& v = std::get<std::string>(*arg);
        if (directive == "%")
          out += v;
        else if (std::snprintf(buf, sizeof buf, (directive + "s").c_str(), v.c_str()) >= 0)
          out += buf;
      }
    } else if (arg && std::holds_alternative<long long>(*arg)) {
      long long v = std::get<long long>(*arg);
      std::string f = directive + "ll" + conv;
      if (conv == 'd')
        std::snprintf(buf, sizeof buf, f.c_str(), v);
      else
        std::snprintf(buf, sizeof buf, f.c_str(),
                      static_cast<unsigned long long>(v) & (conv == 'u' ? ~0ull : 0xFFFFFFFFull));
      out += buf;
    }
    i = j;
  }
  return out;
}
