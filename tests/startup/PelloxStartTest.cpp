// The program itself started twice, offscreen, with its own settings and
// runtime folders: the single-copy option decides whether the second stays.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "TestSupport.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Sanitizer builds start slowly; the limit only guards against a hang.
constexpr auto kDeadline = std::chrono::seconds(60);

bool WaitFor(const std::function<bool()>& ADone) { return WaitUntil(ADone, kDeadline); }

// One started program; killed if a test leaves it running.
class TProgram : public TChildProcess {
public:
  TProgram(const std::string& AExe, const std::vector<std::string>& AEnv, const fs::path& AErrFile) {
    std::vector<char*> env;
    for (const auto& e : AEnv) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, AErrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, AErrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    char* argv[] = {const_cast<char*>(AExe.c_str()), nullptr};
    if (posix_spawn(&m_nPid, AExe.c_str(), &actions, nullptr, argv, env.data()) != 0) m_nPid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  bool Started() const { return Pid() > 0; }
  void Terminate() {
    if (Running()) kill(Pid(), SIGTERM);
    WaitFor([this] { return !Running(); });
  }
};

class PelloxStartTest : public testing::Test {
protected:
  // Settings with the single-copy option, private folders, no display.
  void Prepare(bool AOneApp) {
    const char* exe = std::getenv("PELLOX_EXE");
    ASSERT_NE(exe, nullptr) << "PELLOX_EXE names the program under test";
    m_sExe = exe;
    for (const char* sub : {"config", "runtime", "tmp"}) ASSERT_EQ(mkdir((m_oDir / sub).c_str(), 0700), 0);
    fs::create_directories(m_oDir / "config/Veltrane/Pellox");
    std::ofstream(m_oDir / "config/Veltrane/Pellox/Pellox.xml")
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        << "<Pellox><AppConfig version=\"1.0\" one_app=\"" << (AOneApp ? "True" : "False") << "\">"
        << "<SaveDesktop active=\"False\"/></AppConfig></Pellox>\n";
    for (char** e = environ; *e != nullptr; ++e) {
      std::string entry = *e;
      for (const char* own :
           {"XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=", "QT_QPA_PLATFORM=", "PELLOX_EXTRA_PORTS="})
        if (entry.rfind(own, 0) == 0) entry.clear();
      if (!entry.empty()) m_aEnv.push_back(entry);
    }
    m_aEnv.push_back("XDG_CONFIG_HOME=" + (m_oDir / "config").string());
    m_aEnv.push_back("XDG_RUNTIME_DIR=" + (m_oDir / "runtime").string());
    m_aEnv.push_back("TMPDIR=" + (m_oDir / "tmp").string());
    m_aEnv.push_back("QT_QPA_PLATFORM=offscreen");
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "program output:\n" << ReadFile(ErrFile()) << "\n";
  }

  std::unique_ptr<TProgram> Start() { return std::make_unique<TProgram>(m_sExe, m_aEnv, ErrFile()); }
  fs::path ErrFile() const { return m_oDir / "output.txt"; }
  // The inode of the socket that a second copy finds; 0 while there is none.
  ino_t SocketInode() const {
    struct stat st;
    return lstat((m_oDir / "runtime/Pellox.socket").c_str(), &st) == 0 ? st.st_ino : 0;
  }

  std::string m_sExe;
  TTempDir m_oTmp{"pellox-start-"};
  fs::path m_oDir{m_oTmp.Path()};
  std::vector<std::string> m_aEnv;
};

struct TStartCase {
  const char* Name;
  bool OneApp;
};
void PrintTo(const TStartCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class PelloxSecondStartTest : public PelloxStartTest, public testing::WithParamInterface<TStartCase> {};

TEST_P(PelloxSecondStartTest, FollowsTheSingleCopyOption) {
  ASSERT_NO_FATAL_FAILURE(Prepare(GetParam().OneApp));
  auto first = Start();
  ASSERT_TRUE(first->Started());
  ASSERT_TRUE(WaitFor([&] { return SocketInode() != 0 || !first->Running(); }));
  ASSERT_TRUE(first->Running()) << "exit code " << first->Poll();
  ino_t firstSocket = SocketInode();

  auto second = Start();
  ASSERT_TRUE(second->Started());
  if (GetParam().OneApp) {
    ASSERT_TRUE(WaitFor([&] { return !second->Running(); })) << "the second copy did not end";
    EXPECT_EQ(second->Poll(), 0);
    EXPECT_EQ(SocketInode(), firstSocket);
  } else {
    // The second copy is up once it has taken the socket name over.
    ASSERT_TRUE(WaitFor([&] { return SocketInode() != firstSocket || !second->Running(); }));
    EXPECT_TRUE(second->Running()) << "exit code " << second->Poll();
  }
  EXPECT_TRUE(first->Running()) << "exit code " << first->Poll();
  first->Terminate();
  second->Terminate();
}

INSTANTIATE_TEST_SUITE_P(OneApp, PelloxSecondStartTest,
                         testing::Values(TStartCase{"SingleCopy", true}, TStartCase{"SideBySide", false}),
                         [](const testing::TestParamInfo<TStartCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(PelloxStartTest, CopiesStartedTogetherLeaveOne) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  auto a = Start();
  auto b = Start();
  ASSERT_TRUE(a->Started() && b->Started());
  ASSERT_TRUE(WaitFor([&] { return !a->Running() || !b->Running(); })) << "neither copy ended";
  TProgram& ended = a->Running() ? *b : *a;
  TProgram& stayed = a->Running() ? *a : *b;
  EXPECT_EQ(ended.Poll(), 0);
  EXPECT_TRUE(stayed.Running()) << "exit code " << stayed.Poll();
  a->Terminate();
  b->Terminate();
}

// A running copy that is stopped never answers: the next start waits for it
// a few seconds, says so, and starts on its own; the start after that finds
// the new copy.
TEST_F(PelloxStartTest, FrozenCopyDoesNotBlockLaterStarts) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  auto frozen = Start();
  ASSERT_TRUE(frozen->Started());
  ASSERT_TRUE(WaitFor([&] { return SocketInode() != 0 || !frozen->Running(); }));
  ASSERT_TRUE(frozen->Running()) << "exit code " << frozen->Poll();
  const ino_t frozenSocket = SocketInode();
  ASSERT_EQ(kill(frozen->Pid(), SIGSTOP), 0);

  auto second = Start();
  ASSERT_TRUE(WaitFor([&] { return SocketInode() != frozenSocket || !second->Running(); }))
      << "the second copy waits for the frozen one";
  EXPECT_TRUE(second->Running()) << "exit code " << second->Poll();
  EXPECT_TRUE(WaitFor([&] { return ReadFile(ErrFile()).find("does not answer") != std::string::npos; }));

  auto third = Start();
  ASSERT_TRUE(WaitFor([&] { return !third->Running(); })) << "the third copy did not end";
  EXPECT_EQ(third->Poll(), 0);
  kill(frozen->Pid(), SIGCONT);
  frozen->Terminate();
  second->Terminate();
}

// Settings that cannot be read (here a FIFO) stop the start with a message,
// never a hang.
TEST_F(PelloxStartTest, UnreadableSettingsAreReported) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  const fs::path settings = m_oDir / "config/Veltrane/Pellox/Pellox.xml";
  fs::remove(settings);
  ASSERT_EQ(mkfifo(settings.c_str(), 0600), 0);
  auto program = Start();
  ASSERT_TRUE(program->Started());
  EXPECT_TRUE(WaitFor([&] {
    return ReadFile(ErrFile()).find("Pellox: Cannot open file \"" + settings.string() + "\". Not a regular file") !=
           std::string::npos;
  }));
  program->Terminate();
}

}  // namespace
