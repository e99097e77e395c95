#include "UpdateFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "ChildProcess.h"

namespace {

// Starts AArgs with stdin and stdout on the given descriptors; the child's pid.
pid_t Spawn(const std::vector<std::string>& AArgs, int AStdin, int AStdout) {
  TChildStart start;
  start.m_aArgv = AArgs;
  start.m_oIn = ChildFd(AStdin);
  start.m_oOut = ChildFd(AStdout);
  start.m_fSearchPath = true;
  int rc = 0;
  const pid_t pid = SpawnChild(start, &rc);
  if (pid < 0) throw std::runtime_error("cannot start " + AArgs[0] + ": " + std::strerror(rc));
  return pid;
}

}  // namespace

// ---------------------------------------------------------------------------

THttpsServer& THttpsServer::Get() {
  static THttpsServer s_oServer;
  return s_oServer;
}

THttpsServer::THttpsServer() {
  const std::string dir = m_oDir.Path();
  m_sCaFile = dir + "/ca.pem";
  std::filesystem::create_directory(dir + "/root");

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  const std::vector<std::string> args = {PELLOX_PYTHON3, PELLOX_HTTPS_SERVER, "--root", dir + "/root", "--certs", dir};
  m_nPid = Spawn(args, in[0], out[1]);
  close(in[0]);
  close(out[1]);
  m_nStdin = in[1];
  FILE* lines = fdopen(out[0], "r");
  char line[256];
  while (fgets(line, sizeof line, lines)) {
    char name[64];
    int port = 0;
    if (std::strncmp(line, "ready", 5) == 0) break;
    if (std::sscanf(line, "%63s %d", name, &port) == 2) m_aPorts[name] = port;
  }
  fclose(lines);
  if (m_aPorts.size() != 3) throw std::runtime_error("the test HTTPS server did not start");
}

THttpsServer::~THttpsServer() {
  close(m_nStdin);  // the server ends when its input closes
  waitpid(m_nPid, nullptr, 0);
}

std::string THttpsServer::Url(const std::string& APath, const std::string& AListener) const {
  return "https://localhost:" + std::to_string(m_aPorts.at(AListener)) + APath;
}

void THttpsServer::Put(const std::string& AName, const std::string& ABytes) const {
  WriteFile(m_oDir.File("root/" + AName), ABytes);
}

std::vector<std::string> THttpsServer::TakeRequests() const {
  const std::string log = m_oDir.File("root/requests.log");
  std::istringstream in(ReadFile(log));
  std::filesystem::remove(log);
  std::vector<std::string> paths;
  for (std::string line; std::getline(in, line);) paths.push_back(line);
  return paths;
}

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

std::string MakeZip(const std::vector<TZipEntry>& AEntries) {
  TTempDir dir("pellox-zip-");
  const std::string path = dir.File("p.zip");
  WriteZip(path, AEntries);
  return ReadFile(path);
}

namespace {

void PutLe32(std::string& VBytes, size_t AOffset, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) VBytes.at(AOffset + i) = static_cast<char>((AValue >> (8 * i)) & 0xFF);
}

}  // namespace

void SetDeclaredSize(std::string& VZip, uint32_t ASize) {
  PutLe32(VZip, 22, ASize);  // local header of the first entry, at offset 0
  const size_t central = VZip.find(std::string("PK\x01\x02", 4));
  if (central == std::string::npos) throw std::runtime_error("no central directory");
  PutLe32(VZip, central + 24, ASize);
}

// ---------------------------------------------------------------------------

TUpdateSettings TShellRecorder::Settings(const TSigningKey* AKey, const std::string& AManifestUrl) {
  TUpdateSettings s;
  s.m_sManifestUrl = AManifestUrl;
  s.m_sPublicKey = AKey ? AKey->PublicHex() : std::string();
  s.m_sInstallerExt = ".deb";
  s.m_sCaFile = THttpsServer::Get().CaFile();
  s.m_sModulePath = PELLOX_UPDATE_MODULE_FILE;
  s.m_oShellOpen = [this](const std::string& APath, const std::string& AParams, uintptr_t) {
    m_aCalls.push_back({APath, AParams, ReadFile(APath)});
  };
  return s;
}

std::string OneVersionManifest(const std::string& AVersion, const std::string& ALink) {
  return R"({"kind": "updates", "items": [{"kind": "updates#software", "id": "Pellox", "versions": [
    {"kind": "versions#stable", "version": ")" +
         AVersion + R"(", "downloadLink": ")" + ALink + R"("}]}]})";
}

std::vector<std::string> FilesUnder(const std::string& ADir) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(ADir))
    files.push_back(std::filesystem::relative(e.path(), ADir).string());
  std::sort(files.begin(), files.end());
  return files;
}
