// Documents in files: the exact layout, foreign content, versions, readings,
// encodings, bad input and file errors.

#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"
#include "uAppDoc.h"
#include "uErrors.h"
#include "uMemXml.h"

namespace {

using namespace std::string_literals;

constexpr TMifKey kFF = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

class AppDocFile : public testing::Test {
protected:
  void SetUp() override {
    m_oDoc.SetOnChange([this](TAppDoc&) { ++m_nNotified; });
  }
  // Opens a copy of the fixture (or of the given bytes) in the temp folder.
  std::string Put(const std::string& AName, const std::string& ABytes) {
    std::string path = m_oDir.File(AName);
    WriteFile(path, ABytes);
    return path;
  }
  void OpenFile(const std::string& APath) {
    m_oDoc.SetFileName(APath);
    m_oDoc.Open();
  }
  TMXNode* Node(const std::string& APath, const std::string& ANodePath) {
    m_pXml = std::make_unique<TMemXml>(APath);
    return m_pXml->RootNode().ChildNodes().FindNode(ANodePath, false);
  }

  TTempDir m_oDir;
  TAppDoc m_oDoc;
  int m_nNotified = 0;
  std::unique_ptr<TMemXml> m_pXml;
};

TEST_F(AppDocFile, NewLanyxDocumentIsWrittenExactly) {
  m_oDoc.New(rd_LanyxK1);
  const std::string path = m_oDir.File("new.rcf");
  m_oDoc.SaveAs(path);
  EXPECT_EQ(ReadFile(path), ReadFile(TestData("new_lanyxk1.rcf")));
  EXPECT_EQ(m_oDoc.FileName(), path);
  EXPECT_FALSE(m_oDoc.Modifyed());
}

TEST_F(AppDocFile, OwnFileReadsBack) {
  OpenFile(Put("a.rcf", ReadFile(TestData("new_lanyxk1.rcf"))));
  EXPECT_TRUE(m_oDoc.Opened());
  EXPECT_FALSE(m_oDoc.Modifyed());
  EXPECT_EQ(m_oDoc.RdModel(), rd_LanyxK1);
  EXPECT_EQ(m_oDoc.Port(), DOC_PORT_AUTO);
  ASSERT_NE(m_oDoc.RdIntf(), nullptr);
  EXPECT_EQ(m_oDoc.RdIntf()->FMfKey, kFF);
  EXPECT_FALSE(m_oDoc.RdIntf()->m_fRdKeyWritten);
}

class AppDocRoundTrip : public testing::TestWithParam<TRdModelRow> {};

TEST_P(AppDocRoundTrip, EveryFieldButStateSurvives) {
  TTempDir dir;
  TAppDoc doc;
  doc.New(GetParam().m_nModel);
  doc.SetPort("/dev/ttyUSB0");
  doc.SetChangeFormat(true);
  TADBaseIntf& r = *doc.RdIntf();
  r.FState = 2;
  r.FMode = 5;  // no list item, kept anyway
  r.FNoParity = true;
  r.FMfKey = {0x01, 0xAB, 0xCD, 0xEF, 0x00, 0x7F};
  r.FKeyBlock = -3;
  r.FUid1K = 0xFFFFFFFF;
  r.FUidUL = 0x80000000;
  for (int i = 0; i < 32; ++i) r.m_aRdKeys[i / 16][i % 16] = {uint8_t(i), uint8_t(i * 3), 0, 0, 0, uint8_t(255 - i)};
  r.m_fRdKeyWritten = true;
  const TRdMfKeys keys = r.m_aRdKeys;
  const std::string path = dir.File("x.rcf");
  doc.SaveAs(path);

  TAppDoc back;
  back.SetFileName(path);
  back.Open();
  EXPECT_EQ(back.RdModel(), GetParam().m_nModel);
  EXPECT_EQ(back.Port(), "/dev/ttyUSB0");
  EXPECT_TRUE(back.ChangeFormat());
  const TADBaseIntf& b = *back.RdIntf();
  EXPECT_EQ(b.FState, -1);
  EXPECT_EQ(b.FMode, 5);
  EXPECT_TRUE(b.FNoParity);
  EXPECT_EQ(b.FMfKey, (TMifKey{0x01, 0xAB, 0xCD, 0xEF, 0x00, 0x7F}));
  EXPECT_EQ(b.FKeyBlock, -3);
  EXPECT_EQ(b.FUid1K, 0xFFFFFFFFu);
  EXPECT_EQ(b.FUidUL, 0x80000000u);
  EXPECT_EQ(b.m_aRdKeys, keys);
  EXPECT_TRUE(b.m_fRdKeyWritten);
}

INSTANTIATE_TEST_SUITE_P(Models, AppDocRoundTrip, testing::ValuesIn(RdModelTable()),
                         [](const testing::TestParamInfo<TRdModelRow>& AInfo) { return AInfo.param.m_sKey; });

TEST_F(AppDocFile, UndefModelAndNoPortLeaveAttributesOut) {
  m_oDoc.New(rd_Undef);
  m_oDoc.SetPort("");
  const std::string path = m_oDir.File("u.rcf");
  m_oDoc.SaveAs(path);
  EXPECT_EQ(ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<Pellox>\r\n"
            "\t<AppDoc version=\"1.0\" outFormat=\"False\"/>\r\n</Pellox>\r\n");
  OpenFile(path);
  EXPECT_EQ(m_oDoc.Port(), "");  // a missing port is no port, not "<auto>"
  EXPECT_EQ(m_oDoc.RdModel(), rd_Undef);
}

TEST_F(AppDocFile, ForeignContentStaysAndOwnModelIsRead) {
  const std::string path = Put("f.rcf", ReadFile(TestData("foreign.rcf")));
  OpenFile(path);
  ASSERT_EQ(m_oDoc.RdModel(), rd_Parvel2K);
  EXPECT_EQ(m_oDoc.Port(), "/dev/ttyUSB1");
  EXPECT_FALSE(m_oDoc.ChangeFormat());
  const TADBaseIntf& r = *m_oDoc.RdIntf();
  EXPECT_EQ(r.FMode, 2);
  EXPECT_TRUE(r.FNoParity);
  EXPECT_EQ(r.FUid1K, 0u);
  EXPECT_EQ(r.FUidUL, 0xFFFFFFFFu);
  EXPECT_EQ(r.FKeyBlock, 9);
  EXPECT_EQ(r.FMfKey, (TMifKey{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(r.m_fRdKeyWritten);
  EXPECT_EQ(r.m_aRdKeys[1][15], (TMifKey{0x10, 0x00, 0x00, 0x00, 0x00, 0x1F}));

  m_oDoc.SetPort("/dev/ttyS0");
  m_oDoc.Save();
  EXPECT_EQ(ReadFile(path), ReadFile(TestData("foreign_saved.rcf")));
}

TEST_F(AppDocFile, SavingAnotherModelKeepsTheFirst) {
  const std::string path = m_oDir.File("two.rcf");
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.RdIntf()->FMode = 8;
  m_oDoc.SaveAs(path);
  m_oDoc.SetRdModel(rd_Parvel2K);
  m_oDoc.RdIntf()->FMode = 2;
  m_oDoc.Save();
  TMXNode* lanyx = Node(path, "Pellox\\AppDoc\\lanyxk1");
  ASSERT_NE(lanyx, nullptr);
  EXPECT_EQ(lanyx->GetNodeAttr("mode"), "8");
  OpenFile(path);
  EXPECT_EQ(m_oDoc.RdModel(), rd_Parvel2K);
  EXPECT_EQ(m_oDoc.RdIntf()->FMode, 2);
}

struct TVersionCase {
  const char* m_sName;
  const char* m_sVersionAttr;  // the attribute text, empty for none
  bool m_fAccepted;
};

class AppDocVersion : public testing::TestWithParam<TVersionCase> {};

TEST_P(AppDocVersion, ReadAndWrite) {
  TTempDir dir;
  const std::string path = dir.File("v.rcf");
  WriteFile(path, std::string("<Pellox><AppDoc ") + GetParam().m_sVersionAttr +
                      " port=\"/dev/ttyS2\" model=\"pv3k\"><pv3k mode=\"3\"/><stuff/></AppDoc></Pellox>");
  TAppDoc doc;
  doc.SetFileName(path);
  doc.Open();
  EXPECT_TRUE(doc.Opened());
  EXPECT_EQ(doc.RdModel(), GetParam().m_fAccepted ? rd_Parvel3K : rd_Undef);
  EXPECT_EQ(doc.Port(), GetParam().m_fAccepted ? "/dev/ttyS2" : DOC_PORT_AUTO);

  doc.SaveAs(path);
  TMemXml xml(path);
  TMXNode* appDoc = xml.RootNode().ChildNodes().FindNode("Pellox\\AppDoc", false);
  ASSERT_NE(appDoc, nullptr);
  // A foreign version loses its children; a 1.x one keeps them and its text.
  EXPECT_EQ(appDoc->NodeExists("stuff"), GetParam().m_fAccepted);
  std::string expected = GetParam().m_sVersionAttr;
  EXPECT_EQ(appDoc->GetNodeAttr("version"),
            GetParam().m_fAccepted ? expected.substr(9, expected.size() - 10) : std::string("1.0"));
}

INSTANTIATE_TEST_SUITE_P(
    Versions, AppDocVersion,
    testing::Values(TVersionCase{"V10", "version=\"1.0\"", true}, TVersionCase{"V17", "version=\"1.7\"", true},
                    TVersionCase{"V1dot99", "version=\"1.99\"", true}, TVersionCase{"V20", "version=\"2.0\"", false},
                    TVersionCase{"V1", "version=\"1\"", false}, TVersionCase{"Junk", "version=\"abc\"", false},
                    TVersionCase{"SignOnly", "version=\"-.5\"", false},
                    TVersionCase{"Huge", "version=\"99999999999.1\"", false}, TVersionCase{"None", "", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(AppDocFile, KeysByPositionAndShortKeys) {
  std::string items;
  for (int i = 0; i < 40; ++i)
    items += "<k" + std::to_string(40 - i) + ">" + (i == 0 ? "12" : i == 31 ? "AbCd" : "000000000000") + "</k>";
  OpenFile(Put("k.rcf",
               "<Pellox><AppDoc version=\"1.0\" model=\"pv2k\"><pv2k><key num=\"1234\" block=\"x\"/>"
               "<RdKeys written=\"maybe\">" +
                   items + "</RdKeys></pv2k></AppDoc></Pellox>"));
  const TADBaseIntf& r = *m_oDoc.RdIntf();
  EXPECT_EQ(r.FMfKey, (TMifKey{0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r.FKeyBlock, 0);
  EXPECT_FALSE(r.m_fRdKeyWritten);
  EXPECT_EQ(r.m_aRdKeys[0][0], (TMifKey{0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(r.m_aRdKeys[0][1], (TMifKey{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.m_aRdKeys[1][15], (TMifKey{0xAB, 0xCD, 0xFF, 0xFF, 0xFF, 0xFF}));
}

struct TBadCase {
  const char* m_sName;
  std::string m_sBytes;
  bool m_fDamaged;  // not well-formed
};

class AppDocBadInput : public testing::TestWithParam<TBadCase> {};

// None of these may throw; whatever cannot be read keeps its default.
TEST_P(AppDocBadInput, OpensWithDefaults) {
  TTempDir dir;
  const std::string path = dir.File("bad.rcf");
  WriteFile(path, GetParam().m_sBytes);
  TAppDoc doc;
  doc.SetFileName(path);
  ASSERT_NO_THROW(doc.Open());
  EXPECT_TRUE(doc.Opened());
  EXPECT_FALSE(doc.Modifyed());
  EXPECT_EQ(doc.FileDamaged(), GetParam().m_fDamaged);
  if (const TADBaseIntf* r = doc.RdIntf()) {
    EXPECT_EQ(r->FState, -1);
    EXPECT_GE(r->FMode, 0);
  }
  doc.SetModifyed(true);
  ASSERT_NO_THROW(doc.Save());
}

std::string Truncated() {
  std::string s = ReadFile(TestData("foreign.rcf"));
  return s.substr(0, s.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Junk, AppDocBadInput,
    testing::Values(
        TBadCase{"Empty", "", true}, TBadCase{"Truncated", Truncated(), true},
        TBadCase{"Binary", "\x00\x98\xFF<\x98Pellox>\x01\x98<AppDoc version=\"1.0\" model=\"pv2k\x98\">"s, true},
        TBadCase{"Utf16NoMark", "<\0P\0e\0l\0l\0o\0x\0>\0"s, true},
        TBadCase{"Utf16WithMark", "\xFF\xFE<\0P\0>\0\x00\xD8"s, true},
        TBadCase{"BadValues",
                 "<Pellox><AppDoc version=\"1.0\" outFormat=\"yes\" model=\"lanyxk1\"><lanyxk1 mode=\"-\" "
                 "noParity=\"2.5\" uid1k=\"4294967296\" uidul=\"+\"><key num=\"zz\" block=\"\"/>"
                 "<RdKeys written=\"1\"><Item1>GG</Item1></RdKeys></lanyxk1></AppDoc></Pellox>",
                 false},
        TBadCase{"HugeValue",
                 "<Pellox><AppDoc version=\"1.0\" port=\"" + std::string(1 << 20, 'p') + "\" model=\"pv3k\"/></Pellox>",
                 false},
        TBadCase{"ModelElementWithText",
                 "<Pellox><AppDoc version=\"1.0\" model=\"pv3k\"><pv3k>text</pv3k></AppDoc></Pellox>", false},
        TBadCase{"RdKeysWithText",
                 "<Pellox><AppDoc version=\"1.0\" "
                 "model=\"pv3k\"><pv3k><RdKeys>t</RdKeys><key>t</key></pv3k></AppDoc></Pellox>",
                 false},
        TBadCase{"UnknownModel", "<Pellox><AppDoc version=\"1.0\" model=\"pv9k\"/></Pellox>", false}),
    [](const auto& AInfo) { return std::string(AInfo.param.m_sName); });

TEST_F(AppDocFile, BadValuesKeepDefaults) {
  OpenFile(Put("b.rcf",
               "<Pellox><AppDoc version=\"1.0\" outFormat=\"yes\" model=\"lanyxk1\"><lanyxk1 mode=\"-\" "
               "noParity=\"2.5\" uid1k=\"4294967296\" uidul=\"+\"><key num=\"zz\" block=\"\"/>"
               "<RdKeys written=\"1\"><Item1>GG</Item1></RdKeys></lanyxk1></AppDoc></Pellox>"));
  EXPECT_FALSE(m_oDoc.ChangeFormat());
  const TADBaseIntf& r = *m_oDoc.RdIntf();
  EXPECT_EQ(r.FMode, 0);
  EXPECT_FALSE(r.FNoParity);
  EXPECT_EQ(r.FUid1K, 0u);
  EXPECT_EQ(r.FUidUL, 0u);
  EXPECT_EQ(r.FMfKey, kFF);
  EXPECT_TRUE(r.m_fRdKeyWritten);
  EXPECT_EQ(r.m_aRdKeys[0][0], kFF);
}

TEST_F(AppDocFile, ReadingsOfNumbersAndBooleans) {
  OpenFile(Put("n.rcf",
               "<Pellox><AppDoc version=\"1.0\" outFormat=\"-1\" model=\"lanyxk1\"><lanyxk1 mode=\"+17\" "
               "noParity=\"tRuE\" uid1k=\"-2147483648\" uidul=\"2147483647\"><key block=\"-5\"/>"
               "</lanyxk1></AppDoc></Pellox>"));
  EXPECT_TRUE(m_oDoc.ChangeFormat());
  const TADBaseIntf& r = *m_oDoc.RdIntf();
  EXPECT_EQ(r.FMode, 17);
  EXPECT_TRUE(r.FNoParity);
  EXPECT_EQ(r.FUid1K, 0x80000000u);
  EXPECT_EQ(r.FUidUL, 0x7FFFFFFFu);
  EXPECT_EQ(r.FKeyBlock, -5);
}

TEST_F(AppDocFile, Utf8WithMarkAndUpperCaseKey) {
  const std::string path = Put("m.rcf", ReadFile(TestData("bom_utf8.rcf")));
  OpenFile(path);
  ASSERT_EQ(m_oDoc.RdModel(), rd_Parvel3K);
  EXPECT_EQ(m_oDoc.Port(), "/dev/serial/by-id/usb-Адаптер_用户");
  EXPECT_TRUE(m_oDoc.ChangeFormat());
  EXPECT_EQ(m_oDoc.RdIntf()->FMode, 16);
  EXPECT_EQ(m_oDoc.RdIntf()->FUid1K, 129u);
  EXPECT_EQ(m_oDoc.RdIntf()->FUidUL, 112u);
  EXPECT_EQ(m_oDoc.RdIntf()->FKeyBlock, 13);
  m_oDoc.SetModifyed(true);
  m_oDoc.Save();
  const std::string bytes = ReadFile(path);
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("model=\"pv3k\""), std::string::npos);
}

TEST_F(AppDocFile, Cp1251WithCyrillicStaysInTheCodePage) {
  const std::string original = ReadFile(TestData("cp1251.rcf"));
  const std::string path = Put("r.rcf", original);
  OpenFile(path);
  EXPECT_EQ(m_oDoc.Port(), "/dev/ttyКонвертер");
  EXPECT_EQ(m_oDoc.RdModel(), rd_Parvel2K);
  m_oDoc.SetModifyed(true);
  m_oDoc.Save();
  EXPECT_EQ(ReadFile(path), original);
}

TEST_F(AppDocFile, PortOutsideTheCodePageIsNotLost) {
  const std::string path = m_oDir.File("c.rcf");
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SetPort("/dev/serial/by-id/usb-转换器");
  m_oDoc.SaveAs(path);
  EXPECT_EQ(ReadFile(path).substr(0, 3), "\xEF\xBB\xBF");
  TAppDoc back;
  back.SetFileName(path);
  back.Open();
  EXPECT_EQ(back.Port(), "/dev/serial/by-id/usb-转换器");
}

TEST_F(AppDocFile, PortAutoIsEncoded) {
  const std::string path = m_oDir.File("p.rcf");
  m_oDoc.New(rd_Parvel2K);
  m_oDoc.SaveAs(path);
  EXPECT_NE(ReadFile(path).find("port=\"&lt;auto&gt;\""), std::string::npos);
}

TEST_F(AppDocFile, SaveWritesOnlyWhenModified) {
  const std::string path = m_oDir.File("s.rcf");
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SetFileName(path);
  m_nNotified = 0;
  m_oDoc.Save();
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(m_nNotified, 0);
  m_oDoc.SetModifyed(true);
  m_nNotified = 0;
  m_oDoc.Save();
  EXPECT_EQ(m_nNotified, 1);
  EXPECT_FALSE(m_oDoc.Modifyed());
  EXPECT_EQ(ReadFile(path), ReadFile(TestData("new_lanyxk1.rcf")));
}

// A file cut short opens with what it holds up to the cut and says that it
// was damaged; the next document that opens whole says nothing of it.
TEST_F(AppDocFile, CutFileIsReadAsFarAsItGoesAndKnownDamaged) {
  TAppDoc whole;
  whole.New(rd_Parvel2K);
  whole.SetPort("/dev/ttyUSB3");
  whole.RdIntf()->FMode = 8;
  whole.RdIntf()->m_aRdKeys[0][0] = {1, 2, 3, 4, 5, 6};
  whole.RdIntf()->m_aRdKeys[1][15] = {6, 5, 4, 3, 2, 1};
  const std::string path = m_oDir.File("whole.rcf");
  whole.SaveAs(path);
  const std::string bytes = ReadFile(path);
  ASSERT_GT(bytes.size(), 600u);

  OpenFile(Put("cut.rcf", bytes.substr(0, 300)));
  EXPECT_TRUE(m_oDoc.Opened());
  EXPECT_TRUE(m_oDoc.FileDamaged());
  EXPECT_TRUE(m_oDoc.FileHeldDoc());
  EXPECT_EQ(m_oDoc.RdModel(), rd_Parvel2K);
  EXPECT_EQ(m_oDoc.Port(), "/dev/ttyUSB3");
  EXPECT_EQ(m_oDoc.RdIntf()->FMode, 8);
  EXPECT_EQ(m_oDoc.RdIntf()->m_aRdKeys[1][15], kFF);  // beyond the cut

  OpenFile(path);
  EXPECT_FALSE(m_oDoc.FileDamaged());
  EXPECT_EQ(m_oDoc.RdIntf()->m_aRdKeys[1][15], (TMifKey{6, 5, 4, 3, 2, 1}));
  OpenFile(Put("cut.rcf", bytes.substr(0, 300)));
  m_oDoc.New(rd_LanyxK1);
  EXPECT_FALSE(m_oDoc.FileDamaged());
}

TEST_F(AppDocFile, MissingFileOpensEmpty) {
  OpenFile(m_oDir.File("missing.rcf"));
  EXPECT_TRUE(m_oDoc.Opened());
  EXPECT_EQ(m_oDoc.RdModel(), rd_Undef);
  EXPECT_EQ(m_oDoc.Port(), DOC_PORT_AUTO);
  EXPECT_FALSE(m_oDoc.FileDamaged());
  EXPECT_EQ(m_nNotified, 1);
}

TEST_F(AppDocFile, UnreadableFileLeavesDocumentClosedAndReset) {
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SetPort("/dev/ttyS9");
  m_nNotified = 0;
  const std::string path = m_oDir.File("dir.rcf");
  ASSERT_TRUE(std::filesystem::create_directory(path));
  m_oDoc.SetFileName(path);
  EXPECT_THROW(m_oDoc.Open(), EFileError);
  EXPECT_FALSE(m_oDoc.Opened());
  EXPECT_EQ(m_oDoc.RdModel(), rd_Undef);
  EXPECT_EQ(m_oDoc.RdIntf(), nullptr);
  EXPECT_EQ(m_oDoc.Port(), DOC_PORT_AUTO);
  EXPECT_EQ(m_nNotified, 1);  // the Close is told
}

TEST_F(AppDocFile, FailedWriteKeepsStateAndOldFile) {
  const std::string path = m_oDir.File("keep.rcf");
  m_oDoc.New(rd_LanyxK1);
  m_oDoc.SaveAs(path);
  const std::string before = ReadFile(path);
  m_oDoc.SetPort("/dev/ttyS1");
  EXPECT_THROW(m_oDoc.SaveAs(m_oDir.File("no/such/folder.rcf")), EFileError);
  EXPECT_EQ(m_oDoc.FileName(), path);
  EXPECT_TRUE(m_oDoc.Modifyed());
  // A target that cannot be replaced (a folder) fails, the old file stays.
  ASSERT_TRUE(std::filesystem::create_directory(m_oDir.File("folder.rcf")));
  m_oDoc.SetFileName(m_oDir.File("folder.rcf"));
  EXPECT_THROW(m_oDoc.Save(), EFileError);
  EXPECT_TRUE(m_oDoc.Modifyed());
  EXPECT_EQ(ReadFile(path), before);
}

}  // namespace
