#pragma once
// The interface language of pellox-cli (--lang FILE.lng): while an object
// lives, the program's numbered texts come from the language file's Strings
// section, through the same engine as the window's, and the captions of the
// window's controls from its Forms section.

#include <string>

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

// The caption of a form or of one of its components as the loaded language
// gives it ("TfmMain-chkNoParity" asks for TfmMain-chkNoParity-Caption),
// without mnemonic marks; ADefault when no language is loaded or the file
// has no such caption.
std::string FormCaption(const std::string& AName, const std::string& ADefault);
