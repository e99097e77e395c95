// The main window's document commands: New, Open, Save, Save As and Exit,
// the file dialogs and the window title.

#include <QFileDialog>
#include <QStandardPaths>

#include <filesystem>

#include "Main.h"
#include "MainLogic.h"
#include "osAtomicFile.h"
#include "osFolders.h"
#include "qtDialogs.h"
#include "uAppDoc.h"
#include "uAppUtilsGui.h"
#include "uFormUtils.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_Main.h"

namespace {

constexpr const char* DOC_DEF_EXT = ".rcf";

std::string StandardDocDialog(QWidget* AParent, const std::string& AFilter, bool ASave, const std::string& AFolder) {
  QFileDialog dlg(AParent, QString(), Q(AFolder));
  dlg.setNameFilters(Q(FileFilterToQt(AFilter)).split(QStringLiteral(";;")));
  if (ASave) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    // The window asks itself, once the default extension is on the name.
    dlg.setOption(QFileDialog::DontConfirmOverwrite);
  }
  dlg.setFileMode(QFileDialog::AnyFile);
  // On a small screen at a large scale the dialog is no larger than the screen.
  const QSize room = ScreenRoom(*AParent->screen(), FrameMargins(*AParent->window()));
  dlg.resize(dlg.sizeHint().boundedTo(room).expandedTo(dlg.minimumSizeHint()));
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first().toStdString();
}

}  // namespace

void TfmMain::SetOpenDialog(TDocPathDialog ADialog) { m_oOpenDialog = std::move(ADialog); }
void TfmMain::SetSaveDialog(TDocPathDialog ADialog) { m_oSaveDialog = std::move(ADialog); }

bool TfmMain::DoCloseDoc(bool APrompt) {
  m_oSession.Close();
  if (m_pCurrDoc->Opened()) {
    if (APrompt && m_pCurrDoc->Modifyed()) {
      int answer = MessageDlg(this, LoadResString(rsSaveChanges), mtConfirmation, mbYes | mbNo | mbCancel);
      if (answer == mrCancel) return false;
      if (answer == mrYes && !DoSaveDoc()) return false;
    }
    m_pCurrDoc->Close();
  }
  SetCtrlRdModel(rd_Undef);
  UpdateTitle();
  SetStatus(std::string());
  return true;
}

bool TfmMain::DoNewDoc() {
  SetStatus(std::string());
  bool result = false;
  WithUpdate(*m_pCurrDoc, [&] {
    if (!DoCloseDoc(true)) return;
    m_pCurrDoc->New(rd_LanyxK1);
    m_oSession.SetPort(std::string());
    if (m_pCurrDoc->Port() == DOC_PORT_AUTO) SearchAll(false);
    result = true;
  });
  return result;
}

bool TfmMain::DoOpenDoc(const std::string& APath) {
  SetStatus(std::string());
  bool result = false;
  WithUpdate(*m_pCurrDoc, [&] {
    if (!DoCloseDoc(true)) return;
    m_pCurrDoc->SetFileName(APath);
    m_pCurrDoc->Open();
    PortAfterOpen();
    // After the search's text: the user must learn that the file lost data.
    if (m_pCurrDoc->FileDamaged())
      SetStatus([name = std::filesystem::path(APath).filename().string()] {
        return FormatStr(LoadResString(rsDocDamaged), name);
      });
    result = true;
  });
  return result;
}

bool TfmMain::DoSaveDoc() {
  if (!m_pCurrDoc->Opened()) return true;
  if (!m_pCurrDoc->FileName().empty()) {
    m_pCurrDoc->Save();
  } else {
    std::string path = AskDocPath(true);
    if (path.empty()) return false;
    m_pCurrDoc->SaveAs(path);
  }
  UpdateTitle();
  return true;
}

void TfmMain::UpdateTitle() {
  setWindowTitle(Q(DocTitle(m_pCurrDoc->Opened(), m_pCurrDoc->FileName(), m_oSession.IsOpen(),
                            PortShortName(m_oSession.Port()), m_pCurrDoc->Modifyed())));
}

std::string TfmMain::AskDocPath(bool ASave) {
  const TDocPathDialog& dialog = ASave ? m_oSaveDialog : m_oOpenDialog;
  std::string filter = LoadResString(rsDocFilter);
  const std::string documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
  const std::string folder = DocDialogFolder(m_pCurrDoc->FileName(), documents, osHomeDir());
  std::string path = dialog ? dialog(this, filter) : StandardDocDialog(this, filter, ASave, folder);
  if (path.empty()) return path;
  path = WithDefaultExt(path, DOC_DEF_EXT);
  // A slip of the mouse must not cost an existing file: the file dialog's question, asked here.
  if (ASave && OsFileExists(path) &&
      MessageDlg(this, FormatStr(LoadResString(rsReplaceFile), std::filesystem::path(path).filename().string()),
                 mtConfirmation, mbYes | mbNo, mbNo) != mrYes)
    return {};
  return path;
}

void TfmMain::actFileNewExecute() { DoNewDoc(); }

void TfmMain::actFileOpenExecute() {
  std::string path = AskDocPath(false);
  if (!path.empty()) DoOpenDoc(path);
}

void TfmMain::actFileSaveExecute() { DoSaveDoc(); }

void TfmMain::actFileSaveAsExecute() {
  if (!m_pCurrDoc->Opened()) return;
  std::string path = AskDocPath(true);
  if (path.empty()) return;
  m_pCurrDoc->SaveAs(path);
  UpdateTitle();
}

void TfmMain::actFileExitExecute() { close(); }
