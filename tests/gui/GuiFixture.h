#pragma once
// What the main-window tests share: a private folder with the settings
// (XDG_CONFIG_HOME) and the virtual readers' links, the port list the window
// sees (PELLOX_EXTRA_PORTS), the window itself and scripted message boxes.

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Main.h"
#include "ReaderSim.h"
#include "TestSupport.h"
#include "VirtualReaders.h"
#include "uAppDoc.h"

class TGuiFixture {
public:
  TGuiFixture();
  ~TGuiFixture();

  // A reader on the link "<folder>/<AName>"; unpaced unless the options say so.
  readersim::TReaderSim& StartSim(const std::string& AName, readersim::TReaderSimOptions AOptions = Fast());
  void StopSims() { m_oReaders.Stop(); }
  static readersim::TReaderSimOptions Fast();
  // A fast Lanyx-K1 with newer firmware.
  static readersim::TReaderSimOptions Lanyx();

  std::string Path(const std::string& AName) const { return m_oReaders.File(AName); }
  // The ports the window may see, as links in the private folder, after a
  // reader that never answers ("idle").
  void SetPorts(const std::vector<std::string>& ANames);
  std::string SettingsFile() const;

  // A new window whose start document is open; the old window goes first.
  // AStartDoc stands for the document named on the command line.
  TfmMain& NewWindow(const std::string& AStartDoc = std::string());
  void CloseWindow();
  TfmMain& Win() { return *m_pWin; }

  template <typename T>
  T* Find(const char* AName) {
    T* p = m_pWin->findChild<T*>(QString::fromLatin1(AName));
    if (!p) qFatal("no component %s", AName);
    return p;
  }
  QAction* Action(const char* AName) { return Find<QAction>(AName); }
  void Trigger(const char* AAction);
  void Click(const char* AButton);
  // Opens a submenu as the user would: its update handler runs.
  QMenu* OpenMenu(const char* AMenu);
  std::vector<std::string> MenuTexts(const char* AMenu);
  QAction* MenuItem(const char* AMenu, const std::string& AText);

  // Changes the record as a reader or a file would, then marks the document
  // unmodified; the controls show the new values.
  void SetRecord(const std::function<void(TADBaseIntf&)>& AChange);
  TADBaseIntf& Record();

  std::string Status();
  std::string Title() { return m_pWin->windowTitle().toStdString(); }
  std::string StateText();

private:
  // Short: the port names must fit the port library's name field.
  TVirtualReaders m_oReaders{"pg", "/tmp"};
  TScopedEnv m_oConfigHome{"XDG_CONFIG_HOME", m_oReaders.File("config")};
  TScopedEnv m_oPorts{"PELLOX_EXTRA_PORTS", ""};
  std::unique_ptr<readersim::TReaderSim> m_pIdle;  // stays when the others stop
  std::unique_ptr<TfmMain> m_pWin;
};

// The texts of the message boxes shown since the script was set.
std::vector<std::string> ShownTexts();

// Reader information words of the virtual reader.
constexpr uint32_t INFO_LANYX_K1 = 0x00030201;  // Lanyx-K1, newer firmware
constexpr uint32_t INFO_PARVEL_2K = 0x01000102;
