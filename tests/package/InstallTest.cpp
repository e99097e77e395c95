// The build tree installed into a temporary DESTDIR: every file where the
// install rules put it and nothing else; pellox-cli and the program started
// from there, the program through its link in bin/, finding its language
// files beside itself and opening a document named on its command line; its
// help file where it looks for it; the desktop's databases taking the
// document type and the desktop entry.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HtmlHelp.h"
#include "OpenWatch.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sanitizer builds start slowly; the limit only guards against a hang.
constexpr auto kDeadline = std::chrono::seconds(60);

std::set<std::string> Split(const std::string& AText, char ASep) {
  std::set<std::string> parts;
  std::istringstream in(AText);
  for (std::string part; std::getline(in, part, ASep);) parts.insert(part);
  return parts;
}

// Runs a program to its end; its exit code, and its output into VOut.
int RunToEnd(const std::string& AExe, const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv,
             std::string& VOut) {
  TTempDir dir;
  TProgram program(AExe, AArgs, AEnv, dir.File("out.txt"));
  if (!program.Started()) return -1;
  const bool ended = WaitUntil([&] { return !program.Running(); }, kDeadline);
  VOut = ReadFile(dir.File("out.txt"));
  return ended ? program.Poll() : -1;
}

class InstallTest : public testing::Test {
protected:
  static void SetUpTestSuite() {
    s_pDest = std::make_unique<TTempDir>("pellox-install-");
    std::vector<std::string> env = ChildEnvironment({"DESTDIR="});
    env.push_back("DESTDIR=" + s_pDest->Path());
    s_nInstallExit = RunToEnd(CMAKE_COMMAND_PATH, {"--install", PELLOX_BUILD_DIR}, env, s_sInstallLog);
  }
  static void TearDownTestSuite() { s_pDest.reset(); }
  void SetUp() override { ASSERT_EQ(s_nInstallExit, 0) << s_sInstallLog; }

  // A path below the prefix, inside DESTDIR.
  static fs::path Installed(const std::string& APath) {
    return fs::path(s_pDest->Path()) / fs::path(PELLOX_PREFIX).relative_path() / APath;
  }
  static std::string Bin(const std::string& AName) { return Installed(PELLOX_BINDIR) / AName; }
  static fs::path PkgDir() { return Installed(PELLOX_PKGDIR); }

  static inline std::unique_ptr<TTempDir> s_pDest;
  static inline int s_nInstallExit = -1;
  static inline std::string s_sInstallLog;
  TTempDir m_oScratch{"pellox-installed-"};
  fs::path m_oDir{m_oScratch.Path()};
};

TEST_F(InstallTest, PutsEveryFileInItsPlaceAndNothingElse) {
  std::set<std::string> expected;
  for (const std::string& path : Split(PELLOX_INSTALLED, '|'))
    expected.insert((fs::path(PELLOX_PREFIX).relative_path() / path).string());
  std::set<std::string> found;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(s_pDest->Path()))
    if (!e.is_directory() || e.is_symlink()) found.insert(e.path().lexically_relative(s_pDest->Path()).string());
  EXPECT_EQ(found, expected);

  // Programs are executable, everything else is not.
  const std::set<std::string> programs = {fs::path(PELLOX_BINDIR) / "pellox-cli", fs::path(PELLOX_PKGDIR) / "Pellox"};
  for (const std::string& path : Split(PELLOX_INSTALLED, '|')) {
    struct stat st;
    ASSERT_EQ(lstat(Installed(path).c_str(), &st), 0) << path;
    if (S_ISLNK(st.st_mode)) continue;
    EXPECT_EQ((st.st_mode & 0111) != 0, programs.count(path) > 0) << path;
    EXPECT_EQ(st.st_mode & 022, 0u) << path;
  }
}

TEST_F(InstallTest, LinkInBinLeadsToTheProgram) {
  const fs::path link = Bin("pellox");
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::read_symlink(link).is_relative()) << "the tree must stay movable: " << fs::read_symlink(link);
  EXPECT_EQ(fs::canonical(link), fs::canonical(PkgDir() / "Pellox"));
}

TEST_F(InstallTest, CliReportsItsVersion) {
  std::string installed, built;
  EXPECT_EQ(RunToEnd(Bin("pellox-cli"), {"--version"}, ChildEnvironment({}), installed), 0) << installed;
  ASSERT_EQ(RunToEnd(PELLOX_CLI_PATH, {"--version"}, ChildEnvironment({}), built), 0) << built;
  EXPECT_EQ(installed.rfind("pellox-cli ", 0), 0u) << installed;
  EXPECT_EQ(installed, built);
}

// The installed pellox-cli finds the installed update module: its check fails
// at the network (a proxy on loopback that refuses), not for a missing part.
// A build without the module says that it cannot check.
TEST_F(InstallTest, CliFindsTheUpdateModule) {
  std::vector<std::string> env =
      ChildEnvironment({"https_proxy=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY=", "no_proxy=", "NO_PROXY="});
  env.push_back("https_proxy=http://127.0.0.1:9");
  std::string out;
  EXPECT_EQ(RunToEnd(Bin("pellox-cli"), {"check-update"}, env, out), 1) << out;
  const std::string start = PELLOX_WITH_UPDATE_MODULE
                                ? std::string("Download of ")
                                : "Unable to check for updates: the update part " +
                                      (PkgDir() / "pellox-updater.so").string() + " is missing.\n";
  EXPECT_EQ(out.rfind(start, 0), 0u) << out;
}

TEST_F(InstallTest, ProgramStartedThroughItsLinkFindsItsFilesAndOpensTheDocument) {
  for (const char* sub : {"config", "runtime", "tmp", "Мои документы"})
    ASSERT_EQ(mkdir((m_oDir / sub).c_str(), 0700), 0);
  const fs::path doc = m_oDir / "Мои документы" / "Вход 1.rcf";
  std::ofstream(doc) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                     << "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"lanyxk1\"/></Pellox>\n";
  std::vector<std::string> env =
      ChildEnvironment({"XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=", "QT_QPA_PLATFORM=", "PELLOX_EXTRA_PORTS=",
                        "LC_ALL=", "LC_MESSAGES=", "LANG="});
  env.push_back("XDG_CONFIG_HOME=" + (m_oDir / "config").string());
  env.push_back("XDG_RUNTIME_DIR=" + (m_oDir / "runtime").string());
  env.push_back("TMPDIR=" + (m_oDir / "tmp").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("LANG=ru_RU.UTF-8");  // "Auto" picks the Russian file

  TOpenWatch languages(PkgDir() / "Languages");
  TOpenWatch documents(doc.parent_path());
  TProgram program(Bin("pellox"), {doc.string()}, env, (m_oDir / "out.txt").string());
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(languages.WaitOpened("Pellox-Russian.lng", kDeadline)) << "exit code " << program.Poll();
  EXPECT_TRUE(documents.WaitOpened(doc.filename(), kDeadline)) << "exit code " << program.Poll();
  EXPECT_TRUE(program.Running()) << "exit code " << program.Poll();
  program.Terminate(kDeadline);
  if (HasFailure()) std::cerr << "program output:\n" << ReadFile(m_oDir / "out.txt") << "\n";
}

// The program reads its help file as its own path with ".chm": through the
// link, the one installed beside it, which chmlib reads in full.
TEST_F(InstallTest, HelpFileLiesWhereTheProgramLooks) {
  const fs::path help = fs::canonical(Bin("pellox")).replace_extension(".chm");
  ASSERT_TRUE(fs::exists(help)) << help;
  ASSERT_TRUE(LoadHtmlHelp()) << "chmlib is missing";
  THelpObjects objects;
  EXPECT_TRUE(ReadHelpFile(help.string(), objects));
  UnloadHtmlHelp();
  EXPECT_TRUE(objects.count("/index.html"));
}

TEST_F(InstallTest, DesktopOpensDocumentsWithTheProgram) {
  const fs::path packages = m_oDir / "mime/packages", applications = m_oDir / "applications";
  fs::create_directories(packages);
  fs::create_directories(applications);
  fs::copy_file(Installed(PELLOX_DATADIR "/mime/packages/pellox.xml"), packages / "pellox.xml");
  const std::string entry = PELLOX_APP_ID ".desktop";
  fs::copy_file(Installed(PELLOX_DATADIR "/applications/" + entry), applications / entry);
  std::string out;
  ASSERT_EQ(RunToEnd(UPDATE_MIME_DATABASE, {(m_oDir / "mime").string()}, ChildEnvironment({}), out), 0) << out;
  ASSERT_EQ(RunToEnd(UPDATE_DESKTOP_DATABASE, {applications.string()}, ChildEnvironment({}), out), 0) << out;

  EXPECT_NE(ReadFile(m_oDir / "mime/globs2").find(":" PELLOX_MIME_TYPE ":*.rcf\n"), std::string::npos);
  EXPECT_NE(ReadFile(m_oDir / "mime/XMLnamespaces").find(" Pellox " PELLOX_MIME_TYPE "\n"), std::string::npos);
  EXPECT_NE(ReadFile(applications / "mimeinfo.cache").find(PELLOX_MIME_TYPE "=" + entry + ";"), std::string::npos);
  // The entry starts the program in bin/ with the file.
  const std::string text = ReadFile(applications / entry);
  EXPECT_NE(text.find("\nExec=pellox %f\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=" PELLOX_APP_ID "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(Bin("pellox")));
}

}  // namespace
