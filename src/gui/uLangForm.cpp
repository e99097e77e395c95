#include "uLangForm.h"

#include <QWidget>

#include "qtLangBridge.h"
#include "uErrors.h"
#include "uFormAccess.h"
#include "uIniLanguage.h"

void AddLangForm(QWidget* AForm, const std::vector<std::string>& AExcludes) {
  if (!g_oLanguage) {
    NameFormControls(AForm);
    return;
  }
  TLangComponent* view = QtLangForm(AForm);
  g_oLanguage->TranslateComponents().Add(view);
  std::vector<std::string> excludes = g_oLanguage->ComponentExcludes();
  excludes.insert(excludes.end(), AExcludes.begin(), AExcludes.end());
  g_oLanguage->SetComponentExcludes(excludes);
  // A line that does not apply (a bad index) ends the translation there; the
  // dialog keeps the texts translated so far, as a form of a failed load does.
  try {
    if (g_oLanguage->Loaded()) g_oLanguage->Translate(view);
  } catch (const Exception&) {}
  NameFormControls(AForm);
}

void RemoveLangForm(QWidget* AForm) {
  if (!g_oLanguage) return;
  g_oLanguage->TranslateComponents().Remove(QtLangForm(AForm));
  g_oLanguage->ClearExcludesForComponent(AForm->metaObject()->className());
}
