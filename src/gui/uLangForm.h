#pragma once
// A dialog's part in the interface language: registered with the program's
// language engine (g_oLanguage) while it exists, so that a language switch
// reaches it too, with exclusion patterns for texts that the dialog builds
// itself. Without an engine both calls do nothing.

#include <string>
#include <vector>

class QWidget;

// Adds the form to the engine's forms and its exclusion patterns to the
// engine's, then translates the form when a language is loaded and names its
// controls for screen readers.
void AddLangForm(QWidget* AForm, const std::vector<std::string>& AExcludes = {});
// Removes the form and every exclusion pattern of its class.
void RemoveLangForm(QWidget* AForm);
