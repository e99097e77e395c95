// The program under a real window manager (openbox on Xvfb), where a frame
// surrounds the window: the stored position comes back where it was, start
// after start, and a window that the screen does not show whole there is
// brought wholly onto it, frame and all, also at twice the scale on a small
// screen where it cannot be as large as it would be.
// The test starts its own X server on a free display and its own window
// manager; it is skipped only when they are not installed.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr auto kDeadline = std::chrono::seconds(60);

bool Installed(const char* AProgram) {
  for (const char* dir : {"/usr/bin/", "/bin/"})
    if (access((std::string(dir) + AProgram).c_str(), X_OK) == 0) return true;
  return false;
}

class WindowManagerTest : public testing::Test {
protected:
  void SetUp() override {
    for (const char* program : {"Xvfb", "openbox", "xwininfo", "xprop"})
      if (!Installed(program))
        GTEST_SKIP() << program << " is not installed (scripts/deps.sh installs Xvfb, openbox and x11-utils)";
    const char* exe = std::getenv("PELLOX_EXE");
    ASSERT_NE(exe, nullptr) << "PELLOX_EXE names the program under test";
    m_sExe = exe;
    for (const char* sub : {"config/Veltrane/Pellox", "runtime", "tmp"}) fs::create_directories(m_oDir / sub);
    fs::permissions(m_oDir / "runtime", fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(StartDesktop());
  }
  void TearDown() override {
    if (HasFailure()) std::cerr << "output:\n" << ReadFile((m_oDir / "out.txt").string()) << "\n";
    if (m_pWm) m_pWm->Terminate(kDeadline);
    if (m_pServer) m_pServer->Terminate(kDeadline);
  }

  // The window's client area on the screen and the frame around it.
  struct TPlaced {
    int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
    int m_nFrameLeft = 0, m_nFrameRight = 0, m_nFrameTop = 0, m_nFrameBottom = 0;
    // All of it, frame included, lies on the screen.
    bool OnScreen(int AWidth, int AHeight) const {
      return m_nLeft - m_nFrameLeft >= 0 && m_nTop - m_nFrameTop >= 0 && m_nLeft + m_nWidth + m_nFrameRight <= AWidth &&
             m_nTop + m_nHeight + m_nFrameBottom <= AHeight;
    }
  };

  // Xvfb tells the free display it took on the descriptor -displayfd names.
  void StartDesktop() {
    const fs::path out = m_oDir / "xvfb.txt";
    m_pServer = std::make_unique<TProgram>(
        "/usr/bin/Xvfb",
        std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                                 std::to_string(m_nScreenWidth) + "x" + std::to_string(m_nScreenHeight) + "x24"},
        ChildEnvironment({}), out.string());
    const std::regex number("(^|\n)([0-9]+)\n");
    std::smatch m;
    std::string text;
    ASSERT_TRUE(WaitUntil(
        [&] {
          text = ReadFile(out.string());
          return std::regex_search(text, m, number) || !m_pServer->Running();
        },
        kDeadline));
    ASSERT_TRUE(m_pServer->Running()) << text;
    m_sDisplay = ":" + m[2].str();
    m_pWm = std::make_unique<TProgram>("/usr/bin/openbox", std::vector<std::string>{"--sm-disable"}, Env(),
                                       (m_oDir / "openbox.txt").string());
    // The manager runs once it has announced itself on the root window.
    ASSERT_TRUE(WaitUntil(
        [&] {
          return Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") != std::string::npos;
        },
        kDeadline))
        << ReadFile((m_oDir / "openbox.txt").string());
  }

  std::vector<std::string> Env() const {
    std::vector<std::string> env = ChildEnvironment({"DISPLAY=", "XDG_CONFIG_HOME=", "XDG_RUNTIME_DIR=", "TMPDIR=",
                                                     "QT_QPA_PLATFORM=", "PELLOX_EXTRA_PORTS=", "WAYLAND_DISPLAY="});
    env.push_back("DISPLAY=" + m_sDisplay);
    env.push_back("XDG_CONFIG_HOME=" + (m_oDir / "config").string());
    env.push_back("XDG_RUNTIME_DIR=" + (m_oDir / "runtime").string());
    env.push_back("TMPDIR=" + (m_oDir / "tmp").string());
    env.push_back("QT_QPA_PLATFORM=xcb");
    return env;
  }

  // An X tool's output on the test's display.
  std::string Run(const std::vector<std::string>& AArgs) {
    const fs::path out = m_oDir / "tool.txt";
    fs::remove(out);
    TProgram tool("/usr/bin/" + AArgs[0], {AArgs.begin() + 1, AArgs.end()}, Env(), out.string());
    if (!WaitUntil([&] { return !tool.Running(); }, kDeadline)) return {};
    return ReadFile(out.string());
  }

  void StoreSettings(const std::string& APosition) {
    std::ofstream(m_oDir / "config/Veltrane/Pellox/Pellox.xml")
        << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
        << "<Pellox><AppConfig version=\"1.0\" one_app=\"False\"><SaveDesktop active=\"False\"/>"
        << (APosition.empty() ? "" : "<MainWndPos>" + APosition + "</MainWndPos>") << "</AppConfig></Pellox>\n";
  }
  std::string StoredPosition() {
    const std::string text = ReadFile((m_oDir / "config/Veltrane/Pellox/Pellox.xml").string());
    std::smatch m;
    return std::regex_search(text, m, std::regex("<MainWndPos>([^<]*)</MainWndPos>")) ? m[1].str() : std::string();
  }

  // One start: the window once the manager has framed it, then the end a
  // logout gives it, once AUntil holds for where the window is (or the
  // deadline passed). AEnv goes to the program's environment.
  void StartAndEnd(
      TPlaced& VPlaced, const std::vector<std::string>& AEnv = {},
      const std::function<bool(const TPlaced&)>& AUntil = [](const TPlaced&) { return true; }) {
    std::vector<std::string> env = Env();
    env.insert(env.end(), AEnv.begin(), AEnv.end());
    TProgram program(m_sExe, {}, env, (m_oDir / "out.txt").string());
    ASSERT_TRUE(program.Started());
    std::string id, extents;
    ASSERT_TRUE(WaitUntil(
        [&] {
          std::smatch m;
          const std::string tree = Run({"xwininfo", "-root", "-tree"});
          if (!std::regex_search(tree, m, std::regex("(0x[0-9a-f]+) \"Quorvane[^\"]*\": \\(\"Pellox\"")))
            return !program.Running();
          id = m[1].str();
          extents = Run({"xprop", "-id", id, "_NET_FRAME_EXTENTS"});
          return extents.find(" = ") != std::string::npos;
        },
        kDeadline));
    ASSERT_TRUE(program.Running()) << "exit code " << program.Poll();
    std::smatch e;
    ASSERT_TRUE(std::regex_search(extents, e, std::regex(" = (\\d+), (\\d+), (\\d+), (\\d+)"))) << extents;
    VPlaced.m_nFrameLeft = std::stoi(e[1].str());
    VPlaced.m_nFrameRight = std::stoi(e[2].str());
    VPlaced.m_nFrameTop = std::stoi(e[3].str());
    VPlaced.m_nFrameBottom = std::stoi(e[4].str());
    // The window may still move once it is framed: AUntil says when it is where it goes.
    auto read = [&] {
      const std::string info = Run({"xwininfo", "-id", id});
      for (auto [field, value] : {std::pair{"Absolute upper-left X", &VPlaced.m_nLeft},
                                  {"Absolute upper-left Y", &VPlaced.m_nTop},
                                  {"Width", &VPlaced.m_nWidth},
                                  {"Height", &VPlaced.m_nHeight}}) {
        std::smatch m;
        if (!std::regex_search(info, m, std::regex(std::string(field) + ": +(-?[0-9]+)"))) return false;
        *value = std::stoi(m[1].str());
      }
      return AUntil(VPlaced);
    };
    WaitUntil(read, kDeadline);
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([&] { return !program.Running(); }, kDeadline));
  }
  void StartAndEnd(int& VLeft, int& VTop) {
    TPlaced placed;
    ASSERT_NO_FATAL_FAILURE(StartAndEnd(placed));
    VLeft = placed.m_nLeft;
    VTop = placed.m_nTop;
  }

  int m_nScreenWidth = 1280, m_nScreenHeight = 1024;
  std::string m_sExe;
  TTempDir m_oTmp{"pellox-wm-"};
  fs::path m_oDir{m_oTmp.Path()};
  std::string m_sDisplay;
  std::unique_ptr<TProgram> m_pServer, m_pWm;
};

TEST_F(WindowManagerTest, FourStartsLeaveTheWindowWhereItWas) {
  StoreSettings("[200,272,10,10]");
  for (int start = 0; start < 4; ++start) {
    int left = 0, top = 0;
    ASSERT_NO_FATAL_FAILURE(StartAndEnd(left, top));
    EXPECT_EQ(left, 200) << "start " << start;
    EXPECT_EQ(top, 272) << "start " << start;
    EXPECT_TRUE(StoredPosition().starts_with("[200,272,")) << StoredPosition();
  }
}

TEST_F(WindowManagerTest, PositionOffTheScreenComesBack) {
  // A monitor that is gone.
  StoreSettings("[3000,2500,800,600]");
  auto onScreen = [&](const TPlaced& AAt) { return AAt.OnScreen(m_nScreenWidth, m_nScreenHeight); };
  TPlaced placed;
  ASSERT_NO_FATAL_FAILURE(StartAndEnd(placed, {}, onScreen));
  EXPECT_TRUE(onScreen(placed)) << placed.m_nLeft << "," << placed.m_nTop;
  // Only the corner is applied at start; the size stored beside it is the
  // layout's, which may still settle by a pixel when the end comes early.
  const std::string corner = "[" + std::to_string(placed.m_nLeft) + "," + std::to_string(placed.m_nTop) + ",";
  EXPECT_TRUE(StoredPosition().starts_with(corner)) << StoredPosition();
  int again = 0, againTop = 0;
  ASSERT_NO_FATAL_FAILURE(StartAndEnd(again, againTop));
  EXPECT_EQ(again, placed.m_nLeft);
  EXPECT_EQ(againTop, placed.m_nTop);
  EXPECT_TRUE(StoredPosition().starts_with(corner)) << StoredPosition();
}

// A laptop's screen.
class SmallScreenTest : public WindowManagerTest {
protected:
  SmallScreenTest() {
    m_nScreenWidth = 1280;
    m_nScreenHeight = 800;
  }
};

// A stored corner that shows only the window's corner, and a window larger
// than the screen at twice the scale: the whole window lies on the screen.
TEST_F(SmallScreenTest, WindowLiesWhollyOnTheScreen) {
  struct TCase {
    const char* m_sName;
    std::string m_sStored;
    std::vector<std::string> m_aEnv;
  } cases[] = {
      {"stored corner", "[1100,700,10,10]", {}},
      {"twice the scale", "", {"QT_SCALE_FACTOR=2"}},
      {"twice the scale, stored corner", "[1100,700,10,10]", {"QT_SCALE_FACTOR=2"}},
  };
  for (const TCase& c : cases) {
    StoreSettings(c.m_sStored);
    TPlaced placed;
    ASSERT_NO_FATAL_FAILURE(StartAndEnd(
        placed, c.m_aEnv, [&](const TPlaced& AAt) { return AAt.OnScreen(m_nScreenWidth, m_nScreenHeight); }));
    EXPECT_TRUE(placed.OnScreen(m_nScreenWidth, m_nScreenHeight))
        << c.m_sName << ": " << placed.m_nWidth << "x" << placed.m_nHeight << " at " << placed.m_nLeft << ","
        << placed.m_nTop << " in a frame of " << placed.m_nFrameLeft << "," << placed.m_nFrameRight << ","
        << placed.m_nFrameTop << "," << placed.m_nFrameBottom;
  }
}

}  // namespace
