#include "uAppConfig.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "osAtomicFile.h"
#include "osFolders.h"
#include "osShell.h"
#include "uErrors.h"
#include "uMemXml.h"
#include "uUtils.h"

std::unique_ptr<TAppConfig> g_oAppConfig;

namespace {

constexpr const char* kBasePath = "Pellox\\AppConfig";
constexpr const char* kSaveDesktop = "SaveDesktop";
constexpr const char* kMainWndPos = "MainWndPos";
constexpr const char* kNetworkPorts = "NetworkPorts";

// A text setting whose element a foreign file gave children: the children go,
// the text is what the setting holds.
void SetTextOf(TMXNode& VNode, const std::string& AText) {
  VNode.ClearNodes();
  VNode.SetNodeText(AText);
}

}  // namespace

TAppConfig::TAppConfig() = default;
TAppConfig::~TAppConfig() = default;

void TAppConfig::BeginUpdate() {
  if (m_nUpdate == 0) {
    const bool existed = OsFileExists(FFileName);
    auto xml = std::make_unique<TMemXml>(FFileName);
    TMXNode* base = xml->RootNode().ChildNodes().FindNode(kBasePath, true);
    if (!existed) {
      xml->RootNode().SetNodeAttr("version", "1.0");
      xml->RootNode().SetNodeAttr("encoding", "windows-1251");
      if (!base->AttrExists("version")) base->SetNodeAttr("version", "1.0");
    }
    m_pXml = std::move(xml);
    m_pBaseNode = base;
    m_pSelNode = base;
    m_sSelNodePath.clear();
    m_fModifyed = false;
  }
  ++m_nUpdate;
}

void TAppConfig::EndUpdate() {
  PELLOX_ASSERT(m_nUpdate > 0);
  if (--m_nUpdate != 0) return;
  // The store goes whatever happens to the write.
  std::unique_ptr<TMemXml> xml = std::move(m_pXml);
  m_pBaseNode = m_pSelNode = nullptr;
  m_sSelNodePath.clear();
  if (!m_fModifyed) return;
  m_fModifyed = false;
  if (!OsFileExists(FFileName)) {
    // For the user alone, as configuration folders are.
    const std::string folder = std::filesystem::path(FFileName).parent_path().string();
    if (!folder.empty() && !osForceDirectories(folder))
      throw EOSError("Cannot create folder \"" + folder + "\". " + osErrorText(errno));
  }
  xml->UpdateFile();
}

TMXNode* TAppConfig::SelectNode(const std::string& APath, bool ACreate) {
  if (APath == m_sSelNodePath) return m_pSelNode;
  TMXNode* node = APath.empty() ? m_pBaseNode : m_pBaseNode->ChildNodes().FindNode(APath, ACreate);
  if (node) {
    m_pSelNode = node;
    m_sSelNodePath = APath;
  }
  return node;
}

std::string TAppConfig::ReadString(const std::string& APath, const std::string& AAttr, const std::string& ADefault) {
  return WithUpdate(*this, [&]() -> std::string {
    const TMXNode* node = SelectNode(APath, false);
    if (!node) return ADefault;
    if (!AAttr.empty()) return node->AttrExists(AAttr) ? node->GetNodeAttr(AAttr) : ADefault;
    return node->ValueTextExists() ? node->GetNodeText() : ADefault;
  });
}

void TAppConfig::WriteString(const std::string& APath, const std::string& AAttr, const std::string& AValue) {
  WithUpdate(*this, [&] {
    TMXNode* node = SelectNode(APath, true);
    PELLOX_ASSERT(node != nullptr);
    if (!AAttr.empty())
      node->SetNodeAttr(AAttr, AValue);
    else
      SetTextOf(*node, AValue);
    m_fModifyed = true;
  });
}

bool TAppConfig::ReadBool(const std::string& APath, const std::string& AAttr, bool ADefault) {
  return XmlStrToBool(ReadString(APath, AAttr, {}), ADefault);
}

void TAppConfig::WriteBool(const std::string& APath, const std::string& AAttr, bool AValue) {
  WriteString(APath, AAttr, XmlBoolToStr(AValue));
}

std::string TAppConfig::Language() { return ReadString({}, "lang_id", {}); }
void TAppConfig::SetLanguage(const std::string& AValue) { WriteString({}, "lang_id", AValue); }

TRect TAppConfig::MainWndPos() {
  const std::string text = ReadString(kMainWndPos, {}, {});
  TRect r;
  try {
    if (ScanStr(text, "[%d,%d,%d,%d]", {&r.Left, &r.Top, &r.Right, &r.Bottom}) == 4) return r;
  } catch (const EConvertError&) {}
  return TRect{};
}

void TAppConfig::SetMainWndPos(const TRect& AValue) {
  WriteString(kMainWndPos, {},
              "[" + std::to_string(AValue.Left) + "," + std::to_string(AValue.Top) + "," +
                  std::to_string(AValue.Right) + "," + std::to_string(AValue.Bottom) + "]");
}

bool TAppConfig::SingleInstance() { return ReadBool({}, "one_app", false); }
void TAppConfig::SetSingleInstance(bool AValue) { WriteBool({}, "one_app", AValue); }

bool TAppConfig::TwoStopBits() { return ReadBool({}, "twoStopBits", true); }
void TAppConfig::SetTwoStopBits(bool AValue) { WriteBool({}, "twoStopBits", AValue); }

bool TAppConfig::VerifyWrite() { return ReadBool({}, "verifyWrite", false); }
void TAppConfig::SetVerifyWrite(bool AValue) { WriteBool({}, "verifyWrite", AValue); }

// One element, the names parted by spaces: a URL holds none.
std::vector<std::string> TAppConfig::NetworkPorts() {
  std::istringstream words(ReadString(kNetworkPorts, {}, {}));
  std::vector<std::string> ports;
  for (std::string port; words >> port;)
    if (std::find(ports.begin(), ports.end(), port) == ports.end()) ports.push_back(port);
  return ports;
}

void TAppConfig::SetNetworkPorts(const std::vector<std::string>& AValue) {
  std::string text;
  for (const std::string& port : AValue) text += (text.empty() ? "" : " ") + port;
  WriteString(kNetworkPorts, {}, text);
}

bool TAppConfig::SaveDesktop() { return ReadBool(kSaveDesktop, "active", true); }
void TAppConfig::SetSaveDesktopActive(bool AValue) { WriteBool(kSaveDesktop, "active", AValue); }

bool TAppConfig::DebugLog() { return ReadBool("Main", "debugLog", false); }
void TAppConfig::SetDebugLog(bool AValue) { WriteBool("Main", "debugLog", AValue); }

bool TAppConfig::GetSaveDesktop(std::string* VFilePath) {
  return WithUpdate(*this, [&] {
    const bool active = SaveDesktop();
    if (VFilePath) {
      VFilePath->clear();
      if (const TMXNode* node = SelectNode(kSaveDesktop, false))
        if (const TMXNode* file = node->ChildNodes().GetNodeByName("File")) *VFilePath = file->GetNodeText();
    }
    return active;
  });
}

void TAppConfig::SetSaveDesktop(bool AActive, const std::string& AFilename) {
  WithUpdate(*this, [&] {
    TMXNode* node = SelectNode(kSaveDesktop, true);
    node->SetNodeAttr("active", XmlBoolToStr(AActive));
    SetTextOf(*node->ChildNodes().FindNode("File", true), AFilename);
    m_fModifyed = true;
  });
}
