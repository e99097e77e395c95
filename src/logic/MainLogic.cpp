#include "MainLogic.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <new>

#include "LanyxK1.h"
#include "uAppDoc.h"
#include "uErrors.h"

int WorkModeToIndex(int ACode) {
  if (ACode < 0) return ACode;
  for (size_t i = 0; i < std::size(WorkModes); ++i)
    if (WorkModes[i].m_nCode == ACode) return static_cast<int>(i);
  return -1;
}

int IndexToWorkMode(int AIndex) {
  return AIndex >= 0 && AIndex < static_cast<int>(std::size(WorkModes)) ? WorkModes[AIndex].m_nCode : 0;
}

int RdModelToIndex(TRdModel AModel) {
  const std::span<const TRdModelRow> models = RdModelTable();
  for (size_t i = 0; i < models.size(); ++i)
    if (models[i].m_nModel == AModel) return static_cast<int>(i);
  return -1;
}

TRdModel IndexToRdModel(int AIndex) {
  const std::span<const TRdModelRow> models = RdModelTable();
  return AIndex >= 0 && AIndex < static_cast<int>(models.size()) ? models[AIndex].m_nModel : rd_Undef;
}

uint32_t WithUidFlag(uint32_t AField, uint32_t AMask, bool AOn) { return AOn ? (AField | AMask) : (AField & ~AMask); }

int UidOffs(uint32_t AField) { return static_cast<int>((AField & UID_OFFS_MASK) >> 4); }

uint32_t WithUidOffs(uint32_t AField, int AOffs) {
  return (AField & ~UID_OFFS_MASK) | ((static_cast<uint32_t>(AOffs) & 7) << 4);
}

bool UidOptionShown(const TUidOption& AOption, bool AOldVersion) {
  return AOption.m_nLayout == ul_Any || (AOption.m_nLayout == ul_Old) == AOldVersion;
}

int UidOptionValue(const TUidOption& AOption, const TOutFormat& AFormat) {
  const uint32_t field = AFormat.*AOption.m_pField;
  return AOption.m_nMask == UID_OFFS_MASK ? UidOffs(field) : (field & AOption.m_nMask) != 0;
}

TOutFormat WithUidOption(const TUidOption& AOption, TOutFormat AFormat, int AValue) {
  uint32_t& field = AFormat.*AOption.m_pField;
  field =
      AOption.m_nMask == UID_OFFS_MASK ? WithUidOffs(field, AValue) : WithUidFlag(field, AOption.m_nMask, AValue != 0);
  return AFormat;
}

std::string RdStateText(int AState) {
  switch (AState) {
    case 0: return LoadResString(rsStateUid);
    case 1: return LoadResString(rsStateMapObject);
    case 2: return LoadResString(rsStateInitCard);
    case 3: return LoadResString(rsStateRs485);
    default: return "???";
  }
}

namespace {

std::string FilePart(const std::string& APath) {
  size_t slash = APath.find_last_of('/');
  return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

}  // namespace

std::string ExceptionText(const std::exception& AError) {
  if (dynamic_cast<const std::bad_alloc*>(&AError)) return LoadResString(rsNotEnoughMemory);
  return AError.what();
}

std::string DebugLogCaption(const std::string& ACaption, const std::string& ALogPath, const std::string& AHome) {
  std::string home = AHome;
  while (!home.empty() && home.back() == '/') home.pop_back();
  std::string path = !home.empty() && ALogPath.starts_with(home + "/") ? "~" + ALogPath.substr(home.size()) : ALogPath;
  // The path is data: an "&" in it is no access key.
  for (size_t i = path.find('&'); i != std::string::npos; i = path.find('&', i + 2)) path.insert(i, 1, '&');
  // Already there: a path with brackets of its own must not be taken apart.
  if (ACaption.ends_with("(" + path + ")")) return ACaption;
  const size_t open = ACaption.rfind('(');
  if (open == std::string::npos || ACaption.back() != ')') return ACaption + " (" + path + ")";
  return ACaption.substr(0, open + 1) + path + ")";
}

std::string WithDefaultExt(const std::string& APath, const std::string& ADefExt) {
  if (FilePart(APath).find('.') != std::string::npos) return APath;
  return APath + ADefExt;
}

std::string DocDialogFolder(const std::string& ADocFile, const std::string& ADocuments, const std::string& AHome) {
  std::error_code ec;
  if (!ADocFile.empty()) {
    const std::filesystem::path folder = std::filesystem::absolute(ADocFile).parent_path();
    if (std::filesystem::is_directory(folder, ec)) return folder.string();
  }
  if (!ADocuments.empty() && std::filesystem::is_directory(ADocuments, ec)) return ADocuments;
  return AHome;
}

std::string FileFilterToQt(const std::string& AFilter) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t bar = AFilter.find('|', start);
    parts.push_back(AFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), ';', ' ');
    std::string entry = parts[i];
    // Qt reads the patterns from the parentheses of the description.
    if (entry.find("(" + patterns + ")") == std::string::npos) entry += " (" + patterns + ")";
    if (!out.empty()) out += ";;";
    out += entry;
  }
  return out;
}

std::string DocTitle(bool AOpened, const std::string& AFileName, bool APortOpen, const std::string& APort,
                     bool AModified) {
  std::string app = LoadResString(rsProductName);
  if (!AOpened) return app;
  std::string name = AFileName.empty() ? LoadResString(rsNoname) : FilePart(AFileName);
  std::string title = FormatStr("%s - %s", app, name);
  if (APortOpen) title += "[" + APort + "]";
  if (AModified) title += "*";
  return title;
}

TReadUidResult MergeReadUid(bool AOldVersion, uint32_t AReadUid1K, uint32_t AReadUidUL, uint32_t ADocUid1K) {
  // The WG limit of the newer layout is no format change.
  uint32_t formatBits = AOldVersion ? AReadUid1K : (AReadUid1K & ~UID4_WG_LIMIT);
  bool changed = formatBits != 0 || AReadUidUL != 0;
  if (changed) return {true, AReadUid1K};
  if (AOldVersion) return {false, ADocUid1K};
  return {false, (AReadUid1K & UID4_WG_LIMIT) | (ADocUid1K & ~UID4_WG_LIMIT)};
}

void UidForWrite(bool AOldVersion, bool AChangeFormat, uint32_t& VUid1K, uint32_t& VUidUL) {
  if (AChangeFormat) return;
  VUid1K = AOldVersion ? 0 : (VUid1K & UID4_WG_LIMIT);
  VUidUL = 0;
}

TOutFormat GetOutFormat(const TAppDoc& ADoc) {
  const TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return {};
  return {r->FMode, r->FNoParity, r->FUid1K, r->FUidUL};
}

void SetOutFormat(TAppDoc& ADoc, const TOutFormat& AFormat) {
  TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return;
  WithUpdate(ADoc, [&] {
    if (GetOutFormat(ADoc) == AFormat) return;
    r->FMode = AFormat.m_nMode;
    r->FNoParity = AFormat.m_fNoParity;
    r->FUid1K = AFormat.m_nUid1K;
    r->FUidUL = AFormat.m_nUidUL;
    ADoc.SetRdIntfChanged();
    ADoc.SetModifyed(true);
  });
}

void GetRdKey(const TAppDoc& ADoc, TMifKey& VKey, int& VBlock) {
  const TADBaseIntf* r = ADoc.RdIntf();
  VKey = r ? r->FMfKey : TMifKey{};
  VBlock = r ? r->FKeyBlock : 0;
}

void SetRdKey(TAppDoc& ADoc, const TMifKey& AKey, int ABlock) {
  TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr) return;
  WithUpdate(ADoc, [&] {
    if (SameKey(r->FMfKey, AKey) && r->FKeyBlock == ABlock) return;
    r->FMfKey = AKey;
    r->FKeyBlock = ABlock;
    ADoc.SetRdIntfChanged();
    ADoc.SetModifyed(true);
  });
}

bool IsOldVersion(const TAppDoc& ADoc) {
  const TADBaseIntf* r = ADoc.RdIntf();
  return r != nullptr && r->OldVersion();
}

int GetRdState(const TAppDoc& ADoc) {
  const TADBaseIntf* r = ADoc.RdIntf();
  return r ? r->FState : -1;
}

void SetRdState(TAppDoc& ADoc, int AState) {
  TADBaseIntf* r = ADoc.RdIntf();
  if (r == nullptr || r->FState == AState) return;
  r->FState = AState;
  ADoc.SetRdIntfChanged();
}

bool SetOldVersion(TAppDoc& ADoc, TRdModel AReaderModel, bool AOldFirmware) {
  // Another model's firmware says nothing about the document's layout.
  TADBaseIntf* r = ADoc.RdIntf();
  return r != nullptr && AReaderModel == ADoc.RdModel() && r->SetOldVersion(AOldFirmware);
}

void ApplyReadConfig(TAppDoc& ADoc, const TReaderConfig& ARead) {
  const uint32_t docUid1K = GetOutFormat(ADoc).m_nUid1K;
  WithUpdate(ADoc, [&] {
    SetRdState(ADoc, ARead.m_nState);
    const TOutFormat& read = ARead.m_oFormat;
    const TReadUidResult uid = MergeReadUid(IsOldVersion(ADoc), read.m_nUid1K, read.m_nUidUL, docUid1K);
    ADoc.SetChangeFormat(uid.m_fChangeFormat);
    TOutFormat f = read;
    f.m_nUid1K = uid.m_nUid1K;
    SetOutFormat(ADoc, f);
  });
}

TOutFormat WriteFormat(const TAppDoc& ADoc) {
  TOutFormat f = GetOutFormat(ADoc);
  UidForWrite(IsOldVersion(ADoc), ADoc.ChangeFormat(), f.m_nUid1K, f.m_nUidUL);
  return f;
}
