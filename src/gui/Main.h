#pragma once
// The main window: the output-format editor of the one document, the document
// commands, port selection, the reader operations, the options and the
// language menu.
//
// Construction runs the window's creation steps in order (language engine,
// language list, document, model list, settings, language, port library,
// device notifications, port list) and posts the start-document step to
// itself, which runs once the event loop runs. When the port library does not
// start, the constructor shows "Initialize Vandrel.dll error %d." through the
// dialog service and returns with InitFailed() true: the caller then destroys
// the window and ends the program without entering the event loop.
//
// Everything here runs on the GUI thread. Reader exchanges block it for their
// own timeouts (at most about 4.5 s). The window's parts are one file each:
// Main.cpp its creation and shutdown, MainEditor.cpp the editor,
// MainDocCommands.cpp the document commands, MainPortList.cpp the ports with
// the search and plug and find, MainReader.cpp the reader operations,
// MainOptions.cpp the options, language, update check and help.
//
// Device changes mark the port list stale. When they have settled
// (tmrDevSettle), a device that came starts the search by itself while the
// document's port is automatic and no reader is connected; the connection's
// own device going closes the connection at once, with a word in the status line.

#include <QMainWindow>
#include <QMargins>
#include <QPoint>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LanyxK1.h"
#include "MainHandOver.h"
#include "MainPlugFind.h"
#include "MainPorts.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uUpdateModule.h"

class QAction;
class QActionGroup;
class QScreen;
class TFitArea;
class QCloseEvent;
class QEvent;
class QMenu;
class QTimer;
class QTranslator;
class TAppDoc;
class TPortLibrary;
class TDeviceWatch;
class TReaderSession;
struct TFoundReader;
struct TOutFormat;
struct TReaderInfo;
struct TUidOption;

namespace Ui {
class TfmMain;
}

class TfmMain : public QMainWindow {
  Q_OBJECT

public:
  // Asks for a document path (open or save); empty when the user cancelled.
  // The filter is the resource text "Documents (*.rcf)|*.rcf|...".
  using TDocPathDialog = std::function<std::string(QWidget* AParent, const std::string& AFilter)>;

  explicit TfmMain(QWidget* AParent = nullptr);
  ~TfmMain() override;

  // True when the port library did not start; the error box was shown.
  bool InitFailed() const { return m_fInitFailed; }

  // A request of a second copy (DecodeHandOver): come to the front and open
  // the document it names, if any. Other requests are ignored; a null block
  // is a programming error. It returns at once, so that the second copy is
  // answered: the document opens from the event loop, where its boxes may
  // wait for the user, once no dialog or box of this copy is open (IsBusy),
  // the latest of several.
  void WMCopyData(uintptr_t ADwData, uint32_t ACbData, const void* ABlock);
  // Restores a minimized window, shows it and brings it to the front.
  void ShowAppForm();
  // The end that a signal from outside asks for (logout, shutdown, a closed
  // terminal): the dialogs over the window go, then it closes as File > Exit
  // does but without questions and without writing the document.
  void EndWithoutQuestions();
  // A document to open in place of the start document (the command line's);
  // set before the event loop runs. Empty: the remembered one or a new one.
  void SetStartDoc(const std::string& APath) { m_sStartDoc = APath; }

  // The document commands give false when the user cancelled (the save
  // question, the file dialog). A file that cannot be read or written, and a
  // search that could open no port, raise Exception to the caller.
  bool DoNewDoc();
  bool DoOpenDoc(const std::string& APath);
  bool DoCloseDoc(bool APrompt);
  bool DoSaveDoc();
  void UpdateTitle();
  void UpdatePorts();
  // The reader keys dialog on the document, modal; one at a time.
  void DoMifareKeys();
  void UpdateDebugLog();
  // The help window at the help file's start page, or the error box "Unable
  // to run the help file."; the About box, modally.
  void DoHelpContents();
  void DoAbout();

  TAppDoc& CurrDoc() const { return *m_pCurrDoc; }
  const std::string& CurrPort() const;

  // Replace the file dialogs (tests); an empty function restores the standard one.
  void SetOpenDialog(TDocPathDialog ADialog);
  void SetSaveDialog(TDocPathDialog ADialog);

  // "Check for update": offers a newer version, installs it on OK and then
  // closes the window by its ordinary path. Failures raise Exception.
  void DoCheckUpdates();
  // Where updates come from (tests); the build's own by default.
  void SetUpdateSettings(TUpdateSettings ASettings) { m_oUpdateSettings = std::move(ASettings); }

protected:
  bool event(QEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
  // creation and shutdown
  void FormCreate();
  bool StartPortLibrary();
  void WMAppStart();
  void OpenCopyDoc();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void FitRoom(const QScreen* AScreen);
  void FitFrame(bool AResized);
  void ConnectHandlers();
  void RunActionUpdates();
  void ShowException(const std::exception& AError);
  template <typename F>
  void Guard(F&& AHandler);
  template <typename F>
  bool Guarded(F&& ASteps);
  // The status line. A text that the window makes from its numbered texts is
  // made again after a language switch; a message given as it is (a
  // failure's, made where it happened) stays.
  void SetStatus(const std::string& AText);
  void SetStatus(std::function<std::string()> AText);
  void SetStatus(TResId AText);
  // A radio item of AGroup with the tag ATag, inserted before ABefore (null:
  // at the end), whose click runs AClick.
  QAction* AddRadioItem(QMenu* AMenu, QActionGroup* AGroup, QAction* ABefore, const std::string& ACaption, int ATag,
                        std::function<void()> AClick);

  // editor
  // The control of a UID option: its check box, or the spin box beside its label.
  static QWidget* UidControl(const QWidget* AForm, const TUidOption& AOption);
  void InitRdModelList();
  void DocChange();
  void UpdateCtrls();
  void SetCtrlRdModel(TRdModel AModel);
  TOutFormat GetOutFormat() const;
  void SetOutFormat(const TOutFormat& AFormat);
  void GetRdKey(TMifKey& VKey, int& VBlock) const;
  void SetRdKey(const TMifKey& AKey, int ABlock);
  bool IsOldVersion() const;
  int GetRdState() const;
  void SetRdState(int AState);
  void ShowRdState();
  void SetOldVersion(TRdModel AReaderModel, bool AOldFirmware);
  void SetUidOption(const TUidOption& AOption, int AValue);
  void cbRdModelChange();
  void cbWorkModeChange();
  void chkNoParityClick();
  void chkOutFormatClick();
  void edtKeyChange();
  void edtBlockNChange();

  // ports
  void WMDevNotify();
  void tmrDevSettleTimer();
  void CheckReaderDevice(bool ARemoval);
  bool IsBusy() const;
  void miPortClick();
  void miPortNoneClick();
  void miPortAutoClick();
  // APort: the name a document keeps for the port of the item.
  void miPortItemClick(const std::string& APort);
  void miPortNetworkClick();
  void miPortForgetNetworkClick();
  // AAsked: the user chose the search (Port > Auto), so every refused port is reported.
  void SearchAll(bool AAsked);
  static TPortFilter SearchRefusals(bool AAsked);
  void RunSearch(const std::function<std::optional<TFoundReader>()>& ASearch);
  void PortAfterOpen();
  void UseFoundReader(const TFoundReader& AFound);
  void SetFoundRdModel(TRdModel AModel, bool AOldFirmware);

  // document commands
  void actFileNewExecute();
  void actFileOpenExecute();
  void actFileSaveExecute();
  void actFileSaveAsExecute();
  void actFileExitExecute();
  std::string AskDocPath(bool ASave);

  // reader operations
  bool NoPort();
  void ShowFoundText(const TReaderInfo& AReader);
  // The code key to the reader, with the outcome in the status line: the
  // state the reader is in then, -1 when anything failed.
  int SendCodeKey(const TMifKey& AKey, int ABlock);
  void btnReadClick();
  void DoRead(bool AOpenMode);
  void DoWrite();
  void DoResetConfig();
  void btnReadStateClick();
  void btnSetKeyClick();
  void btnCodeResetClick();

  // options and language
  void actOneCopyExecute();
  void actTwoStopBitsExecute();
  void actVerifyWriteExecute();
  void actSaveDesktopExecute();
  void actDebugLogExecute();
  void UpdateLogCaption();
  void UpdateLangList();
  void UpdateLangMenu();
  void miLanguageClick();
  void miLanguageAutoClick();
  void miLangItemClick(int ATag);
  void SetLanguage(const std::string& AChoice);
  std::string LanguageFolder() const;

  // update check
  void actCheckUpdatesExecute();
  // help
  void actHelpContentsExecute();
  void actHelpAboutExecute();

  std::unique_ptr<Ui::TfmMain> ui;
  std::unique_ptr<TAppDoc> m_pCurrDoc;
  // The port in use and the two-stop-bits option live in the session.
  TReaderSession& m_oSession;
  QActionGroup* m_pPortGroup = nullptr;
  QActionGroup* m_pLangGroup = nullptr;
  std::vector<std::string> m_oPorts;
  std::vector<TPortDesc> m_aPortDescs;  // the USB adapters behind m_oPorts, in its order
  bool m_fInitPortMenu = false;
  // Quiet time after the last device change of a burst, before the window acts on it.
  QTimer* m_pDevSettle = nullptr;
  TPlugFind m_oPlugFind;      // the bursts of device changes
  uintptr_t m_hReceiver = 0;  // stands for the window handle of the port library
  TRdModel m_nCtrlRdModel = rd_Undef;
  int m_nCtrlUpdate = 0;
  bool m_fInitFailed = false;
  std::unique_ptr<TPortLibrary> m_pPortLibrary;
  // Goes before the library.
  std::unique_ptr<TDeviceWatch> m_pDevWatch;
  bool m_fPlaced = false;  // a stored position was applied
  QPoint m_oStoredPos;     // the client area's stored corner
  TFitArea* m_pClientArea = nullptr;
  QMargins m_oFrame;  // the window manager's frame as the room counts it
  bool m_fScreenWatched = false;
  bool m_fEndWithoutQuestions = false;

  std::string m_sStartDoc;
  std::string m_sCopyDoc;         // the latest document a second copy handed over, not yet opened
  bool m_fCopyDocPosted = false;  // OpenCopyDoc is on its way, waiting or running
  QTimer* m_pCopyDocWait = nullptr;
  bool FOneCopy = false;
  bool FSaveDesktop = false;
  std::string FSaveFilePath;
  bool m_fDebugLog = false;
  bool m_fVerifyWrite = false;   // Write, Reset and the code key read back what they wrote
  std::string m_sDebugLogError;  // why the debug log could not start; empty when it runs or is off
  std::string m_sLanguage;
  std::unique_ptr<QTranslator> m_pQtTranslator;  // Qt's own texts in the interface language
  bool m_fInitLangMenu = false;
  std::function<std::string()> m_oStatusText;  // the status line's, while the window makes it

  TDocPathDialog m_oOpenDialog;
  TDocPathDialog m_oSaveDialog;
  TUpdateSettings m_oUpdateSettings = BuildUpdateSettings({"."});  // the module beside the program
};

// Every handler of the window runs through here: any exception ends the
// handler and is shown (an exception of the general class, and also a failed
// allocation or a broken assertion), so that none leaves the event loop; the
// action states follow the command.
template <typename F>
void TfmMain::Guard(F&& AHandler) {
  try {
    AHandler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
  RunActionUpdates();
}

// The guarded steps of a reader operation: an exception of the general class
// ends them and its message goes to the status line. A lost line has closed
// the connection by then, which the title shows at once.
template <typename F>
bool TfmMain::Guarded(F&& ASteps) {
  try {
    ASteps();
    return true;
  } catch (const Exception& e) {
    SetStatus(e.what());
    UpdateTitle();
    return false;
  }
}
