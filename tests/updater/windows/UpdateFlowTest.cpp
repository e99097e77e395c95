// The update check on Windows as the program runs it: through the update
// module, against the test HTTPS server (tests/updater/windows/wine-https,
// on loopback) whose CA the test adds to the system's store of trusted roots.
// A newer signed package is downloaded, checked and its installer started
// with "/SP- /SILENT"; a bad signature, an installer above the size limit and
// a slow server end with the messages of the Linux build and start nothing.

// clang-format off
#include <windows.h>
#include <wincrypt.h>
// clang-format on
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PackageMaker.h"
#include "osModules.h"
#include "uErrors.h"
#include "uUpdateModule.h"
#include "uUtils.h"

namespace {

std::string Env(const char* AName) {
  const char* value = std::getenv(AName);
  if (!value || !*value) throw std::runtime_error(std::string(AName) + " is not set: run under wine-https");
  return value;
}

std::string ReadBytes(const std::filesystem::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& APath, const std::string& ABytes) {
  std::ofstream out(APath, std::ios::binary | std::ios::trunc);
  out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  if (!out) throw std::runtime_error("cannot write " + APath.string());
}

// The CA of the test server among the machine's trusted roots. The store
// keeps an added certificate only once it is closed.
void TrustTestCa() {
  const std::string der = ReadBytes(Env("PELLOX_TEST_CA"));
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) throw std::runtime_error("cannot open the Root store");
  const BOOL added =
      CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                       static_cast<DWORD>(der.size()), CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  CertCloseStore(store, 0);
  if (!added) throw std::runtime_error("cannot add the test CA to the Root store");
}

uint32_t Version(const std::string& AText) {
  uint32_t version = 0;
  if (!StrToVersion(AText, version)) throw std::runtime_error("no version: " + AText);
  return version;
}

const uint32_t kNewer = Version("99.0");

class UpdateFlowTest : public testing::Test {
protected:
  static void SetUpTestSuite() { TrustTestCa(); }

  UpdateFlowTest() {
    _putenv_s("PELLOX_SETUP_RECORD", m_oRecord.string().c_str());
    std::filesystem::remove(m_oRecord);
    m_oSettings.m_sInstallerExt = ".exe";
    m_oSettings.m_sPublicKey = m_oKey.PublicHex();
    m_oSettings.m_oShellOpen = &ShellOpen;  // the program's own: ShellExecuteW
    m_oSettings.m_sModulePath = (m_oHere / PELLOX_UPDATE_MODULE_FILE).string();
  }

  std::vector<TZipEntry> Signed(const std::string& ABytes, const std::string& ASignedBytes) const {
    return {{"readme.txt", "read me"}, {"setup.exe", ABytes}, {"setup.exe.sig", m_oKey.Sign(ASignedBytes)}};
  }
  std::string Serve(const std::vector<TZipEntry>& AEntries) const {
    WriteZip((m_oRoot / "package.zip").string(), AEntries);
    return m_sServer + "/files/package.zip";
  }
  // The message of the failed installation, after which nothing ran.
  std::string InstallError(const std::string& AUrl) {
    try {
      ModuleInstallUpdate(AUrl, kNewer, m_oSettings);
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_FALSE(std::filesystem::exists(m_oRecord)) << "an installer ran";
      return e.what();
    }
    return {};
  }

  const std::filesystem::path m_oHere = OsProgramDir();
  const std::string m_sServer = Env("PELLOX_TEST_HTTPS");
  const std::filesystem::path m_oRoot = Env("PELLOX_TEST_HTTPS_ROOT");
  const std::filesystem::path m_oRecord = m_oRoot / "setup-record.txt";
  const std::string m_sInstaller = ReadBytes(m_oHere / "updater_setup_recorder.exe");
  TSigningKey m_oKey;
  TUpdateSettings m_oSettings;
};

TEST_F(UpdateFlowTest, ANewerSignedPackageIsInstalledSilently) {
  const std::string package = Serve(Signed(m_sInstaller, m_sInstaller));
  WriteBytes(m_oRoot / "manifest.json", R"({"kind": "updates", "items": [{"kind": "updates#software", "id": "Pellox",
    "versions": [{"kind": "versions#stable", "version": "99.0", "downloadLink": ")" +
                                            package + R"("}]}]})");
  m_oSettings.m_sManifestUrl = m_sServer + "/files/manifest.json";

  TAppUpdateInfo info;
  ASSERT_TRUE(ModuleCheckUpdate(info, m_oSettings));
  EXPECT_EQ(info.m_nVersion, kNewer);
  EXPECT_EQ(info.m_sFileUrl, package);
  ASSERT_TRUE(ModuleInstallUpdate(info.m_sFileUrl, info.m_nVersion, m_oSettings));

  // The installer runs by itself; the program does not wait for it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!std::filesystem::exists(m_oRecord) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(std::filesystem::exists(m_oRecord)) << "the installer did not run";
  std::ifstream record(m_oRecord);
  std::string args, path;
  std::getline(record, args);
  std::getline(record, path);
  EXPECT_EQ(args, "/SP- /SILENT");
  // Its own copy, in a folder of this attempt in the user's temporary folder.
  const std::filesystem::path installer = std::filesystem::u8path(path);
  EXPECT_EQ(installer.filename(), "setup.exe");
  EXPECT_TRUE(std::filesystem::equivalent(installer.parent_path().parent_path(), std::filesystem::u8path(GetTempDir())))
      << path << " is not in " << GetTempDir();
  EXPECT_EQ(installer.parent_path().filename().string().rfind("Pellox-update-", 0), 0u) << path;
}

TEST_F(UpdateFlowTest, ABadSignatureStartsNothing) {
  EXPECT_EQ(InstallError(Serve(Signed(m_sInstaller, m_sInstaller + "x"))),
            "The signature of the installer setup.exe is not valid.");
}

TEST_F(UpdateFlowTest, AnInstallerAboveTheLimitStartsNothing) {
  m_oSettings.m_nPackageLimit = 1 << 20;
  const std::string larger = m_sInstaller + std::string(2 << 20, '\0');
  EXPECT_EQ(InstallError(Serve(Signed(larger, larger))), "setup.exe is larger than 1 MiB.");
}

TEST_F(UpdateFlowTest, ASlowServerEndsAtTheDeadline) {
  Serve(Signed(m_sInstaller, m_sInstaller));
  m_oSettings.m_nPackageSeconds = 1;
  const std::string url = m_sServer + "/trickle/package.zip";
  EXPECT_EQ(InstallError(url), "Download of " + url + " failed: not done within 1 s");
}

}  // namespace
