// The lng-template program's work: a template of the given forms, the texts
// of a loaded language in it, include and exclude masks, bad arguments.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSupport.h"
#include "lngTemplate.h"
#include "sampleForm.h"
#include "uAppConst.h"  // its header registers the program's texts, which the template holds
#include "uIniLanguage.h"

namespace {

TEST(LngTemplate, WritesTheTemplateWithTheLanguagesTextsAndItsMasks) {
  TTempDir dir{"pellox-lngtemplate-"};
  WriteFile(dir.File("ru.lng"),
            "\xEF\xBB\xBF[Strings]\nStr1=Кворвейн\n[Forms]\nTfmSample-btnWrite-Caption=&Записать\n");
  std::vector<TLangFormFactory> forms{[] { return std::make_unique<TfmSample>(); }};
  QStringList args{QStringLiteral("--include"),
                   QStringLiteral("*-*-items.strings("),
                   QStringLiteral("--exclude"),
                   QStringLiteral("TfmSample-btnRead-*"),
                   QStringLiteral("--lang"),
                   QString::fromStdString(dir.File("ru.lng")),
                   QString::fromStdString(dir.File("out.lng"))};
  ASSERT_EQ(RunLngTemplate(args, forms), 0);
  auto ini = TLangIniFile::FromFile(dir.File("out.lng"));
  EXPECT_EQ(ini->ReadString("Forms", "TfmSample-rgExtConOpt-Items.Strings(1)", ""), "Active \"+\"");
  EXPECT_EQ(ini->ReadString("Forms", "TfmSample-cbWorkMode-Items.Strings(0)", ""), "Wiegand 26");
  EXPECT_EQ(ini->ReadString("Forms", "TfmSample-btnRead-Caption", "(none)"), "(none)");
  EXPECT_EQ(ini->ReadString("Forms", "TfmSample-btnWrite-Caption", ""), "&Записать");
  EXPECT_EQ(ini->ReadString("Strings", "Str1", ""), "Кворвейн");
  EXPECT_NE(RunLngTemplate({QStringLiteral("--bogus")}, forms), 0);
  EXPECT_NE(RunLngTemplate({}, forms), 0);
}

}  // namespace
