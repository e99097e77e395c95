// What a save may replace: a regular file or a link to one that the user may
// write, and nothing else. Saves run in a child, so that one that would block
// fails the test instead of hanging it; a file of another user is saved by a
// child that has become nobody.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "ChildRun.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "osAtomicFile.h"

namespace {

namespace fs = std::filesystem;

// "code|text" of a save in a child.
std::string SaveInChild(const std::string& APath, bool AAsNobody) {
  TChildRun run = RunInChild([&](int AReport) {
    if (AAsNobody && !BecomeNobody()) return 20;
    TOsFileResult r = OsReplaceFile(APath, "new");
    ReportText(AReport, std::to_string(r.m_nCode) + "|" + r.m_sText);
    return 0;
  });
  return run.m_nCode == 0 ? run.m_sReport : "hung, crashed or no nobody: " + std::to_string(run.m_nCode);
}

fs::file_type TypeOf(const std::string& APath) { return fs::symlink_status(APath).type(); }

struct TSaveCase {
  const char* m_sName;
  // Makes the target in the folder and gives its path; may skip.
  std::function<std::string(const TTempDir& ADir)> m_fnMake;
  std::string m_sExpected;    // "code|text"
  bool m_fNeedsRoot = false;  // to make a device node, or to save as nobody
  bool m_fAsNobody = false;
};
void PrintTo(const TSaveCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

const std::string kSaved = "0|";
const std::string kNotRegular = std::to_string(EINVAL) + "|Not a regular file";

class SaveTargetTest : public testing::TestWithParam<TSaveCase> {};

TEST_P(SaveTargetTest, ReplacesOnlyWhatMayBeReplaced) {
  const TSaveCase& c = GetParam();
  if (c.m_fNeedsRoot && !CanBecomeNobody()) GTEST_SKIP() << "needs root";
  TTempDir dir;
  const std::string path = c.m_fnMake(dir);
  ASSERT_FALSE(path.empty()) << "the target could not be made";
  const fs::file_type before = TypeOf(path);
  const std::string oldBytes = before == fs::file_type::regular ? ReadFile(path) : std::string();
  EXPECT_EQ(SaveInChild(path, c.m_fAsNobody), c.m_sExpected);
  if (c.m_sExpected == kSaved) {
    EXPECT_EQ(ReadFile(path), "new");
  } else {
    EXPECT_EQ(TypeOf(path), before) << "the target was replaced";
    if (before == fs::file_type::regular) {
      EXPECT_EQ(ReadFile(path), oldBytes);
    }
  }
  // No temporary file is left beside the target.
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

std::string Regular(const TTempDir& ADir, const std::string& AName) {
  WriteFile(ADir.File(AName), "old");
  return ADir.File(AName);
}

// A device node of our own (the null device), so that a fault never touches the system's.
std::string Device(const TTempDir& ADir) {
  if (mknod(ADir.File("tty").c_str(), S_IFCHR | 0600, makedev(1, 3)) != 0) return {};
  return ADir.File("tty");
}

// A file of nobody's that nobody may not write, in a folder that nobody may.
std::string ReadOnlyOfNobody(const TTempDir& ADir) {
  const std::string path = Regular(ADir, "ro.rcf");
  chmod(path.c_str(), 0444);
  if (chown(path.c_str(), 65534, 65534) != 0 || chown(ADir.Path().c_str(), 65534, 65534) != 0) return {};
  return path;
}

INSTANTIATE_TEST_SUITE_P(
    Targets, SaveTargetTest,
    testing::Values(TSaveCase{"Missing", [](const TTempDir& d) { return d.File("new.rcf"); }, kSaved},
                    TSaveCase{"Regular", [](const TTempDir& d) { return Regular(d, "a.rcf"); }, kSaved},
                    TSaveCase{"LinkToRegular",
                              [](const TTempDir& d) {
                                Regular(d, "a.rcf");
                                (void)!symlink("a.rcf", d.File("link.rcf").c_str());
                                return d.File("link.rcf");
                              },
                              kSaved},
                    TSaveCase{"NameOf250Bytes",
                              [](const TTempDir& d) { return d.File(std::string(246, 'n') + ".rcf"); }, kSaved},
                    TSaveCase{"NameOf255Bytes",
                              [](const TTempDir& d) { return Regular(d, std::string(251, 'n') + ".rcf"); }, kSaved},
                    TSaveCase{"Folder",
                              [](const TTempDir& d) {
                                mkdir(d.File("sub").c_str(), 0700);
                                return d.File("sub");
                              },
                              std::to_string(EISDIR) + "|" + std::strerror(EISDIR)},
                    TSaveCase{"Fifo",
                              [](const TTempDir& d) {
                                mkfifo(d.File("fifo").c_str(), 0600);
                                return d.File("fifo");
                              },
                              kNotRegular},
                    TSaveCase{"Socket",
                              [](const TTempDir& d) {
                                int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                                sockaddr_un addr{};
                                addr.sun_family = AF_UNIX;
                                std::strncpy(addr.sun_path, d.File("sock").c_str(), sizeof addr.sun_path - 1);
                                bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                                close(fd);
                                return d.File("sock");
                              },
                              kNotRegular},
                    TSaveCase{"CharacterDevice", Device, kNotRegular, true},
                    TSaveCase{"LinkToCharacterDevice",
                              [](const TTempDir& d) {
                                (void)!symlink("tty", d.File("link").c_str());
                                return Device(d).empty() ? std::string() : d.File("link");
                              },
                              kNotRegular, true},
                    TSaveCase{"ReadOnlyFileOfTheUser", ReadOnlyOfNobody,
                              std::to_string(EACCES) + "|" + std::strerror(EACCES), true, true}),
    [](const testing::TestParamInfo<TSaveCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// Without root the user's own read-only file is refused directly.
TEST(SaveTarget, ReadOnlyFileIsRefusedWithoutRoot) {
  if (CanBecomeNobody()) GTEST_SKIP() << "root may write any file; the table tries it as nobody";
  TTempDir dir;
  const std::string path = Regular(dir, "ro.rcf");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_EQ(SaveInChild(path, false), std::to_string(EACCES) + "|" + std::strerror(EACCES));
  EXPECT_EQ(ReadFile(path), "old");
}

}  // namespace
