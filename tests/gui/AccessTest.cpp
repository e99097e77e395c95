// Every form as a screen reader and a keyboard user meet it, in each shipped
// language: each control that can be reached has a name in the interface
// language, Tab goes through the controls in the visual order, the keys grid
// is used without a mouse, and the focus that a closed dialog hands back is
// never on a hidden control.

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>

#include "DlgAbout.h"
#include "DlgHelp.h"
#include "DlgProgress.h"
#include "DlgRdKeys.h"
#include "GuiFixture.h"
#include "qtDialogs.h"
#include "uMyGrid.h"
#include "uUtils.h"

namespace {

enum TForm { fmMainForm, fmKeys, fmAboutBox, fmHelpWindow, fmProgressWindow, fmMessageBox };

// The shipped files as the program finds them: in "Languages" beside it,
// named after it. This test program has a folder of its own.
std::string LangDir() { return QCoreApplication::applicationDirPath().toStdString() + "/Languages"; }

void CopyShippedLanguages() {
  std::filesystem::create_directories(LangDir());
  const std::string title = ExtractFileTitle(QCoreApplication::applicationFilePath().toStdString());
  for (const char* name : {"English", "Russian"})
    std::filesystem::copy_file(std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-" + name + ".lng",
                               LangDir() + "/" + title + "-" + name + ".lng",
                               std::filesystem::copy_options::overwrite_existing);
}

bool IsControlRole(QAccessible::Role ARole) {
  switch (ARole) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Table:
    case QAccessible::Cell:
    case QAccessible::ColumnHeader:
    case QAccessible::RowHeader:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::PageTabList:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::Link:
    case QAccessible::ProgressBar:
    case QAccessible::Grouping: return true;
    default: return false;
  }
}

struct TControl {
  QAccessible::Role m_eRole;
  QString m_sName;
  QString m_sValue;
};

// "TfmMain/pnlClient/cbRdModel" or, for parts without an object, "<parent>/3".
QString PathOf(QAccessibleInterface* AIface, const QString& AParentPath, int AIndex) {
  QObject* o = AIface->object();
  if (o && !o->objectName().isEmpty()) return AParentPath + "/" + o->objectName();
  return AParentPath + "/" + QString::number(AIndex);
}

// The controls that a screen reader reaches from AIface, by path. A hidden
// control and what it holds are out of reach; a disabled one is still read.
// A group without a caption only counts when it is named by a text of ours.
void Walk(QAccessibleInterface* AIface, const QString& APath, std::map<QString, TControl>& VControls) {
  if (!AIface || AIface->state().invisible) return;
  const QAccessible::Role role = AIface->role();
  const bool control = (IsControlRole(role) && role != QAccessible::Grouping) || AIface->state().focusable ||
                       (role == QAccessible::Grouping && AIface->object() &&
                        !AIface->object()->objectName().isEmpty() && !AIface->text(QAccessible::Name).isEmpty());
  if (control) VControls[APath] = {role, AIface->text(QAccessible::Name), AIface->text(QAccessible::Value)};
  for (int i = 0; i < AIface->childCount(); ++i) Walk(AIface->child(i), PathOf(AIface->child(i), APath, i), VControls);
}

// A form with every page of its tab widgets shown once, and the items of its menus.
std::map<QString, TControl> ReachableControls(QWidget* AForm) {
  std::map<QString, TControl> controls;
  const QList<QTabWidget*> tabs = AForm->findChildren<QTabWidget*>();
  int pages = 1;
  for (QTabWidget* t : tabs) pages = std::max(pages, t->count());
  for (int page = 0; page < pages; ++page) {
    for (QTabWidget* t : tabs) t->setCurrentIndex(std::min(page, t->count() - 1));
    Walk(QAccessible::queryAccessibleInterface(AForm), AForm->objectName(), controls);
  }
  for (QTabWidget* t : tabs) t->setCurrentIndex(0);
  for (QMenu* menu : AForm->findChildren<QMenu*>()) {
    emit menu->aboutToShow();  // the menus that the window fills when they open
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(menu);
    // A closed menu's items read as hidden: the item's action says whether it shows.
    for (int i = 0; i < iface->childCount(); ++i) {
      QAccessibleInterface* item = iface->child(i);
      auto* action = qobject_cast<QAction*>(item->object());
      if (!action || !action->isVisible() || action->isSeparator()) continue;
      controls[menu->objectName() + "/" + QString::number(i)] = {item->role(), item->text(QAccessible::Name),
                                                                 item->text(QAccessible::Value)};
    }
  }
  return controls;
}

// The component that holds the focus: the tab widget for its tab bar, the
// grid for its cell editor.
QString FocusName() {
  for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) return w->objectName();
  return QStringLiteral("<none>");
}

}  // namespace

class TAccessTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TGuiFixture> f;
  std::unique_ptr<QWidget> m_pForm;

  void SelectLanguage(const QString& ATitle) {
    f->OpenMenu("miLanguage");
    QAction* item = f->MenuItem("miLanguage", ATitle.toStdString());
    QVERIFY2(item, qPrintable(ATitle));
    item->trigger();
  }

  // The form shown over the window; a message box runs AWork while it is open.
  QWidget* ShowForm(TForm AForm) {
    QWidget* win = &f->Win();
    switch (AForm) {
      case fmMainForm:
        f->Click("chkOutFormat");  // the format pages show
        return win;
      case fmKeys: {
        auto* keys = new TfmRdKeys(win);
        keys->SetDoc(&f->Win().CurrDoc());
        m_pForm.reset(keys);
        break;
      }
      case fmAboutBox: m_pForm = std::make_unique<TfmAbout>(win); break;
      case fmHelpWindow: m_pForm = std::make_unique<TfmHelp>(win); break;
      case fmProgressWindow: m_pForm = std::make_unique<TfmProgress>(win); break;
      case fmMessageBox: return nullptr;
    }
    m_pForm->show();
    return m_pForm.get();
  }

  // Runs ACheck on a real message box over the window, then closes it with Escape.
  void WithMessageBox(const std::function<void(QWidget*)>& ACheck) {
    ClearDialogScript();
    bool checked = false;
    QTimer::singleShot(0, this, [&] {
      QWidget* box = QApplication::activeModalWidget();
      QVERIFY(box);
      QTRY_COMPARE(QApplication::activeWindow(), box);
      ACheck(box);
      checked = true;
      QTest::keyClick(box, Qt::Key_Escape);
    });
    MessageDlg(&f->Win(), "Save changes?", mtConfirmation, mbYes | mbNo | mbCancel, mbYes);
    SetDialogScript({});
    QVERIFY(checked);
  }

  void Walked(QWidget* AForm, const QString& ATag) {
    const std::map<QString, TControl> controls = ReachableControls(AForm);
    for (const auto& [path, control] : controls)
      QVERIFY2(!control.m_sName.trimmed().isEmpty(),
               qPrintable(QStringLiteral("%1 (role 0x%2) has no name").arg(path).arg(int(control.m_eRole), 0, 16)));
    // A combo box's value says what is chosen, not what it is for.
    for (const auto& [path, control] : controls)
      if (control.m_eRole == QAccessible::ComboBox)
        QVERIFY2(control.m_sName != control.m_sValue, qPrintable(path + " is named by its value " + control.m_sValue));
    const auto items = std::count_if(controls.begin(), controls.end(), [](const auto& AEntry) {
      return QList<QAccessible::Role>{QAccessible::ListItem,  QAccessible::Cell,     QAccessible::ColumnHeader,
                                      QAccessible::RowHeader, QAccessible::TreeItem, QAccessible::PageTab,
                                      QAccessible::MenuItem}
          .contains(AEntry.second.m_eRole);
    });
    qInfo("%s: %d named, %d of them items of lists, tables, tab bars and menus", qPrintable(ATag), int(controls.size()),
          int(items));
    QVERIFY(controls.size() > 1);
  }

  // Tab from the last control: the controls in AOrder, then the first again;
  // Shift+Tab goes back to the last. The focus comes by Tab, as a link label
  // and a text browser take it by Tab only.
  void TabsInOrder(QWidget* AForm, const QStringList& AAllOrder) {
    // A control that the build leaves hidden (a link without an address) takes no focus.
    QStringList AOrder;
    for (const QString& name : AAllOrder)
      if (QWidget* w = AForm->findChild<QWidget*>(name); !w || w->isVisibleTo(AForm)) AOrder << name;
    QWidget* last = AForm->findChild<QWidget*>(AOrder.last());
    QVERIFY(last);
    last->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(FocusName(), AOrder.last());
    // The keys grid takes Tab for its cells; Ctrl+Tab leaves it.
    auto tab = [](Qt::Key AKey) {
      const bool grid = qobject_cast<TMyGrid*>(QApplication::focusWidget()) ||
                        qobject_cast<TMyGrid*>(QApplication::focusWidget()->parentWidget()->parentWidget());
      QTest::keyClick(QApplication::focusWidget(), AKey, grid ? Qt::ControlModifier : Qt::NoModifier);
    };
    QStringList seen;
    for (int i = 0; i <= AOrder.size(); ++i) {
      tab(Qt::Key_Tab);
      seen << FocusName();
    }
    QCOMPARE(seen, AOrder + QStringList{AOrder.first()});
    tab(Qt::Key_Backtab);
    QCOMPARE(FocusName(), AOrder.last());
  }

private slots:
  void initTestCase() { CopyShippedLanguages(); }
  void cleanupTestCase() { std::filesystem::remove_all(LangDir()); }
  void init() {
    f = std::make_unique<TGuiFixture>();
    f->NewWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f->Win()));
  }
  void cleanup() {
    m_pForm.reset();
    f.reset();
  }

  void everyReachableControlHasAName_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("language");
    const std::pair<const char*, TForm> forms[] = {{"main window", fmMainForm},    {"reader keys", fmKeys},
                                                   {"About", fmAboutBox},          {"help", fmHelpWindow},
                                                   {"progress", fmProgressWindow}, {"message box", fmMessageBox}};
    for (const auto& [tag, form] : forms)
      for (const char* language : {"English", "Русский"})
        QTest::addRow("%s, %s", tag, language) << int(form) << QString::fromUtf8(language);
  }
  void everyReachableControlHasAName() {
    QFETCH(int, form);
    QFETCH(QString, language);
    SelectLanguage(language);
    const QString tag = QString::fromUtf8(QTest::currentDataTag());
    if (form == fmMessageBox)
      WithMessageBox([&](QWidget* ABox) { Walked(ABox, tag); });
    else
      Walked(ShowForm(TForm(form)), tag);
  }

  // The names come from the translated captions, or from numbered texts where no caption serves.
  void namesFollowTheLanguage_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("russian");
    QTest::newRow("combo box by its label") << int(fmMainForm) << "cbRdModel"
                                            << "Model name:"
                                            << "Модель:";
    QTest::newRow("list by its label") << int(fmMainForm) << "lbInCards"
                                       << "Supported cards:"
                                       << "Поддерживаемые карты:";
    QTest::newRow("tab pages by a text") << int(fmMainForm) << "pcOutFormat"
                                         << "Output format"
                                         << "Формат вывода";
    QTest::newRow("keys grid") << int(fmKeys) << "StringGrid1"
                               << "Keys A and B of sectors 1 to 16"
                               << "Ключи A и B секторов с 1 по 16";
    QTest::newRow("search field by its placeholder") << int(fmHelpWindow) << "edtSearch"
                                                     << "Search the guide"
                                                     << "Поиск по справке";
    QTest::newRow("download bar") << int(fmProgressWindow) << "pbProgress"
                                  << "Download progress"
                                  << "Ход загрузки";
    QTest::newRow("maker's memo") << int(fmAboutBox) << "mmCopyRight"
                                  << "About the maker"
                                  << "О производителе";
  }
  void namesFollowTheLanguage() {
    QFETCH(int, form);
    QFETCH(QString, control);
    QFETCH(QString, english);
    QFETCH(QString, russian);
    // The form exists before the switches: both reach it.
    QWidget* w = ShowForm(TForm(form))->findChild<QWidget*>(control);
    QVERIFY(w);
    auto name = [&] { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    QCOMPARE(name(), english);
    SelectLanguage(QStringLiteral("Русский"));
    QCOMPARE(name(), russian);
    SelectLanguage(QStringLiteral("English"));
    QCOMPARE(name(), english);
  }

  void descriptionsWhereTheLabelIsUnclear() {
    SelectLanguage(QStringLiteral("Русский"));
    auto description = [&](const char* AName) {
      return QAccessible::queryAccessibleInterface(f->Find<QWidget>(AName))->text(QAccessible::Description);
    };
    QCOMPARE(description("btnCodeReset"), QStringLiteral("Считыватель снова читает UID карты"));
    QCOMPARE(description("chkNoParity"), QStringLiteral("Не добавлять биты чётности (W26-> W24, W34-> W32, ...)"));
    // The combo box's value stays its value.
    QCOMPARE(QAccessible::queryAccessibleInterface(f->Find<QComboBox>("cbRdModel"))->text(QAccessible::Value),
             f->Find<QComboBox>("cbRdModel")->currentText());
  }

  void tabFollowsTheVisualOrder_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("main window")
        << int(fmMainForm)
        << QStringList{"cbRdModel",          "pcReader",   "edtKey",      "btnCodeReset", "edtBlockN",    "btnSetKey",
                       "btnReadState",       "cbWorkMode", "chkNoParity", "chkWG",        "chkOutFormat", "pcOutFormat",
                       "chkUid4ChangeOrder", "chk1kCS",    "edt1kOffs",   "chk1kDS",      "btnRead",      "btnWrite"};
    QTest::newRow("main window, UID 7 page")
        << int(fmMainForm)
        << QStringList{"cbRdModel",    "pcReader",     "edtKey",     "btnCodeReset",   "edtBlockN",
                       "btnSetKey",    "btnReadState", "cbWorkMode", "chkNoParity",    "chkWG",
                       "chkOutFormat", "pcOutFormat",  "chkULTeil",  "chkULReverseLo", "chkULReverseHi",
                       "chkULCS",      "edtULOffs",    "chkULDS",    "btnRead",        "btnWrite"};
    QTest::newRow("reader keys") << int(fmKeys) << QStringList{"StringGrid1", "btnDefault", "btnOK", "btnCancel"};
    QTest::newRow("About") << int(fmAboutBox) << QStringList{"labSite", "labEMail", "btnOk"};
    QTest::newRow("help") << int(fmHelpWindow) << QStringList{"btnHome", "edtSearch", "tvContents", "hbPage"};
    QTest::newRow("progress") << int(fmProgressWindow) << QStringList{"btnCancel"};
  }
  void tabFollowsTheVisualOrder() {
    QFETCH(int, form);
    QFETCH(QStringList, order);
    QWidget* w = ShowForm(TForm(form));
    if (order.contains(QStringLiteral("chkULTeil"))) f->Find<QTabWidget>("pcOutFormat")->setCurrentIndex(1);
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w);
    TabsInOrder(w, order);
  }

  // Alt and a letter opens one menu of the bar, a letter one item of a menu.
  void menuMnemonicsAreUnique_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "English";
    QTest::newRow("Russian") << "Русский";
  }
  void menuMnemonicsAreUnique() {
    QFETCH(QString, language);
    SelectLanguage(language);
    auto check = [](const QString& AWhere, const QList<QAction*>& AItems) {
      std::map<QChar, QString> keys;
      for (QAction* a : AItems) {
        if (!a->isVisible() || a->isSeparator()) continue;
        const QString text = a->text().replace(QLatin1String("&&"), QString());
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size()) continue;
        const auto [it, added] = keys.emplace(text[at + 1].toLower(), a->text());
        QVERIFY2(added, qPrintable(AWhere + ": " + it->second + " and " + a->text()));
      }
    };
    check(QStringLiteral("menu bar"), f->Win().menuBar()->actions());
    for (QMenu* menu : f->Win().findChildren<QMenu*>()) {
      emit menu->aboutToShow();
      check(menu->objectName(), menu->actions());
    }
    QTest::keyClick(&f->Win(), Qt::Key_H, Qt::AltModifier);
    if (language == QLatin1String("English")) QTRY_COMPARE(QApplication::activePopupWidget(), f->Find<QMenu>("miHelp"));
  }

  // A link that Tab or Shift+Tab reaches is followed with Enter.
  void linksAreFollowedFromTheKeyboard_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("Tab from OK") << int(Qt::Key_Tab) << "labSite";
    QTest::newRow("Shift+Tab from OK") << int(Qt::Key_Backtab) << "labEMail";
  }
  void linksAreFollowedFromTheKeyboard() {
    QFETCH(int, key);
    QFETCH(QString, label);
    QWidget* about = ShowForm(fmAboutBox);
    QTRY_COMPARE(QApplication::activeWindow(), about);
    auto* link = about->findChild<QLabel*>(label);
    QVERIFY(link);
    if (!link->isVisibleTo(about)) QSKIP("this build has no address for the link");
    disconnect(link, &QLabel::linkActivated, nullptr, nullptr);  // no browser starts
    QSignalSpy followed(link, &QLabel::linkActivated);
    about->findChild<QWidget*>("btnOk")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(FocusName(), QStringLiteral("btnOk"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(FocusName(), label);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(followed.size(), 1);
    QVERIFY(about->isVisible());
  }

  void messageBoxButtonsInOrder() {
    WithMessageBox([&](QWidget* ABox) {
      QStringList seen;
      for (int i = 0; i < 4; ++i) {
        auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
        seen << (button ? button->text() : FocusName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      }
      QCOMPARE(seen, (QStringList{"&Yes", "&No", "Cancel", "&Yes"}));
      QCOMPARE(ABox->findChildren<QPushButton*>().size(), 3);
    });
  }

  // Enter presses a focused button of the window as Space does.
  void enterAndSpacePressButtons() {
    for (const char* name : {"btnCodeReset", "btnSetKey", "btnReadState", "btnRead", "btnWrite"}) {
      auto* button = f->Find<QPushButton>(name);
      QVERIFY2(button->isEnabled(), name);
      button->setFocus(Qt::TabFocusReason);
      QSignalSpy clicks(button, &QPushButton::clicked);
      QTest::keyClick(button, Qt::Key_Return);
      QTest::keyClick(button, Qt::Key_Space);
      QVERIFY2(clicks.size() == 2, name);
    }
  }

  // Typed, confirmed and left without a mouse: Enter keeps a key, Tab and the
  // arrows move between cells, Ctrl+Tab leaves the grid from any cell (also a
  // half-typed one), Tab leaves it past the last cell and Shift+Tab before the
  // first; Escape undoes the cell first and closes the dialog second.
  void keysGridWithoutAMouse() {
    auto* keys = static_cast<TfmRdKeys*>(ShowForm(fmKeys));
    QVERIFY(QTest::qWaitForWindowActive(keys));
    auto* grid = keys->findChild<TMyGrid*>("StringGrid1");
    auto editor = [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); };
    auto cell = [&] { return std::pair(grid->currentRow(), grid->currentColumn()); };
    auto press = [](int AKey, Qt::KeyboardModifiers AModifiers = Qt::NoModifier) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key(AKey), AModifiers);
    };
    QTRY_VERIFY(editor());
    QTest::keyClicks(editor(), "0102030405a6");
    press(Qt::Key_Return);
    QTRY_COMPARE(grid->Cells(1, 1), std::string("01.02.03.04.05.A6"));
    for (const auto& [key, row] : {std::pair(Qt::Key_Down, 1), std::pair(Qt::Key_Up, 0), std::pair(Qt::Key_Down, 1)}) {
      press(key);
      QCOMPARE(cell(), std::pair(row, 0));
      QTRY_VERIFY(editor());
    }
    press(Qt::Key_Tab);
    QCOMPARE(cell(), std::pair(1, 1));
    QTRY_VERIFY(editor());
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(FocusName(), QStringLiteral("btnDefault"));
    press(Qt::Key_Backtab);
    QCOMPARE(FocusName(), QStringLiteral("StringGrid1"));
    QCOMPARE(cell(), std::pair(1, 1));
    QTRY_VERIFY(editor());
    press(Qt::Key_Backtab, Qt::ControlModifier);
    QCOMPARE(FocusName(), QStringLiteral("btnCancel"));
    press(Qt::Key_Tab);
    QTRY_VERIFY(editor());
    for (int i = 0; i < 2 * 16 - 1 - 3; ++i) press(Qt::Key_Tab);
    QCOMPARE(cell(), std::pair(15, 1));
    press(Qt::Key_Tab);
    QCOMPARE(FocusName(), QStringLiteral("btnDefault"));
    grid->setCurrentCell(0, 0);  // its editor opens with the focus
    QTRY_VERIFY(editor());
    press(Qt::Key_Backtab);
    QCOMPARE(FocusName(), QStringLiteral("btnCancel"));
    press(Qt::Key_Tab);
    QTRY_VERIFY(editor());
    QTest::keyClicks(editor(), "1");  // half typed: Tab takes only a whole key, Ctrl+Tab leaves
    press(Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(FocusName(), QStringLiteral("btnDefault"));
    press(Qt::Key_Backtab);
    QTRY_VERIFY(editor());
    press(Qt::Key_Escape);
    QVERIFY(keys->isVisible());
    press(Qt::Key_Escape);
    QVERIFY(!keys->isVisible());
    QCOMPARE(keys->result(), int(QDialog::Rejected));
  }

  void keysGridConfirmedWithEnter() {
    auto* keys = static_cast<TfmRdKeys*>(ShowForm(fmKeys));
    QVERIFY(QTest::qWaitForWindowActive(keys));
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QTest::keyClicks(editor, "a1a2a3a4a5a6");
    QTest::keyClick(editor, Qt::Key_Return);
    auto* grid = keys->findChild<TMyGrid*>("StringGrid1");
    QTRY_COMPARE(QApplication::focusWidget(), grid);  // the cell is kept, the editor closed
    QTest::keyClick(grid, Qt::Key_Return);            // the dialog's OK
    QTRY_VERIFY(!keys->isVisible());
    QCOMPARE(keys->result(), int(QDialog::Accepted));
    QCOMPARE(f->Record().m_aRdKeys[0][0], (TMifKey{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
  }

  // A control hidden while a dialog is open does not keep the focus when the
  // window is active again.
  void focusAfterADialogIsOnAShownControl() {
    ShowForm(fmMainForm);
    f->Find<QWidget>("chk1kCS")->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(FocusName(), QStringLiteral("chk1kCS"));
    QWidget* about = ShowForm(fmAboutBox);
    QVERIFY(QTest::qWaitForWindowActive(about));
    f->Click("chkOutFormat");  // the format pages go away
    QVERIFY(!f->Find<QWidget>("chk1kCS")->isVisible());
    about->close();
    f->Win().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f->Win()));
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QVERIFY2(focus->isVisible() && focus->isEnabled(), qPrintable(FocusName()));
    QCOMPARE(focus->window(), &f->Win());
  }
};

QTEST_MAIN(TAccessTest)
#include "AccessTest.moc"
