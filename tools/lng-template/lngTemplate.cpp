#include "lngTemplate.h"

#include <QWidget>

#include <cstdio>

#include "qtLangBridge.h"
#include "uErrors.h"
#include "uIniLanguage.h"

namespace {

int Usage() {
  std::fputs("usage: lng-template [--include MASK]... [--exclude MASK]... [--lang FILE] OUTPUT\n", stderr);
  return 2;
}

}  // namespace

int RunLngTemplate(const QStringList& AArgs, const std::vector<TLangFormFactory>& AForms) {
  TIniLanguage lang;
  std::vector<std::string> includes = lang.ComponentIncludes();
  std::vector<std::string> excludes;
  std::string langFile, output;
  for (int i = 0; i < AArgs.size(); ++i) {
    const QString& a = AArgs[i];
    bool hasValue = i + 1 < AArgs.size();
    if (a == QLatin1String("--include") && hasValue)
      includes.push_back(AArgs[++i].toStdString());
    else if (a == QLatin1String("--exclude") && hasValue)
      excludes.push_back(AArgs[++i].toStdString());
    else if (a == QLatin1String("--lang") && hasValue)
      langFile = AArgs[++i].toStdString();
    else if (!a.startsWith(QLatin1String("--")) && output.empty())
      output = a.toStdString();
    else
      return Usage();
  }
  if (output.empty()) return Usage();
  std::vector<std::unique_ptr<QWidget>> forms;
  for (const TLangFormFactory& make : AForms) {
    forms.push_back(make());
    lang.TranslateComponents().Add(QtLangForm(forms.back().get()));
  }
  // The texts that the forms build themselves, which they exclude from the
  // program's engine, stay out of the template too.
  if (g_oLanguage)
    excludes.insert(excludes.end(), g_oLanguage->ComponentExcludes().begin(), g_oLanguage->ComponentExcludes().end());
  lang.SetComponentIncludes(includes);
  lang.SetComponentExcludes(excludes);
  try {
    if (!langFile.empty()) {
      lang.SetFileName(langFile);
      lang.SetLoaded(true);
    }
    lang.SaveAs(output);
  } catch (const Exception& e) {
    std::fprintf(stderr, "lng-template: %s\n", e.what());
    return 1;
  }
  return 0;
}
