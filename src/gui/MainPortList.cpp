// The main window's ports: the port list and the Port menu, the search for a
// reader, and plug and find (a reader that comes is found by itself, the
// connection's own device going is said at once).

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include "Main.h"
#include "qtDialogs.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uFormUtils.h"
#include "uPortLibrary.h"
#include "uReaderSession.h"
#include "uUtils.h"
#include "ui_Main.h"

const std::string& TfmMain::CurrPort() const { return m_oSession.Port(); }

void TfmMain::UpdatePorts() {
  m_oPorts.clear();
  m_fInitPortMenu = false;
  m_aPortDescs.clear();
  m_oPorts = ReadPortList(g_oAppConfig->NetworkPorts());
  m_aPortDescs = DescribePorts(m_oPorts);
  m_fInitPortMenu = true;
}

void TfmMain::WMDevNotify() {
  if (!m_pDevWatch) return;
  const TDeviceWatch::TChanges changes = m_pDevWatch->Take();
  if (!changes.m_fChanged) return;
  m_fInitPortMenu = false;
  m_oPlugFind.Changed(changes.m_fCame);
  CheckReaderDevice(changes.m_fWent);
  m_pDevSettle->start();
}

// The devices have settled: plug and find (TPlugFind).
void TfmMain::tmrDevSettleTimer() {
  // The line of a pulled adapter may fail only after its node went.
  CheckReaderDevice(false);
  const TSettleStep step =
      m_oPlugFind.Settled({IsBusy(), m_pCurrDoc->Opened(), m_pCurrDoc->Port(), m_oSession.IsOpen()});
  if (step == ss_Wait) m_pDevSettle->start();
  if (step != ss_Search) return;
  Guarded([&] {
    UpdatePorts();
    SearchAll(false);
  });
  UpdateTitle();
}

// When the connection's own device goes (ConnectionDeviceGone), the window
// says so at once instead of leaving it to the next command to fail.
void TfmMain::CheckReaderDevice(bool ARemoval) {
  if (!m_oSession.IsOpen()) return;
  const std::string port = m_oSession.Port();
  const auto listedAgain = [&]() -> std::optional<bool> {
    try {
      UpdatePorts();
      return FindPortIndex(m_aPortDescs, port) >= 0;
    } catch (const Exception&) {
      return std::nullopt;  // no list now: the line decides, at the latest when the devices have settled
    }
  };
  if (!ConnectionDeviceGone(m_oSession.LineFailed(), ARemoval, FindPortIndex(m_aPortDescs, port) >= 0, listedAgain))
    return;
  m_oSession.Close();
  m_oSession.SetPort(PortAfterDeviceGone(m_pCurrDoc->Port(), port));
  SetStatus([port] { return FormatStr(LoadResString(rsReaderPortGone), port); });
  UpdateTitle();
}

// What the window does of its own accord (the search after a plug, a
// document handed over by a second copy) waits while a dialog or a menu is
// open or a reader operation runs (its wait cursor is up), which a nested
// event loop may let a timer or a request cut into.
bool TfmMain::IsBusy() const {
  return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr ||
         QApplication::overrideCursor() != nullptr;
}

void TfmMain::miPortClick() {
  if (!m_fInitPortMenu) UpdatePorts();
  QList<QAction*> items = ui->miPort->actions();
  qsizetype first = items.indexOf(ui->miPortList) + 1;
  qsizetype last = first;
  while (last < items.size() && !items[last]->isSeparator()) ++last;
  for (qsizetype i = last - 1; i >= first; --i) delete items[i];

  QAction* before = first < items.size() && last < items.size() ? items[last] : nullptr;
  std::vector<QAction*> portItems;
  // Each item carries its port: the list may be rebuilt while the menu is open
  // (the connection's device went), and an index would then name another port.
  for (size_t i = 0; i < m_aPortDescs.size(); ++i)
    portItems.push_back(AddRadioItem(ui->miPort, m_pPortGroup, before, PortCaption(m_aPortDescs[i]),
                                     static_cast<int>(i),
                                     [this, port = StablePortName(m_aPortDescs[i])] { miPortItemClick(port); }));

  std::string autoText;
  const std::string& port = m_pCurrDoc->Port();
  if (port.empty()) {
    ui->miPortNone->setChecked(true);
  } else if (port == DOC_PORT_AUTO) {
    ui->miPortAuto->setChecked(true);
    autoText = m_oSession.Port();
  } else {
    if (const int index = FindPortIndex(m_aPortDescs, port); index >= 0) portItems[index]->setChecked(true);
  }
  ui->miPortAuto->setText(DataCaption(FormatStr(LoadResString(rsAutoPort), autoText)));
  ui->miPortForgetNetwork->setEnabled(!g_oAppConfig->NetworkPorts().empty());
}

void TfmMain::miPortNoneClick() {
  WithUpdate(*m_pCurrDoc, [&] {
    m_oSession.Close();
    m_oSession.SetPort(std::string());
    m_pCurrDoc->SetPort(std::string());
  });
  UpdateTitle();
}

void TfmMain::miPortAutoClick() {
  if (!m_pCurrDoc->Opened()) return;
  SetStatus(std::string());
  WithUpdate(*m_pCurrDoc, [&] {
    m_oSession.Close();
    m_oSession.SetPort(std::string());
    m_pCurrDoc->SetPort(DOC_PORT_AUTO);
    SearchAll(true);
  });
  UpdateTitle();
}

// A USB adapter is kept by its stable name, which finds it on any socket.
void TfmMain::miPortItemClick(const std::string& APort) {
  if (!m_pCurrDoc->Opened()) return;
  m_oSession.SetPort(APort);
  m_pCurrDoc->SetPort(APort);
  m_oSession.Close();
  DoRead(true);
}

// Asks for a network port until the name is one or the user cancels; the
// settings keep it, and an open document takes it as its port.
void TfmMain::miPortNetworkClick() {
  std::string name;
  for (;;) {
    bool ok = false;
    name = QInputDialog::getText(this, Q(LoadResString(rsNetworkPortTitle)), Q(LoadResString(rsNetworkPortPrompt)),
                                 QLineEdit::Normal, Q(name), &ok)
               .trimmed()
               .toStdString();
    if (!ok) return;
    if (IsNetworkPortName(name)) break;
    MessageDlg(this, FormatStr(LoadResString(rsNetworkPortInvalid), name), mtError, mbOK);
  }
  std::vector<std::string> kept = g_oAppConfig->NetworkPorts();
  if (std::find(kept.begin(), kept.end(), name) == kept.end()) {
    kept.push_back(name);
    g_oAppConfig->SetNetworkPorts(kept);
  }
  UpdatePorts();
  if (const int index = FindPortIndex(m_aPortDescs, name); index >= 0)
    miPortItemClick(StablePortName(m_aPortDescs[index]));
}

// A kept port that is wrong or gone would stay in the menu and be tried at
// every search. The document keeps its port, which is its own.
void TfmMain::miPortForgetNetworkClick() {
  g_oAppConfig->SetNetworkPorts({});
  UpdatePorts();
}

void TfmMain::SearchAll(bool AAsked) {
  RunSearch([&] { return m_oSession.Search(m_oPorts, SearchRefusals(AAsked)); });
}

// A port that the user may not open is worth the permission hint when the
// user asked for the search or when it may well hold a reader; any other
// such port (a PC's own serial port) counts as one without a reader.
TPortFilter TfmMain::SearchRefusals(bool AAsked) {
  if (AAsked) return nullptr;
  return [](const std::string& APort) { return MayHoldReader(APort); };
}

// The status line says that a search runs, as one of network ports may take
// seconds, and how every search ended, a failed one too.
void TfmMain::RunSearch(const std::function<std::optional<TFoundReader>()>& ASearch) {
  SetStatus(rsSearching);
  TWaitCursor wait;
  try {
    if (const std::optional<TFoundReader> found = ASearch())
      UseFoundReader(*found);
    else
      SetStatus([this] { return m_oSession.NoReaderText(LoadResString(rsNoReaderFound)); });
  } catch (const Exception& e) {
    SetStatus(e.what());
    throw;
  }
}

void TfmMain::PortAfterOpen() {
  const std::string previous = m_oSession.Port();
  m_oSession.SetPort(std::string());
  const std::string port = m_pCurrDoc->Port();
  if (port.empty()) return;
  if (port != DOC_PORT_AUTO) {
    // A port that does not open now is reported by the next reader command.
    // A network port may take seconds to connect.
    TWaitCursor wait;
    m_oSession.SetPort(port);
    m_oSession.Reopen();
    return;
  }
  RunSearch([&] { return m_oSession.SearchPreferring(previous, m_oPorts, SearchRefusals(false)); });
}

// The rest of a successful search: the port, the model of the reader, the
// status text and the connection.
void TfmMain::UseFoundReader(const TFoundReader& AFound) {
  m_oSession.SetPort(AFound.m_sPort);
  SetFoundRdModel(AFound.m_oReader.m_nModel, AFound.m_oReader.m_fOldFirmware);
  ShowFoundText(AFound.m_oReader);
  m_oSession.Reopen();
}

void TfmMain::SetFoundRdModel(TRdModel AModel, bool AOldFirmware) {
  WithUpdate(*m_pCurrDoc, [&] {
    m_pCurrDoc->SetRdModel(AModel);
    SetOldVersion(AModel, AOldFirmware);
  });
}
