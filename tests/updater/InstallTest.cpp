// The check and the installation against the local HTTPS server: the
// installer entry of a package, its signature, where the files go and what
// stays behind when something fails.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "UpdateFixture.h"
#include "uErrors.h"
#include "uUpdateLeftovers.h"
#include "uUtils.h"

namespace {

const std::string kSetup = "setup package bytes\n" + std::string(50000, 's');
const uint32_t kVersion = 0x000E0001;  // 1.0.14

class InstallTest : public testing::Test {
protected:
  InstallTest() { m_oServer.TakeRequests(); }

  std::vector<TZipEntry> Signed(const std::string& AName, const std::string& ABytes) const {
    return {{AName, ABytes}, {AName + ".sig", m_oKey.Sign(ABytes)}};
  }
  // The package's address on the server.
  std::string Serve(const std::string& ABytes) const {
    m_oServer.Put("package.zip", ABytes);
    return m_oServer.Url("/files/package.zip");
  }
  bool Install(const std::string& AUrl) { return InstallUpdate(AUrl, kVersion, m_oSettings); }
  // The message of the failed installation; nothing may have been started.
  std::string InstallError(const std::string& AUrl) {
    try {
      Install(AUrl);
    } catch (const Exception& e) {
      EXPECT_TRUE(m_oShell.m_aCalls.empty()) << "started: " << m_oShell.m_aCalls[0].m_sPath;
      return e.what();
    }
    ADD_FAILURE() << "no error";
    return {};
  }
  // The files below the temporary folder, with the private folder's random part as "*".
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> files = FilesUnder(m_oTmp.Path());
    for (std::string& f : files)
      if (f.rfind("Pellox-update-", 0) == 0) f.replace(14, 6, "*");
    return files;
  }

  const THttpsServer& m_oServer = THttpsServer::Get();
  TTempDir m_oTmp{"pellox-upd-"};
  TScopedEnv m_oTmpDir{"TMPDIR", m_oTmp.Path()};
  TScopedEnv m_oNoProxy{"no_proxy", "*"};
  TSigningKey m_oKey;
  TShellRecorder m_oShell;
  TUpdateSettings m_oSettings = m_oShell.Settings(&m_oKey, "");
};

TEST_F(InstallTest, StartsTheFirstInstallerOnceItsSignatureHolds) {
  std::vector<TZipEntry> entries = {{"readme.txt", "read me"}};
  for (const TZipEntry& e : Signed("setup.deb", kSetup)) entries.push_back(e);
  for (const TZipEntry& e : Signed("tool.deb", "tool")) entries.push_back(e);
  ASSERT_TRUE(Install(Serve(MakeZip(entries))));

  ASSERT_EQ(m_oShell.m_aCalls.size(), 1u);
  const TShellCall call = m_oShell.m_aCalls[0];  // a copy: the second installation grows the record
  EXPECT_EQ(call.m_sParams, "") << "the Windows installer switches mean nothing here";
  EXPECT_EQ(call.m_sBytes, kSetup);
  const std::string dir = call.m_sPath.substr(0, call.m_sPath.rfind('/'));
  EXPECT_EQ(dir.rfind(m_oTmp.Path() + "/Pellox-update-", 0), 0u) << dir;
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"Pellox-update-*", "Pellox-update-*/Pellox_1.0.14.zip",
                                                   "Pellox-update-*/installer-started", "Pellox-update-*/setup.deb"}));
  struct stat st;
  ASSERT_EQ(stat(dir.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u) << "no other user may enter or swap the files";
  ASSERT_EQ(stat(call.m_sPath.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u) << "the installer is handed over, never run";

  // A second installation of the same version goes into a folder of its own.
  ASSERT_TRUE(Install(Serve(MakeZip(entries))));
  ASSERT_EQ(m_oShell.m_aCalls.size(), 2u);
  EXPECT_NE(m_oShell.m_aCalls[1].m_sPath, call.m_sPath);
}

struct TEntryCase {
  const char* m_sName;
  std::vector<std::string> m_aEntries;  // each signed; the expected installer is the last one
  const char* m_sFileName;
};

void PrintTo(const TEntryCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class InstallEntryTest : public InstallTest, public testing::WithParamInterface<TEntryCase> {};

TEST_P(InstallEntryTest, TakesTheFirstSafeInstallerWithoutItsFolders) {
  std::vector<TZipEntry> entries;
  for (const std::string& name : GetParam().m_aEntries)
    for (const TZipEntry& e : Signed(name, "installer " + name)) entries.push_back(e);
  ASSERT_TRUE(Install(Serve(MakeZip(entries))));
  ASSERT_EQ(m_oShell.m_aCalls.size(), 1u);
  const TShellCall& call = m_oShell.m_aCalls[0];
  EXPECT_EQ(call.m_sPath.substr(call.m_sPath.rfind('/') + 1), GetParam().m_sFileName);
  EXPECT_EQ(call.m_sBytes, "installer " + GetParam().m_aEntries.back());
  EXPECT_EQ(TempFiles().size(), 4u) << "the folder, the package, the installer and the mark, nothing beside";
}

INSTANTIATE_TEST_SUITE_P(
    Packages, InstallEntryTest,
    testing::Values(
        TEntryCase{"InAFolder", {"Pellox/bin/setup.deb"}, "setup.deb"},
        TEntryCase{"WindowsFolders", {"Pellox\\setup.deb"}, "setup.deb"},
        TEntryCase{"ExtensionInCapitals", {"notes.txt", "SETUP.DEB"}, "SETUP.DEB"},
        TEntryCase{"ParentStepsArePassedOver", {"../evil.deb", "a/../../evil.deb", "a\\..\\x.deb", "ok.deb"}, "ok.deb"},
        TEntryCase{"RootsAndDrivesArePassedOver", {"/etc/evil.deb", "\\evil.deb", "C:evil.deb", "ok.deb"}, "ok.deb"},
        TEntryCase{"FolderEntriesArePassedOver", {"setup.deb/", "sub/setup.deb"}, "setup.deb"}),
    [](const testing::TestParamInfo<TEntryCase>& AInfo) { return AInfo.param.m_sName; });

TEST_F(InstallTest, APackageWithoutInstallerStartsNothing) {
  EXPECT_FALSE(Install(Serve(MakeZip({{"readme.txt", "read me"}, {"setup.exe", "windows"}}))));
  EXPECT_TRUE(m_oShell.m_aCalls.empty());
  EXPECT_TRUE(TempFiles().empty()) << "an attempt that started nothing leaves nothing";
}

TEST_F(InstallTest, SignatureFaultsStartNothingAndLeaveNoInstaller) {
  const TSigningKey stranger;
  struct {
    const char* m_sCase;
    std::vector<TZipEntry> m_aEntries;
    const char* m_sError;
  } cases[] = {
      {"missing", {{"setup.deb", kSetup}}, "The installer setup.deb of the update is not signed."},
      {"of other bytes",
       {{"setup.deb", kSetup}, {"setup.deb.sig", m_oKey.Sign(kSetup + "x")}},
       "The signature of the installer setup.deb is not valid."},
      {"by another key",
       {{"setup.deb", kSetup}, {"setup.deb.sig", stranger.Sign(kSetup)}},
       "The signature of the installer setup.deb is not valid."},
      {"cut short",
       {{"setup.deb", kSetup}, {"setup.deb.sig", m_oKey.Sign(kSetup).substr(0, 63)}},
       "The signature of the installer setup.deb is not valid."},
      {"beside another entry",
       {{"dir/setup.deb", kSetup}, {"setup.deb.sig", m_oKey.Sign(kSetup)}},
       "The installer setup.deb of the update is not signed."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.m_sCase);
    EXPECT_EQ(InstallError(Serve(MakeZip(c.m_aEntries))), c.m_sError);
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST_F(InstallTest, ADamagedPackageStartsNothing) {
  std::string zip = MakeZip(Signed("setup.deb", kSetup));
  EXPECT_EQ(InstallError(Serve(zip.substr(0, zip.size() / 2))).rfind("The update package is damaged: ", 0), 0u);
  EXPECT_EQ(InstallError(Serve("no archive at all")).rfind("The update package is damaged: ", 0), 0u);

  // Deflated data that runs past the size the archive declares.
  std::string longer = zip;
  SetDeclaredSize(longer, static_cast<uint32_t>(kSetup.size() - 1000));
  EXPECT_EQ(InstallError(Serve(longer)).rfind("The update package is damaged: ", 0), 0u);
  // A failed attempt leaves nothing in the temporary folder.
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, AnInstallerAboveTheLimitIsNotInflated) {
  std::string zip = MakeZip(Signed("setup.deb", kSetup));
  SetDeclaredSize(zip, 600u << 20);
  EXPECT_EQ(InstallError(Serve(zip)), "setup.deb is larger than 64 MiB.");
  // The limit is the settings'; the installer's name is the server's, escaped.
  m_oSettings.m_nPackageLimit = 1 << 20;
  EXPECT_EQ(InstallError(Serve(MakeZip(Signed("set\rup\xc2\x9b.deb", std::string((1 << 20) + 1, 'b'))))),
            "set\\x0Dup\\u009B.deb is larger than 1 MiB.");
  // Bytes that do not deflate: the package itself is above the limit.
  std::mt19937 random(7);
  std::string noise(2 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  const std::string url = Serve(MakeZip(Signed("setup.deb", noise)));
  EXPECT_EQ(InstallError(url), url + " is larger than 1 MiB.");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, ASlowPackageEndsAtTheDeadline) {
  m_oServer.Put("slow.zip", MakeZip(Signed("setup.deb", kSetup)));
  m_oSettings.m_nPackageSeconds = 1;
  const std::string url = m_oServer.Url("/trickle/slow.zip");
  EXPECT_EQ(InstallError(url), "Download of " + url + " failed: not done within 1 s");
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, AFailedDownloadLeavesNoFile) {
  const std::string missing = m_oServer.Url("/files/none.zip");
  EXPECT_EQ(InstallError(missing), "The server answered " + missing + " with HTTP status 404.");
  EXPECT_TRUE(TempFiles().empty());

  const std::string plain = "http://localhost:1/package.zip";
  EXPECT_EQ(InstallError(plain), "Only https addresses are used for updates: " + plain);
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, ACancelledDownloadLeavesNoFile) {
  m_oServer.Put("big.zip", MakeZip(Signed("setup.deb", std::string(300000, 'z'))) + std::string(300000, 'p'));
  bool sawBytes = false;
  auto progress = [&](uint64_t ADone, uint64_t) {
    sawBytes = sawBytes || ADone > 0;
    return !sawBytes;
  };
  EXPECT_THROW(InstallUpdate(m_oServer.Url("/stall/big.zip"), kVersion, m_oSettings, progress), EAbort);
  EXPECT_TRUE(sawBytes);
  EXPECT_TRUE(m_oShell.m_aCalls.empty());
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(InstallTest, CheckReadsTheManifestOfTheSettings) {
  m_oServer.Put("manifest.json", OneVersionManifest("99.1", "https://localhost/p.zip"));
  m_oSettings.m_sManifestUrl = m_oServer.Url("/files/manifest.json");
  TAppUpdateInfo info;
  ASSERT_TRUE(CheckUpdate(info, m_oSettings));
  EXPECT_EQ(VersionText(info.m_nVersion), "99.1");
  EXPECT_EQ(info.m_sFileUrl, "https://localhost/p.zip");

  // The running program's own version is the one to beat.
  m_oServer.Put("manifest.json", OneVersionManifest(VersionText(GetFileVersion("/proc/self/exe")), "https://h/p.zip"));
  info = {};
  EXPECT_FALSE(CheckUpdate(info, m_oSettings));
  EXPECT_EQ(info.m_nVersion, GetFileVersion("/proc/self/exe"));

  m_oSettings.m_sManifestUrl = m_oServer.Url("/stream/1048577");
  EXPECT_THROW(CheckUpdate(info, m_oSettings), Exception);
  m_oSettings.m_sManifestUrl.clear();
  try {
    CheckUpdate(info, m_oSettings);
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "This build has no address for the update check.");
  }
  EXPECT_EQ(m_oServer.TakeRequests().size(), 3u);
}

TEST_F(InstallTest, ACheckedInstallerThatTheDesktopCannotTakeStaysForTheUser) {
  m_oSettings.m_oShellOpen = [](const std::string&, const std::string&, uintptr_t) {
    throw EOSError("no program for packages");
  };
  EXPECT_EQ(InstallError(Serve(MakeZip(Signed("setup.deb", kSetup)))), "no program for packages");
  EXPECT_EQ(TempFiles(), (std::vector<std::string>{"Pellox-update-*", "Pellox-update-*/Pellox_1.0.14.zip",
                                                   "Pellox-update-*/installer-started", "Pellox-update-*/setup.deb"}));
}

TEST_F(InstallTest, TheNextStartRemovesTheFoldersOfStartedInstallers) {
  ASSERT_TRUE(Install(Serve(MakeZip(Signed("setup.deb", kSetup)))));
  // An attempt under way in another copy, a name of another form and a link
  // to a marked folder elsewhere all stay.
  namespace fs = std::filesystem;
  const fs::path tmp = m_oTmp.Path();
  fs::create_directory(tmp / "Pellox-update-runnin");
  fs::create_directories(tmp / "Pellox-update-x" / "installer-started");
  TTempDir elsewhere{"pellox-else-"};
  std::ofstream(elsewhere.File("installer-started"));
  fs::create_directory_symlink(elsewhere.Path(), tmp / "Pellox-update-linked");
  const std::string started = m_oShell.m_aCalls.at(0).m_sPath;
  RemoveUpdateLeftovers();
  EXPECT_FALSE(fs::exists(fs::path(started).parent_path()));
  EXPECT_TRUE(fs::is_directory(tmp / "Pellox-update-runnin"));
  EXPECT_TRUE(fs::is_directory(tmp / "Pellox-update-x" / "installer-started"));
  EXPECT_TRUE(fs::is_symlink(tmp / "Pellox-update-linked"));
  EXPECT_TRUE(fs::exists(elsewhere.File("installer-started")));
}

TEST_F(InstallTest, TheUpdatePageOpensOnlyForHttps) {
  OpenUpdatePage("https://localhost/p.zip", m_oSettings);
  ASSERT_EQ(m_oShell.m_aCalls.size(), 1u);
  EXPECT_EQ(m_oShell.m_aCalls[0].m_sPath, "https://localhost/p.zip");
  // A manifest's link never names a local program or file.
  for (const char* link : {"/usr/bin/xterm", "file:///usr/bin/xterm", "http://localhost/p.zip"})
    EXPECT_THROW(OpenUpdatePage(link, m_oSettings), Exception) << link;
  EXPECT_EQ(m_oShell.m_aCalls.size(), 1u);
}

}  // namespace
