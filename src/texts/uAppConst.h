#pragma once
// The program's built-in texts: their ids and their table in the lookup of
// uResStrings, which this header brings.

#include <span>

#include "uResStrings.h"

// Resource ids of the built-in texts.
enum TResId : int {
  rsKeyA = 65088,
  rsKeyB = 65089,
  rsSuccessfully = 65090,
  rsIncorrectValue = 65091,
  rsKeyWritten = 65092,
  rsNoUpdates = 65093,
  rsUpdateAvailable = 65094,
  rsReaderFound = 65095,
  rsProductName = 65096,
  rsSaveChanges = 65097,
  rsAuto = 65098,
  rsDriversUrl = 65099,
  rsMailTo = 65100,
  rsVandrelInitError = 65101,
  rsDocFilter = 65102,
  rsAutoPort = 65103,
  rsPortBusy = 65104,
  rsErrorPort = 65105,
  rsErrorConfigPort = 65106,
  rsUnableLoadFtd2xx = 65107,
  rsNotEnoughMemory = 65108,
  rsNotResponding = 65109,
  rsIncorrectResponse = 65110,
  rsStatusChecksum = 65111,
  rsStatusInvalidCommand = 65112,
  rsStatusIncorrectData = 65113,
  rsStatusResources = 65114,
  rsStatusHardware = 65115,
  rsStatusCardValidity = 65116,
  rsStatusCardResponse = 65117,
  rsStatusAuthorization = 65118,
  rsStatusCardRefuse = 65119,
  rsUnableRunHelp = 65120,
  rsNoname = 65121,
  rsSelectPort = 65125,
  rsStateUid = 65126,
  rsStateMapObject = 65127,
  rsStateInitCard = 65128,
  rsStateRs485 = 65129,
  rsConfigRead = 65132,
  rsConfigWritten = 65133,
  rsErrorCode = 65134,
  rsPortNotExist = 65135,
  // the update check
  rsUpdateNoAddress = 65140,
  rsUpdateNotHttps = 65141,
  rsDownloadFailed = 65142,
  rsDownloadStatus = 65143,
  rsDownloadRedirects = 65144,
  rsDownloadTooLarge = 65145,
  rsManifestType = 65146,
  rsPackageDamaged = 65147,
  rsPackageNoInstaller = 65148,
  rsInstallerUnsigned = 65149,
  rsInstallerBadSignature = 65150,
  rsUpdateOpenPage = 65151,
  rsDownloadProgress = 65152,
  rsDownloadProgressSize = 65153,
  rsUpdateModuleMissing = 65154,
  rsUpdateModuleUnreadable = 65155,
  rsUpdateModuleVersion = 65156,
  // the device watch
  rsReaderPortGone = 65190,
  // the network ports
  rsNetworkPortTitle = 65191,
  rsNetworkPortPrompt = 65192,
  rsNetworkPortInvalid = 65193,
  // the result texts that the program adds
  rsNoPortOpened = 65160,
  rsUnknownStatus = 65161,
  // the read-back after a write
  rsConfigNotKept = 65200,
  // the files and the single copy
  rsCopyNoAnswer = 65136,
  rsReplaceFile = 65137,
  // names and descriptions that screen readers speak where no caption serves
  rsAccReaderPages = 65210,
  rsAccFormatPages = 65211,
  rsAccExtConLevel = 65212,
  rsAccKeyHint = 65213,
  rsAccSetKeyHint = 65214,
  rsAccCodeResetHint = 65215,
  rsAccKeyTable = 65216,
  rsAccKeyTableHint = 65217,
  rsAccDownload = 65218,
  rsAccHelpContents = 65219,
  rsAccHelpFound = 65220,
  rsAccHelpPage = 65221,
  rsAccMaker = 65222,
  // the search
  rsNoReaderFound = 65223,
  // what came instead of an answer; why a search found no reader
  rsNoAnswerFrame = 65230,
  rsSearchPortFailed = 65231,
  // the update part that is none of ours
  rsUpdateModuleForeign = 65240,
  rsUpdateModuleAbi = 65241,
  // documents and pellox-cli
  rsDocDamaged = 65242,
  rsCliDocDamaged = 65243,
  rsTransportKeysOnly = 65244,
  rsTooManyFiles = 65245,
  rsPortHeldBy = 65246,
  rsApplyConfigured = 65247,
  rsApplySummary = 65248,
  rsInventoryLine = 65249,
  rsInventoryNoParity = 65250,
  rsInventorySummary = 65251,
  rsKeysWrittenToReader = 65252,
  rsCliNoConfiguration = 65253,
  rsCliNotADocument = 65254,
  rsCliNoSuchFile = 65255,
  rsCliLogWarning = 65256,
  rsCliAutoAlone = 65257,
  rsCliUnknownCommand = 65258,
  rsCliUnknownOption = 65259,
  rsCliOptionValue = 65260,
  rsCliNoCommand = 65261,
  rsCliUsageLine = 65262,
  rsCliOptionBelongs = 65263,
  rsCliTryHelp = 65264,
  rsTransportCodeKey = 65265,
  // the window
  rsSearching = 65300,
};

// The program's texts; the platform's dialogs keep theirs (52 to 61, ids from
// 65500) in a table of their own.
std::span<const TResStringEntry> AppResStrings();
// Registered before any static of a unit that includes this header is made.
inline const bool g_fAppResStringsRegistered = RegisterResStrings(AppResStrings());
