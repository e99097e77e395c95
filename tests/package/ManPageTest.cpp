// The manual page pellox-cli(1) against the program's own usage text: the same
// commands with the same arguments, the same options and the same exit
// statuses. A command added to the usage needs only its entry in the page.

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"

namespace {

std::vector<std::string> Lines(const std::string& AText) {
  std::vector<std::string> lines;
  std::istringstream in(AText);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// What "pellox-cli --help" prints.
std::string UsageText() {
  TTempDir dir;
  TProgram cli(PELLOX_CLI_PATH, {"--help"}, ChildEnvironment({}), dir.File("out.txt"));
  if (!WaitUntil([&] { return !cli.Running(); }, std::chrono::seconds(30)) || cli.Poll() != 0) return {};
  return ReadFile(dir.File("out.txt"));
}

// The left column ("read PORT [-o FILE.rcf]") of the lines of a usage block
// ("Commands:", "Options:") up to its blank line; a description's further
// lines stand further in.
std::set<std::string> UsageEntries(const std::string& AUsage, const std::string& AHeading) {
  std::set<std::string> entries;
  bool inside = false;
  for (const std::string& line : Lines(AUsage)) {
    if (line == AHeading) {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside && line.rfind("  ", 0) == 0 && line.size() > 2 && line[2] != ' ') {
      entries.insert(line.substr(2, line.find("  ", 2) - 2));
    }
  }
  return entries;
}

// "Exit status: 0 done, 1 reader or port error ..." gives 0, 1, ...
std::set<std::string> UsageExitStatuses(const std::string& AUsage) {
  const size_t start = AUsage.find("Exit status:");
  std::set<std::string> codes;
  if (start == std::string::npos) return codes;
  const std::string text = AUsage.substr(start);
  const std::regex code(R"(\b(\d+) [a-z])");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), code); it != std::sregex_iterator(); ++it)
    codes.insert((*it)[1]);
  return codes;
}

// A man macro line as the reader sees it: ".BI "read " PORT" is "read PORT";
// the alternating-font macros join their arguments, .B and .I space them.
std::string MacroText(const std::string& ALine) {
  const size_t space = ALine.find(' ');
  const std::string macro = ALine.substr(0, space);
  std::vector<std::string> args;
  std::string arg;
  bool quoted = false, any = false;
  for (size_t i = space == std::string::npos ? ALine.size() : space + 1; i < ALine.size(); ++i) {
    const char c = ALine[i];
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg += c;
      any = true;
    }
  }
  if (any) args.push_back(arg);
  const bool joined = macro.size() == 3;  // .BI .BR .IR .RI .IB .RB
  std::string text;
  for (size_t i = 0; i < args.size(); ++i) text += (i > 0 && !joined ? " " : "") + args[i];
  return std::regex_replace(text, std::regex(R"(\\-)"), "-");
}

// The tags (the line after each .TP) of a section of the page.
std::set<std::string> PageTags(const std::string& APage, const std::string& ASection) {
  std::set<std::string> tags;
  const std::vector<std::string> lines = Lines(APage);
  bool inside = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SH", 0) == 0) inside = lines[i] == ".SH " + ASection;
    if (inside && lines[i] == ".TP" && i + 1 < lines.size()) tags.insert(MacroText(lines[i + 1]));
  }
  return tags;
}

class ManPageTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(m_sUsage.empty()) << "pellox-cli --help failed";
    ASSERT_FALSE(m_sPage.empty()) << "no page " << PELLOX_CLI_MANPAGE;
  }
  std::string m_sUsage = UsageText();
  std::string m_sPage = ReadFile(PELLOX_CLI_MANPAGE);
};

TEST_F(ManPageTest, NamesTheCommandsWithTheirArguments) {
  const std::set<std::string> commands = UsageEntries(m_sUsage, "Commands:");
  EXPECT_GT(commands.size(), 10u);
  EXPECT_EQ(PageTags(m_sPage, "COMMANDS"), commands);
}

TEST_F(ManPageTest, NamesTheOptions) {
  const std::set<std::string> options = UsageEntries(m_sUsage, "Options:");
  EXPECT_TRUE(options.count("--log FILE")) << "the usage's options were not found";
  EXPECT_EQ(PageTags(m_sPage, "OPTIONS"), options);
}

TEST_F(ManPageTest, NamesTheExitStatuses) {
  const std::set<std::string> codes = UsageExitStatuses(m_sUsage);
  EXPECT_EQ(codes, (std::set<std::string>{"0", "1", "2", "3"}));
  EXPECT_EQ(PageTags(m_sPage, "EXIT STATUS"), codes);
}

// The reading of the page itself, so that a wrong tag is not read as right.
TEST(ManPageMacros, ReadAsTheReaderSeesThem) {
  EXPECT_EQ(MacroText(R"(.BI "read " PORT " [\-o " FILE.rcf ])"), "read PORT [-o FILE.rcf]");
  EXPECT_EQ(MacroText(R"(.BI "set\-key " "PORT KEY BLOCK")"), "set-key PORT KEY BLOCK");
  EXPECT_EQ(MacroText(R"(.B \-\-json)"), "--json");
  EXPECT_EQ(MacroText(".B check\\-update"), "check-update");
  EXPECT_EQ(MacroText(R"(.B "two words")"), "two words");
}

}  // namespace
