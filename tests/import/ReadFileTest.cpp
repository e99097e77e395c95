// The one reader of the program's files: only a regular file (or a link to
// one) is read, never more than the caller's limit, and nothing blocks. Each
// read runs in a child, so that a read that would block fails the test
// instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "ChildRun.h"
#include "SpecialFiles.h"
#include "TestSupport.h"
#include "osAtomicFile.h"

namespace {

constexpr size_t kLimit = 1000;

// The code and text of a read in a child, "code|text|size".
std::string ReadInChild(const std::string& APath) {
  TChildRun run = RunInChild([&](int AReport) {
    std::string bytes;
    TOsFileResult r = OsReadFile(APath, bytes, kLimit);
    ReportText(AReport, std::to_string(r.m_nCode) + "|" + r.m_sText + "|" + std::to_string(bytes.size()));
    return 0;
  });
  return run.m_nCode == 0 ? run.m_sReport : "hung or crashed";
}

struct TReadCase {
  const char* m_sName;
  // Makes the file in the folder and gives its path.
  std::function<std::string(const TTempDir& ADir)> m_fnMake;
  std::string m_sExpected;  // "code|text|size"
};
void PrintTo(const TReadCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

const std::string kNotRegular = std::to_string(EINVAL) + "|Not a regular file|0";
const std::string kTooLarge = std::to_string(EFBIG) + "|File too large (more than 1000 bytes)|0";

class ReadFileTest : public testing::TestWithParam<TReadCase> {};

TEST_P(ReadFileTest, OnlyRegularFilesWithinTheLimit) {
  TTempDir dir;
  const std::string path = GetParam().m_fnMake(dir);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(ReadInChild(path), GetParam().m_sExpected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ReadFileTest,
    testing::Values(TReadCase{"Regular",
                              [](const TTempDir& d) {
                                WriteFile(d.File("a"), "abc");
                                return d.File("a");
                              },
                              "0||3"},
                    TReadCase{"LinkToRegular",
                              [](const TTempDir& d) {
                                WriteFile(d.File("a"), "abc");
                                (void)!symlink("a", d.File("link").c_str());
                                return d.File("link");
                              },
                              "0||3"},
                    TReadCase{"AtTheLimit",
                              [](const TTempDir& d) {
                                WriteFile(d.File("a"), std::string(kLimit, 'x'));
                                return d.File("a");
                              },
                              "0||1000"},
                    TReadCase{"OneByteOverTheLimit",
                              [](const TTempDir& d) {
                                WriteFile(d.File("a"), std::string(kLimit + 1, 'x'));
                                return d.File("a");
                              },
                              kTooLarge},
                    TReadCase{"SparseTwoGiB",
                              [](const TTempDir& d) {
                                MakeSparseFile(d.File("a"), off_t{2} << 30);
                                return d.File("a");
                              },
                              kTooLarge},
                    TReadCase{"Missing", [](const TTempDir& d) { return d.File("none"); },
                              std::to_string(ENOENT) + "|" + std::strerror(ENOENT) + "|0"},
                    TReadCase{"Folder",
                              [](const TTempDir& d) {
                                mkdir(d.File("sub").c_str(), 0700);
                                return d.File("sub");
                              },
                              std::to_string(EISDIR) + "|" + std::strerror(EISDIR) + "|0"},
                    TReadCase{"FifoWithoutWriter",
                              [](const TTempDir& d) {
                                mkfifo(d.File("fifo").c_str(), 0600);
                                return d.File("fifo");
                              },
                              kNotRegular},
                    TReadCase{"FifoWithASilentWriter",
                              [](const TTempDir& d) {
                                mkfifo(d.File("fifo").c_str(), 0600);
                                // Held open for the rest of the test process: the writer never writes.
                                open(d.File("fifo").c_str(), O_RDWR | O_CLOEXEC);
                                return d.File("fifo");
                              },
                              kNotRegular},
                    TReadCase{"LinkToFifo",
                              [](const TTempDir& d) {
                                mkfifo(d.File("fifo").c_str(), 0600);
                                (void)!symlink("fifo", d.File("link").c_str());
                                return d.File("link");
                              },
                              kNotRegular},
                    TReadCase{"CharacterDevice", [](const TTempDir&) { return std::string("/dev/null"); }, kNotRegular},
                    TReadCase{"Socket",
                              [](const TTempDir& d) {
                                MakeSocketFile(d.File("sock"));
                                return d.File("sock");
                              },
                              kNotRegular}),
    [](const testing::TestParamInfo<TReadCase>& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(OpenRegularFile, CreatesAMissingFileForWriting) {
  TTempDir dir;
  TOsFd fd;
  TOsFileResult r = OsOpenRegularFile(dir.File("log"), O_WRONLY | O_APPEND | O_CREAT, fd);
  ASSERT_TRUE(r.Ok()) << r.m_sText;
  ASSERT_EQ(write(fd.Get(), "x", 1), 1);
  EXPECT_EQ(ReadFile(dir.File("log")), "x");
}

TEST(OpenRegularFile, NeverOpensAFifoForWriting) {
  TTempDir dir;
  ASSERT_EQ(mkfifo(dir.File("fifo").c_str(), 0600), 0);
  TChildRun run = RunInChild([&](int AReport) {
    TOsFd fd;
    TOsFileResult r = OsOpenRegularFile(dir.File("fifo"), O_WRONLY | O_APPEND | O_CREAT, fd);
    ReportText(AReport, r.m_sText);
    return fd.IsValid() ? 1 : 0;
  });
  EXPECT_EQ(run.m_nCode, 0);
  EXPECT_EQ(run.m_sReport, "Not a regular file");
}

}  // namespace
