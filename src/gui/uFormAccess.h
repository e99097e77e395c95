#pragma once
// What screen readers speak for the forms' controls and how the keyboard
// reaches them. Names come from the forms' translated captions: Qt reads a
// label's buddy for simple controls only, so list views and tab widgets take
// their label's caption here, a combo box is named by its label on every
// platform (Qt's own interface names it by its value on Linux) and says its
// value as its text and as the selected item of its list, and the few
// controls without a caption take numbered texts. GUI thread only.

class QWidget;

// Installs the combo box's interface; Qt keeps the interface that a widget
// once had, so this comes before the first form's widgets (again: no harm).
void InstallFormAccess();
// Sets the names and descriptions of a form's controls in the interface
// language; call it after every translation of the form.
void NameFormControls(QWidget* AForm);
// The same for every open form, after a language switch.
void NameAllForms();
// A link label that Tab reaches selects its first link (Shift+Tab: its last),
// so that Enter follows it; Qt's label needs a second Tab for that.
void TabSelectsLinks(QWidget* AForm);
// Enter presses a focused push or tool button of a form that is no dialog, as
// Space does.
void EnterPressesButtons(QWidget* AForm);
