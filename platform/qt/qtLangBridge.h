#pragma once
// The class-library view of a Qt form for the language engine.
//
// A form owns all of its components directly: every QWidget and QAction that
// carries an objectName and lies under the form, except objects inside another
// window (a dialog parented to the form is a form of its own; menus count as
// part of the form) and Qt's internal objects ("qt_" and "_q_" names).
// Components are found by objectName without letter case.
//
// Published properties by their class-library names, per kind of widget:
//   form window      Caption (window title), Hint (tool tip)
//   QAbstractButton  Caption (text), Hint           -- TButton, TCheckBox, TRadioButton, TSpeedButton
//   QLabel           Caption (text), Hint           -- TLabel
//   QGroupBox        Caption (title), Hint          -- TGroupBox; with radio buttons as direct
//                    children it is a TRadioGroup with Items.Strings(i) = the i-th radio button's
//                    text, and those radio buttons are its items, not components of the form
//   tab page         Caption (tab text), Hint (tab tool tip)  -- TTabSheet: a page of a QTabWidget
//   QTabWidget       Hint                           -- TPageControl
//   QAction          Caption (text), Hint (tool tip)          -- TAction
//   QMenu            Caption (title), Hint          -- TMenuItem
//   QLineEdit        Hint, Text, TextHint (placeholder)      -- TEdit
//   QComboBox        Hint, Items.Strings(i), Text (editable boxes only), TextHint -- TComboBox
//   QListWidget      Hint, Items.Strings(i)         -- TListBox
//   QPlainTextEdit   Hint, Lines.Strings(i), TextHint        -- TMemo
//   QTreeWidget      Hint, Columns<i>.Caption (header), Items(i) (node texts, depth first) -- TTreeView
//   QStatusBar       Hint, Panels<i>.Text (its labels in order)                -- TStatusBar
//   other widgets    Hint (class name: the C++ class), e.g. the string grid TMyGrid: its cells
//                    are data, not texts of the form, as in the class library
// Texts use CR LF line breaks in this view and LF in Qt.

class QWidget;
class TLangComponent;

// The view of the form; it belongs to the form and is destroyed with it, which
// removes it from the engine's list of forms.
TLangComponent* QtLangForm(QWidget* AForm);
