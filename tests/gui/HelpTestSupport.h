#pragma once
// What the help and About tests share: the opens that ShellOpen hands to
// xdg-open, recorded by a stand-in in PATH, and the help file beside the test
// program where the program looks for it.

#include <sys/stat.h>

#include <QCoreApplication>

#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "uAppUtilsGui.h"

class TRecordedOpens {
public:
  TRecordedOpens() {
    const std::string bin = m_oDir.File("bin");
    std::filesystem::create_directory(bin);
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + Log() + "'\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
  }

  // Every line that xdg-open was started with so far, once ACount are there.
  std::vector<std::string> WaitFor(size_t ACount) const {
    std::vector<std::string> lines;
    WaitUntil(
        [&] {
          lines = Lines();
          return lines.size() >= ACount;
        },
        std::chrono::seconds(20));
    return lines;
  }

private:
  std::string Log() const { return m_oDir.File("opened.txt"); }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    const std::string text = ReadFile(Log());
    size_t pos = 0, end;
    while ((end = text.find('\n', pos)) != std::string::npos) {
      lines.push_back(text.substr(pos, end - pos));
      pos = end + 1;
    }
    return lines;
  }

  TTempDir m_oDir;
  TScopedEnv m_oPath{"PATH", m_oDir.File("bin") + ":/usr/bin:/bin"};
};

// Puts a help file where ShowHelpFile looks for it now (or, given its name,
// where the program looks for that file), and removes it again (with no
// bytes: only removes what the test put there).
class TPlacedHelpFile {
public:
  TPlacedHelpFile() = default;
  explicit TPlacedHelpFile(const std::string& ABytes, const std::string& AName = std::string())
      : m_sPath(AName.empty() ? HelpFileName() : ProgramDataPath(AName)) {
    WriteFile(m_sPath, ABytes);
  }
  ~TPlacedHelpFile() {
    std::error_code ec;
    std::filesystem::remove(m_sPath, ec);
  }
  TPlacedHelpFile(const TPlacedHelpFile&) = delete;
  TPlacedHelpFile& operator=(const TPlacedHelpFile&) = delete;

private:
  std::string m_sPath = HelpFileName();
};
