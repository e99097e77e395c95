// Whole-file reading and the atomic replacement of files.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TestSupport.h"
#include "osAtomicFile.h"

namespace {

mode_t ModeOf(const std::string& APath) {
  struct stat st;
  EXPECT_EQ(stat(APath.c_str(), &st), 0);
  return st.st_mode & 07777;
}

size_t EntriesIn(const std::string& ADir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(ADir), {}));
}

TEST(AtomicFile, NewFileGetsDefaultModeLessUmask) {
  TTempDir dir;
  mode_t old = umask(027);
  TOsFileResult r = OsReplaceFile(dir.File("a"), "data");
  umask(old);
  ASSERT_TRUE(r.Ok()) << r.m_sText;
  EXPECT_EQ(ReadFile(dir.File("a")), "data");
  EXPECT_EQ(ModeOf(dir.File("a")), 0640u);
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, ReplacementKeepsPermissions) {
  TTempDir dir;
  const std::string path = dir.File("a");
  WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0600), 0);
  ASSERT_TRUE(OsReplaceFile(path, "new").Ok());
  EXPECT_EQ(ReadFile(path), "new");
  EXPECT_EQ(ModeOf(path), 0600u);
}

TEST(AtomicFile, SymbolicLinkIsFollowed) {
  TTempDir dir;
  WriteFile(dir.File("real"), "old");
  ASSERT_EQ(symlink("real", dir.File("link").c_str()), 0);
  ASSERT_TRUE(OsReplaceFile(dir.File("link"), "new").Ok());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link")));
  EXPECT_EQ(ReadFile(dir.File("real")), "new");
}

TEST(AtomicFile, FullDiskLeavesOldFileAndNoTemporary) {
  TTempDir dir;
  const std::string path = dir.File("a");
  WriteFile(path, "old content");
  // A file size limit fails the write just as a full disk does.
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TOsFileResult r = OsReplaceFile(path, std::string(4096, 'x'));
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(r.Ok());
  EXPECT_EQ(r.m_nCode, EFBIG);
  EXPECT_FALSE(r.m_sText.empty());
  EXPECT_EQ(ReadFile(path), "old content");
  EXPECT_EQ(EntriesIn(dir.Path()), 1u);
}

TEST(AtomicFile, FailuresCarryTheSystemReason) {
  TTempDir dir;
  ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0755), 0);
  struct TCase {
    std::string m_sPath;
    int m_nCode;
  };
  for (const TCase& c : {TCase{dir.File("none/a"), ENOENT}, TCase{dir.File("sub"), EISDIR}, TCase{"", ENOENT}}) {
    TOsFileResult r = OsReplaceFile(c.m_sPath, "x");
    EXPECT_EQ(r.m_nCode, c.m_nCode) << c.m_sPath;
    EXPECT_FALSE(r.m_sText.empty());
  }
}

TEST(AtomicFile, ReadWholeFile) {
  TTempDir dir;
  std::string big(300000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(dir.File("a"), big);
  std::string got;
  ASSERT_TRUE(OsReadFile(dir.File("a"), got, 1 << 20).Ok());
  EXPECT_EQ(got, big);
  TOsFileResult r = OsReadFile(dir.File("missing"), got, 1 << 20);
  EXPECT_EQ(r.m_nCode, ENOENT);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(OsReadFile(dir.Path(), got, 1 << 20).m_nCode, EISDIR);
}

TEST(AtomicFile, Exists) {
  TTempDir dir;
  WriteFile(dir.File("a"), "");
  EXPECT_TRUE(OsFileExists(dir.File("a")));
  EXPECT_TRUE(OsFileExists(dir.Path()));
  EXPECT_FALSE(OsFileExists(dir.File("b")));
  EXPECT_FALSE(OsFileExists(dir.File("a/b")));
  EXPECT_FALSE(OsFileExists(""));
}

}  // namespace
