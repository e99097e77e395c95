#pragma once
// Writes the language template (a .lng file for a translator) for the program's
// forms: lng-template [--include MASK]... [--exclude MASK]... [--lang FILE] OUTPUT
//   --include  adds an include pattern to the default ones
//   --exclude  adds an exclude pattern
//   --lang     loads a language file first: its texts go into the template

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

// Makes one form of the program, ready to be translated.
using TLangFormFactory = std::function<std::unique_ptr<QWidget>()>;

// AArgs without the program name. Gives the exit code; errors go to stderr.
int RunLngTemplate(const QStringList& AArgs, const std::vector<TLangFormFactory>& AForms);
