// Programs started on Windows get their arguments back as given (the command
// line is quoted as the runtime splits it) and report their exit code; the
// user's folders are the shell's known folders, in the program's "/" form.
// The program starts itself as "--args FILE ARG..." to write what it got.

#include "osFolders.h"
#include "osShell.h"
#include "osWin32.h"

#include <shellapi.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string OwnFile() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return OsNarrow(self);
}

std::string TempFile(const char* APart) {
  return osTempDir() + "/pellox-" + APart + "-" + std::to_string(::GetCurrentProcessId()) + ".txt";
}

std::string ReadAll(const std::string& APath) {
  std::ifstream in(std::filesystem::path(OsWide(APath)), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class OsWin32Spawn : public testing::TestWithParam<const char*> {};

TEST_P(OsWin32Spawn, ArgumentComesBackAsGiven) {
  const std::string out = TempFile("args");
  const std::string arg = GetParam();
  const TOsSpawnResult r = osSpawnAndWait({OwnFile(), "--args", out, arg, "last"}, 30000);
  ASSERT_EQ(r.m_nError, 0);
  EXPECT_EQ(r.m_nExitCode, 0);
  EXPECT_EQ(ReadAll(out), arg + "\nlast\n");
  ::DeleteFileW(OsWide(out).c_str());
}

INSTANTIATE_TEST_SUITE_P(Quoting, OsWin32Spawn,
                         testing::Values("plain", "two words", "", "say \"hi\"", "C:\\folder\\", "a\\\\\"b",
                                         "trailing\\\\", "tab\tinside", "Документ №1.rcf"));

TEST(OsWin32Spawn, ExitCodeAndMissingProgram) {
  const TOsSpawnResult r = osSpawnAndWait({OwnFile(), "--exit", "7"}, 30000);
  EXPECT_EQ(r.m_nError, 0);
  EXPECT_EQ(r.m_nExitCode, 7);
  EXPECT_EQ(osSpawnAndWait({OwnFile() + ".missing.exe"}, 1000).m_nError, ENOENT);
  EXPECT_EQ(osSpawnDetached({"C:/no/such/program.exe"}), ENOENT);
  EXPECT_TRUE(osIsExecutableFile(OwnFile()));
  EXPECT_FALSE(osIsExecutableFile(osTempDir()));
}

// The shell's "open": a program gets the blank-separated parameters, a file
// that is not there gives a message that names it.
TEST(OsWin32ShellOpen, StartsAProgramWithItsParameters) {
  const std::string out = TempFile("shell");
  EXPECT_EQ(osShellOpen(OwnFile(), "--args " + out + " one  two"), "");
  const DWORD start = ::GetTickCount();
  // The program runs on its own: its answer comes when it comes.
  while (ReadAll(out) != "one\ntwo\n" && ::GetTickCount() - start < 30000) ::Sleep(20);
  EXPECT_EQ(ReadAll(out), "one\ntwo\n");
  ::DeleteFileW(OsWide(out).c_str());
}

TEST(OsWin32ShellOpen, MissingFileIsNamed) {
  const std::string missing = osTempDir() + "/pellox-no-such-file.rcf";
  const std::string error = osShellOpen(missing, "");
  EXPECT_TRUE(error.starts_with("Cannot open \"" + missing + "\": ")) << error;
}

TEST(OsWin32Folders, AreTheShellsInTheProgramsForm) {
  for (const std::string& dir : {osConfigHome(), osCacheHome(), osHomeDir(), osTempDir()}) {
    EXPECT_FALSE(dir.empty());
    EXPECT_EQ(dir.find('\\'), std::string::npos) << dir;
    EXPECT_NE(dir.back(), '/') << dir;
    const DWORD a = ::GetFileAttributesW(OsWide(dir).c_str());
    EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) << dir;
  }
  EXPECT_TRUE(osConfigHome().ends_with("/AppData/Roaming")) << osConfigHome();
}

TEST(OsWin32Folders, ForceDirectoriesMakesTheWholePath) {
  const std::string base = osMakePrivateDir(osTempDir() + "/pellox-force-");
  ASSERT_FALSE(base.empty());
  EXPECT_NE(osMakePrivateDir(osTempDir() + "/pellox-force-"), base);
  const std::string deep = base + "/Veltrane/Pellox/Журнал";
  EXPECT_TRUE(osForceDirectories(deep));
  EXPECT_TRUE(osForceDirectories(deep));  // already there
  const DWORD a = ::GetFileAttributesW(OsWide(deep).c_str());
  EXPECT_TRUE(a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY));
  // A file in the way is no folder.
  const std::string file = base + "/file";
  std::ofstream(std::filesystem::path(OsWide(file))) << "x";
  EXPECT_FALSE(osForceDirectories(file + "/below"));
  std::filesystem::remove_all(std::filesystem::path(OsWide(base)));
}

// The started copy: writes its arguments after FILE, one a line.
int WriteArgs() {
  int n = 0;
  wchar_t** args = ::CommandLineToArgvW(::GetCommandLineW(), &n);
  if (!args || n < 3) return 1;
  std::string text;
  for (int i = 3; i < n; ++i) text += OsNarrow(args[i]) + "\n";
  std::ofstream(std::filesystem::path(args[2]), std::ios::binary) << text;
  ::LocalFree(args);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--args") return WriteArgs();
  if (argc == 3 && std::string(argv[1]) == "--exit") return std::stoi(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
