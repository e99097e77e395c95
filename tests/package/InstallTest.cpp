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

#include <QMimeDatabase>

#include "ChildProcess.h"
#include "HtmlHelp.h"
#include "OpenWatch.h"
#include "TestSupport.h"
#include "uAppUtils.h"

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
  static fs::path DataDir() { return Installed(PELLOX_SHARED_DATADIR); }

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
// at the network (a proxy on loopback that refuses), or, in a build without an
// update address, says so from inside the module; not for a missing part. A
// build without the module says that it cannot check.
TEST_F(InstallTest, CliFindsTheUpdateModule) {
  std::vector<std::string> env =
      ChildEnvironment({"https_proxy=", "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY=", "no_proxy=", "NO_PROXY="});
  env.push_back("https_proxy=http://127.0.0.1:9");
  std::string out;
  EXPECT_EQ(RunToEnd(Bin("pellox-cli"), {"check-update"}, env, out), 1) << out;
  const std::string start =
      PELLOX_WITH_UPDATE_MODULE
          ? std::string(*PELLOX_UPDATE_MANIFEST_URL ? "Download of "
                                                    : "This build has no address for the update check.")
          : "Unable to check for updates: the update part " + (PkgDir() / "pellox-updater.so").string() +
                " is missing.\n";
  EXPECT_EQ(out.rfind(start, 0), 0u) << out;
}

// The environment of a program started offscreen with folders of its own,
// in Russian ("Auto" picks the Russian language file).
std::vector<std::string> RussianEnvironment(const fs::path& ADir) {
  for (const char* sub : {"config", "runtime", "tmp"}) fs::create_directories(ADir / sub);
  fs::permissions(ADir / "runtime", fs::perms::owner_all);
  std::vector<std::string> env =
      ChildEnvironment({"XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=", "QT_QPA_PLATFORM=", "PELLOX_EXTRA_PORTS=",
                        "LC_ALL=", "LC_MESSAGES=", "LANG="});
  env.push_back("XDG_CONFIG_HOME=" + (ADir / "config").string());
  env.push_back("XDG_RUNTIME_DIR=" + (ADir / "runtime").string());
  env.push_back("TMPDIR=" + (ADir / "tmp").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("LANG=ru_RU.UTF-8");
  return env;
}

TEST_F(InstallTest, ProgramStartedThroughItsLinkFindsItsFilesAndOpensTheDocument) {
  ASSERT_EQ(mkdir((m_oDir / "Мои документы").c_str(), 0700), 0);
  const fs::path doc = m_oDir / "Мои документы" / "Вход 1.rcf";
  std::ofstream(doc) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                     << "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"lanyxk1\"/></Pellox>\n";
  TOpenWatch languages(DataDir() / "Languages");
  TOpenWatch documents(doc.parent_path());
  TProgram program(Bin("pellox"), {doc.string()}, RussianEnvironment(m_oDir), (m_oDir / "out.txt").string());
  ASSERT_TRUE(program.Started());
  EXPECT_TRUE(languages.WaitOpened("Pellox-Russian.lng", kDeadline)) << "exit code " << program.Poll();
  EXPECT_TRUE(documents.WaitOpened(doc.filename(), kDeadline)) << "exit code " << program.Poll();
  EXPECT_TRUE(program.Running()) << "exit code " << program.Poll();
  program.Terminate(kDeadline);
  if (HasFailure()) std::cerr << "program output:\n" << ReadFile(m_oDir / "out.txt") << "\n";
}

// Language files beside the program come before the installed ones, as in a
// build tree or a tree that a user keeps translations in.
TEST_F(InstallTest, LanguageFilesBesideTheProgramComeFirst) {
  const fs::path tree = m_oDir / "tree", program = tree / PELLOX_PKGDIR / "Pellox";
  fs::create_directories(program.parent_path());
  fs::copy_file(PkgDir() / "Pellox", program);
  fs::create_directories(tree / PELLOX_SHARED_DATADIR);
  fs::copy(DataDir(), tree / PELLOX_SHARED_DATADIR, fs::copy_options::recursive);
  fs::copy(DataDir() / "Languages", program.parent_path() / "Languages", fs::copy_options::recursive);

  TOpenWatch shared(tree / PELLOX_SHARED_DATADIR / "Languages");
  TOpenWatch beside(program.parent_path() / "Languages");
  TProgram run(program.string(), {}, RussianEnvironment(m_oDir), (m_oDir / "out.txt").string());
  ASSERT_TRUE(run.Started());
  EXPECT_TRUE(beside.WaitOpened("Pellox-Russian.lng", kDeadline)) << "exit code " << run.Poll();
  EXPECT_TRUE(run.Running()) << "exit code " << run.Poll();
  run.Terminate(kDeadline);
  EXPECT_FALSE(shared.Opened("Pellox-Russian.lng"));
  if (HasFailure()) std::cerr << "program output:\n" << ReadFile(m_oDir / "out.txt") << "\n";
}

// The program's help file is its own file name with ".chm", and the Russian
// guide that of the Russian language file, found beside it or, as installed,
// in the shared data folder, by the path from the program's own folder
// (through the link, the program's real one).
TEST_F(InstallTest, HelpFilesLieWhereTheProgramLooks) {
  const fs::path program = fs::canonical(Bin("pellox"));
  ASSERT_FALSE(fs::exists(fs::path(program).replace_extension(".chm")));
  ASSERT_TRUE(LoadHtmlHelp()) << "chmlib is missing";
  for (const std::string& name :
       HelpFileNames(program.string(), (DataDir() / "Languages/Pellox-Russian.lng").string())) {
    const fs::path help = program.parent_path() / PELLOX_DATA_FROM_PROGRAM / name;
    ASSERT_TRUE(fs::exists(help)) << help;
    EXPECT_TRUE(fs::equivalent(help, DataDir() / name));
    THelpObjects objects;
    EXPECT_TRUE(ReadHelpFile(help.string(), objects)) << name;
    EXPECT_TRUE(objects.count("/index.html")) << name;
    EXPECT_TRUE(objects.count("/$FIftiMain")) << name;
  }
  UnloadHtmlHelp();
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
  EXPECT_NE(ReadFile(applications / "mimeinfo.cache").find(PELLOX_MIME_TYPE "=" + entry + ";"), std::string::npos);
  // The entry starts the program in bin/ with the file.
  const std::string text = ReadFile(applications / entry);
  EXPECT_NE(text.find("\nExec=pellox %f\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=" PELLOX_APP_ID "\n"), std::string::npos);
  EXPECT_TRUE(fs::exists(Bin("pellox")));
}

// A file manager knows a document by its content, without the extension, and
// does not take the settings file, whose root element is the same, for one.
TEST_F(InstallTest, DocumentTypeIsKnownByContent) {
  // One database of the system's types and ours, as update-mime-database
  // makes it on an installed system.
  const fs::path packages = m_oDir / "mime/packages";
  fs::create_directories(packages);
  fs::copy_file(Installed(PELLOX_DATADIR "/mime/packages/pellox.xml"), packages / "pellox.xml");
  fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", packages / "freedesktop.org.xml");
  std::string out;
  ASSERT_EQ(RunToEnd(UPDATE_MIME_DATABASE, {(m_oDir / "mime").string()}, ChildEnvironment({}), out), 0) << out;
  qputenv("XDG_DATA_HOME", QByteArray::fromStdString((m_oDir / "home").string()));
  qputenv("XDG_DATA_DIRS", QByteArray::fromStdString(m_oDir.string()));
  const struct {
    const char* m_sName;
    std::string m_sBytes;
    bool m_fDocument;
  } cases[] = {
      {"windows-1251", ReadFile(PELLOX_DOC_DATA "/cp1251.rcf"), true},
      {"UTF-8 with a byte-order mark", ReadFile(PELLOX_DOC_DATA "/bom_utf8.rcf"), true},
      {"the settings file",
       "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Pellox>\n\t<AppConfig version=\"1.0\"/>\n</Pellox>\n",
       false},
      {"another XML file", "<?xml version=\"1.0\"?>\n<AppDoc/>\n", false},
  };
  const QMimeDatabase db;
  for (const auto& c : cases) {
    const fs::path file = m_oDir / "no-extension";
    WriteFile(file, c.m_sBytes);
    const QString type = db.mimeTypeForFile(QString::fromStdString(file.string()), QMimeDatabase::MatchContent).name();
    EXPECT_EQ(type == QStringLiteral(PELLOX_MIME_TYPE), c.m_fDocument) << c.m_sName << ": " << type.toStdString();
  }
}

}  // namespace
