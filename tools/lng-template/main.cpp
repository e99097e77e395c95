// Writes the language template for the program's forms.

#include <QApplication>
#include <QTemporaryDir>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "DlgProgress.h"
#include "DlgRdKeys.h"
#include "Main.h"
#include "lngTemplate.h"
#include "uAppConfig.h"

int main(int argc, char** argv) {
  // The forms are never shown: no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();

  // The main window reads its settings while it is made; a scratch file keeps
  // the user's own settings out of it.
  QTemporaryDir settingsDir;
  g_oAppConfig = std::make_unique<TAppConfig>();
  g_oAppConfig->SetFileName(settingsDir.filePath("Pellox.xml").toStdString());
  // The main window first: it makes the language engine that the dialogs join.
  const std::vector<TLangFormFactory> forms = {
      [] { return std::make_unique<TfmMain>(); },     [] { return std::make_unique<TfmRdKeys>(); },
      [] { return std::make_unique<TfmProgress>(); }, [] { return std::make_unique<TfmAbout>(); },
      [] { return std::make_unique<TfmHelp>(); },
  };
  const int result = RunLngTemplate(args, forms);
  g_oAppConfig.reset();  // before the scratch folder goes
  return result;
}
