// The main window's reader operations: read, write and reset the
// configuration, the work state, the code key and the keys dialog. Each
// handler leaves the device work to the reader session and maps its results
// to the controls.

#include "DlgRdKeys.h"
#include "Main.h"
#include "MainLogic.h"
#include "qtDialogs.h"
#include "uAppDoc.h"
#include "uFormUtils.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_Main.h"

bool TfmMain::NoPort() {
  if (!m_oSession.Port().empty()) return false;
  MessageDlg(this, LoadResString(rsSelectPort), mtWarning, mbOK);
  return true;
}

void TfmMain::ShowFoundText(const TReaderInfo& AReader) {
  SetStatus([AReader] { return FoundReaderText(AReader); });
}

void TfmMain::btnReadClick() { DoRead(false); }

void TfmMain::DoRead(bool AOpenMode) {
  if (!m_pCurrDoc->Opened()) return;
  if (NoPort()) return;
  TWaitCursor wait;
  const bool read = Guarded([&] {
    m_oSession.Open();
    SetStatus(std::string());
    if (AOpenMode) {
      if (const std::optional<TReaderInfo> reader = m_oSession.QueryVersion()) {
        ShowFoundText(*reader);
        SetOldVersion(reader->m_nModel, reader->m_fOldFirmware);
      }
    }
    ApplyReadConfig(*m_pCurrDoc, m_oSession.ReadConfig());
  });
  if (read && !AOpenMode) SetStatus(rsConfigRead);
  // The title shows the port now open, also when the configuration read changed nothing.
  if (read) UpdateTitle();
}

void TfmMain::DoWrite() {
  if (!m_pCurrDoc->Opened()) return;
  if (m_pCurrDoc->Modifyed()) DoSaveDoc();
  if (NoPort()) return;
  TWaitCursor wait;
  Guarded([&] {
    m_oSession.Open();
    m_oSession.WriteConfig(WriteFormat(*m_pCurrDoc), m_fVerifyWrite);
    SetStatus(rsConfigWritten);
  });
}

void TfmMain::DoResetConfig() {
  if (!m_pCurrDoc->Opened()) return;
  TWaitCursor wait;
  Guarded([&] {
    if (!m_oSession.Port().empty()) {
      m_oSession.Open();
      m_oSession.WriteConfig(TOutFormat{}, m_fVerifyWrite);
      SetStatus(rsConfigWritten);
    }
    WithUpdate(*m_pCurrDoc, [&] {
      SetOutFormat(TOutFormat{});
      m_pCurrDoc->SetChangeFormat(false);
    });
  });
}

void TfmMain::DoMifareKeys() {
  PELLOX_ASSERT(findChild<TfmRdKeys*>(QString(), Qt::FindDirectChildrenOnly) == nullptr);
  TfmRdKeys dialog(this);
  dialog.SetDoc(m_pCurrDoc.get());
  dialog.SetSession(&m_oSession);
  dialog.exec();
  UpdateTitle();  // a line failure during the writes closed the connection
}

void TfmMain::btnReadStateClick() {
  if (m_pCurrDoc->RdModel() == rd_Undef) return;
  int state = -1;
  auto showState = [&] {
    SetRdState(state);
    ShowRdState();
  };
  if (m_oSession.Port().empty()) {
    NoPort();
    showState();
    return;
  }
  TWaitCursor wait;
  try {
    m_oSession.Open();
    if (const std::optional<TReaderInfo> reader = m_oSession.QueryVersion())
      ShowFoundText(*reader);
    else
      SetStatus(std::string());
    state = m_oSession.ReadStateOrUnknown();
  } catch (...) {
    showState();
    UpdateTitle();
    throw;
  }
  showState();
}

int TfmMain::SendCodeKey(const TMifKey& AKey, int ABlock) {
  int state = -1;
  Guarded([&] {
    m_oSession.Open();
    state = m_oSession.ApplyCodeKey(AKey, ABlock, m_fVerifyWrite);
    SetStatus(rsKeyWritten);
  });
  return state;
}

void TfmMain::btnSetKeyClick() {
  if (!m_pCurrDoc->Opened()) return;
  if (NoPort()) return;
  TWaitCursor wait;
  WithUpdate(*m_pCurrDoc, [&] {
    TMifKey key{};
    int block = 0;
    GetRdKey(key, block);
    SetRdState(SendCodeKey(key, block));
  });
}

void TfmMain::btnCodeResetClick() {
  if (!m_pCurrDoc->Opened()) return;
  TWaitCursor wait;
  const TMifKey zeroKey{};
  WithUpdate(*m_pCurrDoc, [&] {
    const int state = m_oSession.Port().empty() ? -1 : SendCodeKey(zeroKey, 0);
    SetRdKey(zeroKey, 0);
    SetRdState(state);
  });
}
