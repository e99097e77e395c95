// The engine on real Qt widgets (offscreen): translation of a form, the
// template, and the dialog service with translated captions.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include "TestSupport.h"
#include "qtDialogs.h"
#include "qtLangBridge.h"
#include "sampleForm.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uIniLanguage.h"

namespace {

bool Has(const std::string& AText, const std::string& APart) { return AText.find(APart) != std::string::npos; }

class QtLangTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_pForm = std::make_unique<TfmSample>();
    m_oLang.TranslateComponents().Add(QtLangForm(m_pForm.get()));
  }
  void TearDown() override { ClearDialogScript(); }

  void Load(const std::string& AText) {
    WriteFile(m_oDir.File("Pellox-Test.lng"), "\xEF\xBB\xBF" + AText);
    m_oLang.SetFileName(m_oDir.File("Pellox-Test.lng"));
    m_oLang.SetLoaded(true);
  }

  template <class T>
  T* W(const char* AName) {
    T* w = m_pForm->findChild<T*>(QLatin1String(AName));
    EXPECT_NE(w, nullptr) << AName;
    return w;
  }

  TTempDir m_oDir{"pellox-langqt-"};
  std::unique_ptr<TfmSample> m_pForm;
  TIniLanguage m_oLang;
};

}  // namespace

TEST_F(QtLangTest, TranslatesEveryKindOfComponent) {
  Load(
      "[Forms]\n"
      "TFMSAMPLE-Caption=Кворвейн\n"
      "TfmSample-BTNREAD-Caption=&Читать\n"
      "TfmSample-btnRead-Hint=Прочитать\\nконфигурацию\n"
      "TfmSample-labRdStateCap-Caption=Состояние:\n"
      "TfmSample-chkNoParity-Caption=Без чётности\n"
      "TfmSample-grRdBeep-Caption=Звук\n"
      "TfmSample-tabUIDUL-Caption=Ультралайт\n"
      "TfmSample-tabUIDUL-Hint=Страница\n"
      "TfmSample-cbWorkMode-Items.Strings(1)=Таблетка\n"
      "TfmSample-lbInCards-Items.Strings(0)=Карты 1K\n"
      "TfmSample-rgExtConOpt-Items.Strings(1)=Активный \"+\"\n"
      "TfmSample-rgExtConOpt-Caption=Параметры\n"
      "TfmSample-edtKey-TextHint=12 цифр\n"
      "TfmSample-actFileOpen-Caption=&Открыть...\n"
      "TfmSample-actFileOpen-Hint=Открыть документ\n"
      "TfmSample-miFile-Caption=&Файл\n"
      "TfmSample-sbMain-Panels<0>.Text=Готово\n"
      "TfmSample-pcReader-Caption=a page control has no caption\n");
  EXPECT_EQ(m_pForm->windowTitle(), QStringLiteral("Кворвейн"));
  EXPECT_EQ(W<QPushButton>("btnRead")->text(), QStringLiteral("&Читать"));
  EXPECT_EQ(W<QPushButton>("btnRead")->toolTip(), QStringLiteral("Прочитать\nконфигурацию"));
  EXPECT_EQ(W<QLabel>("labRdStateCap")->text(), QStringLiteral("Состояние:"));
  EXPECT_EQ(W<QCheckBox>("chkNoParity")->text(), QStringLiteral("Без чётности"));
  EXPECT_EQ(W<QGroupBox>("grRdBeep")->title(), QStringLiteral("Звук"));
  auto* pages = W<QTabWidget>("pcReader");
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Ультралайт"));
  EXPECT_EQ(pages->tabToolTip(1), QStringLiteral("Страница"));
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Mifare 1K"));
  EXPECT_EQ(W<QComboBox>("cbWorkMode")->itemText(1), QStringLiteral("Таблетка"));
  EXPECT_EQ(W<QListWidget>("lbInCards")->item(0)->text(), QStringLiteral("Карты 1K"));
  auto radios = W<QGroupBox>("rgExtConOpt")->findChildren<QRadioButton*>();
  ASSERT_EQ(radios.size(), 2);
  EXPECT_EQ(radios[0]->text(), QStringLiteral("Active earth"));
  EXPECT_EQ(radios[1]->text(), QStringLiteral("Активный \"+\""));
  EXPECT_EQ(W<QGroupBox>("rgExtConOpt")->title(), QStringLiteral("Параметры"));
  EXPECT_EQ(W<QLineEdit>("edtKey")->placeholderText(), QStringLiteral("12 цифр"));
  EXPECT_EQ(W<QAction>("actFileOpen")->text(), QStringLiteral("&Открыть..."));
  EXPECT_EQ(W<QAction>("actFileOpen")->toolTip(), QStringLiteral("Открыть документ"));
  EXPECT_EQ(W<QMenu>("miFile")->title(), QStringLiteral("&Файл"));
  EXPECT_EQ(W<QLabel>("labStatus")->text(), QStringLiteral("Готово"));
}

TEST_F(QtLangTest, ComponentsOfTheForm) {
  TLangComponent* form = QtLangForm(m_pForm.get());
  EXPECT_EQ(QtLangForm(m_pForm.get()), form);  // one view per form
  EXPECT_EQ(form->ClassName(), "TfmSample");
  EXPECT_NE(form->FindComponent("ACTFILEEXIT"), nullptr);
  EXPECT_NE(form->FindComponent("tabUID1K"), nullptr);
  EXPECT_EQ(form->FindComponent("tabUID1K")->ClassName(), "TTabSheet");
  EXPECT_EQ(form->FindComponent("rgExtConOpt")->ClassName(), "TRadioGroup");
  EXPECT_EQ(form->FindComponent("grRdBeep")->ClassName(), "TGroupBox");
  EXPECT_EQ(form->FindComponent(""), nullptr);
  // A dialog parented to the form is a form of its own.
  auto* dialog = new QDialog(m_pForm.get());
  auto* inner = new QPushButton(QStringLiteral("Inner"), dialog);
  inner->setObjectName(QStringLiteral("btnInner"));
  EXPECT_EQ(form->FindComponent("btnInner"), nullptr);
  for (int i = 0; i < form->ComponentCount(); ++i) {
    std::string name = form->Components(i)->Name();
    EXPECT_FALSE(name.starts_with("qt_")) << name;
    EXPECT_NE(form->Components(i)->ClassName(), "TRadioButton") << name;  // radio group items
  }
  // A component added later is found.
  auto* late = new QPushButton(QStringLiteral("Late"), m_pForm->centralWidget());
  late->setObjectName(QStringLiteral("btnLate"));
  Load("[Forms]\nTfmSample-btnLate-Caption=Поздно\n");
  EXPECT_EQ(late->text(), QStringLiteral("Поздно"));
}

TEST_F(QtLangTest, OtherWidgetKinds) {
  auto* memo = new QPlainTextEdit(QStringLiteral("one\ntwo"), m_pForm->centralWidget());
  memo->setObjectName(QStringLiteral("mmCopyRight"));
  auto* tree = new QTreeWidget(m_pForm->centralWidget());
  tree->setObjectName(QStringLiteral("tvItems"));
  tree->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
  auto* top = new QTreeWidgetItem(tree, {QStringLiteral("top")});
  new QTreeWidgetItem(top, {QStringLiteral("child")});
  auto* multi = new QLabel(QStringLiteral("line 1\nline 2"), m_pForm->centralWidget());
  multi->setObjectName(QStringLiteral("labMulti"));
  Load(
      "[Forms]\n"
      "TfmSample-mmCopyRight-Lines.Strings(1)=два\n"
      "TfmSample-tvItems-Columns<1>.Caption=Значение\n"
      "TfmSample-tvItems-Items.Item(1)=ребёнок\n"
      "TfmSample-labMulti-Caption=строка 1\\nстрока 2\n");
  EXPECT_EQ(memo->toPlainText(), QStringLiteral("one\nдва"));
  EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Значение"));
  EXPECT_EQ(top->child(0)->text(0), QStringLiteral("ребёнок"));
  EXPECT_EQ(multi->text(), QStringLiteral("строка 1\nстрока 2"));
  m_oLang.SetLoaded(false);
  EXPECT_THROW(Load("[Forms]\nTfmSample-tvItems-Columns<2>.Caption=x\n"), EListError);
  EXPECT_FALSE(m_oLang.Loaded());
}

TEST_F(QtLangTest, DestroyedFormLeavesTheList) {
  EXPECT_EQ(m_oLang.TranslateComponents().Count(), 1);
  m_pForm.reset();
  EXPECT_EQ(m_oLang.TranslateComponents().Count(), 0);
  Load("[Forms]\nTfmSample-Caption=x\n");
}

TEST_F(QtLangTest, TemplateOfARealForm) {
  m_oLang.SaveAs(m_oDir.File("t.lng"));
  auto ini = TLangIniFile::FromFile(m_oDir.File("t.lng"));
  struct {
    const char* m_sKey;
    const char* m_sValue;
  } expected[] = {
      {"TfmSample-Caption", "Quorvane"},
      {"TfmSample-btnRead-Caption", "&Read"},
      {"TfmSample-btnRead-Hint", "Read the configuration"},
      {"TfmSample-tabUID1K-Caption", "Mifare 1K"},
      {"TfmSample-rgExtConOpt-Caption", "Options"},
      {"TfmSample-actFileOpen-Caption", "&Open..."},
      {"TfmSample-actFileOpen-Hint", "Open a document"},
      {"TfmSample-miFile-Caption", "&File"},
      {"TfmSample-edtKey-TextHint", "12 hexadecimal digits"},
      {"TfmSample-labStatus-Caption", "Ready"},
      {"TfmSample-actFileExit-Hint", nullptr},  // Qt's own tool tip is no hint
      {"TfmSample-rgExtConOpt-Items.Strings(0)", nullptr},
  };
  for (const auto& e : expected)
    EXPECT_EQ(ini->ReadString("Forms", e.m_sKey, "(none)"), e.m_sValue ? e.m_sValue : "(none)") << e.m_sKey;
  for (const auto& l : ini->ReadSectionValues("Forms")) EXPECT_FALSE(Has(l.m_sName, "qt_")) << l.m_sName;
  EXPECT_EQ(ini->ReadSectionValues("Strings").size(), ResStringTable().size());
  // The platform's texts, from its own table, beside the program's.
  EXPECT_EQ(ini->ReadString("Strings", "Str55", ""), "&Yes");
  EXPECT_EQ(ini->ReadString("Strings", "Str61", ""), "Invalid input value.  Use escape key to abandon changes");
  // Pages in page order, and the same template every time.
  std::vector<std::string> keys;
  for (const auto& l : ini->ReadSectionValues("Forms")) keys.push_back(l.m_sName);
  auto at = [&](const char* AKey) { return std::find(keys.begin(), keys.end(), AKey) - keys.begin(); };
  EXPECT_LT(at("TfmSample-tabUID1K-Caption"), at("TfmSample-tabUIDUL-Caption"));
  W<QTabWidget>("pcReader")->setCurrentIndex(1);
  m_oLang.SaveAs(m_oDir.File("t2.lng"));
  EXPECT_EQ(ReadFile(m_oDir.File("t2.lng")), ReadFile(m_oDir.File("t.lng")));
}

// ---- dialog service ----

TEST_F(QtLangTest, ScriptedDialogsRecordTranslatedTexts) {
  SetDialogScript({mrYes});
  EXPECT_EQ(MessageDlg(m_pForm.get(), "Save changes?", mtConfirmation, mbYes | mbNo | mbCancel), mrYes);
  // The script is used up: the escape answer.
  EXPECT_EQ(MessageDlg(nullptr, "Again?", mtConfirmation, mbYes | mbNo | mbCancel), mrCancel);
  EXPECT_EQ(MessageDlg(nullptr, "Again?", mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(MessageDlg(nullptr, "Select port.", mtWarning, mbOK), mrOk);
  ASSERT_EQ(ShownDialogs().size(), 4u);
  EXPECT_EQ(ShownDialogs()[0].m_sCaption, "Confirm");
  EXPECT_EQ(ShownDialogs()[0].m_sText, "Save changes?");
  EXPECT_EQ(ShownDialogs()[0].m_aButtons, (std::vector<std::string>{"Yes", "No", "Cancel"}));

  Load("[Strings]\nStr52=Ошибка\nStr54=Подтверждение\nStr55=&Да\nStr56=&Нет\nStr57=nil\nStr58=О&тмена && выход\n");
  SetDialogScript({mrNo});
  EXPECT_EQ(MessageDlg(nullptr, "?", mtConfirmation, mbYes | mbNo | mbOK | mbCancel), mrNo);
  MessageDlg(nullptr, "!", mtError, mbOK);
  ASSERT_EQ(ShownDialogs().size(), 2u);
  EXPECT_EQ(ShownDialogs()[0].m_sCaption, "Подтверждение");
  EXPECT_EQ(ShownDialogs()[0].m_aButtons, (std::vector<std::string>{"Да", "Нет", "OK", "Отмена & выход"}));
  EXPECT_EQ(ShownDialogs()[1].m_sCaption, "Ошибка");
}

// A real box, answered by clicking its button once it is up.
TEST_F(QtLangTest, RealMessageBox) {
  Load("[Strings]\nStr54=Подтверждение\nStr56=&Нет\n");
  QString title;
  QStringList buttons;
  QTimer timer;
  timer.setInterval(10);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer.stop();
    title = box->windowTitle();
    for (QAbstractButton* b : box->buttons()) buttons << b->text();
    for (QAbstractButton* b : box->buttons())
      if (b->text() == QStringLiteral("&Нет")) return b->click();
    box->reject();  // not the expected button: the test fails instead of hanging
  });
  timer.start();
  EXPECT_EQ(MessageDlg(m_pForm.get(), "Save changes?", mtConfirmation, mbYes | mbNo), mrNo);
  EXPECT_EQ(title, QStringLiteral("Подтверждение"));
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&Нет")}));
}

TEST(StripMnemonic, Cases) {
  EXPECT_EQ(StripMnemonic("&Yes"), "Yes");
  EXPECT_EQ(StripMnemonic("Save && exit"), "Save & exit");
  EXPECT_EQ(StripMnemonic("a&&&b"), "a&b");
  EXPECT_EQ(StripMnemonic("end&"), "end");
}
