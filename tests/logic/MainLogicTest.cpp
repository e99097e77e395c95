#include <gtest/gtest.h>

#include <filesystem>

#include "MainLogic.h"
#include "TestSupport.h"

namespace {

TEST(MainLogic, WorkModeIndexMapsBothWays) {
  struct TCase {
    int m_nCode, m_nIndex;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 4}, {8, 5}, {9, 6}, {16, 7}, {17, 8}};
  for (const TCase& c : cases) {
    EXPECT_EQ(WorkModeToIndex(c.m_nCode), c.m_nIndex) << c.m_nCode;
    EXPECT_EQ(IndexToWorkMode(c.m_nIndex), c.m_nCode) << c.m_nIndex;
  }
}

TEST(MainLogic, WorkModesOutsideTheListHaveNoIndex) {
  for (int code : {4, 5, 6, 10, 15, 18, 63}) EXPECT_EQ(WorkModeToIndex(code), -1) << code;
  EXPECT_EQ(WorkModeToIndex(-3), -3);
  EXPECT_EQ(IndexToWorkMode(-1), 0);
  EXPECT_EQ(IndexToWorkMode(9), 0);
}

TEST(MainLogic, ModelIndexMapsBothWays) {
  const int count = static_cast<int>(RdModelTable().size());
  EXPECT_EQ(RdModelToIndex(rd_Undef), -1);
  EXPECT_EQ(IndexToRdModel(-1), rd_Undef);
  EXPECT_EQ(IndexToRdModel(count), rd_Undef);
  for (int i = 0; i < count; ++i) {
    EXPECT_NE(IndexToRdModel(i), rd_Undef) << i;
    EXPECT_EQ(RdModelToIndex(IndexToRdModel(i)), i);
  }
  for (const TRdModelRow& row : RdModelTable()) EXPECT_EQ(IndexToRdModel(RdModelToIndex(row.m_nModel)), row.m_nModel);
}

// A model always has a mode of the work-mode list to choose.
TEST(MainLogic, EveryModelOffersAModeOfTheList) {
  for (const TRdModelRow& row : RdModelTable()) {
    bool any = false;
    for (const TWorkMode& mode : WorkModes) any = any || RdModelOffersWorkMode(row.m_nModel, mode.m_nCode);
    EXPECT_TRUE(any) << row.m_sKey;
  }
}

TEST(MainLogic, UidBitsChangeOnlyWhatIsTouched) {
  EXPECT_EQ(WithUidFlag(0x35, 0x08, true), 0x3Du);
  EXPECT_EQ(WithUidFlag(0x3D, 0x08, false), 0x35u);
  EXPECT_EQ(WithUidFlag(0x1FF, 0x80, false), 0x17Fu);
  EXPECT_EQ(WithUidOffs(0x8B, 6), 0xEBu);
  EXPECT_EQ(WithUidOffs(0x1FF, 0), 0x18Fu);
  EXPECT_EQ(WithUidOffs(0, 9), 0x10u);  // only three bits
  EXPECT_EQ(UidOffs(0xEB), 6);
}

// The one table of the UID options, read both ways: each control writes
// exactly its own bits and reads them back.
TEST(MainLogic, UidOptionsWriteAndReadOnlyTheirOwnBits) {
  const TOutFormat all{9, true, 0x1FF, 0x1FF};
  for (const TUidOption& o : UidOptions) {
    const int top = o.m_nMask == UID_OFFS_MASK ? 7 : 1;
    for (int value = 0; value <= top; ++value) {
      TOutFormat f = WithUidOption(o, all, value);
      EXPECT_EQ(UidOptionValue(o, f), value) << o.m_sComponent;
      f.*o.m_pField = (f.*o.m_pField & ~o.m_nMask) | (all.*o.m_pField & o.m_nMask);
      EXPECT_EQ(f, all) << o.m_sComponent << " " << value;
    }
  }
}

// In either layout no two controls share a bit, and each page edits its own field.
TEST(MainLogic, UidOptionsOfALayoutShareNoBit) {
  for (bool old : {false, true}) {
    uint32_t used1K = 0, usedUL = 0;
    for (const TUidOption& o : UidOptions) {
      const bool uid1K = o.m_pField == &TOutFormat::m_nUid1K;
      EXPECT_EQ(uid1K, o.m_nPage != up_UidUL) << o.m_sComponent;
      if (!UidOptionShown(o, old)) continue;
      uint32_t& used = uid1K ? used1K : usedUL;
      EXPECT_EQ(used & o.m_nMask, 0u) << o.m_sComponent;
      used |= o.m_nMask;
    }
    EXPECT_EQ(used1K, old ? 0xF9u : 0xFBu);  // bit 2 is free; bit 1 belongs to the newer layout
    EXPECT_EQ(usedUL, 0xFFu);
  }
}

TEST(MainLogic, StateTexts) {
  EXPECT_EQ(RdStateText(0), "Reader UID");
  EXPECT_EQ(RdStateText(3), "The reader of the code entered on the key sectors through the RS-485.");
  EXPECT_EQ(RdStateText(-1), "???");
  EXPECT_EQ(RdStateText(4), "???");
}

TEST(MainLogic, DefaultExtensionOnlyWithoutOne) {
  EXPECT_EQ(WithDefaultExt("/tmp/test", ".rcf"), "/tmp/test.rcf");
  EXPECT_EQ(WithDefaultExt("/tmp/test.txt", ".rcf"), "/tmp/test.txt");
  EXPECT_EQ(WithDefaultExt("/tmp/a.d/test", ".rcf"), "/tmp/a.d/test.rcf");
}

TEST(MainLogic, FileFilterBecomesQtNameFilters) {
  EXPECT_EQ(FileFilterToQt("Documents (*.rcf)|*.rcf|All files (*.*)|*.*"), "Documents (*.rcf);;All files (*.*)");
  EXPECT_EQ(FileFilterToQt("Docs|*.rcf;*.xml"), "Docs (*.rcf *.xml)");
}

TEST(MainLogic, TitleForms) {
  EXPECT_EQ(DocTitle(false, "/x/a.rcf", true, "COM4", true), "Quorvane");
  EXPECT_EQ(DocTitle(true, "", false, "COM4", false), "Quorvane - <Noname>");
  EXPECT_EQ(DocTitle(true, "", true, "COM4", false), "Quorvane - <Noname>[COM4]");
  EXPECT_EQ(DocTitle(true, "/x/a.rcf", true, "/dev/ttyUSB0", true), "Quorvane - a.rcf[/dev/ttyUSB0]*");
}

TEST(MainLogic, ReadUidOptionsDeriveChangeFormat) {
  struct TCase {
    bool m_fOld;
    uint32_t m_nRead4, m_nRead7, m_nDoc4;
    bool m_fChanged;
    uint32_t m_nStored4;
  } cases[] = {
      // newer firmware: bit 0 alone is the WG limit, the document keeps its other bits
      {false, 0x01, 0x00, 0xF4, false, 0xF5},
      {false, 0x00, 0x00, 0xF5, false, 0xF4},
      {false, 0x09, 0x00, 0xF4, true, 0x09},
      {false, 0x00, 0x02, 0xF4, true, 0x00},
      // old firmware: any bit is a format change, else the document's value stays
      {true, 0x01, 0x00, 0xF4, true, 0x01},
      {true, 0x00, 0x00, 0xF5, false, 0xF5},
  };
  for (const TCase& c : cases) {
    TReadUidResult r = MergeReadUid(c.m_fOld, c.m_nRead4, c.m_nRead7, c.m_nDoc4);
    EXPECT_EQ(r.m_fChangeFormat, c.m_fChanged) << c.m_nRead4 << " " << c.m_nRead7;
    EXPECT_EQ(r.m_nUid1K, c.m_nStored4) << c.m_nRead4 << " " << c.m_nRead7;
  }
}

TEST(MainLogic, WriteWithoutChangeFormatSendsOnlyTheWgBit) {
  struct TCase {
    bool m_fOld, m_fChangeFormat;
    uint32_t m_nSent4, m_nSent7;
  } cases[] = {
      {false, false, 0x01, 0x00},  // newer firmware: bit 0 alone, the WG limit
      {true, false, 0x00, 0x00},   // old firmware: nothing
      {false, true, 0xF5, 0x8B},   // a format change sends the document's options
  };
  for (const TCase& c : cases) {
    uint32_t u4 = 0xF5, u7 = 0x8B;
    UidForWrite(c.m_fOld, c.m_fChangeFormat, u4, u7);
    EXPECT_EQ(u4, c.m_nSent4) << c.m_fOld << " " << c.m_fChangeFormat;
    EXPECT_EQ(u7, c.m_nSent7) << c.m_fOld << " " << c.m_fChangeFormat;
  }
}


}  // namespace

namespace {

// The file dialogs start in the document's folder, else in the documents
// folder, else (a fresh account has none) in the home folder: always one that
// exists, as the dialog takes a missing one for the file's name.
TEST(MainLogic, FileDialogStartsInAFolderThatExists) {
  TTempDir dir("dlgdir");
  std::filesystem::create_directories(dir.File("site"));
  std::filesystem::create_directories(dir.File("Documents"));
  const std::string docs = dir.File("Documents"), missing = dir.File("home/Documents"), home = dir.File("home");
  struct TCase {
    std::string m_sDoc, m_sDocuments, m_sFolder;
  } cases[] = {
      {dir.File("site/door.rcf"), missing, dir.File("site")},  // the file need not exist yet
      {"", docs, docs},                                        // a new document
      {dir.File("gone/door.rcf"), docs, docs},                 // its folder went away
      {"", missing, home},                                     // a fresh account
      {dir.File("gone/door.rcf"), missing, home},
      {"", "", home},  // no documents folder known
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DocDialogFolder(c.m_sDoc, c.m_sDocuments, home), c.m_sFolder) << c.m_sDoc << " " << c.m_sDocuments;
}

}  // namespace
