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
// own timeouts (at most about 4.5 s).

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "uAppConst.h"

class QActionGroup;
class QCloseEvent;
class QEvent;
class TAppDoc;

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

  // A request of a second copy: dwData 1 and cbData >= 522 with a block of
  // 261 UTF-16 units holding a zero-terminated document path (empty: only
  // come to the front). Other requests are ignored; a null block is a
  // programming error.
  void WMCopyData(uintptr_t ADwData, uint32_t ACbData, const char16_t* ABlock);
  // Restores a minimized window, shows it and brings it to the front.
  void ShowAppForm();

  // The document commands give false when the user cancelled (the save
  // question, the file dialog). A file that cannot be read or written, and a
  // search that could open no port, raise Exception to the caller.
  bool DoNewDoc();
  bool DoOpenDoc(const std::string& APath);
  bool DoCloseDoc(bool APrompt);
  bool DoSaveDoc();
  void UpdateTitle();
  void UpdatePorts();
  void UpdateDebugLog();

  TAppDoc& CurrDoc() const { return *m_pCurrDoc; }
  const std::string& CurrPort() const { return m_sCurrPort; }

  // Replace the file dialogs (tests); an empty function restores the standard one.
  void SetOpenDialog(TDocPathDialog ADialog);
  void SetSaveDialog(TDocPathDialog ADialog);

protected:
  bool event(QEvent* AEvent) override;
  void closeEvent(QCloseEvent* AEvent) override;

private:
  // creation and shutdown
  void FormCreate();
  bool StartPortLibrary();
  void WMAppStart();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void ConnectHandlers();
  void RunActionUpdates();
  void ShowException(const std::exception& AError);
  template <typename F>
  void Guard(F&& AHandler);
  void SetStatus(const std::string& AText);

  // editor
  void InitRdModelList();
  void DocChange();
  void UpdateCtrls();
  void SetCtrlRdModel(TRdModel AModel);
  void GetOutFormat(int& VMode, bool& VNoParity, uint32_t& VUid1K, uint32_t& VUidUL) const;
  void SetOutFormat(int AMode, bool ANoParity, uint32_t AUid1K, uint32_t AUidUL);
  void GetRdKey(TMifKey& VKey, int& VBlock) const;
  void SetRdKey(const TMifKey& AKey, int ABlock);
  bool IsOldVersion() const;
  int GetRdState() const;
  void SetRdState(int AState);
  void ShowRdState();
  void SetOldVersion(TRdModel AReaderModel, bool AOldFirmware);
  void SetUid1KOffs(int AOffs);
  void SetUidULOffs(int AOffs);
  void SetUid1KFlag(uint32_t AMask, bool AOn);
  void SetUidULFlag(uint32_t AMask, bool AOn);
  void cbRdModelChange();
  void cbWorkModeChange();
  void chkNoParityClick();
  void chkOutFormatClick();
  void edtKeyChange();
  void edtBlockNChange();

  // ports
  void WMDevNotify();
  void miPortClick();
  void miPortNoneClick();
  void miPortAutoClick();
  void miPortItemClick(int ATag);
  void SearchAll();
  void PortAfterOpen();
  void UseFoundReader(uint32_t AInfo);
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
  void OpenPort();
  void ShowFoundText(uint32_t AInfo);
  int ReadStateOrUnknown();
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

  std::unique_ptr<Ui::TfmMain> ui;
  std::unique_ptr<TAppDoc> m_pCurrDoc;
  QActionGroup* m_pPortGroup = nullptr;
  QActionGroup* m_pLangGroup = nullptr;
  std::vector<std::string> m_oPorts;
  std::string m_sCurrPort;
  bool m_fInitPortMenu = false;
  uintptr_t m_hVdlNf = 0;
  uintptr_t m_hReceiver = 0;  // stands for the window handle of the port library
  TRdModel m_nCtrlRdModel = rd_Undef;
  int m_nCtrlUpdate = 0;
  bool m_fInitFailed = false;
  bool m_fVdlStarted = false;
  bool m_fPlaced = false;  // a stored position was applied

  bool FOneCopy = false;
  bool FTwoStopBits = true;
  bool FSaveDesktop = false;
  std::string FSaveFilePath;
  bool m_fDebugLog = false;
  std::string m_sLanguage;
  bool m_fInitLangMenu = false;

  TDocPathDialog m_oOpenDialog;
  TDocPathDialog m_oSaveDialog;
};
