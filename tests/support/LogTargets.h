#pragma once
// Places where the port library's debug log cannot go, for the library's own
// tests and those of the programs that start it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"

struct TLogTarget {
  const char* m_sName;
  // Makes the target in the folder and gives its path.
  std::function<std::string(const TTempDir& ADir)> m_fnMake;
  std::string m_sReason;     // the system's text of why the log cannot start
  bool m_fFullDisk = false;  // the target is fine, but the disk takes nothing (FailFileWrites)
};
inline void PrintTo(const TLogTarget& ATarget, std::ostream* AOut) { *AOut << ATarget.m_sName; }

inline std::vector<TLogTarget> LogTargets() {
  return {TLogTarget{"MissingFolder", [](const TTempDir& d) { return d.File("missing/Pellox.log"); },
                     "No such file or directory"},
          TLogTarget{"Folder", [](const TTempDir& d) { return d.Path(); }, "Is a directory"},
          TLogTarget{"Fifo",
                     [](const TTempDir& d) {
                       ::mkfifo(d.File("log.fifo").c_str(), 0600);
                       return d.File("log.fifo");
                     },
                     "Not a regular file"},
          TLogTarget{"FullDevice", [](const TTempDir&) { return std::string("/dev/full"); }, "Not a regular file"},
          TLogTarget{"FullDisk", [](const TTempDir& d) { return d.File("Pellox.log"); }, "File too large", true}};
}

// From now on every write to a file fails as on a full disk (a file size
// limit of nothing); for a child process only.
inline void FailFileWrites() {
  ::signal(SIGXFSZ, SIG_IGN);
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_FSIZE, &none);
}

inline std::string LogTargetName(const testing::TestParamInfo<TLogTarget>& AInfo) { return AInfo.param.m_sName; }
