// Writes the language template for the program's forms.

#include <QApplication>

#include "lngTemplate.h"
#include "sampleForm.h"

int main(int argc, char** argv) {
  // The forms are never shown: no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QStringList args = QApplication::arguments();
  args.removeFirst();
  return RunLngTemplate(args, {[] { return std::make_unique<TfmSample>(); }});
}
