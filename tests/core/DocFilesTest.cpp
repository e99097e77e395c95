// Documents and settings that are no files of ours: a FIFO, a device, a
// folder or a huge file gives the file error with the path, never a hang,
// and the document is left as a failed open or save leaves it. Reads run in
// a child, so that one that would block fails the test instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "ChildRun.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "uAppConfig.h"
#include "uAppDoc.h"
#include "uErrors.h"

namespace {

struct TBadFile {
  const char* m_sName;
  std::function<void(const std::string& APath)> m_fnMake;
  const char* m_sReason;
};
void PrintTo(const TBadFile& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

const TBadFile kBadFiles[] = {
    {"Fifo", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "Not a regular file"},
    {"FifoWithASilentWriter",
     [](const std::string& p) {
       mkfifo(p.c_str(), 0600);
       open(p.c_str(), O_RDWR | O_CLOEXEC);  // held by the test process, never written
     },
     "Not a regular file"},
    {"Folder", [](const std::string& p) { mkdir(p.c_str(), 0700); }, "Is a directory"},
    {"JustOver16MiB", [](const std::string& p) { MakeSparseFile(p, (off_t{16} << 20) + 1); },
     "File too large (more than 16 MiB)"},
};

class BadDocumentTest : public testing::TestWithParam<TBadFile> {
protected:
  void SetUp() override { GetParam().m_fnMake(m_sPath); }
  std::string Expected() const { return "E:Cannot open file \"" + m_sPath + "\". " + GetParam().m_sReason; }

  TTempDir m_oDir;
  const std::string m_sPath = m_oDir.File("bad.rcf");
};

TEST_P(BadDocumentTest, OpenGivesTheFileErrorAndLeavesTheDocumentClosed) {
  EXPECT_EQ(RaisedInChild<EFileError>([&] {
              TAppDoc doc;
              doc.SetFileName(m_sPath);
              try {
                doc.Open();
              } catch (const EFileError&) {
                if (doc.Opened() || doc.RdModel() != rd_Undef) throw EFileError("left open");
                throw;
              }
            }),
            Expected());
}

TEST_P(BadDocumentTest, SaveAsGivesTheFileErrorAndKeepsNameAndChanges) {
  EXPECT_EQ(RaisedInChild<EFileError>([&] {
              TAppDoc doc;
              doc.New(rd_LanyxK1);
              doc.SetPort("/dev/ttyUSB0");
              try {
                doc.SaveAs(m_sPath);
              } catch (const EFileError&) {
                if (!doc.FileName().empty() || !doc.Modifyed()) throw EFileError("name or changes lost");
                throw;
              }
            }),
            Expected());
  EXPECT_FALSE(std::filesystem::is_regular_file(m_sPath) && std::filesystem::file_size(m_sPath) < 100)
      << "the target was replaced";
}

TEST_P(BadDocumentTest, SettingsGiveTheFileError) {
  EXPECT_EQ(RaisedInChild<EFileError>([&] {
              TAppConfig cfg;
              cfg.SetFileName(m_sPath);
              cfg.SingleInstance();
            }),
            Expected());
}

INSTANTIATE_TEST_SUITE_P(Files, BadDocumentTest, testing::ValuesIn(kBadFiles),
                         [](const testing::TestParamInfo<TBadFile>& AInfo) {
                           return std::string(AInfo.param.m_sName);
                         });

mode_t ModeOf(const std::string& APath) {
  struct stat st {};
  EXPECT_EQ(stat(APath.c_str(), &st), 0) << APath;
  return st.st_mode & 07777;
}

TEST(SettingsFolder, IsMadeForTheUserAlone) {
  TTempDir dir;
  TAppConfig cfg;
  cfg.SetFileName(dir.File("config/Veltrane/Pellox/Pellox.xml"));
  const mode_t old = umask(022);
  cfg.SetDebugLog(true);
  umask(old);
  for (const char* folder : {"config", "config/Veltrane", "config/Veltrane/Pellox"})
    EXPECT_EQ(ModeOf(dir.File(folder)), 0700u) << folder;
}

}  // namespace
