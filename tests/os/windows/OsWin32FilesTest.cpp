// Files on Windows: a save replaces the target whole with ReplaceFileW or
// leaves it as it was, and the file version comes from VERSIONINFO (a library
// built for the test carries one, VersionResource.rc).

#include "osAtomicFile.h"
#include "osFileVersion.h"
#include "osFolders.h"
#include "osWin32.h"

#include <fcntl.h>
#include <io.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

class OsWin32Files : public testing::Test {
protected:
  void SetUp() override {
    m_sDir = osMakePrivateDir(osTempDir() + "/pellox-files-");
    ASSERT_FALSE(m_sDir.empty());
  }
  void TearDown() override {
    for (const std::string& name : Names()) ::DeleteFileW(OsWide(m_sDir + "/" + name).c_str());
    ::RemoveDirectoryW(OsWide(m_sDir).c_str());
  }
  std::string File(const char* AName) const { return m_sDir + "/" + AName; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = ::FindFirstFileW(OsWide(m_sDir + "/*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      const std::string name = OsNarrow(found.cFileName);
      if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(h, &found));
    ::FindClose(h);
    return names;
  }
  std::string Read(const std::string& APath) const {
    std::string bytes;
    EXPECT_TRUE(OsReadFile(APath, bytes, 1 << 20).Ok());
    return bytes;
  }

  std::string m_sDir;
};

TEST_F(OsWin32Files, NewFileAndReplacementLeaveNoTemporaryFile) {
  const std::string path = File("Склад.rcf");
  ASSERT_TRUE(OsReplaceFile(path, "first").Ok());
  EXPECT_EQ(Read(path), "first");
  ASSERT_TRUE(OsReplaceFile(path, std::string(100000, 'x')).Ok());
  EXPECT_EQ(Read(path), std::string(100000, 'x'));
  EXPECT_EQ(Names(), std::vector<std::string>{"Склад.rcf"});
}

// Wine's ReplaceFileW gives the target the replacement's attributes.
bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

TEST_F(OsWin32Files, ReplacementKeepsTheTargetsAttributes) {
  if (UnderWine()) GTEST_SKIP() << "Wine's ReplaceFileW does not keep the target's attributes";
  const std::string path = File("hidden.xml");
  ASSERT_TRUE(OsReplaceFile(path, "old").Ok());
  ASSERT_TRUE(::SetFileAttributesW(OsWide(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(OsReplaceFile(path, "new").Ok());
  EXPECT_EQ(Read(path), "new");
  EXPECT_TRUE(::GetFileAttributesW(OsWide(path).c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST_F(OsWin32Files, TargetHeldOpenWithoutSharingStaysWhole) {
  const std::string path = File("held.rcf");
  ASSERT_TRUE(OsReplaceFile(path, "old contents").Ok());
  // Another program that reads it and lets nobody delete or rename it.
  TOsHandle held(
      ::CreateFileW(OsWide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const TOsFileResult r = OsReplaceFile(path, "new contents");
  EXPECT_FALSE(r.Ok());
  EXPECT_FALSE(r.m_sText.empty());
  held.Reset();
  EXPECT_EQ(Read(path), "old contents");
  EXPECT_EQ(Names(), std::vector<std::string>{"held.rcf"});
}

TEST_F(OsWin32Files, ReadOnlyTargetAndFolderAreRefused) {
  const std::string path = File("locked.xml");
  ASSERT_TRUE(OsReplaceFile(path, "old").Ok());
  ASSERT_TRUE(::SetFileAttributesW(OsWide(path).c_str(), FILE_ATTRIBUTE_READONLY));
  const TOsFileResult r = OsReplaceFile(path, "new");
  EXPECT_EQ(r.m_nCode, EACCES);
  ::SetFileAttributesW(OsWide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(OsReplaceFile(m_sDir, "x").m_nCode, EISDIR);
  std::string bytes;
  EXPECT_EQ(OsReadFile(m_sDir, bytes, 100).m_nCode, EISDIR);
  EXPECT_EQ(OsReadFile(File("missing"), bytes, 100).m_nCode, ENOENT);
  EXPECT_FALSE(OsFileExists(File("missing")));
  EXPECT_TRUE(OsFileExists(path));
}

// As the port library's log opens its file: created, then appended to.
TEST_F(OsWin32Files, OpenForAppendingCreatesAndAppends) {
  const std::string path = File("Pellox.log");
  for (const char* line : {"one\n", "two\n"}) {
    TOsFd fd;
    ASSERT_TRUE(OsOpenRegularFile(path, O_WRONLY | O_APPEND | O_CREAT, fd, 0644).Ok());
    ASSERT_EQ(::_write(fd.Get(), line, 4), 4);
  }
  EXPECT_EQ(Read(path), "one\ntwo\n");  // no line-end translation
  TOsFd fd;
  EXPECT_EQ(OsOpenRegularFile(m_sDir, O_RDONLY, fd).m_nCode, EISDIR);
  EXPECT_FALSE(fd);
  EXPECT_EQ(OsOpenRegularFile(File("missing"), O_RDONLY, fd).m_nCode, ENOENT);
}

TEST_F(OsWin32Files, DeviceNamesAreNoFiles) {
  std::string bytes;
  EXPECT_EQ(OsReadFile("NUL", bytes, 100).m_nCode, EINVAL);
}

std::string OwnFile() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return OsNarrow(self);
}

TEST(OsWin32FileVersion, ComesFromTheVersionResource) {
  const auto words = osReadVersionNote(PELLOX_VERSIONED_FILE);
  ASSERT_TRUE(words.has_value());
  EXPECT_EQ(*words, (std::array<uint16_t, 4>{3, 14, 15, 92}));
}

TEST(OsWin32FileVersion, FilesWithoutOneHaveNone) {
  EXPECT_FALSE(osReadVersionNote(OwnFile() + ".missing").has_value());
  const std::string text = osTempDir() + "/pellox-version-" + std::to_string(::GetCurrentProcessId()) + ".txt";
  ASSERT_TRUE(OsReplaceFile(text, "MZ no program").Ok());
  EXPECT_FALSE(osReadVersionNote(text).has_value());
  ::DeleteFileW(OsWide(text).c_str());
}

}  // namespace
