// The language engine against plain fakes: file reading, translation of forms,
// the text provider, value escapes, language lists and the template.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "LangFakes.h"
#include "TestSupport.h"
#include "uAppConst.h"
#include "uErrors.h"
#include "uIniLanguage.h"

namespace fs = std::filesystem;
using namespace std::literals;

namespace {

bool Has(const std::string& AText, const std::string& APart) { return AText.find(APart) != std::string::npos; }

// UTF-16 little-endian of an ASCII text.
std::string Utf16LE(const std::string& AText) {
  std::string out = "\xFF\xFE";
  for (char c : AText) {
    out += c;
    out += '\0';
  }
  return out;
}

class LangTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_pForm = MakeFakeMainForm();
    m_oLang.TranslateComponents().Add(m_pForm.get());
  }

  std::string Path(const std::string& AName) const { return m_oDir.File(AName); }

  // Loads a language file with this UTF-8 text.
  void LoadText(const std::string& AText) { LoadBytes("\xEF\xBB\xBF" + AText); }

  void LoadBytes(const std::string& ABytes, const std::string& AName = "Pellox-Test.lng") {
    WriteFile(Path(AName), ABytes);
    m_oLang.SetFileName(Path(AName));
    m_oLang.SetLoaded(true);
  }

  TFakeComponent& Comp(const std::string& AName) { return m_pForm->Child(AName); }

  TTempDir m_oDir{"pellox-lang-"};
  std::unique_ptr<TFakeComponent> m_pForm;
  TIniLanguage m_oLang;
};

}  // namespace

// ---- escapes ----

struct TEscapeCase {
  const char* m_sText;
  const char* m_sEncoded;
};

class EscapeTest : public ::testing::TestWithParam<TEscapeCase> {};

TEST_P(EscapeTest, EncodesAndDecodesBack) {
  EXPECT_EQ(TIniLanguage::EncodeStr(GetParam().m_sText), GetParam().m_sEncoded);
  EXPECT_EQ(TIniLanguage::DecodeStr(GetParam().m_sEncoded), GetParam().m_sText);
}

INSTANTIATE_TEST_SUITE_P(Values, EscapeTest,
                         ::testing::Values(TEscapeCase{"Line1\r\nLine2", "Line1\\nLine2"},
                                           TEscapeCase{"a\\b", "a\\\\b"}, TEscapeCase{"\"quoted\"", "\\\"quoted\\\""},
                                           TEscapeCase{"\"\"", "\\\"\\\""}, TEscapeCase{"\"lead only", "\"lead only"},
                                           TEscapeCase{"trail only\"", "trail only\""}, TEscapeCase{"\"", "\""},
                                           TEscapeCase{"\"\\\"", "\\\"\\\\\\\""}, TEscapeCase{"", ""},
                                           TEscapeCase{"Привет", "Привет"}));

TEST(EscapeDecode, OddInputs) {
  struct {
    const char* m_sIn;
    const char* m_sOut;
  } cases[] = {
      {"a\\tb", "ab"},  // an unknown escape drops both characters
      {"trailing\\", "trailing"},
      {"\\", ""},
      {"a\\\"b", "a\"b"},
      {"x\\Жy", "xy"},  // the whole character goes, not half of it
      {"\\N", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TIniLanguage::DecodeStr(c.m_sIn), c.m_sOut) << c.m_sIn;
  // A carriage return alone is stored as the line-break escape too.
  EXPECT_EQ(TIniLanguage::EncodeStr("a\rb"), "a\\nb");
}

// ---- loading ----

TEST_F(LangTest, MissingFileLoadsAsEmpty) {
  m_oLang.SetFileName(Path("none.lng"));
  m_oLang.SetLoaded(true);
  EXPECT_TRUE(m_oLang.Loaded());
  EXPECT_EQ(m_oLang.Title(), "");
  EXPECT_EQ(m_oLang.Author(), "");
  EXPECT_EQ(m_oLang.LangId(), 0);
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Quorvane");
  EXPECT_EQ(LoadResString(rsSaveChanges), "Save changes?");
}

TEST_F(LangTest, GlobalValues) {
  LoadText("[Global]\r\nTitle = Русский \r\nAuthor=Someone\r\nLangId=0419\r\n");
  EXPECT_EQ(m_oLang.Title(), "Русский");
  EXPECT_EQ(m_oLang.Author(), "Someone");
  EXPECT_EQ(m_oLang.LangId(), 0x419);
}

TEST_F(LangTest, LangIdThatIsNotHexadecimalIsZero) {
  for (const char* v : {"zz", "", "0x419", "$419", "-1", "123456789"}) {
    m_oLang.SetLoaded(false);
    LoadText(std::string("[Global]\nLangId=") + v + "\n");
    EXPECT_EQ(m_oLang.LangId(), 0) << v;
  }
}

TEST_F(LangTest, FileNameWhileLoadedIsAContractViolation) {
  LoadText("");
  EXPECT_THROW(m_oLang.SetFileName(Path("other.lng")), EAssertionFailed);
}

TEST_F(LangTest, LoadedTrueTwiceReadsNothingAgain) {
  LoadText("[Forms]\nTfmMain-Caption=One\n");
  m_pForm->SetStrProp("Caption", "Changed");
  m_oLang.SetLoaded(true);
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Changed");
}

TEST_F(LangTest, FileThatCannotBeReadFailsTheLoad) {
  fs::create_directory(Path("folder.lng"));
  m_oLang.SetFileName(Path("folder.lng"));
  EXPECT_THROW(m_oLang.SetLoaded(true), EFileError);
  EXPECT_FALSE(m_oLang.Loaded());
  TLangInfo info;
  EXPECT_FALSE(ReadLangInfo(Path("folder.lng"), info));
}

// The three encodings of one file give the same texts.
TEST_F(LangTest, ReadsUtf16AndAnsiFiles) {
  for (const char* name : {"utf16le.lng", "utf16be.lng", "cp1251.lng", "utf8bom.lng"}) {
    SCOPED_TRACE(name);
    m_oLang.SetLoaded(false);
    m_pForm->SetStrProp("Caption", "Quorvane");
    m_oLang.SetFileName(TestData(name));
    m_oLang.SetLoaded(true);
    EXPECT_EQ(m_oLang.Title(), "Русский");
    EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Кворвейн");
    EXPECT_EQ(LoadResString(rsSaveChanges), "Сохранить изменения?");
  }
}

// ---- translating forms ----

TEST_F(LangTest, KeysOfAnyLetterCase) {
  LoadText(
      "[forms]\n"
      "TfmMain-Caption=Main\n"
      "tfmmain-BTNREAD-caption=Lesen\n"
      "TfmMain=only the form\n"
      "TfmMain-btnNone-Caption=no such component\n"
      "TfmOther-Caption=no such form\n"
      "TfmMain-btnRead-NoSuchProp=x\n"
      "no equal sign line\n");
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Main");
  EXPECT_EQ(Comp("btnRead").GetStrProp("Caption"), "Lesen");
  EXPECT_EQ(Comp("btnRead").m_nWrites, 1);
  EXPECT_EQ(m_pForm->m_nWrites, 1);
}

TEST_F(LangTest, EqualValueLeavesThePropertyUntouched) {
  LoadText("[Forms]\nTfmMain-btnRead-Caption=Read\nTfmMain-rgExtConOpt-Items.Strings(0)=Active earth\n");
  EXPECT_EQ(Comp("btnRead").m_nWrites, 0);
  EXPECT_EQ(Comp("rgExtConOpt").ObjAs<TFakeStrings>("Items")->m_nWrites, 0);
}

TEST_F(LangTest, NilAndEmptyValues) {
  LoadText(
      "[Forms]\nTfmMain-btnRead-Caption=\nTfmMain-Caption=nil\n"
      "[Strings]\nStr2=nil\nStr3=\nStr9=  Done \\n twice \n");
  EXPECT_EQ(Comp("btnRead").GetStrProp("Caption"), "");  // a form text "nil" is just a text
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "nil");
  EXPECT_EQ(LoadResString(rsSaveChanges), "Save changes?");
  EXPECT_EQ(LoadResString(rsAuto), "");
  EXPECT_EQ(LoadResString(rsSuccessfully), "Done \r\n twice");
  EXPECT_EQ(LoadResString(rsSelectPort), "Select port.");  // no entry
}

TEST_F(LangTest, SwitchingToNoLanguageKeepsFormTextsAndRestoresMessages) {
  LoadText("[Forms]\nTfmMain-Caption=Кворвейн\n[Strings]\nStr11=Выберите порт.\nStr38=Ключ A\n");
  EXPECT_EQ(LoadResString(rsSelectPort), "Выберите порт.");
  EXPECT_EQ(LoadResString(rsKeyA), "Ключ A");
  m_oLang.SetLoaded(false);
  EXPECT_FALSE(m_oLang.Loaded());
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Кворвейн");
  EXPECT_EQ(LoadResString(rsSelectPort), "Select port.");
  EXPECT_EQ(LoadResString(rsKeyA), "Key A");
}

TEST_F(LangTest, PropertyPaths) {
  LoadText(
      "[Forms]\n"
      "TfmMain-rgExtConOpt-Items.Strings(1)=Активный плюс\n"
      "TfmMain-rgExtConOpt-Items(0)=an object property is no target\n"
      "TfmMain-rgExtConOpt-Items.Strings(5)=past the end\n"
      "TfmMain-sbMain-Panels<1>.Text=Модель\n"
      "TfmMain-tvTree-Items.Foo(2)=C\n"
      "TfmMain-edtKey-TextHint=12 цифр\n"
      "TfmMain-edtKey-MaxLength=3\n"
      "TfmMain-frmInner-btnInner-Caption=Внутри\n"
      "TfmMain-btnRead-Caption.Sub=not an object\n");
  auto* items = Comp("rgExtConOpt").ObjAs<TFakeStrings>("Items");
  EXPECT_EQ(items->m_aItems, (std::vector<std::string>{"Active earth", "Активный плюс"}));
  auto* panels = Comp("sbMain").ObjAs<TFakeCollection>("Panels");
  EXPECT_EQ(panels->m_aItems[1]->GetStrProp("Text"), "Модель");
  EXPECT_EQ(panels->m_aItems[0]->GetStrProp("Text"), "Port");
  EXPECT_EQ(Comp("tvTree").ObjAs<TFakeNodes>("Items")->m_aTexts, (std::vector<std::string>{"a", "b", "C"}));
  EXPECT_EQ(Comp("edtKey").GetStrProp("TextHint"), "12 цифр");
  EXPECT_EQ(Comp("frmInner").Child("btnInner").GetStrProp("Caption"), "Внутри");
  EXPECT_EQ(Comp("btnRead").GetStrProp("Caption"), "Read");
}

TEST_F(LangTest, ReadOnlyPropertyIsLeftAlone) {
  m_pForm->Add("TLabel", "labFixed").Str("Caption", "fixed", false);
  LoadText("[Forms]\nTfmMain-labFixed-Caption=changed\n");
  EXPECT_EQ(Comp("labFixed").GetStrProp("Caption"), "fixed");
}

// A bad index ends the load with its error; texts set before it stay.
TEST_F(LangTest, BadIndexesEndTheLoad) {
  struct {
    const char* m_sKey;
    bool m_fConvert;
  } cases[] = {
      {"TfmMain-rgExtConOpt-Items.Strings(x)", true},   {"TfmMain-rgExtConOpt-Items.Strings()", true},
      {"TfmMain-rgExtConOpt-Items.Strings(0x1)", true}, {"TfmMain-rgExtConOpt-Items.Strings(99999999999)", true},
      {"TfmMain-sbMain-Panels<one>.Text", true},        {"TfmMain-sbMain-Panels<2>.Text", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sKey);
    m_oLang.SetLoaded(false);
    m_pForm->SetStrProp("Caption", "Quorvane");
    std::string text =
        std::string("[Forms]\nTfmMain-Caption=Before\n") + c.m_sKey + "=v\nTfmMain-btnRead-Caption=After\n";
    if (c.m_fConvert)
      EXPECT_THROW(LoadText(text), EConvertError);
    else
      EXPECT_THROW(LoadText(text), EListError);
    EXPECT_FALSE(m_oLang.Loaded());
    EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Before");
    EXPECT_EQ(Comp("btnRead").GetStrProp("Caption"), "Read");
    EXPECT_EQ(LoadResString(rsSaveChanges), "Save changes?");
  }
}

// Keys are split at "-", so a negative index reaches only direct calls.
TEST_F(LangTest, NegativeIndexes) {
  for (const char* path : {"Panels<-1>.Text", "Items.Strings(-1)", "Items.X(-2)"}) {
    TLangComponent* target = &Comp(path[0] == 'P' ? "sbMain" : path[6] == 'S' ? "rgExtConOpt" : "tvTree");
    EXPECT_THROW(SetPropertyByPath(target, path, "v"), EListError) << path;
  }
  // Past the end of a string list or node list is no error.
  EXPECT_NO_THROW(SetPropertyByPath(&Comp("tvTree"), "Items.X(3)", "v"));
  EXPECT_NO_THROW(SetPropertyByPath(&Comp("rgExtConOpt"), "Items.Strings(2)", "v"));
  // Keys with a "-" in an index never reach the index.
  LoadText("[Forms]\nTfmMain-rgExtConOpt-Items.Strings(-1)=v\n");
  EXPECT_TRUE(m_oLang.Loaded());
}

TEST_F(LangTest, OnlyTheFirstFormOfAClassIsTranslated) {
  auto second = MakeFakeMainForm();
  m_oLang.TranslateComponents().Add(second.get());
  LoadText("[Forms]\nTfmMain-Caption=Main\n");
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Main");
  EXPECT_EQ(second->GetStrProp("Caption"), "Quorvane");
  // The one-form translation reaches it, and skips lines of other classes.
  auto about = std::make_unique<TFakeComponent>("TfmAbout", "fmAbout");
  about->Str("Caption", "About");
  m_oLang.SetLoaded(false);
  LoadText("[Forms]\nTfmMain-Caption=Second\nTfmAbout-Caption=О программе\n");
  m_oLang.Translate(second.get());
  EXPECT_EQ(second->GetStrProp("Caption"), "Second");
  m_oLang.Translate(about.get());
  EXPECT_EQ(about->GetStrProp("Caption"), "О программе");
}

TEST_F(LangTest, DestroyedFormDropsOutOfTheList) {
  auto dialog = std::make_unique<TFakeComponent>("TfmRdKeys", "fmRdKeys");
  m_oLang.TranslateComponents().Add(dialog.get());
  EXPECT_EQ(m_oLang.TranslateComponents().Count(), 2);
  dialog.reset();
  EXPECT_EQ(m_oLang.TranslateComponents().Count(), 1);
  LoadText("[Forms]\nTfmRdKeys-Caption=x\nTfmMain-Caption=y\n");
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "y");
}

TEST_F(LangTest, ExcludePatterns) {
  m_oLang.SetComponentExcludes({"TfmMain-btnRead-*", "TfmAbout-labVersion-*"});
  LoadText("[Forms]\nTfmMain-btnRead-Caption=x\nTFMMAIN-BTNREAD-Hint=y\nTfmMain-Caption=z\n");
  EXPECT_EQ(Comp("btnRead").m_nWrites, 0);
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "z");
  // The one-form translation keeps to the excludes too.
  m_oLang.Translate(m_pForm.get());
  EXPECT_EQ(Comp("btnRead").m_nWrites, 0);
  m_oLang.ClearExcludesForComponent("tfmmain");
  EXPECT_EQ(m_oLang.ComponentExcludes(), std::vector<std::string>{"TfmAbout-labVersion-*"});
  m_oLang.SetComponentIncludes({"TfmMainX-*", "tfmmain-*", "*-caption"});
  m_oLang.ClearIncludesForComponent("TfmMain");
  EXPECT_EQ(m_oLang.ComponentIncludes(), (std::vector<std::string>{"TfmMainX-*", "*-caption"}));
}

TEST(LangDefaults, AfterCreation) {
  TIniLanguage lang;
  EXPECT_FALSE(lang.Loaded());
  EXPECT_EQ(lang.FormsSect(), "Forms");
  EXPECT_EQ(lang.StringsSect(), "Strings");
  EXPECT_EQ(lang.ComponentIncludes(), (std::vector<std::string>{"*-caption", "*-*-caption", "*-*-hint", "*-*-text"}));
  EXPECT_TRUE(lang.ComponentExcludes().empty());
}

TEST_F(LangTest, OtherSectionNames) {
  m_oLang.SetFormsSect("Forms2");
  m_oLang.SetStringsSect("Texts");
  LoadText("[Forms]\nTfmMain-Caption=no\n[Forms2]\nTfmMain-Caption=yes\n[Texts]\nStr1=Кворвейн\n");
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "yes");
  EXPECT_EQ(LoadResString(rsProductName), "Кворвейн");
}

// ---- bad files ----

TEST_F(LangTest, BadFilesNeverCrash) {
  const std::string cases[] = {
      "",                                    // 0 bytes
      "\xFF\xFE[\0G\0l"s,                    // odd-length UTF-16
      "\xFF\xFE\x00\xD8[\0"s,                // a lone surrogate
      "\xFE\xFF\0[\0F\0o\0r\0m\0s\0]\0\n"s,  // UTF-16 big-endian, a section and junk
      "\0\x01\x02\xFF\xFE\x98\x80[Forms]\0\0=\0"s,
      "no sections at all\nTfmMain-Caption=x\n",
      "[Forms\nTfmMain-Caption=x\n",
      "[Forms]\n=value without a key\n-=-\n--=\nTfmMain-=x\nTfmMain--Caption=x\n-Caption=x\n",
      "[Forms]\nTfmMain-btnRead-Caption=a\\\n[Strings]\nStr1=\\\\\\\nStr2=\\\nStr0=zero\nStr-1=x\n",
      "[Forms]\nTfmMain-btnRead-Caption.Items.X.Y(1)=deep\nTfmMain-rgExtConOpt-Items..Strings(1)=x\n",
  };
  for (const std::string& c : cases) {
    m_oLang.SetLoaded(false);
    EXPECT_NO_THROW(LoadBytes(c));
    EXPECT_TRUE(m_oLang.Loaded());
    LoadResString(rsProductName);
  }
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "Quorvane");
}

TEST_F(LangTest, DuplicateKeysAndSections) {
  LoadText(
      "[Strings]\nStr2=first\nSTR2=second\n"
      "[Forms]\nTfmMain-Caption=one\nTfmMain-Caption=two\n"
      "[strings]\nStr3=later section\n");
  EXPECT_EQ(LoadResString(rsSaveChanges), "first");
  EXPECT_EQ(LoadResString(rsAuto), "later section");
  EXPECT_EQ(m_pForm->GetStrProp("Caption"), "two");  // every line is applied in order
  EXPECT_EQ(m_pForm->m_nWrites, 2);
}

// ---- language lists ----

TEST_F(LangTest, LanguageList) {
  fs::create_directory(Path("Pellox-Folder.lng"));
  WriteFile(Path("Pellox-Russian.lng"), "\xEF\xBB\xBF[Global]\nTitle=Русский\nLangId=0419\n");
  WriteFile(Path("Pellox-Russian2.lng"), "\xEF\xBB\xBF[Global]\nTitle=Русский 2\nLangId=419\n");
  WriteFile(Path("Pellox-German.lng"), Utf16LE("[Global]\r\nTitle=Deutsch\r\nLangId=0407\r\n"));
  WriteFile(Path("Other-French.lng"), "[Global]\nTitle=Français\n");
  WriteFile(Path("Pellox-Notes.txt"), "[Global]\nTitle=x\n");
  TALangs list;
  GetLanguageList(m_oDir.Path(), "Pellox-", list);
  ASSERT_EQ(list.size(), 3u);
  int ru = FindLangById(list, 0x0419);
  ASSERT_GE(ru, 0);
  EXPECT_TRUE(list[ru].m_sTitle.starts_with("Русский"));
  int ru2 =
      FindLangByFile(list, list[ru].m_sFileName == "Pellox-Russian.lng" ? "Pellox-Russian2.lng" : "Pellox-Russian.lng");
  ASSERT_GE(ru2, 0);
  EXPECT_EQ(list[ru2].m_nLangId, 0x0419);
  int de = FindLangByFile(list, "Pellox-German.lng");
  ASSERT_GE(de, 0);
  EXPECT_EQ(list[de].m_sTitle, "Deutsch");
  EXPECT_EQ(list[de].m_nLangId, 0x0407);
  EXPECT_EQ(FindLangByFile(list, "pellox-german.lng"), -1);
  EXPECT_EQ(FindLangById(list, 0x0411), -1);

  GetLanguageList(m_oDir.File("missing"), "Pellox-", list);
  EXPECT_TRUE(list.empty());
}

// Prefix and extension in any letter case; only plain files, also behind a
// link, and never a pipe, which would block the reading.
TEST_F(LangTest, LanguageListTakesPlainFilesInAnyLetterCase) {
  const std::string global = "[Global]\nTitle=x\nLangId=0409\n";
  WriteFile(Path("PELLOX-Upper.LNG"), global);
  WriteFile(Path("linked.txt"), global);
  fs::create_symlink(Path("linked.txt"), Path("pellox-Linked.lng"));
  fs::create_symlink(Path("gone.txt"), Path("Pellox-Dangling.lng"));
  ASSERT_EQ(mkfifo(Path("Pellox-Pipe.lng").c_str(), 0600), 0);
  TALangs list;
  GetLanguageList(m_oDir.Path(), "Pellox-", list);
  std::vector<std::string> names;
  for (const TLangInfo& info : list) names.push_back(info.m_sFileName);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"PELLOX-Upper.LNG", "pellox-Linked.lng"}));
}

// ---- template ----

TEST_F(LangTest, TemplateWithoutLanguage) {
  m_oLang.SaveAs(Path("t.lng"));
  auto ini = TLangIniFile::FromFile(Path("t.lng"));
  auto strings = ini->ReadSectionValues("Strings");
  // Every registered text, in increasing number (here the program's own: the
  // platform's join them where its dialogs are linked).
  std::vector<std::string> names, expected;
  for (const auto& l : strings) names.push_back(l.m_sName);
  for (const TResStringEntry& e : ResStringTable()) expected.push_back("Str" + std::to_string(e.m_nNumber));
  EXPECT_EQ(names, expected);
  for (int free : {10, 44, 46, 47, 48, 49, 50, 51})
    EXPECT_EQ(std::count(names.begin(), names.end(), "Str" + std::to_string(free)), 0) << free;
  EXPECT_EQ(ini->ReadString("Strings", "Str1", ""), "Quorvane");
  EXPECT_EQ(ini->ReadString("Strings", "Str2", ""), "Save changes?");
  EXPECT_EQ(ini->ReadString("Strings", "Str25", ""), "Unable to load \"FTD2XX.DLL\".");

  // Form captions and the captions, hints and texts of components; nothing else.
  std::vector<std::string> keys;
  for (const auto& l : ini->ReadSectionValues("Forms")) keys.push_back(l.m_sName + "=" + l.m_sValue);
  EXPECT_EQ(keys, (std::vector<std::string>{"TfmMain-Caption=Quorvane", "TfmMain-btnRead-Caption=Read",
                                            "TfmMain-btnRead-Hint=Read the configuration",
                                            "TfmMain-rgExtConOpt-Caption=Options", "TfmMain-edtKey-Text=FFFFFFFFFFFF",
                                            "TfmMain-edtKey-TextHint=12 hex digits"}));
  EXPECT_FALSE(Has(ReadFile(Path("t.lng")), "[Global]"));
}

TEST_F(LangTest, TemplateItemsEscapesAndExcludes) {
  m_oLang.SetComponentIncludes({"*-*-items.strings(", "*-*-panels<", "*-caption", "*-*-caption"});
  m_oLang.SetComponentExcludes({"TfmMain-frmInner-*"});
  Comp("btnRead").SetStrProp("Caption", "\"Read\"\r\nnow\\");
  Comp("labStatus").SetStrProp("Caption", "one\ntwo");
  m_oLang.SaveAs(Path("t.lng"));
  std::string text = ReadFile(Path("t.lng"));
  EXPECT_TRUE(Has(text, "\r\nTfmMain-btnRead-Caption=\"Read\"\\nnow\\\\\r\n")) << text;
  EXPECT_TRUE(Has(text, "\r\nTfmMain-labStatus-Caption=one\\ntwo\r\n")) << text;
  EXPECT_TRUE(Has(text, "\r\nTfmMain-rgExtConOpt-Items.Strings(1)=Active \"+\"\r\n")) << text;
  EXPECT_TRUE(Has(text, "\r\nTfmMain-sbMain-Panels<0>.Text=Port\r\n")) << text;
  EXPECT_TRUE(Has(text, "\r\nTfmMain-sbMain-Panels<1>.Text=Model\r\n")) << text;
  EXPECT_FALSE(Has(text, "btnInner")) << text;
  EXPECT_FALSE(Has(text, "Hint")) << text;

  // Loading the template gives the same texts back.
  auto copy = MakeFakeMainForm();
  TIniLanguage other;
  other.TranslateComponents().Add(copy.get());
  other.SetFileName(Path("t.lng"));
  other.SetLoaded(true);
  EXPECT_EQ(copy->Child("btnRead").GetStrProp("Caption"), "\"Read\"\r\nnow\\");
  EXPECT_EQ(copy->Child("labStatus").GetStrProp("Caption"), "one\r\ntwo");
}

TEST_F(LangTest, TemplateKeepsTheFileAndReplacesTheStringsSection) {
  // Title and caption in windows-1251: "Русский", "Кворвейн".
  WriteFile(Path("t.lng"),
            "; translator's note\r\n[Global]\r\nTitle=\xD0\xF3\xF1\xF1\xEA\xE8\xE9\r\nLangId=0419\r\n\r\n"
            "[Forms]\r\nTfmMain-Caption=\xCA\xE2\xEE\xF0\xE2\xE5\xE9\xED\r\nTfmMain-Old-Caption=keep me\r\n\r\n"
            "[Strings]\r\nStr2=old\r\nStr999=gone\r\n\r\n[Extra]\r\nA=1\r\n");
  m_oLang.SaveAs(Path("t.lng"));
  auto ini = TLangIniFile::FromFile(Path("t.lng"));
  EXPECT_EQ(ini->ReadString("Global", "Title", ""), "Русский");
  EXPECT_EQ(ini->ReadString("Forms", "TfmMain-Caption", ""), "Quorvane");
  EXPECT_EQ(ini->ReadString("Forms", "TfmMain-Old-Caption", ""), "keep me");
  EXPECT_EQ(ini->ReadString("Forms", "TfmMain-btnRead-Caption", ""), "Read");
  EXPECT_EQ(ini->ReadString("Strings", "Str2", ""), "Save changes?");
  EXPECT_EQ(ini->ReadString("Strings", "Str999", "missing"), "missing");
  EXPECT_EQ(ini->ReadString("Extra", "A", ""), "1");
  std::string text = ReadFile(Path("t.lng"));
  EXPECT_TRUE(text.starts_with("; translator's note\r\n")) << text;
  // The file held Cyrillic in windows-1251 and stays in it.
  EXPECT_TRUE(Has(text, "Title=\xD0\xF3\xF1\xF1\xEA\xE8\xE9")) << text;
}

TEST_F(LangTest, TemplateWithALanguageHoldsItsTexts) {
  LoadText("[Forms]\nTfmMain-btnRead-Caption=Читать\n[Strings]\nStr2=Сохранить?\nStr3=nil\n");
  m_oLang.SaveAs(Path("t.lng"));
  auto ini = TLangIniFile::FromFile(Path("t.lng"));
  EXPECT_EQ(ini->ReadString("Strings", "Str2", ""), "Сохранить?");
  EXPECT_EQ(ini->ReadString("Strings", "Str3", ""), "Auto");
  EXPECT_EQ(ini->ReadString("Forms", "TfmMain-btnRead-Caption", ""), "Читать");
}

TEST_F(LangTest, TemplateInUtf16StaysUtf16) {
  WriteFile(Path("t.lng"), Utf16LE("[Global]\r\nTitle=Deutsch\r\n"));
  m_oLang.SaveAs(Path("t.lng"));
  std::string bytes = ReadFile(Path("t.lng"));
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE[\0G\0"sv));
  EXPECT_EQ(TLangIniFile::FromFile(Path("t.lng"))->ReadString("Strings", "Str1", ""), "Quorvane");
}

TEST_F(LangTest, TemplateThatTheAnsiCodePageCannotHoldIsUtf8) {
  Comp("btnRead").SetStrProp("Caption", "读取");
  m_oLang.SaveAs(Path("t.lng"));
  EXPECT_TRUE(ReadFile(Path("t.lng")).starts_with("\xEF\xBB\xBF"));
  EXPECT_EQ(TLangIniFile::FromFile(Path("t.lng"))->ReadString("Forms", "TfmMain-btnRead-Caption", ""), "读取");
}
