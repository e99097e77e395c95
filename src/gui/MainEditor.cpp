// The main window's editor of the output configuration: the model list, the
// work mode, parity, the UID options and the code key, refreshed from the
// document on every change and written back into it by their handlers.

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QStandardItemModel>

#include "Main.h"
#include "MainLogic.h"
#include "uAppDoc.h"
#include "uErrors.h"
#include "uFormUtils.h"
#include "ui_Main.h"

QWidget* TfmMain::UidControl(const QWidget* AForm, const TUidOption& AOption) {
  QWidget* control = AForm->findChild<QWidget*>(QLatin1String(AOption.m_sComponent));
  if (auto* label = qobject_cast<QLabel*>(control)) control = label->buddy();
  PELLOX_ASSERT(control != nullptr);
  return control;
}

void TfmMain::InitRdModelList() {
  {
    TCounterRaise raise(m_nCtrlUpdate);
    ui->cbRdModel->clear();
    for (const TRdModelRow& model : RdModelTable()) ui->cbRdModel->addItem(Q(model.m_sName));
    ui->cbRdModel->setCurrentIndex(RdModelToIndex(m_pCurrDoc->RdModel()));
  }
}

void TfmMain::DocChange() {
  UpdateTitle();
  SetCtrlRdModel(m_pCurrDoc->RdModel());
  ShowRdState();
  ui->pcOutFormat->setVisible(m_pCurrDoc->ChangeFormat());
  UpdateCtrls();
  const bool old = IsOldVersion();
  for (const TUidOption& o : UidOptions)
    if (o.m_nLayout != ul_Any) UidControl(this, o)->setVisible(UidOptionShown(o, old));
  RunActionUpdates();
}

void TfmMain::UpdateCtrls() {
  TCounterRaise raise(m_nCtrlUpdate);
  ShowRdState();
  const TOutFormat f = GetOutFormat();
  const bool old = IsOldVersion();
  ui->cbWorkMode->setCurrentIndex(WorkModeToIndex(f.m_nMode));
  ui->chkNoParity->setChecked(f.m_fNoParity);
  ui->chkOutFormat->setChecked(m_pCurrDoc->ChangeFormat());
  ui->pcOutFormat->setVisible(m_pCurrDoc->ChangeFormat());
  for (const TUidOption& o : UidOptions) {
    QWidget* control = UidControl(this, o);
    if (auto* spin = qobject_cast<QSpinBox*>(control))
      spin->setValue(UidOptionValue(o, f));
    else
      qobject_cast<QCheckBox*>(control)->setChecked(UidOptionShown(o, old) && UidOptionValue(o, f) != 0);
  }
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  ui->edtBlockN->setValue(block);
  ui->edtKey->setText(Q(KeyToHex(key)));
}

void TfmMain::SetCtrlRdModel(TRdModel AModel) {
  if (AModel == m_nCtrlRdModel) return;
  {
    TCounterRaise raise(m_nCtrlUpdate);
    bool enabled = AModel != rd_Undef;
    QWidget* const modelCtrls[] = {
        ui->lbInCards,    ui->pcReader,     ui->cbWorkMode,     ui->chkNoParity,    ui->labRdStateCap, ui->labRdState,
        ui->grRdBeep,     ui->tracVolume,   ui->grRdExtCon,     ui->chkRdExtCon,    ui->rgExtConOpt,   ui->chkWG,
        ui->chkOutFormat, ui->pcOutFormat,  ui->chk1kTeil,      ui->chk1kCS,        ui->lab1kOffs,     ui->edt1kOffs,
        ui->chk1kDS,      ui->chkULTeil,    ui->chkULReverseLo, ui->chkULReverseHi, ui->chkULCS,       ui->labULOffs,
        ui->edtULOffs,    ui->btnReadState, ui->btnSetKey,      ui->chkULDS,        ui->btnRead,       ui->btnWrite,
    };
    for (QWidget* w : modelCtrls) w->setEnabled(enabled);
    if (m_nCtrlRdModel != rd_Undef && AModel == rd_Undef) {
      ui->lbInCards->clear();
      ui->cbWorkMode->setCurrentIndex(-1);
    }
    if (enabled) {
      ui->lbInCards->clear();
      ui->lbInCards->addItems({QStringLiteral("Mifare 1K"), QStringLiteral("Mifare Ultralight")});
      // A mode keeps its place in the list, which the language files name by
      // position; one that the model does not offer cannot be chosen.
      auto* modes = qobject_cast<QStandardItemModel*>(ui->cbWorkMode->model());
      for (int i = 0; i < modes->rowCount(); ++i)
        modes->item(i)->setEnabled(RdModelOffersWorkMode(AModel, IndexToWorkMode(i)));
      // The LED and beep settings are not supported by any reader yet.
      QWidget* const ledCtrls[] = {ui->grRdBeep, ui->tracVolume, ui->grRdExtCon, ui->chkRdExtCon, ui->rgExtConOpt};
      for (QWidget* w : ledCtrls) w->setEnabled(false);
    }
    ui->cbRdModel->setCurrentIndex(RdModelToIndex(AModel));
  }
  m_nCtrlRdModel = AModel;
}

TOutFormat TfmMain::GetOutFormat() const { return ::GetOutFormat(*m_pCurrDoc); }

void TfmMain::SetOutFormat(const TOutFormat& AFormat) { ::SetOutFormat(*m_pCurrDoc, AFormat); }

void TfmMain::GetRdKey(TMifKey& VKey, int& VBlock) const { ::GetRdKey(*m_pCurrDoc, VKey, VBlock); }

void TfmMain::SetRdKey(const TMifKey& AKey, int ABlock) { ::SetRdKey(*m_pCurrDoc, AKey, ABlock); }

bool TfmMain::IsOldVersion() const { return ::IsOldVersion(*m_pCurrDoc); }

int TfmMain::GetRdState() const { return ::GetRdState(*m_pCurrDoc); }

void TfmMain::SetRdState(int AState) { ::SetRdState(*m_pCurrDoc, AState); }

void TfmMain::ShowRdState() { ui->labRdState->setText(Q(RdStateText(GetRdState()))); }

void TfmMain::SetOldVersion(TRdModel AReaderModel, bool AOldFirmware) {
  if (::SetOldVersion(*m_pCurrDoc, AReaderModel, AOldFirmware)) DocChange();
}

// SetOutFormat compares first: an option that already has the value changes nothing.
void TfmMain::SetUidOption(const TUidOption& AOption, int AValue) {
  SetOutFormat(WithUidOption(AOption, GetOutFormat(), AValue));
}

void TfmMain::cbRdModelChange() { m_pCurrDoc->SetRdModel(IndexToRdModel(ui->cbRdModel->currentIndex())); }

void TfmMain::cbWorkModeChange() {
  TOutFormat f = GetOutFormat();
  f.m_nMode = IndexToWorkMode(ui->cbWorkMode->currentIndex());
  SetOutFormat(f);
}

void TfmMain::chkNoParityClick() {
  TOutFormat f = GetOutFormat();
  f.m_fNoParity = ui->chkNoParity->isChecked();
  SetOutFormat(f);
}

void TfmMain::chkOutFormatClick() { m_pCurrDoc->SetChangeFormat(ui->chkOutFormat->isChecked()); }

void TfmMain::edtKeyChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  if (DottedHexToKey(ui->edtKey->text().toStdString(), key)) SetRdKey(key, block);
}

void TfmMain::edtBlockNChange() {
  TMifKey key{};
  int block = 0;
  GetRdKey(key, block);
  SetRdKey(key, ui->edtBlockN->value());
}
