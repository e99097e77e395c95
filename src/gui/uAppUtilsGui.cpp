// The routines of uAppUtils that need the GUI.

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QUrl>

#include <filesystem>
#include <memory>

#include "DlgHelp.h"
#include "HtmlHelp.h"
#include "qtDialogs.h"
#include "uAppUtilsGui.h"
#include "uErrors.h"
#include "uUtils.h"

namespace {

bool IsWebLink(const std::string& AUrl) {
  const QString scheme = QUrl(QString::fromStdString(AUrl)).scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto");
}

// The help window of AParent, if it has one already.
TfmHelp* FindHelpForm(QWidget* AParent) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = qobject_cast<TfmHelp*>(w); form && form->parentWidget() == AParent) return form;
  return nullptr;
}

}  // namespace

std::string ProgramDataPath(const std::string& AName) {
  const std::filesystem::path dir(QCoreApplication::applicationDirPath().toStdString());
  std::error_code ec;
  const std::filesystem::path beside = dir / AName, shared = dir / PELLOX_DATA_FROM_PROGRAM / AName;
  if (!std::filesystem::exists(beside, ec) && std::filesystem::exists(shared, ec)) return shared.lexically_normal();
  return beside;
}

std::string HelpFileName() {
  std::filesystem::path exe(QCoreApplication::applicationFilePath().toStdString());
  return ProgramDataPath(exe.filename().replace_extension(".chm"));
}

bool ShowHelpFile(QWidget* AParent, const std::string& ATopic) {
  if (!HtmlHelpAvailable()) return false;
  auto file = std::make_shared<THelpObjects>();
  if (!ReadHelpFile(HelpFileName(), *file)) return false;
  TfmHelp* form = FindHelpForm(AParent);
  std::unique_ptr<TfmHelp> created;
  if (!form) {
    created = std::make_unique<TfmHelp>(AParent);
    form = created.get();
  }
  if (!form->Open(std::move(file), ATopic)) return false;
  if (created) {
    // A window without parent would outlive the program's windows otherwise.
    if (!AParent) form->setAttribute(Qt::WA_DeleteOnClose);
    created.release();
  }
  form->ShowHelpForm();
  return form->isVisible();
}

void OpenWebLink(QWidget* AParent, const std::string& AUrl) {
  if (!IsWebLink(AUrl)) return;
  try {
    ShellOpen(AUrl, std::string(), 0);
  } catch (const Exception& e) {
    MessageDlg(AParent, e.what(), mtError, mbOK);
  }
}

QIcon MainIcon() {
  QIcon icon;
  const QDir dir(QStringLiteral(":/_MainIcon"));
  for (const QString& name : dir.entryList(QDir::Files)) icon.addFile(dir.filePath(name));
  return icon;
}
