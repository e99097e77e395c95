#pragma once
// The program's own settings, in Pellox.xml of the application-data folder.
// The file is read afresh at the start of every outermost update bracket and
// written at its end only when something was set (creating its folder on the
// first write); outside a bracket every read and write is a bracket of its
// own. Unreadable values give the defaults. A file that cannot be read or
// written raises EFileError, a folder that cannot be created EOSError.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMemXml;
class TMXNode;

// Left, top, right, bottom; all -1 when not set.
struct TRect {
  int32_t Left = -1, Top = -1, Right = -1, Bottom = -1;
  bool operator==(const TRect&) const = default;
};

class TAppConfig {
public:
  TAppConfig();
  ~TAppConfig();
  TAppConfig(const TAppConfig&) = delete;
  TAppConfig& operator=(const TAppConfig&) = delete;

  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AFileName) { FFileName = AFileName; }

  void BeginUpdate();
  void EndUpdate();

  std::string ReadString(const std::string& APath, const std::string& AAttr, const std::string& ADefault);
  void WriteString(const std::string& APath, const std::string& AAttr, const std::string& AValue);

  std::string Language();
  void SetLanguage(const std::string& AValue);
  TRect MainWndPos();
  void SetMainWndPos(const TRect& AValue);
  bool SingleInstance();
  void SetSingleInstance(bool AValue);
  bool TwoStopBits();
  void SetTwoStopBits(bool AValue);
  // Write reads the configuration back (off by default).
  bool VerifyWrite();
  void SetVerifyWrite(bool AValue);
  bool SaveDesktop();
  void SetSaveDesktopActive(bool AValue);
  bool DebugLog();
  void SetDebugLog(bool AValue);
  // The network ports (rfc2217://HOST:PORT, socket://HOST:PORT) that the
  // user added, in the order added.
  std::vector<std::string> NetworkPorts();
  void SetNetworkPorts(const std::vector<std::string>& AValue);

  // The "Save desktop" option and its last document (VFilePath may be null).
  bool GetSaveDesktop(std::string* VFilePath);
  void SetSaveDesktop(bool AActive, const std::string& AFilename);

private:
  // The node of a sub-path below Pellox\AppConfig; a one-entry cache.
  TMXNode* SelectNode(const std::string& APath, bool ACreate);
  bool ReadBool(const std::string& APath, const std::string& AAttr, bool ADefault);
  void WriteBool(const std::string& APath, const std::string& AAttr, bool AValue);

  std::string FFileName;
  std::unique_ptr<TMemXml> m_pXml;
  int m_nUpdate = 0;
  bool m_fModifyed = false;
  TMXNode* m_pBaseNode = nullptr;
  TMXNode* m_pSelNode = nullptr;
  std::string m_sSelNodePath;
};

// Created by the start-up code before the main window; lives until the end.
extern std::unique_ptr<TAppConfig> g_oAppConfig;
