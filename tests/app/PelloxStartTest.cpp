// The program itself started twice, offscreen, with its own settings and
// runtime folders: the single-copy option decides whether the second stays,
// and a document named on the command line opens in the copy that stays.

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
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "ChildProcess.h"
#include "OpenWatch.h"
#include "PortHolders.h"
#include "ReaderSim.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sanitizer builds start slowly; the limit only guards against a hang.
constexpr auto kDeadline = std::chrono::seconds(60);

bool WaitFor(const std::function<bool()>& ADone) { return WaitUntil(ADone, kDeadline); }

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
    m_aEnv = ChildEnvironment(
        {"XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=", "QT_QPA_PLATFORM=", "PELLOX_EXTRA_PORTS="});
    m_aEnv.push_back("XDG_CONFIG_HOME=" + (m_oDir / "config").string());
    m_aEnv.push_back("XDG_RUNTIME_DIR=" + (m_oDir / "runtime").string());
    m_aEnv.push_back("TMPDIR=" + (m_oDir / "tmp").string());
    m_aEnv.push_back("QT_QPA_PLATFORM=offscreen");
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "program output:\n" << ReadFile(ErrFile()) << "\n";
  }

  std::unique_ptr<TProgram> Start(const std::vector<std::string>& AArgs = {}, const std::string& ACwd = {}) {
    return std::make_unique<TProgram>(m_sExe, AArgs, m_aEnv, ErrFile(), ACwd);
  }
  // A copy that a second one can find: it listens for requests.
  void StartListening(std::unique_ptr<TProgram>& VCopy, const std::vector<std::string>& AArgs = {}) {
    VCopy = Start(AArgs);
    ASSERT_TRUE(VCopy->Started());
    ASSERT_TRUE(WaitFor([&] { return SocketInode() != 0 || !VCopy->Running(); }));
    ASSERT_TRUE(VCopy->Running()) << "exit code " << VCopy->Poll();
  }
  fs::path ErrFile() const { return m_oDir / "output.txt"; }
  // True once no copy holds the start-up lock, which a starting copy keeps
  // until its window exists.
  bool StartLockFree() const {
    const int fd = open((m_oDir / "runtime/Pellox.lock").c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) close(fd);
    return free;
  }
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
  std::unique_ptr<TProgram> first;
  ASSERT_NO_FATAL_FAILURE(StartListening(first));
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
  EXPECT_TRUE(first->Terminate(kDeadline)) << "no end on SIGTERM";
  EXPECT_TRUE(second->Terminate(kDeadline)) << "no end on SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(OneApp, PelloxSecondStartTest,
                         testing::Values(TStartCase{"SingleCopy", true}, TStartCase{"SideBySide", false}),
                         [](const testing::TestParamInfo<TStartCase>& AInfo) { return std::string(AInfo.param.Name); });

// The network stack belongs to the update module, which only a check loads.
TEST_F(PelloxStartTest, StartsWithoutTheNetworkStack) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  std::unique_ptr<TProgram> copy;
  ASSERT_NO_FATAL_FAILURE(StartListening(copy));
  const std::string maps = ReadFile("/proc/" + std::to_string(copy->Pid()) + "/maps");
  ASSERT_NE(maps.find("libQt6Widgets"), std::string::npos);
  for (const char* lib : {"libcurl", "libssl", "libcrypto", "libzip", "pellox-updater"})
    EXPECT_EQ(maps.find(lib), std::string::npos) << lib;
  EXPECT_TRUE(copy->Terminate(kDeadline)) << "no end on SIGTERM";
}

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
  EXPECT_TRUE(a->Terminate(kDeadline)) << "no end on SIGTERM";
  EXPECT_TRUE(b->Terminate(kDeadline)) << "no end on SIGTERM";
}

// A document in a folder whose name has a space and Cyrillic letters; no port,
// so that opening it searches for nothing.
class PelloxDocArgumentTest : public PelloxStartTest {
protected:
  void SetUp() override {
    fs::create_directories(m_oDocDir);
    std::ofstream(m_oDocDir / m_sDocName) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                                          << "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"lanyxk1\"/></Pellox>\n";
  }

  // The first copy, with a document of its own that names no port: a hand-over
  // waits for the boxes of the copy it goes to, and the search of a new
  // document may end in one (a /dev/ttyS0 that another program holds).
  void StartFirst(std::unique_ptr<TProgram>& VCopy) {
    const fs::path own = m_oDir / "own.rcf";
    fs::copy_file(m_oDocDir / m_sDocName, own, fs::copy_options::overwrite_existing);
    StartListening(VCopy, {own.string()});
  }

  // A second copy started with AArgs in ACwd hands the document over and ends
  // with 0; the first copy, AFirst, opens it from AFolder and ends on SIGTERM.
  void ExpectHandedOver(TProgram& AFirst, const fs::path& AFolder, const std::vector<std::string>& AArgs,
                        const std::string& ACwd = {}) {
    TOpenWatch watch(AFolder.string());
    auto second = Start(AArgs, ACwd);
    ASSERT_TRUE(second->Started());
    ASSERT_TRUE(WaitFor([&] { return !second->Running(); })) << "the second copy did not end";
    EXPECT_EQ(second->Poll(), 0);
    EXPECT_TRUE(watch.WaitOpened(m_sDocName, kDeadline)) << "the first copy did not open the document";
    EXPECT_TRUE(AFirst.Running()) << "exit code " << AFirst.Poll();
    EXPECT_TRUE(AFirst.Terminate(kDeadline)) << "no end on SIGTERM";
  }

  fs::path m_oDocDir{m_oDir / "Мои документы"};
  std::string m_sDocName = "Считыватель 1.rcf";
};

TEST_F(PelloxDocArgumentTest, OpensTheDocumentNamedOnTheCommandLine) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  TOpenWatch watch(m_oDocDir);
  auto program = Start({(m_oDocDir / m_sDocName).string()});
  ASSERT_TRUE(program->Started());
  EXPECT_TRUE(watch.WaitOpened(m_sDocName, kDeadline)) << "exit code " << program->Poll();
  EXPECT_TRUE(program->Running()) << "exit code " << program->Poll();
  EXPECT_TRUE(program->Terminate(kDeadline)) << "no end on SIGTERM";
}

TEST_F(PelloxDocArgumentTest, SecondCopyHandsItsDocumentToTheFirst) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  std::unique_ptr<TProgram> first;
  ASSERT_NO_FATAL_FAILURE(StartFirst(first));

  // Relative to the second copy's folder, which is not the first one's.
  ExpectHandedOver(*first, m_oDocDir, {"--", m_sDocName}, m_oDocDir.string());
}

// Hand-overs that the running copy cannot finish at once: its box waits for
// the user, and every later start is still answered and ends.
struct THandOverCase {
  const char* Name;
  bool Modified;         // the running copy's document has unsaved changes (a reader was found)
  const char* Document;  // handed over, in the document folder; "fifo" is made a FIFO
  bool Opened;           // the running copy opens exactly that file
};
void PrintTo(const THandOverCase& ACase, std::ostream* AOut) { *AOut << ACase.Name; }

class PelloxHandOverTest : public PelloxDocArgumentTest, public testing::WithParamInterface<THandOverCase> {
protected:
  void TearDown() override {
    if (m_pReader) m_pReader->Stop();
    PelloxDocArgumentTest::TearDown();
  }
  std::unique_ptr<readersim::TReaderSim> m_pReader;
};

TEST_P(PelloxHandOverTest, IsAnsweredAtOnce) {
  const THandOverCase& c = GetParam();
  const std::string name = c.Document == std::string("fifo") ? "fifo.rcf" : c.Document;
  if (c.Document == std::string("fifo")) {
    ASSERT_EQ(mkfifo((m_oDocDir / name).c_str(), 0600), 0);
  } else if (name != m_sDocName) {
    fs::copy_file(m_oDocDir / m_sDocName, m_oDocDir / name);
  }
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  if (c.Modified) {
    // The new document searches the ports; the reader it finds sets its model.
    readersim::TReaderSimOptions options;
    options.m_sLink = (m_oDir / "ttyR").string();
    options.m_fPacing = false;
    m_pReader = std::make_unique<readersim::TReaderSim>(options);
    m_pReader->Start();
    m_aEnv.push_back("PELLOX_EXTRA_PORTS=" + m_pReader->Path());
  }
  std::unique_ptr<TProgram> first;
  if (c.Modified)
    ASSERT_NO_FATAL_FAILURE(StartListening(first));
  else
    ASSERT_NO_FATAL_FAILURE(StartFirst(first));
  const ino_t firstSocket = SocketInode();
  if (c.Modified) {
    ASSERT_TRUE(WaitFor([&] { return m_pReader->AnswerCount() > 0; })) << "no reader search";
  }

  TOpenWatch watch(m_oDocDir);
  for (int i = 0; i < 4; ++i) {
    auto next = Start({(m_oDocDir / name).string()});
    ASSERT_TRUE(next->Started());
    ASSERT_TRUE(WaitFor([&] { return !next->Running(); })) << "start " << i << " did not end";
    EXPECT_EQ(next->Poll(), 0) << "start " << i;
  }
  EXPECT_EQ(ReadFile(ErrFile()).find("does not answer"), std::string::npos);
  EXPECT_EQ(SocketInode(), firstSocket) << "no later start took over";
  if (c.Opened) {
    EXPECT_TRUE(watch.WaitOpened(name, kDeadline)) << "the first copy did not open the document";
  }
  EXPECT_TRUE(first->Running()) << "exit code " << first->Poll();
  EXPECT_TRUE(first->Terminate(kDeadline)) << "no end on SIGTERM";
}

INSTANTIATE_TEST_SUITE_P(Documents, PelloxHandOverTest,
                         testing::Values(THandOverCase{"ModifiedDocument", true, "Считыватель 1.rcf", false},
                                         THandOverCase{"Fifo", false, "fifo", false},
                                         THandOverCase{"NotUtf8", false, "\xff\xfe latin-1 \xe9.rcf", true}),
                         [](const testing::TestParamInfo<THandOverCase>& AInfo) {
                           return std::string(AInfo.param.Name);
                         });

TEST_F(PelloxDocArgumentTest, PathLongerThanTheRequestsBlockIsHandedOverWhole) {
  // 300 characters: the design's block holds 260.
  fs::path longDir = m_oDocDir;
  while (longDir.string().size() < 300 - m_sDocName.size()) longDir /= std::string(40, 'd');
  fs::create_directories(longDir);
  fs::copy_file(m_oDocDir / m_sDocName, longDir / m_sDocName);
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  std::unique_ptr<TProgram> first;
  ASSERT_NO_FATAL_FAILURE(StartFirst(first));

  ExpectHandedOver(*first, longDir, {(longDir / m_sDocName).string()});
}

TEST_F(PelloxDocArgumentTest, PathTooLongForAnyRequestIsNotCut) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  std::unique_ptr<TProgram> first;
  ASSERT_NO_FATAL_FAILURE(StartListening(first));

  // The second copy says why in its error box (and on standard error).
  auto second = Start({(m_oDocDir / std::string(5000, 'd')).string()});
  ASSERT_TRUE(second->Started());
  EXPECT_TRUE(WaitFor([&] {
    return ReadFile(ErrFile()).find("the running copy takes paths of up to 4096 bytes") != std::string::npos;
  }));
  EXPECT_TRUE(first->Running()) << "exit code " << first->Poll();
  EXPECT_TRUE(second->Terminate(kDeadline)) << "no end on SIGTERM";
  EXPECT_TRUE(first->Terminate(kDeadline)) << "no end on SIGTERM";
}

// A running copy that is stopped never answers: the next start waits for it
// a few seconds, says so, and starts on its own; the start after that finds
// the new copy.
TEST_F(PelloxStartTest, FrozenCopyDoesNotBlockLaterStarts) {
  ASSERT_NO_FATAL_FAILURE(Prepare(true));
  auto frozen = Start();
  ASSERT_TRUE(frozen->Started());
  // Stopped once started: a copy stopped while it starts holds the lock, for
  // which later copies wait without limit.
  ASSERT_TRUE(WaitFor([&] { return (SocketInode() != 0 && StartLockFree()) || !frozen->Running(); }));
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
  // Resumed with the second copy's request still queued, and ended at once:
  // the request must not bring the closing window back.
  kill(frozen->Pid(), SIGCONT);
  EXPECT_TRUE(frozen->Terminate(kDeadline)) << "the resumed copy: no end on SIGTERM";
  EXPECT_TRUE(second->Terminate(kDeadline)) << "no end on SIGTERM";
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
  EXPECT_TRUE(program->Terminate(kDeadline)) << "no end on SIGTERM";
}

}  // namespace

// Ended from outside (logout, shutdown, a closed terminal) with a changed
// document and an open connection: no question holds it up, the document
// file stays as it was, the settings keep the position and the document, and
// the reader's port is free for the next program.
class PelloxEndSignalTest : public PelloxStartTest, public testing::WithParamInterface<int> {};

TEST_P(PelloxEndSignalTest, EndsAsExitDoesWithoutQuestions) {
  ASSERT_NO_FATAL_FAILURE(Prepare(false));
  const fs::path settings = m_oDir / "config/Veltrane/Pellox/Pellox.xml";
  std::ofstream(settings) << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                          << "<Pellox><AppConfig version=\"1.0\" one_app=\"False\"><SaveDesktop active=\"True\"/>"
                          << "</AppConfig></Pellox>\n";
  // The search finds a Parvel 2K: the Lanyx-K1 document changes with it.
  const fs::path doc = m_oDir / "site.rcf";
  const std::string docText =
      "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
      "<Pellox><AppDoc version=\"1.0\" port=\"&lt;auto&gt;\" model=\"lanyxk1\"/></Pellox>\n";
  std::ofstream(doc) << docText;
  readersim::TReaderSimOptions o;
  o.m_fPacing = false;
  readersim::TReaderSim reader(o);
  reader.Start();
  ASSERT_EQ(chmod(reader.SlavePath().c_str(), 0666), 0);
  m_aEnv.push_back("PELLOX_EXTRA_PORTS=" + reader.SlavePath());

  auto program = Start({doc.string()});
  ASSERT_TRUE(program->Started());
  ASSERT_TRUE(WaitFor([&] { return PortLocked(reader.SlavePath()) || !program->Running(); }));
  ASSERT_TRUE(program->Running()) << "exit code " << program->Poll();
  ASSERT_EQ(kill(program->Pid(), GetParam()), 0);
  ASSERT_TRUE(WaitFor([&] { return !program->Running(); })) << "the window did not end";
  EXPECT_EQ(program->Poll(), 128 + GetParam());
  EXPECT_EQ(ReadFile(doc), docText);
  const std::string stored = ReadFile(settings);
  EXPECT_NE(stored.find("<MainWndPos>"), std::string::npos) << stored;
  EXPECT_NE(stored.find("<File>" + doc.string() + "</File>"), std::string::npos) << stored;
  EXPECT_FALSE(PortLocked(reader.SlavePath()));
  EXPECT_EQ(PortRefusedToUser(reader.SlavePath()), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, PelloxEndSignalTest, testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const testing::TestParamInfo<int>& AInfo) { return std::string(strsignal(AInfo.param)); });
