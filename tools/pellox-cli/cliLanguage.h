#pragma once
// The interface language of pellox-cli (--lang FILE.lng): while an object
// lives, the program's numbered texts come from the language file's Strings
// section, through the same engine as the window's, and the captions of the
// window's controls from its Forms section.

#include <cstdint>
#include <string>
#include <vector>

// Installs its engine as the program's g_oLanguage.
class TCliLanguage {
public:
  // An empty file name keeps the built-in texts. Raises EFileError when the
  // file does not exist or cannot be read.
  explicit TCliLanguage(const std::string& AFileName);
  ~TCliLanguage();
  TCliLanguage(const TCliLanguage&) = delete;
  TCliLanguage& operator=(const TCliLanguage&) = delete;

private:
  bool m_fInstalled = false;
};

// The language file that the window would load, for pellox-cli's messages
// without --lang: the settings' choice (AChoice, a file of AFolder; empty:
// the file of the system's language ASystemLangId), from the Languages folder
// AFolder. Empty for the built-in texts.
std::string InterfaceLanguageFile(const std::string& AFolder, const std::string& AChoice, int32_t ASystemLangId);
// The Languages folder: beside the program (a build tree), else in the
// installation's data folder, found by the path from the program's folder.
std::string CliLanguageFolder();
// The language files of the Languages folder (CliLanguageFolder), with
// their folder; empty when there is none.
std::vector<std::string> ShippedLanguageFiles();
// The window's language choice in the user's settings; empty when there is none.
std::string SettingsLanguage();

// A text of the Forms section of the loaded language ("TfmMain-cbWorkMode-
// Items.Strings(0)"), without mnemonic marks; ADefault when no language is
// loaded or the file has no such text.
std::string FormText(const std::string& AKey, const std::string& ADefault);
// The caption of a form or of one of its components ("TfmMain-chkNoParity"
// asks for TfmMain-chkNoParity-Caption), as FormText gives it.
std::string FormCaption(const std::string& AName, const std::string& ADefault);
