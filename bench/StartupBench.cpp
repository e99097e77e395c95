// The start-up benchmark: each program against its floor, started in turn
// (floor, program, floor, ...) so that both see the same machine, with the
// median of the runs and the ratio of the medians.
//
//   window   Pellox against a plain Qt window of about its weight: the time
//            from exec to the first frame on the screen and the resident
//            memory once idle; offscreen, and on xcb when DISPLAY is set or
//            Xvfb can be started. Aims: time 1.2 x, memory 1.15 x the floor.
//   version  "pellox-cli --version" against a program that links only the
//            C++ runtime, exec to exit. Aim: at most 2 ms more.
//   read     "pellox-cli read" against a paced virtual reader, exec to exit,
//            against the wire time at 9600 baud of the frames exchanged (the
//            virtual reader answers a command once its bytes would have
//            arrived). Aim: at most 5 ms more.
//
// Not Google Benchmark: every run is a new process, and the floor and the
// program must alternate. Usage: bench_startup [--runs N] (default 7).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "ReaderSim.h"
#include "TestSupport.h"
#include "VirtualReaders.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto FRAME_DEADLINE = std::chrono::seconds(20);
constexpr auto IDLE_DEADLINE = std::chrono::seconds(10);
constexpr auto RSS_SAMPLE = std::chrono::milliseconds(50);
constexpr int IDLE_SAMPLES = 10;  // this many equal samples in a row: idle

[[noreturn]] void Fail(const std::string& AText) {
  std::fprintf(stderr, "bench_startup: %s\n", AText.c_str());
  std::exit(1);
}

double Ms(Clock::duration A) { return std::chrono::duration<double, std::milli>(A).count(); }

double Median(std::vector<double> A) {
  std::sort(A.begin(), A.end());
  const size_t n = A.size();
  return n % 2 ? A[n / 2] : (A[n / 2 - 1] + A[n / 2]) / 2;
}

// This process's environment with AOwn set over it.
std::vector<std::string> Environment(const std::vector<std::string>& AOwn) {
  std::vector<std::string> names;
  for (const std::string& e : AOwn) names.push_back(e.substr(0, e.find('=') + 1));
  std::vector<std::string> env = ChildEnvironment(names);
  env.insert(env.end(), AOwn.begin(), AOwn.end());
  return env;
}

// AArgs with AOwn over this environment, its output thrown away.
pid_t Spawn(const std::vector<std::string>& AArgs, const std::vector<std::string>& AOwn) {
  const std::vector<std::string> env = Environment(AOwn);
  TChildStart start;
  start.m_aArgv = AArgs;
  start.m_pEnv = &env;
  start.m_oOut = ChildNull();
  start.m_oErr = ChildNull();
  int error = 0;
  const pid_t pid = SpawnChild(start, &error);
  if (pid < 0) Fail(AArgs[0] + ": " + std::strerror(error));
  return pid;
}

int Reap(pid_t APid) {
  int status = 0;
  while (waitpid(APid, &status, 0) < 0 && errno == EINTR) {}
  return status;
}

long ResidentKb(pid_t APid) {
  std::ifstream statm("/proc/" + std::to_string(APid) + "/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Resident memory once it has stopped changing.
long IdleResidentKb(pid_t APid) {
  const auto end = Clock::now() + IDLE_DEADLINE;
  long last = -1;
  int same = 0;
  while (Clock::now() < end && same < IDLE_SAMPLES) {
    std::this_thread::sleep_for(RSS_SAMPLE);
    const long now = ResidentKb(APid);
    same = now == last ? same + 1 : 0;
    last = now;
  }
  return last;
}

struct TSample {
  double m_nMs = 0;
  double m_nRssMb = 0;
};

// A Qt program started with the first-frame mark preloaded.
TSample RunWindow(const std::string& AExe, const std::vector<std::string>& AEnv) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) Fail(std::string("pipe: ") + std::strerror(errno));
  const int child = fcntl(fds[1], F_DUPFD, 100);  // without close-on-exec, for the child
  std::vector<std::string> env = AEnv;
  env.push_back("LD_PRELOAD=" PELLOX_BENCH_MARK_LIB);
  env.push_back("PELLOX_BENCH_MARK_FD=" + std::to_string(child));
  const auto start = Clock::now();
  const pid_t pid = Spawn({AExe}, env);
  close(child);
  close(fds[1]);
  pollfd p{fds[0], POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(std::chrono::milliseconds(FRAME_DEADLINE).count()));
  const auto shown = Clock::now();
  char c = 0;
  const bool marked = ready == 1 && read(fds[0], &c, 1) == 1;
  close(fds[0]);
  TSample s;
  s.m_nMs = Ms(shown - start);
  if (marked) s.m_nRssMb = IdleResidentKb(pid) / 1024.0;
  kill(pid, SIGTERM);
  Reap(pid);
  if (!marked) Fail(AExe + " showed no frame");
  return s;
}

// A program run to its end; its exit status must be 0.
double RunToExit(const std::vector<std::string>& AArgs, const std::vector<std::string>& AEnv) {
  const auto start = Clock::now();
  const int status = Reap(Spawn(AArgs, AEnv));
  const auto end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(AArgs[0] + " failed");
  return Ms(end - start);
}

void Report(const char* AName, const char* AWhat, const std::vector<double>& AFloor,
            const std::vector<double>& AProgram, const char* AUnit) {
  const double f = Median(AFloor), p = Median(AProgram);
  std::printf("%-22s %-8s floor %8.2f %s   program %8.2f %s   ratio %5.2f   difference %+7.2f %s\n", AName, AWhat, f,
              AUnit, p, AUnit, p / f, p - f, AUnit);
}

void BenchWindow(const char* AName, const std::vector<std::string>& AEnv, int ARuns) {
  std::vector<double> floorMs, floorMb, mainMs, mainMb;
  for (int i = 0; i < ARuns; ++i) {
    const TSample f = RunWindow(PELLOX_BENCH_FLOOR_EXE, AEnv);
    const TSample m = RunWindow(PELLOX_BENCH_PELLOX_EXE, AEnv);
    floorMs.push_back(f.m_nMs);
    floorMb.push_back(f.m_nRssMb);
    mainMs.push_back(m.m_nMs);
    mainMb.push_back(m.m_nRssMb);
  }
  Report(AName, "frame", floorMs, mainMs, "ms");
  Report(AName, "idle RSS", floorMb, mainMb, "MB");
}

void BenchVersion(const std::vector<std::string>& AEnv, int ARuns) {
  std::vector<double> floor, cli;
  for (int i = 0; i < ARuns; ++i) {
    floor.push_back(RunToExit({PELLOX_BENCH_RUNTIME_FLOOR_EXE}, AEnv));
    cli.push_back(RunToExit({PELLOX_BENCH_CLI_EXE, "--version"}, AEnv));
  }
  Report("pellox-cli --version", "exit", floor, cli, "ms");
}

size_t FrameBytes(const readersim::TReaderSim& ASim) {
  size_t n = 0;
  for (const readersim::TBytes& f : ASim.Frames()) n += f.size();
  return n;
}

void BenchRead(const std::vector<std::string>& AEnv, int ARuns) {
  TVirtualReaders readers("pellox-startup-rd-");
  readersim::TReaderSim& sim = readers.Start({}, "reader");
  std::vector<double> wire, cli;
  for (int i = 0; i < ARuns; ++i) {
    const size_t before = FrameBytes(sim) + sim.AnswerBytes();
    cli.push_back(RunToExit({PELLOX_BENCH_CLI_EXE, "read", sim.Path()}, AEnv));
    wire.push_back(static_cast<double>(FrameBytes(sim) + sim.AnswerBytes() - before) * readersim::BYTE_TIME_US / 1000);
  }
  Report("pellox-cli read", "exit", wire, cli, "ms");
}

// An Xvfb of our own on a free display, gone at the end.
class TXvfb {
public:
  TXvfb() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const int child = fcntl(fds[1], F_DUPFD, 100);
    m_hPid = Spawn(
        {"/usr/bin/Xvfb", "-displayfd", std::to_string(child), "-nolisten", "tcp", "-screen", "0", "1280x1024x24"}, {});
    close(child);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c = 0;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) m_sDisplay = ":" + number;
  }
  ~TXvfb() {
    if (m_hPid <= 0) return;
    kill(m_hPid, SIGTERM);
    Reap(m_hPid);
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  const std::string& Display() const { return m_sDisplay; }

private:
  pid_t m_hPid = -1;
  std::string m_sDisplay;
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      Fail("usage: bench_startup [--runs N]");
  }
  // Settings and the single-copy lock in a folder of their own.
  const TTempDir home("pellox-startup-");
  const std::string& dir = home.Path();
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir + "/config", "XDG_RUNTIME_DIR=" + dir,
                                        "PELLOX_EXTRA_PORTS="};
  std::vector<std::string> offscreen = env;
  offscreen.push_back("QT_QPA_PLATFORM=offscreen");
  BenchWindow("window offscreen", offscreen, runs);
  std::unique_ptr<TXvfb> xvfb;
  const char* display = std::getenv("DISPLAY");
  std::string xDisplay = display && *display ? display : "";
  if (xDisplay.empty()) {
    xvfb = std::make_unique<TXvfb>();
    xDisplay = xvfb->Display();
  }
  if (xDisplay.empty()) {
    std::printf("window xcb: skipped, no display and no Xvfb\n");
  } else {
    std::vector<std::string> xcb = env;
    xcb.push_back("QT_QPA_PLATFORM=xcb");
    xcb.push_back("DISPLAY=" + xDisplay);
    BenchWindow("window xcb", xcb, runs);
  }
  xvfb.reset();
  BenchVersion(env, runs);
  BenchRead(env, runs);
  return 0;
}
